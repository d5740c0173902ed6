/*
 * Carries out the workspace's report commands by handing each to the code that makes it: the PDF
 * list, the full report, the HTML export, or the report and card manager dialogs. The grid and
 * preview are fetched through the context's functions at each command, so a command works on the
 * current ones, and either may be null. Each report command first clears the stop flag; stopReport
 * sets it and passes the request on to the full report and to an open manager, while the PDF and
 * HTML runs poll it through a lambda over this object. All commands share the prompts chosen in
 * setPrompts.
 */
#include "reportcommands.h"

#include "ccustomreport.h"
#include "cmanagerthumbnaildlg.h"
#include "cdatagrid.h"
#include "citempreview.h"
#include "cstorage.h"
#include "htmlexport.h"
#include "fullreport.h"
#include "pdflistreport.h"
#include "cwizardcontentlist.h"
#include "cwizardcontentlistwin.h"
#include "gridrecordrows.h"
#include "reportprompts.h"

ReportCommands::ReportCommands(Context context, ReportPrompts *prompts, QObject *parent)
    : QObject(parent)
    , m_ctx(std::move(context))
    , m_pdfList(std::make_unique<PdfListReport>())
    , m_fullReport(new FullReport(this))
{
    setPrompts(prompts);
    HtmlExportRun::removeLeftStagesLater(m_ctx.settings);
}

ReportCommands::~ReportCommands() = default;

void ReportCommands::setPrompts(ReportPrompts *prompts)
{
    // With null, the program's own dialogs are made once into m_ownPrompts and reused. The full
    // report gets the same prompts and the window, so its questions go through the same object.
    m_prompts = promptsOrDialogs(prompts, m_ownPrompts, m_ctx.settings);
    m_fullReport->setPrompts(m_prompts, m_ctx.window);
}

ReportPrompts *ReportCommands::prompts() const
{
    return m_prompts;
}

void ReportCommands::openReportManager()
{
    // The window runs modally and is deleted after exec. m_manager is a QPointer, so it reads null
    // once the manager is destroyed, and a later stopReport skips it.
    auto *window = new CCustomReportWin(m_ctx.dataFile, m_ctx.settings, m_ctx.window);
    CCustomReport *manager = window->content();
    manager->setPrompts(m_prompts);
    // The records are taken from the grid at every print.
    manager->m_pGrid = m_ctx.grid ? m_ctx.grid() : nullptr;
    m_manager = manager;
    window->exec();
    delete window;
}

bool ReportCommands::openCardsManager()
{
    auto *window = new CCManagerThumbnailDlgWin(m_ctx.dataFile, m_ctx.settings, m_ctx.window);
    window->content()->setPrompts(m_prompts);
    if (quickCreator)
        window->content()->runQuickCreator = quickCreator;
    window->exec();
    // Read before the window is deleted, since the content belongs to it.
    const bool modified = window->content()->m_bModified;
    delete window;
    return modified;
}

void ReportCommands::stopReport()
{
    // Set before the full report and the manager are told, so a run that polls m_stop sees it at
    // its next step.
    m_stop = true;
    m_fullReport->requestStop();
    if (m_manager)
        m_manager->onStopReport();
}

void ReportCommands::genPDFReport()
{
    clearStop();
    PdfListReport::Context run;
    run.grid = m_ctx.grid ? m_ctx.grid() : nullptr;
    run.db = m_ctx.dataFile;
    run.settings = m_ctx.settings;
    CStorage *storage = m_ctx.storage;
    // Without storage no thumbnail source is set, and the PDF list gets none.
    if (storage)
        run.thumbnails = [storage](int position) { return storage->getThumbImage(position); };
    run.prompts = m_prompts;
    run.window = m_ctx.window;
    // Captures this: the object must outlive the run that polls it.
    run.stopRequested = [this] { return m_stop; };
    m_pdfList->run(run);
}

void ReportCommands::genFullReport()
{
    clearStop();
    m_fullReport->OnGenFullPDFReport(m_ctx.grid ? m_ctx.grid() : nullptr, m_ctx.dataFile,
                                     m_ctx.preview ? m_ctx.preview() : nullptr);
}

void ReportCommands::reportPageLoaded(bool ok)
{
    // Forwards the loaded page's result to the full report that genFullReport started.
    m_fullReport->OnGFPDFLoadFinished(ok);
}

void ReportCommands::genHTMLReport()
{
    // All rows: not a selection, with no item rows given.
    genHTMLReport(false);
}

void ReportCommands::genHTMLReport(bool isSelected, const QVector<int> &itemRows)
{
    clearStop();
    HtmlExportRun::Context run;
    run.grid = m_ctx.grid ? m_ctx.grid() : nullptr;
    run.db = m_ctx.dataFile;
    run.settings = m_ctx.settings;
    run.storage = m_ctx.storage;
    run.prompts = m_prompts;
    run.window = m_ctx.window;
    CItemPreview *preview = m_ctx.preview ? m_ctx.preview() : nullptr;
    // Without a preview the template text stays at its default.
    if (preview)
        run.templateText = preview->templateText();
    run.isSelected = isSelected;
    run.itemRows = itemRows;
    run.stopRequested = [this] { return m_stop; };
    HtmlExportRun::run(run);
}

void ReportCommands::saveSelectedToHtml()
{
    CDataGrid *grid = m_ctx.grid ? m_ctx.grid() : nullptr;
    if (!grid)
        return;
    // The selected rows in model order.
    QVector<int> rows;
    // The rows come in model order whatever order they were picked in: rows 4 and 1 selected give
    // {1, 4}. With no selection nothing is exported.
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->isRowSelected(row))
            rows << row;
    }
    if (!rows.isEmpty())
        genHTMLReport(true, rows);
}

void ReportCommands::printSelectedItems()
{
    clearStop();
    m_fullReport->printSelectedItems(m_ctx.grid ? m_ctx.grid() : nullptr, m_ctx.dataFile,
                                     m_ctx.preview ? m_ctx.preview() : nullptr);
}

void ReportCommands::runContentListWizard(int mode)
{
    if (!m_ctx.dataFile)
        return;
    CWizardContentListWin wizard(m_ctx.dataFile, m_ctx.settings, mode, m_ctx.window);
    wizard.exec();
    const CWizardContentList *content = wizard.content();
    // Any result other than 0 ends the command before the grid is read.
    if (content->result != 0)
        return;
    // The grid's rows in on-screen order; a row without a record ends the
    // command there.
    CDataGrid *grid = m_ctx.grid ? m_ctx.grid() : nullptr;
    QVector<int> records;
    if (!grid
        || !GridRecordRows::recordPositions(*grid, *m_ctx.dataFile, GridRecordRows::Rows::All,
                                            GridRecordRows::BadRow::EndAll, &records))
        return;
    openManagerOnReport(content->reportPath, records);
}

void ReportCommands::openManagerOnReport(const QString &path, const QVector<int> &records)
{
    // The records are fixed here instead of the grid. The window is shown before the report at
    // path is made current and opened in the designer, and only then runs modally.
    auto *window = new CCustomReportWin(m_ctx.dataFile, m_ctx.settings, m_ctx.window);
    CCustomReport *manager = window->content();
    manager->setPrompts(m_prompts);
    manager->m_records = records;
    m_manager = manager;
    window->show();
    manager->setCurentToPath(path);
    manager->OnEdit();
    window->exec();
    delete window;
}
