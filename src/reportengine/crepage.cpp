/*
 * Implements a page's item bookkeeping: building it with the shared no-image placeholder, freeing
 * what it owns, keeping items on the page after a resize, hit-testing and selection queries, and
 * copying the record thumbnails. The items list is in drawing order, so getObjectsList walks it
 * backwards to return the topmost holder first. setPageSize stores the new width and height before
 * calling moveToPage, because moveToPage measures overhangs against them.
 */
#include "crepage.h"

#include "cappsettings.h"
#include "crepageitem.h"
#include "knpaths.h"

namespace {

// "noimage.png" of the application's image folder.
QImage noImagePicture(const CDataFile *df)
{
    // The settings' data path is used when a data file, its settings and a non-empty path all
    // exist; otherwise it is the resource folder with a slash appended.
    const QString folder = df && df->settings && !df->settings->knDataPath.isEmpty()
        ? df->settings->knDataPath
        : KnPaths::resourceFolder() + QLatin1Char('/');
    // Pages are made often (every load of a card): the picture is read once
    // per folder and shared.
    static QString cachedPath;
    static QImage cached;
    const QString path = folder + QLatin1String("images/noimage.png");
    // Only one path is remembered, so switching folders back and forth rereads the file each time;
    // a missing file yields a null QImage, and that is cached as well.
    if (path != cachedPath) {
        cachedPath = path;
        cached = QImage(path);
    }
    return cached;
}

} // namespace

CREPage::CREPage(CStyle *drawStyle, CDataFile *df)
    : dataFile(df)
    , style(drawStyle)
{
    // This single entry is what fillContent hands to all-images items while no record thumbnails
    // are set.
    placeholderImages.append(noImagePicture(df));
}

CREPage::~CREPage()
{
    qDeleteAll(items);
    delete thumbnail;
}

void CREPage::setPageSize(const QSizeF &size)
{
    width = size.width();
    height = size.height();
    for (CREPageItem *item : qAsConst(items))
        moveToPage(item);
}

void CREPage::moveToPage(CREPageItem *item) const
{
    // Every check uses this rectangle as measured before any move, so two moves on one axis add
    // up. Example: page width 840, item left -10 and width 100 gives a single move of +10.
    const QRectF r = item->getBoundRect();
    if (r.left() < 0)
        item->move(-r.left(), 0);
    if (r.left() + r.width() > width)
        item->move(-(r.left() + r.width() - width), 0);
    if (r.top() < 0)
        item->move(0, -r.top());
    if (r.top() + r.height() > height)
        item->move(0, -(r.top() + r.height() - height));
}

void CREPage::getSelected(QList<CREPageItem *> &list, bool all) const
{
    list.clear();
    for (CREPageItem *item : items) {
        // Entries that are not holders are skipped.
        if (item->type == CREPageItem::TypeHolder && (all || item->selected))
            list.append(item);
    }
}

bool CREPage::getObjectsList(const QPointF &point, QList<CREPageItem *> &list) const
{
    list.clear();
    for (int i = items.size() - 1; i >= 0; --i) {
        CREPageItem *item = items.at(i);
        // The hit test uses the shape mapped by the transform rather than the bound rectangle, so
        // turned or non-rectangular holders are hit only inside their outline.
        if (item->type == CREPageItem::TypeHolder
            && item->transform.map(item->shape).contains(point))
            list.append(item);
    }
    return !list.isEmpty();
}

bool CREPage::getObjectsList(double x, double y, QList<CREPageItem *> &list) const
{
    return getObjectsList(QPointF(x, y), list);
}

void CREPage::unselectAll()
{
    for (CREPageItem *item : qAsConst(items)) {
        item->selected = false;
        // The content's flag is cleared too, so no content stays marked once its holder is
        // unselected.
        if (item->content)
            item->content->selected = false;
    }
}

void CREPage::setThumbImg(const QList<QImage *> &images)
{
    thumbImages.clear();
    for (const QImage *image : images) {
        // Null pointers are skipped, and the pictures are copied, so the caller keeps its own
        // images.
        if (image)
            thumbImages.append(*image);
    }
}

void CREPage::clearThumbImg()
{
    thumbImages.clear();
}
