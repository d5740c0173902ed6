// Report printing to PDF at 300 dpi over the realistic collection:
//
// - a checklist as the wizard lays it out (two columns of 24 record blocks of
//   three data fields on US Letter) over every item, and a report of one
//   record per page with its first picture and six data fields over 2,000
//   items: milliseconds per output page, against a reference that draws the
//   same texts and pictures at the same places with plain QPainter calls into
//   a page image of the same size and writes it with QPdfWriter (target: at
//   most 1.5 times the reference);
// - peak memory (VmHWM) after 100 and after 2,000 one-record pages (target:
//   less than 50 MB of growth, one page image reused), and bytes of PDF per
//   page.
//
// Usage: bench_reportprint [--sizes 10000,100000] [--runs N] [--pages N]

#include "reportbench.h"

#include "benchstats.h"
#include "ccustomreport.h"
#include "creportcreator.h"
#include "reportprompts.h"
#include "userprompts.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ReportBench;

namespace {

// Letter in page units: 863.6 x 1117.6 keeps the 8.5 : 11 inch proportions, at 101.6 units per
// inch.
constexpr double letterWidth = 863.6;
constexpr double letterHeight = 1117.6;

// Answers the save question with a fixed path and confirms the page
// settings; shows no progress.
class BenchReportPrompts : public ReportPrompts
{
public:
    QString pdfPath;
    // Always answers PrintVisible, so no choice is asked.
    int askPrintChoice(QWidget *) override { return PrintVisible; }
    // Forces Letter on the printer and confirms, so printing goes ahead with the same page size
    // the reports were laid out for.
    bool askPageSettings(const QString &, QPrinter *printer, QWidget *) override
    {
        printer->setPageSize(QPageSize(QPageSize::Letter));
        return true;
    }
    bool runPrintDialog(const QString &, QPrinter *, QWidget *) override { return false; }
    // Every save question gets pdfPath, so the output lands where main set it before printing.
    QString askSaveFile(const QString &, const QString &, const QString &, QWidget *) override
    {
        return pdfPath;
    }
    QString askOpenFile(const QString &, const QString &, const QString &, QWidget *) override
    {
        return QString();
    }
    QString askFolder(const QString &, const QString &, QWidget *) override { return QString(); }
    bool askYesNo(const QString &, const QString &, QWidget *) override { return false; }
    // Messages go to stderr instead of a dialog, so the benchmark never blocks on one.
    void showMessage(const QString &, const QString &text, QWidget *) override
    {
        QTextStream(stderr) << "message: " << text << '\n';
    }
    void openWithDesktop(const QUrl &) override { }
    // Returns the member, which lives as long as the prompts object.
    ProgressSink *progress(QWidget *) override { return &m_progress; }

private:
    SilentProgress m_progress;
};

// Three checklist fields and six page fields, matching the loop bounds of 3 and 6 used with them.
const char *const checklistFields[] = { "title", "id", "price" };
const char *const pageFields[] = { "title", "id", "country", "date", "price", "condition" };

// Where the items of both reports stand, in page units.
QRectF checklistSlot(int n)
{
    // Two columns and 24 rows inside a 30-unit margin, filled column-first. Slots are 401.8 x
    // 44.07; for example, n = 30 is column 1, row 6, at (431.8, 294.4).
    const double w = (letterWidth - 60) / 2;
    const double h = (letterHeight - 60) / 24;
    return QRectF(30 + (n / 24) * w, 30 + (n % 24) * h, w, h);
}

QRectF checklistField(int f, const QRectF &slot)
{
    // Thirds of the slot, relative to its top left, with 4 units free on the right and 2 below.
    // For a 401.8-wide slot, field 2 starts at 267.87 and is 129.93 wide.
    const double w = slot.width() / 3;
    return QRectF(f * w, 0, w - 4, slot.height() - 2);
}

QRectF pageField(int f)
{
    // Six rows 50 high and 60 apart below the picture, which ends at 620. For example, field 5
    // spans y 940 to 990.
    return QRectF(60, 640 + f * 60, letterWidth - 120, 50);
}

const QRectF pagePicture(60, 60, letterWidth - 120, 560);

// Lays out the checklist in a report creator window's document: a Row block of three data items
// placed in all 48 slots. The saved bytes are returned for writing to a file.
QByteArray checklistReport(CDataFile *db)
{
    CReportCreatorWin window(db, nullptr, nullptr, CReportCreator::ReportMode);
    CReportPE *doc = window.content()->m_pReportPE;
    doc->reportName = QStringLiteral("Checklist");
    CREPage *page = doc->currentPage;
    page->setPageSize(QSizeF(letterWidth, letterHeight));
    const QRectF slot0 = checklistSlot(0);
    CREPage *block = doc->addBlock(slot0.size(), QStringLiteral("Row"));
    for (int f = 0; f < 3; ++f)
        addItem(block, CREPageItem::TypeData, QString::fromLatin1(checklistFields[f]),
                checklistField(f, QRectF(QPointF(), slot0.size())));
    for (int n = 0; n < 48; ++n) {
        CREPageItem *c
            = addItem(page, CREPageItem::TypeBlock, block->referenceKey(), checklistSlot(n));
        c->block = block;
        // The numbers 0 to 47 follow slot order, so the first column holds 0 to 23.
        c->blockNumber = n;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    doc->save(out);
    return bytes;
}

// One page per record: the first picture across the top and six data fields beneath it.
QByteArray recordPageReport(CDataFile *db)
{
    CReportCreatorWin window(db, nullptr, nullptr, CReportCreator::ReportMode);
    CReportPE *doc = window.content()->m_pReportPE;
    doc->reportName = QStringLiteral("One per page");
    CREPage *page = doc->currentPage;
    page->setPageSize(QSizeF(letterWidth, letterHeight));
    addItem(page, CREPageItem::TypeRecordImage, QStringLiteral("images"), pagePicture);
    for (int f = 0; f < 6; ++f)
        addItem(page, CREPageItem::TypeData, QString::fromLatin1(pageFields[f]), pageField(f));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    doc->save(out);
    return bytes;
}

// Prints the report file for the first count items into pdf.
void printReport(CDataFile *db, CAppSettings *settings, const QString &report, const QString &pdf,
                 int count)
{
    // The prompts object lives for the whole call, because the manager uses it for the save path
    // and the page settings.
    BenchReportPrompts prompts;
    prompts.pdfPath = pdf;
    CCustomReport manager(db, settings, nullptr);
    manager.setPrompts(&prompts);
    manager.setCurentToPath(report);
    // The records printed are the first count items, by index 0 to count - 1.
    manager.m_records.resize(count);
    for (int i = 0; i < count; ++i)
        manager.m_records[i] = i;
    manager.printReport(1);
}

// The reference: the same texts and pictures at the same places, drawn
// with QPainter into one page image per page and written with QPdfWriter.
void referencePdf(CDataFile *db, const QString &pdf, int count, bool checklist)
{
    // The reference writes a 300 dpi Letter PDF, with the collection's margins in inches when
    // there are settings.
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    CAppSettings *settings = db->settings;
    if (settings)
        writer.setPageMargins(QMarginsF(settings->pageMarginLeft, settings->pageMarginTop,
                                        settings->pageMarginRight, settings->pageMarginBottom),
                              QPageLayout::Inch);
    QPainter painter(&writer);
    // The printable area in pixels at 300 dpi. The page image has exactly this size, so one
    // drawImage at (0, 0) fills it.
    const QRect pageRect = writer.pageLayout().paintRectPixels(300);
    QImage image(pageRect.size(), QImage::Format_ARGB32);
    // Fits the Letter page units into the image while keeping the aspect. For example, a 2550 x
    // 3300 area gives 2.953 both ways.
    const double scale = qMin(image.width() / letterWidth, image.height() / letterHeight);
    const int images = db->indexByFieldID(QStringLiteral("images"));
    QFont font;
    // A 16-unit font in image pixels. For example, 47 pixels at a scale of 2.953.
    font.setPixelSize(int(16 * scale));
    // 48 records per PDF page for the checklist, one otherwise. For example, count = 100 checklist
    // records gives pages starting at 0, 48 and 96, the last holding 4.
    const int perPage = checklist ? 48 : 1;
    for (int first = 0; first < count; first += perPage) {
        // The writer starts with a page, so a new one is added only between pages.
        if (first > 0)
            writer.newPage();
        // One image is reused for every page and cleared first, so no page image accumulates.
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.scale(scale, scale);
        for (int k = 0; k < perPage && first + k < count; ++k) {
            CDataFile::slinedata *record = db->doc.lines.at(first + k);
            if (checklist) {
                const QRectF slot = checklistSlot(k);
                for (int f = 0; f < 3; ++f) {
                    const int field = db->indexByFieldID(QString::fromLatin1(checklistFields[f]));
                    p.drawText(checklistField(f, slot).translated(slot.topLeft()),
                               db->fieldToText(record, field, true, false));
                }
            } else {
                // The record's first picture, drawn only for an id above 0 that the store returns.
                // It is scaled to fit the picture box at the box's top left.
                const int id = record->getListIdNameImgAt(images, 0, QStringLiteral("images")).id;
                if (QImage *picture = id > 0 ? db->storage->getImage(id) : nullptr) {
                    const QSizeF fitted
                        = QSizeF(picture->size()).scaled(pagePicture.size(), Qt::KeepAspectRatio);
                    p.drawImage(QRectF(pagePicture.topLeft(), fitted), *picture);
                }
                for (int f = 0; f < 6; ++f) {
                    const int field = db->indexByFieldID(QString::fromLatin1(pageFields[f]));
                    p.drawText(pageField(f), db->fieldToText(record, field, true, false));
                }
            }
        }
        // The image painter is ended before the image is drawn into the PDF.
        p.end();
        painter.drawImage(QPoint(0, 0), image);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Three runs unless --runs is given; one collection of 10,000 items unless --sizes is given.
    const int runs = runsOption(args, 3);
    const QVector<int> sizes = sizesOption(args, { 10000 });
    // --pages is optional. Index 0 is the program, so only a later position counts, and it needs a
    // value after it. Otherwise 2000 pages are printed.
    const int pagesAt = args.indexOf(QStringLiteral("--pages"));
    const int recordPages
        = pagesAt > 0 && pagesAt + 1 < args.size() ? args.at(pagesAt + 1).toInt() : 2000;

    QTextStream out(stdout);
    // The collections, reports and PDFs live in a temporary folder that is removed when dir goes
    // out of scope.
    QTemporaryDir dir;
    for (int size : qAsConst(sizes)) {
        const QString folder = dir.filePath(QStringLiteral("c%1/").arg(size));
        Collection col;
        col.build(folder, size, 40);
        CDataFile *db = col.db.get();
        db->setCFilePath(folder);
        db->setCFileName(QStringLiteral("Bench.skn"));
        db->genLocalData();
        const QString checklist = folder + QStringLiteral("checklist.knr");
        const QString perRecord = folder + QStringLiteral("record.knr");
        {
            QFile file(checklist);
            file.open(QIODevice::WriteOnly);
            file.write(checklistReport(db));
        }
        {
            QFile file(perRecord);
            file.open(QIODevice::WriteOnly);
            file.write(recordPageReport(db));
        }
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const QString ref = dir.filePath(QStringLiteral("ref.pdf"));

        // Peak memory: 100 pages first, then the full run.
        const qint64 before = statusKb("VmHWM:");
        // A 100-page print first, so the growth printed compares the peak after it with the peak
        // after the full run.
        printReport(db, col.settings.get(), perRecord, pdf, qMin(100, recordPages));
        const qint64 at100 = statusKb("VmHWM:");
        // Read before the next print overwrites the same PDF.
        const qint64 bytes100 = QFileInfo(pdf).size();
        printReport(db, col.settings.get(), perRecord, pdf, qMin(recordPages, size));
        const qint64 atFull = statusKb("VmHWM:");
        const qint64 bytesFull = QFileInfo(pdf).size();
        out << size << " items: peak memory before " << before / 1024 << " MB, after 100 pages "
            << at100 / 1024 << " MB, after " << qMin(recordPages, size) << " pages "
            << atFull / 1024 << " MB (growth " << (atFull - at100) / 1024
            << " MB; target under 50 MB); PDF bytes per page " << bytes100 / qMin(100, recordPages)
            << " and " << bytesFull / qMax(1, qMin(recordPages, size)) << '\n';

        // Rounds up. For example, 10,000 items give 209 pages, the last holding 16.
        const int checklistPages = (size + 47) / 48;
        // The job and the reference cover the same number of records and write to separate files.
        const Paired c = pairedTimes(
            runs, [&] { printReport(db, col.settings.get(), checklist, pdf, size); },
            [&] { referencePdf(db, ref, size, true); });
        out << size << " items, checklist of " << checklistPages << " pages: median ms per page "
            << median(c.job) / checklistPages << ", reference "
            << median(c.reference) / checklistPages << ", ratio "
            << median(c.job) / median(c.reference) << " (target at most 1.5)\n";
        // Never more pages than items.
        const int pages = qMin(recordPages, size);
        const Paired r = pairedTimes(
            runs, [&] { printReport(db, col.settings.get(), perRecord, pdf, pages); },
            [&] { referencePdf(db, ref, pages, false); });
        out << size << " items, one record per page, " << pages << " pages: median ms per page "
            << median(r.job) / pages << ", reference " << median(r.reference) / pages << ", ratio "
            << median(r.job) / median(r.reference) << " (target at most 1.5)\n";
        out.flush();
    }
    return 0;
}
