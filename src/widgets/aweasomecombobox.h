#pragma once

#include "aweasomecomboboxabstract.h"

#include <QComboBox>

// The combo box of every dialog: an arrow glyph painted over its right edge,
// a default style for the enclosing dialog, the wheel left to the parent
// (it never changes the selection), and optionally a popup sized and placed
// by the widget set's own rules (see AweasomeComboBoxAbstract).
class AweasomeComboBox : public QComboBox, public AweasomeComboBoxAbstract
{
    Q_OBJECT

public:
    // popupPaddingFix adds a rule that trims the popup's padding;
    // parentClassName is the dialog's selector prefix, e.g. "CEntryDlg QWidget ".
    AweasomeComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
                     QWidget *parent = nullptr);
    AweasomeComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
                     fa::icon icon, QWidget *parent = nullptr);
    AweasomeComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
                     fa::icon icon, const QColor &color, QWidget *parent = nullptr);

    void initDefaultStyle() override;
    void callBaseClassShowPopup() override;
    void showPopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool popupPaddingFix = false;
};
