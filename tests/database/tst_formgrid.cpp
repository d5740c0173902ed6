/*
 * Checks that FormGrid packs a pixel point or size into one integer of 8-pixel cells, x in the low
 * byte and y in the next byte, and unpacks it back. Points, sizes and rectangles all share this
 * packing.
 */
#include "formgrid.h"

#include <QtTest>

// The 8-pixel packing of entry-form geometry.
class TestFormGrid : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void offGridPixelsRoundDown();
    void outOfRangeStaysInItsByte();
};

void TestFormGrid::roundTrip_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<qint32>("packed");
    QTest::newRow("origin") << 0 << 0 << 0;
    QTest::newRow("one cell each") << 8 << 8 << 0x0101;
    // 8/8 gives x cell 1 in the low byte and 24/8 gives y cell 3 above it, so 0x0301.
    QTest::newRow("stamp title value") << 8 << 24 << 0x0301;
    QTest::newRow("x 2032") << 2032 << 0 << 254;
    // 2040/8 = 255, the most a byte holds.
    QTest::newRow("largest") << 2040 << 2040 << 0xFFFF;
    QTest::newRow("y only") << 0 << 384 << 0x3000;
}

void TestFormGrid::roundTrip()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(qint32, packed);
    QCOMPARE(FormGrid::packPoint(QPoint(x, y)), packed);
    QCOMPARE(FormGrid::packSize(QSize(x, y)), packed);
    QCOMPARE(FormGrid::unpackPoint(packed), QPoint(x, y));
    QCOMPARE(FormGrid::unpackSize(packed), QSize(x, y));
    // A rectangle is unpacked from a packed position followed by a packed size.
    QCOMPARE(FormGrid::unpackRect(packed, packed), QRect(QPoint(x, y), QSize(x, y)));
}

void TestFormGrid::offGridPixelsRoundDown()
{
    // 15/8 and 23/8 round down to cells 1 and 2, which unpack to 8 and 16.
    QCOMPARE(FormGrid::packPoint(QPoint(15, 23)), 0x0201);
    QCOMPARE(FormGrid::unpackPoint(FormGrid::packPoint(QPoint(15, 23))), QPoint(8, 16));
}

void TestFormGrid::outOfRangeStaysInItsByte()
{
    // A width past the page must not turn into a height.
    QCOMPARE(FormGrid::packSize(QSize(4096, 8)), 0x01FF);
    // Cells are clamped to 0..255, so x = -8 gives cell 0 and y = 16 gives cell 2.
    QCOMPARE(FormGrid::packPoint(QPoint(-8, 16)), 0x0200);
}

QTEST_GUILESS_MAIN(TestFormGrid)
#include "tst_formgrid.moc"
