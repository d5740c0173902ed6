/*
 * Checks how GridRecordRows turns a grid's rows into record positions for the report commands.
 * Each test gives the grid model a row order, may drag rows in the vertical header and select
 * rows, then calls recordPositions and compares the positions it returns, which follow the
 * on-screen order. A fresh data file of six records and a filled grid are built before every test
 * and freed after it. The settings object lives for the whole run. BadRow decides whether a row
 * without a record ends the walk with nothing or is dropped.
 */
#include "cdatafile.h"
#include "cdatagrid.h"
#include "gridfixture.h"
#include "gridrecordrows.h"
#include "recordgridmodel.h"
#include "cappsettings.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QtTest>

// The records behind the grid's rows, as the report commands take them.
class TestGridRecordRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void takesRowsInOnScreenOrder_data();
    void takesRowsInOnScreenOrder();
    void rowWithoutRecordEndsOrIsSkipped_data();
    void rowWithoutRecordEndsOrIsSkipped();

private:
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    CDataGrid *m_grid = nullptr;
};

void TestGridRecordRows::initTestCase()
{
    // Parented to the test object, so one settings object serves every test and is freed along
    // with the test object.
    m_settings = new CAppSettings(this);
}

void TestGridRecordRows::init()
{
    m_db = new CDataFile(nullptr, m_settings, false);
    // Six records, so record positions 0 to 5 are valid; a larger position, like the 40 used
    // below, names no record.
    GridFixture::makeCollection(*m_db, 6);
    m_grid = new CDataGrid(m_settings, QStringLiteral("CListWidget"), nullptr);
    GridFixture::fillGrid(*m_grid, *m_db, 22, false);
    m_grid->resize(600, 300);
}

void TestGridRecordRows::cleanup()
{
    // The grid goes before the data file it was filled from, and both pointers are reset so no
    // later test sees a freed object.
    delete m_grid;
    m_grid = nullptr;
    delete m_db;
    m_db = nullptr;
}

// rows: the model's row order (record positions); moves: visual moves of
// the vertical header (from, to); selected: model rows selected.
void TestGridRecordRows::takesRowsInOnScreenOrder_data()
{
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<QVector<QPoint>>("moves");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<bool>("onlySelected");
    QTest::addColumn<QVector<int>>("expected");

    QTest::newRow("every row, model order")
        << QVector<int> { 0, 1, 2, 3, 4, 5 } << QVector<QPoint>() << QVector<int>() << false
        << QVector<int> { 0, 1, 2, 3, 4, 5 };
    QTest::newRow("every row, sorted rows")
        << QVector<int> { 5, 3, 1, 0, 2, 4 } << QVector<QPoint>() << QVector<int>() << false
        << QVector<int> { 5, 3, 1, 0, 2, 4 };
    // A row dragged in the vertical header stands where it was dropped.
    QTest::newRow("every row, rows moved on screen")
        << QVector<int> { 0, 1, 2, 3, 4, 5 } << QVector<QPoint> { { 5, 0 }, { 3, 1 } }
        << QVector<int>() << false << QVector<int> { 5, 2, 0, 1, 3, 4 };
    QTest::newRow("a selection, every row asked for")
        << QVector<int> { 0, 1, 2, 3, 4, 5 } << QVector<QPoint>() << QVector<int> { 4, 1 }
        << false << QVector<int> { 0, 1, 2, 3, 4, 5 };
    // The selection is made in the order 4, 1 but comes back as 1, 4: the result follows the
    // screen, not the order of selection.
    QTest::newRow("selected rows only")
        << QVector<int> { 0, 1, 2, 3, 4, 5 } << QVector<QPoint>() << QVector<int> { 4, 1 }
        << true << QVector<int> { 1, 4 };
    // Moving visual position 4 to 0 shows 4 0 1 2 3 5, so the selected rows 1 and 4 come back as
    // 4, 1.
    QTest::newRow("selected rows only, moved on screen")
        << QVector<int> { 0, 1, 2, 3, 4, 5 } << QVector<QPoint> { { 4, 0 } }
        << QVector<int> { 1, 4 } << true << QVector<int> { 4, 1 };
    // The selection names model rows and the result names records: model rows 0 and 3 hold records
    // 5 and 2.
    QTest::newRow("selected rows only, sorted rows")
        << QVector<int> { 5, 4, 3, 2, 1, 0 } << QVector<QPoint>() << QVector<int> { 0, 3 }
        << true << QVector<int> { 5, 2 };
}

