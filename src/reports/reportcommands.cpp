#include "reportcommands.h"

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
}

void ReportCommands::stopReport()
{
    m_stop = true;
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
    Q_UNUSED(path);
    Q_UNUSED(records);
}
