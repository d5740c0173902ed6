#pragma once

#include <QItemDelegate>
#include <QList>

class CDataFile;
class CDataGrid;
class CStorage;

// Paints the thumbnail column of the record grid: the record's pictures side
// by side in one strip, fitted into the cell.
class iconDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // storage may be null (no thumbnails then).
    iconDelegate(CDataFile *dataFile, CDataGrid *grid, CStorage *storage,
                 QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Always 10 x 10.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The strip of pictures: each at its own size, 1 pixel apart and 1 pixel
    // from the left, centred on the tallest; transparent elsewhere. Null for
    // no pictures.
    static QImage composeStrip(const QList<QImage> &pictures);
    // Where a strip of the size is drawn in the cell: fitted with its aspect
    // kept and centred vertically, placed sideways by the alignment of the
    // column (left, centre or right).
    static QRect stripTarget(const QSize &strip, const QRect &cell, Qt::Alignment alignment);

private:
    CDataFile *m_dataFile;
    CDataGrid *m_grid;
    CStorage *m_storage;
};
