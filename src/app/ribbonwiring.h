#pragma once

#include <QPointer>
#include <QString>

#include <functional>

// One connection from a ribbon control to a workspace slot: the control's
// member name, the slot's name, the control, and how a user fires it (a
// click or a triggered menu entry).
struct RibbonWire
{
    QString control;
    QString slot;
    QPointer<QObject> sender;
    std::function<void()> fire;
};
