/*
 * Hosts the currency and date settings page as the content of a dialog window.
 */
#include "ccursettingsdlgwin.h"

#include "ccursettingsdlg.h"

CCurSettingsDlgWin::CCurSettingsDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CCurSettingsDlg(dataFile, settings, this);
}
