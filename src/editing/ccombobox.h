#pragma once

#include "aweasomecombobox.h"

class CLineEdit;

// The editor of Category and Fixed Category fields: a combo box whose line
// edit marks the property holder in a mass edit. A Command-click (the
// form's command-key flag set) turns the holder back to unchanged. The line
// edit is read-only until the form makes it writable (Category).
class CComboBox : public AweasomeComboBox
{
    Q_OBJECT

public:
    // commandKeyDown may be null (counts as not set); holder null marks the
    // combo itself.
    CComboBox(bool popup, const QString &styleClassName, CAppSettings *settings,
              bool *commandKeyDown, QWidget *parent, QWidget *holder = nullptr);
    // Polished once with its whole look (see AweasomeComboBox::InitialLook).
    CComboBox(bool popup, const QString &styleClassName, CAppSettings *settings,
              bool *commandKeyDown, QWidget *parent, QWidget *holder, const InitialLook &look);

    CLineEdit *lineEditor() const { return m_edit; }
    QWidget *holder() const { return m_holder; }

signals:
    void focusOut();

public slots:
    // Opens the list of a read-only combo, unless the command key is held
    // in a mass edit.
    void slotOopen();
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool commandKeyHeld() const { return m_commandKeyDown && *m_commandKeyDown; }
    void init();

    bool *m_commandKeyDown = nullptr;
    QWidget *m_holder = nullptr;
    CLineEdit *m_edit = nullptr;
};
