/*
 * Checks the Tags tick-list editor against a database that OpenDatabase opens for each test,
 * holding one Tags field with values A, B, C and a record ticking positions 0 and 2. editor()
 * builds a widget with the same values and ticks, sharing the `control` flag that the editor reads
 * when a button is clicked. The tests cover the link between ticks and positions, the isMassEdit
 * property after Select All, and the Manager button, which calls a replaceable value-list hook
 * that cleanup resets. Layout and circle-button sizes are checked through the static helpers and
 * then against the shown widget.
 */
#include "aweasomepushbutton.h"
#include "aweasomepushbuttoncontainer.h"
#include "ccategorymanager.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "opendatabase.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

// Returns each row's checked state in list order.
QList<bool> ticks(const CCategoryManager &editor)
{
    QList<bool> result;
    for (int i = 0; i < editor.checkList()->count(); ++i)
        result.append(editor.checkList()->item(i)->getChecked());
    return result;
}

// Buttons are identified by their tooltip among all descendants; returns null when no tooltip
// matches.
AweasomePushButton *buttonWithTip(QWidget *editor, const QString &tip)
{
    const auto buttons = editor->findChildren<AweasomePushButton *>();
    for (AweasomePushButton *button : buttons) {
        if (button->toolTip() == tip)
            return button;
    }
    return nullptr;
}

} // namespace

class tst_CCategoryManager : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Passed by address to each editor; massEditSelectAll sets it to stand for Control being held
    // when Select All is clicked.
    bool control = false;
    // The record built in init; managerShowsNewNamesUnticked hands it to the editor.
    CDataFile::slinedata *record = nullptr;

    std::unique_ptr<CCategoryManager> editor()
    {
        auto made = std::make_unique<CCategoryManager>(&control, db.get(), settings.get(), 0,
                                                       nullptr, 1.0);
        // The same three names and ticked positions 0 and 2 as the stored record, so the rows
        // start as ticked, unticked, ticked.
        made->setCategories({ "A", "B", "C" }, { 0, 2 }, true);
        return made;
    }

