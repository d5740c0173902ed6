/*
 * Runs CDataGrid through keyboard, mouse, header and select-all behaviour on a grid of six rows
 * and eight text columns. init builds a fresh ViewFixtures database and a shown grid for every
 * test, and cleanup deletes that grid. One CAppSettings instance serves the whole run. The tests
 * check four things: the custom horizontal header, which keys scroll and which keys report
 * itemClicked, the press signals of cells and header, and the start and end signals around
 * selectAll.
 */
#include "cappsettings.h"
#include "ccustomheaderview.h"
#include "cdatagrid.h"
#include "recordgridmodel.h"
#include "testsupport.h"
#include "viewfixtures.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestCDataGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerIsTheCustomOne();
    void leftAndRightScrollWithoutMovingTheSelection_data();
    void leftAndRightScrollWithoutMovingTheSelection();
    void upAndDownReportTheSelectedItem_data();
    void upAndDownReportTheSelectedItem();
    void upWithNothingSelectedReportsNothing();
    void keysAndClicksTakeTheFocus();
    void mousePressIsReported();
    void headerPressIsReportedAfterItsOwnHandling();
    void selectAllIsBracketed();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    CDataGrid *m_grid = nullptr;
    // Reassigning it in the next init frees the previous database, after cleanup has already
    // deleted the grid that pointed at it.
    std::unique_ptr<ViewFixtures::Db> m_db;
};

void TestCDataGrid::initTestCase()
{
    // Created once and parented to the test object, so every grid of the run shares it and it is
    // freed with the test.
    m_settings = new CAppSettings(this);
}

void TestCDataGrid::init()
{
    // Six items of eight text fields, each cell reading "row.column".
    QVector<ViewFixtures::Field> fields;
    for (int column = 0; column < 8; ++column)
        fields.append({ CDataFile::TypeString, QStringLiteral("f%1").arg(column) });
    m_db = std::make_unique<ViewFixtures::Db>(fields);
    QVector<int> rows;
    for (int row = 0; row < 6; ++row) {
        CDataFile::slinedata *record = m_db->add();
        for (int column = 0; column < 8; ++column)
            m_db->setText(record, QStringLiteral("f%1").arg(column),
                          QStringLiteral("%1.%2").arg(row).arg(column));
        // rows ends as 0..5, one grid row per item in insertion order.
        rows << row;
    }
    m_db->db.genLocalData();
    m_grid = new CDataGrid(m_settings, QStringLiteral("CListWidget"), nullptr);
    m_grid->gridModel()->setDataFile(&m_db->db);
    m_grid->gridModel()->setColumns(m_db->db.columns);
    m_grid->gridModel()->setRows(rows);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Eight columns of 120 pixels make 960 pixels of content in a 300-pixel widget, which leaves
    // room on the horizontal scroll bar for the maximum above 2 that the scroll test needs.
    for (int column = 0; column < 8; ++column)
        m_grid->setColumnWidth(column, 120);
    m_grid->resize(300, 200);
    m_grid->show();
    // Waits until the window is exposed so that scroll ranges and cell rectangles are laid out
    // before any test reads them.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
}

void TestCDataGrid::cleanup()
{
    // The grid has no parent, so nothing else deletes it.
    delete m_grid;
}

void TestCDataGrid::headerIsTheCustomOne()
{
    QVERIFY(qobject_cast<CCustomHeaderView *>(m_grid->horizontalHeader()));
    QCOMPARE(m_grid->customHeader(), m_grid->horizontalHeader());
    QCOMPARE(m_grid->horizontalHeader()->orientation(), Qt::Horizontal);
}

void TestCDataGrid::leftAndRightScrollWithoutMovingTheSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("step");
    QTest::newRow("left") << int(Qt::Key_Left) << -1;
    QTest::newRow("right") << int(Qt::Key_Right) << 1;
}

void TestCDataGrid::leftAndRightScrollWithoutMovingTheSelection()
{
    QFETCH(int, key);
    QFETCH(int, step);
    QScrollBar *bar = m_grid->horizontalScrollBar();
    QVERIFY(bar->maximum() > 2);
    // Sets the current cell first, selects the whole row, then restores column 3 as current with
    // NoUpdate, so the key press starts at (2, 3) with all eight cells of row 2 still selected.
    m_grid->setCurrentCell(2, 3);
    m_grid->selectRow(2);
    m_grid->setCurrentCell(2, 3, QItemSelectionModel::NoUpdate);
    // Starting from 1 keeps both outcomes inside the range: Left must give 0 and Right must give
    // 2.
    bar->setValue(1);
    QList<QModelIndex> clicked;
    connect(m_grid, &CDataGrid::itemClicked, this,
            [&clicked](const QModelIndex &cell) { clicked << cell; });
    QTest::keyClick(m_grid, Qt::Key(key));
    QCOMPARE(bar->value(), 1 + step);
    QCOMPARE(m_grid->currentRow(), 2);
    QCOMPARE(m_grid->currentColumn(), 3);
    // Eight selected cells are the full row 2, so the horizontal key changed neither the selection
    // nor the current cell, and it reported no click.
    QCOMPARE(m_grid->selectedCells().size(), 8);
    QCOMPARE(m_grid->selectedCells().constFirst().row(), 2);
    QCOMPARE(clicked.count(), 0);
}

