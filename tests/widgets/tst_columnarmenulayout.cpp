/*
 * Checks ColumnarMenuLayout::compute, which splits menu entries into columns under a pixel height
 * limit and returns each entry's column and position, the column widths and the menu size, and
 * also checks heightLimitForSpace. makeInput builds an Input from a list of text widths with fixed
 * metrics: glyph width 10, left padding 15, icons off, and a limit of rows times item height.
 * columnCounts counts rows or separators per column from columnOf. No widget is involved, so the
 * tests run without a GUI.
 */
#include "columnarmenulayout.h"

#include <QtTest>

using namespace ColumnarMenuLayout;

namespace {
// Rows of the given text widths; a width of -1 stands for a separator.
Input makeInput(const QVector<int> &widths, int rowsPerColumn, int itemHeight = 20)
{
    Input input;
    for (int width : widths) {
        Entry entry;
        // A negative width marks a separator, which takes no text width.
        entry.separator = width < 0;
        entry.textWidth = width < 0 ? 0 : width;
        input.entries.append(entry);
    }
    input.itemHeight = itemHeight;
    // For example, 10 rows of 20 pixels give a 200-pixel limit.
    input.heightLimit = rowsPerColumn * itemHeight;
    input.glyphWidth = 10;
    input.disableIcon = true;
    input.leftPadding = 15;
    return input;
}

QVector<int> rows(int count, int width = 50)
{
    return QVector<int>(count, width);
}

QVector<int> columnCounts(const Result &result, const Input &input, bool separators)
{
    QVector<int> counts(result.columns, 0);
    for (int i = 0; i < input.entries.size(); ++i) {
        // Comparing with separators selects what is counted: false counts rows, true counts
        // separators.
        if (input.entries.at(i).separator == separators)
            ++counts[result.columnOf.at(i)];
    }
    return counts;
}
} // namespace

// The column layout of the columnar popup menu.
class TestColumnarMenuLayout : public QObject
{
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void separatorAfterFullColumnOpensTheNext();
    void columnWidthsFollowTheirOwnWidestText();
    void widthWithGlyphColumn();
    void lastColumnMinimumWidthFix();
    void emptyMenu();
    void heightLimitForSpace_data();
    void heightLimitForSpace();
};

void TestColumnarMenuLayout::columns_data()
{
    QTest::addColumn<QVector<int>>("widths");
    QTest::addColumn<int>("rowsPerColumn");
    QTest::addColumn<QVector<int>>("rowsInColumns");
    QTest::addColumn<int>("contentHeight");

    QVector<int> tenAndSeparator = rows(10);
    tenAndSeparator.insert(4, -1);
    // The separator adds one pixel, for a content height of 201, yet the tenth row stays in the
    // first column, so the 200-pixel limit is checked against rows only.
    QTest::newRow("10 rows and a separator in one column")
        << tenAndSeparator << 10 << QVector<int> { 10 } << 10 * 20 + 1;
    // Ten rows fit per column, so 25 rows split 10/10/5, and the content height is that of the
    // tallest column, 200.
    QTest::newRow("25 rows give 10/10/5") << rows(25) << 10 << QVector<int> { 10, 10, 5 } << 200;
    QTest::newRow("fewer rows than the limit") << rows(3) << 10 << QVector<int> { 3 } << 60;
    QTest::newRow("exactly one full column") << rows(10) << 10 << QVector<int> { 10 } << 200;
    QTest::newRow("one row more than a column") << rows(11) << 10 << QVector<int> { 10, 1 } << 200;
    QVector<int> trailing = rows(10);
    trailing.append(-1);
    // A separator after the last full column stays there rather than opening an empty column;
    // compare separatorAfterFullColumnOpensTheNext, where more rows follow it.
    QTest::newRow("trailing separator stays in the last column")
        << trailing << 10 << QVector<int> { 10 } << 10 * 20 + 1;
}

void TestColumnarMenuLayout::columns()
{
    QFETCH(QVector<int>, widths);
    QFETCH(int, rowsPerColumn);
    QFETCH(QVector<int>, rowsInColumns);
    QFETCH(int, contentHeight);
    const Input input = makeInput(widths, rowsPerColumn);
    const Result result = compute(input);
    QCOMPARE(result.columns, rowsInColumns.size());
    QCOMPARE(columnCounts(result, input, false), rowsInColumns);
    QCOMPARE(result.contentHeight, contentHeight);
    // The two extra pixels are the one-pixel border above and below, which is also why positions
    // start at (1, 1).
    QCOMPARE(result.menuHeight, contentHeight + 2);

    // Rows stack downwards from the border: a row advances by the row
    // height, a separator by one pixel.
    int expectedX = 1;
    int expectedY = 1;
    int column = 0;
    for (int i = 0; i < input.entries.size(); ++i) {
        // Columns are filled in order, so when columnOf changes, x moves on by the previous
        // column's width and y returns to the top border.
        if (result.columnOf.at(i) != column) {
            expectedX += result.columnsWidth.at(column);
            expectedY = 1;
            column = result.columnOf.at(i);
        }
        QCOMPARE(result.positions.at(i), QPoint(expectedX, expectedY));
        expectedY += input.entries.at(i).separator ? 1 : 20;
    }
}

