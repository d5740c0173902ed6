#pragma once

#include "dialoghostwindow.h"

#include <QDialog>

class CAppSettings;
class CBackupManagerDlg;
class CDataFile;

// The window of the backup manager. Escape, Return and Enter do nothing: the
// dialog ends through its buttons or the window's close button.
class CBackupManagerDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CBackupManagerDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CBackupManagerDlg *content() const { return m_content; }

private:
    CBackupManagerDlg *m_content = nullptr;
};