void TestCDataGrid::upAndDownReportTheSelectedItem_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("reportedRow");
    QTest::newRow("up") << int(Qt::Key_Up) << 3 << 2;
    QTest::newRow("down") << int(Qt::Key_Down) << 3 << 4;
    // At the top row Up cannot move, yet the grid still reports row 0 as the selected item.
    QTest::newRow("up at the top") << int(Qt::Key_Up) << 0 << 0;
}

void TestCDataGrid::upAndDownReportTheSelectedItem()
{
    QFETCH(int, key);
    QFETCH(int, startRow);
    QFETCH(int, reportedRow);
    m_grid->setCurrentCell(startRow, 0);
    QList<QModelIndex> clicked;
    connect(m_grid, &CDataGrid::itemClicked, this,
            [&clicked](const QModelIndex &cell) { clicked << cell; });
    QTest::keyClick(m_grid, Qt::Key(key));
    QCOMPARE(clicked.count(), 1);
    const QModelIndex cell = clicked.at(0);
    QVERIFY(cell.isValid());
    QCOMPARE(cell.row(), reportedRow);
    // A second press reports again, including when the current row cannot move any further.
    QTest::keyClick(m_grid, Qt::Key(key));
    QCOMPARE(clicked.count(), 2);
}

void TestCDataGrid::upWithNothingSelectedReportsNothing()
{
    // With NoSelection and a cleared selection there is nothing to report, so neither Up nor Down
    // emits itemClicked.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->clearSelection();
    int clicked = 0;
    connect(m_grid, &CDataGrid::itemClicked, this, [&clicked] { ++clicked; });
    QTest::keyClick(m_grid, Qt::Key_Up);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(clicked, 0);
}

void TestCDataGrid::keysAndClicksTakeTheFocus()
{
    QLineEdit other;
    other.show();
    other.setFocus();
    QTest::keyClick(m_grid, Qt::Key_Left);
    // Either check passes, because the focus is read straight after the key event and the two can
    // differ.
    QVERIFY(m_grid->hasFocus() || QApplication::focusWidget() == m_grid);
}

void TestCDataGrid::mousePressIsReported()
{
    int pressed = 0;
    connect(m_grid, &CDataGrid::mousePressEventSignal, this, [&pressed] { ++pressed; });
    const QRect cell = m_grid->visualRect(m_grid->cell(1, 0));
    // Cell clicks go to the viewport, which is where item views take their mouse events.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(pressed, 1);
}

void TestCDataGrid::headerPressIsReportedAfterItsOwnHandling()
{
    CCustomHeaderView *header = m_grid->customHeader();
    header->setSortIndicatorShown(true);
    m_grid->setSortingEnabled(true);
    int indicatorAtSignal = -1;
    connect(header, &CCustomHeaderView::mousePressEventSignal, this,
            [&](QMouseEvent *) { indicatorAtSignal = header->sortIndicatorSection(); });
    // Ten pixels into section 1, with y = 5 inside the header's height.
    const int x = header->sectionViewportPosition(1) + 10;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QVERIFY(indicatorAtSignal != -1);
}

void TestCDataGrid::selectAllIsBracketed()
{
    QStringList events;
    connect(m_grid, &CDataGrid::signalSelectAllStart, this,
            [&] { events << QStringLiteral("start %1").arg(m_grid->selectedCells().size()); });
    connect(m_grid, &CDataGrid::signalSelectAllEnd, this,
            [&] { events << QStringLiteral("end %1").arg(m_grid->selectedCells().size()); });
    // Clearing first makes the start signal see 0 cells; the end signal sees 6 rows × 8 columns =
    // 48.
    m_grid->clearSelection();
    m_grid->selectAll();
    QCOMPARE(events, QStringList({ "start 0", "end 48" }));
}

QTEST_MAIN(TestCDataGrid)
#include "tst_cdatagrid.moc"
