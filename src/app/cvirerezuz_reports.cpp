// The workspace's report slots: short forwards to the report commands
// installed with setReportCommands.

#include "cvirerezuz.h"

void CVirerezuz::OnTACT()
{
    if (m_reportCommands)
        m_reportCommands->openReportManager();
}
