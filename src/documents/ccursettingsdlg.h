#pragma once

#include <QStringList>
#include <QWidget>

class AweasomeComboBox;
class CAppSettings;
class CDataFile;
class QLabel;
class QPushButton;

// The currency and date settings of the open database: the symbol, where it
// stands, how currency numbers are written and the date pattern. OK stores
// all four at once; result() is 1 after OK and 0 otherwise.
class CCurSettingsDlg : public QWidget
{
    Q_OBJECT

public:
    CCurSettingsDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // Longest currency symbol that is stored.
    static constexpr int maxSymbolLength = 16;
    // The Qt date patterns offered, in list order.
    static QStringList datePatterns();

    int result() const { return m_result; }
    AweasomeComboBox *positionBox() const { return m_positionBox; }
    AweasomeComboBox *formatBox() const { return m_formatBox; }
    AweasomeComboBox *currencyBox() const { return m_currencyBox; }
    AweasomeComboBox *dateBox() const { return m_dateBox; }

    void initStyle();

public slots:
    void OnExit();
    void OnOk();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    AweasomeComboBox *m_positionBox = nullptr;
    AweasomeComboBox *m_formatBox = nullptr;
    AweasomeComboBox *m_currencyBox = nullptr;
    AweasomeComboBox *m_dateBox = nullptr;
    QLabel *m_positionLabel = nullptr;
    QLabel *m_formatLabel = nullptr;
    QLabel *m_currencyLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QStringList m_datePatterns;
    QStringList m_dateLabels;
    int m_result = 0;
};
