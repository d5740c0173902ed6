#pragma once

#include "sdbfileext.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

// The parts of the database manager page that need no widget: reading a
// card's data, the card grid geometry and the scroll rules of the keyboard.
namespace DbManagerLogic {

// What the loading pass learns about one remembered database. Made on a
// pool thread: it holds no widget, icon or pixmap.
struct PreviewRead
{
    sDBFileExt entry; // sizeText filled too
};

// Reads the header of the database file at path and its size text. An
// unreadable file gives an entry with readable false, the path, the file's
// base name as its name and the default preview. Safe on any thread.
PreviewRead readPreview(const QString &path, const QString &defaultIcon);

// The name a card shows: the database name, or the file's name up to its
// last "." when the header could not be read or names nothing.
QString cardName(const sDBFileExt &entry);

// Geometry of the page for a width, a height and a number of cards.
struct PageLayout
{
    int perRow = 1; // cards per row, at least 1
    int rows = 0;
    int margin = 0; // left margin of the scroll area
    QRect scrollArea;
    QSize leftStrip;
    int containerHeight = 0;
};

constexpr int gridWidth = 272;
constexpr int gridHeight = 93;
constexpr int scrollBarRoom = 15;
constexpr int bandHeight = 95;
constexpr int topSpacer = 30;

PageLayout pageLayout(int width, int height, int cardCount);

// The scroll value that keeps the card reached by Down (Up) visible: r is
// the row number the list reports, firstColumn whether the selection is in
// the first column, value the current scroll value and viewHeight the height
// of the scroll area.
int scrollValueForDown(int r, bool firstColumn, int value, int viewHeight);
int scrollValueForUp(int r, bool firstColumn, int value, int viewHeight);

// Swaps elements a and b (a < b) as two moves: a to b, then b - 1 to a.
template<typename List> void swapByMoves(List &list, int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= list.size() || b >= list.size())
        return;
    if (a > b)
        std::swap(a, b);
    list.move(a, b);
    list.move(b - 1, a);
}

} // namespace DbManagerLogic