// A separator right after the 10th row belongs to the second column: it is
// the first entry there, and that column still holds 10 rows.
void TestColumnarMenuLayout::separatorAfterFullColumnOpensTheNext()
{
    QVector<int> widths = rows(20);
    widths.insert(10, -1);
    const Input input = makeInput(widths, 10);
    const Result result = compute(input);
    QCOMPARE(result.columns, 2);
    QCOMPARE(result.columnOf.at(10), 1);
    // Heading column 1, the separator sits at y 1 and the row after it one pixel lower, at y 2.
    QCOMPARE(result.positions.at(10).y(), 1);
    QCOMPARE(result.positions.at(11).y(), 2);
    QCOMPARE(columnCounts(result, input, false), (QVector<int> { 10, 10 }));
}

void TestColumnarMenuLayout::columnWidthsFollowTheirOwnWidestText()
{
    QVector<int> widths = rows(25, 40);
    // With 10 rows per column, entries 0-9 form column 0, 10-19 column 1 and 20-24 column 2.
    widths[3] = 120; // column 0
    widths[15] = 70; // column 1
    widths[24] = 90; // column 2
    const Result result = compute(makeInput(widths, 10));
    // Icons disabled: widest text + glyph column + left padding.
    QCOMPARE(result.columnsWidth, (QVector<int> { 120 + 10 + 15, 70 + 10 + 15, 90 + 10 + 15 }));
    // 145 + 95 + 115 columns plus the two border pixels make 357.
    QCOMPARE(result.menuWidth, 145 + 95 + 115 + 2);
}

void TestColumnarMenuLayout::widthWithGlyphColumn()
{
    Input input = makeInput(rows(3, 100), 10);
    input.disableIcon = false;
    input.glyphWidth = 49;
    const Result result = compute(input);
    // With icons on, a column is the text width plus 1.2 glyph widths, without the padding term:
    // 100 + 58.8 truncated to 158.
    QCOMPARE(result.columnsWidth, (QVector<int> { int(100 + 1.2 * 49) }));
}

void TestColumnarMenuLayout::lastColumnMinimumWidthFix()
{
    Input input = makeInput(rows(15, 20), 10);
    input.minimumWidth = 200;
    // 15 rows make columns of 10 and 5, each 20 + 10 + 15 = 45 wide, and minimumWidth has no
    // effect; with lastColumnMinimumWidthFix set, the last column widens to 200 - 45 = 155 so that
    // the columns together reach the minimum.
    QCOMPARE(compute(input).columnsWidth, (QVector<int> { 45, 45 }));
    input.lastColumnMinimumWidthFix = true;
    QCOMPARE(compute(input).columnsWidth, (QVector<int> { 45, 155 }));
}

// A menu with no rows is a 102 x 2 frame.
void TestColumnarMenuLayout::emptyMenu()
{
    // With no entries, compute still returns one column, 100 wide.
    const Result result = compute(makeInput({}, 10));
    QCOMPARE(result.columnsWidth, QVector<int> { 100 });
    QCOMPARE(result.menuWidth, 102);
    QCOMPARE(result.menuHeight, 2);
}

void TestColumnarMenuLayout::heightLimitForSpace_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("itemHeight");
    QTest::addColumn<int>("limit");
    // The result is always a whole number of rows, but not the most that would fit (475 at 40
    // gives 400, not 440), and never less than one row, even for negative space.
    QTest::newRow("whole rows") << 475 << 40 << 400;
    QTest::newRow("exact") << 250 << 20 << 200;
    // Too little room still shows one row per column.
    QTest::newRow("no room for a row") << 60 << 40 << 40;
    QTest::newRow("below the screen") << -300 << 20 << 20;
}

void TestColumnarMenuLayout::heightLimitForSpace()
{
    QFETCH(int, space);
    QFETCH(int, itemHeight);
    QFETCH(int, limit);
    QCOMPARE(ColumnarMenuLayout::heightLimitForSpace(space, itemHeight), limit);
}

QTEST_GUILESS_MAIN(TestColumnarMenuLayout)
#include "tst_columnarmenulayout.moc"
