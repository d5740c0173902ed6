#pragma once

#include "cdatafile.h"

#include <QList>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomePlainTextEdit;
class CAppSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class TemplatePrompts;

// The field properties dialog: title, identifier, type, value list (or a
// Formula field's formula), currency flag and the title and value styles of
// one field definition, with a list of ready-made stamp fields. It works on
// its own copy (fieldData), which the caller takes back after result 0.
class CTEFieldDlg : public QWidget
{
    Q_OBJECT

public:
    CTEFieldDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~CTEFieldDlg() override;

    // Fills predefFields with the ready-made stamp fields.
    void initFields();
    // Call once after setting typeList, fieldData and the lists.
    void init();
    void initVal();
    // Applies the chosen predefined row, or makes the identifier unique.
    void setFieldsData();
    // The boxes asked through; null restores the program's own boxes.
    void setPrompts(TemplatePrompts *prompts);

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    QList<int> typeList;
    CDataFile::sdtype fieldData;
    QVector<CDataFile::sdtype> predefFields;
    QStringList existingIDs;
    QVector<CDataFile::sdtype> *tmplFields = nullptr;
    int result = -1;

    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QLabel *m_pValuePreview = nullptr;
    AweasomeComboBox *m_pTypeList = nullptr;
    AweasomePlainTextEdit *m_pValuesEdit = nullptr;
    QLineEdit *m_pTitleEdit = nullptr;
    QLineEdit *m_pIdEdit = nullptr;
    AweasomeCheckBox *m_pCurrencyBox = nullptr;
    QPushButton *m_pFormulaButton = nullptr;
    AweasomeListWidget *m_pPredefList = nullptr;
    QLabel *m_pPreviewLabel = nullptr;
    AweasomeComboBox *m_pTitleAlign = nullptr;
    AweasomeComboBox *m_pValueAlign = nullptr;
    QPushButton *m_pTitleFontButton = nullptr;
    QPushButton *m_pTitleColorButton = nullptr;
    QPushButton *m_pEditFontButton = nullptr;
    QPushButton *m_pEditColorButton = nullptr;

public slots:
    void updateStyle();
    void OnItemTypeChanged(int);
    void OnCurrentAlignTitle(int val);
    void OnCurrentAlignField(int val);
    void onTitleFont();
    void onEditFont();
    void onTitleColor();
    void onEditColor();
    void OnEditFormula();
    void OnFieldChanged();
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void placeWindow();
    // The type of the type list's current row; -1 with none.
    int currentType() const;
    QString prop(const char *key) const;
    void editFont(const char *key);
    void editColor(const char *key);
    void setControlStates(int type);
    TemplatePrompts *prompts();
    void closeHost();

    std::unique_ptr<TemplatePrompts> m_ownPrompts;
    TemplatePrompts *m_pPrompts = nullptr;
};
