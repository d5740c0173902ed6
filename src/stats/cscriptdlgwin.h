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

private:
    CScriptDlg *m_content = nullptr;
};
