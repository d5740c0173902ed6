#include "pdflistreport.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "dbfolderpaths.h"
#include "eventwaits.h"
#include "htmltext.h"
#include "knpaths.h"
#include "listreportcells.h"
#include "gridrecordrows.h"
#include "recordgridmodel.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "safefile.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>


namespace ListReport {

namespace {

const QString &listReportThumbFieldId()
{
    static const QString id = QStringLiteral("thumb");
    return id;
}

// A rich-text document that reads no resource of its own: only what the
// report added with addResource shows, never a file or an address named in
// a cell.
class ListReportTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// Serves the progress box by time rather than per row.
class ListReportProgress
{
public:
    ListReportProgress(ProgressSink *sink, double from, double to, int steps)
        : m_sink(sink), m_from(from), m_span(to - from), m_steps(std::max(steps, 1))
    {
    }

    // False once a stop was asked for; done counts rows, and parts of a
    // row while it runs over pages.
    bool step(double done)
    {
        if (!m_sink)
            return true;
        if (m_clock.due(done >= m_steps))
            m_sink->setValue(m_from + m_span * done / m_steps);
        return !m_sink->wasCanceled();
    }

private:
    ProgressSink *m_sink;
    double m_from;
    double m_span;
    int m_steps;
    ServingClock m_clock;
};

// The table's HTML with the rows [from, to); each thumbnail is handed to
// addResource under its resource name.
QString listReportRowsHtml(const Table &table, int from, int to,
                           const ThumbnailSource &thumbnails,
                           const std::function<void(const QString &, const QImage &)> &addResource)
{
    QString html = htmlStart() + table.header;
    for (int r = from; r < to; ++r) {
        const Table::Row &row = table.rows.at(r);
        html += QLatin1String("<tr>");
        for (int c = 0; c < row.cells.size(); ++c) {
            html += QLatin1String("<td>");
            if (c == table.thumbColumn && row.position >= 0 && thumbnails) {
                const QList<QImage> images = thumbnails(row.position);
                for (int j = 0; j < images.size(); ++j) {
                    const QImage scaled = scaledThumbnail(images.at(j));
                    addResource(thumbnailResourceName(row.position, j), scaled);
                    html += thumbnailHtml(row.position, j, scaled.size());
                }
            } else {
                html += row.cells.at(c);
            }
            html += QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    return html + htmlEnd();
}

// The text of a cell whose HTML holds no tag, with its character
// references resolved; false for a cell that needs rich text.
bool listReportPlainText(const QString &html, QString *text)
{
    if (html.contains(QLatin1Char('<')))
        return false;
    if (!html.contains(QLatin1Char('&'))) {
        *text = html;
        return true;
    }
    static const QPair<QLatin1String, QChar> references[] = {
        { QLatin1String("&nbsp;"), QChar() },       { QLatin1String("&#9734;"), QChar(0x2606) },
        { QLatin1String("&amp;"), QLatin1Char('&') }, { QLatin1String("&lt;"), QLatin1Char('<') },
        { QLatin1String("&gt;"), QLatin1Char('>') },  { QLatin1String("&quot;"), QLatin1Char('"') },
        { QLatin1String("&#39;"), QLatin1Char('\'') },
    };
    QString out;
    out.reserve(html.size());
    for (int i = 0; i < html.size();) {
        if (html.at(i) != QLatin1Char('&')) {
            out += html.at(i++);
            continue;
        }
        bool known = false;
        for (const auto &reference : references) {
            if (html.midRef(i).startsWith(reference.first)) {
                if (!reference.second.isNull())
                    out += reference.second;
                i += reference.first.size();
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    *text = out;
    return true;
}

// The page of the table on the printer: the paint area, the font, the
// padding of a cell and the place of the page number.
struct ListReportSheet
{
    QRectF body; // where rows go
    qreal bottom = 0; // the lowest a row may reach
    QFont font;
    QFont headerFont;
    qreal pad = 0;
    qreal pixel = 1; // one CSS pixel in printer units
    QVector<qreal> x; // left edge of each column, and the right edge last
    qreal charWidth = 1; // an average character's width
    int lineChars = 1; // characters of a line across the page
    int pageLines = 1; // lines of a page
};

// The pages of full text a cell may fill before it is cut.
constexpr int listReportCellPages = 4;

// A cell made for drawing: plain text drawn directly, or a small rich-text
// document of its own (formatting, thumbnails).
struct ListReportCell
{
    QString text;
    // The plain text's lines, laid out once for measuring and drawing (a
    // row over several pages draws only each page's lines).
    std::unique_ptr<QTextLayout> lines;
    std::unique_ptr<QTextDocument> doc;
    QList<QImage> thumbnails;
    qreal height = 0;
    // The top and bottom of each line of text, from the cell's top: a page
    // ends between them.
    QVector<QPair<qreal, qreal>> lineSpans;
};

class ListReportPrinter
{
public:
    ListReportPrinter(const Table &table, const ThumbnailSource &thumbnails, QPrinter &printer,
                      ListReportProgress *progress)
        : m_table(table), m_thumbnails(thumbnails), m_printer(printer), m_progress(progress)
    {
    }

    bool begin()
    {
        if (!m_painter.begin(&m_printer))
            return false;
        setUpSheet();
        return true;
    }

    bool printRow(int r)
    {
        const Table::Row &row = m_table.rows.at(r);
        m_row = r;
        std::vector<ListReportCell> cells(row.cells.size());
        qreal height = m_sheet.pad * 2 + QFontMetricsF(m_sheet.font, &m_printer).height();
        for (int c = 0; c < int(cells.size()); ++c) {
            makeCell(cells[c], row, c, false);
            height = std::max(height, cells[c].height);
        }
        return place(cells, height);
    }

    bool end()
    {
        // An empty table still shows its header row.
        if (m_page == 0)
            newPage();
        drawPageNumber();
        return m_painter.end() && m_printer.printerState() != QPrinter::Error;
    }

private:
    void setUpSheet()
    {
        const qreal dpi = m_printer.logicalDpiY();
        m_sheet.pixel = dpi / 96.0;
        m_sheet.pad = 4 * m_sheet.pixel;
        m_sheet.font = QTextDocument().defaultFont();
        m_sheet.font.setPointSizeF(8);
        m_sheet.headerFont = m_sheet.font;
        m_sheet.headerFont.setBold(true);
        const QRectF page(0, 0, m_printer.width(), m_printer.height());
        const qreal number = QFontMetricsF(m_sheet.font, &m_printer).height() * 2;
        m_sheet.body = page;
        m_sheet.bottom = page.bottom() - number;
        // What a cell may hold: the text of a few pages of its column (a
        // line break takes a whole line). A longer cell is cut before it is
        // laid out, as laying it out costs ever more with its length. Its
        // words and lines are measured on one page's worth.
        const QFontMetricsF metrics(m_sheet.font, &m_printer);
        m_sheet.charWidth = std::max(metrics.averageCharWidth(), 1.0);
        m_sheet.lineChars = std::max(1, int(page.width() / m_sheet.charWidth));
        m_sheet.pageLines
            = std::max(1, int((m_sheet.bottom - page.top()) / std::max(metrics.lineSpacing(), 1.0)));
        // Column widths as a browser lays out a table: each column between
        // its longest word and its longest line (from the header and the
        // first rows), the page width shared out in proportion; never
        // narrower than its header's longest word.
        const int columns = m_table.rowCellCount();
        QVector<ColumnNeed> needs(columns);
        const QFontMetricsF header(m_sheet.headerFont, &m_printer);
        // Room for a bold face and the cell's padding.
        const auto room = [this](qreal width) { return width * 1.1 + 2 * m_sheet.pad; };
        const auto measure = [&](int c, const QString &text, const QFontMetricsF &font) {
            for (const QStringRef &word : textWords(text))
                needs[c].least = std::max(needs[c].least, room(font.horizontalAdvance(word.toString())));
            for (const QStringRef &line : textLines(text))
                needs[c].most = std::max(needs[c].most, room(font.horizontalAdvance(line.left(400).toString())));
        };
        for (int c = 0; c < columns; ++c) {
            measure(c, m_table.headerTexts.value(c), header);
            needs[c].floor = needs[c].least;
        }
        const int sample = std::min(m_table.rows.size(), 200);
        for (int r = 0; r < sample; ++r) {
            const Table::Row &row = m_table.rows.at(r);
            for (int c = 0; c < columns && c < row.cells.size(); ++c) {
                if (c == m_table.thumbColumn) {
                    needs[c].least = std::max(needs[c].least, room(42 * m_sheet.pixel));
                    needs[c].most = std::max(needs[c].most, room(82 * m_sheet.pixel));
                    continue;
                }
                const QString html = cutCell(row.cells.at(c), m_sheet.lineChars, m_sheet.pageLines);
                QString text;
                if (!listReportPlainText(html, &text))
                    text = QTextDocumentFragment::fromHtml(html).toPlainText();
                measure(c, text, metrics);
            }
        }
        const QVector<qreal> widths = columnWidths(needs, m_sheet.body.width());
        m_sheet.x.resize(columns + 1);
        m_sheet.x[0] = m_sheet.body.left();
        for (int c = 0; c < columns; ++c)
            m_sheet.x[c + 1] = m_sheet.x[c] + widths.at(c);
    }

    // Words wrap, and a word wider than its column breaks inside.
    static QTextOption textOption(bool header)
    {
        QTextOption option(header ? Qt::AlignHCenter : Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        return option;
    }

    qreal columnWidth(int c) const { return m_sheet.x.at(c + 1) - m_sheet.x.at(c); }

    void makeCell(ListReportCell &cell, const Table::Row &row, int c, bool header)
    {
        const qreal width = columnWidth(c);
        if (!header && c == m_table.thumbColumn) {
            if (row.position >= 0 && m_thumbnails) {
                for (const QImage &image : m_thumbnails(row.position))
                    cell.thumbnails << scaledThumbnail(image);
            }
            cell.height = thumbnailFlow(cell, QPointF(), width, false) + 2 * m_sheet.pad;
            return;
        }
        const QString html = cutCell(header ? m_table.headerCells.at(c) : row.cells.at(c),
                                     std::max(1, int((width - 2 * m_sheet.pad) / m_sheet.charWidth)),
                                     listReportCellPages * m_sheet.pageLines);
        const QFont &font = header ? m_sheet.headerFont : m_sheet.font;
        if (listReportPlainText(html, &cell.text)) {
            cell.height = layOutLines(cell, font, width - 2 * m_sheet.pad, header)
                + 2 * m_sheet.pad;
            return;
        }
        cell.doc = std::make_unique<ListReportTextDocument>();
        cell.doc->documentLayout()->setPaintDevice(&m_printer);
        cell.doc->setDefaultFont(font);
        // In CSS pixels: the layout scales margins to the printer.
        cell.doc->setDocumentMargin(4);
        cell.doc->setHtml(header ? QLatin1String("<b>") + html + QLatin1String("</b>") : html);
        cell.doc->setTextWidth(width);
        cell.height = cell.doc->size().height();
        // Blocks come in document order, those inside tables too.
        for (QTextBlock block = cell.doc->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *lines = block.layout();
            if (!lines)
                continue;
            const qreal top = blockOrigin(*cell.doc, block).y();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                cell.lineSpans.append({ top + line.y(), top + line.y() + line.height() });
            }
        }
    }

    // Breaks the cell's plain text into lines of width, as drawText does
    // (line breaks kept, lines on whole device pixels); their height.
    qreal layOutLines(ListReportCell &cell, const QFont &font, qreal width, bool header)
    {
        if (cell.text.isEmpty())
            return 0;
        QString text = cell.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cell.lines = std::make_unique<QTextLayout>(text, font, &m_printer);
        cell.lines->setTextOption(textOption(header));
        cell.lines->setCacheEnabled(true);
        const qreal leading = QFontMetricsF(font, &m_printer).leading();
        qreal height = 0;
        cell.lines->beginLayout();
        for (QTextLine line = cell.lines->createLine(); line.isValid();
             line = cell.lines->createLine()) {
            line.setLineWidth(width);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        cell.lines->endLayout();
        // Lines may overlap a little (a font's negative leading): a line
        // ends where the next begins.
        const int count = cell.lines->lineCount();
        for (int i = 0; i < count; ++i) {
            const qreal top = m_sheet.pad + cell.lines->lineAt(i).y();
            qreal bottom = top + cell.lines->lineAt(i).height();
            if (i + 1 < count)
                bottom = std::min(bottom, m_sheet.pad + cell.lines->lineAt(i + 1).y());
            cell.lineSpans.append({ top, bottom });
        }
        return height;
    }

    // Lays out (and with draw, draws) the thumbnails from origin inside
    // width, wrapping; their height.
    qreal thumbnailFlow(const ListReportCell &cell, QPointF origin, qreal width, bool draw)
    {
        qreal x = 0;
        qreal y = 0;
        qreal line = 0;
        const qreal inner = width - 2 * m_sheet.pad;
        for (const QImage &image : cell.thumbnails) {
            const QSizeF size = QSizeF(image.width() / 2, image.height() / 2) * m_sheet.pixel;
            if (x > 0 && x + size.width() > inner) {
                x = 0;
                y += line;
                line = 0;
            }
            if (draw)
                m_painter.drawImage(QRectF(origin + QPointF(m_sheet.pad + x, m_sheet.pad + y), size),
                                    image);
            x += size.width() + m_sheet.pixel;
            line = std::max(line, size.height() + m_sheet.pixel);
        }
        return y + line;
    }

    // Draws the cells of a row at top; of plain cells only the lines inside
    // visible (this page's part of the row; all where it is not valid).
    void drawCells(std::vector<ListReportCell> &cells, qreal top, qreal height, bool header,
                   const QRectF &visible = QRectF())
    {

        QPen pen(Qt::black);
        pen.setWidthF(m_sheet.pixel);
        for (int c = 0; c < int(cells.size()); ++c) {
            const QRectF rect(m_sheet.x.at(c), top, columnWidth(c), height);
            ListReportCell &cell = cells[c];
            if (cell.doc && visible.isValid()) {
                drawDocumentLines(*cell.doc, rect.topLeft(), visible);
            } else if (cell.doc) {
                m_painter.save();
                m_painter.translate(rect.topLeft());
                QAbstractTextDocumentLayout::PaintContext context;
                context.palette.setColor(QPalette::Text, Qt::black);
                context.clip = QRectF(0, 0, rect.width(), height);
                cell.doc->documentLayout()->draw(&m_painter, context);
                m_painter.restore();
            } else if (!cell.thumbnails.isEmpty()) {
                thumbnailFlow(cell, rect.topLeft(), rect.width(), true);
            } else if (cell.lines) {
                m_painter.setPen(Qt::black);
                drawLines(*cell.lines, rect.topLeft() + QPointF(m_sheet.pad, m_sheet.pad),
                          visible);
            }
            m_painter.setPen(pen);
            m_painter.drawRect(rect);
        }
    }

    void drawHeader()
    {
        if (m_header.empty()) {
            m_header.resize(m_table.headerCells.size());
            m_headerHeight = m_sheet.pad * 2 + QFontMetricsF(m_sheet.headerFont, &m_printer).height();
            for (int c = 0; c < int(m_header.size()); ++c) {
                makeCell(m_header[c], Table::Row(), c, true);
                m_headerHeight = std::max(m_headerHeight, m_header[c].height);
            }
        }
        drawCells(m_header, m_y, m_headerHeight, true);
        m_y += m_headerHeight;
    }

    void drawPageNumber()
    {
        if (m_page == 0)
            return;
        m_painter.setFont(m_sheet.font);
        const QString number = QString::number(m_page);
        const QRectF area(m_sheet.body.left(), m_sheet.bottom, m_sheet.body.width(),
                          m_sheet.body.bottom() - m_sheet.bottom);
        m_painter.drawText(area, Qt::AlignRight | Qt::AlignBottom, number);
    }

    bool newPage()
    {
        if (m_page > 0) {
            drawPageNumber();
            if (!m_printer.newPage())
                return false;
        }
        ++m_page;
        m_y = m_sheet.body.top();
        drawHeader();
        return true;
    }

    // Puts a row on the page, on a new page when it does not fit there; a
    // row taller than a page goes on over the following pages.
    bool place(std::vector<ListReportCell> &cells, qreal height)
    {
        if (m_page == 0 && !newPage())
            return false;
        if (m_y + height > m_sheet.bottom && m_y > m_sheet.body.top() + m_headerHeight) {
            if (!newPage())
                return false;
        }
        qreal done = 0;
        while (true) {
            const qreal room = m_sheet.bottom - m_y;
            const bool last = height - done <= room;
            // The part on this page; a page ends between lines of text.
            const qreal part = last ? height - done : lineBreakBefore(cells, done, done + room);
            const QRectF visible(m_sheet.body.left(), m_y, m_sheet.body.width(), part);
            m_painter.save();
            m_painter.setClipRect(visible.adjusted(0, 0, 0, m_sheet.pixel));
            // A row on one page is drawn whole; of a row over pages each
            // page draws only the lines inside its part.
            const bool split = done > 0 || !last;
            drawCells(cells, m_y - done, height, false, split ? visible : QRectF());
            m_painter.restore();
            if (last) {
                m_y += part;
                return true;
            }
            done += part;
            if (m_progress && !m_progress->step(m_row + done / height))
                return false;
            if (!newPage())
                return false;
        }
    }

    // Where the lines of a document's block are drawn from (document
    // coordinates; blocks inside tables too).
    static QPointF blockOrigin(const QTextDocument &doc, const QTextBlock &block)
    {
        return doc.documentLayout()->blockBoundingRect(block).topLeft()
            - block.layout()->boundingRect().topLeft();
    }

    // Draws the lines of a document at origin whose tops lie inside
    // visible. (The document's own drawing takes no clip per line: each
    // page of a row would show every line of a block.) Formats and
    // pictures inside lines are drawn; block decorations are left out.
    void drawDocumentLines(const QTextDocument &doc, QPointF origin, const QRectF &visible)
    {
        m_painter.save();
        m_painter.setPen(Qt::black);
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QTextLayout *lines = block.layout();
            if (!lines || !block.isVisible())
                continue;
            const QPointF at = origin + blockOrigin(doc, block);
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const qreal top = at.y() + line.y();
                if (top >= visible.top() - 0.5 && top < visible.bottom() - 0.5)
                    line.draw(&m_painter, at);
            }
        }
        m_painter.restore();
    }

    // Draws the lines of layout from origin whose tops lie inside visible
    // (all where it is not valid), so a line is drawn on one page only.
    // (QTextLayout::draw with a clip also draws the line above it, which a
    // reader of the file would find twice.)
    void drawLines(const QTextLayout &layout, QPointF origin, const QRectF &visible)
    {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const qreal top = origin.y() + line.y();
            if (visible.isValid()) {
                if (top >= visible.bottom() - 0.5)
                    break;
                if (top < visible.top() - 0.5)
                    continue;
            }
            line.draw(&m_painter, origin);
        }
    }

    // How much of a row from done a page ending at limit (both from the
    // row's top) takes: up to limit, or up to the first line of text that
    // limit would cut (a line that starts the part and is taller than a
    // page is cut where it must).
    qreal lineBreakBefore(const std::vector<ListReportCell> &cells, qreal done, qreal limit) const
    {
        qreal end = limit;
        // Moving the end up may cut a line of another cell: again until
        // no line is cut.
        for (bool moved = true; moved;) {
            moved = false;
            for (const ListReportCell &cell : cells) {
                for (const QPair<qreal, qreal> &span : cell.lineSpans) {
                    if (span.first > done && span.first < end && span.second > end) {
                        end = span.first;
                        moved = true;
                    }
                }
            }
        }
        return end - done;
    }

    const Table &m_table;
    const ThumbnailSource &m_thumbnails;
    QPrinter &m_printer;
    ListReportProgress *m_progress;
    int m_row = 0;
    QPainter m_painter;
    ListReportSheet m_sheet;
    std::vector<ListReportCell> m_header;
    qreal m_headerHeight = 0;
    qreal m_y = 0;
    int m_page = 0;
};

} // namespace

Columns walkColumns(const QAbstractItemModel &model, const QHeaderView &header,
                    const CDataFile *db)
{
    Columns columns;
    for (int logical = 0; logical < model.columnCount(); ++logical) {
        if (header.isSectionHidden(logical))
            continue;
        columns.shown.append({ logical, header.visualIndex(logical) });
        bool ok = false;
        const int field = model.headerData(logical, Qt::Horizontal, Qt::UserRole).toInt(&ok);
        if (ok && db && field >= 0 && field < db->doc.docHeader.size()
            && db->doc.docHeader.at(field).id == listReportThumbFieldId()) {
            columns.thumbLogical = logical;
            columns.thumbFieldType = db->doc.docHeader.at(field).type;
        }
    }
    std::stable_sort(columns.shown.begin(), columns.shown.end(),
                     [](const Column &a, const Column &b) { return a.visual < b.visual; });
    return columns;
}

QString ownFolder(const CDataFile *db)
{
    if (!db || db->cFilePath.isEmpty() || db->cFileName.isEmpty())
        return QString();
    const QString path = db->cFilePath + QLatin1Char('/') + db->cFileName;
    if (DbFolderPaths::baseName(path).isEmpty())
        return QString();
    return DbFolderPaths::imageFolderOf(path);
}

QString cellHtml(const QString &text, const QString &ownFolder, bool keepPictures)
{
    if (text.isEmpty())
        return QStringLiteral("&nbsp;");
    QString html;
    if (keepPictures || !text.contains(QLatin1Char('<'))) {
        // The tokens joined in one pass, without a token per character.
        html = HtmlText::sanitize(text, ownFolder);
    } else {
        // Pictures are left out: the document shows only the report's own
        // thumbnails, and any other picture would print as a broken-image
        // icon.
        const QVector<HtmlText::Token> tokens = HtmlText::split(text, ownFolder);
        for (const HtmlText::Token &token : tokens) {
            if (token.kind == HtmlText::Token::Tag
                && token.html.startsWith(QLatin1String("<img"), Qt::CaseInsensitive))
                continue;
            html += token.html;
        }
    }
    html.replace(QChar(0x2605), QLatin1String("&#9734;"));
    return html;
}

QString thumbnailResourceName(int position, int number)
{
    return QLatin1String("mydata://i") + QString::number(position) + QLatin1Char('-')
        + QString::number(number) + QLatin1String(".jpg");
}

QString thumbnailHtml(int position, int number, const QSize &scaled)
{
    return QLatin1String("<img border=\"1\" width=\"") + QString::number(scaled.width() / 2)
        + QLatin1String("\" height=\"") + QString::number(scaled.height() / 2)
        + QLatin1String("\" src=\"") + thumbnailResourceName(position, number)
        + QLatin1String("\" />");
}

QImage scaledThumbnail(const QImage &thumbnail)
{
    if (thumbnail.isNull())
        return thumbnail;
    return thumbnail.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString htmlStart()
{
    return QStringLiteral("<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; "
                          "}\r\nth {\r\npadding: 4px 4px 4px 4px; } </style>"
                          " </head> <body> <table rules=\"all\" border=\"1\"> <thead>");
}

QString headerRow(const QStringList &headerCells)
{
    QString html = QStringLiteral("<tr>");
    for (const QString &cell : headerCells)
        html += QLatin1String("<th>") + cell + QLatin1String("</th>");
    return html + QLatin1String("</tr></thead><tbody>");
}

QString htmlEnd()
{
    return QStringLiteral("</tbody></table>");
}

QString defaultStyleSheet()
{
    return QStringLiteral("* {font-size: 8pt; } td {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
                          "padding: 4px 4px 4px 4px; } ");
}

QString withPdfSuffix(const QString &name)
{
    // The suffix of the file's own name, not of a folder on its path.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (name.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return name;
    return name + QLatin1String(".pdf");
}

bool buildTable(const QAbstractItemModel &model, const Columns &columns,
                const QVector<int> &rows, const QVector<int> &positions, const CDataFile *db,
                Table &table, ProgressSink *progress, double from, double to)
{
    const QString folder = ownFolder(db);
    QStringList headerCells;
    table.thumbColumn = -1;
    for (int i = 0; i < columns.shown.size(); ++i) {
        const int logical = columns.shown.at(i).logical;
        const QString text = model.headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        headerCells << (text.isEmpty() ? QString() : cellHtml(text, folder));
        if (logical == columns.thumbLogical && columns.thumbFieldType == 11 /* Icon */)
            table.thumbColumn = i;
    }
    table.header = headerRow(headerCells);
    table.headerCells = headerCells;
    table.headerTexts.clear();
    for (const Column &column : columns.shown)
        table.headerTexts << model.headerData(column.logical, Qt::Horizontal).toString();
    table.rows.clear();
    table.rows.reserve(rows.size());
    ListReportProgress served(progress, from, to, rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        Table::Row row;
        row.position = positions.value(r, -1);
        row.cells.reserve(columns.shown.size());
        for (const Column &column : columns.shown) {
            if (column.logical == columns.thumbLogical) {
                row.cells << QString(); // thumbnails, or empty
                continue;
            }
            const QVariant text = model.data(model.index(rows.at(r), column.logical));
            row.cells << cellHtml(text.toString(), folder);
        }
        table.rows.append(std::move(row));
        if (!served.step(r + 1))
            return false;
    }
    return true;
}

bool printTable(const Table &table, const ThumbnailSource &thumbnails, QPrinter &printer,
                ProgressSink *progress, double from, double to)
{
    ListReportProgress served(progress, from, to, table.rows.size());
    ListReportPrinter print(table, thumbnails, printer, &served);
    if (!print.begin())
        return false;
    for (int r = 0; r < table.rows.size(); ++r) {
        if (!print.printRow(r) || !served.step(r + 1)) {
            print.end();
            return false;
        }
    }
    return print.end();
}

QString tableHtml(const Table &table, const ThumbnailSource &thumbnails,
                  QList<QPair<QString, QImage>> *resources)
{
    return listReportRowsHtml(table, 0, table.rows.size(), thumbnails,
                              [resources](const QString &name, const QImage &image) {
                                  if (resources)
                                      resources->append({ name, image });
                              });
}

} // namespace ListReport

PdfListReport::PdfListReport() = default;
PdfListReport::~PdfListReport() = default;

QVector<int> ListReport::rowsOfPositions(const CDataGrid &grid, const QVector<int> &positions)
{
    const QVector<int> &records = grid.gridModel()->rows();
    QHash<int, int> rowOfRecord;
    rowOfRecord.reserve(records.size());
    for (int row = records.size() - 1; row >= 0; --row)
        rowOfRecord.insert(records.at(row), row);
    QVector<int> rows;
    rows.reserve(positions.size());
    for (int position : positions)
        rows.append(rowOfRecord.value(position, -1));
    return rows;
}

namespace {

// The progress box of a run, which also stops when the workspace asks.
class ListReportStoppable : public ProgressSink
{
public:
    ListReportStoppable(ProgressSink *inner, std::function<bool()> stop)
        : m_inner(inner), m_stop(std::move(stop))
    {
    }
    void begin(const QString &label, int minimum, int maximum) override
    {
        if (m_inner)
            m_inner->begin(label, minimum, maximum);
    }
    void setLabelText(const QString &label) override
    {
        if (m_inner)
            m_inner->setLabelText(label);
    }
    void setValue(double value) override
    {
        if (m_inner)
            m_inner->setValue(value);
    }
    void hideCancelButton() override
    {
        if (m_inner)
            m_inner->hideCancelButton();
    }
    bool wasCanceled() const override
    {
        return (m_inner && m_inner->wasCanceled()) || (m_stop && m_stop());
    }
    void end() override
    {
        if (m_inner)
            m_inner->end();
    }

private:
    ProgressSink *m_inner;
    std::function<bool()> m_stop;
};

} // namespace

void PdfListReport::run(const Context &context)
{
    using namespace ListReport;
    CDataGrid *grid = context.grid;
    CDataFile *db = context.db;
    ReportPrompts *prompts = context.prompts;
    if (!grid || !db || !prompts)
        return;
    const QString chosen = prompts->askSaveFile(
        tr_("Save Report to") + QLatin1String(" PDF"),
        KnPaths::documentsFolder(),
        QLatin1String("PDF ") + tr_("Files") + QLatin1String(" (*.pdf)"), context.window);
    if (chosen.isEmpty())
        return;
    m_document.reset();
    const Columns columns = walkColumns(*grid->model(), *grid->horizontalHeader(), db);
    GridRecordRows::Rows taken = GridRecordRows::Rows::All;
    if (GridRecordRows::hasSelection(*grid)) {
        const int choice = prompts->askPrintChoice(context.window);
        if (choice != ReportPrompts::PrintSelected && choice != ReportPrompts::PrintVisible) {
            m_document = std::make_unique<Table>();
            return;
        }
        if (choice == ReportPrompts::PrintSelected)
            taken = GridRecordRows::Rows::Selected;
    }
    QVector<int> positions;
    if (!GridRecordRows::recordPositions(*grid, *db, taken, GridRecordRows::BadRow::EndAll,
                                         &positions))
        return;
    const QVector<int> rows = rowsOfPositions(*grid, positions);

    ListReportStoppable progress(prompts->progress(context.window), context.stopRequested);
    progress.begin(tr_("Generating report..."), 0, 100);
    auto table = std::make_unique<Table>();
    if (!buildTable(*grid->model(), columns, rows, positions, db, *table, &progress, 0, 50)) {
        progress.end();
        return;
    }
    m_document = std::move(table);

    const QString name = withPdfSuffix(chosen);
    QPrinter printer(QPrinter::HighResolution);
    if (!prompts->askPageSettings(tr_("Margin"), &printer, context.window)) {
        progress.end();
        return;
    }
    CAppSettings *settings = context.settings;
    if (settings)
        printer.setPageMargins(QMarginsF(settings->pageMarginLeft, settings->pageMarginTop,
                                         settings->pageMarginRight, settings->pageMarginBottom),
                               QPageLayout::Inch);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Printed beside the chosen name and put in its place once whole: a file
    // that had the name stays until then.
    const QString work = SafeFile::siblingWorkPath(name, QStringLiteral("print"));
    printer.setOutputFileName(work);
    const bool printed = printTable(*m_document, context.thumbnails, printer, &progress, 50, 100);
    const bool stopped = progress.wasCanceled();
    m_document.reset();
    progress.end();
    if (!printed || !QFileInfo(work).isFile() || !SafeFile::replace(work, name)) {
        QFile::remove(work);
        if (!stopped)
            prompts->showMessage(tr_("Error"), tr_("Can't create file!"), context.window);
        return;
    }
    prompts->openWithDesktop(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
}
