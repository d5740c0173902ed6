/*
 * Hosts the new-database chooser. When the window is closed and the chooser's m_openOnClose flag
 * is still set, it opens the workspace's database page. The chooser clears that flag around its
 * own closes, so only a close without a choice leads back.
 */
#include "cdbcreatormanagerwin.h"

#include "appwindowhooks.h"
#include "cdbcreatormanager.h"
#include "templateworkspace.h"

#include <QCloseEvent>

CDBCreatorManagerWin::CDBCreatorManagerWin(CDataFile *dataFile, CAppSettings *settings,
                                           TemplateWorkspace *workspace, QWidget *parent)
    : DialogHostWindow(parent)
    , m_pWorkspace(workspace)
{
    m_pContent = new CDBCreatorManager(dataFile, settings, workspace, this);
}

void CDBCreatorManagerWin::closeEvent(QCloseEvent *event)
{
    // The base handler runs first, so the accepted state it leaves decides whether the database
    // page is opened.
    DialogHostWindow::closeEvent(event);
    // A refused close opens nothing, and neither does a close made by one of the chooser's
    // commands, since they clear m_openOnClose first.
    if (event->isAccepted() && m_pContent->m_openOnClose && m_pWorkspace)
        m_pWorkspace->openDocument();
}

void CDBCreatorManagerWin::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    DialogHostWindow::resizeEvent(event);
}
