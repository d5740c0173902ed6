/*
 * Geometry and text of a page item. A holder keeps its outline in shape and its placement in
 * transform; a content item keeps its turn in transform and its size in boundSize, and fitToRect
 * with reshape rebuilds both together. move turns page-unit distances into the transform's own
 * units by dividing by its scale terms, and rotate and resTransformation keep the content's
 * rotation in step with its holder's. The static fitToPageR and fitToPageP correct a rectangle
 * while it is resized or dragged.
 */
#include "crepageitem.h"

#include "charfolding.h"

#include <QtMath>

#include <cmath>

namespace {
// The smallest side fitToPageR lets a rectangle keep.
constexpr double minSide = 15.0;
}

QFont CREPageItem::defaultFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(16);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    return f;
}

CREPageItem::CREPageItem(CDataFile *df)
    : dataFile(df)
{
}

CREPageItem::~CREPageItem()
{
    delete content;
}

void CREPageItem::move(double dx, double dy)
{
    if (type == TypeHolder) {
        // The translation acts before the transform's scale, so it is divided by the scale terms.
        // Example: with m11 equal to 2, a move of 10 page units translates by 5.
        transform.translate(dx / qAbs(transform.m11()), dy / qAbs(transform.m22()));
        return;
    }
    // The turn is undone around the translation so the move follows the page axes rather than the
    // item's turned axes.
    transform.rotate(-rotation);
    transform.translate(dx / qAbs(transform.m11()), dy / qAbs(transform.m22()));
    transform.rotate(rotation);
}

void CREPageItem::translate(double dx, double dy)
{
    transform.translate(dx, dy);
}

void CREPageItem::scale(double sx, double sy)
{
    transform.scale(sx, sy);
}

void CREPageItem::rotate(double angle, bool add)
{
    if (type == TypeHolder) {
        // A holder's turn is baked into its shape about the shape's bounding centre, which leaves
        // the transform untouched.
        const QPointF c = shape.boundingRect().center();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(angle, Qt::ZAxis);
        t.translate(-c.x(), -c.y());
        shape = t.map(shape);
    } else {
        transform.rotate(angle);
    }
    if (!add)
        return;
    double d = rotation + angle;
    // Example: 350 + 30 gives 380, stored as 20; 10 - 40 gives -30, stored as 330.
    if (d < 0)
        d += 360;
    if (d > 360)
        d -= 360;
    rotation = d;
    if (content)
        content->rotation = d;
}

void CREPageItem::resTransformation()
{
    transform.reset();
    rotation = 0;
    if (content)
        content->resTransformation();
}

QRectF CREPageItem::getBoundRect() const
{
    return transform.mapRect(QRectF(0, 0, boundSize.width(), boundSize.height()));
}

void CREPageItem::setBoundSize(const QSizeF &size)
{
    boundSize = size;
    // Example: width 0 with height 50 becomes 50 x 50; if both sides are 0, both stay 0.
    if (boundSize.width() == 0)
        boundSize.setWidth(boundSize.height());
    if (boundSize.height() == 0)
        boundSize.setHeight(boundSize.width());
}

QSizeF CREPageItem::getBoundSize()
{
    // Reapplies the zero-side rule in case boundSize was assigned directly.
    setBoundSize(boundSize);
    return boundSize;
}

QRectF CREPageItem::getShapeBoundRect() const
{
    return transform.map(shape).boundingRect();
}

void CREPageItem::setShape(const QPainterPath &path)
{
    shape = path;
}

