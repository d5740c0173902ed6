// The workspace's Colnect commands: forwards to the command the web-import
// library installs.
#include "cvirerezuz.h"

#include "aweasomeaction.h"
#include "ctab.h"

void CVirerezuz::setColnectCommand(std::function<void(bool sync)> command)
{
    m_colnectCommand = std::move(command);
    if (!m_pTab)
        return;
    m_pTab->m_pImportColnectAction.setEnabled(bool(m_colnectCommand));
    m_pTab->m_pSyncColnectAction.setEnabled(bool(m_colnectCommand));
}

void CVirerezuz::onImportColnect()
{
    if (m_colnectCommand)
        m_colnectCommand(false);
}

void CVirerezuz::onSyncColnect()
{
    if (m_colnectCommand)
        m_colnectCommand(true);
}
