/*
 * Hosts a CNewFileDlg as its content; that content then titles, sizes and centres this window.
 */
#include "cnewfiledlgwin.h"

#include "cnewfiledlg.h"

CNewFileDlgWin::CNewFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                               int mode, QByteArray *templateBytes)
    : DialogHostWindow(parent)
{
    m_pContent = new CNewFileDlg(dataFile, settings, this, mode, templateBytes);
}
