#pragma once

#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

// Paints the database tiles of the database manager's start page: a soft
// shadow card, the title and a 55 x 55 preview image at the right.
class MaterializeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The item-data roles a tile reads.
    enum TileRole {
        TileTitleRole = Qt::UserRole + 24, // QString
        TilePreviewRole = Qt::UserRole + 26, // QImage
        TileFontRole = Qt::UserRole + 27, // QFont of the title
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The recoloured, blurred shadow of a W x H tile whose font is
    // fontHeight pixels high: (W + 40) x (H + fontHeight + 40) pixels.
    static QImage shadowImage(int width, int height, int fontHeight);

private:
    // Blurring is the costly part of a tile; tiles share a size.
    mutable QHash<quint64, QImage> m_shadowCache;
};
