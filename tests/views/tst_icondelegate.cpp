/*
 * Tests iconDelegate, which paints a record's icon pictures into a grid cell. The static helpers
 * are checked on their own: composeStrip lays pictures side by side into one strip, and
 * stripTarget fits a strip of a given size into a cell by its alignment. The painting tests build
 * a database with a text field and an icon field and show it in a grid whose column 1 uses the
 * delegate. They then grab the on-screen pixels of that cell and count colours. Each test gets a
 * new database, grid and delegate, and rows are set as record positions through showRows.
 */
#include "../widgets/widgettesthelpers.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cgriddelegate.h"
#include "icondelegate.h"
#include "recordgridmodel.h"
#include "testsupport.h"
#include "viewroles.h"

#include <QHeaderView>
#include <QPainter>
#include <QtTest>

namespace {

QImage filled(int w, int h, QColor color)
{
    // ARGB32 keeps an alpha channel, so a strip built from these pictures can leave transparent
    // pixels in its gaps and margins.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestIconDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stripKeepsGapsAndCentres();
    void noPicturesNoStrip();
    void stripTarget_data();
    void stripTarget();
    void sizeHintIsFixed();

    void iconPicturesArePainted();
    void recordIsFoundByIdAfterReordering();
    void unknownRecordPaintsNothing();
    void rowBackgroundIsPainted();

private:
    CDataFile::slinedata *addRecord(QColor iconColor);
    QImage grabIconCell();
    void showRows(const QVector<int> &records);

    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    CDataGrid *m_grid = nullptr;
    iconDelegate *m_delegate = nullptr;
};

void TestIconDelegate::initTestCase()
{
    m_settings = new CAppSettings(this);
}

void TestIconDelegate::init()
{
    m_db = new CDataFile(nullptr, m_settings, false);
    // Field 1 is the icon field the delegate serves. Both fields are listed, so the grid gets the
    // two columns that showRows checks for.
    const QVector<QPair<int, QString>> fields
        = { { CDataFile::TypeString, QStringLiteral("title") },
            { CDataFile::TypeIcon, QStringLiteral("icon") } };
    for (const auto &field : fields) {
        CDataFile::sdtype def;
        def.type = field.first;
        def.id = field.second;
        def.listed = 1;
        m_db->doc.docHeader.append(def);
    }
    m_db->construcDataLine(m_db->doc.defLine);
    m_db->setCFilePath(QStringLiteral("/nonexistent"));
    m_db->setCFileName(QStringLiteral("Icons.skn"));
    m_grid = new CDataGrid(m_settings, QStringLiteral("CListWidget"), nullptr);
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    m_db->genLocalData();
    m_grid->gridModel()->setDataFile(m_db);
    m_grid->gridModel()->setColumns(m_db->columns);
    // Column widths of 60 and 100 and a row height of 40, with no vertical header or grid lines,
    // put the first row's icon cell at x 60 to 159, y 0 to 39 of the viewport. grabIconCell copies
    // exactly that rectangle.
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 100);
    m_grid->verticalHeader()->setDefaultSectionSize(40);
    m_grid->resize(200, 100);
    // The delegate has no parent and covers only column 1, so cleanup deletes it explicitly.
    m_delegate = new iconDelegate(m_db, m_grid, nullptr);
    m_grid->setItemDelegateForColumn(1, m_delegate);
}

void TestIconDelegate::cleanup()
{
    // The grid is deleted while the delegate it paints with still exists, and the database goes
    // last, after everything that reads it.
    delete m_grid;
    delete m_delegate;
    delete m_db;
}

CDataFile::slinedata *TestIconDelegate::addRecord(QColor iconColor)
{
    auto *record = new CDataFile::slinedata;
    m_db->construcDataLine(record);
    // Puts one 30 x 20 picture of the given colour into field 1, the icon field.
    record->setSdtIcon(
        1, CDataFile::SDTIcon(1, 1, { filled(30, 20, iconColor) }, QStringLiteral("icon")),
        QStringLiteral("icon"));
    // Without the record every colour count would be meaningless, so the run stops at once.
    if (!m_db->doc.lines.append(record))
        qFatal("the fixture's item list refused a record");
    return record;
}

void TestIconDelegate::showRows(const QVector<int> &records)
{
    m_grid->gridModel()->setRows(records);
    QCOMPARE(m_grid->columnCount(), 2);
}

QImage TestIconDelegate::grabIconCell()
{
    // Converting to RGB32 drops alpha, so the colours counted are the ones shown on screen.
    const QImage image = m_grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return image.copy(QRect(60, 0, 100, 40));
}

void TestIconDelegate::stripKeepsGapsAndCentres()
{
    const QImage strip = iconDelegate::composeStrip(
        { filled(10, 10, Qt::red), filled(20, 6, Qt::green), filled(5, 12, Qt::blue) });
    // The width is the three picture widths plus five pixels of gaps and margins. The height is
    // the tallest picture, 12, plus 2.
    QCOMPARE(strip.size(), QSize(10 + 20 + 5 + 3 + 2, 14));
    // 1-pixel gaps: picture 1 at x 1..10, picture 2 at 12..31, picture 3 at 33..37.
    QCOMPARE(strip.pixelColor(1, 2), QColor(Qt::red));
    QCOMPARE(strip.pixelColor(10, 2), QColor(Qt::red));
    QCOMPARE(strip.pixelColor(11, 5).alpha(), 0);
    QCOMPARE(strip.pixelColor(12, 4), QColor(Qt::green));
    QCOMPARE(strip.pixelColor(32, 5).alpha(), 0);
    QCOMPARE(strip.pixelColor(33, 1), QColor(Qt::blue));
    // Each is centred on the tallest: y = int(12 / 2 - h / 2 + 1).
    QCOMPARE(strip.pixelColor(1, 1).alpha(), 0);
    // For the 6-pixel-high green picture, y = int(6 - 3 + 1) = 4, so it fills rows 4 to 9 and
    // leaves rows 3 and 10 clear.
    QCOMPARE(strip.pixelColor(12, 3).alpha(), 0);
    QCOMPARE(strip.pixelColor(12, 9), QColor(Qt::green));
    QCOMPARE(strip.pixelColor(12, 10).alpha(), 0);
    QCOMPARE(strip.pixelColor(0, 0).alpha(), 0);
}

