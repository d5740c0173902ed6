// Printing a report of the manager on a printer or into a PDF file.

#include "ccustomreport.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cdrawmode.h"
#include "crepage.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "gridrecordrows.h"
#include "knpaths.h"
#include "printplan.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "safefile.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// Used for both printer and PDF output; the page image below is sized to the printable area at
// this resolution.
constexpr int customReportPrintDpi = 300;

// The margins in the settings are in inches; with no settings, the printer's own margins stay.
void setPrintMargins(QPrinter &printer, const CAppSettings *settings)
{
    if (!settings)
        return;
    printer.setPageMargins(QMarginsF(settings->pageMarginLeft, settings->pageMarginTop,
                                     settings->pageMarginRight, settings->pageMarginBottom),
                           QPageLayout::Inch);
}

} // namespace

bool CCustomReport::takeGridRecords()
{
    // m_records is refilled from the grid on every print. With a selection, the user picks
    // selected or visible rows, and any other answer, a cancel among them, returns false so the
    // print does not run. Without a selection, all rows are taken.
    m_records.clear();
    if (!m_pDataFile)
        return false;
    auto rows = GridRecordRows::Rows::All;
    if (GridRecordRows::hasSelection(*m_pGrid)) {
        const int choice = m_prompts->askPrintChoice(this);
        if (choice == ReportPrompts::PrintSelected)
            rows = GridRecordRows::Rows::Selected;
        else if (choice != ReportPrompts::PrintVisible)
            return false;
    }
    return GridRecordRows::recordPositions(*m_pGrid, *m_pDataFile, rows,
                                           GridRecordRows::BadRow::EndAll, &m_records);
}

void CCustomReport::printReport(int mode)
{
    // Cleared first, so a stop from an earlier run does not end this one.
    m_bStop = false;
    const sDBFile *entry = currentEntry();
    if (!entry)
        return;
    const QString reportPath = entry->path;

    QString pdfPath;
    if (mode == 1) {
        pdfPath = m_prompts->askSaveFile(
            tr_("Save Report to") + QStringLiteral(" PDF"),
            KnPaths::documentsFolder(),
            QStringLiteral("PDF ") + tr_("Files") + QStringLiteral(" (*.pdf)"), this);
        if (pdfPath.isEmpty())
            return;
        // A name with no suffix gets ".pdf": "out" becomes "out.pdf", while "out.txt" is kept as
        // chosen.
        if (QFileInfo(pdfPath).suffix().isEmpty())
            pdfPath += QStringLiteral(".pdf");
    }

    // With no grid, m_records is used as it stands.
    if (m_pGrid && !takeGridRecords())
        return;

    // The report is held by a designer window that is never shown.
    std::unique_ptr<CReportCreatorWin> host(
        new CReportCreatorWin(m_pDataFile, m_pSettings, nullptr, CReportCreator::ReportMode));
    CReportPE *doc = host->content()->m_pReportPE;
    {
        QFile file(reportPath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        // A report that does not read prints nothing rather than an empty
        // or half-read document.
        if (doc->load(in) != 0)
            return;
    }
    if (!doc->currentPage)
        return;

    QPrinter printer(QPrinter::HighResolution);
    // A page wider than it is tall prints in landscape.
    if (doc->currentPage->width > doc->currentPage->height)
        printer.setPageOrientation(QPageLayout::Landscape);
    setPrintMargins(printer, m_pSettings);
    QString workPath;
    if (mode == 1) {
        printer.setResolution(customReportPrintDpi);
        printer.setDocName(m_pDataFile ? m_pDataFile->doc.docName : QString());
        if (!m_prompts->askPageSettings(tr_("Margin"), &printer, this))
            return;
        // Set again after the page dialog, so the settings' margins apply whatever the dialog
        // left.
        setPrintMargins(printer, m_pSettings);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Written beside the chosen name and put in its place only when
        // whole: a cancelled or failed run leaves an older file as it was.
        workPath = SafeFile::siblingWorkPath(pdfPath, QStringLiteral("print"));
        QFile::remove(workPath);
        printer.setOutputFileName(workPath);
    } else {
        if (!m_prompts->runPrintDialog(tr_("Print Report"), &printer, this))
            return;
        printer.setResolution(customReportPrintDpi);
    }

    const QVector<int> records = m_records;
    ProgressSink *progress = m_prompts->progress(this);
    // The progress range is the number of records; each output page reports how many have been
    // used so far.
    progress->begin(tr_("Generating report..."), 0, records.size());

    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        const QRect pageRect = printer.pageRect(QPrinter::DevicePixel).toRect();
        // One image the size of the printable area is reused for every page and cleared to white
        // before each draw.
        QImage image(pageRect.size(), QImage::Format_ARGB32);
        CDrawMode drawMode;
        drawMode.preview = false;
        drawMode.plainText = false;
        drawMode.data = true;
        drawMode.boundaries = true;
        drawMode.gridX = 0.0;
        drawMode.gridY = 0.0;
        drawMode.dataFile = m_pDataFile;
        QCoreApplication::processEvents();

        PrintPlan::Walk walk(PrintPlan::shapeOf(doc), records);
        PrintPlan::OutputPage output;
        bool first = true;
        while (walk.next(&output)) {
            CREPage *page = doc->pageGroups.at(output.group)->at(output.page);
            // The walk yields the output pages from the document's page groups and the record
            // list; bindPage points each page at its records before it is drawn.
            PrintPlan::bindPage(page, output, records);
            if (!first)
                printer.newPage();
            first = false;
            image.fill(Qt::white);
            progress->setValue(output.used);
            QCoreApplication::processEvents();
            // A cancel in the progress, or onStopReport, stops the walk, but the page already
            // reached is still drawn and printed.
            if (progress->wasCanceled())
                m_bStop = true;
            if (m_bStop)
                walk.stop();
            {
                QPainter imagePainter(&image);
                page->draw(&imagePainter, QRectF(0, 0, image.width(), image.height()), &drawMode,
                           &doc->drawStyle, true, false);
            }
            // The painter's origin is the page rectangle's corner already.
            painter.drawImage(QPoint(0, 0), image);
        }
        if (!m_bStop)
            progress->setValue(records.size());
        QCoreApplication::processEvents();
        // Success needs both a clean painter end and a printer not in its error state.
        ok = painter.end() && printer.printerState() != QPrinter::Error;
    }
    progress->end();

    // For a printer nothing else remains; the PDF case goes on to move or drop the work file.
    if (mode != 1)
        return;
    if (m_bStop) {
        QFile::remove(workPath);
        return;
    }
    // The work file must exist before it replaces the chosen name; on any failure it is removed
    // and the chosen path is left untouched.
    ok = ok && QFileInfo(workPath).isFile() && SafeFile::replace(workPath, pdfPath);
    if (!ok) {
        QFile::remove(workPath);
        qCWarning(lcReports) << "report PDF not written";
        m_prompts->showMessage(tr_("Error"), tr_("Can't create file!"), this);
        return;
    }
    m_prompts->openWithDesktop(QUrl::fromLocalFile(pdfPath));
}
