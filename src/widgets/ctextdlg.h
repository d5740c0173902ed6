#pragma once

#include <QFont>
#include <QWidget>

class AweasomeComboBox;
class AweasomeFontComboBox;
class CAppSettings;
class CDataFile;
class QPushButton;
class QTextEdit;
class QToolButton;

// The text style panel: family, point size, bold, italic and underline of
// a font, with a sample text shown in the chosen family and style. Hosted by
// CTextDlgWin; m_nResult is 0 after OK and -1 otherwise.
class CTextDlg : public QWidget
{
    Q_OBJECT

public:
    // The data file is not used.
    CTextDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // Shows the text in the sample.
    void SetText(const QString &text);
    // Loads a font into the controls; an empty family becomes "Arial" 9.
    void SetFont(QFont font);
    QFont GetFont() const;

    int m_nResult = -1;

public slots:
    void OnTextFamily(const QString &family);
    void OnTextSize(const QString &sizeText);
    void OnTextItalic();
    void OnTextBold();
    void OnTextUnderline();
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CTextDlgWin;

    QPushButton *m_pOkButton;
    QPushButton *m_pCancelButton;
    CAppSettings *m_pSettings;
    QTextEdit *m_pTextEdit;
    QFont font;
    QToolButton *m_pBoldButton;
    QToolButton *m_pItalicButton;
    QToolButton *m_pUnderlineButton;
    AweasomeFontComboBox *m_pFontCombo;
    AweasomeComboBox *m_pSizeCombo;
};
