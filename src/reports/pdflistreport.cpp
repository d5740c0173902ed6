#include "pdflistreport.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "dbfolderpaths.h"
#include "htmltext.h"
#include "gridrecordrows.h"
#include "recordgridmodel.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "safefile.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QAbstractItemModel>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <memory>

extern Q_GUI_EXPORT int qt_defaultDpiX();
extern Q_GUI_EXPORT int qt_defaultDpiY();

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
        m_clock.start();
    }

    // False once a stop was asked for.
    bool step(int done)
    {
        if (!m_sink)
            return true;
        if (m_clock.elapsed() >= 40 || done >= m_steps) {
            m_clock.restart();
            m_sink->setValue(m_from + m_span * done / m_steps);
        }
        return !m_sink->wasCanceled();
    }

private:
    ProgressSink *m_sink;
    double m_from;
    double m_span;
    int m_steps;
    QElapsedTimer m_clock;
};

// The page geometry of a document printed onto a printer: what
// QTextDocument::print gives a document without a page size of its own
// (2 cm frame margins inside the printer's, the page number bottom right).
struct ListReportPage
{
    QRectF body;
    qreal frameMarginX = 0;
    qreal frameMarginY = 0;
    QPointF pageNumberPos;
};

ListReportPage listReportPage(QPrinter &printer, const QFont &font)
{
    ListReportPage page;
    const qreal sourceDpiX = qt_defaultDpiX();
    const qreal sourceDpiY = qt_defaultDpiY();
    page.frameMarginX = int((2 / 2.54) * sourceDpiX);
    page.frameMarginY = int((2 / 2.54) * sourceDpiY);
    const qreal scaleX = printer.logicalDpiX() / sourceDpiX;
    const qreal scaleY = printer.logicalDpiY() / sourceDpiY;
    page.body = QRectF(0, 0, printer.width(), printer.height());
    page.pageNumberPos
        = QPointF(page.body.width() - page.frameMarginX * scaleX,
                  page.body.height() - page.frameMarginY * scaleY
                      + QFontMetricsF(font, &printer).ascent() + 5 * printer.logicalDpiY() / 72.0);
    return page;
}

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

// One chunk of rows as a document laid out for the printer's pages.
std::unique_ptr<QTextDocument> listReportChunk(const Table &table, int from, int to,
                                               const ThumbnailSource &thumbnails,
                                               QPrinter &printer, const ListReportPage &page)
{
    auto doc = std::make_unique<ListReportTextDocument>();
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setDefaultStyleSheet(defaultStyleSheet());
    const QString html = listReportRowsHtml(
        table, from, to, thumbnails, [&doc](const QString &name, const QImage &image) {
            doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        });
    doc->setHtml(html);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setLeftMargin(page.frameMarginX);
    frame.setRightMargin(page.frameMarginX);
    frame.setTopMargin(page.frameMarginY);
    frame.setBottomMargin(page.frameMarginY);
    doc->rootFrame()->setFrameFormat(frame);
    doc->setPageSize(page.body.size());
    return doc;
}

// The top of the chunk's body row row in the document; -1 without one.
qreal listReportRowTop(QTextDocument &doc, int row)
{
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    auto *textTable = frames.isEmpty() ? nullptr : qobject_cast<QTextTable *>(frames.first());
    if (!textTable || row + 1 >= textTable->rows())
        return -1;
    const QTextBlock block = textTable->cellAt(row + 1, 0).firstCursorPosition().block();
    return doc.documentLayout()->blockBoundingRect(block).top();
}

// The last body row of the chunk (after its first) that begins a page the
// way the chunk's first row begins page 0: nothing of an earlier row is on
// that page, so a chunk starting with it lays out the same pages. -1 when
// there is none; *page is the page it begins.
int listReportCleanCut(QTextDocument &doc, int rows, qreal pageHeight, int *page)
{
    const qreal firstTop = listReportRowTop(doc, 0);
    const qreal tolerance = 2.0 * doc.documentLayout()->paintDevice()->logicalDpiY() / 72.0;
    for (int r = rows - 1; r > 0; --r) {
        const qreal top = listReportRowTop(doc, r);
        const int p = int(top / pageHeight);
        if (p < 1)
            break;
        const qreal previousTop = listReportRowTop(doc, r - 1);
        if (int(previousTop / pageHeight) < p && qAbs(top - p * pageHeight - firstTop) <= tolerance) {
            *page = p;
            return r;
        }
    }
    return -1;
}

void listReportDrawPage(QPainter &painter, QTextDocument &doc, int index, int pageNumber,
                        const ListReportPage &page)
{
    painter.save();
    painter.translate(page.body.left(), page.body.top() - index * page.body.height());
    const QRectF view(0, index * page.body.height(), page.body.width(), page.body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    painter.setClipRect(view);
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.setClipping(false);
    painter.setFont(doc.defaultFont());
    const QString number = QString::number(pageNumber);
    painter.drawText(
        qRound(page.pageNumberPos.x() - painter.fontMetrics().horizontalAdvance(number)),
        qRound(page.pageNumberPos.y() + view.top()), number);
    painter.restore();
}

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
    // Pictures are left out: the document shows only the report's own
    // thumbnails, and any other picture would print as a broken-image icon.
    QString html;
    const QVector<HtmlText::Token> tokens = HtmlText::split(text, ownFolder);
    for (const HtmlText::Token &token : tokens) {
        if (!keepPictures && token.kind == HtmlText::Token::Tag
            && token.html.startsWith(QLatin1String("<img"), Qt::CaseInsensitive))
            continue;
        html += token.html;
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
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The font of the pages' numbers: a document's default font.
    const ListReportPage page = listReportPage(printer, QTextDocument().defaultFont());
    ListReportProgress served(progress, from, to, table.rows.size());
    const int total = table.rows.size();
    // Rows per chunk: several pages of rows, grown for a chunk whose rows
    // begin no page after its first cleanly (tall rows); the pages from the
    // last clean start on are laid out again with the next chunk.
    int chunkRows = 400;
    int first = 0;
    int pageNumber = 1;
    bool pageOpen = false;
    while (true) {
        const int last = std::min(total, first + chunkRows);
        std::unique_ptr<QTextDocument> doc
            = listReportChunk(table, first, last, thumbnails, printer, page);
        const int pages = doc->pageCount();
        int printPages = pages;
        int next = last;
        if (last < total) {
            if (pages < 2) {
                chunkRows *= 2;
                continue;
            }
            // The pages from the last one a row begins cleanly go with the
            // next chunk, so pages break where one document would break them.
            int cutPage = -1;
            const int cut = listReportCleanCut(*doc, last - first, page.body.height(), &cutPage);
            if (cut < 0) { // no clean page start yet: tall rows
                chunkRows *= 2;
                continue;
            }
            printPages = cutPage;
            next = first + cut;
            chunkRows = 400;
        }
        for (int p = 0; p < printPages; ++p) {
            if (pageOpen && !printer.newPage())
                return false;
            listReportDrawPage(painter, *doc, p, pageNumber++, page);
            pageOpen = true;
        }
        first = next;
        if (!served.step(first))
            return false;
        if (first >= total)
            break;
    }
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error;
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
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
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
