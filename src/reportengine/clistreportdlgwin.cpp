/*
 * Hosts a CListReportDlg as the child content of a DialogHostWindow, passing on the database and
 * settings.
 */
#include "clistreportdlgwin.h"

#include "clistreportdlg.h"

CListReportDlgWin::CListReportDlgWin(CDataFile *df, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CListReportDlg(df, settings, this);
}
