#pragma once

#include "workspacereportcommands.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>

class CAppSettings;
class CCustomReport;
class CDataFile;
class CDataGrid;
class CStorage;
class ReportPrompts;
class QWidget;

// The workspace's report commands: the report manager over the record grid
// and the reports made from the grid's rows. One object, because the
// commands share the stop request and the report in progress.
class ReportCommands : public QObject, public WorkspaceReportCommands
{
    Q_OBJECT

public:
    // What the commands work on, given by the workspace.
    struct Context
    {
        CDataFile *dataFile = nullptr;
        CAppSettings *settings = nullptr;
        CStorage *storage = nullptr;
        // The record grid whose rows the reports take; may give null.
        std::function<CDataGrid *()> grid;
        // The window the dialogs open over.
        QWidget *window = nullptr;
    };

    // Without prompts the program's dialogs are used.
    ReportCommands(Context context, ReportPrompts *prompts = nullptr, QObject *parent = nullptr);
    ~ReportCommands() override;

    // Replaces the prompts (not owned); null goes back to the program's own.
    void setPrompts(ReportPrompts *prompts);
    ReportPrompts *prompts() const;
    const Context &context() const { return m_ctx; }

    void openReportManager() override;
    void stopReport() override;
    void runContentListWizard(int mode) override;
    // Set by stopReport, cleared when a report starts.
    bool stopRequested() const { return m_stop; }
    void clearStop() { m_stop = false; }

private:
    // The report manager over the given records, the report at path current
    // and open in the designer, then the manager modally.
    void openManagerOnReport(const QString &path, const QVector<int> &records);

    Context m_ctx;
    std::unique_ptr<ReportPrompts> m_ownPrompts;
    ReportPrompts *m_prompts = nullptr;
    bool m_stop = false;
    // The manager while it is open.
    QPointer<CCustomReport> m_manager;
};
