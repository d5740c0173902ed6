#include "reportcommands.h"

#include "ccustomreport.h"
#include "cwizardcontentlist.h"
#include "cwizardcontentlistwin.h"
#include "gridrecordrows.h"
#include "reportprompts.h"

ReportCommands::ReportCommands(Context context, ReportPrompts *prompts, QObject *parent)
    : QObject(parent)
    , m_ctx(std::move(context))
{
    setPrompts(prompts);
}

ReportCommands::~ReportCommands() = default;

void ReportCommands::setPrompts(ReportPrompts *prompts)
{
    if (prompts) {
        m_prompts = prompts;
        return;
    }
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<DialogReportPrompts>(m_ctx.settings);
    m_prompts = m_ownPrompts.get();
}

ReportPrompts *ReportCommands::prompts() const
{
    return m_prompts;
}

void ReportCommands::openReportManager()
{
    auto *window = new CCustomReportWin(m_ctx.dataFile, m_ctx.settings, m_ctx.window);
    CCustomReport *manager = window->content();
    manager->setPrompts(m_prompts);
    // The records are taken from the grid at every print.
    manager->m_pGrid = m_ctx.grid ? m_ctx.grid() : nullptr;
    m_manager = manager;
    window->exec();
    delete window;
}

void ReportCommands::stopReport()
{
    m_stop = true;
    if (m_manager)
        m_manager->onStopReport();
}

void ReportCommands::runContentListWizard(int mode)
{
    if (!m_ctx.dataFile)
        return;
    CWizardContentListWin wizard(m_ctx.dataFile, m_ctx.settings, mode, m_ctx.window);
    wizard.exec();
    const CWizardContentList *content = wizard.content();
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
