/*
 * Fills content items from a record and paints pages and thumbnails. prefillData looks up the
 * record at recordIndex and passes each content to fillContent, which picks by content type what
 * to set: text, an image id, or a pointer to the page's thumbnail list. The fitted draw builds a
 * transform that scales and centres the page into a rectangle, then calls the unit draw, which
 * paints the paper, background, grid and items clipped to the page. generateThumbnail renders
 * through the fitted draw, and hasDrawableSize guards every drawing path.
 */
#include "cdrawmode.h"
#include "crepage.h"
#include "crepageitem.h"
#include "imagehelpers.h"
#include "reportgeometry.h"

#include <QDate>
#include <QPainter>

#include <cmath>

namespace {

void fillContent(CREPage *page, CREPageItem *c, CDataFile *df, CDataFile::slinedata *rec)
{
    switch (c->type) {
    case CREPageItem::TypeData: {
        // On the default card the database's title field replaces the item's own field; the bounds
        // check below covers both cases.
        const int k
            = page->titleOnDefaultCard ? df->doc.titleField : df->indexByFieldID(c->fieldId);
        if (k >= 0 && k < df->doc.docHeader.size())
            c->setText(df->fieldToText(rec, k, true, false));
        break;
    }
    case CREPageItem::TypeLabel:
        if (c->fieldId == QLatin1String("#pagenumber")) {
            c->setText(QString::number(page->pageNumber));
        } else if (c->fieldId == QLatin1String("#date")) {
            c->setText(QDate::currentDate().toString(df->doc.dateFormat));
        } else if (c->fieldId == QLatin1String("#dbname")) {
            c->setText(df->doc.docName);
        } else {
            // Any other label shows the title of the named field; an unknown identifier leaves the
            // text as it was.
            const int k = df->indexByFieldID(c->fieldId);
            if (k >= 0)
                c->setText(df->doc.docHeader.at(k).title);
        }
        break;
    case CREPageItem::TypeRecordImage: {
        const int k = df->indexByFieldID(c->fieldId);
        // Reset first, so an item whose field or index does not resolve shows no picture rather
        // than the previous record's.
        c->imageId = -1;
        if (k < 0 || df->doc.docHeader.at(k).type != CDataFile::TypeImageList)
            break;
        const QList<idNameImg> refs = rec->getListIdNameImg(k, QString());
        // index picks the n-th image of the field: index 2 with three references takes the third
        // id, while with two references imageId stays -1.
        if (c->index >= 0 && c->index < refs.size())
            c->imageId = refs.at(c->index).id;
        break;
    }
    case CREPageItem::TypeAllImages: {
        const int k = df->indexByFieldID(c->fieldId);
        if (k < 0 || df->doc.docHeader.at(k).type != CDataFile::TypeIcon) {
            c->recordIndex = -1;
            break;
        }
        c->recordIndex = page->recordIndex;
        // Points at a member list of the page, so a later setThumbImg or clearThumbImg is seen
        // without refilling.
        c->thumbList = page->thumbImages.isEmpty() ? &page->placeholderImages : &page->thumbImages;
        break;
    }
    case CREPageItem::TypeBarcode: {
        const int k = df->indexByFieldID(c->fieldId);
        if (k >= 0)
            c->setText(df->fieldToText(rec, k, true, false));
        break;
    }
    default:
        break;
    }
}

bool finiteSide(double v)
{
    // Rejects NaN, both infinities and any side below one unit.
    return std::isfinite(v) && v >= 1.0;
}

} // namespace

bool CREPage::hasDrawableSize() const
{
    return finiteSide(width) && finiteSide(height);
}

void CREPage::prefillData()
{
    if (recordIndex < 0 || items.isEmpty() || !dataFile)
        return;
    // A record index past the last record fills nothing.
    if (recordIndex >= dataFile->doc.lines.size())
        return;
    CDataFile::slinedata *rec = dataFile->doc.lines.at(recordIndex);
    for (CREPageItem *item : qAsConst(items)) {
        if (item->content)
            fillContent(this, item->content, dataFile, rec);
    }
}

