/*
 * Adds items to the current page and creates new blocks and pages. Each item added is a content
 * item wrapped in a new holder by placeNewItem, which maps the drop position from viewport pixels
 * to page units, keeps the item inside the page's right and bottom edges and appends the holder to
 * the page; callers get the content item back. The item adders return null when there is no
 * current page.
 */
#include "creportpe.h"

#include "crepage.h"
#include "crepageitem.h"
#include "imagehelpers.h"
#include "reportenginelog.h"

#include <QFontMetrics>
#include <QPainterPath>

namespace {

// Side of a fitted size: truncated, at least 1.
int fittedSide(double side, double scale)
{
    return qMax(1, int(side * scale));
}

} // namespace

CREPageItem *CReportPE::placeNewItem(CREPageItem *content, const QPoint &pos, QSizeF size)
{
    // The inverse of the view transform turns viewport pixels into page units.
    const QPointF p = calcDocViewTransform().inverted().map(QPointF(pos));
    auto *holder = new CREPageItem(dataFile);
    holder->type = CREPageItem::TypeHolder;
    holder->fixedContent = true;
    holder->content = content;
    // Holder and content point at each other.
    content->holder = holder;
    QPainterPath path;
    path.addRect(0, 0, size.width(), size.height());
    holder->setShape(path);
    holder->setBoundSize(size);
    content->setBoundSize(size);
    double x = p.x();
    double y = p.y();
    // Example: on a page 840 wide, an item 100 wide dropped at x 800 moves to x 739, one unit
    // inside the right edge.
    if (x + size.width() + 1 > currentPage->width)
        x = currentPage->width - size.width() - 1;
    if (y + size.height() + 1 > currentPage->height)
        y = currentPage->height - size.height() - 1;
    insertionPoint = QPointF(x, y);
    holder->move(x, y);
    currentPage->moveToPage(holder);
    currentPage->items.append(holder);
    viewport()->update();
    return content;
}

CREPageItem *CReportPE::addDataItem(const QString &text, const QPoint &pos, const QSize &objSz)
{
    qCDebug(lcReportEngine) << "CReportPE::addDataItem(QString, QPoint, QSize)" << pos << objSz;
    if (!currentPage)
        return nullptr;
    auto *content = new CREPageItem(dataFile);
    content->type = CREPageItem::TypeData;
    content->setText(text);
    content->font.setFamily(QStringLiteral("Arial"));
    return placeNewItem(content, pos, QSizeF(objSz));
}

CREPageItem *CReportPE::addTextItem(const QString &text, const QPoint &pos)
{
    if (!currentPage)
        return nullptr;
    auto *content = new CREPageItem(dataFile);
    content->type = CREPageItem::TypeText;
    content->font = QFont(QStringLiteral("Arial"), 48);
    content->color = QColor(88, 88, 88);
    content->setText(text);
    // The item is sized to the text's bounding rectangle in the 48-point font plus 2 units each
    // way.
    const QRect b = QFontMetrics(content->font).boundingRect(text);
    return placeNewItem(content, pos, QSizeF(b.width() + 2, b.height() + 2));
}

CREPageItem *CReportPE::addImageItem(QImage &img, const QPoint &pos)
{
    if (img.isNull() || !currentPage)
        return nullptr;
    const int longer = qMax(img.width(), img.height());
    // img is a reference, so the caller's image is replaced too. Example: 2048 x 1536 gives a
    // factor of 2 and 1024 x 768.
    if (longer > 1024) {
        const double f = longer / 1024.0;
        img = img.scaled(qMax(1, int(img.width() / f)), qMax(1, int(img.height() / f)),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    int ox = 0;
    int oy = 0;
    // The item size is the image scaled by calcFitScale against a quarter of the page's width and
    // height.
    const double s = calcFitScale(img.width(), img.height(), int(currentPage->width / 4),
                                  int(currentPage->height / 4), ox, oy);
    auto *content = new CREPageItem(dataFile);
    content->type = CREPageItem::TypeImage;
    content->image = img;
    return placeNewItem(content, pos,
                        QSizeF(fittedSide(img.width(), s), fittedSide(img.height(), s)));
}

CREPageItem *CReportPE::addBlockItem(CREPage *block, const QPoint &pos)
{
    if (!block || !currentPage)
        return nullptr;
    QSizeF size(int(block->width), int(block->height));
    // Blocks that reach the page size less one unit are scaled down with calcFitScale; smaller
    // blocks keep their truncated size.
    if (size.width() >= currentPage->width - 1 || size.height() >= currentPage->height - 1) {
        int ox = 0;
        int oy = 0;
        const double s
            = calcFitScale(int(block->width), int(block->height), int(currentPage->width - 1),
                           int(currentPage->height - 1), ox, oy);
        size = QSizeF(fittedSide(block->width, s), fittedSide(block->height, s));
    }
    // The new block item is numbered after the block items already on the page, so it comes last
    // when they are numbered 0..n-1.
    int number = 0;
    for (const CREPageItem *item : qAsConst(currentPage->items))
        if (item->content && item->content->type == CREPageItem::TypeBlock)
            ++number;
    auto *content = new CREPageItem(dataFile);
    content->type = CREPageItem::TypeBlock;
    content->blockNumber = number;
    // indexOf gives -1 for a block not in this document's list.
    content->index = blocks.indexOf(block);
    content->block = block;
    content->blockThumb = block->thumbnail;
    content->fieldId = block->referenceKey();
    return placeNewItem(content, pos, size);
}

CREPage *CReportPE::addBlock(const QSizeF &size, const QString &name)
{
    auto *block = new CREPage(&drawStyle, dataFile);
    block->width = size.width();
    block->height = size.height();
    block->name = name;
    blocks.append(block);
    // Each block made here gets the next serial of the document.
    registerBlock(block);
    return block;
}

CREPage *CReportPE::addPage(const QSizeF &size, const QString &name)
{
    auto *page = new CREPage(&drawStyle, dataFile);
    page->width = size.width();
    page->height = size.height();
    page->name = name;
    // With no group yet a first one is created; pages added here always go into group 0.
    if (pageGroups.isEmpty())
        pageGroups.append(new QList<CREPage *>);
    pageGroups.first()->append(page);
    return page;
}