void CREPageItem::fitToRect(const QRectF &r, bool reshape)
{
    if (type != TypeHolder)
        return;
    if (!reshape) {
        QRectF b = shape.boundingRect();
        // The negated test also catches NaN sides.
        if (!(b.width() > 0 && b.height() > 0)) {
            // A shape without extent (a file may hold one) cannot be
            // stretched: it becomes the rectangle it is fitted to.
            QPainterPath path;
            path.addRect(0, 0, r.width(), r.height());
            shape = path;
            setBoundSize(r.size());
            b = shape.boundingRect();
            if (!(b.width() > 0 && b.height() > 0)) {
                transform = QTransform::fromTranslate(r.x(), r.y());
                return;
            }
        }
        QTransform t;
        t.translate(r.x(), r.y());
        // Example: shape bounds (0, 0, 100, 50) fitted to (10, 20, 200, 100) scale by 2 on each
        // axis and put the shape's origin at (10, 20).
        t.scale(r.width() / b.width(), r.height() / b.height());
        t.translate(-b.x(), -b.y());
        transform = t;
        return;
    }
    double snapped = 0;
    // Snaps to the nearest quarter turn: 100 gives 90, 300 gives 270, 320 gives 0, and exactly 45
    // gives 0.
    if (rotation > 315)
        snapped = 0;
    else if (rotation > 225)
        snapped = 270;
    else if (rotation > 135)
        snapped = 180;
    else if (rotation > 45)
        snapped = 90;
    const bool swapped = snapped == 90 || snapped == 270;
    rotation = snapped;
    transform = QTransform::fromTranslate(r.x(), r.y());
    // For a quarter or three-quarter turn the unturned rectangle takes r's sides swapped, so once
    // turned it has r's width and height.
    const QRectF rect
        = swapped ? QRectF(0, 0, r.height(), r.width()) : QRectF(0, 0, r.width(), r.height());
    QPainterPath path;
    path.addRect(rect);
    shape = path;
    boundSize = rect.size();
    // add is false because rotation already holds the snapped angle.
    rotate(snapped, false);
    // The content's previous transform is replaced by the same turn about the same centre, with
    // the holder's size and snapped rotation.
    if (content) {
        const QPointF c = shape.boundingRect().center();
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(snapped, Qt::ZAxis);
        t.translate(-c.x(), -c.y());
        content->transform = t;
        content->boundSize = boundSize;
        content->rotation = snapped;
    }
}

QRectF CREPageItem::fitToPageR(QRectF r, const QSizeF &page, int handle, double ratio)
{
    // With ratio 0, r's own proportion is used; a zero height makes it non-finite, and it then
    // falls back to 1.
    if (ratio == 0)
        ratio = r.width() / r.height();
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = 1.0;
    if (r.width() < minSide) {
        // Handles 1, 3 and 5 grow the width to the right; the others move the left edge and keep
        // the right. For height, handles 0 and 1 move the top and keep the bottom.
        if (handle == 1 || handle == 3 || handle == 5)
            r.setWidth(minSide);
        else
            r.setLeft(r.right() - minSide);
    }
    if (r.height() < minSide) {
        if (handle == 0 || handle == 1)
            r.setTop(r.bottom() - minSide);
        else
            r.setHeight(minSide);
    }
    if (r.width() < minSide)
        r.setWidth(minSide);
    if (r.height() < minSide)
        r.setHeight(minSide);
    // The left overhang is cut off, and the height loses the same amount divided by ratio.
    // Example: ratio 2 and x -10 give left 0, and 5 is taken from the top with handle 0 or from
    // the bottom otherwise.
    if (r.x() < 0) {
        const double over = -r.x();
        const double d = over / ratio;
        r.setLeft(0);
        if (handle == 0)
            r.setTop(r.top() + d);
        else
            r.setBottom(r.bottom() - d);
    }
    if (r.x() + r.width() > page.width()) {
        const double e = r.x() + r.width() - page.width();
        r.setWidth(r.width() - e);
        if (handle == 1)
            r.setTop(r.top() + e / ratio);
        else
            r.setBottom(r.bottom() - e / ratio);
    }
    // A top overhang is cut off, and the width loses it times ratio, on the left with handle 0 and
    // on the right otherwise.
    if (r.y() < 0) {
        const double over = -r.y();
        r.setTop(0);
        if (handle == 0)
            r.setLeft(r.left() + over * ratio);
        else
            r.setRight(r.right() - over * ratio);
    }
    if (r.y() + r.height() > page.height()) {
        const double f = r.y() + r.height() - page.height();
        r.setHeight(r.height() - f);
        if (handle == 3)
            r.setRight(r.right() - f * ratio);
        else
            r.setLeft(r.left() + f * ratio);
    }
    return r;
}

QRectF CREPageItem::fitToPageP(QRectF r, const QSizeF &page)
{
    const double x0 = r.x();
    const double y0 = r.y();
    if (x0 < 0)
        r.moveLeft(0);
    // Both tests use the position from before any move, so a rectangle wider than the page goes to
    // 0 and is then moved further left by its overhang.
    if (x0 + r.width() > page.width())
        r.moveLeft(r.x() - (x0 + r.width() - page.width()));
    if (y0 < 0)
        r.moveTop(0);
    if (y0 + r.height() > page.height())
        r.moveTop(r.y() - (y0 + r.height() - page.height()));
    return r;
}

void CREPageItem::setText(const QString &newText)
{
    text = newText;
    // The folded search text is refreshed only while the property is non-empty; otherwise
    // searchText keeps its earlier value.
    if (dataFile && !dataFile->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()) {
        searchText = text;
        replaceModifiedCharacters(searchText);
    }
}
