#pragma once

#include "wizardlayout.h"

#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeSpinBox;
class CAppSettings;
class CDataFile;
class CREPage;
class CReportPE;
class CWCLContainer;
class CWCLItem;
class QLabel;
class QPushButton;

// The checklist and cards wizard: the user drags record fields into
// "Field order" and picks the title row, columns, rows, line height and the
// card layout; OK lays the fields out on a new report (checklist: a row of
// fields repeated down the page in columns; cards: a card per record in a
// grid) and saves it as a new "wizard_reportN.knr" in the database's
// document folder. The caller reads result and reportPath after the run.
class CWizardContentList : public QWidget
{
    Q_OBJECT

public:
    CWizardContentList(CDataFile *dataFile, CAppSettings *settings, int mode,
                       QWidget *parent = nullptr);
    ~CWizardContentList() override;

    // The first "wizard_report" + N + ".knr" (N from 1) that names nothing in
    // folder (which ends with a separator).
    static QString freeReportName(const QString &folder);
    // What the controls and "Field order" say, for a canvas origin.
    WizardLayout::Settings layoutSettings(const QPoint &origin) const;

    const int mode;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    AweasomeComboBox *titleCombo = nullptr;
    AweasomeSpinBox *columnsSpin = nullptr;
    AweasomeSpinBox *rowsSpin = nullptr; // cards only
    AweasomeCheckBox *dateCheck = nullptr;
    AweasomeCheckBox *pageNumbersCheck = nullptr;
    QPushButton *pageSettingsButton = nullptr;
    AweasomeSpinBox *lineHeightSpin = nullptr;
    AweasomeComboBox *layoutCombo = nullptr;
    AweasomeSpinBox *imagesSpin = nullptr;
    // [0] "Field order", [1] "Available fields".
    QList<CWCLContainer *> lists;
    CWCLItem *selectedChip = nullptr;

    int result = -1; // 0 once a report has been saved
    QString reportPath;
    int imageField = 0; // cards: the last Image List field of the template
    QSize gridStep = QSize(10, 10);
    QPointF snapStep = QPointF(7.5, 7.5);
    QSizeF pageSize = QSizeF(863.6, 1117.6);
    QString reportName;

signals:
    void signalPress();

public slots:
    void OnOk();
    void OnExit();
    void slotOnTitle(int val);
    void slotOnListSetting();
    void OnItemSelected(void *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadField();
    void initStyle();
    void frameList(CWCLContainer *list);
    void clearSel();
    void closeHost();
    // Adds the field at a view point of the canvas to the block.
    void OnAddField(QPoint pos, int field, CREPage *block, CReportPE *canvas, QSize size,
                    int imageNumber);
    // Builds the report on a hidden canvas and writes it; false when the
    // file could not be written (the message has been shown).
    bool buildAndSave();

    CDataFile *m_dataFile = nullptr;
    CAppSettings *m_settings = nullptr;
};
