/*
 * Builds a double button whose lower half is a caret that toggles an AweasomePopupMenuColumnar
 * anchored on the upper button. The constructor makes the caret button and the menu, and links the
 * press of the caret to showing or closing the menu. Hiding the menu drops the caret's hover
 * state.
 */
#include "aweasomedoublebuttonvertical_popupmenu.h"

#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"

#include <QMouseEvent>

namespace {
const fa::icon kCaretDown = fa::icon(61655);
} // namespace

AweasomeDoubleButtonVertical_PopupMenu::AweasomeDoubleButtonVertical_PopupMenu(
    AweasomePushButton *upper, QWidget *parent)
    : AweasomeDoubleButtonVertical(
        upper, new AweasomePushButton(upper, QString(), kCaretDown, parent), parent)
{
    // The menu is given the upper button on construction.
    auto *newMenu = new AweasomePopupMenuColumnar(upper);
    newMenu->setVariableName(QStringLiteral("menu"));
    setMenu(newMenu);
    connect(buttonTwo, &AweasomePushButton::mousePressEventSignal, this,
            &AweasomeDoubleButtonVertical_PopupMenu::downButtonClick);
    connect(menu, &AweasomePopupMenuColumnar::signalHide, this,
            &AweasomeDoubleButtonVertical_PopupMenu::downButtonLeaveEvent);
}

void AweasomeDoubleButtonVertical_PopupMenu::setMenu(AweasomePopupMenuColumnar *newMenu)
{
    // A different menu held before is deleted; passing the same menu again keeps it, and passing
    // null leaves no menu.
    if (menu && menu != newMenu)
        delete menu;
    menu = newMenu;
    if (!menu)
        return;
    menu->setDistantParent(true);
    menu->hide();
}

void AweasomeDoubleButtonVertical_PopupMenu::setMenuItemBackgroundColorActive(const QColor &color)
{
    if (menu)
        menu->setMenuItemBackgroundColorActive(color);
}

void AweasomeDoubleButtonVertical_PopupMenu::setMenuXoffset(int offset)
{
    if (menu)
        menu->setXOffsetShow(offset);
}

void AweasomeDoubleButtonVertical_PopupMenu::downButtonClick(QMouseEvent *)
{
    if (!menu)
        return;
    // Each press of the caret flips the menu between shown and closed.
    if (menu->isVisible())
        menu->close();
    else
        menu->show();
}

void AweasomeDoubleButtonVertical_PopupMenu::downButtonLeaveEvent()
{
    // Runs when the menu hides, so the caret does not stay lit after the menu goes.
    buttonTwo->leaveEventWrapper();
}
