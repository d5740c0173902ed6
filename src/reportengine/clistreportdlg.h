#pragma once

#include <QWidget>

class CAppSettings;
class CDataFile;
class QPushButton;

// The list-report dialog: a fixed 800 x 600 window "PDF List Report" that
// keeps the database and the settings. "Ok" gives result 1, "Cancel" leaves 0.
// No command of the program opens it.
class CListReportDlg : public QWidget
{
    Q_OBJECT

public:
    CListReportDlg(CDataFile *df, CAppSettings *settings, QWidget *parent);

    int m_result = 0;
    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;

public slots:
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CDataFile *m_dataFile = nullptr; // not owned
    CAppSettings *m_settings = nullptr; // not owned
};
