/*
 * Draws the selection frame and handles around a page item, and computes the rectangles that those
 * handles cover. drawTracker works in device pixels: it maps the item's bounds through the
 * painter's transform and then resets that transform, so lines and icons keep one size at any
 * zoom. genTrackers builds the matching rectangles in page units by dividing pixel sizes by the
 * view's scale. For the two to line up, both must use the same offsets.
 */
#include "cdrawmode.h"
#include "crepageitem.h"
#include "cstyle.h"

#include <QPainter>

void CREPageItem::drawTracker(QPainter *painter, CDrawMode *drawMode, CStyle *style, bool frameOnly)
{
    // In frame-only mode the frame appears only when boundaries are on, and a null draw mode draws
    // nothing.
    if (frameOnly && !(drawMode && drawMode->boundaries))
        return;
    QRectF r = painter->transform().mapRect(getShapeBoundRect());
    // The frame sits 2 pixels outside the bounds and is 3 pixels larger; e.g. (10,10,50,20)
    // becomes (8,8,53,23).
    r = QRectF(r.x() - 2, r.y() - 2, r.width() + 3, r.height() + 3);
    painter->save();
    painter->resetTransform();
    QPen pen(style ? style->color : QColor(180, 180, 180), 1, Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Frame-only drawing, or having no style to supply icons, stops at the plain rectangle.
    if (frameOnly || !style) {
        painter->drawRect(r);
        painter->restore();
        return;
    }
    const QImage &scaleIcon = style->images[CStyle::ScaleIcon];
    const QImage &rotateIcon = style->images[CStyle::RotateIcon];
    const QImage &moveIcon = style->images[CStyle::MoveIcon];
    const QImage &gripRight = style->images[CStyle::ContentGripRight];
    const QImage &gripLeft = style->images[CStyle::ContentGripLeft];
    // The move, scale and grip icons appear only when the frame is more than three icon widths
    // wide and more than two icon heights tall. The rotate icon is always drawn, just right of the
    // bottom-right corner.
    if (r.width() > 3 * moveIcon.width() && r.height() > 2 * moveIcon.height())
        painter->drawImage(QPoint(int(r.x() + r.width() / 2 - moveIcon.width() / 2),
                                  int(r.y() - moveIcon.height() / 2 - 1)),
                           moveIcon);
    const bool scaleShown
        = r.width() > 3 * scaleIcon.width() && r.height() > 2 * scaleIcon.height();
    if (scaleShown)
        painter->drawImage(QPoint(int(r.x() + r.width() - scaleIcon.width() + 2),
                                  int(r.y() + r.height() - scaleIcon.height() + 1)),
                           scaleIcon);
    painter->drawImage(QPoint(int(r.x() + r.width() + rotateIcon.width() / 4),
                              int(r.y() + r.height() - rotateIcon.height() + 1)),
                       rotateIcon);
    if (content && r.width() > 3 * gripLeft.width() && r.height() > 2 * gripLeft.height()
        && !fixedContent) {
        painter->drawImage(QPointF(r.x() + r.width() / 4 - gripLeft.width() / 2,
                                   r.y() + r.height() / 2 - gripLeft.height() / 2),
                           gripLeft);
        painter->drawImage(QPointF(r.x() + 3 * r.width() / 4 - gripLeft.width() / 2,
                                   r.y() + r.height() / 2 - gripRight.height() / 2),
                           gripRight);
    }
    painter->drawRect(r);
    // 8-pixel squares mark three corners. The bottom-right one is drawn only when the scale icon
    // is not there.
    painter->drawRect(QRectF(r.x(), r.y() + r.height() - 8, 8, 8));
    painter->drawRect(QRectF(r.x(), r.y(), 8, 8));
    painter->drawRect(QRectF(r.x() + r.width() - 8, r.y(), 8, 8));
    if (!scaleShown)
        painter->drawRect(QRectF(r.x() + r.width() - 8, r.y() + r.height() - 8, 8, 8));
    // The side ellipses need a frame taller than 27 pixels, and the bottom one a frame wider than
    // 27.
    if (r.height() > 27) {
        painter->drawEllipse(QRectF(r.x() - 3, r.y() + r.height() / 2 - 4, 6, 8));
        painter->drawEllipse(QRectF(r.x() + r.width() - 3, r.y() + r.height() / 2 - 4, 6, 8));
    }
    if (r.width() > 27)
        painter->drawEllipse(QRectF(r.x() + r.width() / 2 - 4, r.y() + r.height() - 3, 8, 6));
    painter->drawLine(QPointF(r.x(), r.y() - 2), QPointF(r.x() + r.width(), r.y() - 2));
    painter->restore();
}

void CREPageItem::genTrackers(STracker *tracker, const QRectF &b, const QTransform &view,
                              CStyle *style) const
{
    // Only the view's m11 and m22 are used, so a, c and the other sizes are pixel counts turned
    // into page units. E.g. at scale 2 a handle square is 2a = 8 units, which is 16 pixels on
    // screen.
    const double sx = view.m11();
    const double sy = view.m22();
    const QRectF f(b.x() - 2 / sx, b.y() - 2 / sy, b.width() + 3 / sx, b.height() + 3 / sy);
    const double a = 8 / sx;
    const double c = 8 / sy;
    const auto around
        = [a, c](const QPointF &p) { return QRectF(p.x() - a, p.y() - c, 2 * a, 2 * c); };
    const double midY = f.y() + f.height() / 2;
    // Slots 0-3 are the corners, 4 and 5 the middles of the left and right sides, and 6 the middle
    // of the bottom. Slot 7 is the strip along the top between the corner squares, and slot 8 a
    // 15-pixel square right of the bottom-right corner, where the rotate icon is drawn.
    tracker->rects[0] = around(f.topLeft());
    tracker->rects[1] = around(f.topRight());
    tracker->rects[2] = around(f.bottomLeft());
    tracker->rects[3] = around(f.bottomRight());
    tracker->rects[4] = around(QPointF(f.x(), midY));
    tracker->rects[5] = around(QPointF(f.x() + f.width(), midY));
    tracker->rects[6] = around(QPointF(f.x() + f.width() / 2, f.y() + f.height()));
    tracker->rects[7] = QRectF(f.x() + a, f.y(), f.width() - 2 * a, 3 * c);
    tracker->rects[8]
        = QRectF(f.x() + f.width() + 3 / sx, f.y() + f.height() - 15 / sy, 15 / sx, 15 / sy);
    const QSize g3 = style ? style->images[CStyle::ContentGripRight].size() : QSize();
    const QSize g4 = style ? style->images[CStyle::ContentGripLeft].size() : QSize();
    // The grip slots are set only when the frame, in pixels, is more than three grip widths wide
    // and two grip heights tall and the content is not fixed; otherwise they are emptied.
    if (sx * f.width() > 3 * g4.width() && sy * f.height() > 2 * g4.height() && !fixedContent) {
        tracker->rects[9]
            = QRectF(f.x() + 3 * f.width() / 4 - g4.width() / (2 * sx),
                     midY - g3.height() / (2 * sy), g3.width() / sx, g3.height() / sy);
        tracker->rects[10]
            = QRectF(f.x() + f.width() / 4 - g4.width() / (2 * sx), midY - g4.height() / (2 * sy),
                     g4.width() / sx, g4.height() / sy);
    } else {
        tracker->rects[9] = QRectF(0, 0, 0, 0);
        tracker->rects[10] = QRectF(0, 0, 0, 0);
    }
}
