/*
 * Each test builds a small CDataFile through the Db fixture, wraps it in Views, and drives
 * ViewCommands the way the workspace does. UpdateList fills the CListWidget's grid,
 * CCategoryList::OnItemChanged picks tree nodes, and header moves or checkable actions change the
 * layout. Results are read back from the grid model through the ViewRoles, from the field
 * definitions in docHeader and from doc.props. ShownRecords logs what the preview is asked to
 * show, and GridCards fills the card view with one card per grid row so that card selections can
 * be checked on the grid. initTestCase fixes the locale, so date and number texts do not depend on
 * the machine.
 */
#include "aweasomeaction.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomepopupmenucolumnar.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "ctreewidget.h"
#include "listfill.h"
#include "testsupport.h"
#include "viewcommands.h"
#include "viewfixtures.h"
#include "viewroles.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// Filling the grid (cells, row test, pick), sorting with a secondary key,
// the column layout kept in the field definitions, and the selections of
// grid and cards.

using C = CDataFile;
using ViewFixtures::Db;

namespace {

// Title, country (Category), price (Number), topic (Tags) and notes (Text,
// not listed).
struct Stamps : Db
{
    // The fields are created in this order, so the field indices are title 0, country 1, price 2
    // and topic 3. The topic tags are indexed 0 Bird, 1 Birds and 2 Ships, and tests pass topics
    // as lists of these indices.
    Stamps()
        : Db({ { C::TypeString, QStringLiteral("title") },
               { C::TypeCategory, QStringLiteral("country") },
               { C::TypeNumber, QStringLiteral("price") },
               { C::TypeTags,
                 QStringLiteral("topic"),
                 { QStringLiteral("Bird"), QStringLiteral("Birds"), QStringLiteral("Ships") } } })
    {
    }

    // Adds a record through Db::add with the title and the given country, then writes price and
    // topic after looking up their field indices. The default empty topic list gives a record with
    // no tags.
    C::slinedata *stamp(const QString &title, const QString &country, double price,
                        const QList<int> &topics = {})
    {
        C::slinedata *record = add(title, QStringLiteral("country"), country);
        record->setDoubleValue(index(QStringLiteral("price")), price, QStringLiteral("price"));
        record->setListIntValue(index(QStringLiteral("topic")), topics, QStringLiteral("topic"));
        return record;
    }
};

// The record views of a workspace around one database.
struct Views
{
    // Members are built in declaration order, so search exists before the list takes its address,
    // and list and tree exist before ViewCommands gets pointers to them. Reordering the member
    // declarations would hand the commands views that are not yet built.
    Views(CAppSettings *settings, CDataFile *db)
        : list(nullptr, settings, db, &search, nullptr)
        , tree(settings, nullptr)
        , commands(settings, db, &list, &tree, nullptr)
    {
        list.resize(800, 600);
        // The tree's menu is built from the database here, before any test triggers a grouping
        // action or looks up a node.
        tree.updateMenu(db);
    }
    CDataGrid *grid() { return list.grid; }

    // Record ids of the rows, top to bottom.
    QList<int> rowIds()
    {
        QList<int> ids;
        for (int row = 0; row < grid()->rowCount(); ++row)
            ids << grid()->model()->index(row, 0).data(ViewRoles::RecordId).toInt();
        return ids;
    }
    // Display texts of logical column k, top to bottom, as the model gives them.
    QStringList column(int k)
    {
        QStringList texts;
        for (int row = 0; row < grid()->rowCount(); ++row)
            texts << grid()->model()->index(row, k).data().toString();
        return texts;
    }

    C::FILTERS_OP search;
    CListWidget list;
    CCategoryList tree;
    ViewCommands commands;
};

// Maps record positions to record ids, the values the grid gives under ViewRoles::RecordId.
QList<int> ids(const Db &fixture, const QList<int> &positions)
{
    QList<int> result;
    for (int p : positions)
        result << fixture.db.doc.lines.at(p)->id;
    return result;
}

// Looks only at the children of the first top-level item and returns the first whose label starts
// with labelStart, or nullptr. Labels end with a count, so passing "Bird (" rather than "Bird"
// keeps it from matching the "Birds (" node.
QTreeWidgetItem *treeNode(CCategoryList &tree, const QString &labelStart)
{
    QTreeWidgetItem *root = tree.tree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->text(0).startsWith(labelStart))
            return root->child(i);
    }
    return nullptr;
}

// The records the preview was asked to show, in order.
struct ShownRecords
{
    // Appends the record of each currentItemChanged emission, so records.constLast() is the record
    // the preview was last asked to show.
    explicit ShownRecords(ViewCommands *commands)
    {
        QObject::connect(commands, &ViewCommands::currentItemChanged,
                         [this](CDataFile *, CDataFile::slinedata *record) { records << record; });
    }
    QList<CDataFile::slinedata *> records;
};

