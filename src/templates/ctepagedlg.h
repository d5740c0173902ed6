#pragma once

#include <QWidget>

class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QLabel;
class QLineEdit;
class QPushButton;

// The page properties dialog: a page's title and icon. The caller fills the
// title edit and the icon list, runs the window and reads them back when
// result is 0. Only an empty title is refused, with a red flash of the edit.
class CTEPageDlg : public QWidget
{
    Q_OBJECT

public:
    CTEPageDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    // -1 until OK succeeds, and again after Cancel.
    int result = -1;
    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QLineEdit *m_pTitleEdit = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pIconLabel = nullptr;
    AweasomeListWidget *m_pIconList = nullptr;

    // How long each step of the empty-title flash lasts; tests shorten it.
    int flashStepMs = 50;

public slots:
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
