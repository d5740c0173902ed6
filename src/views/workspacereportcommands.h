#pragma once

// What the workspace's report slots forward to. The reports library
// implements it (ReportCommands), and the program installs it with
// CVirerezuz::setReportCommands; without one the slots do nothing. The
// commands share their state (the stop request, the report being made), so
// they are one object.
class WorkspaceReportCommands
{
public:
    virtual ~WorkspaceReportCommands() = default;

    // "Advanced Report": the report manager over the record grid, modal.
    virtual void openReportManager() = 0;
    // Asks the report in progress to stop after its current page.
    virtual void stopReport() = 0;
    // "Checklist Wizard" (mode 0) and "Cards Wizard" (mode 1): the wizard,
    // then the report manager over the grid with the new report current and
    // open in the designer.
    virtual void runContentListWizard(int mode) = 0;
};
