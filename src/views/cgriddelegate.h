#pragma once

#include "cdatafile.h"

#include <QItemDelegate>
#include <QTextDocument>

class CDataGrid;

// Paints the text cells of the record grid as rich text at twice the cell's
// resolution, drawn at half scale, with the hits of the fast search marked.
// Only as much text as the cell shows is laid out: the lines that fit, the
// last one elided. One text document is kept and refilled for every cell, so
// painting makes no widget and no document per cell.
class CGridDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // search: the workspace's fast-search condition (its field index and its
    // list of field identifiers); not owned, may be null.
    CGridDelegate(CDataFile *dataFile, CDataGrid *grid, CDataFile::FILTERS_OP *search,
                  QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Fill of selected cells: RGB (143, 186, 231) in the theme's colours.
    static QColor selectionColor(const CDataFile *dataFile);

private:
    CDataFile *m_dataFile;
    CDataGrid *m_grid;
    CDataFile::FILTERS_OP *m_search;
    mutable QTextDocument m_document;
};
