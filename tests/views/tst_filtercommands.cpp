/*
 * Drives the filter editor, the tags dialog, the search settings box and FilterCommands against a
 * five-field database as a user would, and checks what ends up in the document. CommandDb builds
 * the fields and three sample items and reports which rows pass. branchOf and rowOf find entries
 * in the tags tree, and addCondition fills the editor's inputs and presses Add. Modal boxes are
 * answered through ModalTest::whenModal, whose callback is set before the command that opens the
 * box. Filter choices live in the document's properties, so several tests read them back, reopen a
 * dialog, or save and reload the file.
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasometreewidget.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatafilterdlg.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "ctagsdlg.h"
#include "filtercommands.h"
#include "modalhelpers.h"
#include "sanitizerslowdown.h"
#include "tagsfilter.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

// The filter editor, the filter and tags commands, the search debounce and
// the search settings box, driven as a user would.

using DF = CDataFile;

namespace {

// Title (String), Year (Integer), Country (Category), Topics (Tags),
// Picture (Image List, never offered).
class CommandDb
{
public:
    // Creates five fields at indices 0 to 4, titled with the id's first letter in upper case, so
    // "year" becomes "Year". The database receives the settings' address, which is why settings is
    // declared before db below.
    CommandDb()
        : db(nullptr, &settings, false)
    {
        const QVector<QPair<int, QString>> fields = {
            { DF::TypeString, QStringLiteral("title") },
            { DF::TypeInteger, QStringLiteral("year") },
            { DF::TypeCategory, QStringLiteral("country") },
            { DF::TypeTags, QStringLiteral("topics") },
            { DF::TypeImageList, QStringLiteral("pictures") },
        };
        for (const auto &field : fields) {
            DF::sdtype def;
            def.type = field.first;
            def.id = field.second;
            def.title = field.second.left(1).toUpper() + field.second.mid(1);
            db.doc.docHeader.append(def);
        }
        // Country lists Wales and Chile. Topics lists three tag values that items refer to by
        // index 0 to 2.
        db.doc.docHeader[2].values = { QStringLiteral("Wales"), QStringLiteral("Chile") };
        db.doc.docHeader[3].values
            = { QStringLiteral("Lot #5"), QStringLiteral("Ships"), QStringLiteral("Unused") };
    }

    // Appends an item and sets its title (as both string and text value), its year, its country by
    // text and its topics as tag indices.
    DF::slinedata *add(const QString &title, int year, const QString &country,
                       const QList<int> &topics)
    {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        record->setStringValue(0, title, DF::TypeString, QStringLiteral("title"));
        record->setTextValueNoModified(0, title, DF::TypeString, QStringLiteral("title"));
        record->setIntValue(1, year, DF::TypeInteger, QStringLiteral("year"));
        record->setCategoryStringValue(2, country, QStringLiteral("country"));
        record->setListIntValue(3, topics, QStringLiteral("topics"));
        return record;
    }

    // Adds three items: a Wales item with tag 0, a Peru item with tag 1 (Peru is not in the
    // country list), and an accented title with no country and no tags.
    void sample()
    {
        add(QStringLiteral("Penny Black"), 1840, QStringLiteral("Wales"), { 0 });
        add(QStringLiteral("Ship post"), 1901, QStringLiteral("Peru"), { 1 });
        add(QStringLiteral("Café label"), 1950, QString(), {});
    }

    // Returns the indices of the items that checkFilter lets through, in item order.
    QVector<int> passing()
    {
        QVector<int> rows;
        for (int i = 0; i < db.doc.lines.size(); ++i) {
            if (db.checkFilter(db.doc.lines.at(i)))
                rows << i;
        }
        return rows;
    }

    // Declared before db, so it is constructed first and its address is valid when db's
    // constructor receives it.
    CAppSettings settings;
    DF db;
};

// Returns the first top-level row whose first-column text equals the title, or null if there is
// none.
QTreeWidgetItem *branchOf(QTreeWidget *tree, const QString &title)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == title)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// Matches a child by the value in its user-role data, not by its shown text, which also carries a
// count. A null branch gives null.
QTreeWidgetItem *rowOf(QTreeWidgetItem *branch, const QString &value)
{
    for (int i = 0; branch && i < branch->childCount(); ++i) {
        if (branch->child(i)->data(0, Qt::UserRole).toString() == value)
            return branch->child(i);
    }
    return nullptr;
}

// Sets join and operator through the dialog's own code-to-index conversions, so the stored codes
// are the ones the test passes, then presses Add.
void addCondition(CDataFilterDlg &dlg, int join, int fieldIndex, int op, const QString &value)
{
    dlg.m_pJoin->setCurrentIndex(CDataFilterDlg::flopToID(join));
    // The field box holds field indices as item data, so findData finds the field by its index
    // even though the image list field is missing from the box.
    dlg.m_pField->setCurrentIndex(dlg.m_pField->findData(fieldIndex));
    dlg.m_pOperator->setCurrentIndex(CDataFilterDlg::opToID(op));
    dlg.m_pValue->setText(value);
    dlg.m_pAdd->click();
}

} // namespace

class tst_FilterCommands : public QObject
{
    Q_OBJECT

private slots:
    // Empties ModalTest's list of missing buttons before each test, so the check after a modal
    // only sees this test's entries.
    void init() { ModalTest::missingButtons().clear(); }

    void operatorConversions_data();
    void operatorConversions();
    void editorOfNewDatabase();
    void editorListsConditionsInOrder();
    void editorReopensStoredCondition_data();
    void editorReopensStoredCondition();
    void applyKeepsSubConditions();
    void onFilterMakesClosingRowActive_data();
    void onFilterMakesClosingRowActive();
    void namedFiltersSurviveSaveAndLoad();

    void tagsDialogCountsAndStoresChoice();
    void tagsAllOrNoneCheckedMeansNoFilter();
    void tagsChoiceWithSeparatorsSurvives_data();
    void tagsChoiceWithSeparatorsSurvives();

    void keysWithinPauseRefillOnce_data();
    void keysWithinPauseRefillOnce();
    void searchSettingsStoreTickedFields();

private:
    // Provides the directory where the save-and-load test writes its file.
    TestSupport::KnHome m_home;
};

void tst_FilterCommands::operatorConversions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("back");
    // Operators 1 to 10 sit at combo indices 0 to 9. Codes 0 and 11 lie outside that range and
    // show Equal.
    QTest::newRow("Equal") << 1 << 0 << 1;
    QTest::newRow("<=") << 8 << 7 << 8;
    QTest::newRow("Ends with") << 10 << 9 << 10;
    QTest::newRow("0 shows Equal") << 0 << 0 << 1;
    QTest::newRow("11 shows Equal") << 11 << 0 << 1;
}

void tst_FilterCommands::operatorConversions()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QFETCH(int, back);
    QCOMPARE(CDataFilterDlg::opToID(code), index);
    QCOMPARE(CDataFilterDlg::idToOp(index), back);
    // Combo indices outside the range, such as 10 and -1, read back as operator 1.
    QCOMPARE(CDataFilterDlg::idToOp(10), 1);
    QCOMPARE(CDataFilterDlg::idToOp(-1), 1);
    // For join codes, 5 falls back to index 0, 4 sits at index 3, and index 4 reads back as join
    // 1.
    QCOMPARE(CDataFilterDlg::flopToID(5), 0);
    QCOMPARE(CDataFilterDlg::flopToID(4), 3);
    QCOMPARE(CDataFilterDlg::idToFlop(4), 1);
}

void tst_FilterCommands::editorOfNewDatabase()
{
    CommandDb f;
    CDataFilterDlgWin window(&f.db, &f.settings, nullptr);
    CDataFilterDlg &dlg = *window.content();
    // A new database lists two fixed rows with the first one selected, and no named filters yet.
    QCOMPARE(dlg.m_pFilterList->count(), 2);
    QCOMPARE(dlg.m_pFilterList->currentRow(), 0);
    QVERIFY(dlg.m_pNew->isEnabled());
    QVERIFY(dlg.m_pDone->isEnabled());
    // With row 0 selected, only New and Done can be used.
    for (QPushButton *b :
         { dlg.m_pDelete, dlg.m_pRename, dlg.m_pAdd, dlg.m_pApply, dlg.m_pDelElem })
        QVERIFY(!b->isEnabled());
    // The image list is not offered.
    QCOMPARE(dlg.m_pField->count(), 4);
    // The operator box starts at index 2, which is operator 3 under the conversion tested above.
    QCOMPARE(dlg.m_pOperator->currentIndex(), 2);

    // A new filter named like an existing one is added; the list goes back
    // to "None".
    f.db.doc.filters.append(DF::sFilter());
    f.db.doc.filters[0].name = QStringLiteral("Cheap");
    dlg.updateList();
    // The callback answers the name box opened by New with a name that is already in use. The
    // duplicate is still added.
    ModalTest::whenModal([](QWidget *box) {
        box->findChild<QLineEdit *>()->setText(QStringLiteral("Cheap"));
        box->findChild<CInfoDlg *>()->m_pOkButton->click();
    });
    dlg.m_pNew->click();
    QVERIFY(ModalTest::missingButtons().isEmpty());
    QCOMPARE(f.db.doc.filters.size(), 2);
    QCOMPARE(f.db.doc.filters.at(1).name, QStringLiteral("Cheap"));
    // The list shows the two fixed rows plus the two named filters, and the selection returns to
    // row 0.
    QCOMPARE(dlg.m_pFilterList->count(), 4);
    QCOMPARE(dlg.m_pFilterList->currentRow(), 0);
}

void tst_FilterCommands::editorListsConditionsInOrder()
{
    CommandDb f;
    f.db.doc.filters.append(DF::sFilter());
    CDataFilterDlgWin window(&f.db, &f.settings, nullptr);
    CDataFilterDlg &dlg = *window.content();
    // Row 2 is the first named filter, after the two fixed rows.
    dlg.m_pFilterList->setCurrentRow(2);
    addCondition(dlg, 1, 0, 3, QStringLiteral("Penny"));
    addCondition(dlg, 2, 2, 1, QStringLiteral("Wales"));
    addCondition(dlg, 3, 1, 5, QStringLiteral("1900"));
    QCOMPARE(dlg.m_pElemTree->topLevelItemCount(), 3);
    // The first condition's text has no join word. Later conditions start with it, such as "AND"
    // for join 3.
    QCOMPARE(dlg.m_pElemTree->topLevelItem(0)->text(0),
             QStringLiteral("\"Title\" Contains \"Penny\""));
    QCOMPARE(dlg.m_pElemTree->topLevelItem(2)->text(0), QStringLiteral("AND \"Year\" > \"1900\""));
    // Apply stays disabled until a condition is selected.
    QVERIFY(!dlg.m_pApply->isEnabled());

    // Picking the first and adding puts the new one second.
    dlg.m_pElemTree->setCurrentItem(dlg.m_pElemTree->topLevelItem(0));
    QVERIFY(dlg.m_pApply->isEnabled());
    // With the first condition selected, Add inserts after it, so "Ship" lands at index 1 and
    // "1900" moves from index 2 to index 3.
    addCondition(dlg, 4, 0, 9, QStringLiteral("Ship"));
    const QVector<DF::FILTERS_OP> &ops = f.db.doc.filters.at(0).ops;
    QCOMPARE(ops.size(), 4);
    QCOMPARE(ops.at(1).value, QStringLiteral("Ship"));
    QCOMPARE(ops.at(1).join, 4);
    QCOMPARE(ops.at(3).value, QStringLiteral("1900"));

    // Deleting a condition asks first.
    dlg.m_pElemTree->setCurrentItem(dlg.m_pElemTree->topLevelItem(1));
    // The confirmation box is answered with OK, so the selected condition is removed.
    ModalTest::whenModal([](QWidget *box) { box->findChild<CInfoDlg *>()->m_pOkButton->click(); });
    dlg.m_pDelElem->click();
    QCOMPARE(f.db.doc.filters.at(0).ops.size(), 3);
}

void tst_FilterCommands::editorReopensStoredCondition_data()
{
    QTest::addColumn<int>("join");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("joinIndex");
    QTest::addColumn<int>("opIndex");
    // Join 3 shows at index 2 and operator 8 at index 7. Join 5 and operator 0, as read from a
    // file, are out of range and both show index 0.
    QTest::newRow("<= stays <=") << 3 << 8 << 2 << 7;
    QTest::newRow("codes from a file out of range") << 5 << 0 << 0 << 0;
}

void tst_FilterCommands::editorReopensStoredCondition()
{
    QFETCH(int, join);
    QFETCH(int, op);
    QFETCH(int, joinIndex);
    QFETCH(int, opIndex);
    CommandDb f;
    DF::FILTERS_OP condition;
    condition.join = join;
    condition.op = op;
    condition.fieldIndex = 1;
    condition.value = QStringLiteral("12");
    condition.caseSensitive = true;
    DF::sFilter filter;
    filter.ops = { condition, condition };
    f.db.doc.filters.append(filter);
    CDataFilterDlgWin window(&f.db, &f.settings, nullptr);
    CDataFilterDlg &dlg = *window.content();
    dlg.m_pFilterList->setCurrentRow(2);
    // Selecting the second condition fills join, operator, field, value and the case box from that
    // condition.
    dlg.m_pElemTree->setCurrentItem(dlg.m_pElemTree->topLevelItem(1));
    QCOMPARE(dlg.m_pJoin->currentIndex(), joinIndex);
    QCOMPARE(dlg.m_pOperator->currentIndex(), opIndex);
    QCOMPARE(dlg.m_pField->currentData().toInt(), 1);
    QCOMPARE(dlg.m_pValue->text(), QStringLiteral("12"));
    QVERIFY(dlg.m_pCaseSensitive->isChecked());
}

void tst_FilterCommands::applyKeepsSubConditions()
{
    CommandDb f;
    DF::FILTERS_OP group;
    group.join = 1;
    group.op = 3;
    // The condition carries a sub-condition and field ids that the editor does not show. Apply
    // must keep both.
    group.subOps.append(DF::FILTERS_OP());
    group.texts = QStringList { QStringLiteral("kept") };
    DF::sFilter filter;
    filter.ops = { group };
    f.db.doc.filters.append(filter);
    CDataFilterDlgWin window(&f.db, &f.settings, nullptr);
    CDataFilterDlg &dlg = *window.content();
    dlg.m_pFilterList->setCurrentRow(2);
    dlg.m_pElemTree->setCurrentItem(dlg.m_pElemTree->topLevelItem(0));
    dlg.m_pValue->setText(QStringLiteral("Café"));
    dlg.m_pOperator->setCurrentIndex(CDataFilterDlg::opToID(1));
    dlg.m_pApply->click();
    const DF::FILTERS_OP &op = f.db.doc.filters.at(0).ops.at(0);
    QCOMPARE(op.value, QStringLiteral("Café"));
    // Apply also recomputes the folded search value "Cafe" from the new text.
    QCOMPARE(op.searchValue, QStringLiteral("Cafe"));
    QCOMPARE(op.op, 1);
    QCOMPARE(op.subOps.size(), 1);
    QCOMPARE(op.texts, QStringList { QStringLiteral("kept") });
}

void tst_FilterCommands::onFilterMakesClosingRowActive_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("closeButton");
    // Row 2 is the named filter "Ships" and row 0 is None. Row 1 is the search, which has no
    // conditions here.
    QTest::newRow("named filter by Done") << 2 << false;
    QTest::newRow("none by the close button") << 0 << true;
    QTest::newRow("search with no conditions") << 1 << false;
}

void tst_FilterCommands::onFilterMakesClosingRowActive()
{
    QFETCH(int, row);
    QFETCH(bool, closeButton);
    CommandDb f;
    f.sample();
    DF::FILTERS_OP condition;
    condition.op = 3;
    condition.value = QStringLiteral("Ship");
    DF::sFilter filter;
    filter.name = QStringLiteral("Ships");
    filter.ops = { condition };
    f.db.doc.filters.append(filter);
    // The dialog must open on this active row, whichever row it is closed on.
    f.db.activeFilter = 2;

    FilterCommands commands(&f.settings, &f.db, nullptr);
    QSignalSpy refreshed(&commands, &FilterCommands::viewsRefreshRequested);
    QSignalSpy resumed(&commands, &FilterCommands::autosaveResumeRequested);
    int shownRow = -1;
    // The callback records the row shown on opening, selects the test's row, then closes either
    // with Done or with the window's close button.
    ModalTest::whenModal([&](QWidget *window) {
        auto *dlg = window->findChild<CDataFilterDlg *>();
        shownRow = dlg->m_pFilterList->currentRow();
        dlg->m_pFilterList->setCurrentRow(row);
        if (closeButton)
            window->close();
        else
            dlg->m_pDone->click();
    });
    commands.OnFilter();
    QCOMPARE(shownRow, 2);
    // Both ways of closing make the current row the active and the last filter and store both in
    // the properties. They also mark the document modified and request exactly one refresh and one
    // autosave resume.
    QCOMPARE(f.db.activeFilter, row);
    QCOMPARE(f.db.lastFilter, row);
    QCOMPARE(f.db.doc.props.value(QStringLiteral("filterId")), QString::number(row));
    QCOMPARE(f.db.doc.props.value(QStringLiteral("lastFilterId")), QString::number(row));
    QVERIFY(f.db.modified);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(resumed.count(), 1);
    // Only "Ship post" contains "Ship". The other two rows filter nothing, so every item passes.
    const QVector<int> expected = row == 2 ? QVector<int> { 1 } : QVector<int> { 0, 1, 2 };
    QCOMPARE(f.passing(), expected);
}

void tst_FilterCommands::namedFiltersSurviveSaveAndLoad()
{
    CommandDb f;
    f.sample();
    DF::FILTERS_OP a;
    a.join = 1;
    a.op = 3;
    a.fieldIndex = 0;
    a.value = QStringLiteral("Penny");
    DF::FILTERS_OP b = a;
    b.value = QStringLiteral("Ship");
    DF::FILTERS_OP c = a;
    c.join = 3;
    c.op = 5;
    c.fieldIndex = 1;
    c.value = QStringLiteral("1950");
    // Penny OR (Ship AND year > 1950): AND binds tighter, so Penny passes.
    DF::sFilter filter;
    filter.name = QStringLiteral("Mixed");
    filter.ops = { a, b, c };
    f.db.doc.filters.append(filter);
    f.db.activeFilter = 2;
    f.db.doc.props[QStringLiteral("filterId")] = QStringLiteral("2");
    // Row 0 passes through "Penny". Row 1 has "Ship" but its year is 1901, and row 2 matches
    // neither part.
    QCOMPARE(f.passing(), QVector<int> { 0 });

    const QString path = m_home.filePath(QStringLiteral("Filters.skn"));
    // The file goes under the test's home directory, and loading must return 0.
    QVERIFY(f.db.saveToFile(path));
    DF loaded(nullptr, &f.settings, false);
    QCOMPARE(loaded.loadFromFile(path), 0);
    QCOMPARE(loaded.doc.filters.size(), 1);
    QCOMPARE(loaded.doc.filters.at(0).name, QStringLiteral("Mixed"));
    QCOMPARE(loaded.doc.props.value(QStringLiteral("filterId")), QStringLiteral("2"));
    // The active filter is taken from the stored filterId before the rows are checked.
    loaded.activeFilter = loaded.doc.props.value(QStringLiteral("filterId")).toInt();
    QVector<int> rows;
    for (int i = 0; i < loaded.doc.lines.size(); ++i) {
        if (loaded.checkFilter(loaded.doc.lines.at(i)))
            rows << i;
    }
    QCOMPARE(rows, QVector<int> { 0 });
    // Join 6 on the first condition inverts the whole filter.
    loaded.doc.filters[0].ops[0].join = 6;
    rows.clear();
    for (int i = 0; i < loaded.doc.lines.size(); ++i) {
        if (loaded.checkFilter(loaded.doc.lines.at(i)))
            rows << i;
    }
    QCOMPARE(rows, (QVector<int> { 1, 2 }));
}

void tst_FilterCommands::tagsDialogCountsAndStoresChoice()
{
    CommandDb f;
    f.sample();
    // Topics {0, 0, 1} holds tag 0 twice and tag 1 once.
    f.add(QStringLiteral("Another Penny"), 1841, QStringLiteral("Wales"), { 0, 0, 1 });
    CTagsDlgWin window(&f.db, &f.settings, nullptr);
    QTreeWidget *tree = window.content()->tree();
    // Only the Category and Tags fields get branches. Title, year and the image list do not.
    QCOMPARE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *country = branchOf(tree, QStringLiteral("Country"));
    QTreeWidgetItem *topics = branchOf(tree, QStringLiteral("Topics"));
    QVERIFY(country && topics);
    // Category: the list's used values and the items' own values, sorted;
    // Chile has no item; the empty value last.
    QStringList texts;
    for (int i = 0; i < country->childCount(); ++i)
        texts << country->child(i)->text(0);
    // Peru appears even though it is not in the list. Chile and Unused are left out because no
    // item uses them. "Lot #5 (2)" counts items 0 and 3, with item 3 counted once although it
    // holds the tag twice.
    QCOMPARE(texts,
             (QStringList { QStringLiteral("Peru (1)"), QStringLiteral("Wales (2)"),
                            QStringLiteral("Uncategorized (1)") }));
    texts.clear();
    for (int i = 0; i < topics->childCount(); ++i)
        texts << topics->child(i)->text(0);
    QCOMPARE(texts,
             (QStringList { QStringLiteral("Lot #5 (2)"), QStringLiteral("Ships (2)"),
                            QStringLiteral("Uncategorized (1)") }));

    // These ticks are made in this window only. The command opens its own dialog, so only the
    // ticks made in the callback are applied, which is why the stored string shows Country
    // switched off.
    rowOf(topics, QStringLiteral("Lot #5"))->setCheckState(0, Qt::Checked);
    rowOf(country, QStringLiteral("Uncategorized"))->setCheckState(0, Qt::Checked);
    FilterCommands commands(&f.settings, &f.db, nullptr);
    ModalTest::whenModal([](QWidget *win) {
        auto *dlg = win->findChild<CTagsDlg *>();
        rowOf(branchOf(dlg->tree(), QStringLiteral("Topics")), QStringLiteral("Lot #5"))
            ->setCheckState(0, Qt::Checked);
        rowOf(branchOf(dlg->tree(), QStringLiteral("Topics")), QStringLiteral("Uncategorized"))
            ->setCheckState(0, Qt::Checked);
        dlg->doneButton()->click();
    });
    commands.OnTagsTrig();
    QVERIFY(f.db.doc.tagsFilterOn);
    QCOMPARE(f.db.doc.docHeader.at(3).tagsSelected,
             (QStringList { QStringLiteral("Lot #5"), QStringLiteral("Uncategorized") }));
    // Items 0 and 3 hold Lot #5, and item 2 has no topics, which matches Uncategorized.
    QCOMPARE(f.passing(), (QVector<int> { 0, 2, 3 }));
    QCOMPARE(f.db.doc.props.value(QStringLiteral("tagFilterEna")), QStringLiteral("true"));
    // Stores one "enabled#values" entry per field, each ended by "[|]". Values are joined by "[,]"
    // and encoded, so the "#" in "Lot #5" becomes "%23".
    QCOMPARE(f.db.doc.props.value(QStringLiteral("filterEnaAndVal")),
             QStringLiteral("false[|]#false[|]#false[|]#true[|]Lot %235[,]Uncategorized#false[|]"));

    // Reopened: the stored choice is checked and its branch open.
    CTagsDlgWin again(&f.db, &f.settings, nullptr);
    QTreeWidgetItem *reopened = branchOf(again.content()->tree(), QStringLiteral("Topics"));
    QCOMPARE(reopened->checkState(0), Qt::PartiallyChecked);
    QVERIFY(reopened->isExpanded());
    QCOMPARE(rowOf(reopened, QStringLiteral("Lot #5"))->checkState(0), Qt::Checked);
}

void tst_FilterCommands::tagsAllOrNoneCheckedMeansNoFilter()
{
    CommandDb f;
    f.sample();
    CTagsDlgWin window(&f.db, &f.settings, nullptr);
    CTagsDlg *dlg = window.content();
    QTreeWidgetItem *country = branchOf(dlg->tree(), QStringLiteral("Country"));
    QTreeWidgetItem *topics = branchOf(dlg->tree(), QStringLiteral("Topics"));
    // Checking the whole Country branch ticks every value, which restricts nothing, so only Topics
    // is switched on.
    country->setCheckState(0, Qt::Checked); // every value
    rowOf(topics, QStringLiteral("Ships"))->setCheckState(0, Qt::Checked);
    dlg->applyTagsToDB();
    QVERIFY(f.db.doc.tagsFilterOn);
    QVERIFY(!f.db.doc.docHeader.at(2).tagsOn);
    QVERIFY(f.db.doc.docHeader.at(3).tagsOn);

    // "Clear" and then "Done" turn the whole filter off.
    dlg->clearButton()->click();
    dlg->applyTagsToDB();
    QVERIFY(!f.db.doc.tagsFilterOn);
    QVERIFY(!f.db.doc.docHeader.at(3).tagsOn);
    QVERIFY(f.db.doc.docHeader.at(3).tagsSelected.isEmpty());
}

void tst_FilterCommands::tagsChoiceWithSeparatorsSurvives_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // Encoding changes only what could be read as a separator: "#", the "[" of "[|]" and "[,]",
    // and "%" itself, so decoding stays unambiguous. A lone bracket is left as it is.
    QTest::newRow("ordinary") << QStringLiteral("Ships") << QStringLiteral("Ships");
    QTest::newRow("hash") << QStringLiteral("Lot #5") << QStringLiteral("Lot %235");
    QTest::newRow("bar") << QStringLiteral("a[|]b") << QStringLiteral("a%5B|]b");
    QTest::newRow("comma") << QStringLiteral("a[,]b") << QStringLiteral("a%5B,]b");
    QTest::newRow("percent") << QStringLiteral("50%23") << QStringLiteral("50%2523");
    QTest::newRow("bracket alone") << QStringLiteral("[draft]") << QStringLiteral("[draft]");
}

void tst_FilterCommands::tagsChoiceWithSeparatorsSurvives()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // Encoding and decoding must round-trip for each value.
    QCOMPARE(TagsFilter::encodeValue(value), stored);
    QCOMPARE(TagsFilter::decodeValue(stored), value);

    CommandDb f;
    f.db.doc.tagsFilterOn = true;
    f.db.doc.docHeader[2].tagsOn = true;
    f.db.doc.docHeader[2].tagsSelected = QStringList { value, QStringLiteral("Uncategorized") };
    // The choice is written to the properties and the fields are reset. restoreChoice must then
    // rebuild the same state from the properties alone.
    TagsFilter::storeChoice(f.db);
    for (DF::sdtype &def : f.db.doc.docHeader) {
        def.tagsOn = false;
        def.tagsSelected.clear();
    }
    f.db.doc.tagsFilterOn = false;
    TagsFilter::restoreChoice(f.db);
    QVERIFY(f.db.doc.tagsFilterOn);
    QVERIFY(f.db.doc.docHeader.at(2).tagsOn);
    QCOMPARE(f.db.doc.docHeader.at(2).tagsSelected,
             (QStringList { value, QStringLiteral("Uncategorized") }));
    // A field that was off before storing stays off.
    QVERIFY(!f.db.doc.docHeader.at(3).tagsOn);
}

void tst_FilterCommands::keysWithinPauseRefillOnce_data()
{
    QTest::addColumn<bool>("folding");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pause");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVector<int>>("rows");
    // With the plain 200 ms pause there is no progress title, and "Shi" finds "Ship post".
    QTest::newRow("plain") << false << QStringLiteral("Shi") << 200 << QString()
                           << QVector<int> { 1 };
    // Ignoring diacritics: the longer pause, the progress title, and the
    // plain letters find the accented title.
    QTest::newRow("ignoring diacritics") << true << QStringLiteral("cafe") << 400
                                         << QStringLiteral("Searching...") << QVector<int> { 2 };
}

// Each key after the first is typed at a point proven to lie inside the pause
// the key before it started, and the refill must not have come before any of
// them, nor before nine tenths of the pause after the last. The proof is the
// order in which timers fire, which holds however busy the machine: each
// probe timer is started before its key, and is due at nine tenths of the
// pause, before the command's coarse timer can be (a coarse timer fires at
// most a twentieth of its interval, and a millisecond, early). A key that
// does not restart the pause lets the refill come a pause after the first
// key, before the next probe.
void tst_FilterCommands::keysWithinPauseRefillOnce()
{
    QFETCH(bool, folding);
    QFETCH(QString, typed);
    QFETCH(int, pause);
    QFETCH(QString, title);
    QFETCH(QVector<int>, rows);
    CommandDb f;
    f.sample();
    if (folding)
        f.db.doc.props[QStringLiteral("Ignore diaeresis")] = QStringLiteral("1");
    FilterCommands commands(&f.settings, &f.db, nullptr);
    // Shortened pauses, the folding one twice the plain one.
    commands.setDebounceIntervals(200, 400);
    QLineEdit box;
    QObject::connect(&box, &QLineEdit::textEdited, &commands, &FilterCommands::slotOnSearch);
    box.show();
    QSignalSpy refills(&commands, &FilterCommands::searchRefillRequested);
    QSignalSpy focus(&commands, &FilterCommands::searchBoxFocusRequested);

    // Holds the refill count seen by each probe: one probe per key after the first, plus one after
    // the last key.
    QVector<int> refillsAtProbes;
    // Each call records the refill count (skipped for the first key) and stops after the last
    // probe. Otherwise it starts the next probe timer at nine tenths of the pause and then types
    // key i. With a 200 ms pause, each probe is due 180 ms after its key, and "Shi" gives three
    // probes.
    std::function<void(int)> typeKey = [&](int i) {
        if (i > 0)
            refillsAtProbes << refills.count();
        if (i == typed.size())
            return;
        // The probe is a precise timer started before its key, so it falls due before the
        // command's coarse timer for that key.
        QTimer::singleShot(pause * 9 / 10, Qt::PreciseTimer, &commands,
                           [&typeKey, i] { typeKey(i + 1); });
        QTest::keyClick(&box, typed.at(i).toLatin1());
    };
    typeKey(0);
    // The first key is typed straight away. The remaining keys come from the probe timers while
    // the wait below runs.
    QCOMPARE(box.text(), typed.left(1));
    // Waits up to twice the pause per typed key, passed through eventWait.
    QVERIFY(refills.wait(TestSupport::eventWait(pause * 2 * typed.size())));
    // The refill waited for the last key, and came after its probe.
    QCOMPARE(box.text(), typed);
    // Every probe, including the one after the last key, must have seen no refill yet.
    QCOMPARE(refillsAtProbes, QVector<int>(typed.size(), 0));
    QCOMPARE(refills.count(), 1);
    // The refill carries the folding flag and the progress title.
    QCOMPARE(refills.at(0).at(0).toBool(), folding);
    QCOMPARE(refills.at(0).at(1).toString(), title);
    QCOMPARE(focus.count(), 1);
    // The search timer id goes back to -1 once the refill has been sent.
    QCOMPARE(commands.searchTimerId(), -1);
    QCOMPARE(f.passing(), rows);

    // Clearing the text shows every item again.
    box.selectAll();
    // Clearing the text with Backspace turns filtering off at once, without waiting for the pause.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(f.db.activeFilter, 0);
    QCOMPARE(f.passing(), (QVector<int> { 0, 1, 2 }));
}

void tst_FilterCommands::searchSettingsStoreTickedFields()
{
    CommandDb f;
    f.sample();
    FilterCommands commands(&f.settings, &f.db, nullptr);
    int rows = 0;
    int opShown = -1;
    ModalTest::whenModal([&](QWidget *box) {
        CheckBoxCEListWidget *list = commands.searchFieldList();
        rows = list->count();
        for (int i = 0; i < list->count(); ++i) {
            CheckboxListWidgetItem *item = list->item(i);
            item->setSkipSetCheckState(false);
            // Each row's tooltip holds the field id, which is used to tick title and country and
            // untick the rest.
            const QString id = item->toolTip();
            item->setCheckState(id == QStringLiteral("title") || id == QStringLiteral("country")
                                    ? Qt::Checked
                                    : Qt::Unchecked);
        }
        // Nothing stored yet: the operator box opens on Equal.
        auto *ops = box->findChild<AweasomeComboBox *>();
        opShown = ops->currentIndex();
        // Chooses operator 3 through the same conversion that the filter editor uses.
        ops->setCurrentIndex(CDataFilterDlg::opToID(3));
        box->findChild<CInfoDlg *>()->m_pOkButton->click();
    });
    // The text "wal" is searched with the new choice once OK is pressed.
    commands.slotOnSearchSetting(QStringLiteral("wal"));
    // Four of the five fields are listed, as the image list field is not offered.
    QCOMPARE(rows, 4); // the image list is not offered
    QCOMPARE(opShown, 0);
    QCOMPARE(f.db.doc.props.value(QStringLiteral("fastSearchParam.op")), QStringLiteral("3"));
    QCOMPARE(f.db.doc.props.value(QStringLiteral("fastSearchParam.fieldid")),
             QStringLiteral("title[,]country"));
    QCOMPARE(commands.searchCondition().texts,
             (QStringList { QStringLiteral("title"), QStringLiteral("country") }));
    QVERIFY(f.db.modified);
    // "wal" is found only in item 0's country, Wales. No title contains it.
    QCOMPARE(f.passing(), QVector<int> { 0 });

    // Reopened: the stored fields are ticked; Cancel changes nothing.
    QStringList ticked;
    ModalTest::whenModal([&](QWidget *box) {
        CheckBoxCEListWidget *list = commands.searchFieldList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->getChecked())
                ticked << list->item(i)->toolTip();
        }
        // Cancel must leave the stored field choice as it was.
        box->findChild<CInfoDlg *>()->m_pCancelButton->click();
    });
    commands.slotOnSearchSetting(QStringLiteral("wal"));
    QCOMPARE(ticked, (QStringList { QStringLiteral("title"), QStringLiteral("country") }));
    QCOMPARE(f.db.doc.props.value(QStringLiteral("fastSearchParam.fieldid")),
             QStringLiteral("title[,]country"));
    // After Cancel, the searched string must be empty.
    QVERIFY(f.db.doc.props.value(QStringLiteral("searchedString")).isEmpty());
}

// Starts a full application, since the dialogs and widgets need one.
QTEST_MAIN(tst_FilterCommands)
#include "tst_filtercommands.moc"
