/*
 * Tests the item context menu and the column header menu against a database opened by the
 * OpenDatabase base. init() opens it and appends three string fields, each both as a header
 * definition and as a visible column, and cleanup() closes it, so every test starts from the same
 * three columns. The ItemContextMenu tests pin the entry order, the style sheet for each text
 * scale and when a mouse press opens the menu. The ColumnMenu tests cover the alignment and column
 * entries that rebuild() makes, the cases where it makes none, and where placement() and popupAt()
 * put the popup near the right screen edge.
 */
#include "columnmenu.h"
#include "itemcontextmenu.h"

#include "aweasomeaction.h"
#include "aweasomepopupmenucolumnar.h"
#include "opendatabase.h"

#include <QMouseEvent>
#include <QTableWidget>
#include <QtTest>

class TestItemContextMenu : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Flattens a menu's actions into their texts, with "-" for each separator, so a whole menu
    // layout can be compared as one string list.
    static QStringList labels(const QMenu *menu)
    {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    // Three rows of two cells; row 1 has no column-0 item.
    static void fillGrid(QTableWidget &grid)
    {
        grid.setRowCount(3);
        grid.setColumnCount(2);
        for (int row = 0; row < 3; ++row) {
            // Leaving row 1 without a column-0 item lets a data row make it current and expect the
            // item menu to stay shut.
            if (row != 1)
                grid.setItem(row, 0, new QTableWidgetItem(QStringLiteral("a%1").arg(row)));
            grid.setItem(row, 1, new QTableWidgetItem(QStringLiteral("b%1").arg(row)));
        }
    }

    // Appends a string field definition to the document header and a matching column that points
    // back at it through fieldIndex; id, title and lp are given to both.
    void addField(const QString &id, const QString &title, int align, int lp)
    {
        CDataFile::sdtype def;
        def.type = CDataFile::TypeString;
        def.id = id;
        def.title = title;
        def.colAlign = qint8(align);
        def.lp = lp;
        db->doc.docHeader.append(def);
        CDataFile::snames column;
        column.id = id;
        column.title = title;
        // The header's last index after the append: 0, 1 and 2 for the three fields init() adds.
        column.fieldIndex = db->doc.docHeader.size() - 1;
        column.lp = lp;
        db->columns.append(column);
    }

private slots:
    void init()
    {
        QVERIFY(open());
        addField(QStringLiteral("title"), QStringLiteral("Title"), 0, 1);
        // Alignments 0, 1 and 2 and the padded title feed the column menu test: rebuilding for
        // column 1 ticks the middle alignment entry and shows this title trimmed to "Country".
        addField(QStringLiteral("country"), QStringLiteral("  Country "), 1, 2);
        addField(QStringLiteral("year"), QStringLiteral("Year"), 2, 0);
    }
    void cleanup() { close(); }

    // Pins the whole top-level layout with its separators, then the site submenu, then name lookup
    // through entry().
    void itemMenuEntriesInOrder()
    {
        ItemContextMenu menu;
        QCOMPARE(menu.title(), QStringLiteral("Item"));
        QCOMPARE(labels(&menu),
                 (QStringList { "Edit", "Edit Selected", "Copy", "-", "Print", "Save to HTML",
                                "Export Selected Items to .CSV", "Export Visible Items to .CSV",
                                "-", "Calc statistics for selected items",
                                "Calc statistics for visible items", "-", "Delete", "-", "Vondrel",
                                "Find on Delcampe", "Find on eBay", "Find on SW" }));
        QCOMPARE(
            labels(menu.eBayMenu()),
            (QStringList { "ebay.com", "ebay.co.uk", "ebay.fr", "ebay.de", "ebay.es", "ebay.it" }));
        // The slot name is the failure message, so a name without an entry shows which one it was.
        for (const QString &slot : ItemContextMenu::slotNames())
            QVERIFY2(menu.entry(slot), qPrintable(slot));
        // entry() also reaches entries inside the submenu, and returns null for a name it does not
        // know.
        QCOMPARE(menu.entry(QStringLiteral("OnLookEBayDe"))->text(), QStringLiteral("ebay.de"));
        QVERIFY(!menu.entry(QStringLiteral("OnNothing")));
    }

    void itemMenuStyleByTextScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("normal") << 1.0 << "font-size: 12px;";
        QTest::newRow("large") << 1.5 << "font-size: 18px;";
        QTest::newRow("big") << 2.0 << "font-size: 24px;";
        // The size is 12px times the scale, written without trailing zeros: 12 × 1.1 gives 13.2px,
        // and 12 × 2.0 gives 24px, not 24.0px.
        QTest::newRow("fraction") << 1.1 << "font-size: 13.2px;";
    }
    void itemMenuStyleByTextScale()
    {
        QFETCH(double, scale);
        QFETCH(QString, sheet);
        QCOMPARE(ItemContextMenu::styleSheetFor(scale), sheet);
        // The style follows the scale on every press, also one that opens
        // nothing.
        ItemContextMenu menu;
        QTableWidget grid;
        QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        // A left press on an empty grid opens nothing, so handlePress() returns false here.
        QVERIFY(!menu.handlePress(&left, &grid, scale));
        QCOMPARE(menu.styleSheet(), sheet);
    }

    void itemMenuOpensOnlyWithSelection_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("selectRow");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<bool>("opens");
        // The button is stored as int for the data table and cast back to Qt::MouseButton in the
        // test.
        QTest::newRow("right press on a selected row") << int(Qt::RightButton) << 0 << 0 << true;
        QTest::newRow("left press") << int(Qt::LeftButton) << 0 << 0 << false;
        // Row 2 is current but nothing is selected, so a right press opens nothing.
        QTest::newRow("no selection") << int(Qt::RightButton) << -1 << 2 << false;
        // Row 2 is selected but the current row 1 has no column-0 item, so the menu stays shut.
        QTest::newRow("current row without column-0 item")
            << int(Qt::RightButton) << 2 << 1 << false;
    }
    void itemMenuOpensOnlyWithSelection()
    {
        QFETCH(int, button);
        QFETCH(int, selectRow);
        QFETCH(int, currentRow);
        QFETCH(bool, opens);
        QTableWidget grid;
        fillGrid(grid);
        // NoUpdate moves the current cell without selecting it, so the current row and the
        // selection can be set apart.
        grid.setCurrentCell(currentRow, 1, QItemSelectionModel::NoUpdate);
        grid.clearSelection();
        if (selectRow >= 0)
            grid.item(selectRow, 1)->setSelected(true);
        // The static opensFor() decision and handlePress() on a real press must agree.
        QCOMPARE(ItemContextMenu::opensFor(Qt::MouseButton(button), &grid), opens);

        ItemContextMenu menu;
        const QPoint global(300, 200);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(global),
                          Qt::MouseButton(button), Qt::MouseButton(button), Qt::NoModifier);
        QCOMPARE(menu.handlePress(&press, &grid, 1.0), opens);
        // handlePress() shows the menu itself when it returns true; close() keeps a visible popup
        // from carrying into the next data row.
        QCOMPARE(menu.isVisible(), opens);
        menu.close();
    }

    // Rebuilding for column 1, whose field has align 1, must give three alignment entries with
    // only Center checked and one entry per column.
    void columnMenuTicksAlignmentAndVisibleColumns()
    {
        AweasomePopupMenuColumnar popup;
        ColumnMenu columns(&popup);
        QVERIFY(columns.rebuild(*db, 1));
        const QList<QAction *> align = columns.alignEntries();
        QCOMPARE(align.size(), 3);
        QStringList alignTexts;
        for (QAction *a : align) {
            alignTexts.append(static_cast<AweasomeAction *>(a)->text());
            // Each alignment entry carries the column it was built for, 1 here.
            QCOMPARE(a->data().toInt(), 1);
        }
        QCOMPARE(alignTexts, (QStringList { "Left", "Center", "Right" }));
        QVERIFY(!align.at(0)->isChecked());
        QVERIFY(align.at(1)->isChecked());
        QVERIFY(!align.at(2)->isChecked());

        const QList<QAction *> &entries = columns.columnEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(static_cast<AweasomeAction *>(entries.at(1))->text(), QStringLiteral("Country"));
        // The first column's entry is checked but disabled, while the second stays enabled.
        QVERIFY(!entries.at(0)->isEnabled());
        QVERIFY(entries.at(1)->isEnabled());
        QVERIFY(entries.at(0)->isChecked());
        QVERIFY(entries.at(1)->isChecked());
        QVERIFY(!entries.at(2)->isChecked());
        // Seven popup actions: the three alignment entries, one more action, and the three column
        // entries.
        QCOMPARE(popup.getActionsCount(), 3 + 1 + 3);

        QSignalSpy aligned(&columns, &ColumnMenu::alignChosen);
        QSignalSpy toggled(&columns, &ColumnMenu::columnToggled);
        // Triggering one entry of each kind must emit exactly one signal of each kind.
        align.at(2)->trigger();
        entries.at(2)->trigger();
        QCOMPARE(aligned.count(), 1);
        QCOMPARE(toggled.count(), 1);

        // A rebuild replaces the entries; the old ones no longer report.
        QVERIFY(columns.rebuild(*db, 2));
        // Column 2's field has align 2, so Right is now the ticked entry.
        QVERIFY(columns.alignEntries().at(2)->isChecked());
        QCOMPARE(columns.columnEntries().size(), 3);
        // Still seven, so rebuild() removes the old actions from the popup instead of adding more.
        QCOMPARE(popup.getActionsCount(), 7);
    }

    void columnMenuOpensNothingOutsideColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("dropHeader");
        QTest::addColumn<bool>("unknownField");
        QTest::newRow("left of the columns") << -1 << false << false;
        // 3 equals the column count, one past the last index.
        QTest::newRow("right of the columns") << 3 << false << false;
        // With the header cleared, no column has a definition to read.
        QTest::newRow("no field definitions") << 0 << true << false;
        // The first column's id then matches no header field.
        QTest::newRow("field of no definition") << 0 << false << true;
    }
    void columnMenuOpensNothingOutsideColumns()
    {
        QFETCH(int, column);
        QFETCH(bool, dropHeader);
        QFETCH(bool, unknownField);
        if (dropHeader)
            db->doc.docHeader.clear();
        if (unknownField)
            db->columns[0].id = QStringLiteral("gone");
        AweasomePopupMenuColumnar popup;
        ColumnMenu columns(&popup);
        // In each case rebuild() fails, builds no entries and leaves the popup hidden.
        QVERIFY(!columns.rebuild(*db, column));
        QVERIFY(columns.columnEntries().isEmpty());
        QVERIFY(!popup.isVisible());
    }

    // The expected points fit one rule: when x + width exceeds screenWidth − workspaceX, x becomes
    // screenWidth − workspaceX − width − 10; y never changes.
    void columnPopupShiftsAtScreenEdge_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("workspaceX");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("1440 room to spare")
            << QPoint(200, 90) << 180 << 0 << 1440 << QPoint(200, 90);
        // 1260 + 180 = 1440 is not over the edge, so x is kept.
        QTest::newRow("1440 exactly at the edge")
            << QPoint(1260, 90) << 180 << 0 << 1440 << QPoint(1260, 90);
        // 1261 + 180 = 1441 > 1440, so x becomes 1440 − 180 − 10 = 1250.
        QTest::newRow("1440 one pixel over")
            << QPoint(1261, 90) << 180 << 0 << 1440 << QPoint(1250, 90);
        QTest::newRow("1440 near the right edge")
            << QPoint(1400, 90) << 180 << 0 << 1440 << QPoint(1250, 90);
        QTest::newRow("1366 near the right edge")
            << QPoint(1300, 120) << 250 << 0 << 1366 << QPoint(1106, 120);
        // 1700 + 200 exceeds 1920 − 100, so x = 1820 − 200 − 10 = 1610.
        QTest::newRow("1920 workspace moved right")
            << QPoint(1700, 50) << 200 << 100 << 1920 << QPoint(1610, 50);
        QTest::newRow("1920 room to spare")
            << QPoint(1000, 50) << 200 << 100 << 1920 << QPoint(1000, 50);
    }
    void columnPopupShiftsAtScreenEdge()
    {
        QFETCH(QPoint, press);
        QFETCH(int, width);
        QFETCH(int, workspaceX);
        QFETCH(int, screenWidth);
        QFETCH(QPoint, placed);
        QCOMPARE(ColumnMenu::placement(press, width, workspaceX, screenWidth), placed);
    }

    void columnPopupShownInsideTheScreen()
    {
        AweasomePopupMenuColumnar popup;
        ColumnMenu columns(&popup);
        QVERIFY(columns.rebuild(*db, 1));
        // workspaceX 0 and a screen width of 1440: 1430 plus any positive width overflows, so the
        // popup moves left.
        columns.popupAt(QPoint(1430, 100), 0, 1440);
        QVERIFY(popup.isVisible());
        QVERIFY(popup.width() > 0);
        // The menu window may sit a frame margin off the point it was moved
        // to, equally on both axes; the press row gives that margin.
        const int margin = popup.y() - 100;
        // After the shift x = 1440 − width − 10, so the right edge, margin removed, lands at 1430.
        QCOMPARE(popup.x() - margin + popup.width(), 1430);
        popup.hide();
    }
};

QTEST_MAIN(TestItemContextMenu)
#include "tst_itemcontextmenu.moc"
