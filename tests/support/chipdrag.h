#pragma once

// Driving a chip drag in a chip list as a user would: a press on the chip
// and a move just past the start-drag distance, the drag itself run by a
// runner that hands it to the target list's drop.

#include "chiplistwidget.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QtTest>

namespace ChipDrag {

// Press on the chip and move past the start-drag distance, along orientation.
inline void pressAndDrag(ChipListWidget *list, QWidget *item,
                         Qt::Orientation orientation = Qt::Horizontal)
{
    const QPoint at = item->geometry().center();
    const int past = QApplication::startDragDistance() + 1;
    QTest::mousePress(list, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove,
                     at + (orientation == Qt::Horizontal ? QPoint(past, 0) : QPoint(0, past)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &move);
}

// Drags run from now on drop into target at a point.
inline void dropInto(ChipListWidget *target, QPoint at)
{
    ChipListWidget::setDragRunner([target, at](QDrag *drag) {
        return target->dropPayload(drag->mimeData(), at, drag->source()) ? Qt::MoveAction
                                                                         : Qt::IgnoreAction;
    });
}

} // namespace ChipDrag
