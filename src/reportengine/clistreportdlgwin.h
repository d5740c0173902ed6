/*
 * Declares the host window of the list-report dialog; content() gives callers the CListReportDlg
 * the constructor made as its child.
 */
#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CListReportDlg;

// The window of the list-report dialog.
class CListReportDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CListReportDlgWin(CDataFile *df, CAppSettings *settings, QWidget *parent);

    CListReportDlg *content() const { return m_content; }

private:
    CListReportDlg *m_content = nullptr;
};
