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
    for (AweasomeAction *action : { m_pTab->m_pImportColnectAction, m_pTab->m_pSyncColnectAction })
        if (action)
            action->setEnabled(bool(m_colnectCommand));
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
