#include "reportcommands.h"

#include "ccustomreport.h"
#include "cmanagerthumbnaildlg.h"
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

bool ReportCommands::openCardsManager()
{
    auto *window = new CCManagerThumbnailDlgWin(m_ctx.dataFile, m_ctx.settings, m_ctx.window);
    window->content()->setPrompts(m_prompts);
    if (quickCreator)
        window->content()->runQuickCreator = quickCreator;
    window->exec();
    const bool modified = window->content()->m_bModified;
    delete window;
    return modified;
}

void ReportCommands::stopReport()
{
    m_stop = true;
    if (m_manager)
        m_manager->onStopReport();
}
