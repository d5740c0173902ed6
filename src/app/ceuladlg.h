#pragma once

#include "userwaitdialog.h"

class AweasomePlainTextEdit;
class CAppSettings;
class QPushButton;

// The end-user agreement shown on the first run, before anything is written:
// the program goes on only when the user accepts. A plain modal dialog with
// a read-only text and the buttons "Accept" and "Reject".
class CEulaDlg : public UserWaitDialog
{
    Q_OBJECT
public:
    CEulaDlg(CAppSettings *settings, QWidget *parent = nullptr);

    // The agreement shown.
    static QString agreementText();

    CAppSettings *m_pSettings = nullptr;
    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    AweasomePlainTextEdit *m_pTextEdit = nullptr;
    // -1 until "Accept", then 0. Rejecting or closing leaves -1.
    int m_nResult = -1;

public slots:
    void OnOk();
    void OnCancel();
};
