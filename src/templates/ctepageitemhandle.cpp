/*
 * Resizes a page item by dragging one of its eight handles. Each handle is an 8 by 8 child of the
 * page, hidden until its item shows it, and only an active handle shows a resize cursor and starts
 * a drag. A left press records the pointer in page coordinates and the item's geometry; each move
 * then derives the new size from those recorded values and the pointer's offset, snapped down to
 * the 8-pixel grid. Handles on a left or top side move the item's origin through trySetGeometry so
 * the opposite edges stay put; the others only resize it through tryResize.
 */
#include "ctepageitemhandle.h"

#include "ctepageitem.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// No item is made smaller than 16 pixels on a side, or than its own minimum if that is larger.
constexpr int minimumSide = 16;

bool movesLeft(int t)
{
    return t == CTEPageItemHandle::TopLeft || t == CTEPageItemHandle::BottomLeft
        || t == CTEPageItemHandle::Left;
}
bool movesRight(int t)
{
    return t == CTEPageItemHandle::TopRight || t == CTEPageItemHandle::Right
        || t == CTEPageItemHandle::BottomRight;
}
bool movesTop(int t)
{
    return t == CTEPageItemHandle::TopLeft || t == CTEPageItemHandle::Top
        || t == CTEPageItemHandle::TopRight;
}
bool movesBottom(int t)
{
    return t == CTEPageItemHandle::BottomRight || t == CTEPageItemHandle::Bottom
        || t == CTEPageItemHandle::BottomLeft;
}

// Rounded toward zero to a multiple of the grid cell.
int toGrid(int v)
{
    // For example 21 becomes 16 and -5 becomes 0; sizes at or below zero are then raised to the
    // minimum side by the setters.
    return v - v % 8;
}

} // namespace

// The page is the parent, not the item, so a handle can sit half outside the item's rectangle.
CTEPageItemHandle::CTEPageItemHandle(CTEPageItem *owner, Type handleType)
    : QWidget(owner->parentWidget())
    , item(owner)
    , type(handleType)
{
    setFixedSize(8, 8);
    setAutoFillBackground(true);
    setMouseTracking(false);
    hide();
    updateCursor();
}

void CTEPageItemHandle::updateCursor()
{
    // The cursors are indexed by handle type and follow the same corner and edge order the item
    // uses when placing its handles.
    static const Qt::CursorShape shapes[]
        = { Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor };
    setCursor(active ? shapes[type] : Qt::ArrowCursor);
}

void CTEPageItemHandle::setActive(bool on)
{
    active = on;
    updateCursor();
}

void CTEPageItemHandle::trySetGeometry(QWidget *target, int x, int y, int w, int h)
{
    // Both sides are raised to the minimum; a size that would pass the item's maximum leaves the
    // item unchanged.
    const int minW = qMax(target->minimumWidth(), minimumSide);
    const int minH = qMax(target->minimumHeight(), minimumSide);
    const int width = qMax(w, minW);
    const int height = qMax(h, minH);
    if (width > target->maximumWidth() || height > target->maximumHeight())
        return;
    // When a left or top drag went below the minimum, the origin is pulled back so the far edge
    // stays fixed: an item at x 100 of width 40 dragged to width 8 arrives with x 132, which
    // becomes 124 at width 16, keeping the right edge at 140.
    if (w < minW && x != target->x())
        x = x + w - minW;
    if (h < minH && y != target->y())
        y = y + h - minH;
    target->setGeometry(x, y, width, height);
}

// Only the minimum is applied here; the origin never moves for right and bottom handles.
void CTEPageItemHandle::tryResize(QWidget *target, int w, int h)
{
    target->resize(qMax(w, qMax(target->minimumWidth(), minimumSide)),
                   qMax(h, qMax(target->minimumHeight(), minimumSide)));
}

void CTEPageItemHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Blue marks an active handle, red an inactive one.
    painter.setPen(active ? Qt::blue : Qt::red);
    painter.drawRect(0, 0, width() - 2, height() - 2);
}

void CTEPageItemHandle::mousePressEvent(QMouseEvent *event)
{
    // Always taken, so that it never reaches the page's selection handling.
    event->accept();
    // Any earlier drag ends on a new press; only a left press on an active handle with a page
    // starts one.
    resizing = false;
    if (event->button() != Qt::LeftButton || !active || !parentWidget())
        return;
    resizing = true;
    // The press point and geometry are kept so every move measures from them, and the grid
    // rounding never builds up across moves.
    pressPoint = parentWidget()->mapFromGlobal(event->globalPos());
    pressGeometry = item->geometry();
}

void CTEPageItemHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    QWidget *page = parentWidget();
    if (!resizing || !(event->buttons() & Qt::LeftButton) || !page)
        return;
    const int W = page->width();
    const int H = page->height();
    const QPoint at = page->mapFromGlobal(event->globalPos());
    // The pointer is clamped to the page before the offset is taken, so dragging outside the page
    // stops growing at its edge.
    const int px = qBound(0, at.x(), W);
    const int py = qBound(0, at.y(), H);
    const int dx = px - pressPoint.x();
    const int dy = py - pressPoint.y();
    // A handle is ignored while the pointer is within twice its width of the opposite page edge: a
    // left handle stops reacting 16 pixels from the page's right edge.
    const int guard = 2 * width();
    if ((movesLeft(type) && px > W - guard) || (movesRight(type) && px < guard)
        || (movesTop(type) && py > H - guard) || (movesBottom(type) && py < guard))
        return;

    const QRect now = item->geometry();
    int newW = now.width();
    int newH = now.height();
    // The width changes only for left or right handles and the height only for top or bottom ones.
    // A press width of 80 dragged 13 pixels right becomes toGrid(93), which is 88.
    if (movesLeft(type))
        newW = toGrid(pressGeometry.width() - dx);
    else if (movesRight(type))
        newW = toGrid(pressGeometry.width() + dx);
    if (movesTop(type))
        newH = toGrid(pressGeometry.height() - dy);
    else if (movesBottom(type))
        newH = toGrid(pressGeometry.height() + dy);

    if (movesLeft(type) || movesTop(type)) {
        // The edges the handle does not move stay where they are.
        const int x = movesLeft(type) ? now.x() + now.width() - newW : now.x();
        const int y = movesTop(type) ? now.y() + now.height() - newH : now.y();
        trySetGeometry(item, x, y, newW, newH);
        return;
    }
    const int minW = qMax(item->minimumWidth(), 16);
    const int minH = qMax(item->minimumHeight(), 16);
    // A right handle keeps the current height and a bottom handle the current width, each raised
    // to the minimum.
    if (type == Right)
        newH = qMax(now.height(), minH);
    if (type == Bottom)
        newW = qMax(now.width(), minW);
    tryResize(item, newW, newH);
}

void CTEPageItemHandle::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a left release ends the drag; other buttons leave it running.
    if (event->button() == Qt::LeftButton)
        resizing = false;
}