// One card per grid row, in grid order, each naming its record, shown in the
// card view (whose selection the views then follow) until destroyed.
struct GridCards
{
    // cards is sized in the initializer and never resized, so the &cards[row] pointers stored in
    // the items stay valid as long as the object lives.
    explicit GridCards(Views &views)
        : m_views(views)
        , cards(views.grid()->rowCount())
    {
        for (int row = 0; row < cards.size(); ++row) {
            cards[row].recordId
                = views.grid()->model()->index(row, 0).data(ViewRoles::RecordId).toInt();
            auto *item = new QStandardItem;
            item->setData(QVariant::fromValue(&cards[row]), Qt::DisplayRole);
            model.appendRow(item);
        }
        views.list.cardView->setModel(&model);
        views.list.show();
        views.commands.OnThumb(); // connects the new card selection
    }
    // The destructor body runs before the members are destroyed, so the card view lets go of the
    // model before the model and the cards it points to disappear.
    ~GridCards() { m_views.list.cardView->setModel(nullptr); }

    Views &m_views;
    QVector<itemView> cards;
    QStandardItemModel model;
};

// Sorts a copy, for comparing sets of ids where the order is not what is tested.
QList<int> sortedIds(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class TestViewCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cells_data();
    void cells();
    void reversedAuthorNameKeepsEveryWord_data();
    void reversedAuthorNameKeepsEveryWord();
    void emptyColumnListGivesRowsWithoutCells();

    void pickedNodeShowsExactlyItsCountedItems();
    void tagPickDoesNotMatchLongerTagName();
    void samePickSelectsWithoutRefill();

    void refillWithProgressShowsDialogFirst();
    void refillAfterSmallChangeKeepsSelectionAndScroll();
    void changedRecordUpdatesItsRowOnly();
    void refillKeepsOrderOfFreshFill();
    void alignmentChangeReachesEveryCell();

    void columnOrderFromPositions();
    void columnLayoutRoundTripsThroughSaveAndLoad();
    void hidingAndShowingColumnRestoresPosition();
    void resizeStoresAtLeastEight();

    void sortStateBeyondColumnsSortsByLastColumn();
    void secondaryKeyOrdersRowsOfEqualPrimary();
    void subSortingEntryClearsProperties();

    void selectedCardsSelectGridRows();
    void selectingAllCardsSelectsEveryGridRow();
    void doubleClickOpensOnlyFromLeaf();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestViewCommands::initTestCase()
{
    // With US English the date in cells_data shows as 03/04/2021 and decimals use a dot.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_settings = new CAppSettings(this);
}

void TestViewCommands::cells_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("key");

    // Each row gives the field type, the tag names for a Tags field, whether author names are
    // reversed, and the expected cell text and sort key.
    const QStringList none;
    QTest::newRow("number") << int(C::TypeNumber) << none << false << QStringLiteral("12.5")
                            << QVariant(12.5);
    // The date is stored as one integer packed from year, month and day by shifts, and the sort
    // key is that same integer.
    QTest::newRow("date") << int(C::TypeDate) << none << false << QStringLiteral("03/04/2021")
                          << QVariant((2021 << 16) | (3 << 8) | 4);
    // The record holds tag indices 0, 7 and 2. Indices 0 and 2 name Birds and Trains; 7 is past
    // the three names and adds nothing to the text.
    QTest::newRow("tags 0 and 2") << int(C::TypeTags)
                                  << QStringList({ QStringLiteral("Birds"), QStringLiteral("Ships"),
                                                   QStringLiteral("Trains") })
                                  << false << QStringLiteral("Birds; Trains; ")
                                  << QVariant(QStringLiteral("Birds; Trains; "));
    QTest::newRow("rating 0") << int(C::TypeRating) << none << false << QString() << QVariant(0);
    // The rating text repeats U+2605 once per point, and cells() stores text.size() as the rating,
    // so these rows give ratings 0 and 3.
    QTest::newRow("rating 3") << int(C::TypeRating) << none << false << QString(3, QChar(0x2605))
                              << QVariant(3);
    // The stored name has a double space that the text collapses. In both rows the key is a
    // one-item list built only from the first author: the last word, then the first word.
    QTest::newRow("authors as stored")
        << int(C::TypeAuthors) << none << false << QStringLiteral("John Ronald Vazadid; Ann Lee")
        << QVariant(QStringList { QStringLiteral("Vazadid John") });
    QTest::newRow("authors last name first")
        << int(C::TypeAuthors) << none << true << QStringLiteral("Vazadid John Ronald; Lee Ann")
        << QVariant(QStringList { QStringLiteral("Vazadid John") });
    // An icon has an empty string as its key, while an image list has no key at all. cells() also
    // compares the key's type, so neither row can pass with the other's key.
    QTest::newRow("icon") << int(C::TypeIcon) << none << false << QString()
                          << QVariant(QString(QLatin1String("")));
    QTest::newRow("image list") << int(C::TypeImageList) << none << false << QString()
                                << QVariant();
}

