/*
 * Draws the page's grid of light grey lines, one every FormGrid::cell pixels, stopping at the last
 * whole cell of the page in each direction.
 */
#include "ctepage.h"

#include "formgrid.h"

#include <QPaintEvent>
#include <QPainter>

CTEPage::CTEPage(QWidget *parent)
    : QWidget(parent)
{
}

void CTEPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QColor(180, 180, 180));
    const int right = (width() / FormGrid::cell) * FormGrid::cell;
    const int bottom = (height() / FormGrid::cell) * FormGrid::cell;
    // Only the lines inside the damaged area are drawn; the page is large.
    const QRect dirty = event->rect();
    // Drawing starts at the grid line at or before the damaged area's edge: with a cell of 8 and a
    // damaged left edge of 21, x0 is 16.
    const int x0 = qMax(0, (dirty.left() / FormGrid::cell) * FormGrid::cell);
    const int y0 = qMax(0, (dirty.top() / FormGrid::cell) * FormGrid::cell);
    for (int x = x0; x <= right && x <= dirty.right(); x += FormGrid::cell)
        painter.drawLine(x, 0, x, bottom);
    for (int y = y0; y <= bottom && y <= dirty.bottom(); y += FormGrid::cell)
        painter.drawLine(0, y, right, y);
}
