#include "cappsettings.h"
#include "ccustomheaderview.h"
#include "cdatagrid.h"
#include "gridfixture.h"
#include "mytablewidgetitem.h"
#include "recordgridmodel.h"
#include "testsupport.h"
#include "viewroles.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// The record grid's model: it passes Qt's model checks, gives every cell the
// text and key the fill rules give, and sorts every kind of column both
// ways exactly as a table of MyTableWidgetItem cells sorts.
class TestRecordGridModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passesTheModelTester();
    void cellsFollowTheFillRules();
    void sortsLikeTheCellItems_data();
    void sortsLikeTheCellItems();
    void headerClickSortsAndReverseKeepsTies();
    void sortKeepsSelectionOnItsRecords();
    void rowWithoutSlotsHasNoCells();
    void rowsFollowRemovedRecords_data();
    void rowsFollowRemovedRecords();
    void refillSortSeesRecordsChangedInPlace_data();
    void refillSortSeesRecordsChangedInPlace();
    void textSortOrdersByUnitsAtAnyDepth();
    void placesSortByTheirTextsSharedOrNot();

private:
    QList<int> rowIds() const;
    QList<int> referenceOrder(const QVector<int> &records, int column, Qt::SortOrder order);

    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    std::unique_ptr<CDataFile> m_db;
    std::unique_ptr<CDataGrid> m_grid;
};

void TestRecordGridModel::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_settings = new CAppSettings(this);
}

void TestRecordGridModel::init()
{
    m_db = std::make_unique<CDataFile>(nullptr, m_settings, false);
    GridFixture::makeCollection(*m_db, 400, 77);
    m_grid = std::make_unique<CDataGrid>(m_settings, QStringLiteral("CListWidget"), nullptr);
    m_grid->resize(900, 400);
    GridFixture::fillGrid(*m_grid, *m_db, 22, false);
}

void TestRecordGridModel::cleanup()
{
    m_grid.reset();
    m_db.reset();
}

QList<int> TestRecordGridModel::rowIds() const
{
    QList<int> ids;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        ids << m_grid->model()->index(row, 0).data(ViewRoles::RecordId).toInt();
    return ids;
}

void TestRecordGridModel::passesTheModelTester()
{
    RecordGridModel *model = m_grid->gridModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->sort(2, Qt::DescendingOrder);
    model->sort(0, Qt::AscendingOrder);
    model->setRowRecord(3, 10);
    model->recordChanged(10);
    model->setRows({ 5, 4, 3 });
    model->setColumns(m_db->columns.mid(0, 4));
    model->setRows({});
    model->setRows({ 1, 2 });
}

void TestRecordGridModel::cellsFollowTheFillRules()
{
    const QAbstractItemModel *model = m_grid->model();
    QCOMPARE(model->rowCount(), 400);
    QCOMPARE(model->columnCount(), m_db->columns.size());
    for (int row : { 0, 17, 399 }) {
        CDataFile::slinedata *record = m_db->doc.lines.at(row);
        for (int k = 0; k < m_db->columns.size(); ++k) {
            QString text;
            QVariant key;
            GridFixture::cellValue(*m_db, record, m_db->columns.at(k), text, key);
            const QModelIndex cell = model->index(row, k);
            QCOMPARE(cell.data().toString(), text);
            QCOMPARE(cell.data(ViewRoles::SortKey), key);
            QCOMPARE(cell.data(ViewRoles::FieldId).toString(), m_db->columns.at(k).id);
            QCOMPARE(cell.data(ViewRoles::Alignment).toInt(),
                     int(GridFixture::alignmentOf(
                         m_db->doc.docHeader.at(m_db->columns.at(k).fieldIndex).colAlign)));
            QCOMPARE(cell.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        QCOMPARE(model->index(row, 0).data(ViewRoles::RecordId).toInt(), int(record->id));
        QVERIFY(!model->index(row, 1).data(ViewRoles::RecordId).isValid());
    }
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), m_db->columns.at(2).title);
    QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::UserRole).toInt(),
             m_db->columns.at(2).fieldIndex);
}

void TestRecordGridModel::sortsLikeTheCellItems_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    for (int k = 0; k < GridFixture::fields().size(); ++k) {
        const QByteArray id(GridFixture::fields().at(k).id);
        QTest::newRow(QByteArray(id + " ascending").constData()) << k << int(Qt::AscendingOrder);
        QTest::newRow(QByteArray(id + " descending").constData()) << k << int(Qt::DescendingOrder);
    }
}

