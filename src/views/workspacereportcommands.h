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
    // The cards manager, modal; true when it changed the stored designs (the
    // card view then redraws).
    virtual bool openCardsManager() = 0;
    // Asks the report in progress to stop after its current page.
    virtual void stopReport() = 0;
    // "PDF List Report": the grid's rows as one table in a PDF file.
    virtual void genPDFReport() = 0;
    // "Full report": the chosen items' preview pages as one self-printing
    // HTML file.
    virtual void genFullReport() = 0;
    // The hidden report page finished loading the report text.
    virtual void reportPageLoaded(bool ok) = 0;
    // "HTML Report": the grid's rows as a browsable folder of pages.
    virtual void genHTMLReport() = 0;
    // "Save to HTML": the selected rows as such a folder.
    virtual void saveSelectedToHtml() = 0;
    // Print: the selected items' preview pages as one self-printing page.
    virtual void printSelectedItems() = 0;
    // "Checklist Wizard" (mode 0) and "Cards Wizard" (mode 1): the wizard,
    // then the report manager over the grid with the new report current and
    // open in the designer.
    virtual void runContentListWizard(int mode) = 0;
};
