/*
 * Hosts the backup manager widget as the only content of its dialog window.
 */
#include "cbackupmanagerdlgwin.h"

#include "cbackupmanagerdlg.h"

CBackupManagerDlgWin::CBackupManagerDlgWin(CDataFile *dataFile, CAppSettings *settings,
                                           QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CBackupManagerDlg(dataFile, settings, this);
}
