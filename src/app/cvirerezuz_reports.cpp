// The workspace's report slots: short forwards to the report commands
// installed with setReportCommands.

#include "cvirerezuz.h"

// Every report slot forwards to the report commands set with setReportCommands and does nothing
// while none is set.
void CVirerezuz::OnTACT()
{
    if (m_reportCommands)
        m_reportCommands->openReportManager();
}

void CVirerezuz::genPDFReport()
{
    if (m_reportCommands)
        m_reportCommands->genPDFReport();
}

void CVirerezuz::OnGenFullPDFReport()
{
    if (m_reportCommands)
        m_reportCommands->genFullReport();
}

void CVirerezuz::OnGFPDFLoadFinished(bool ok)
{
    if (m_reportCommands)
        m_reportCommands->reportPageLoaded(ok);
}

void CVirerezuz::genHTMLReport()
{
    if (m_reportCommands)
        m_reportCommands->genHTMLReport();
}

// Printing an item has no path of its own: it runs the same print of the selected items as the
// print preview.
void CVirerezuz::OnPrintItem()
{
    OnPrintPreview();
}

void CVirerezuz::OnPrintPreview()
{
    if (m_reportCommands)
        m_reportCommands->printSelectedItems();
}

void CVirerezuz::OnSaveHTMLItem()
{
    if (m_reportCommands)
        m_reportCommands->saveSelectedToHtml();
}

void CVirerezuz::slotOnContentList(int mode)
{
    if (m_reportCommands)
        m_reportCommands->runContentListWizard(mode);
}

// The content list wizard runs in mode 0 here, and in mode 1 for the cards below.
void CVirerezuz::slotOnContentList()
{
    slotOnContentList(0);
}

void CVirerezuz::slotOnCards()
{
    slotOnContentList(1);
}
