#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CPaperSizeDlg;

// The window of the paper and card size dialog. Escape, Return and Enter do
// nothing: the dialog ends through its buttons or the close button.
class CPaperSizeDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CPaperSizeDlgWin(CAppSettings *settings, QWidget *parent, bool blockFlag, int mode);

    CPaperSizeDlg *content() const { return m_content; }

private:
    CPaperSizeDlg *m_content = nullptr;
};
