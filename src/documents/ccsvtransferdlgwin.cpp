/*
 * Hosts the CSV options widget as the only content of its dialog window.
 */
#include "ccsvtransferdlgwin.h"

#include "ccsvtransferdlg.h"

CCSVTransferDlgWin::CCSVTransferDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                                       int mode)
    : DialogHostWindow(parent)
{
    m_content = new CCSVTransferDlg(dataFile, settings, this, mode);
}
