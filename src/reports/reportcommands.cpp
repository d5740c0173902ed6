#include "reportcommands.h"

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
}

void ReportCommands::stopReport()
{
    m_stop = true;
}
