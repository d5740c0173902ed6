/*
 * Lays out a popup menu's entries in columns as plain arithmetic. compute counts the non-separator
 * rows and sets rows per column from the height limit. It assigns entries to columns in order,
 * sizes each column by its widest text plus the glyph, and then places the entries downwards,
 * column after column. Separators are one pixel high and never count towards a column's rows.
 */
#include "columnarmenulayout.h"

#include <algorithm>
#include <cmath>

namespace ColumnarMenuLayout {

int heightLimitForSpace(int spaceBelow, int itemHeight)
{
    if (itemHeight <= 0)
        return 0;
    // Keeps a 50-pixel margin and rounds down to whole rows: with 455 pixels below and 40-pixel
    // rows, 405 is left, which gives 400.
    const int room = spaceBelow - 50;
    const int limit = room - room % itemHeight;
    // A screen too short for one row still shows one row per column.
    return std::max(limit, itemHeight);
}

namespace {
int columnWidth(const Input &input, int widest)
{
    if (input.disableIcon)
        return widest + input.glyphWidth + input.leftPadding;
    // With icons the glyph counts 1.2 times; without them it counts once, plus the left padding.
    return int(widest + 1.2 * input.glyphWidth);
}
} // namespace

Result compute(const Input &input)
{
    Result result;
    const int n = input.entries.size();
    const int itemHeight = std::max(1, input.itemHeight);
    int separators = 0;
    for (const Entry &entry : input.entries)
        separators += entry.separator ? 1 : 0;
    const int rows = n - separators;
    result.rowsPerColumn = std::max(1, input.heightLimit / itemHeight);
    const int perColumn = result.rowsPerColumn;
    int columns = int(std::ceil(float(rows) / float(perColumn)));

    // Either test puts every entry into one column; an empty menu gets zero columns.
    const bool oneColumn = n * itemHeight < input.heightLimit || columns <= 1;
    if (oneColumn)
        columns = n > 0 ? 1 : 0;
    result.columns = columns;

    // Assign the entries to columns.
    result.columnOf.resize(n);
    int column = 0;
    int rowsInColumn = 0;
    for (int i = 0; i < n; ++i) {
        const Entry &entry = input.entries.at(i);
        // After perColumn rows the next entry, separator or not, opens a new column. The last
        // column takes any overflow.
        if (!oneColumn && rowsInColumn == perColumn && column + 1 < columns) {
            ++column;
            rowsInColumn = 0;
        }
        result.columnOf[i] = column;
        if (!entry.separator)
            ++rowsInColumn;
    }

    // Column widths.
    if (n == 0) {
        // An empty menu still gets a width of 100 pixels.
        result.columnsWidth.append(100);
    } else {
        for (int k = 0; k < columns; ++k) {
            int widest = 0;
            for (int i = 0; i < n; ++i) {
                if (result.columnOf.at(i) == k && !input.entries.at(i).separator)
                    widest = std::max(widest, input.entries.at(i).textWidth);
            }
            result.columnsWidth.append(columnWidth(input, widest));
        }
        int sum = 0;
        for (int width : result.columnsWidth)
            sum += width;
        if (input.lastColumnMinimumWidthFix && !result.columnsWidth.isEmpty()
            && sum < input.minimumWidth)
            result.columnsWidth.last() += input.minimumWidth - sum;
    }

    // Positions: columns side by side, rows downwards, separators 1 px.
    result.positions.resize(n);
    int x = input.borderWidth;
    int y = input.borderWidth;
    int current = 0;
    for (int i = 0; i < n; ++i) {
        // Columns are assigned in increasing order, so adding each passed column's width to x
        // reaches the entry's column.
        while (result.columnOf.at(i) != current) {
            x += result.columnsWidth.at(current);
            y = input.borderWidth;
            ++current;
        }
        result.positions[i] = QPoint(x, y);
        y += input.entries.at(i).separator ? 1 : itemHeight;
    }

    result.contentHeight
        = oneColumn ? n * itemHeight - separators * (itemHeight - 1) : input.heightLimit;
    int sum = 0;
    for (int width : result.columnsWidth)
        sum += width;
    result.menuWidth = sum + 2 * input.borderWidth;
    result.menuHeight = result.contentHeight + 2 * input.borderWidth;
    return result;
}

} // namespace ColumnarMenuLayout
