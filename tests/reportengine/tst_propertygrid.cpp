/*
 * Qt Test cases check the property grid, a two-column table that shows a list of CPWItem rows with
 * an editor chosen by each row's kind. The grid writes edits back into the rows and emits
 * dataChanged() once per use. In initTestCase() the static colour and font dialog hooks are
 * replaced by lambdas that answer from the global answers and count how often they are asked; the
 * real hooks are restored at the end. Each case gets a fresh host and grid from init(), and
 * cleanup() deletes both. The cases cover filling, editor reuse across lists of the same kinds,
 * out-of-range values, and rebuilding the grid from inside an editor's own signal.
 */
#include "aweasomecombobox.h"
#include "aweasometablewidget.h"
#include "cpropertieswidget.h"
#include "reportfixtures.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Scripted answers of the colour and font dialogs.
struct Answers
{
    // Whether the next dialog is accepted; a refused dialog leaves the row's value as it was.
    bool accept = true;
    // Colour and font handed to the row when a dialog is accepted.
    QColor colour = QColor(10, 200, 30);
    QFont font = QFont(QStringLiteral("Courier"), 21);
    // Sample text the font dialog was last given.
    QString sample;
    // Number of dialogs opened since init().
    int asked = 0;
};
// The hook lambdas capture nothing and read this global; init() resets it for every case.
Answers answers;

// Builds one row of each kind in a fixed order the cases index into: 0 text, 1 colour, 2 font, 3
// alignment, 4 choice, 5 editable choice. The rows go to setList(), and the grid deletes a list's
// rows when a new one replaces it, as sameKindsKeepTheEditors shows.
QVector<CPWItem *> everyKind()
{
    auto *alignment = new CPWItem(QStringLiteral("Alignement"), CPWItem::Alignment);
    // Alignment 4 is shown as "Center".
    alignment->m_alignment = 4;
    auto *choice = new CPWItem(QStringLiteral("Field"), CPWItem::Choice);
    choice->m_choices = QStringList { "Title", "Notes", "Code" };
    // Choice index 1 selects "Notes".
    choice->m_choice = 1;
    auto *editable = new CPWItem(QStringLiteral("Mask"), CPWItem::EditableChoice);
    editable->m_choices = QStringList { "a", "b" };
    editable->m_value = QStringLiteral("typed");
    auto *font = new CPWItem(QStringLiteral("Font"), QFont(QStringLiteral("Arial"), 12));
    // The font row's own text, given to the font dialog as its sample when the first row has a
    // value.
    font->m_value = QStringLiteral("sample of the font row");
    return { new CPWItem(QStringLiteral("Text"), QStringLiteral("Coins")),
             new CPWItem(QStringLiteral("Color"), QColor(1, 2, 3)),
             font,
             alignment,
             choice,
             editable };
}

} // namespace

class TestPropertyGrid : public QObject
{
    Q_OBJECT

private:
    ReportFixture fx;
    std::unique_ptr<QWidget> host;
    CPropertiesWidget *grid = nullptr;

    // cell(r) is the editor widget in the value column; combo(r) is null for rows whose editor is
    // not a combo box.
    AweasomeTableWidget *table() const { return grid->table(); }
    QWidget *cell(int r) const { return table()->cellWidget(r, 1); }
    AweasomeComboBox *combo(int r) const { return qobject_cast<AweasomeComboBox *>(cell(r)); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
        // Each hook counts its call and writes the scripted value only on accept, so both outcomes
        // can be checked without a real dialog.
        CPropertiesWidget::chooseColour = [](CAppSettings *, QColor &colour) {
            ++answers.asked;
            if (answers.accept)
                colour = answers.colour;
            return answers.accept;
        };
        CPropertiesWidget::chooseFont
            = [](CDataFile *, CAppSettings *, QWidget *, QFont &font, const QString &sample) {
                  ++answers.asked;
                  answers.sample = sample;
                  if (answers.accept)
                      font = answers.font;
                  return answers.accept;
              };
    }
    // Puts the real dialogs back so the test's hooks do not outlive it.
    void cleanupTestCase() { CPropertiesWidget::restoreDialogs(); }
    void init()
    {
        answers = Answers();
        // The grid is a child of host, so resetting host in cleanup() deletes the grid too.
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        grid = new CPropertiesWidget(fx.db.get(), fx.settings.get(), host.get());
        grid->resize(300, 250);
        host->show();
    }
    void cleanup() { host.reset(); }