private slots:
    // Field 0 becomes the Tags field, and the record's value at field 0 ticks positions 0 and 2.
    void init()
    {
        QVERIFY(open());
        CDataFile::sdtype tags;
        tags.type = CDataFile::TypeTags;
        tags.id = QStringLiteral("tags");
        tags.title = QStringLiteral("Tags");
        tags.values = { "A", "B", "C" };
        db->doc.docHeader.append(tags);
        record = new CDataFile::slinedata;
        db->construcDataLine(record);
        record->setListIntValue(0, { 0, 2 }, QStringLiteral("tags"));
        QVERIFY(db->doc.lines.append(record));
        control = false;
    }
    void cleanup()
    {
        // Resetting the hook keeps a lambda that captures test locals from being called after its
        // test ends.
        CCategoryManager::setValueListManager(nullptr);
        close();
    }

    void ticksFollowPositions()
    {
        auto tags = editor();
        QCOMPARE(ticks(*tags), (QList<bool> { true, false, true }));
        // updateCatList copies the rows' ticks into tickedPositions; clicking row 1 ticks B, so 0,
        // 1 and 2 follow.
        tags->updateCatList();
        QCOMPARE(tags->tickedPositions(), (QList<int> { 0, 2 }));
        tags->checkList()->theItemClicked(tags->checkList()->item(1));
        tags->updateCatList();
        QCOMPARE(tags->tickedPositions(), (QList<int> { 0, 1, 2 }));
    }

    void rowsLeaveRoomForTheBox()
    {
        auto tags = editor();
        // Each row's text ends in seven spaces, and an empty tick list leaves every row unticked.
        tags->setCategories({ "A", "B" }, {}, false);
        for (int i = 0; i < 2; ++i)
            QVERIFY(tags->checkList()->item(i)->text().endsWith(QStringLiteral("       ")));
        QCOMPARE(ticks(*tags), (QList<bool> { false, false }));
    }

    // With Control held the rows stay as they were and the mark stays "true"; a plain click ticks
    // every row and appends "|edited", which ready() strips back to "true".
    void massEditSelectAll_data()
    {
        QTest::addColumn<bool>("controlHeld");
        QTest::addColumn<QList<bool>>("rows");
        QTest::addColumn<QString>("mark");
        QTest::newRow("Control: field reset, rows kept")
            << true << QList<bool> { true, false, true } << "true";
        QTest::newRow("plain click: all ticked, edited")
            << false << QList<bool> { true, true, true } << "true|edited";
    }

    void massEditSelectAll()
    {
        QFETCH(bool, controlHeld);
        QFETCH(QList<bool>, rows);
        QFETCH(QString, mark);
        auto tags = editor();
        tags->setProperty("isMassEdit", QStringLiteral("true"));
        control = controlHeld;
        buttonWithTip(tags.get(), QStringLiteral("Select All"))->click();
        QCOMPARE(ticks(*tags), rows);
        QCOMPARE(tags->property("isMassEdit").toString(), mark);
        tags->ready();
        QCOMPARE(tags->property("isMassEdit").toString(), QStringLiteral("true"));
    }

    void outsideMassEditNothingIsMarked()
    {
        auto tags = editor();
        tags->setProperty("isMassEdit", QStringLiteral("false"));
        // Outside mass edit neither the edited event nor ready changes the "false" mark.
        tags->slotEditedEvent();
        tags->ready();
        QCOMPARE(tags->property("isMassEdit").toString(), QStringLiteral("false"));
        buttonWithTip(tags.get(), QStringLiteral("Select None"))->click();
        QCOMPARE(ticks(*tags), (QList<bool> { false, false, false }));
    }

    void managerShowsNewNamesUnticked()
    {
        auto tags = editor();
        tags->record = record;
        int runs = 0;
        // The hook sees field 0 with ticks 0 and 2 and appends D; afterwards the list has four
        // rows, D unticked, and the ticked positions are unchanged.
        CCategoryManager::setValueListManager([&runs](CDataFile *file, CAppSettings *, int field,
                                                      const QList<int> &ticked, QWidget *) {
            ++runs;
            QCOMPARE(field, 0);
            QCOMPARE(ticked, (QList<int> { 0, 2 }));
            file->doc.docHeader[field].values.append(QStringLiteral("D"));
        });
        // Cleared first so the later check shows that the Manager click set it.
        db->modified = false;
        buttonWithTip(tags.get(), QStringLiteral("Manager"))->click();
        QCOMPARE(runs, 1);
        QVERIFY(db->modified);
        QCOMPARE(tags->checkList()->count(), 4);
        QCOMPARE(tags->checkList()->item(3)->text().trimmed(), QStringLiteral("D"));
        QCOMPARE(ticks(*tags), (QList<bool> { true, false, true, false }));
        QCOMPARE(tags->tickedPositions(), (QList<int> { 0, 2 }));
    }

    void managerWithoutRecordKeepsRows()
    {
        auto tags = editor();
        // With no record given, the list keeps its three rows even though the hook appends D to
        // the field.
        CCategoryManager::setValueListManager(
            [](CDataFile *file, CAppSettings *, int, const QList<int> &, QWidget *) {
                file->doc.docHeader[0].values.append(QStringLiteral("D"));
            });
        buttonWithTip(tags.get(), QStringLiteral("Manager"))->click();
        QCOMPARE(tags->checkList()->count(), 3);
    }

    // A Tags field 24 pixels high used to leave its list -6 pixels tall:
    // only the buttons showed, and no value could be seen or ticked.
    void lowEditorShowsAndTicksItsValues_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("24 px") << 24;
        QTest::newRow("8 px") << 8;
    }
    // Shows the editor at a low height and checks that the first row lies inside both the widget
    // and the list's viewport, then clicks its centre; A was ticked, so the click leaves only
    // position 2.
    void lowEditorShowsAndTicksItsValues()
    {
        QFETCH(int, height);
        auto tags = editor();
        tags->resize(222, height);
        tags->show();
        QVERIFY(QTest::qWaitForWindowExposed(tags.get()));
        CheckBoxCEListWidget *list = tags->checkList();
        const QRect first = list->visualItemRect(list->item(0));
        QVERIFY(!first.isEmpty());
        QVERIFY(tags->rect().contains(QRect(list->viewport()->mapTo(tags.get(), first.topLeft()),
                                            first.size())));
        QVERIFY2(list->viewport()->rect().contains(first),
                 qPrintable(QStringLiteral("row %1 x %2 in a viewport %3 high")
                                .arg(first.width())
                                .arg(first.height())
                                .arg(list->viewport()->height())));
        // A click on the row a user sees unticks A.
        const QPoint centre = first.center();
        // The row may have no child widget at its centre, in which case the click goes to the
        // viewport itself.
        QWidget *target = list->viewport()->childAt(centre);
        if (!target)
            target = list->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(list->viewport(), centre));
        tags->updateCatList();
        QCOMPARE(tags->tickedPositions(), (QList<int> { 2 }));
    }

    void layoutAtScaleOne()
    {
        const CCategoryManager::Layout layout
            = CCategoryManager::layoutFor(QSize(222, 150), 1.0, 100, 1440, 25, 7);
        QCOMPARE(layout.list, QRect(4, 1, 217, 120));
        QCOMPARE(layout.holders.at(0), QRect(5, 123, 25, 25)); // Select All
        QCOMPARE(layout.holders.at(2), QRect(39, 123, 25, 25)); // Select None
        QCOMPARE(layout.holders.at(6), QRect(194, 123, 25, 25)); // Manager
        QCOMPARE(layout.separator, QRect(4, 121, 213, 1));
        // The widget places its parts the same way.
        auto tags = editor();
        tags->resize(222, 150);
        tags->show();
        QCOMPARE(tags->checkList()->size(), QSize(217, 120));
        QCOMPARE(tags->getLabelLine()->geometry().y(), 121);
        QCOMPARE(buttonWithTip(tags.get(), QStringLiteral("Select All"))->size(), QSize(25, 25));
    }

    // Button side is 25 times the scale and icon 50 times the scale, truncated: 1.5 gives 37 and
    // 75, 0.77 gives 19 and 38; at factor 75, 0.77 takes 1.5's circle and paddings. 2.0 gives
    // circle 0.8 on a 1920 screen but 0.55 on 1366.
    void circleButtons_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("factor");
        QTest::addColumn<double>("circle");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("paddings"); // "top,left" as set, "-" for none
        QTest::newRow("1.0 on 1440") << 1.0 << 1440 << 100 << 0.55 << 25 << 50 << "-,-";
        QTest::newRow("2.0 on 1920") << 2.0 << 1920 << 100 << 0.8 << 50 << 100 << "-1,-";
        QTest::newRow("1.5 at 100") << 1.5 << 1920 << 100 << 0.7 << 37 << 75 << "-,-1";
        QTest::newRow("1.5 at 75") << 1.5 << 1920 << 75 << 0.4 << 37 << 75 << "0,0";
        QTest::newRow("0.77 at 75 acts as 1.5") << 0.77 << 1920 << 75 << 0.4 << 19 << 38 << "0,0";
        QTest::newRow("2.0 on 1366") << 2.0 << 1366 << 100 << 0.55 << 50 << 100 << "-1,-";
    }

    void circleButtons()
    {
        QFETCH(double, scale);
        QFETCH(int, screen);
        QFETCH(int, factor);
        QFETCH(double, circle);
        QFETCH(int, side);
        QFETCH(int, icon);
        QFETCH(QString, paddings);
        const CircleButtonLook look = circleButtonLook(scale, screen, factor);
        QCOMPARE(look.circleScale, circle);
        QCOMPARE(look.buttonSide, side);
        QCOMPARE(look.iconSize, icon);
        // An unset padding is written as "-" to match the row's "top,left" string.
        const QString top = look.hasPaddingTop ? QString::number(look.paddingTop) : "-";
        const QString left = look.hasPaddingLeft ? QString::number(look.paddingLeft) : "-";
        QCOMPARE(top + QLatin1Char(',') + left, paddings);
    }
};

QTEST_MAIN(tst_CCategoryManager)

#include "tst_ccategorymanager.moc"