void TestViewCommands::cells()
{
    QFETCH(int, type);
    QFETCH(QStringList, values);
    QFETCH(bool, reverse);
    QFETCH(QString, text);
    QFETCH(QVariant, key);

    // Column 0 is the title and column 1 the field under test, so the setters below write field 1
    // and the test reads columns.at(1).
    Db fixture(
        { { C::TypeString, QStringLiteral("title") }, { type, QStringLiteral("f"), values } });
    C::slinedata *record = fixture.add();
    const QString f = QStringLiteral("f");
    switch (type) {
    case C::TypeNumber:
        record->setDoubleValue(1, 12.5, f);
        break;
    case C::TypeDate:
        record->setDateIntValue(1, (2021 << 16) | (3 << 8) | 4, f);
        break;
    case C::TypeTags:
        record->setListIntValue(1, { 0, 7, 2 }, f);
        break;
    case C::TypeRating:
        record->setRatingIntValue(1, text.size(), f);
        break;
    case C::TypeAuthors:
        record->setListStringValue(
            1, { QStringLiteral("John  Ronald Vazadid"), QStringLiteral("Ann Lee") }, f);
        break;
    default:
        break;
    }
    // ListFill::cell is called directly, without a grid, and reverse decides the form of author
    // names.
    const ListFill::Cell cell
        = ListFill::cell(fixture.db, record, fixture.db.columns.at(1), reverse);
    QCOMPARE(cell.text, text);
    QCOMPARE(cell.sortKey.userType(), key.userType());
    QCOMPARE(cell.sortKey, key);
}

void TestViewCommands::reversedAuthorNameKeepsEveryWord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("key");
    // The cell puts the last word first and keeps the others in their order, while the sort key
    // keeps only the last and the first word. The double space in the four-word name does not show
    // in either.
    QTest::newRow("two words") << "Ann Lee"
                               << "Lee Ann"
                               << "Lee Ann";
    QTest::newRow("three words") << "John Ronald Vazadid"
                                 << "Vazadid John Ronald"
                                 << "Vazadid John";
    // No word of a longer name is dropped from the cell: the last one comes
    // first and the others follow in their order. The sort key takes the
    // last and the first word, as for three.
    QTest::newRow("four words") << "Maria  de la Cruz"
                                << "Cruz Maria de la"
                                << "Cruz Maria";
    QTest::newRow("five words") << "Jan Pieter van der Berg"
                                << "Berg Jan Pieter van der"
                                << "Berg Jan";
}

// The grid's Authors cell with the database's reverse-author setting on.
void TestViewCommands::reversedAuthorNameKeepsEveryWord()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, key);
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeAuthors, QStringLiteral("authors") } });
    // With this property set to "true", the grid's fill shows author names last word first.
    fixture.db.doc.props[QStringLiteral("rew_author_name")] = QStringLiteral("true");
    C::slinedata *record = fixture.add();
    fixture.setText(record, QStringLiteral("title"), QStringLiteral("Atlas"));
    record->setListStringValue(1, { name }, QStringLiteral("authors"));
    // Refreshes the database's derived data after the direct edits above, before any view reads
    // it.
    fixture.db.genLocalData();

    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    // The grid's text and ListFill's key are checked separately: the text through a full
    // UpdateList, the key through a direct call with reverse on.
    QCOMPARE(views.column(1), QStringList { shown });
    const ListFill::Cell cell = ListFill::cell(fixture.db, record, fixture.db.columns.at(1), true);
    QCOMPARE(cell.sortKey, QVariant(QStringList { key }));
}

void TestViewCommands::emptyColumnListGivesRowsWithoutCells()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("France"), 1);
    // With no field listed the grid gets no columns, yet the record still gives a row.
    for (C::sdtype &def : fixture.db.doc.docHeader)
        def.listed = 0;
    fixture.db.genLocalData();
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    QCOMPARE(views.grid()->columnCount(), 0);
    QCOMPARE(views.grid()->rowCount(), 1);
}

// Picking a value node shows exactly the items counted under it, for every
// node of a category and of a tags grouping.
void TestViewCommands::pickedNodeShowsExactlyItsCountedItems()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1, { 0 });
    fixture.stamp(QStringLiteral("B"), QStringLiteral("Africa"), 2, { 1, 2 });
    fixture.stamp(QStringLiteral("C"), QString(), 3, {});
    fixture.stamp(QStringLiteral("D"), QStringLiteral("Asia"), 4, { 1 });
    fixture.stamp(QStringLiteral("E"), QStringLiteral("Europe"), 5, { 0, 1 });
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    QCOMPARE(views.grid()->rowCount(), 5);

    // Action 0 groups by category and action 1 by tags; each trigger rebuilds the tree under one
    // root.
    for (int grouping = 0; grouping < 2; ++grouping) {
        views.tree.categoryActions().at(grouping)->trigger();
        QTreeWidgetItem *root = views.tree.tree()->topLevelItem(0);
        QVERIFY(root->childCount() > 2);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem *node = root->child(i);
            node->setExpanded(true);
            QList<int> counted;
            // Leaves carry their record id in column 2, so counted is the set the node claims, and
            // the trailing (n) of the node's label must equal its size.
            for (int leaf = 0; leaf < node->childCount(); ++leaf)
                counted << node->child(leaf)->text(2).toInt();
            // Picking the node refills the grid with exactly the counted records, in any order.
            // Under the tags grouping, record B counts under both Birds and Ships, and record C,
            // with no country and no tags, must still land in the nodes the tree made for it.
            views.tree.OnItemChanged(node, 0);
            QCOMPARE(sortedIds(views.rowIds()), sortedIds(counted));
            QVERIFY(node->text(0).endsWith(QStringLiteral("(%1)").arg(counted.size())));
        }
        // Picking the root again shows all five records.
        views.tree.OnItemChanged(root, 0);
        QCOMPARE(views.grid()->rowCount(), 5);
    }
}

