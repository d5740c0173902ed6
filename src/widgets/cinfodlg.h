#pragma once

#include <QWidget>

class CAppSettings;
class QLabel;
class QLineEdit;
class QPushButton;

// The panel of the message box window CInfoDlgWin: a word-wrapped text label,
// an OK and a Cancel button, sized by a scale factor, and the result code of
// the button that ended the box. Prompt boxes elsewhere add their own widgets
// to it and read its members, which are therefore public.
class CInfoDlg : public QWidget
{
    Q_OBJECT

public:
    // scale 0 takes the settings' text scale; width is the unscaled width of
    // the box (400 or 500). The parent is the host window.
    CInfoDlg(CAppSettings *settings, QWidget *parent, double scale, int width);

    // Styles the panel, sizes the host and centres it over the caller.
    void initStyle();

    // The change-log page "What's New?" opens: the web site's address from
    // the settings followed by "/changelog.html".
    QString changeLogUrl() const;

    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    CAppSettings *m_pSettings = nullptr; // not owned
    QLineEdit *m_pFolderEdit = nullptr; // set only by the backup-folder box
    QLabel *m_pTextLabel = nullptr;
    int m_nResult = -1;
    double m_dScale = 1.0;
    int m_nWidth = 400;

public slots:
    void OnOk(); // result 0, closes the box
    void OnCancel(); // result -1, closes the box
    void OnMidle(); // result 1, closes the box
    void OnDownload(); // result 1, closes the box
    void OnWhatNes(); // opens the change-log page; the box stays
    void OnBrowseBackUp(); // picks a folder into m_pFolderEdit; the box stays

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeHost();
};
