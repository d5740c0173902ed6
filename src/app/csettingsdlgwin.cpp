#include "csettingsdlgwin.h"

#include "appwindowhooks.h"
#include "csettingsdlg.h"

CSettingsDlgWin::CSettingsDlgWin(CAppSettings *settings, CDataFile *dataFile, QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
    m_pContent = new CSettingsDlg(settings, dataFile, this);
}

int CSettingsDlgWin::getResult() const
{
    return m_pContent->getResult();
}
