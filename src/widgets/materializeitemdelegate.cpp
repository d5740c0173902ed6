/*
 * Paints each list tile as a blurred drop shadow, then the standard item, then a title in the tile
 * font and a 55 x 55 preview at the right. Shadows depend only on width, height and font height,
 * so they are built by shadowImage and kept in a small per-delegate cache. The cache is cleared
 * whole when it fills.
 */
#include "materializeitemdelegate.h"

#include <QPainter>

// Exported by QtWidgets, declared only in its private headers.
QT_BEGIN_NAMESPACE
Q_WIDGETS_EXPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality,
                                   bool alphaOnly, int transposed = 0);
QT_END_NAMESPACE

namespace {

const int kMaxCachedShadows = 32;

} // namespace

QImage MaterializeItemDelegate::shadowImage(int width, int height, int fontHeight)
{
    // The image is 20 pixels larger on each side than the card, so the blur radius of 30 has room
    // to fade out.
    const QSize size(width + 40, height + fontHeight + 40);
    QImage card(size, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    {
        QPainter painter(&card);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode writes the white card straight into the transparent image; the card's height
        // grows with the font height to cover the title line.
        painter.fillRect(17, 17, width + 6, height + 3 + int(1.2 * fontHeight + 3), Qt::white);
    }
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        qt_blurImage(&painter, card, 30, false, true);
    }
    {
        QPainter painter(&shadow);
        // SourceIn keeps the blurred alpha and replaces every colour with the shadow grey.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shadow.rect(), QColor(171, 173, 191, 255));
    }
    return shadow;
}

void MaterializeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.decorationPosition = QStyleOptionViewItem::Right;

    const QRect rect = option.rect;
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    const int fh = option.fontMetrics.height();

    painter->save();
    // Width, height and font height each take 16 bits of the key; for example, 300 x 80 with font
    // height 16 gives a key distinct from 300 x 80 with font height 18.
    const quint64 key = (quint64(quint16(w)) << 32) | (quint64(quint16(h)) << 16) | quint16(fh);
    auto cached = m_shadowCache.constFind(key);
    if (cached == m_shadowCache.constEnd()) {
        // Clearing everything at 32 entries keeps memory bounded without tracking usage.
        if (m_shadowCache.size() >= kMaxCachedShadows)
            m_shadowCache.clear();
        cached = m_shadowCache.insert(key, shadowImage(w, h, fh));
    }
    // The shadow image is stretched into a rectangle 20 pixels wider on each side and reaching 25
    // pixels below the tile, so it shows around the tile's edges.
    painter->drawImage(QRect(x - 20, y - 5, w + 40, h + 30), cached.value());
    painter->restore();

    // The standard item is painted over the shadow, and the title and preview are drawn over both
    // afterwards.
    QStyledItemDelegate::paint(painter, opt, index);

    painter->save();
    painter->setPen(QColor((option.state & QStyle::State_Selected) ? QStringLiteral("#c7ddfa")
                                                                   : QStringLiteral("#6281AB")));
    painter->setFont(index.data(TileFontRole).value<QFont>());
    painter->drawText(QPoint(x + 20, y + 20), index.data(TileTitleRole).toString());
    // A tile without a preview yields a null image that stays null after scaling, so nothing is
    // drawn.
    const QImage preview = index.data(TilePreviewRole)
                               .value<QImage>()
                               .scaled(55, 55, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!preview.isNull())
        painter->drawImage(QPoint(x + w - 60, y + 5), preview);
    painter->restore();
}