// The grid used to match a tag pick against the joined tag text, so "Bird"
// also showed items tagged "Birds" while the tree counted them apart.
void TestViewCommands::tagPickDoesNotMatchLongerTagName()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("Eagle"), QStringLiteral("Asia"), 1, { 0 });
    fixture.stamp(QStringLiteral("Flock"), QStringLiteral("Asia"), 2, { 1 });
    Views views(m_settings, &fixture.db);
    views.tree.categoryActions().at(1)->trigger();
    // Eagle is tagged only Bird and Flock only Birds, so each pick must show exactly one record.
    views.tree.OnItemChanged(treeNode(views.tree, QStringLiteral("Bird (")), 0);
    QCOMPARE(views.rowIds(), ids(fixture, { 0 }));
    views.tree.OnItemChanged(treeNode(views.tree, QStringLiteral("Birds (")), 0);
    QCOMPARE(views.rowIds(), ids(fixture, { 1 }));
}

void TestViewCommands::samePickSelectsWithoutRefill()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    fixture.stamp(QStringLiteral("B"), QStringLiteral("Asia"), 2);
    fixture.stamp(QStringLiteral("C"), QStringLiteral("Africa"), 3);
    Views views(m_settings, &fixture.db);
    ShownRecords shown(&views.commands);
    QTreeWidgetItem *asia = treeNode(views.tree, QStringLiteral("Asia"));
    views.tree.OnItemChanged(asia, 0);
    QCOMPARE(views.grid()->rowCount(), 2);
    // The spy starts after the first pick, so it counts only resets caused by the leaf click.
    QSignalSpy resets(views.grid()->model(), &QAbstractItemModel::modelReset);

    // Clicking a leaf of the same value selects its row without a refill.
    asia->setExpanded(true);
    views.tree.OnItemChanged(asia->child(1), 0);
    QCOMPARE(resets.count(), 0);
    // Column 2 of the leaf holds its record id, which the current grid row must now name.
    const int picked = asia->child(1)->text(2).toInt();
    QCOMPARE(views.grid()
                 ->model()
                 ->index(views.grid()->currentRow(), 0)
                 .data(ViewRoles::RecordId)
                 .toInt(),
             picked);
    QVERIFY(!shown.records.isEmpty());
    // getIndex maps the record id back to its position in doc.lines, so this checks that the
    // preview was last asked to show the picked record itself.
    QCOMPARE(shown.records.constLast(), fixture.db.doc.lines.at(fixture.db.getIndex(picked)));
}

void TestViewCommands::refillWithProgressShowsDialogFirst()
{
    Stamps fixture;
    for (int i = 0; i < 1000; ++i)
        fixture.stamp(QStringLiteral("S%1").arg(i), QStringLiteral("Land"), i);
    QWidget workspace;
    workspace.show();
    C::FILTERS_OP search;
    CListWidget list(nullptr, m_settings, &fixture.db, &search, &workspace);
    CCategoryList tree(m_settings, &workspace);
    ViewCommands commands(m_settings, &fixture.db, &list, &tree, &workspace);

    // The dialog is on screen, empty, while the refill waits for it to paint.
    QString shownTitle;
    int shownRows = -1;
    // The timer can fire only while UpdateList processes events during the refill. It records the
    // visible dialog's label and the grid's row count at that moment. If no dialog is visible
    // then, both keep their initial values and the checks below fail.
    QTimer::singleShot(30, &workspace, [&]() {
        for (CProgressDialog *dialog : workspace.findChildren<CProgressDialog *>()) {
            if (dialog->isVisible()) {
                shownTitle = dialog->m_pLabel->text();
                shownRows = list.grid->rowCount();
            }
        }
    });
    // The label passed here must be the one the dialog showed while the grid was still empty.
    commands.UpdateList(true, true, QStringLiteral("Searching..."));
    QCOMPARE(shownTitle, QStringLiteral("Searching..."));
    QCOMPARE(shownRows, 0);
    QCOMPARE(list.grid->rowCount(), 1000);
    // Once the fill is done, no progress dialog is left visible.
    for (CProgressDialog *dialog : workspace.findChildren<CProgressDialog *>())
        QVERIFY(!dialog->isVisible());
}

