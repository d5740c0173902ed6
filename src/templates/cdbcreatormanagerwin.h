#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDBCreatorManager;
class CDataFile;
class TemplateWorkspace;

// The window of the new-database chooser. Escape, Return and Enter do
// nothing; closing it without a choice leads back to the database page.
class CDBCreatorManagerWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CDBCreatorManagerWin(CDataFile *dataFile, CAppSettings *settings, TemplateWorkspace *workspace,
                         QWidget *parent);

    CDBCreatorManager *m_pContent = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TemplateWorkspace *m_pWorkspace = nullptr;
};
