#pragma once

#include "cdatafile.h"

#include <QVector>
#include <QWidget>

class AweasomeListWidget;
class AweasomePlainTextEdit;
class CAppSettings;
class QLabel;
class QListWidgetItem;
class QPushButton;

// The formula editor of a Formula field: the formula text with lists of
// fields and functions to insert, "Default" (the field's default formula),
// "Set Default" (the text becomes the field's default) and "Clear". The
// opener reads result (1 after OK) and the text. An item formula equal to
// the field's default is handed back empty, so the item keeps following
// the default.
class CFormulaDlg : public QWidget
{
    Q_OBJECT

public:
    // The longest formula an item keeps; a longer text is refused at OK.
    static constexpr int maxFormulaLength = 2000;

    CFormulaDlg(CDataFile *dataFile, CAppSettings *settings, int fieldIndex, QWidget *parent);

    void updateFieldsList(const QVector<CDataFile::sdtype> &fields);

    QString text() const;
    void setText(const QString &text);
    int result() const { return m_result; }

    AweasomePlainTextEdit *editor() const { return m_editor; }
    AweasomeListWidget *fieldsList() const { return m_fields; }
    AweasomeListWidget *functionsList() const { return m_functions; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *setDefaultButton() const { return m_setDefault; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *defaultButton() const { return m_default; }

public slots:
    void OnOk();
    void OnExit();
    void OnItemDoubleClicked(QListWidgetItem *row);
    void OnOpsDoubleClicked(QListWidgetItem *row);
    void OnApplyToDB();
    void OnClear();
    void OnDefaultBut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The Formula field at the index, or null.
    CDataFile::sdtype *formulaField() const;
    void initStyle();
    void closeHost();

    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    AweasomeListWidget *m_fields = nullptr;
    AweasomeListWidget *m_functions = nullptr;
    AweasomePlainTextEdit *m_editor = nullptr;
    QLabel *m_topLabel = nullptr;
    QLabel *m_fieldsLabel = nullptr;
    QLabel *m_functionsLabel = nullptr;
    QPushButton *m_setDefault = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_default = nullptr;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_dataFile = nullptr;
    int m_fieldIndex = -1;
    int m_result = 0;
};