// A search keystroke refills the grid: the selected records that stay
// shown stay selected, the current one stays current and the grid does not
// jump back to the top.
void TestViewCommands::refillAfterSmallChangeKeepsSelectionAndScroll()
{
    Stamps fixture;
    for (int i = 0; i < 300; ++i)
        fixture.stamp(QStringLiteral("Stamp %1").arg(i), QStringLiteral("Land %1").arg(i % 7),
                      i * 0.5);
    Views views(m_settings, &fixture.db);
    views.list.show();
    views.commands.UpdateList(false, false, QString());
    CDataGrid *grid = views.grid();
    // Row 200 becomes current and row 4 is added to the selection, so two records are selected and
    // the grid is scrolled away from the top.
    grid->setCurrentCell(200, 0);
    grid->selectionModel()->select(grid->model()->index(4, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->scrollTo(grid->model()->index(200, 0));
    const int scroll = grid->verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    const QList<int> before = views.rowIds();
    const QList<int> selectedBefore { before.at(4), before.at(200) };

    // A search that drops one item, then an edit of another.
    C::FILTERS_OP condition;
    condition.op = 2; // not equal
    condition.fieldIndex = fixture.index(QStringLiteral("title"));
    condition.value = QStringLiteral("Stamp 5");
    // The quick filter keeps every title other than Stamp 5, and activeFilter turns it on, so the
    // refill drops exactly one of the 300 rows.
    fixture.db.quickFilter.ops = { condition };
    fixture.db.activeFilter = 1;
    // Record 9 is renamed in place before the refill, so the kept rows must also show the new
    // text.
    fixture.setText(fixture.db.doc.lines.at(9), QStringLiteral("title"), QStringLiteral("Edited"));
    views.commands.UpdateList(true, false, QString());

    QCOMPARE(grid->rowCount(), 299);
    QVERIFY(views.column(0).contains(QStringLiteral("Edited")));
    QVERIFY(!views.column(0).contains(QStringLiteral("Stamp 5")));
    QList<int> selected;
    for (const QModelIndex &index : grid->selectionModel()->selectedRows())
        selected << views.rowIds().at(index.row());
    // Selection and current row are compared by record id, because row numbers shift once Stamp 5
    // is gone.
    QCOMPARE(sortedIds(selected), sortedIds(selectedBefore));
    QCOMPARE(views.rowIds().at(grid->currentRow()), before.at(200));
    // The scroll bar value is the same as before the refill, so the view did not jump back to the
    // top.
    QCOMPARE(grid->verticalScrollBar()->value(), scroll);
}

// An item edited in place updates its own row and no other.
void TestViewCommands::changedRecordUpdatesItsRowOnly()
{
    Stamps fixture;
    for (int i = 0; i < 20; ++i)
        fixture.stamp(QStringLiteral("Stamp %1").arg(i), QStringLiteral("Land"), i);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    QSignalSpy changed(views.grid()->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(views.grid()->model(), &QAbstractItemModel::modelReset);
    fixture.setText(fixture.db.doc.lines.at(7), QStringLiteral("title"), QStringLiteral("Edited"));
    // UpdateListRow gets the first and last changed position; here both are 7.
    views.commands.UpdateListRow(7, 7);
    QCOMPARE(resets.count(), 0);
    // A single dataChanged whose top-left and bottom-right are both row 7, with no reset, shows
    // that no other row was touched.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 7);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 7);
    QCOMPARE(views.column(0).at(7), QStringLiteral("Edited"));
}

// A refill that keeps cells leaves the rows in the order a refill from
// scratch gives: sorted by the column, equal keys in record order.
void TestViewCommands::refillKeepsOrderOfFreshFill()
{
    Stamps fixture;
    for (int i = 0; i < 40; ++i)
        fixture.stamp(QStringLiteral("S%1").arg(i), QStringLiteral("Land %1").arg(i % 3), 40 - i);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    views.grid()->sortByColumn(2, Qt::AscendingOrder); // by price: reverses record order
    views.grid()->sortByColumn(1, Qt::AscendingOrder); // by country, price order kept
    // The country sort keeps ties in their earlier order, so within each country the rows now run
    // in ascending price, which is descending record order.
    const QList<int> afterHeaderSorts = views.rowIds();

    // Record 0's price drops from 40 to 0.5 before a refill that keeps its cells and the sort.
    fixture.db.doc.lines.at(0)->setDoubleValue(2, 0.5, QStringLiteral("price"));
    views.commands.UpdateList(true, false, QString());
    const QList<int> kept = views.rowIds();
    // After the refill, ties follow record order, so Land 0 runs 0, 3, 6 and so on instead of 39,
    // 36 and so on.
    QVERIFY(kept != afterHeaderSorts);

    // A second set of views on the same database has its country sort indicator set before its
    // only fill, which gives the order of a fill from scratch.
    Views fresh(m_settings, &fixture.db);
    fresh.grid()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    fresh.commands.UpdateList(true, false, QString());
    QCOMPARE(kept, fresh.rowIds());
    QCOMPARE(views.column(2), fresh.column(2));
}

void TestViewCommands::alignmentChangeReachesEveryCell()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    fixture.stamp(QStringLiteral("B"), QStringLiteral("Asia"), 2);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    // Before any change the price column is left aligned.
    QCOMPARE(views.grid()->model()->index(0, 2).data(ViewRoles::Alignment).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));

    QList<QAction *> align;
    // Three checkable entries stand for the alignment choices, each carrying the price field index
    // as data. The position of the checked one, here 2, becomes colAlign.
    for (int i = 0; i < 3; ++i) {
        align << new QAction(&views.tree);
        align.last()->setCheckable(true);
        align.last()->setData(fixture.index(QStringLiteral("price")));
    }
    align.at(2)->setChecked(true);
    views.commands.setAlignmentEntries(align);
    views.commands.OnClickColumnAlign();
    // colAlign 2 reaches every row of the column as right alignment, not just one row.
    QCOMPARE(fixture.db.doc.docHeader.at(fixture.index(QStringLiteral("price"))).colAlign, 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(views.grid()->model()->index(row, 2).data(ViewRoles::Alignment).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestViewCommands::columnOrderFromPositions()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    QVector<C::sdtype> &defs = fixture.db.doc.docHeader;
    // lp 0 hides a field, and the other fields are ordered by lp. Positions 2, 5 and 9 put fields
    // 2, 0 and 3 at visual positions 0, 2 and 3, with hidden field 1 at position 1.
    defs[0].lp = 5;
    defs[1].lp = 0;
    defs[2].lp = 2;
    defs[3].lp = 9;
    fixture.db.genLocalData();
    QCOMPARE(ListFill::visualOrder(fixture.db.columns), QVector<int>({ 2, 1, 0, 3 }));

    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    QHeaderView *header = views.grid()->horizontalHeader();
    QVERIFY(header->isSectionHidden(1));
    QCOMPARE(header->logicalIndex(0), 2);
    QCOMPARE(header->logicalIndex(2), 0);
    QCOMPARE(header->logicalIndex(3), 3);
}

void TestViewCommands::columnLayoutRoundTripsThroughSaveAndLoad()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    {
        // These views exist only inside this block; the layout they changed is read from docHeader
        // after they are gone.
        Views views(m_settings, &fixture.db);
        views.commands.UpdateList(false, false, QString());
        QHeaderView *header = views.grid()->horizontalHeader();
        // Drag the third visible column to the front.
        header->moveSection(2, 0);
        // resizeSection takes a logical index, so this widens the title column, as the check of
        // defs[0].colWidth confirms.
        header->resizeSection(0, 123);
        QList<QAction *> align;
        for (int i = 0; i < 3; ++i) {
            align << new QAction(&views.tree);
            align.last()->setCheckable(true);
            align.last()->setData(fixture.index(QStringLiteral("country")));
        }
        // Checking the middle entry gives country colAlign 1, shown as centered after the reload.
        align.at(1)->setChecked(true);
        views.commands.setAlignmentEntries(align);
        views.commands.OnClickColumnAlign();
    }
    const QVector<C::sdtype> &defs = fixture.db.doc.docHeader;
    // Positions are stored 1-based in visual order: price 1, title 2, country 3, topic 4.
    QCOMPARE(defs.at(2).lp, 1); // price
    QCOMPARE(defs.at(0).lp, 2);
    QCOMPARE(defs.at(1).lp, 3);
    QCOMPARE(defs.at(3).lp, 4);
    QCOMPARE(defs.at(0).colWidth, 123);
    // Layout changes mark the database as modified.
    QVERIFY(fixture.db.modified);

    const QString path = m_home.filePath(QStringLiteral("layout.skn"));
    QVERIFY(fixture.db.saveToFile(path));
    C loaded(nullptr, nullptr, false);
    // loadFromFile returns 0 when it succeeds, and genLocalData then rebuilds the columns from the
    // loaded definitions.
    QCOMPARE(loaded.loadFromFile(path), 0);
    loaded.genLocalData();
    for (int i = 0; i < defs.size(); ++i) {
        QCOMPARE(loaded.doc.docHeader.at(i).lp, defs.at(i).lp);
        QCOMPARE(loaded.doc.docHeader.at(i).colWidth, defs.at(i).colWidth);
        QCOMPARE(loaded.doc.docHeader.at(i).colAlign, defs.at(i).colAlign);
    }

    Views reopened(m_settings, &loaded);
    reopened.commands.UpdateList(false, false, QString());
    QHeaderView *header = reopened.grid()->horizontalHeader();
    // The reopened grid shows price first and title second, with title's width and country's
    // alignment. columnWidth and index take logical columns.
    QCOMPARE(header->logicalIndex(0), 2);
    QCOMPARE(header->logicalIndex(1), 0);
    QCOMPARE(reopened.grid()->columnWidth(0), 123);
    QCOMPARE(reopened.grid()->model()->index(0, 1).data(ViewRoles::Alignment).toInt(),
             int(Qt::AlignHCenter | Qt::AlignVCenter));
}

void TestViewCommands::hidingAndShowingColumnRestoresPosition()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    QVector<C::sdtype> &defs = fixture.db.doc.docHeader;
    // Fields get positions 1 to 4 in order, then topic is hidden with lp 0.
    for (int i = 0; i < defs.size(); ++i)
        defs[i].lp = i + 1;
    defs[3].lp = 0; // hidden in the stored layout
    fixture.db.genLocalData();
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());

    QList<QAction *> entries;
    // One checkable entry per field, checked for every shown field. After setColumnEntries,
    // OnGridRowListChange reads from them which fields are listed.
    for (int k = 0; k < 4; ++k) {
        entries << new QAction(&views.tree);
        entries.last()->setCheckable(true);
        entries.last()->setChecked(k != 3);
    }
    views.commands.setColumnEntries(entries);

    entries.at(2)->setChecked(false);
    views.commands.OnGridRowListChange();
    // Unchecking price stores lp 0 and hides its column.
    QCOMPARE(defs.at(2).lp, 0);
    QVERIFY(views.grid()->isColumnHidden(2));

    // A resize in between rebuilds the column list.
    views.grid()->horizontalHeader()->resizeSection(0, 90);
    entries.at(2)->setChecked(true);
    views.commands.OnGridRowListChange();
    // When shown again, even after the rebuild caused by the resize, price gets back lp 3, its
    // place before it was hidden, rather than a place at the end.
    QCOMPARE(defs.at(2).lp, 3);
    QVERIFY(!views.grid()->isColumnHidden(2));

    entries.at(3)->setChecked(true);
    views.commands.OnGridRowListChange();
    // Topic, hidden from the start, comes back at position 4, and a refill puts it at visual
    // position 3.
    QCOMPARE(defs.at(3).lp, 4);
    views.commands.UpdateList(true, false, QString());
    QCOMPARE(views.grid()->horizontalHeader()->logicalIndex(3), 3);
}

