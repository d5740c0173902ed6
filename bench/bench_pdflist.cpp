// The PDF list report and the full report over the realistic collection,
// shown in a record grid as the workspace fills it:
//
// - the PDF list of all rows over twelve visible columns of every type,
//   without and with the thumbnail column, against a reference that draws
//   the same cell texts (and the same scaled thumbnails) row by row into a
//   plain ruled table with QPdfWriter and QPainter::drawText, on the same
//   page size, margins and font; page counts of both and the peak memory;
// - the full report of every item until its file is written, against
//   genItemHTML of the same items alone.
//
// Usage: bench_pdflist [--sizes 10000,100000] [--runs N] [--full-only | --list-only]

#include "reportbench.h"

#include "benchstats.h"
#include "cdatagrid.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "fullreport.h"
#include "pdflistreport.h"
#include "recordgridmodel.h"
#include "scriptedreportprompts.h"

#include <QApplication>
#include <QElapsedTimer>

#include <numeric>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

using namespace ReportBench;

namespace {

// The page count by pdfinfo (poppler-utils); 0 without it.
int pdfPageCount(const QString &path)
{
    // If pdfinfo is not installed the process never starts and the wait fails, giving 0. Output
    // without a "Pages:" line captures nothing, which toInt also turns into 0.
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), { path });
    if (!process.waitForFinished(60000))
        return 0;
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(QString::fromUtf8(process.readAllStandardOutput())).captured(1).toInt();
}

// The machine's load averages beside a figure (other work on the machine
// slows both sides of a pair).
QString loadAverages()
{
    return QStringLiteral(" [load %1]").arg(benchLoadAverages());
}

// The fields shown: twelve of every type; with thumbnails the Icon field
// (renamed "thumb") in place of the time.
QVector<int> shownFields(bool thumbnails)
{
    // With thumbnails only the last entry changes, from 18 to 13, so both variants show twelve
    // columns.
    QVector<int> fields = { 0, 2, 3, 5, 7, 8, 9, 10, 11, 15, 16, 18 };
    if (thumbnails)
        fields.last() = 13;
    return fields;
}

// The reference: the same texts and thumbnails drawn row by row into a
// ruled table on pages of the printer's size and margins.
int referenceTable(const QString &path, const CDataGrid &grid, const QVector<int> &columns,
                   int thumbColumn, CStorage *storage, const QPageLayout &layout)
{
    // At 1200 dpi, sizes given for 96 dpi are scaled by 1200 / 96: the padding of 4 becomes 50
    // units and the thumbnail row height of 40 becomes 500.
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    QFont font = QTextDocument().defaultFont();
    font.setPointSizeF(8);
    painter.setFont(font);
    // Only the size of the paintable rectangle is kept; rows are laid out from 0, 0.
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    // The columns share the width equally, with integer division, whatever their contents.
    const int width = area.width() / columns.size();
    const int pad = 4 * writer.resolution() / 96;
    const int line = painter.fontMetrics().height();
    const QAbstractItemModel *model = grid.model();
    // The first page exists before any newPage, so counting starts at 1 and rises by one for each
    // page break.
    int pages = 1;
    int y = 0;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList texts;
        // A row is as tall as its tallest cell: the wrapped text height measured at the column
        // width minus both paddings, or at least 500 units where a thumbnail column is shown. Both
        // paddings are added afterwards.
        int height = line;
        QList<QImage> thumbs;
        for (int c = 0; c < columns.size(); ++c) {
            if (columns.at(c) == thumbColumn) {
                // Thumbnails are looked up by record position, not by grid row, just as the
                // report's own thumbnails callback receives a position.
                const int position = grid.gridModel()->recordIndexOfRow(row);
                for (const QImage &image : storage->getThumbImage(position))
                    thumbs << ListReport::scaledThumbnail(image);
                // An empty text keeps texts in step with columns, so texts.at(c) in the drawing
                // loop belongs to the same column.
                texts << QString();
                height = std::max(height, 40 * writer.resolution() / 96);
                continue;
            }
            const QString text = model->index(row, columns.at(c)).data().toString();
            texts << text;
            height = std::max(height, painter.fontMetrics()
                                          .boundingRect(QRect(0, 0, width - 2 * pad, 100000),
                                                        Qt::TextWordWrap, text)
                                          .height());
        }
        height += 2 * pad;
        if (y + height > area.height()) {
            writer.newPage();
            ++pages;
            y = 0;
        }
        for (int c = 0; c < columns.size(); ++c) {
            const QRect cell(c * width, y, width, height);
            painter.drawRect(cell);
            if (columns.at(c) == thumbColumn) {
                int x = cell.left() + pad;
                for (const QImage &image : qAsConst(thumbs)) {
                    // Each thumbnail is drawn at half its pixel size, scaled from 96 dpi to the
                    // writer's resolution: an 80 x 60 image becomes 40 x 30 and then 500 x 375
                    // units. The images sit side by side from the cell's left padding.
                    const QSize half = image.size() / 2 * writer.resolution() / 96;
                    painter.drawImage(QRect(QPoint(x, y + pad), half), image);
                    x += half.width();
                }
                continue;
            }
            painter.drawText(cell.adjusted(pad, pad, -pad, -pad), Qt::TextWordWrap, texts.at(c));
        }
        y += height;
    }
    return pages;
}

