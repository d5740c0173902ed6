/*
 * Puts the field properties dialog content into its host window and keeps the content filling the
 * window after every resize.
 */
#include "ctefielddlgwin.h"

#include "ctefielddlg.h"

#include <QResizeEvent>

CTEFieldDlgWin::CTEFieldDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_pContent = new CTEFieldDlg(dataFile, settings, this);
}

void CTEFieldDlgWin::resizeEvent(QResizeEvent *event)
{
    DialogHostWindow::resizeEvent(event);
    if (m_pContent)
        m_pContent->resize(event->size());
}
