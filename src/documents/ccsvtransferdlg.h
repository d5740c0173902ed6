#pragma once

#include <QString>
#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class CDataFile;
class QLabel;
class QPushButton;

// The CSV transfer options: the field delimiter and the text encoding. Mode
// 0 serves an export, mode 1 an import (which adds "Auto" to the
// delimiters). The caller reads result() after its window closes: 1 when
// the user pressed OK, 0 otherwise; then delimiter() and encoding().
class CCSVTransferDlg : public QWidget
{
    Q_OBJECT

public:
    CCSVTransferDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent, int mode);

    int result() const { return m_result; }
    int mode() const { return m_mode; }
    // The user data of the current entries: "Auto", ",", ";" or a TAB; a
    // codec name of CsvFormat::encodingNames().
    QString delimiter() const;
    QString encoding() const;
    AweasomeComboBox *delimiterBox() const { return m_delimiterBox; }
    AweasomeComboBox *encodingBox() const { return m_encodingBox; }

    void initStyle();

public slots:
    void OnOk();
    void OnExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    int m_mode = 0;
    int m_result = 0;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    AweasomeComboBox *m_delimiterBox = nullptr;
    AweasomeComboBox *m_encodingBox = nullptr;
    QLabel *m_delimiterLabel = nullptr;
    QLabel *m_encodingLabel = nullptr;
};