// The same rows in a table widget of MyTableWidgetItem cells, sorted the same
// way after the same earlier sort, end in the same order, ties included; and
// again after the reverse sort.
void TestRecordGridModel::sortsLikeTheCellItems()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QTableWidget reference(m_db->doc.lines.size(), m_db->columns.size());
    for (int row = 0; row < m_db->doc.lines.size(); ++row) {
        for (int k = 0; k < m_db->columns.size(); ++k) {
            QString text;
            QVariant key;
            GridFixture::cellValue(*m_db, m_db->doc.lines.at(row), m_db->columns.at(k), text, key);
            auto *item = new MyTableWidgetItem(m_db.get(), text);
            item->setData(ViewRoles::SortKey, key);
            if (k == 0)
                item->setData(ViewRoles::RecordId, int(m_db->doc.lines.at(row)->id));
            reference.setItem(row, k, item);
        }
    }
    // An earlier sort by the title decides the order of ties.
    reference.sortItems(0, Qt::DescendingOrder);
    m_grid->sortByColumn(0, Qt::DescendingOrder);
    const auto expected = [&reference] {
        QList<int> ids;
        for (int row = 0; row < reference.rowCount(); ++row)
            ids << reference.item(row, 0)->data(ViewRoles::RecordId).toInt();
        return ids;
    };
    reference.sortItems(column, Qt::SortOrder(order));
    m_grid->sortByColumn(column, Qt::SortOrder(order));
    QCOMPARE(rowIds(), expected());
    // The reverse, which turns the rows round instead of sorting them again.
    const auto reverse = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    reference.sortItems(column, reverse);
    m_grid->sortByColumn(column, reverse);
    QCOMPARE(rowIds(), expected());
}

// A header click sorts; the second one reverses, keeping rows of equal
// keys in the order they had.
void TestRecordGridModel::headerClickSortsAndReverseKeepsTies()
{
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    m_grid->setSortingEnabled(true);
    m_grid->sortByColumn(0, Qt::AscendingOrder);
    const int country = 5;
    // What a header click does: the indicator changes and the view sorts.
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSortIndicator(country, Qt::AscendingOrder);
    const QList<int> once = rowIds();
    header->setSortIndicator(country, Qt::DescendingOrder);
    const QList<int> twice = rowIds();
    QVERIFY(once != twice);
    // Rows of one country keep the title order both ways.
    const QAbstractItemModel *model = m_grid->model();
    for (int row = 1; row < model->rowCount(); ++row) {
        if (model->index(row, country).data() != model->index(row - 1, country).data())
            continue;
        QVERIFY(model->index(row - 1, 0).data().toString()
                <= model->index(row, 0).data().toString());
    }
}

void TestRecordGridModel::sortKeepsSelectionOnItsRecords()
{
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setCurrentCell(10, 0);
    const int id = rowIds().at(10);
    m_grid->sortByColumn(2, Qt::DescendingOrder);
    const int row = m_grid->currentRow();
    QCOMPARE(rowIds().at(row), id);
    QVERIFY(m_grid->isRowSelected(row));
    QCOMPARE(m_grid->selectionModel()->selectedRows().size(), 1);
}

void TestRecordGridModel::rowsFollowRemovedRecords_data()
{
    QTest::addColumn<QVector<int>>("removed");
    // The current row (the item at position 12) stays on its item.
    QTest::addColumn<bool>("currentKept");
    QTest::newRow("one") << QVector<int> { 17 } << true;
    QTest::newRow("a run and one apart") << QVector<int> { 0, 1, 2, 250 } << true;
    QTest::newRow("the current item's") << QVector<int> { 12 } << false;
    // More runs than are taken out one by one: the model is reset.
    QVector<int> everyOther;
    for (int p = 1; p < 400; p += 2)
        everyOther << p;
    QTest::newRow("every other") << everyOther << false;
}

