#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CTEFieldDlg;

// The window of the field properties dialog. Escape, Return and Enter do
// nothing to the window; the content keeps its own keys (Return in the
// value list still starts a new line).
class CTEFieldDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CTEFieldDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTEFieldDlg *m_pContent = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
