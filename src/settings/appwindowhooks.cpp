#include "appwindowhooks.h"

#include <QWidget>

void ASCheckScreenBoundary(QWidget *) { }

QPoint ASBoundedPosition(const QPoint &pos, const QSize &, const QRect &)
{
    return pos;
}

QRegion ASCreateRoundedRectRegion(const QRect &rect, int, int)
{
    return QRegion(rect);
}

void ASCreateWindow(QWidget *) { }

void ASProcessResizeEvent(QWidget *, QResizeEvent *) { }

void ASProcessResizeEventMW(QWidget *, QResizeEvent *) { }
