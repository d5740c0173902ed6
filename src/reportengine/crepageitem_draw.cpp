/*
 * Paints one report page item into a QPainter, choosing the drawing by the item's type: holders,
 * pictures, plain and formatted text, paths, data fields, labels, record pictures, nested blocks,
 * picture strips and barcodes. draw() saves the painter, applies the item's transform, hands off
 * to one helper and restores the painter, so a helper may leave painter state changed. A CDrawMode
 * picks between design view (icons and placeholders), preview and data output, and a null mode
 * counts as design view. Barcodes and the picture strip are cached in the item and rebuilt only
 * when their inputs change. A file-wide depth counter limits blocks drawn inside blocks.
 */
#include "barcodepicture.h"
#include "cdrawmode.h"
#include "crepage.h"
#include "crepageitem.h"
#include "cstorage.h"
#include "cstyle.h"
#include "imagehelpers.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

namespace {

// Point sizes become pixel sizes by this factor wherever text is drawn with
// a pixel size.
double pixelFactor()
{
    // With no QGuiApplication instance the 1.3 branch is taken.
    return qGuiApp && qGuiApp->devicePixelRatio() == 2.0 ? 1.4 : 1.3;
}

// A copy of the font with pixel size trunc(factor x point size); fonts given
// in pixels keep their size.
QFont pixelSized(const QFont &font)
{
    QFont f = font;
    // Only point-sized fonts change, since pointSizeF() is -1 for a pixel-sized font. The integer
    // pointSize() is used and the result is at least 1; e.g. 12 pt gives int(1.3 x 12) = 15 px.
    if (font.pointSizeF() > 0)
        f.setPixelSize(qMax(1, int(pixelFactor() * font.pointSize())));
    return f;
}

// Blocks can hold block items; a block shown inside itself (a damaged file)
// must not recurse without end.
int blockDepth = 0;
// The counter is shared by every item. drawBlock raises it around each nested block draw and
// refuses to draw once it reaches 8, so at most 8 nested levels are painted.
constexpr int maxBlockDepth = 8;

} // namespace

// Kind 0 is a QR code and 1 to 10 go to barcodePicture. Any other kind yields a null QImage, which
// draws nothing.
QImage CREPageItem::drawBarcode(const QString &text, int kind, const QColor &colour)
{
    if (kind == 0)
        return getQrCode(text, colour);
    if (kind < 0 || kind > 10)
        return QImage();
    return barcodePicture(text, kind, colour);
}

QImage CREPageItem::getQrCode(const QString &text, const QColor &colour)
{
    return qrCodePicture(text, colour);
}

const QImage &CREPageItem::barcodeImage()
{
    // Making a symbol costs more than drawing it; pages are drawn again and
    // again with the same codes (the canvas, a report printed per record).
    if (barcodeCacheKind != barcodeKind || barcodeCacheColour != color.rgba()
        || barcodeCacheText != text) {
        // The cache key is text, kind and colour as RGBA. A null image from an unknown kind is
        // cached too, and the returned reference stays valid until the next rebuild.
        barcodeCache = drawBarcode(text, barcodeKind, color);
        barcodeCacheText = text;
        barcodeCacheKind = barcodeKind;
        barcodeCacheColour = color.rgba();
    }
    return barcodeCache;
}

