/*
 * Window helpers for the platform. ASBoundedPosition clamps a top-left point so that a window of a
 * given size stays inside an area, and ASCheckScreenBoundary applies it to a widget on its own
 * screen. ASCreateRoundedRectRegion builds a rounded mask from two crossing rectangles and four
 * corner ellipses. The remaining hooks do nothing.
 */
#include "appwindowhooks.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPoint ASBoundedPosition(const QPoint &pos, const QSize &size, const QRect &available)
{
    // Right and bottom first, so that a window larger than the area ends up
    // at its left or top edge.
    int x = pos.x();
    if (x + size.width() - 1 > available.right())
        x = available.right() - size.width() + 1;
    if (x < available.left())
        x = available.left();

    int y = pos.y();
    if (y + size.height() - 1 > available.bottom())
        y = available.bottom() - size.height() + 1;
    if (y < available.top())
        y = available.top();
    return QPoint(x, y);
}

void ASCheckScreenBoundary(QWidget *widget)
{
    if (!widget)
        return;
    QScreen *screen = widget->screen();
    // A widget not yet on a screen is checked against the primary one; with no screen at all it
    // stays put.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint bounded
        = ASBoundedPosition(widget->pos(), widget->size(), screen->availableGeometry());
    // The widget is moved only when the position changed, so an in-bounds window gets no move.
    if (bounded != widget->pos())
        widget->move(bounded);
}

QRegion ASCreateRoundedRectRegion(const QRect &rect, int radius, int topRadius)
{
    // The two inset rectangles cover everything but the four corners, which the ellipses then
    // round.
    QRegion region(rect.adjusted(radius, 0, -radius, 0));
    region += QRegion(rect.adjusted(0, radius, 0, -radius));

    // The top corners use topRadius and the bottom ones radius, so the two edges can round
    // differently.
    const int top = 2 * topRadius;
    region += QRegion(QRect(rect.left(), rect.top(), top, top), QRegion::Ellipse);
    region += QRegion(QRect(rect.right() - top + 1, rect.top(), top, top), QRegion::Ellipse);

    const int bottom = 2 * radius;
    region += QRegion(QRect(rect.left(), rect.bottom() - bottom + 1, bottom, bottom),
                      QRegion::Ellipse);
    region += QRegion(QRect(rect.right() - bottom + 1, rect.bottom() - bottom + 1, bottom, bottom),
                      QRegion::Ellipse);
    return region;
}

// The platform needs no window set-up and no work on resizing.
void ASCreateWindow(QWidget *) { }

void ASProcessResizeEvent(QWidget *, QResizeEvent *) { }

void ASProcessResizeEventMW(QWidget *, QResizeEvent *) { }
