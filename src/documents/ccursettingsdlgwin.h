#pragma once

#include "dialoghostwindow.h"

#include <QDialog>

class CAppSettings;
class CCurSettingsDlg;
class CDataFile;

// The window of the currency and date settings. Escape, Return and Enter do
// nothing: the dialog ends through its buttons or the window's close button.
class CCurSettingsDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CCurSettingsDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CCurSettingsDlg *content() const { return m_content; }

private:
    CCurSettingsDlg *m_content = nullptr;
};
