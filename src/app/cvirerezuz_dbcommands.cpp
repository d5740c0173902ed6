// The workspace's commands on the open database as a whole: short forwards
// to DatabaseCommands.
#include "cvirerezuz.h"

#include "cstatuswidget.h"
#include "databasecommands.h"

DatabaseCommands *CVirerezuz::databaseCommands()
{
    if (!m_dbCommands) {
        m_dbCommands = std::make_shared<DatabaseCommands>(m_pDataFile, m_pSettings, m_pStorage,
                                                          m_pStorageSettings, this);
        DatabaseCommands::Hooks &hooks = m_dbCommands->hooks();
        hooks.pauseAutosave = [this] { stopTmr(); };
        hooks.resumeAutosave = [this] { startTmr(); };
        hooks.addStatus = [this](const QString &text) {
            if (m_pStatusWidget)
                m_pStatusWidget->addStatus(text);
        };
        hooks.replaceLastStatus = [this](const QString &text) {
            if (m_pStatusWidget)
                m_pStatusWidget->updateLastStatus(text);
        };
        hooks.saveDocument = [this] { return saveDocument(); };
    }
    return m_dbCommands.get();
}

void CVirerezuz::OnChangeStructure()
{
    OnChangeStructure(false);
}

void CVirerezuz::OnChangeStructure(bool skipDialog)
{
    databaseCommands()->changeStructure(skipDialog);
}

void CVirerezuz::OnEditTemplate()
{
    OnEditTemplate(false);
}

void CVirerezuz::OnEditTemplate(bool isTemplate)
{
    databaseCommands()->editTemplate(isTemplate);
}

void CVirerezuz::OnDataDefValues()
{
    databaseCommands()->dataDefValues();
}

void CVirerezuz::OnLayoutManager()
{
    databaseCommands()->layoutManager();
}

void CVirerezuz::OnCurSettings()
{
    databaseCommands()->curSettings();
}

void CVirerezuz::OnImagesTrash()
{
    databaseCommands()->imagesTrash();
}

void CVirerezuz::OnShowUserFiles()
{
    databaseCommands()->showUserFiles();
}

void CVirerezuz::OnRefreshAll()
{
    databaseCommands()->refreshAll();
}