// Records leave the list (a delete before its formulas are recalculated):
// from then on every row names and paints the record it showed, the rows
// of the removed ones are gone and the current row stays on its record.
void TestRecordGridModel::rowsFollowRemovedRecords()
{
    QFETCH(QVector<int>, removed);
    QFETCH(bool, currentKept);
    RecordGridModel *model = m_grid->gridModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Rows in another order than the positions.
    m_grid->sortByColumn(2, Qt::DescendingOrder);
    QSet<int> goneIds;
    for (const int p : qAsConst(removed))
        goneIds << int(m_db->doc.lines.at(p)->id);
    const int currentId = m_db->doc.lines.at(12)->id;
    m_grid->setCurrentCell(rowIds().indexOf(currentId), 0);
    QStringList texts;
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, 1);
        if (goneIds.contains(rowIds().at(row)))
            continue;
        texts << cell.data().toString();
        ids << rowIds().at(row);
    }

    QVERIFY(m_db->doc.lines.removePositions(removed));
    m_db->recordsRemoved(removed);

    QCOMPARE(rowIds(), ids);
    QStringList textsAfter;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, 1);
        QCOMPARE(cell.data(ViewRoles::ShownItem).toInt(), ids.at(row));
        QCOMPARE(int(m_db->doc.lines.at(model->recordIndexOfRow(row))->id), ids.at(row));
        textsAfter << cell.data().toString();
    }
    QCOMPARE(textsAfter, texts);
    if (currentKept)
        QCOMPARE(rowIds().value(m_grid->currentRow()), currentId);
}

void TestRecordGridModel::rowWithoutSlotsHasNoCells()
{
    auto *bare = new CDataFile::slinedata;
    QVERIFY(m_db->doc.lines.append(bare));
    m_grid->gridModel()->setRows({ 0, m_db->doc.lines.size() - 1 });
    const QModelIndex missing = m_grid->model()->index(1, 0);
    QVERIFY(!missing.data().isValid());
    QCOMPARE(missing.flags(), Qt::NoItemFlags);
    int id = 0;
    QVERIFY(!m_grid->recordIdOfRow(1, &id));
    QVERIFY(m_grid->recordIdOfRow(0, &id));
    QSignalSpy clicked(m_grid.get(), &CDataGrid::itemClicked);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(missing).center());
    QCOMPARE(clicked.count(), 0);
}

// The ids of the records in the order a table of MyTableWidgetItem cells
// sorts them from the given order.
QList<int> TestRecordGridModel::referenceOrder(const QVector<int> &records, int column,
                                               Qt::SortOrder order)
{
    QTableWidget reference(records.size(), 2);
    for (int row = 0; row < records.size(); ++row) {
        CDataFile::slinedata *record = m_db->doc.lines.at(records.at(row));
        QString text;
        QVariant key;
        GridFixture::cellValue(*m_db, record, m_db->columns.at(column), text, key);
        auto *item = new MyTableWidgetItem(m_db.get(), text);
        item->setData(ViewRoles::SortKey, key);
        reference.setItem(row, 0, item);
        auto *id = new MyTableWidgetItem(m_db.get(), QString());
        id->setData(ViewRoles::RecordId, int(record->id));
        reference.setItem(row, 1, id);
    }
    reference.sortItems(0, order);
    QList<int> ids;
    for (int row = 0; row < reference.rowCount(); ++row)
        ids << reference.item(row, 1)->data(ViewRoles::RecordId).toInt();
    return ids;
}

void TestRecordGridModel::refillSortSeesRecordsChangedInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("String") << 0;
    QTest::newRow("Number") << 2;
    QTest::newRow("Date") << 4;
    QTest::newRow("Tags") << 7;
    QTest::newRow("Authors") << 9;
    QTest::newRow("Location") << 14;
}

