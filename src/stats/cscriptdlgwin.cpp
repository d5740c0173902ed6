/*
 * Hosts the script editor in a dialog window, and opens it modally for the field calculator on a
 * formula item that lives only for that call.
 */
#include "cscriptdlgwin.h"

#include "cscriptdlg.h"
#include "csdlitem.h"

CScriptDlgWin::CScriptDlgWin(CDataFile *dataFile, CAppSettings *settings, CSDLItem *item,
                             QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CScriptDlg(dataFile, settings, item, this);
}

bool CScriptDlgWin::editFormulaScript(CDataFile *dataFile, CAppSettings *settings,
                                      QString *script, QWidget *parent)
{
    // A null script opens nothing and returns false.
    if (!script)
        return false;
    CSDLItem item(settings);
    item.kind = 13;
    item.script = *script;
    CScriptDlgWin window(dataFile, settings, &item, parent);
    window.exec();
    *script = item.script;
    return true;
}