void TestViewCommands::resizeStoresAtLeastEight()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    // The flag is cleared so that the check below sees only the resize setting it.
    fixture.db.modified = false;
    // The style's minimum section width would stop the header above 8.
    views.grid()->horizontalHeader()->setMinimumSectionSize(1);
    // A requested width of 5 is stored as 8, and the change marks the database as modified.
    views.grid()->horizontalHeader()->resizeSection(1, 5);
    QCOMPARE(fixture.db.doc.docHeader.at(1).colWidth, 8);
    QVERIFY(fixture.db.modified);
}

void TestViewCommands::sortStateBeyondColumnsSortsByLastColumn()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Spain"), 5, { 2 });
    fixture.stamp(QStringLiteral("B"), QStringLiteral("Chile"), 1, { 0 });
    fixture.stamp(QStringLiteral("C"), QStringLiteral("Spain"), 9, { 1 });
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    // Section 12 is past the four columns. UpdateList keeps 12 in gridSort but sorts by the last
    // column, topic, and moves the indicator to 3.
    views.grid()->horizontalHeader()->setSortIndicator(12, Qt::AscendingOrder);
    views.commands.UpdateList(true, false, QString());
    QCOMPARE(fixture.db.doc.gridSort, 12);
    QCOMPARE(views.grid()->horizontalHeader()->sortIndicatorSection(), 3);
    // The topics are B Bird, C Birds and A Ships, which gives the order B, C, A.
    QCOMPARE(views.column(0),
             QStringList({ QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A") }));
}

void TestViewCommands::secondaryKeyOrdersRowsOfEqualPrimary()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Spain"), 5);
    fixture.stamp(QStringLiteral("B"), QStringLiteral("Chile"), 1);
    fixture.stamp(QStringLiteral("C"), QStringLiteral("Spain"), 9);
    fixture.stamp(QStringLiteral("D"), QStringLiteral("Chile"), 7);
    Views views(m_settings, &fixture.db);
    AweasomeDropDownComboBox sort;
    AweasomeDropDownComboBox subSort;
    views.commands.setSortComboBoxes(&sort, &subSort);
    views.commands.UpdateList(false, false, QString());
    views.commands.slotSubSortingList();
    // The sort list has one entry per direction for each of the four fields, making 8. The
    // secondary list adds entry 0, which clears the secondary key, as
    // subSortingEntryClearsProperties shows.
    QCOMPARE(sort.count(), 8);
    QCOMPARE(subSort.count(), 9);

    // Price (Z-A) as the secondary key, then a click on the country header.
    subSort.setCurrentIndex(2 * 2 + 2);
    views.grid()->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    // Country ascending puts Chile before Spain, and descending price orders each country: D 7
    // before B 1, and C 9 before A 5.
    QCOMPARE(views.column(0),
             QStringList({ QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("A") }));
    QCOMPARE(fixture.db.doc.props.value(QStringLiteral("subSortingId")), QStringLiteral("price"));
    // An empty subSortingIdAZ stands for the Z-A direction.
    QVERIFY(fixture.db.doc.props.value(QStringLiteral("subSortingIdAZ")).isEmpty());
    // The header click also moved the main sort list, to the entry for country.
    QCOMPARE(sort.itemData(sort.getCurrentIndex()).toInt(), 2);

    // The list keeps the choice when it is rebuilt.
    views.commands.slotSubSortingList();
    // Rebuilding the lists restores both choices: 6 for price Z-A and 2 for Country (A-Z).
    QCOMPARE(subSort.getCurrentIndex(), 6);
    QCOMPARE(sort.getCurrentIndex(), 2);

    // Opened for the first time only now, the menu lists every entry with
    // the current one ticked.
    sort.getAlignMenu()->show(false);
    QStringList rows;
    for (AweasomeAction *row : sort.getAlignMenu()->getAweasomeActions())
        rows << row->text().simplified() + (row->isChecked() ? QStringLiteral(" *") : QString());
    sort.getAlignMenu()->close();
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows.at(2), QStringLiteral("Country (A-Z) *"));
    QCOMPARE(rows.filter(QStringLiteral(" *")).size(), 1);
}

