#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class QLabel;
class QLineEdit;
class QPushButton;

// One entry of the paper list.
struct sPaperSize
{
    QString name;
    double width = 0;
    double height = 0;
    int units = 0; // 0 inches, 1 mm
    bool isCustom = true; // "Custom" and the blank rows carry no size
};

// Names a report page, a block or a card and sets its size. Report mode
// offers standard papers, the orientation and the unit; block mode the size
// and unit (and, after addSeqCombo, a page's records per page); card mode two
// plain numbers. The dialog edits only its own fields: callers convert to
// and from their page units.
class CPaperSizeDlg : public QWidget
{
    Q_OBJECT

public:
    // parent is the host window; blockFlag chooses block mode, mode 1 card
    // mode (the callers pass -5 otherwise).
    CPaperSizeDlg(CAppSettings *settings, QWidget *parent, bool blockFlag, int mode);

    // Adds the page-sequence selector and hides the size fields.
    void addSeqCombo();
    // Selects the paper that matches the width and height (0.02 inch apart at
    // most), turned if need be; "Custom" stays when none does.
    void selPaperCombo();

    // The largest card side OK accepts, in the card dialog's numbers: the
    // 50-inch limit of report pages.
    static constexpr int maxCardSide = int(50 * 101.6 / 1.18);
    // The time of one phase of the red blink of a refused field; tests shorten it.
    static int blinkPhaseMs;

    int m_mode = -5;
    int m_result = -1; // 0 after a successful OK
    int m_units = 0; // 0 inches, 1 mm
    double m_width = 8.5; // inches, written by OK
    double m_height = 11;
    int m_pageSeq = 0; // 0 all records, else 1 to 100000
    QList<sPaperSize> m_papers;

    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLineEdit *m_pTitleEdit = nullptr;
    QLabel *m_pSizeLabel = nullptr;
    AweasomeComboBox *m_pPaperCombo = nullptr;
    AweasomeComboBox *m_pOrientationCombo = nullptr;
    QLineEdit *m_pWidthEdit = nullptr;
    QLabel *m_pXLabel = nullptr;
    QLineEdit *m_pHeightEdit = nullptr;
    AweasomeComboBox *m_pUnitsCombo = nullptr;
    AweasomeComboBox *m_pPageSeq = nullptr; // null until addSeqCombo

public slots:
    void OnExit();
    void OnOk();
    void OnCancel();
    void OnPSCombo(int index);
    void OnOrientationCombo(int index);
    void OnUnitsCombo(int index);
    void OnTextChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectUI();
    void disconnectUI();
    void initStyle();
    void buildPapers();
    void placeWidgets(bool block);
    void applyOrientationRule();
    void blink(QLineEdit *edit);
    void closeHost();
    bool cardOk();

    CAppSettings *m_settings = nullptr;
    bool m_block = false;
    QList<QMetaObject::Connection> m_connections;
};