    void emptyGridShowsTheHeaders()
    {
        // Even an empty list leaves two columns with their header texts; clear() after a full list
        // does the same.
        grid->setList({});
        QCOMPARE(table()->rowCount(), 0);
        QCOMPARE(table()->columnCount(), 2);
        QCOMPARE(table()->horizontalHeaderItem(0)->text(), QStringLiteral("Property"));
        QCOMPARE(table()->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
        grid->setList(everyKind());
        grid->clear();
        QCOMPARE(table()->rowCount(), 0);
        QCOMPARE(table()->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    }

    void fillingShowsEveryKindAndEmitsNothing()
    {
        QSignalSpy changed(grid, &CPropertiesWidget::dataChanged);
        grid->setList(everyKind());
        // Filling twice in a row emits no dataChanged(); only edits made through the editors
        // count.
        grid->setList(everyKind());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(table()->rowCount(), 6);
        for (int r = 0; r < 6; ++r)
            QCOMPARE(table()->rowHeight(r), 22);
        QCOMPARE(table()->item(0, 0)->text(), QStringLiteral("Text"));
        // Names are read-only. The text row's value is an editable item, while colour and font get
        // "..." buttons and the other kinds combo boxes.
        QVERIFY(!(table()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("Coins"));
        QVERIFY(table()->item(0, 1)->flags() & Qt::ItemIsEditable);
        QCOMPARE(qobject_cast<QPushButton *>(cell(1))->text(), QStringLiteral("..."));
        QCOMPARE(qobject_cast<QPushButton *>(cell(2))->text(), QStringLiteral("..."));
        QCOMPARE(combo(3)->currentText(), QStringLiteral("Center"));
        QCOMPARE(combo(4)->currentText(), QStringLiteral("Notes"));
        QVERIFY(combo(5)->isEditable());
        QCOMPARE(combo(5)->currentText(), QStringLiteral("typed"));
        // The columns share the width 0.4 to 0.6.
        QCOMPARE(table()->geometry(), QRect(3, 2, 295, 246));
        QCOMPARE(table()->columnWidth(0), 115);
        QCOMPARE(table()->columnWidth(1), 165);
    }

    // Each use of an editor is one dataChanged(), a cancelled dialog too.
    // Rows of the same kinds keep the editors, show the new values and write
    // into the new rows.
    void sameKindsKeepTheEditors()
    {
        grid->setList(everyKind());
        // Editors in rows 1 to 5 are tracked with QPointer so that a deleted one reads as null.
        QList<QPointer<QWidget>> editors;
        for (int r = 1; r < 6; ++r)
            editors << cell(r);
        QPointer<CPWItem> oldRow = grid->rows().at(4);
        QSignalSpy changed(grid, &CPropertiesWidget::dataChanged);
        QVector<CPWItem *> rows = everyKind();
        rows[0]->m_value = QStringLiteral("Medals");
        rows[3]->m_alignment = 2;
        rows[4]->m_choices = QStringList { "A", "B", "C", "D" };
        rows[4]->m_choice = 3;
        rows[5]->m_value = QStringLiteral("other");
        // Same kinds in the same order: no signal, and each widget in rows 1 to 5 stays the same
        // object. The old rows are deleted at once, since oldRow is null without any event
        // processing.
        grid->setList(rows);
        QCOMPARE(changed.count(), 0);
        QVERIFY(oldRow.isNull());
        for (int r = 1; r < 6; ++r)
            QCOMPARE(cell(r), editors.at(r - 1).data());
        QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("Medals"));
        QCOMPARE(combo(3)->currentText(), QStringLiteral("Right"));
        QCOMPARE(combo(4)->count(), 4);
        QCOMPARE(combo(4)->currentText(), QStringLiteral("D"));
        QCOMPARE(combo(5)->currentText(), QStringLiteral("other"));
        // The three edits below (a colour pick, a choice and a text change) write into the new
        // rows and give three signals.
        QTest::mouseClick(cell(1), Qt::LeftButton);
        QCOMPARE(rows.at(1)->m_color, answers.colour);
        combo(4)->setCurrentIndex(1);
        QCOMPARE(rows.at(4)->m_choice, 1);
        table()->item(0, 1)->setText(QStringLiteral("Coins"));
        QCOMPARE(rows.at(0)->m_value, QStringLiteral("Coins"));
        QCOMPARE(changed.count(), 3);
        // Other kinds get new editors.
        grid->setList({ new CPWItem(QStringLiteral("Text"), QStringLiteral("x")) });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editors.at(0).isNull());
        QCOMPARE(table()->rowCount(), 1);
    }

    void everyEditorEmitsOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("accept");
        QTest::newRow("colour accepted") << "colour" << true;
        QTest::newRow("colour cancelled") << "colour" << false;
        QTest::newRow("font accepted") << "font" << true;
        QTest::newRow("font cancelled") << "font" << false;
        QTest::newRow("alignment") << "alignment" << true;
        QTest::newRow("choice") << "choice" << true;
        QTest::newRow("editable choice") << "editable" << true;
        QTest::newRow("text edit") << "text" << true;
    }

