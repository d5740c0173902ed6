#pragma once

#include <QPoint>
#include <QVector>

// The column layout of a columnar popup menu, as a pure function of its
// entries and sizes so that it can be checked without showing a menu.
namespace ColumnarMenuLayout {

struct Entry
{
    bool separator = false;
    int textWidth = 0; // width of the row text in the row's font
};

struct Input
{
    QVector<Entry> entries;
    int itemHeight = 40;
    int heightLimit = 400; // whole rows; at least one row
    int borderWidth = 1;
    int glyphWidth = 0; // the glyph column of the first entry's row
    bool disableIcon = false;
    int leftPadding = 15;
    int minimumWidth = 0; // the menu's minimum width
    bool lastColumnMinimumWidthFix = false;
};

struct Result
{
    int rowsPerColumn = 0;
    int columns = 0;
    QVector<int> columnOf; // per entry
    QVector<QPoint> positions; // per entry, inside the menu
    QVector<int> columnsWidth;
    int contentHeight = 0; // without the border
    int menuWidth = 0; // with the border
    int menuHeight = 0; // with the border
};

// Rows go to columns in order; a column takes rowsPerColumn rows and the
// separators met before its last row (a separator right after a full
// column opens the next one). A menu that fits one column holds every
// entry in it. Separators are 1 pixel high.
Result compute(const Input &input);

// The height limit for a menu whose reference point leaves spaceBelow
// pixels to the bottom of the screen: whole rows in spaceBelow - 50, at
// least one row.
int heightLimitForSpace(int spaceBelow, int itemHeight);

} // namespace ColumnarMenuLayout
