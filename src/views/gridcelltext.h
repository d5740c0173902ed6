#pragma once

#include "cdatafile.h"

#include <QString>

class QFont;
class QFontMetrics;

// What a text cell of the record grid shows: which part of the text fits,
// whether its search hits are marked, and the rich text it is drawn from.
namespace GridCellText {

// Background of fast-search hits.
inline constexpr char hitColor[] = "#F6CA29";

// The alignment code of CDataFile::styleToHtml for a cell's alignment: 4
// when both centre bits are set, else 2 for right, else 1 (left).
int alignCode(Qt::Alignment alignment);

// Whether the cells of the field (its identifier, from ViewRoles::FieldId)
// show the hits of the fast search: the condition's field index names a
// field of the record template and either the condition's field list holds
// the identifier or the indexed field has it.
bool isHighlighted(const CDataFile *dataFile, const CDataFile::FILTERS_OP *search,
                   const QString &fieldId);

// The text and its search form cut to what a cell shows.
struct Visible
{
    QString text;
    QString searchForm;
};

// Lays text out in lines of lineWidth pixels with layoutFont. The first line
// counts two line spacings and every further line one; at the first line that
// no longer fits into availableHeight the text is cut there, and the rest is
// elided on the right to one line of lineWidth with elideMetrics. The search
// form (folding on) is cut to the same characters, the folded ones kept; with
// folding off it is the cut text.
Visible visibleText(const QString &text, const QString &searchForm, bool folding,
                    const QFont &layoutFont, const QFontMetrics &elideMetrics, int lineWidth,
                    int availableHeight, int lineSpacing);

// The rich text of a cell. The record text is escaped first, so markup in it
// ("<", "&", tags) shows as written and nothing is loaded; then, when
// highlighted, the fast-search hits found in the search form are put on the
// hit colour; the result is styled with the font, opaque black and the
// alignment code.
QString cellHtml(CDataFile *dataFile, const QString &text, const QString &searchForm,
                 bool highlighted, const QFont &font, int alignCode);

} // namespace GridCellText