    void everyEditorEmitsOnce()
    {
        QFETCH(QString, action);
        QFETCH(bool, accept);
        // accept only matters for the colour and font rows.
        answers.accept = accept;
        grid->setList(everyKind());
        const QVector<CPWItem *> rows = grid->rows();
        QSignalSpy changed(grid, &CPropertiesWidget::dataChanged);
        // Each branch uses one editor once. A cancelled dialog leaves the value and still emits,
        // and only colour and font open a dialog.
        if (action == "colour") {
            QTest::mouseClick(cell(1), Qt::LeftButton);
            QCOMPARE(rows.at(1)->m_color, accept ? answers.colour : QColor(1, 2, 3));
        } else if (action == "font") {
            QTest::mouseClick(cell(2), Qt::LeftButton);
            QCOMPARE(rows.at(2)->m_font.family(), accept ? "Courier" : "Arial");
        } else if (action == "alignment") {
            combo(3)->setCurrentIndex(2);
            QCOMPARE(rows.at(3)->m_alignment, 2);
        } else if (action == "choice") {
            combo(4)->setCurrentIndex(2);
            QCOMPARE(rows.at(4)->m_choice, 2);
        } else if (action == "editable") {
            combo(5)->setCurrentIndex(1);
            QCOMPARE(rows.at(5)->m_value, QStringLiteral("b"));
        } else {
            table()->item(0, 1)->setText(QStringLiteral("Stamps"));
            QCOMPARE(rows.at(0)->m_value, QStringLiteral("Stamps"));
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(answers.asked, action == "colour" || action == "font" ? 1 : 0);
    }

    void choiceOutOfRangeShowsTheFirstEntry_data()
    {
        QTest::addColumn<int>("index");
        // -1 and 29 both lie outside the three choices, and both show the first entry, "Title".
        QTest::newRow("negative") << -1;
        QTest::newRow("past the end") << 29;
    }

    void choiceOutOfRangeShowsTheFirstEntry()
    {
        QFETCH(int, index);
        auto *row = new CPWItem(QStringLiteral("Field"), CPWItem::Choice);
        row->m_choices = QStringList { "Title", "Notes", "Code" };
        row->m_choice = index;
        auto *text = new CPWItem(QStringLiteral("Text"), QStringLiteral("x"));
        grid->setList({ text, row });
        QCOMPARE(combo(1)->currentText(), QStringLiteral("Title"));
        // An edit of another row leaves the choice alone.
        table()->item(0, 1)->setText(QStringLiteral("y"));
        QCOMPARE(row->m_choice, index);
        combo(1)->setCurrentIndex(2);
        QCOMPARE(row->m_choice, 2);
    }

    void alignmentShowsAndStores_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right") << 2 << "Right";
        QTest::newRow("centre") << 4 << "Center";
        QTest::newRow("left") << 1 << "Left";
        // Only 1, 4 and 2 are known values; 0 and 132 show "Left" but stay stored as they are
        // until a pick.
        QTest::newRow("none") << 0 << "Left";
        QTest::newRow("other") << 132 << "Left";
    }