void TestGridRecordRows::takesRowsInOnScreenOrder()
{
    QFETCH(QVector<int>, rows);
    QFETCH(QVector<QPoint>, moves);
    QFETCH(QVector<int>, selected);
    QFETCH(bool, onlySelected);
    QFETCH(QVector<int>, expected);

    m_grid->gridModel()->setRows(rows);
    // moveSection takes visual positions. For the moves (5,0) and (3,1), the order 0 1 2 3 4 5
    // first becomes 5 0 1 2 3 4. Then the row at visual 3, model row 2, goes to visual 1, giving 5
    // 2 0 1 3 4.
    for (const QPoint &move : moves)
        m_grid->verticalHeader()->moveSection(move.x(), move.y());
    for (int row : selected)
        m_grid->selectionModel()->select(m_grid->model()->index(row, 0),
                                         QItemSelectionModel::Select
                                             | QItemSelectionModel::Rows);
    // hasSelection must be true exactly when some row was selected, whatever the row order or
    // header moves.
    QCOMPARE(GridRecordRows::hasSelection(*m_grid), !selected.isEmpty());

    // Starts non-empty, so the comparison also proves recordPositions replaces the vector's
    // contents rather than appending to them.
    QVector<int> positions { 99 };
    const bool ok = GridRecordRows::recordPositions(
        *m_grid, *m_db,
        onlySelected ? GridRecordRows::Rows::Selected : GridRecordRows::Rows::All,
        GridRecordRows::BadRow::EndAll, &positions);
    // Every row here names one of the six records, so EndAll never stops the walk and the call
    // must succeed.
    QVERIFY(ok);
    QCOMPARE(positions, expected);
}

// A row whose record is gone (its position outside the record list) has no
// record id: the report commands end with nothing, the item commands skip it.
void TestGridRecordRows::rowWithoutRecordEndsOrIsSkipped_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("onlySelected");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVector<int>>("expected");

    // EndAll returns false with no positions at all, not the rows read before the bad one.
    QTest::newRow("ends the walk") << false << false << false << QVector<int>();
    QTest::newRow("skipped") << true << false << true << QVector<int> { 2, 0 };
    // An unselected bad row is not taken, so it does not end the walk.
    QTest::newRow("unselected, not taken") << false << true << true << QVector<int> { 0 };
}

void TestGridRecordRows::rowWithoutRecordEndsOrIsSkipped()
{
    QFETCH(bool, skip);
    QFETCH(bool, onlySelected);
    QFETCH(bool, ok);
    QFETCH(QVector<int>, expected);

    // Position 40 lies past the six records, so the middle row has no record. Only model row 2,
    // which holds record 0, is selected.
    m_grid->gridModel()->setRows({ 2, 40, 0 });
    m_grid->selectionModel()->select(m_grid->model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVector<int> positions;
    QCOMPARE(GridRecordRows::recordPositions(
                 *m_grid, *m_db,
                 onlySelected ? GridRecordRows::Rows::Selected : GridRecordRows::Rows::All,
                 skip ? GridRecordRows::BadRow::Skip : GridRecordRows::BadRow::EndAll,
                 &positions),
             ok);
    QCOMPARE(positions, expected);
}

QTEST_MAIN(TestGridRecordRows)
#include "tst_gridrecordrows.moc"
