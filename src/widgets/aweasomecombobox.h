#pragma once

#include "aweasomecomboboxabstract.h"

#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <QPair>
#include <QVariant>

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

    // The look a combo is polished with when it is made: sheets before and
    // after its default style, and dynamic properties its selectors test.
    // A combo given its whole sheet this way is styled once, where a sheet
    // set after it is made restyles it and its children again.
    struct InitialLook
    {
        QString leadingSheet;
        QString trailingSheet;
        QList<QPair<QByteArray, QVariant>> properties;
    };
    AweasomeComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
                     const InitialLook &look, QWidget *parent);

    void initDefaultStyle() override;
    void callBaseClassShowPopup() override;
    void showPopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AweasomeComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
                     fa::icon icon, const QColor &color, const InitialLook *look, QWidget *parent);

    bool popupPaddingFix = false;
};