// A refill keeps the sort and reuses the keys of the sorted column only
// while the shown records still hold what the keys were made from: records
// written in place (an edit, a replace) before the refill sort by their new
// values. The refill's rows come in their own order, which decides ties.
void TestRecordGridModel::refillSortSeesRecordsChangedInPlace()
{
    QFETCH(int, column);
    RecordGridModel *model = m_grid->gridModel();
    m_grid->sortByColumn(column, Qt::AscendingOrder);
    m_grid->sortByColumn(column, Qt::DescendingOrder);

    // Every third record, last first; the first ones written in place.
    QVector<int> records;
    for (int p = m_db->doc.lines.size() - 1; p >= 0; p -= 3)
        records << p;
    for (int k = 0; k < 5; ++k) {
        CDataFile::slinedata *record = m_db->doc.lines.at(records.at(k));
        switch (column) {
        case 0:
            record->setStringValue(0, QStringLiteral("AAA %1").arg(k), CDataFile::TypeString,
                                   QStringLiteral("title"));
            break;
        case 2:
            record->setDoubleValue(2, -k, QStringLiteral("price"));
            break;
        case 4:
            record->setIntValue(4, (1700 << 16) | (1 << 8) | 1, CDataFile::TypeDate,
                                QStringLiteral("date"));
            break;
        case 7:
            record->setListIntValue(7, { 3, k % 4 }, QStringLiteral("topics"));
            break;
        case 9:
            record->setListStringValue(9, { QStringLiteral("Zoe Zeta") },
                                       QStringLiteral("authors"));
            break;
        default:
            record->setSdtLocation(14, 0.5, -0.25 * k, QStringLiteral("location"));
            break;
        }
    }
    model->setRows(records);
    m_grid->sortByColumn(column, Qt::DescendingOrder);
    QCOMPARE(rowIds(), referenceOrder(records, column, Qt::DescendingOrder));

    // Nothing changed since: the next refill and its sort reuse the keys,
    // both ways.
    const QVector<int> shown = model->rows();
    model->setRows(records);
    m_grid->sortByColumn(column, Qt::AscendingOrder);
    QCOMPARE(rowIds(), referenceOrder(records, column, Qt::AscendingOrder));
    m_grid->sortByColumn(column, Qt::DescendingOrder);
    QCOMPARE(model->rows(), shown);
}

// Texts are ranked four units at a time: texts that end inside a group of
// four, that continue with U+0000, that share long beginnings or differ only
// far in, and units above the surrogates order as QString compares them.
void TestRecordGridModel::textSortOrdersByUnitsAtAnyDepth()
{
    const QString common = QStringLiteral("definitive airmail watermark ");
    const QStringList texts = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("ab"),
        QStringLiteral("ab") + QChar(0),
        QStringLiteral("ab") + QChar(0) + QChar(0),
        QStringLiteral("ab") + QChar(0) + QStringLiteral("c"),
        QStringLiteral("abc"),
        QStringLiteral("abcd"),
        QStringLiteral("abcde"),
        QStringLiteral("abcd") + QChar(0),
        common,
        common + QStringLiteral("1"),
        common + QStringLiteral("10"),
        common + QStringLiteral("2"),
        common + QStringLiteral("block 9"),
        common + QStringLiteral("block 9"),
        common + QChar(0xFF5E),
        common + QString::fromUcs4(U"\U0001F600"),
        QString(QChar(0xFFFF)),
        QString::fromUcs4(U"\U0001F600"),
        QStringLiteral("Österreich"),
        QStringLiteral("Osterreich"),
        QStringLiteral("ab"),
    };
    QVector<int> records;
    for (int k = 0; k < texts.size(); ++k) {
        m_db->doc.lines.at(k)->setStringValue(0, texts.at(k), CDataFile::TypeString,
                                              QStringLiteral("title"));
        records.prepend(k);
    }
    RecordGridModel *model = m_grid->gridModel();
    model->setRows(records);
    m_grid->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(rowIds(), referenceOrder(records, 0, Qt::AscendingOrder));
    model->setRows(records);
    model->recordsChanged();
    m_grid->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(rowIds(), referenceOrder(records, 0, Qt::DescendingOrder));
}

// The texts of places are made once per distinct place and shared: places
// equal as numbers but written apart (0 and -0) keep texts of their own.
void TestRecordGridModel::placesSortByTheirTextsSharedOrNot()
{
    const QVector<QPair<double, double>> places = {
        { 0.0, 0.0 },   { -0.0, 0.0 },   { 0.0, -0.0 }, { 12.5, 3.25 }, { 0.0, 0.0 },
        { 12.5, 3.25 }, { -12.5, 3.25 }, { 1e-7, 0.0 }, { -0.0, -0.0 }, { 12.5000001, 3.25 },
    };
    QVector<int> records;
    for (int k = 0; k < places.size(); ++k) {
        m_db->doc.lines.at(k)->setSdtLocation(14, places.at(k).first, places.at(k).second,
                                              QStringLiteral("location"));
        records.prepend(k);
    }
    RecordGridModel *model = m_grid->gridModel();
    for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        model->setRows(records);
        model->recordsChanged();
        m_grid->sortByColumn(14, order);
        QCOMPARE(rowIds(), referenceOrder(records, 14, order));
    }
}

QTEST_MAIN(TestRecordGridModel)
#include "tst_recordgridmodel.moc"
