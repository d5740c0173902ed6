#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CScriptDlg;
class CSDLItem;

// The window of the statistics script editor.
class CScriptDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CScriptDlgWin(CDataFile *dataFile, CAppSettings *settings, CSDLItem *item,
                  QWidget *parent = nullptr);

    CScriptDlg *content() const { return m_content; }

    // The field calculator's formula: the editor on a Formula data set that
    // holds *script, run modally over parent; *script then holds the item's
    // script, changed after OK and as it was after Cancel. Always true: the
    // calculator writes the text back either way.
    static bool editFormulaScript(CDataFile *dataFile, CAppSettings *settings, QString *script,
                                  QWidget *parent);

private:
    CScriptDlg *m_content = nullptr;
};
