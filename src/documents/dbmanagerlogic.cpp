/*
 * Computes the widget-free parts of the database manager page: one card's header data and size
 * text, the grid geometry for a page size and card count, and the scroll value that keeps the card
 * reached by Up or Down in view.
 */
#include "dbmanagerlogic.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>

namespace DbManagerLogic {

PreviewRead readPreview(const QString &path, const QString &defaultIcon)
{
    PreviewRead read;
    read.entry.path = path;
    // The load result becomes readable; the entry is marked loaded either way, so a failed read is
    // not tried again.
    read.entry.readable = CDataFile::loadDBPreview(path, read.entry, defaultIcon);
    read.entry.loaded = true;
    if (!read.entry.readable) {
        read.entry.path = path;
        // A header that gave no icon gets the default picture, unless no default path was given.
        if (read.entry.icon.isNull() && !defaultIcon.isEmpty())
            read.entry.icon = QImage(defaultIcon);
    }
    read.entry.sizeText = CDataFile::calcDbSize(path);
    return read;
}

QString cardName(const sDBFileExt &entry)
{
    if (entry.readable && !entry.docName.isEmpty())
        return entry.docName;
    return QFileInfo(entry.path).completeBaseName();
}

PageLayout pageLayout(int width, int height, int cardCount)
{
    PageLayout layout;
    const int usable = width - scrollBarRoom;
    // A page narrower than one card still shows one card per row.
    layout.perRow = std::max(1, usable / gridWidth);
    layout.rows = (cardCount + layout.perRow - 1) / layout.perRow;
    // Example: width 1000 with 10 cards gives usable 985, 3 per row, 4 rows, spare 985 % 272 =
    // 169, margin 82 and container height 4 * 93 + 30 = 402; with 2 cards the spare is 985 - 544 =
    // 441, so the cards are centred.
    const int spare
        = layout.perRow < cardCount ? usable % gridWidth : usable - gridWidth * cardCount;
    layout.margin = std::max(0, (spare - 5) / 2);
    layout.scrollArea = QRect(layout.margin, 0, width - layout.margin, height - bandHeight);
    layout.leftStrip = QSize(layout.margin + 10, layout.scrollArea.height());
    layout.containerHeight = layout.rows * gridHeight + topSpacer;
    return layout;
}

int scrollValueForDown(int r, bool firstColumn, int value, int viewHeight)
{
    const int f = firstColumn ? 1 : 0;
    if (r * gridHeight < value)
        return r * gridHeight;
    // Example: r 5, not first column, value 200, height 300: 465 is not above the view, bottom = 6
    // * 93 - 300 = 258 > 200, so the result is 278.
    const int bottom = (r + f + 1) * gridHeight - viewHeight;
    return bottom > value ? bottom + 20 : value;
}

int scrollValueForUp(int r, bool firstColumn, int value, int viewHeight)
{
    const int f = firstColumn ? 1 : 0;
    // Example: r 3, not first column, value 200, height 300: top 93, bottom 186 stays inside 500,
    // and 93 < 200, so the result is 93.
    const int top = (r + f - 2) * gridHeight;
    const int bottom = top + gridHeight;
    if (bottom > value + viewHeight)
        return bottom - viewHeight + 20;
    return top < value ? top : value;
}

} // namespace DbManagerLogic
