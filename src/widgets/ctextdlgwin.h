#pragma once

#include "userwaitdialog.h"

class CAppSettings;
class CDataFile;
class CTextDlg;

// The modal window of the text style panel, 350 x 300, titled "Style",
// centred on its parent's parent. It ends only by its buttons or its close
// control: Escape, Return and Enter do nothing.
class CTextDlgWin : public UserWaitDialog
{
    Q_OBJECT

public:
    CTextDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // Switches on the size chooser's popup position fix.
    void enableComboboxPopupFix();

    CTextDlg *m_pTextDlg = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
