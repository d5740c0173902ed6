/*
 * Paints the record grid's picture cells. paint finds the record through the row's first-cell
 * record id and fills the background and the selection colour. It then gathers the Icon pictures
 * of the column's field, or the storage's thumbnails when there are none, joins them with
 * composeStrip and draws the strip into the rectangle that stripTarget fits into the cell. The
 * painter is saved and restored around all of this, so the fills and the render hint stay within
 * the cell.
 */
#include "icondelegate.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cgriddelegate.h"
#include "cstorage.h"
#include "viewroles.h"

#include <QBrush>
#include <QPainter>

#include <cmath>

iconDelegate::iconDelegate(CDataFile *dataFile, CDataGrid *grid, CStorage *storage, QObject *parent)
    : QItemDelegate(parent)
    , m_dataFile(dataFile)
    , m_grid(grid)
    , m_storage(storage)
{
}

QSize iconDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(10, 10);
}

QImage iconDelegate::composeStrip(const QList<QImage> &pictures)
{
    if (pictures.isEmpty())
        return QImage();
    // One pixel between pictures plus one at each end. For pictures 20 and 30 wide, the width is 2
    // + 2 + 50 = 54.
    int width = pictures.size() + 2;
    int tallest = 0;
    for (const QImage &picture : pictures) {
        width += picture.width();
        tallest = qMax(tallest, picture.height());
    }
    QImage strip(width, tallest + 2, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 1;
    for (const QImage &picture : pictures) {
        // Each picture is centred on the tallest, with a one-pixel top margin. With tallest 30 and
        // a picture 20 high, y = 15 - 10 + 1 = 6.
        const int y = int(tallest * 0.5 - picture.height() * 0.5 + 1);
        painter.drawImage(x, y, picture);
        x += picture.width() + 1;
    }
    return strip;
}

QRect iconDelegate::stripTarget(const QSize &strip, const QRect &cell, Qt::Alignment alignment)
{
    if (strip.isEmpty())
        return QRect();
    const double w = cell.width();
    const double h = cell.height();
    // The smaller ratio fits the whole strip with its aspect kept. A 54 x 32 strip in a 108 x 40
    // cell scales by min(2, 1.25) = 1.25, which gives 67 x 40 and dy 0.
    const double scale = qMin(w / strip.width(), h / strip.height());
    const int dy = int(std::trunc((h - strip.height() * scale) / 2));
    const int fittedWidth = qMax(1, int(strip.width() * scale));
    const int fittedHeight = qMax(1, int(strip.height() * scale));
    const int x1 = cell.left();
    const int x2 = cell.right();
    const int bits = int(alignment);
    int x = x1 + 1;
    // Left wins over the other bits, and centring needs both centre bits. When no horizontal case
    // matches, the strip starts one pixel in.
    if (bits & Qt::AlignLeft)
        x = x1 + 1;
    else if ((bits & (Qt::AlignHCenter | Qt::AlignVCenter))
             == (Qt::AlignHCenter | Qt::AlignVCenter))
        x = x1 + 1 + (x2 - x1 + 3 - fittedWidth) / 2;
    else if (bits & Qt::AlignRight)
        x = x2 + 4 - fittedWidth;
    // The rectangle is two pixels smaller than the fit each way. A fit of 2 or less leaves it
    // empty, and paint then draws nothing.
    return QRect(x, cell.top() + 1 + dy, fittedWidth - 2, fittedHeight - 2);
}

void iconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    if (!m_grid || !m_dataFile)
        return;
    // The record id and the background come from the row's first cell, whatever column is painted.
    const QModelIndex first = index.sibling(index.row(), 0);
    bool ok = false;
    const int recordId = first.data(ViewRoles::RecordId).toInt(&ok);
    if (!ok)
        return;
    // An indexed look-up: the record list keeps a table from id to position.
    const int recordIndex = m_dataFile->getIndex(recordId);
    if (recordIndex < 0)
        return;

    painter->save();
    const QVariant background = first.data(ViewRoles::Background);
    QColor fill;
    if (background.userType() == QMetaType::QColor)
        fill = background.value<QColor>();
    else if (background.userType() == QMetaType::QBrush)
        fill = background.value<QBrush>().color();
    if (fill.isValid()) {
        if (m_dataFile->settings && m_dataFile->settings->style)
            fill = m_dataFile->settings->style->updateColor(fill);
        painter->fillRect(option.rect, fill);
    }
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, CGridDelegate::selectionColor(m_dataFile));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The Icon value of the column's own field (the header names the
    // field's index), or the first Icon value found from there.
    const CDataFile::slinedata *record = m_dataFile->doc.lines.at(recordIndex);
    bool hasField = false;
    const int field
        = index.model()->headerData(index.column(), Qt::Horizontal, Qt::UserRole).toInt(&hasField);
    QList<QImage> pictures;
    record->getListImages(hasField ? field : 1, CDataFile::TypeIcon, QString(), &pictures);
    // Storage thumbnails are looked up by record position, not by id.
    if (pictures.isEmpty() && m_storage)
        pictures = m_storage->getThumbImage(recordIndex);

    if (!pictures.isEmpty() && index.model()->columnCount() > 1) {
        const QImage strip = composeStrip(pictures);
        const Qt::Alignment alignment(index.data(ViewRoles::Alignment).toInt());
        const QRect target = stripTarget(strip.size(), option.rect, alignment);
        if (target.width() > 0 && target.height() > 0)
            painter->drawImage(target, strip);
    }
    painter->restore();
}
