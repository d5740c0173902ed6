#include "cgriddelegate.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatagrid.h"
#include "gridcelltext.h"
#include "charfolding.h"
#include "viewroles.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStringList>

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
    const bool highlighted = GridCellText::isHighlighted(m_dataFile, m_search,
                                                         index.data(ViewRoles::FieldId).toString());

    // As a word-wrapping label with a 2-pixel left padding would draw it: the
    // text block centred vertically and clipped to the label.
    constexpr int padding = 2;
    painter->save();
    painter->translate(x1, y1 + 3);
    painter->scale(0.5, 0.5);
    painter->setClipRect(QRect(0, 0, labelWidth, labelHeight), Qt::IntersectClip);
    if (needsRichText(text, highlighted && searching)) {
        QString searchForm = text;
        if (folding)
            replaceModifiedCharacters(searchForm, QString());
        const GridCellText::Visible visible
            = GridCellText::visibleText(text, searchForm, folding, cellFont, QFontMetrics(cellFont),
                                        (labelWidth - padding) / 2, y2 - y1 - 5, lineSpacing);
        drawRichText(painter, visible, highlighted, font, code, labelWidth - padding, labelHeight);
    } else {
        const PlainCell cell { labelWidth - padding, labelHeight, 2 * lineSpacing,
                               2 * (y2 - y1 - 5) };
        drawPlainText(painter, text, font, code, cell);
    }
    painter->restore();
}

bool CGridDelegate::needsRichText(const QString &text, bool markingHits)
{
    // Search hits are marked in rich text, and bracket codes become tags;
    // everything else is escaped and shows as written.
    return markingHits || text.contains(QLatin1Char('['));
}

void CGridDelegate::drawRichText(QPainter *painter, const GridCellText::Visible &visible,
                                 bool highlighted, const QFont &font, int code, int width,
                                 int height) const
{
    m_document.setHtml(GridCellText::cellHtml(m_dataFile, visible.text, visible.searchForm,
                                              highlighted, font, code));
    m_document.setTextWidth(width);
    const int textHeight = int(m_document.size().height());
    const int top = qMax(0, (height - textHeight) / 2);
    painter->translate(2, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, width, height - top);
    m_document.documentLayout()->draw(painter, context);
}

void CGridDelegate::drawPlainText(QPainter *painter, const QString &text, const QFont &font,
                                  int code, const PlainCell &cell) const
{
    // The lines the rich text would give: runs of blanks shown as one, no
    // blanks at the start or end of a line, a line break where the text has
    // one, wrapped at word boundaries (anywhere when a word is too long).
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.simplified();
    QString shown = lines.join(QChar(QChar::LineSeparator));

    // Only the start of a long text can show: no glyph is narrower than a
    // sixth of the font's size, so a line never holds more characters than
    // that allows, and the text is laid out no further than one line past
    // the cell.
    const int maxLines = qMax(1, cell.availableHeight / qMax(1, cell.lineSpacing));
    const int perLine = cell.width / qMax(1, font.pixelSize() / 6) + 4;
    const bool truncated = shown.size() > (maxLines + 1) * perLine;
    if (truncated)
        shown.truncate((maxLines + 1) * perLine);

    QTextOption option(code == 2 ? Qt::AlignRight : code == 4 ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setFont(font);
    m_layout.setTextOption(option);

    // The first line counts two line spacings and every further one; the
    // rest of the text from the first line that no longer fits is elided
    // into that line.
    int cutAt = layOut(shown, cell);
    if (cutAt < 0 && truncated)
        cutAt = m_layout.lineAt(m_layout.lineCount() - 1).textStart();
    if (cutAt >= 0) {
        const QString rest = QFontMetrics(font).elidedText(shown.mid(cutAt), Qt::ElideRight,
                                                           cell.width);
        shown = shown.left(cutAt) + (truncated && !rest.endsWith(QChar(0x2026))
                                             ? rest + QChar(0x2026)
                                             : rest);
        layOut(shown, cell, /*untilEnd=*/true);
    }

    qreal textHeight = 0;
    for (int i = 0; i < m_layout.lineCount(); ++i)
        textHeight += m_layout.lineAt(i).height();
    const int top = qMax(0, (cell.height - int(textHeight)) / 2);
    painter->setPen(Qt::black);
    m_layout.draw(painter, QPointF(2, top));
}

int CGridDelegate::layOut(const QString &text, const PlainCell &cell, bool untilEnd) const
{
    m_layout.setText(text);
    m_layout.beginLayout();
    int counted = cell.lineSpacing;
    qreal y = 0;
    int cutAt = -1;
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(cell.width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        counted += cell.lineSpacing;
        if (!untilEnd && counted > cell.availableHeight) {
            cutAt = line.textStart();
            break;
        }
    }
    m_layout.endLayout();
    return cutAt;
}
