// The workspace's report slots: short forwards to the report commands
// installed with setReportCommands.

#include "cvirerezuz.h"

void CVirerezuz::OnTACT()
{
    if (m_reportCommands)
        m_reportCommands->openReportManager();
}

void CVirerezuz::slotOnContentList(int mode)
{
    if (m_reportCommands)
        m_reportCommands->runContentListWizard(mode);
}

void CVirerezuz::slotOnContentList()
{
    slotOnContentList(0);
}

void CVirerezuz::slotOnCards()
{
    slotOnContentList(1);
}
