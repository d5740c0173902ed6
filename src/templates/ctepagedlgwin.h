#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CTEPageDlg;

// The window of the page properties dialog. Escape, Return and Enter do
// nothing: it ends through its buttons or the window's close button.
class CTEPageDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CTEPageDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTEPageDlg *m_pContent = nullptr;
};
