#pragma once

#include "aweasomecomboboxabstract.h"
#include "ctimeedit.h"

// The time field of the entry form and the record template editor: a
// CTimeEdit whose arrows are two glyphs (up and down) over its right edge.
// Its default style text is not applied by itself: the owner passes it,
// followed by its own rules, to setStyleSheet, which appends.
class AweasomeTimeEdit : public CTimeEdit, public AweasomeComboBoxAbstract
{
    Q_OBJECT

public:
    AweasomeTimeEdit(const QString &parentClassName, bool *modifierFlag, CAppSettings *settings,
                     QWidget *parent = nullptr);
    AweasomeTimeEdit(const QString &parentClassName, bool *modifierFlag, CAppSettings *settings,
                     fa::icon up, fa::icon down, QWidget *parent = nullptr);
    AweasomeTimeEdit(const QString &parentClassName, bool *modifierFlag, CAppSettings *settings,
                     fa::icon up, fa::icon down, const QColor &color, QWidget *parent = nullptr);

    void initDefaultStyle() override { }
    void callBaseClassShowPopup() override { }

    QString getDefaultStyle() const { return timeDefaultStyle; }
    // Appends the text to the current style sheet.
    void setStyleSheet(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    fa::icon fa_iconTop;
    QString timeDefaultStyle;
};
