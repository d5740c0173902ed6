#pragma once

#include "aweasomedoublebuttonvertical.h"

class AweasomePopupMenuColumnar;

// A double button whose lower button is a caret that opens a columnar popup
// menu centred under the whole control; the owner fills the menu.
class AweasomeDoubleButtonVertical_PopupMenu : public AweasomeDoubleButtonVertical
{
    Q_OBJECT

public:
    AweasomeDoubleButtonVertical_PopupMenu(AweasomePushButton *upper, QWidget *parent = nullptr);

    AweasomePopupMenuColumnar *getMenu() const { return menu; }
    // Installs a menu anchored to the control; a different menu held before
    // is deleted.
    void setMenu(AweasomePopupMenuColumnar *newMenu);
    void setMenuItemBackgroundColorActive(const QColor &color);
    void setMenuXoffset(int offset);

public slots:
    // Opens the menu, or closes it when open.
    void downButtonClick(QMouseEvent *event);
    void downButtonLeaveEvent();

private:
    AweasomePopupMenuColumnar *menu = nullptr;
};
