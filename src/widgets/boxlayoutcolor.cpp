/*
 * Keeps an optional colour per button property, each with a flag marking whether it was set, and
 * applyColors passes only the flagged ones to an AweasomePushButton. The button overload of
 * addWidget colours before adding. A button passed through a QWidget pointer picks the plain
 * overload and is added uncoloured.
 */
#include "boxlayoutcolor.h"

#include "aweasomepushbutton.h"

BoxLayoutColor::BoxLayoutColor(bool horizontal, QWidget *parent)
    : BoxLayout(horizontal, parent)
{
}

void BoxLayoutColor::setDisabledIconColor(QColor color)
{
    // The flag, not the colour's validity, marks a colour as set.
    m_disabledIconColor = color;
    m_disabledIconColorSet = true;
}

void BoxLayoutColor::setIconColor(QColor color)
{
    m_iconColor = color;
    m_iconColorSet = true;
}

void BoxLayoutColor::setTextColor(QColor color)
{
    m_textColor = color;
    m_textColorSet = true;
}

void BoxLayoutColor::setTextColorDisabled(QColor color)
{
    m_textColorDisabled = color;
    m_textColorDisabledSet = true;
}

void BoxLayoutColor::setActiveColors(QColor iconActive, QColor textActive, QColor backgroundActive)
{
    // The vector always holds three entries in this order. applyColors reads them by index only
    // when the flag is set.
    m_activeColors = { iconActive, textActive, backgroundActive };
    m_activeColorsSet = true;
}

void BoxLayoutColor::addWidget(QWidget *widget)
{
    BoxLayout::addWidget(widget);
}

void BoxLayoutColor::addWidget(AweasomePushButton *button)
{
    if (!button)
        return;
    applyColors(button);
    BoxLayout::addWidget(button);
}

void BoxLayoutColor::addWidget_(AweasomePushButton *button)
{
    addWidget(button);
}

void BoxLayoutColor::applyColors(AweasomePushButton *button) const
{
    if (!button)
        return;
    if (m_disabledIconColorSet)
        button->setDisabledIconColor(m_disabledIconColor);
    if (m_iconColorSet)
        button->setIconColor(m_iconColor);
    if (m_textColorSet)
        button->setTextColor(m_textColor);
    if (m_textColorDisabledSet)
        button->setTextColorDisabled(m_textColorDisabled);
    if (m_activeColorsSet)
        button->setActiveColors(m_activeColors.at(0), m_activeColors.at(1), m_activeColors.at(2));
}
