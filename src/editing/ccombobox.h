#pragma once

#include "aweasomecombobox.h"

class CLineEdit;

// The editor of Category and Fixed Category fields: a combo box whose line
// edit carries the form's reset flag and marks the combo in a mass edit.
// The line edit is read-only until the form makes it editable (Category).
class CComboBox : public AweasomeComboBox
{
    Q_OBJECT

public:
    CComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
              bool *resetFlag, QWidget *parent, CComboBox *owner);

    CLineEdit *lineEditor() const { return m_edit; }

signals:
    void focusOut();

private slots:
    void OnHighlighted(int index);

private:
    CLineEdit *m_edit = nullptr;
};
