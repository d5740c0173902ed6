#pragma once

#include "boxlayout.h"

#include <QColor>
#include <QVector>

class AweasomeDoubleButtonVertical;
class AweasomeFastSearch;
class AweasomePushButton;

// A row or column that hands one colour set to every push button added to
// it, so that a page states its colours once. Only the colours that were set
// are applied; the button's normal background is never touched. A colour
// set after a button was added does not reach that button.
class BoxLayoutColor : public BoxLayout
{
public:
    BoxLayoutColor(bool horizontal, QWidget *parent);

    void setDisabledIconColor(QColor color);
    void setIconColor(QColor color);
    void setTextColor(QColor color);
    void setTextColorDisabled(QColor color);
    void setActiveColors(QColor iconActive, QColor textActive, QColor backgroundActive);
    QColor getDisabledIconColor() const { return m_disabledIconColor; }
    QColor getTextColorDisabled() const { return m_textColorDisabled; }
    QColor getIconColor() const { return m_iconColor; }
    QColor getTextColor() const { return m_textColor; }
    // Icon active, text active, background active; empty until set.
    QVector<QColor> getActiveColors() const { return m_activeColors; }

    // Adds without colouring.
    void addWidget(QWidget *widget);
    // Colours the button, then adds it; a null button is ignored.
    void addWidget(AweasomePushButton *button);
    void addWidget_(AweasomePushButton *button);
    // Colours both buttons, darkens the lower one's hover background by 50
    // in HSV value (not below 0), then adds the control. Defined with the
    // double button.
    void addWidget(AweasomeDoubleButtonVertical *control);
    // Adds the fast-search box and gives the page's active colours to its
    // search button. Defined with the box (application shell).
    void addWidget(AweasomeFastSearch *box);

    // Gives the colour set to a button without adding it.
    void applyColors(AweasomePushButton *button) const;

private:
    QColor m_disabledIconColor;
    bool m_disabledIconColorSet = false;
    QColor m_iconColor;
    bool m_iconColorSet = false;
    QColor m_textColor;
    bool m_textColorSet = false;
    QColor m_textColorDisabled;
    bool m_textColorDisabledSet = false;
    QVector<QColor> m_activeColors;
    bool m_activeColorsSet = false;
};

class HBoxLayoutColor : public BoxLayoutColor
{
public:
    explicit HBoxLayoutColor(QWidget *parent)
        : BoxLayoutColor(true, parent)
    {
    }
};

class VBoxLayoutColor : public BoxLayoutColor
{
public:
    explicit VBoxLayoutColor(QWidget *parent)
        : BoxLayoutColor(false, parent)
    {
    }
};