void CREPageItem::draw(QPainter *painter, CDrawMode *drawMode, CStyle *style,
                       const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode,
                       bool renderBigFont)
{
    // Types outside TypeHolder..TypeBarcode are dropped before the painter is saved, so no save is
    // left without its restore.
    if (type < TypeHolder || type > TypeBarcode)
        return;
    painter->save();
    // The item's transform is applied before the painter's existing one, so everything below is
    // drawn in item coordinates, with (0,0) at the item's corner and boundSize as its extent.
    painter->setTransform(transform * painter->transform());
    QFont f = font;
    f.setStyleStrategy(QFont::PreferAntialias);
    // Big-font rendering only switches text antialiasing on; nothing here switches it off.
    if (renderBigFont)
        painter->setRenderHint(QPainter::TextAntialiasing, true);
    const double w = boundSize.width();
    const double h = boundSize.height();
    switch (type) {
    case TypeHolder:
        drawHolder(painter, drawMode, style, fastSearchParam, isSelMode);
        break;
    case TypeImage:
        if (!image.isNull())
            painter->drawImage(QRectF(0, 0, w, h), image);
        break;
    case TypeText: {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setFont(f);
        painter->setPen(QPen(color, 1));
        // The text is centred in the bound box with one pixel spare on each side; e.g. w=100, h=40
        // and a 60x20 text box give the rectangle (19, 9, 62, 22).
        const QRectF b = QFontMetricsF(f).boundingRect(QRectF(), alignment, text);
        painter->drawText(QRectF((w - b.width()) / 2 - 1, (h - b.height()) / 2 - 1, b.width() + 2,
                                 b.height() + 2),
                          alignment, text);
        break;
    }
    case TypePath:
        // The path is filled with the item colour. The outline is stroked only for a positive
        // width, truncated to whole pixels, with outlineStyle taken as a Qt::PenStyle value.
        painter->fillPath(shape, QBrush(color, Qt::SolidPattern));
        if (outlineWidth > 0) {
            painter->setPen(
                QPen(QBrush(outlineColor), int(outlineWidth), Qt::PenStyle(outlineStyle)));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(shape);
        }
        break;
    case TypeData:
        drawData(painter, drawMode, style, f, fastSearchParam, isSelMode);
        break;
    case TypeLabel:
        drawLabel(painter, drawMode, style, f);
        break;
    case TypeRecordImage:
        drawRecordImage(painter, drawMode, style);
        break;
    case TypeBlock:
        drawBlock(painter, drawMode, style);
        break;
    case TypeAllImages:
        drawAllImages(painter, drawMode, style);
        break;
    case TypeBarcode:
        // Smooth transformation lets the cached barcode picture be filtered when drawFitted scales
        // it.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawFitted(painter, barcodeImage());
        break;
    default:
        break;
    }
    // Restoring here also undoes what the helpers leave behind, such as drawFormattedText's scale
    // and drawHolder's clip.
    painter->restore();
}