    void alignmentShowsAndStores()
    {
        QFETCH(int, alignment);
        QFETCH(QString, shown);
        auto *row = new CPWItem(QStringLiteral("Alignement"), CPWItem::Alignment);
        row->m_alignment = alignment;
        grid->setList({ row });
        QCOMPARE(combo(0)->currentText(), shown);
        QCOMPARE(row->m_alignment, alignment);
        // Stored value per combo index: 0 Left is 1, 1 Center is 4, 2 Right is 2.
        const int stored[] = { 1, 4, 2 };
        for (int pick : { 2, 0, 1, 2, 0 }) {
            // Setting the index a combo already has emits no change, so those picks are skipped.
            // For example, from "Right" (index 2) the first pick 2 is skipped and 0 then stores 1.
            if (combo(0)->currentIndex() == pick)
                continue;
            combo(0)->setCurrentIndex(pick);
            QCOMPARE(row->m_alignment, stored[pick]);
        }
    }

    // The font dialog's sample: the font row's text when the first row has a
    // value, "Text" otherwise.
    void fontDialogSampleText_data()
    {
        QTest::addColumn<QString>("firstValue");
        QTest::addColumn<QString>("sample");
        QTest::newRow("first row set") << "Coins"
                                       << "sample of the font row";
        QTest::newRow("first row empty") << ""
                                         << "Text";
    }

    void fontDialogSampleText()
    {
        QFETCH(QString, firstValue);
        QFETCH(QString, sample);
        QVector<CPWItem *> rows = everyKind();
        // Only the first row's value changes; the font row keeps its own sample text.
        rows.first()->m_value = firstValue;
        grid->setList(rows);
        QTest::mouseClick(cell(2), Qt::LeftButton);
        QCOMPARE(answers.sample, sample);
    }

    // The owner rebuilds the rows from dataChanged() while an editor of the
    // grid is still emitting: the old editors go after it has returned.
    void rebuildInsideAnEditorsSignal_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("choice") << "choice";
        QTest::newRow("alignment") << "alignment";
        QTest::newRow("colour") << "colour";
        QTest::newRow("text edit") << "text";
    }

    void rebuildInsideAnEditorsSignal()
    {
        QFETCH(QString, action);
        grid->setList(everyKind());
        int rebuilds = 0;
        // Rebuilds the grid from dataChanged() while the editor that emitted is still on the
        // stack. The lambda captures locals by reference, and the connection goes when grid is
        // deleted in cleanup().
        connect(grid, &CPropertiesWidget::dataChanged, this, [&] {
            ++rebuilds;
            grid->setList(everyKind());
        });
        // The text row is edited through its table item, so no widget is tracked for it and only
        // the table check applies.
        QPointer<QWidget> oldEditor = action == "choice" ? cell(4)
            : action == "alignment"                      ? cell(3)
            : action == "colour"                         ? cell(1)
                                                         : nullptr;
        QPointer<AweasomeTableWidget> oldTable = table();
        if (action == "choice")
            combo(4)->setCurrentIndex(0);
        else if (action == "alignment")
            combo(3)->setCurrentIndex(0);
        else if (action == "colour")
            QTest::mouseClick(cell(1), Qt::LeftButton);
        else
            table()->item(0, 1)->setText(QStringLiteral("changed"));
        // One rebuild, and the grid already holds the six new rows before any event processing.
        QCOMPARE(rebuilds, 1);
        QCOMPARE(grid->rows().size(), 6);
        QCOMPARE(table()->rowCount(), 6);
        // The whole old table goes too, not just the editors, but only once deferred deletions are
        // delivered after the emitting editor has returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldTable.isNull());
        QVERIFY(oldEditor.isNull());
        // The new rows work as before.
        combo(4)->setCurrentIndex(2);
        QCOMPARE(rebuilds, 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(combo(4)->currentText(), QStringLiteral("Notes"));
        QCOMPARE(table()->geometry(), QRect(3, 2, 295, 246));
        QVERIFY(table()->isVisible());
    }
};

QTEST_MAIN(TestPropertyGrid)
#include "tst_propertygrid.moc"
