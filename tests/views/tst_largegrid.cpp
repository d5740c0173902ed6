// The record grid with a collection of 100,000 items: it fills, sorts and
// scrolls. Speed is measured by bench_grid; this checks the results.

#include "cappsettings.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "gridfixture.h"
#include "mytablewidgetitem.h"
#include "testsupport.h"
#include "viewroles.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// Far more rows than the 700-pixel viewport can show, so sorting, scrolling and card building all
// run over the whole collection.
constexpr int itemCount = 100000;

} // namespace

class TestLargeGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fillsOneRowPerItem();
    void sortsNumbersDescending();
    void sortsDatesByDate();
    void equalKeysKeepThePreviousOrder();
    void scrollsToTheLastRow();
    void cardsFollowTheSortedGrid();

private:
    bool columnSorted(int column, bool ascending) const;

    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    // Passed by address to the list widget, so it must live as long as m_list.
    CDataFile::FILTERS_OP m_search;
    CListWidget *m_list = nullptr;
};

void TestLargeGrid::initTestCase()
{
    // Settings are parented to the test object, which is why cleanupTestCase() deletes only the
    // list and the data file.
    m_settings = new CAppSettings(this);
    m_db = new CDataFile(nullptr, m_settings, false);
    GridFixture::makeCollection(*m_db, itemCount);
    m_list = new CListWidget(nullptr, m_settings, m_db, &m_search, nullptr);
    m_list->resize(1200, 700);
    m_list->show();
    // The window must be exposed before scrollsToTheLastRow() grabs the viewport.
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
    GridFixture::fillGrid(*m_list->grid, *m_db);
}

void TestLargeGrid::cleanupTestCase()
{
    // The list is deleted first because it was given m_db.
    delete m_list;
    delete m_db;
}

// Compares each row with the one above through MyTableWidgetItem::lessThan on sort key and text;
// equal neighbours pass in either direction, so only a strict inversion fails.
bool TestLargeGrid::columnSorted(int column, bool ascending) const
{
    CDataGrid *grid = m_list->grid;
    for (int row = 1; row < grid->rowCount(); ++row) {
        const QModelIndex previous = grid->model()->index(row - 1, column);
        const QModelIndex current = grid->model()->index(row, column);
        const auto less = [](const QModelIndex &a, const QModelIndex &b) {
            return MyTableWidgetItem::lessThan(a.data(ViewRoles::SortKey), a.data().toString(),
                                               b.data(ViewRoles::SortKey), b.data().toString());
        };
        if (ascending ? less(current, previous) : less(previous, current))
            return false;
    }
    return true;
}

void TestLargeGrid::fillsOneRowPerItem()
{
    CDataGrid *grid = m_list->grid;
    QCOMPARE(grid->rowCount(), itemCount);
    QCOMPARE(grid->columnCount(), 15);
    QSet<int> ids;
    // Distinct RecordId values show each item got its own row and none repeated.
    for (int row = 0; row < grid->rowCount(); ++row)
        ids.insert(grid->model()->index(row, 0).data(ViewRoles::RecordId).toInt());
    QCOMPARE(ids.size(), itemCount);
}

void TestLargeGrid::sortsNumbersDescending()
{
    m_list->grid->sortByColumn(2, Qt::DescendingOrder);
    QVERIFY(columnSorted(2, false));
    const double first = m_list->grid->model()->index(0, 2).data(ViewRoles::SortKey).toDouble();
    const double last = m_list->grid->model()->index(itemCount - 1, 2).data(ViewRoles::SortKey).toDouble();
    // Unequal ends rule out a column of equal keys, which columnSorted() would pass trivially.
    QVERIFY(first > last);
}

void TestLargeGrid::sortsDatesByDate()
{
    m_list->grid->sortByColumn(4, Qt::AscendingOrder);
    for (int row = 1; row < itemCount; ++row) {
        // Date keys are read as int, so the check follows the stored key, not the shown text.
        QVERIFY(m_list->grid->model()->index(row - 1, 4).data(ViewRoles::SortKey).toInt()
                <= m_list->grid->model()->index(row, 4).data(ViewRoles::SortKey).toInt());
    }
}

void TestLargeGrid::equalKeysKeepThePreviousOrder()
{
    // Sorting by price and then by country leaves each country's rows in
    // price order: the secondary sort of the workspace.
    CDataGrid *grid = m_list->grid;
    grid->sortByColumn(2, Qt::AscendingOrder);
    grid->sortByColumn(5, Qt::AscendingOrder);
    QVERIFY(columnSorted(5, true));
    for (int row = 1; row < itemCount; ++row) {
        // Only neighbours in the same country are checked; across a country boundary the price may
        // drop.
        if (grid->model()->index(row - 1, 5).data().toString() != grid->model()->index(row, 5).data().toString())
            continue;
        QVERIFY2(grid->model()->index(row - 1, 2).data(ViewRoles::SortKey).toDouble()
                     <= grid->model()->index(row, 2).data(ViewRoles::SortKey).toDouble(),
                 qPrintable(QString::number(row)));
    }
}

void TestLargeGrid::scrollsToTheLastRow()
{
    CDataGrid *grid = m_list->grid;
    // Equal widget counts before and after scrolling show that scrolling leaves no widgets behind.
    const int widgets = QApplication::allWidgets().size();
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(grid->verticalScrollBar()->maximum() > 0);
    const QImage bottom = grid->viewport()->grab().toImage();
    const QRect last
        = grid->visualRect(grid->model()->index(itemCount - 1, 0)) & grid->viewport()->rect();
    // Two pixels above the viewport bottom lies in the last row, so the scroll reached the end.
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 2), itemCount - 1);
    QVERIFY(last.height() > 10);
    // The last row's text is painted.
    int dark = 0;
    for (int y = last.top(); y <= last.bottom(); ++y)
        for (int x = last.left(); x <= last.right(); ++x)
            if (qGray(bottom.pixel(x, y)) < 100)
                ++dark;
    QVERIFY(dark > 10);
    for (int step = 0; step <= 20; ++step) {
        // Twenty-one steps from top to bottom, each grabbed so every position is painted.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() * step / 20);
        grid->viewport()->grab();
    }
    QCOMPARE(QApplication::allWidgets().size(), widgets);
}

void TestLargeGrid::cardsFollowTheSortedGrid()
{
    m_list->grid->sortByColumn(0, Qt::DescendingOrder);
    // Cards are rebuilt after the sort; the ends and the middle are sampled against grid order.
    m_list->updateThumbs(m_db);
    const QList<itemView> &cards = m_list->cardItems();
    QCOMPARE(cards.size(), itemCount);
    for (int row : { 0, 1, itemCount / 2, itemCount - 1 })
        QCOMPARE(cards.at(row).recordId,
                 m_list->grid->model()->index(row, 0).data(ViewRoles::RecordId).toInt());
}

QTEST_MAIN(TestLargeGrid)
#include "tst_largegrid.moc"