void TestViewCommands::subSortingEntryClearsProperties()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Spain"), 5);
    fixture.db.doc.props.insert(QStringLiteral("subSortingId"), QStringLiteral("price"));
    fixture.db.doc.props.insert(QStringLiteral("subSortingIdAZ"), QStringLiteral("true"));
    Views views(m_settings, &fixture.db);
    AweasomeDropDownComboBox sort;
    AweasomeDropDownComboBox subSort;
    views.commands.setSortComboBoxes(&sort, &subSort);
    views.commands.UpdateList(false, false, QString());
    views.commands.slotSubSortingList();
    // The stored price A-Z secondary key maps to entry 2 * 2 + 1 = 5.
    QCOMPARE(subSort.getCurrentIndex(), 5);

    // Entry 0 removes both properties instead of storing an empty field.
    subSort.setCurrentIndex(0);
    QVERIFY(fixture.db.doc.props.value(QStringLiteral("subSortingId")).isEmpty());
    QVERIFY(fixture.db.doc.props.value(QStringLiteral("subSortingIdAZ")).isEmpty());
}

void TestViewCommands::selectedCardsSelectGridRows()
{
    Stamps fixture;
    for (int i = 0; i < 6; ++i)
        fixture.stamp(QStringLiteral("S%1").arg(i), QStringLiteral("Land"), i);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());

    // GridCards maps card k to grid row k, so selecting cards 4, 1 and 3 must select exactly those
    // grid rows.
    GridCards shownCards(views);
    const QVector<itemView> &cards = shownCards.cards;
    const QStandardItemModel &model = shownCards.model;
    ShownRecords shown(&views.commands);

    QItemSelectionModel *selection = views.list.cardView->selectionModel();
    QItemSelection picked;
    for (int card : { 4, 1, 3 })
        picked.select(model.index(card, 0), model.index(card, 0));
    // ClearAndSelect applies all three cards in one call, so the card selection changes once.
    selection->select(picked, QItemSelectionModel::ClearAndSelect);

    QList<int> selectedRows;
    for (const QModelIndex &index : views.grid()->selectionModel()->selectedRows())
        selectedRows << index.row();
    QCOMPARE(sortedIds(selectedRows), QList<int>({ 1, 3, 4 }));
    // The preview ends on the record of the lowest of the rows.
    QVERIFY(!shown.records.isEmpty());
    QCOMPARE(shown.records.constLast(),
             fixture.db.doc.lines.at(fixture.db.getIndex(cards.at(4).recordId)));
}

