#include "gridcelltext.h"

#include "htmltext.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace GridCellText {

int alignCode(Qt::Alignment alignment)
{
    const int bits = int(alignment);
    if ((bits & Qt::AlignHCenter) && (bits & Qt::AlignVCenter))
        return 4;
    if (bits & Qt::AlignRight)
        return 2;
    return 1;
}

bool isHighlighted(const CDataFile *dataFile, const CDataFile::FILTERS_OP *search,
                   const QString &fieldId)
{
    if (!dataFile || !search)
        return false;
    if (search->fieldIndex >= dataFile->doc.docHeader.size())
        return false;
    if (!fieldId.isEmpty() && search->texts.contains(fieldId))
        return true;
    // A negative index names no field; without this test every cell without
    // a field identifier would match the empty identifier it yields.
    return search->fieldIndex >= 0 && fieldId == dataFile->doc.getFieldName(search->fieldIndex);
}

Visible visibleText(const QString &text, const QString &searchForm, bool folding,
                    const QFont &layoutFont, const QFontMetrics &elideMetrics, int lineWidth,
                    int availableHeight, int lineSpacing)
{
    Visible visible { text, folding ? searchForm : text };
    const int width = qMax(1, lineWidth);
    QTextLayout layout(text, layoutFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int height = lineSpacing;
    int cutAt = -1;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        height += lineSpacing;
        if (height > availableHeight) {
            cutAt = line.textStart();
            break;
        }
    }
    layout.endLayout();
    if (cutAt < 0)
        return visible;
    const QString whole = text.mid(cutAt);
    const QString rest = elideMetrics.elidedText(whole, Qt::ElideRight, width);
    visible.text = text.left(cutAt) + rest;
    if (!folding) {
        visible.searchForm = visible.text;
        return visible;
    }
    // The search form keeps its folded characters in the elided rest too:
    // followed by the unfolded rest, a one-line cell would never show the
    // hits of a search that ignores diacritics.
    const QChar ellipsis(0x2026);
    if (rest == whole) {
        visible.searchForm = searchForm;
    } else if (rest.endsWith(ellipsis) && whole.startsWith(rest.left(rest.size() - 1))) {
        visible.searchForm = searchForm.left(cutAt + rest.size() - 1) + ellipsis;
    } else {
        visible.searchForm = searchForm.left(cutAt) + rest;
    }
    return visible;
}

QString cellHtml(CDataFile *dataFile, const QString &text, const QString &searchForm,
                 bool highlighted, const QFont &font, int alignCode)
{
    // Escaping keeps every character in place (folding never makes or
    // removes one of the escaped characters), so the escaped search form
    // still matches the escaped text position for position.
    const QString escaped = HtmlText::escape(text);
    QString body = escaped;
    if (highlighted)
        body = CDataFile::addFilterSelectBackground(HtmlText::escape(searchForm), dataFile, escaped,
                                                    QString::fromLatin1(hitColor));
    return CDataFile::styleToHtml(body, font, QColor(0, 0, 0), alignCode, false);
}

} // namespace GridCellText
