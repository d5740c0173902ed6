#pragma once

#include "dialoghostwindow.h"

#include <QDialog>

class CAppSettings;
class CCSVTransferDlg;
class CDataFile;

// The window of the CSV transfer options. Escape, Return and Enter do
// nothing: the dialog ends through its buttons or the window's close button.
class CCSVTransferDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CCSVTransferDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent, int mode);

    CCSVTransferDlg *content() const { return m_content; }

private:
    CCSVTransferDlg *m_content = nullptr;
};