// Median times in ms for the report and for the reference, the report's pages as counted by
// pdfinfo, and the pages referenceTable counted itself.
struct ListFigures
{
    double list = 0;
    double reference = 0;
    int pages = 0;
    int referencePages = 0;
};

// Hides every grid column whose field is not shown, collects the visible column indexes for the
// reference, and finds the column of field 13. thumbColumn stays -1 if no column holds that field.
// The hiding persists on the shared list widget, but every call sets every column again.
ListFigures measureList(Collection &col, CListWidget &list, const QString &folder, bool thumbs,
                        int runs)
{
    CDataFile *db = col.db.get();
    CDataGrid *grid = list.grid;
    const QVector<int> fields = shownFields(thumbs);
    QVector<int> columns;
    int thumbColumn = -1;
    for (int c = 0; c < db->columns.size(); ++c) {
        const bool shown = fields.contains(db->columns.at(c).fieldIndex);
        grid->horizontalHeader()->setSectionHidden(c, !shown);
        if (shown)
            columns << c;
        if (db->columns.at(c).fieldIndex == 13)
            thumbColumn = c;
    }

    const QString pdf = folder + QStringLiteral("list.pdf");
    const QString reference = folder + QStringLiteral("reference.pdf");
    PdfListReport report;
    ScriptedReportPrompts prompts;
    QPageLayout layout;
    ListFigures f;
    const Paired t = pairedTimes(
        runs,
        [&] {
            // Before every run the scripted prompts receive the PDF's path as the save answer and
            // true as the page settings answer.
            prompts.saveAnswers = QStringList{ pdf };
            prompts.pageSettingsAnswers = { true };
            PdfListReport::Context context;
            context.grid = grid;
            context.db = db;
            context.settings = col.settings.get();
            CStorage *storage = col.storage.get();
            context.thumbnails = [storage](int position) {
                return storage->getThumbImage(position);
            };
            context.prompts = &prompts;
            report.run(context);
        },
        [&] {
            // The printer is built inside the timed reference so that its layout uses the
            // settings' margins in inches; this gives the same page size and margins as the
            // report.
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageMargins(
                QMarginsF(col.settings->pageMarginLeft, col.settings->pageMarginTop,
                          col.settings->pageMarginRight, col.settings->pageMarginBottom),
                QPageLayout::Inch);
            layout = printer.pageLayout();
            // Without thumbnails -1 matches no column index, so every cell is drawn as text.
            f.referencePages = referenceTable(reference, *grid, columns,
                                              thumbs ? thumbColumn : -1, col.storage.get(),
                                              layout);
        });
    f.list = median(t.job);
    f.reference = median(t.reference);
    // Every run writes the same path, so this counts the pages of the last run's file.
    f.pages = pdfPageCount(pdf);
    if (!prompts.messages.isEmpty())
        qWarning() << prompts.messages;
    return f;
}

// pages holds the median time of genItemHTML alone in ms, not a page count; main prints it as
// such.
struct FullFigures
{
    double report = 0;
    double pages = 0;
};

