#include "cgriddelegate.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatagrid.h"
#include "gridcelltext.h"
#include "charfolding.h"
#include "viewroles.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>

CGridDelegate::CGridDelegate(CDataFile *dataFile, CDataGrid *grid, CDataFile::FILTERS_OP *search,
                             QObject *parent)
    : QItemDelegate(parent)
    , m_dataFile(dataFile)
    , m_grid(grid)
    , m_search(search)
{
    m_document.setUndoRedoEnabled(false);
    m_document.setDocumentMargin(0);
}

QColor CGridDelegate::selectionColor(const CDataFile *dataFile)
{
    const QColor base(143, 186, 231);
    if (dataFile && dataFile->settings && dataFile->settings->style)
        return dataFile->settings->style->updateColor(base);
    return base;
}

void CGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    if (!m_grid || !m_dataFile)
        return;
    // Read through the inserting access: both keys exist in the database's
    // properties afterwards, as the rest of the program expects.
    QMap<QString, QString> &props = m_dataFile->doc.props;
    const bool ignoreDiaeresis = !props[QStringLiteral("Ignore diaeresis")].isEmpty();
    const bool searching = !props[QStringLiteral("searchedString")].isEmpty();
    const bool folding = ignoreDiaeresis && searching;

    // A cell the row lacks has no text at all (not even an empty one).
    const QVariant shown = index.data(ViewRoles::Text);
    if (!shown.isValid())
        return;

    const QRect rect = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, selectionColor(m_dataFile));

    const int x1 = rect.left();
    const int y1 = rect.top();
    const int x2 = rect.right();
    const int y2 = rect.bottom();
    const int labelWidth = qRound(2.0 * (x2 - 4 - x1));
    const int labelHeight = qRound(2.0 * (y2 - 5 - y1));
    if (labelWidth <= 0 || labelHeight <= 0)
        return;

    const int code
        = GridCellText::alignCode(Qt::Alignment(index.data(ViewRoles::Alignment).toInt()));
    const double textScale = m_dataFile->settings ? m_dataFile->settings->textScale : 1.0;
    const QVariant fontRole = index.data(ViewRoles::Font);
    QFont font = fontRole.isValid() ? fontRole.value<QFont>() : QFont();
    font.setPixelSize(int(12 * textScale * 2));
    // The label is drawn at half scale: the text wraps as the same font at
    // half the size would in the cell's own width.
    QFont cellFont = font;
    cellFont.setPixelSize(qMax(1, int(12 * textScale)));

    const int lineSpacing = painter->fontMetrics().lineSpacing();
    const QString text = shown.toString();
    QString searchForm = text;
    if (folding)
        replaceModifiedCharacters(searchForm, QString());
    const GridCellText::Visible visible
        = GridCellText::visibleText(text, searchForm, folding, cellFont, QFontMetrics(cellFont),
                                    x2 - x1 - 4, y2 - y1 - 5, lineSpacing);

    const bool highlighted = GridCellText::isHighlighted(m_dataFile, m_search,
                                                         index.data(ViewRoles::FieldId).toString());
    m_document.setHtml(GridCellText::cellHtml(m_dataFile, visible.text, visible.searchForm,
                                              highlighted, font, code));

    // As a word-wrapping label with a 2-pixel left padding would draw it: the
    // text block centred vertically and clipped to the label.
    constexpr int padding = 2;
    m_document.setTextWidth(labelWidth - padding);
    const int textHeight = int(m_document.size().height());
    const int top = qMax(0, (labelHeight - textHeight) / 2);

    painter->save();
    painter->translate(x1, y1 + 3);
    painter->scale(0.5, 0.5);
    painter->setClipRect(QRect(0, 0, labelWidth, labelHeight), Qt::IntersectClip);
    painter->translate(padding, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, labelWidth - padding, labelHeight - top);
    m_document.documentLayout()->draw(painter, context);
    painter->restore();
}
