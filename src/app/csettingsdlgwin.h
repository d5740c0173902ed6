#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CSettingsDlg;

// The preferences window: a dialog holding one CSettingsDlg. The caller runs
// it with exec(), reads getResult() and deletes it. Escape, Return and Enter
// do nothing: the dialog ends through its buttons or the window's close
// button.
class CSettingsDlgWin : public DialogHostWindow
{
    Q_OBJECT
public:
    CSettingsDlgWin(CAppSettings *settings, CDataFile *dataFile, QWidget *parent);

    CSettingsDlg *content() const { return m_pContent; }
    int getResult() const;

private:
    CSettingsDlg *m_pContent = nullptr;
};
