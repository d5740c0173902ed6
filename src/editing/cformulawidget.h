#pragma once

#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CLineEdit;

// The editor of a Formula field: a read-only line with the computed value.
// It holds the field's script text, which the form writes back; a changed
// script is announced with formulaUpdated.
class CFormulaWidget : public QWidget
{
    Q_OBJECT

public:
    CFormulaWidget(bool *resetFlag, CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                   int fieldIndex);

    CLineEdit *lineEdit() const { return m_edit; }
    QString formula() const { return m_formula; }
    // Takes a script without announcing it (a record being loaded).
    void loadFormula(const QString &script) { m_formula = script; }
    // Takes a script the user changed; announced when it differs.
    void setFormula(const QString &script);
    void setValueText(const QString &text);
    int fieldIndex() const { return m_fieldIndex; }

signals:
    void formulaUpdated();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CLineEdit *m_edit = nullptr;
    CDataFile *m_dataFile = nullptr;
    CAppSettings *m_settings = nullptr;
    int m_fieldIndex = -1;
    QString m_formula;
    bool *m_commandKeyDown = nullptr;
};
