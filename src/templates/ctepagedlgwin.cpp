/*
 * Puts the page properties dialog content into its host window, as a child.
 */
#include "ctepagedlgwin.h"

#include "ctepagedlg.h"

CTEPageDlgWin::CTEPageDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_pContent = new CTEPageDlg(dataFile, settings, this);
}
