/*
 * Emits the pointer position on a press and on each move until release; a press also emits the
 * cell colour built from cellColor.
 */
#include "cmodlabel.h"

#include <QMouseEvent>

CModLabel::CModLabel(QWidget *parent)
    : QLabel(parent)
{
}

void CModLabel::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    emit signalClick(event->localPos().toPoint());
    QColor color = QColor::fromRgba(cellColor);
    emit signalClick(color);
}

void CModLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (pressed)
        emit signalClick(event->localPos().toPoint());
}

void CModLabel::mouseReleaseEvent(QMouseEvent *)
{
    pressed = false;
}
