/*
 * Hosts the on-line gallery, with Escape as a way to close it. The window opens the workspace's
 * database page when it is destroyed, unless the content has reported a started download. That
 * report clears m_openOnDestroy through connectOnOpenDoc(false).
 */
#include "cloadtemplatedlgwin.h"

#include "appwindowhooks.h"
#include "cloadtemplatedlg.h"
#include "templateworkspace.h"

#include <QKeyEvent>

CLoadTemplateDlgWin::CLoadTemplateDlgWin(CDataFile *dataFile, CAppSettings *settings,
                                         TemplateWorkspace *workspace, QWidget *parent)
    : DialogHostWindow(parent)
    , m_pWorkspace(workspace)
{
    m_pContent = new CLoadTemplateDlg(dataFile, settings, workspace, this);
    // Once a download starts, the new-collection command takes over, so destruction must not also
    // open the database page.
    connect(m_pContent, &CLoadTemplateDlg::downloadStarted, this,
            [this] { connectOnOpenDoc(false); });
    // Sized at once, because the content follows the window only from the next resizeEvent on.
    m_pContent->resize(size());
}

CLoadTemplateDlgWin::~CLoadTemplateDlgWin()
{
    // Run at destruction, not at close, so every way of ending the window without a download leads
    // back.
    if (m_openOnDestroy && m_pWorkspace)
        m_pWorkspace->openDocument();
}

void CLoadTemplateDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Other keys, Return and Enter among them, go to the base window's handling.
    DialogHostWindow::keyPressEvent(event);
}

void CLoadTemplateDlgWin::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // The guard covers a resize that arrives before the constructor has created the content.
    if (m_pContent)
        m_pContent->resize(size());
    DialogHostWindow::resizeEvent(event);
}
