#pragma once

#include <QString>
#include <QWidget>

class AweasomePushButton;
class CAppSettings;
class CDataFile;
class CLineEdit;

// The cell of a Formula field: a read-only line with the computed value and
// a round edit button at its right end that opens the formula editor. It
// holds the item's formula text (empty: the field's default), which the form
// writes back; a formula confirmed in the editor is announced with
// formulaUpdated. In mass edit the button marks the field like an edit, and
// a click with the Control key held only un-marks it.
class CFormulaWidget : public QWidget
{
    Q_OBJECT

public:
    // modifierFlag is the form's Control-key flag (the cell's own when null).
    CFormulaWidget(bool *modifierFlag, CDataFile *dataFile, CAppSettings *settings,
                   QWidget *parent, int fieldIndex);

    CLineEdit *lineEdit() const { return m_edit; }
    AweasomePushButton *pEditButton() const { return m_button; }
    QString formula() const { return m_formula; }
    // Takes a script without announcing it (a record being loaded).
    void loadFormula(const QString &script) { m_formula = script; }
    // Takes a script the user changed; announced when it differs.
    void setFormula(const QString &script);
    void setValueText(const QString &text);
    int fieldIndex() const { return m_fieldIndex; }

signals:
    void formulaUpdated();

public slots:
    void OnEditFormula();
    void slotEditedEvent();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeEditButton();

    AweasomePushButton *m_button = nullptr;
    CLineEdit *m_edit = nullptr;
    QString m_formula;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_dataFile = nullptr;
    int m_fieldIndex = -1;
    bool *m_commandKeyDown = nullptr;
    bool m_ownFlag = false;
};
