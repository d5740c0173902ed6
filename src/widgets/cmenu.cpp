/*
 * Forwards a mouse press, a loss of focus and the hiding of the menu as signals, and logs each one
 * under lcWidgets. The press signal comes before QMenu's handling and the hide signal after it, so
 * receivers see the menu already hidden.
 */
#include "cmenu.h"

#include "widgetslog.h"

#include <QRandomGenerator>

CMenu::CMenu(QWidget *parent)
    : QMenu(parent)
{
}

void CMenu::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcWidgets) << " CMenu ::mousePressEvent(QMouseEvent *e)  "
                       << QRandomGenerator::global()->bounded(1000);
    emit mousePressSignal();
    QMenu::mousePressEvent(event);
}

void CMenu::focusOutEvent(QFocusEvent *event)
{
    qCDebug(lcWidgets) << " void CMenu::focusOutEvent(QFocusEvent *ev) ";
    emit focusOutSignal();
    QWidget::focusOutEvent(event);
}

void CMenu::hideEvent(QHideEvent *event)
{
    qCDebug(lcWidgets) << "CMenu::hideEvent(QHideEvent *e)";
    QMenu::hideEvent(event);
    emit hideEventSignal();
}
