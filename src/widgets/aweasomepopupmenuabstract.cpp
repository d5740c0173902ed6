/*
 * Holds the state shared by the popup menus. The screen size is read from the primary screen at
 * construction. clear() empties and deletes the row list, and QPointer tracks the parentless rows
 * so the destructor deletes only those still alive. show() moves the menu below its anchor before
 * QMenu::show(). Presses and closes emit signalHide.
 */
#include "aweasomepopupmenuabstract.h"

#include "aweasomeaction.h"
#include "aweasomemenuactionwidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

AweasomePopupMenuAbstract::AweasomePopupMenuAbstract(QWidget *parent)
    : QMenu(parent)
    , fontItem(QStringLiteral("Tahoma"), 12)
{
    // Without a primary screen, screenSize keeps the invalid default-constructed QSize.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenSize = screen->geometry().size();
}

AweasomePopupMenuAbstract::~AweasomePopupMenuAbstract()
{
    // A QPointer to a row deleted elsewhere, for example by clear(), yields null, and deleting
    // null does nothing.
    for (const QPointer<AweasomeAction> &action : createdRows)
        delete action.data();
}

void AweasomePopupMenuAbstract::keepCreatedRow(AweasomeAction *action)
{
    createdRows.emplace_back(action);
}

void AweasomePopupMenuAbstract::clear()
{
    for (AweasomeAction *action : aweasomeActions) {
        // Each row widget is hidden before its action is deleted.
        if (AweasomeMenuActionWidget *row = action->getWidget())
            row->hide();
        delete action;
    }
    aweasomeActions.clear();
    QMenu::clear();
}

void AweasomePopupMenuAbstract::addStylesheet(const QString &text)
{
    setStyleSheet(styleSheet() + text);
}

QWidget *AweasomePopupMenuAbstract::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void AweasomePopupMenuAbstract::show()
{
    QWidget *anchor = parentWidget();
    if (anchor && distantParent)
        anchor = anchor->parentWidget();
    if (anchor) {
        // Example: an anchor 200 px wide and a menu 120 px wide give x = 40. The point is the
        // anchor's bottom edge, mapped to global coordinates.
        const int x = showInCenter ? anchor->width() / 2 - width() / 2 : 0;
        QPoint pos = anchor->mapToGlobal(QPoint(x, anchor->height()));
        // Example: screen width 1920, pos.x 1850 and menu width 120 move the menu to x = 1800.
        if (pos.x() + width() > screenSize.width())
            pos.setX(screenSize.width() - width());
        move(pos);
    }
    QMenu::show();
}

void AweasomePopupMenuAbstract::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted and not passed on to QMenu.
    emit signalHide();
    event->accept();
}

void AweasomePopupMenuAbstract::closeEvent(QCloseEvent *event)
{
    emit signalHide();
    QMenu::closeEvent(event);
}
