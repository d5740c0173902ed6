/*
 * Wraps one CSettingsDlg in a dialog host and passes the content's OK-or-cancel result through to
 * the caller.
 */
#include "csettingsdlgwin.h"

#include "csettingsdlg.h"

CSettingsDlgWin::CSettingsDlgWin(CAppSettings *settings, CDataFile *dataFile, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_pContent = new CSettingsDlg(settings, dataFile, this);
}

int CSettingsDlgWin::getResult() const
{
    return m_pContent->getResult();
}