void TestIconDelegate::noPicturesNoStrip()
{
    QVERIFY(iconDelegate::composeStrip({}).isNull());
    // An empty strip size gives a null target whatever the cell.
    QVERIFY(iconDelegate::stripTarget(QSize(), QRect(0, 0, 50, 20), Qt::AlignLeft).isNull());
}

void TestIconDelegate::stripTarget_data()
{
    QTest::addColumn<QSize>("strip");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("target");
    // A strip wider than its cell shrinks to the cell's width, aspect kept,
    // centred vertically.
    const QSize wide(200, 20);
    const QRect cell(0, 0, 100, 40);
    // Each target keeps a one-pixel margin inside the cell. With a 98-pixel-wide target, x moves
    // from 1 to 2 to 3 for left, centre and right, and y = (40 - 8) / 2 = 16.
    QTest::newRow("left") << wide << cell << int(Qt::AlignLeft | Qt::AlignVCenter)
                          << QRect(1, 16, 98, 8);
    QTest::newRow("centred") << wide << cell << int(Qt::AlignHCenter | Qt::AlignVCenter)
                             << QRect(2, 16, 98, 8);
    QTest::newRow("right") << wide << cell << int(Qt::AlignRight | Qt::AlignVCenter)
                           << QRect(3, 16, 98, 8);
    // With no horizontal flag the strip is placed as for AlignLeft.
    QTest::newRow("no alignment") << wide << cell << 0 << QRect(1, 16, 98, 8);
    // Here the height limits the size: 40 minus two margin pixels gives 38, and the strip starts
    // one pixel inside the cell, at (11, 6).
    QTest::newRow("tall strip fills the height")
        << QSize(20, 80) << QRect(10, 5, 100, 40) << int(Qt::AlignLeft) << QRect(11, 6, 8, 38);
    // The expected x works out to 10 + 1 + 92 / 2 = 57.
    QTest::newRow("centred tall strip")
        << QSize(20, 80) << QRect(10, 5, 100, 40) << int(Qt::AlignCenter)
        << QRect(10 + 1 + (109 - 10 + 3 - 10) / 2, 6, 8, 38);
}

void TestIconDelegate::stripTarget()
{
    QFETCH(QSize, strip);
    QFETCH(QRect, cell);
    QFETCH(int, alignment);
    QFETCH(QRect, target);
    QCOMPARE(iconDelegate::stripTarget(strip, cell, Qt::Alignment(alignment)), target);
}

void TestIconDelegate::sizeHintIsFixed()
{
    // The hint is 10 x 10 even for a default option and an invalid index, so it depends on
    // neither.
    QCOMPARE(m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(10, 10));
}

void TestIconDelegate::iconPicturesArePainted()
{
    addRecord(Qt::red);
    showRows({ 0 });
    const QImage cell = grabIconCell();
    // The 30 x 20 picture (32 x 22 strip) fits the 40-pixel height: about
    // 54 x 36 pixels of red.
    QVERIFY2(WidgetTest::countColor(cell, Qt::red) > 1500,
             qPrintable(QString::number(WidgetTest::countColor(cell, Qt::red))));
}

void TestIconDelegate::recordIsFoundByIdAfterReordering()
{
    addRecord(Qt::red);
    addRecord(Qt::blue);
    // Row 0 shows record 1, so blue must appear even though blue was the second record added.
    showRows({ 1 });
    QVERIFY(WidgetTest::countColor(grabIconCell(), Qt::blue) > 1500);
    // A new row order shows the other record's pictures.
    showRows({ 0 });
    // No blue may remain after the switch, so the cell is painted from the record the row names
    // now.
    const QImage cell = grabIconCell();
    QVERIFY(WidgetTest::countColor(cell, Qt::red) > 1500);
    QCOMPARE(WidgetTest::countColor(cell, Qt::blue), 0);
}

void TestIconDelegate::unknownRecordPaintsNothing()
{
    addRecord(Qt::red);
    // A row naming no record of the database has no cells.
    showRows({ 4711 });
    // The row is made current and selected, so the absence of the selection colour shows that no
    // highlight was drawn for it either.
    m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    m_grid->selectRow(0);
    const QImage cell = grabIconCell();
    QCOMPARE(WidgetTest::countColor(cell, Qt::red), 0);
    QCOMPARE(WidgetTest::countColor(cell, CGridDelegate::selectionColor(m_db)), 0);
}

void TestIconDelegate::rowBackgroundIsPainted()
{
    addRecord(Qt::red);
    showRows({ 0 });
    // The background is set on column 0, but the green is counted in the icon cell, so the
    // delegate paints the row's background in its own column too.
    QVERIFY(m_grid->model()->setData(m_grid->model()->index(0, 0), QColor(Qt::green),
                                     ViewRoles::Background));
    QVERIFY(WidgetTest::countColor(grabIconCell(), Qt::green) > 500);
}

// QTEST_MAIN supplies main, which runs each private slot with init before it and cleanup after it.
QTEST_MAIN(TestIconDelegate)
#include "tst_icondelegate.moc"
