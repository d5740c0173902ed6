#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CSettingsDlg;

// The preferences window: a dialog holding one CSettingsDlg. The caller runs
// it with exec(), reads getResult() and deletes it.
class CSettingsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CSettingsDlgWin(CAppSettings *settings, CDataFile *dataFile, QWidget *parent);

    CSettingsDlg *content() const { return m_pContent; }
    int getResult() const;

private:
    CSettingsDlg *m_pContent = nullptr;
};