FullFigures measureFull(Collection &col, CListWidget &list, int runs)
{
    CDataFile *db = col.db.get();
    // The preview's built-in layout with a field of every type.
    if (db->layouts.isEmpty()) {
        db->layouts.append(new CDataFile::layoutType(benchLayout(QStringLiteral("default"))));
        db->doc.curLayout = 0;
    }
    CItemPreview preview(db, col.settings.get());
    preview.OnTemplateChange();
    // Each run writes a file of its own: replacing the last run's file would
    // add the file system's freeing of its blocks, which is not the report's.
    int run = 0;
    // run is incremented before each use, so the runs write full-1, full-2 and so on. The loop
    // after the timings removes them counting down to 1.
    const auto file = [db](int run) {
        return QFileInfo(db->cFilePath + QStringLiteral("/full-%1.html").arg(run)).filePath();
    };
    FullReport report;
    ScriptedReportPrompts prompts;
    report.setPrompts(&prompts, nullptr);
    list.grid->setCurrentCell(-1, -1);
    // The reference renders the HTML of every item in list order and discards it.
    const auto renderAlone = [&] {
        for (int position = 0; position < db->doc.lines.size(); ++position) {
            QString html;
            preview.genItemHTML(html, db, db->doc.lines.at(position), true, true, false, false);
        }
    };
    renderAlone(); // both measured warm
    // With KN_BENCH_PHASES set, gathering through gatherPages (with a sink that only counts
    // characters) and rendering alone are timed once more. These figures are printed as warnings
    // and are not part of the medians.
    if (qEnvironmentVariableIsSet("KN_BENCH_PHASES")) {
        QVector<int> positions(db->doc.lines.size());
        std::iota(positions.begin(), positions.end(), 0);
        QElapsedTimer phase;
        phase.start();
        qint64 chars = 0;
        FullReport::gatherPages(
            positions,
            [&](int position) {
                QString html;
                preview.genItemHTML(html, db, db->doc.lines.at(position), true, true, false,
                                    false);
                return html;
            },
            {},
            [&](QStringView piece) {
                chars += piece.size();
                return true;
            });
        qWarning() << "gathered alone (not written)" << phase.elapsed() << "ms," << chars << "chars";
        phase.restart();
        renderAlone();
        qWarning() << "rendered alone" << phase.elapsed() << "ms";
    }
    const Paired t = pairedTimes(
        runs,
        [&] {
            prompts.saveAnswers = QStringList{ file(++run) };
            // The count of opened files is taken before the report starts. After the call returns,
            // the event loop runs in 10 ms slices until one more entry appears, so the timing
            // includes writing that finishes after the call.
            const int opened = prompts.opened.size();
            QElapsedTimer phase;
            phase.start();
            report.OnGenFullPDFReport(list.grid, db, &preview);
            const qint64 rendered = phase.elapsed();
            while (prompts.opened.size() == opened)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (qEnvironmentVariableIsSet("KN_BENCH_PHASES"))
                qWarning() << "rendered" << rendered << "ms, written" << phase.elapsed() << "ms";
        },
        renderAlone);
    // Removes every run's file, from the last run down to the first.
    for (; run > 0; --run)
        QFile::remove(file(run));
    return { median(t.job), median(t.reference) };
}

} // namespace

int main(int argc, char *argv[])
{
    // This attribute must be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QVector<int> sizes = sizesOption(args, { 10000 });
    const int runs = runsOption(args, 3);
    QTextStream out(stdout);
    QTemporaryDir dir;
    for (const int count : qAsConst(sizes)) {
        const QString folder = dir.filePath(QStringLiteral("c%1/").arg(count));
        Collection col;
        col.build(folder, count, 20);
        CDataFile *db = col.db.get();
        // The full report's files are written under this path, in the same folder as the
        // collection.
        db->setCFilePath(dir.filePath(QStringLiteral("c%1").arg(count)));
        db->setCFileName(QStringLiteral("Bench.skn"));
        // Items get ids from 1 in list order, and reindex follows the change.
        for (int i = 0; i < db->doc.lines.size(); ++i)
            db->doc.lines.at(i)->id = i + 1;
        db->doc.lines.reindex();
        // Field 13 gets the id "thumb", the name shownFields refers to.
        db->doc.docHeader[13].id = QStringLiteral("thumb");
        db->genLocalData();
        col.warmThumbnails(count);

        C::FILTERS_OP search;
        QWidget workspace;
        CListWidget list(col.storage.get(), col.settings.get(), db, &search, &workspace);
        RecordGridModel *model = list.grid->gridModel();
        model->setDataFile(db);
        model->setColumns(db->columns);
        QVector<int> rows(count);
        for (int row = 0; row < count; ++row)
            rows[row] = row;
        model->setRows(rows);

        // The list without the thumbnail column runs first, then with it; --full-only skips both.
        for (const bool thumbs : { false, true }) {
            if (args.contains(QStringLiteral("--full-only")))
                break;
            const ListFigures f = measureList(col, list, folder, thumbs, runs);
            out << count << " rows, PDF list " << (thumbs ? "with" : "without")
                << " the thumbnail column: median " << f.list << " ms (" << f.pages
                << " pages), reference " << f.reference << " ms (" << f.referencePages
                << " pages), ratio " << f.list / f.reference << " (target at most 3)"
                << loadAverages() << "\n";
            // VmHWM is the process's high-water mark and never falls, so it also covers earlier
            // sizes and measurements.
            out << "  peak memory so far " << statusKb("VmHWM:") / 1024 << " MB\n";
            out.flush();
        }
        // --list-only skips the full report, so only the list figures and the peak memory are
        // printed for this size.
        if (!args.contains(QStringLiteral("--list-only"))) {
            const FullFigures f = measureFull(col, list, runs);
            out << count << " items, full report until written: median " << f.report
                << " ms, genItemHTML alone " << f.pages << " ms, ratio " << f.report / f.pages
                << " (target at most 1.2)" << loadAverages() << "\n";
        }
        out << "  peak memory " << statusKb("VmHWM:") / 1024 << " MB\n";
        out.flush();
    }
    return 0;
}
