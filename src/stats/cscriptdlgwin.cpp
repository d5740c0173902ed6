#include "cscriptdlgwin.h"

#include "cscriptdlg.h"

CScriptDlgWin::CScriptDlgWin(CDataFile *dataFile, CAppSettings *settings, CSDLItem *item,
                             QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CScriptDlg(dataFile, settings, item, this);
}