void CREPageItem::drawHolder(QPainter *painter, CDrawMode *drawMode, CStyle *style,
                             const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode)
{
    // A holder without content (only a file can hold one) shows its outline
    // when boundaries are shown, nothing else.
    if (content) {
        // Content other than a path is clipped to the holder's shape, and path content is left
        // unclipped. The holder's text scale is handed to the content before it is drawn.
        if (content->type != TypePath)
            painter->setClipPath(shape, Qt::IntersectClip);
        content->textScale = textScale;
        // The content is drawn with renderBigFont false, whatever the holder itself was given.
        content->draw(painter, drawMode, style, fastSearchParam, isSelMode, false);
    }
    const bool framed = content && content->frameStyle != 0;
    const bool boundary = drawMode && !drawMode->data && drawMode->boundaries;
    if (!framed && !boundary)
        return;
    // Clipping is turned off first so the content's clip does not cut the outline.
    painter->setClipping(false);
    // A frame takes the content's frame colour. A bare boundary takes the style colour, or gray
    // when there is no style.
    QColor penColour = framed ? content->frameColor : (style ? style->color : QColor(Qt::gray));
    painter->setPen(QPen(penColour, 1, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
}

void CREPageItem::drawData(QPainter *painter, CDrawMode *drawMode, CStyle *style, const QFont &f,
                           const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode)
{
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(f);
    painter->setPen(QPen(color, 1, Qt::SolidLine));
    const double w = boundSize.width();
    const double h = boundSize.height();
    const bool preview = drawMode && drawMode->preview;
    const bool data = drawMode && drawMode->data;
    // Outside preview the formatted text is always laid out at six times its size. In preview the
    // value already in textScale stands.
    if (!preview)
        textScale = 6;
    // Design view draws the style's data-field icon at the corner and the text in the
    // 18-pixel-indented rest, using the pixel-sized font, which is then put back.
    if (!preview && !data) {
        if (style)
            painter->drawImage(QPointF(0, 0), style->images[CStyle::DataFieldIcon]);
        const QFont old = painter->font();
        painter->setFont(pixelSized(font));
        painter->drawText(QRectF(18, 0, w - 18, h), alignment | Qt::TextWordWrap, text);
        painter->setFont(old);
        return;
    }
    // drawMode is non-null here, since the design-view branch above returns otherwise. Plain text
    // keeps the right 18 pixels free but has no left indent.
    if (drawMode->plainText) {
        painter->drawText(QRectF(0, 0, w - 18, h), alignment | Qt::TextWordWrap, text);
        return;
    }
    drawFormattedText(painter, drawMode, f, fastSearchParam, isSelMode);
}

bool CREPageItem::highlights(const CDataFile::FILTERS_OP *fastSearchParam) const
{
    // With no search parameters every item counts as matching. Otherwise an item matches when its
    // fieldId is among the search texts, or when the search's field index is in range and names
    // this item's field.
    if (!fastSearchParam)
        return true;
    if (!fieldId.isEmpty() && fastSearchParam->texts.contains(fieldId))
        return true;
    const int k = fastSearchParam->fieldIndex;
    return dataFile && k >= 0 && k < dataFile->doc.docHeader.size()
        && dataFile->doc.docHeader.at(k).id == fieldId;
}

void CREPageItem::drawFormattedText(QPainter *painter, const CDrawMode *drawMode, const QFont &f,
                                    const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode)
{
    const double s = textScale;
    // A zero, negative or NaN scale draws nothing; the form !(s > 0) also catches NaN, which s <=
    // 0 would not.
    if (!(s > 0))
        return;
    const double w = boundSize.width();
    const double h = boundSize.height();
    QTextDocument doc;
    // The document is laid out s times larger and the painter later scaled by 1/s. For example,
    // w=100 and s=6 give a text width of 600 and a page int(8 + 600) = 608 wide and ten times the
    // scaled height tall.
    doc.setTextWidth(w * s);
    doc.setPageSize(QSizeF(int(8 + w * s), int(10 * h * s)));
    QFont g = f;
    // The font grows by the same factor: 10 pt at s=6 becomes 60 pt with pixel size int(1.3 x 60)
    // = 78. A pixel-sized font is multiplied directly, and each size stays at least 1.
    if (f.pointSizeF() > 0) {
        const int points = qMax(1, int(f.pointSize() * s));
        g.setPointSize(points);
        g.setPixelSize(qMax(1, int(pixelFactor() * points)));
    } else if (f.pixelSize() > 0) {
        g.setPixelSize(qMax(1, int(f.pixelSize() * s)));
    }
    doc.setDefaultFont(g);

    QString shown = text;
    QString basis = text;
    // When the document's properties hold both an Ignore diaeresis value and a searched string,
    // matches are sought in searchText instead of the shown text.
    if (dataFile && !dataFile->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !dataFile->doc.props.value(QStringLiteral("searchedString")).isEmpty())
        basis = searchText;
    if (drawMode->preview) {
        const QFontMetricsF metrics(g);
        const double cw = metrics.horizontalAdvance(QLatin1Char('.'));
        const double ch = metrics.lineSpacing();
        if (cw > 0 && ch > 0) {
            // Preview cuts the text to a rough capacity: the lines that fit, plus one, times the
            // '.' advances per line, plus 200. E.g. scaled height 120, line spacing 20, scaled
            // width 600 and dot width 5 give (6+1) x 120 + 200 = 1040 characters. Both strings are
            // cut alike so the highlight basis stays in step with the shown text. A negative
            // estimate leaves both whole.
            const int n = int((h * s / ch + 1) * (w * s / cw)) + 200;
            if (n >= 0) {
                shown = shown.left(n);
                basis = basis.left(n);
            }
        }
    }
    // Highlighting applies only in selection mode and only to items that highlights() accepts. The
    // background is passed as a fixed colour string.
    if (isSelMode && highlights(fastSearchParam))
        shown = CDataFile::addFilterSelectBackground(basis, dataFile, shown,
                                                     QStringLiteral("#F6CA29"));
    // As styleToHtml makes it: the record's text escaped, keeping only the
    // allowed formatting and pictures from the database's own places.
    richText.fill(doc, shown, g, color, alignment);
    // This scales back to item size, then shifts the drawing 4 scaled units up and left with a
    // clip rectangle 4 units larger. Only the translation is undone here; the scale is left for
    // draw() to restore.
    painter->scale(1 / s, 1 / s);
    painter->translate(-4, -4);
    doc.drawContents(painter, QRectF(0, 0, int(w * s) + 4, int(h * s) + 4));
    painter->translate(4, 4);
}

void CREPageItem::drawLabel(QPainter *painter, CDrawMode *drawMode, CStyle *style, const QFont &f)
{
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(f);
    painter->setPen(QPen(color, 1, Qt::SolidLine));
    const double w = boundSize.width();
    const double h = boundSize.height();
    const int flags = alignment | Qt::TextWordWrap;
    const bool shownAsText = drawMode && (drawMode->preview || drawMode->data);
    // Free text, preview and data output show the label's text itself in the pixel-sized font.
    // Free text is inset 2 pixels with 3 off the width and height; otherwise the text starts 1
    // pixel in from the left and uses the full height.
    if (isFreeText || shownAsText) {
        const QFont old = painter->font();
        painter->setFont(pixelSized(font));
        const QRectF box = isFreeText ? QRectF(2, 2, w - 3, h - 3) : QRectF(1, 0, w - 2, h);
        painter->drawText(box, flags, text);
        painter->setFont(old);
        return;
    }
    // Design view for a normal label draws the style icon at the corner and the text after the
    // 18-pixel icon column.
    if (style)
        painter->drawImage(QPointF(0, 0), style->images[CStyle::LabelIcon]);
    painter->drawText(QRectF(18, 0, w - 18, h), flags, text);
}

QRectF CREPageItem::fittedTarget(const QSize &pictureSize) const
{
    // A picture with no pixels gives an empty rectangle, which callers treat as nothing to draw.
    if (pictureSize.width() < 1 || pictureSize.height() < 1)
        return QRectF();
    const double w = boundSize.width();
    int ox = 0;
    int oy = 0;
    const double s = calcFitScale(pictureSize.width(), pictureSize.height(), int(w),
                                  int(boundSize.height()), ox, oy);
    // The scale from calcFitScale is applied to the picture size, with each side at least 1 pixel;
    // e.g. 200x100 at 0.5 gives 100x50.
    const int dw = qMax(1, int(pictureSize.width() * s));
    const int dh = qMax(1, int(pictureSize.height() * s));
    // Alignment sets the horizontal place, always at the top: 1 is left, 2 is flush right (w=300
    // puts that 100x50 picture at x=200), and 4 uses the x offset from calcFitScale. Any other
    // value yields an empty rectangle, so the picture is not drawn.
    if (alignment == 1)
        return QRectF(0, 0, dw, dh);
    if (alignment == 2)
        return QRectF(int(w - dw), 0, dw, dh);
    if (alignment == 4)
        return QRectF(ox, 0, dw, dh);
    return QRectF();
}

void CREPageItem::drawFitted(QPainter *painter, const QImage &picture) const
{
    if (picture.isNull())
        return;
    const QRectF target = fittedTarget(picture.size());
    if (!target.isEmpty())
        painter->drawImage(target, picture);
}

void CREPageItem::drawScreenRecordImage(QPainter *painter, CStorage *storage)
{
    // Placed exactly as the whole picture would be; only the pixels drawn
    // come from a picture no larger than the device needs.
    const QSize full = storage->getImageFullSize(imageId);
    QRectF target;
    // fitMode 1 fits the full-size picture and 0 uses it at natural size from the origin. Any
    // other mode, or an invalid size, draws nothing.
    if (fitMode == 1)
        target = fittedTarget(full);
    else if (fitMode == 0 && full.isValid())
        target = QRectF(QPointF(0, 0), QSizeF(full));
    if (target.isEmpty())
        return;
    // The size asked of storage is the target as mapped onto the device, times the device pixel
    // ratio, rounded up and at least 1x1. E.g. a 100x50 target under a 2x painter scale on a 1.5
    // ratio asks for 300x150 pixels.
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRectF onDevice = painter->combinedTransform().mapRect(target);
    const QSize drawn(qCeil(onDevice.width() * ratio), qCeil(onDevice.height() * ratio));
    const QImage picture = storage->getScreenImage(imageId, drawn.expandedTo(QSize(1, 1)));
    if (!picture.isNull())
        painter->drawImage(target, picture);
}

void CREPageItem::drawRecordImage(QPainter *painter, CDrawMode *drawMode, CStyle *style)
{
    painter->setFont(QFont(QStringLiteral("Arial"), 36));
    painter->setPen(QPen(QColor(50, 50, 50), 1, Qt::SolidLine));
    const bool data = drawMode && drawMode->data;
    QImage picture;
    // Design view uses the style's placeholder picture. Data output uses the stored picture for
    // imageId; a negative id or missing storage leaves the picture null.
    if (!data) {
        if (style)
            picture = style->images[CStyle::RecordImage];
    } else if (imageId >= 0 && drawMode->dataFile && drawMode->dataFile->storage) {
        // Screen pictures take the separate path that asks storage for a device-sized picture, and
        // they skip the placement below.
        if (drawMode->screenPictures) {
            drawScreenRecordImage(painter, drawMode->dataFile->storage);
            return;
        }
        const QImage *stored = drawMode->dataFile->storage->getImage(imageId);
        if (stored)
            picture = *stored;
    }
    // fitMode 1 fits the picture and 0 draws it unscaled at the origin; other values draw nothing.
    if (fitMode == 1)
        drawFitted(painter, picture);
    else if (fitMode == 0 && !picture.isNull())
        painter->drawImage(QPointF(0, 0), picture);
    // In design view the item's index is shown one-based over the placeholder.
    if (!data)
        painter->drawText(QRectF(0, 0, boundSize.width(), boundSize.height()),
                          QString::number(index + 1), QTextOption());
}

void CREPageItem::drawBlock(QPainter *painter, CDrawMode *drawMode, CStyle *style)
{
    const bool data = drawMode && drawMode->data;
    // A block is drawn only if it is present, has a non-negative index and is below the nesting
    // limit. Before either kind of drawing it gets this item's record index and page number and
    // prefills its data.
    const bool drawable = block && index >= 0 && blockDepth < maxBlockDepth;
    if (drawable) {
        block->recordIndex = recordIndex;
        block->pageNumber = pageNumber;
        block->prefillData();
    }
    // Data output draws just the block's content, with no frame or label.
    if (data) {
        if (drawable) {
            // The depth counter brackets the nested draw, so a block that reaches itself stops at
            // the limit.
            ++blockDepth;
            block->draw(painter, drawMode, style, false, true);
            --blockDepth;
        }
        return;
    }
    painter->setPen(QPen(QColor(50, 50, 50), 0, Qt::SolidLine));
    const QRectF box(0, 0, boundSize.width(), boundSize.height());
    // Design view draws the block as a plain-text preview with boundaries. When the block cannot
    // be drawn, a stored thumbnail is shown at 0.8 opacity instead.
    if (drawable) {
        CDrawMode blockMode;
        blockMode.preview = true;
        blockMode.plainText = true;
        blockMode.boundaries = true;
        ++blockDepth;
        block->draw(painter, &blockMode, style, false, true);
        --blockDepth;
    } else if (blockThumb && !blockThumb->isNull()) {
        painter->setOpacity(0.8);
        painter->drawImage(box, *blockThumb);
        painter->setOpacity(1.0);
    }
    painter->setFont(QFont(QStringLiteral("Arial"), 24));
    painter->setPen(QPen(QColor(50, 50, 50), 0, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    // The outline rectangle is drawn only when the item has no frame style. The label #n shows
    // blockNumber one-based.
    if (frameStyle == 0)
        painter->drawRect(box);
    painter->drawText(box, QLatin1Char('#') + QString::number(blockNumber + 1), QTextOption());
}

// The record's pictures side by side, centred on one line, one pixel apart
// and with a one-pixel margin.
const QImage &CREPageItem::allImagesPicture(const QList<QImage> &list)
{
    // Each picture's cacheKey identifies it, so the strip is rebuilt only when the list's pictures
    // or their order change.
    QVector<qint64> keys;
    keys.reserve(list.size());
    for (const QImage &im : list)
        keys << im.cacheKey();
    if (keys == stripCacheKeys && !stripCache.isNull())
        return stripCache;
    int sumWidth = 0;
    int maxHeight = 0;
    for (const QImage &im : list) {
        sumWidth += im.width();
        maxHeight = qMax(maxHeight, im.height());
    }
    // The width is the sum of widths plus one pixel per picture and two for the margins. E.g.
    // 40x30 and 60x20 give 104x32, with the first at (1,1) and the second at (42,6), centred
    // vertically. An empty list gives a 2x2 transparent picture.
    QImage picture(sumWidth + list.size() + 2, maxHeight + 2, QImage::Format_ARGB32);
    // Filling with 0 makes the background fully transparent in ARGB32.
    picture.fill(0);
    {
        // The painter lives in its own scope so it has finished before the picture is stored.
        QPainter p(&picture);
        int x = 1;
        for (const QImage &im : list) {
            p.drawImage(QPoint(x, int(maxHeight / 2.0 - im.height() / 2.0 + 1)), im);
            x += im.width() + 1;
        }
    }
    stripCache = picture;
    stripCacheKeys = keys;
    return stripCache;
}

void CREPageItem::drawAllImages(QPainter *painter, CDrawMode *drawMode, CStyle *style)
{
    painter->setFont(QFont(QStringLiteral("Arial"), 36));
    painter->setPen(QPen(QColor(50, 50, 50), 1, Qt::SolidLine));
    const bool data = drawMode && drawMode->data;
    QImage picture;
    if (!data) {
        if (style)
            picture = style->images[CStyle::RecordImage];
    } else if (thumbList && recordIndex != -1 && !thumbList->isEmpty()) {
        const QList<QImage> &list = *thumbList;
        if (imageNumber >= 1) {
            picture = list.at(qMin(imageNumber, list.size()) - 1);
        } else {
            picture = allImagesPicture(list);
        }
    }
    if (fitMode == 1)
        drawFitted(painter, picture);
    else if (fitMode == 0 && !picture.isNull())
        painter->drawImage(QPointF(0, 0), picture);
}