// Every card selected at once (the card view's Select All): every grid row
// ends selected and the last one current. (Row by row, the grid's selection
// model took two minutes for 20,000 cards.)
void TestViewCommands::selectingAllCardsSelectsEveryGridRow()
{
    const int n = 3000;
    Stamps fixture;
    for (int i = 0; i < n; ++i)
        fixture.stamp(QStringLiteral("S%1").arg(i), QStringLiteral("Land"), i);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    GridCards cards(views);
    ShownRecords shown(&views.commands);

    // One selectAll over 3000 cards must select every grid row and leave the last row current.
    views.list.cardView->selectAll();
    QCOMPARE(views.grid()->selectionModel()->selectedRows().size(), n);
    QCOMPARE(views.grid()->currentIndex().row(), n - 1);
}

void TestViewCommands::doubleClickOpensOnlyFromLeaf()
{
    Stamps fixture;
    fixture.stamp(QStringLiteral("A"), QStringLiteral("Asia"), 1);
    Views views(m_settings, &fixture.db);
    views.commands.UpdateList(false, false, QString());
    QList<QModelIndex> edits;
    connect(&views.commands, &ViewCommands::editRequested,
            [&edits](const QModelIndex &cell) { edits << cell; });
    QTreeWidgetItem *asia = treeNode(views.tree, QStringLiteral("Asia"));

    // The current tree item is a value node, not a leaf, so the double click must not request an
    // edit.
    views.tree.tree()->setCurrentItem(asia);
    emit views.tree.signalItemDoubleClicked();
    QCOMPARE(edits.count(), 0);

    asia->setExpanded(true);
    views.tree.tree()->setCurrentItem(asia->child(0));
    // After the leaf is picked its record fills row 0, and the double click asks to edit that
    // row's first cell.
    views.tree.OnItemChanged(asia->child(0), 0);
    emit views.tree.signalItemDoubleClicked();
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.constFirst(), views.grid()->model()->index(0, 0));
}

QTEST_MAIN(TestViewCommands)
#include "tst_viewcommands.moc"
