#pragma once

#include "cdatafile.h"

#include <QItemDelegate>
#include <QTextDocument>
#include <QTextLayout>

#include "gridcelltext.h"

class CDataGrid;

// Paints the text cells of the record grid at twice the cell's resolution,
// drawn at half scale, with the hits of the fast search marked. Only as much
// text as the cell shows is laid out: the lines that fit, the last one
// elided. Cells with search hits or bracket codes go through rich text (one
// text document kept and refilled); the others, most of them, are laid out
// directly as plain text with the same lines, which costs a fraction of
// parsing and laying out a document.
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
    static bool needsRichText(const QString &text, bool markingHits);
    void drawRichText(QPainter *painter, const GridCellText::Visible &visible, bool highlighted,
                      const QFont &font, int code, int width, int height) const;
    // The label's size at twice the cell's resolution, and the line rule of
    // its text in the same units.
    struct PlainCell
    {
        int width;
        int height;
        int lineSpacing;
        int availableHeight;
    };
    void drawPlainText(QPainter *painter, const QString &text, const QFont &font, int code,
                       const PlainCell &cell) const;
    // Lays the text out in m_layout; unless untilEnd, stops at the first line
    // that does not fit and returns where it starts (-1: all fit).
    int layOut(const QString &text, const PlainCell &cell, bool untilEnd = false) const;

    CDataFile *m_dataFile;
    CDataGrid *m_grid;
    CDataFile::FILTERS_OP *m_search;
    mutable QTextDocument m_document;
    mutable QTextLayout m_layout;
};
