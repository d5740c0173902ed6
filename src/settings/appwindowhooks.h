#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

class QResizeEvent;
class QWidget;

// Window helpers shared by the program's frameless, self-painting windows.

// Moves a window back inside the available area of the screen that shows it
// (right and bottom edges first, then left and top). A null widget is ignored.
void ASCheckScreenBoundary(QWidget *widget);

// The position a window of the given size at pos takes to stay inside the
// available screen area (the geometry without menu bar and dock). A window
// larger than the area ends at its left or top edge.
QPoint ASBoundedPosition(const QPoint &pos, const QSize &size, const QRect &available);

// A rectangle with rounded corners: the top corners follow topRadius, the
// bottom corners and the straight edges follow radius.
QRegion ASCreateRoundedRectRegion(const QRect &rect, int radius, int topRadius);

// Hooks every window calls when made and on every resize (the main window
// calls the MW form). They do nothing on this platform.
void ASCreateWindow(QWidget *widget);
void ASProcessResizeEvent(QWidget *widget, QResizeEvent *event);
void ASProcessResizeEventMW(QWidget *widget, QResizeEvent *event);