void CREPage::draw(QPainter *painter, CDrawMode *drawMode, CStyle *drawStyle, bool drawPaper,
                   bool renderBigFont)
{
    if (!hasDrawableSize())
        return;
    const double w = width;
    const double h = height;
    painter->save();
    if (drawPaper) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        painter->drawRect(QRectF(0, 0, w, h));
    }
    painter->setBrush(Qt::NoBrush);
    if (bgMode != -1) {
        // bgMode 2 stretches the image over the page and 1 draws it at natural size from the
        // top-left; a null image or any other mode fills the colour instead.
        if (bgImage.isNull() || (bgMode != 1 && bgMode != 2))
            painter->fillRect(QRectF(0, 0, w, h), bgColor);
        else if (bgMode == 2)
            painter->drawImage(QRectF(0, 0, w, h), bgImage);
        else
            painter->drawImage(QPointF(0, 0), bgImage);
    }
    const double gx = drawMode ? drawMode->gridX : 0;
    const double gy = drawMode ? drawMode->gridY : 0;
    // The grid is drawn only when both steps exceed one unit. Example: gridX 20 on a width of 840
    // draws vertical lines at 20, 40, up to 820, which is 41 lines.
    if (gx > 1 && gy > 1) {
        painter->setPen(QPen(QColor(222, 222, 222)));
        for (double y = gy; y < h; y += gy)
            painter->drawLine(QPointF(0, y), QPointF(w, y));
        for (double x = gx; x < w; x += gx)
            painter->drawLine(QPointF(x, 0), QPointF(x, h));
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The clip rectangle truncates the sides to whole units.
    painter->setClipRect(QRect(0, 0, int(w), int(h)));
    for (CREPageItem *item : qAsConst(items)) {
        // Each item takes the page's text scale just before it is drawn.
        item->textScale = textScale;
        item->draw(painter, drawMode, drawStyle, searchElement, selMode, renderBigFont);
    }
    painter->restore();
}

void CREPage::draw(QPainter *painter, const QRectF &rect, CDrawMode *drawMode, CStyle *drawStyle,
                   bool drawPaper, bool renderBigFont)
{
    if (!hasDrawableSize())
        return;
    // The smaller ratio makes the whole page fit. Example: rect 256 x 256 and page 840 x 1188 give
    // s ≈ 0.2155, a drawn width of about 181 and ox ≈ 37.5.
    const double s = qMin(rect.width() / width, rect.height() / height);
    // An empty or inverted rect gives a zero, negative or non-finite scale, and then nothing is
    // drawn.
    if (!std::isfinite(s) || s <= 0)
        return;
    const double ox = cround((rect.width() - width * s) / 2, 5);
    const double oy = cround((rect.height() - height * s) / 2, 5);
    QTransform t;
    t.translate(rect.x(), rect.y());
    t.translate(ox, oy);
    t.scale(s, s);
    // Set before save(), so the hint stays on the painter after restore().
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->save();
    // Replaces any transform already on the painter, which is why rect is taken in device
    // coordinates.
    painter->setTransform(t, false);
    draw(painter, drawMode, drawStyle, drawPaper, renderBigFont);
    painter->restore();
}

void CREPage::generateThumbnail(bool frame)
{
    // Block items keep a pointer to their block's thumbnail: the object stays
    // for the page's life and only its picture changes.
    if (!hasDrawableSize()) {
        if (thumbnail)
            *thumbnail = QImage();
        return;
    }
    int ox = 0;
    int oy = 0;
    const double s = calcFitScale(int(width), int(height), 256, 256, ox, oy);
    // Each side is truncated and kept at least one pixel.
    const QSize size(qMax(1, int(width * s)), qMax(1, int(height * s)));
    // The object is reused, and new pixels are made only when the size changes.
    if (!thumbnail)
        thumbnail = new QImage(size, QImage::Format_ARGB32);
    else if (thumbnail->size() != size)
        *thumbnail = QImage(size, QImage::Format_ARGB32);
    // A freshly made ARGB32 picture holds undefined pixels, so it is painted white first.
    thumbnail->fill(Qt::white);
    CDrawMode mode;
    mode.preview = true;
    mode.boundaries = true;
    QPainter painter(thumbnail);
    draw(&painter, QRectF(0, 0, size.width(), size.height()), &mode, style, true, false);
    if (frame) {
        // Resetting the transform puts the frame in pixel coordinates; the one-pixel inset keeps
        // the right and bottom edges of the cosmetic pen inside the picture.
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
}

void CREPage::drawTrackers(QPainter *painter, CDrawMode *drawMode, CStyle *drawStyle,
                           QList<CREPageItem *> &list)
{
    // frameOnly is false, so each tracker is drawn in full whatever the mode's boundaries flag.
    for (CREPageItem *item : qAsConst(list))
        item->drawTracker(painter, drawMode, drawStyle, false);
}
