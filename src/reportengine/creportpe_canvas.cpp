/*
 * Draws the current page under a document-to-view transform, then lays a cached, decorated desk
 * around it, then draws the selection trackers, which can fade in and out. A left press picks a
 * drag mode from the tracker handle under the pointer, or selects the holder under it, and
 * takeStart records the holder's start state. Moves, releases and leaving the viewport all pass
 * through mouseProcessEvent, which hands each point to the drag method for the current mode until
 * a finishing call resets the mode to DragNone. m_activeItem, m_dragMode and m_fades are shared by
 * these paths, so forgetItems must run before any holder they may point to is deleted.
 */
#include "creportpe.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "crepage.h"
#include "crepageitem.h"
#include "reportgeometry.h"
#include "statictranslate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Every drag-enter, drag-move and drop handler below accepts only data carrying this item-model
// list format.
const QString treeFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");
constexpr double kCanvasMinSide = 15.0;
// A fade-in lasts five painted frames and a fade-out three; with a 30 ms timer between frames, a
// fade-in takes roughly 150 ms.
constexpr int fadeInSteps = 5;
constexpr int fadeOutSteps = 3;
constexpr int fadeIntervalMs = 30;

// Handles 0 to 3 are the corners, 4 and 5 the left and right sides, 6 the bottom side and 7 the
// move area. Indices 8 to 10 show an open hand. Any index outside the table, such as -1 from
// hitTracker, gives the arrow cursor.
Qt::CursorShape trackerCursor(int k)
{
    static const Qt::CursorShape shapes[STracker::Count]
        = { Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
            Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeAllCursor,
            Qt::OpenHandCursor,  Qt::OpenHandCursor,  Qt::OpenHandCursor };
    return k >= 0 && k < STracker::Count ? shapes[k] : Qt::ArrowCursor;
}

// Tests the tracker rectangles in index order, so where rectangles overlap the lowest index wins;
// returns -1 when none contains the point.
int hitTracker(const STracker &tracker, const QPointF &p)
{
    for (int k = 0; k < STracker::Count; ++k)
        if (tracker.rects[k].contains(p))
            return k;
    return -1;
}

// Content kinds that a side or corner drag stretches; the others get a new
// frame with their content drawn at its own size.
bool stretchesContent(const CREPageItem *holder)
{
    // A holder without content counts as stretching, so a corner or side drag on it scales rather
    // than reshapes.
    if (!holder->content)
        return true;
    switch (holder->content->type) {
    case CREPageItem::TypeImage:
    case CREPageItem::TypeText:
    case CREPageItem::TypePath:
    case CREPageItem::TypeBlock:
        return true;
    default:
        return false;
    }
}

// Rounds to the nearest multiple of step, with halves going up. For step 10, 23 gives
// floor(2.8)*10 = 20 and 25 gives floor(3.0)*10 = 30. A zero or negative step leaves the value as
// it is.
double snapValue(double v, double step)
{
    return step > 0 ? std::floor(v / step + 0.5) * step : v;
}

} // namespace

// The inverted document-to-view transform turns a viewport pixel into page coordinates. Every
// pointer and drag method works in these page units.
QPointF CReportPE::pagePoint(const QPoint &viewPos) const
{
    return calcDocViewTransform().inverted().map(QPointF(viewPos));
}

// Only flag value 1 snaps; any other value returns the point unchanged.
QPointF CReportPE::snapPoint(const QPointF &p, int snapFlag) const
{
    if (snapFlag != 1)
        return p;
    return QPointF(snapValue(p.x(), gridStepX), snapValue(p.y(), gridStepY));
}

void CReportPE::resizeEvent(QResizeEvent *)
{
    updateView();
}

// --- zoom and switches -------------------------------------------------------

void CReportPE::OnZoomIn()
{
    // Each step multiplies by 1.1, up to a cap of 2.0. Starting from the normal 0.75, one step
    // gives 0.825.
    zoom = qMin(zoom * 1.1, 2.0);
    updateView();
}

void CReportPE::OnZoomOut()
{
    // Each step divides by 1.1, down to a floor of 0.2.
    zoom = qMax(zoom / 1.1, 0.2);
    updateView();
}

void CReportPE::OnZoomNormal()
{
    zoom = 0.75;
    updateView();
}

void CReportPE::OnGrid()
{
    // Toggles between 0 and 1; any value other than 1 becomes 1.
    showGrid = showGrid == 1 ? 0 : 1;
    updateView();
}

void CReportPE::OnSnap()
{
    // Snapping only changes later drag results, so nothing is repainted here.
    snap = snap == 1 ? 0 : 1;
}

void CReportPE::OnBoundaries()
{
    drawMode.boundaries = !drawMode.boundaries;
    viewport()->update();
}

// --- painting ------------------------------------------------------------------

void CReportPE::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // Without a page only the background is filled; no desk or trackers are drawn.
    if (!currentPage) {
        painter.fillRect(viewport()->rect(), palette().window());
        return;
    }
    const QTransform view = calcDocViewTransform();
    // The page is drawn in page units under the view transform. The painter is restored before the
    // desk, which works in device pixels and covers everything around the mapped page rectangle.
    painter.save();
    painter.setTransform(view);
    currentPage->draw(&painter, &drawMode, &drawStyle, true, true);
    painter.restore();
    paintDesk(painter, view.mapRect(QRectF(0, 0, currentPage->width, currentPage->height)));
    // Trackers are drawn last, in page units again, so they appear on top of the desk.
    painter.setTransform(view);
    paintTrackers(painter, view);
}

void CReportPE::paintDesk(QPainter &painter, const QRectF &r)
{
    // The desk changes only with the page's place, the viewport's size and
    // the style's pictures; it is composed once for them and then copied.
    const CAppStyle *appStyle = settings ? settings->style : nullptr;
    // The cache key combines the viewport size, the style object's address, the cache key of each
    // decoration image and the rgba of each corner colour. A change in any of them recomposes the
    // desk.
    QVector<qint64> key { viewport()->width(), viewport()->height(), qint64(quintptr(appStyle)) };
    if (appStyle) {
        const CAppStyle::PageDecoration &d = appStyle->pageDecoration();
        for (const QImage *im : { &d.left, &d.right, &d.top, &d.bottom, &d.topLeft, &d.topRight,
                                  &d.bottomLeft, &d.bottomRight })
            key << im->cacheKey();
        for (const QColor &c :
             { d.colorTopLeft, d.colorTopRight, d.colorBottomLeft, d.colorBottomRight })
            key << c.rgba();
    }
    // A changed page rectangle also forces recomposition, so scrolling or zooming rebuilds the
    // cached image.
    if (m_deskCache.size() != viewport()->size() || m_deskPageRect != r || m_deskKey != key) {
        m_deskCache = QImage(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // The image starts transparent so that the page, which was already painted, shows through
        // wherever composeDesk leaves pixels untouched.
        m_deskCache.fill(Qt::transparent);
        QPainter desk(&m_deskCache);
        composeDesk(desk, r);
        m_deskPageRect = r;
        m_deskKey = key;
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPoint(0, 0), m_deskCache);
    painter.restore();
}

void CReportPE::composeDesk(QPainter &painter, const QRectF &r)
{
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF all(viewport()->rect());
    const CAppStyle *appStyle = settings ? settings->style : nullptr;
    // Without a style, the whole viewport minus the page rectangle is filled in plain grey.
    if (!appStyle) {
        QPainterPath outside;
        outside.addRect(all);
        QPainterPath page;
        page.addRect(r);
        painter.fillPath(outside.subtracted(page), QColor(200, 200, 200));
        painter.restore();
        return;
    }
    const CAppStyle::PageDecoration &d = appStyle->pageDecoration();
    const double l = r.left();
    const double t = r.top();
    const double rt = r.right();
    const double b = r.bottom();
    // Outer corner regions in the corner colours.
    painter.fillRect(
        QRectF(QPointF(0, 0), QPointF(l - d.topLeft.width(), t - d.topLeft.height())).normalized(),
        d.colorTopLeft);
    // The top-right fill runs to all.right() + 1 because the right() of a rect built from
    // viewport()->rect() is one pixel short of its width.
    painter.fillRect(QRectF(QPointF(rt + d.topRight.width(), 0),
                            QPointF(all.right() + 1, t - d.topRight.height())),
                     d.colorTopRight);
    painter.fillRect(QRectF(QPointF(0, b + d.bottomLeft.height()),
                            QPointF(l - d.bottomLeft.width(), all.bottom() + 1)),
                     d.colorBottomLeft);
    painter.fillRect(QRectF(QPointF(rt + d.bottomRight.width(), b + d.bottomRight.height()),
                            QPointF(all.right() + 1, all.bottom() + 1)),
                     d.colorBottomRight);
    // Each image at its place beside the page, then its outermost column or
    // row stretched to the edge of the viewport.
    const auto column = [](const QImage &im, int x) { return im.copy(x, 0, 1, im.height()); };
    // column and row copy a one-pixel strip of an image, which is then stretched over the
    // remaining distance to the viewport edge.
    const auto row = [](const QImage &im, int y) { return im.copy(0, y, im.width(), 1); };
    // Null images and empty or negative targets are skipped, so the stretched strips disappear
    // once the page reaches the viewport edge.
    const auto piece = [&painter](const QRectF &target, const QImage &im) {
        if (!im.isNull() && target.width() > 0 && target.height() > 0)
            painter.drawImage(target, im);
    };
    // Sides.
    piece(QRectF(l - d.left.width(), t, d.left.width(), r.height()), d.left);
    // For example, with l = 100 and a left image 20 pixels wide, the image's first column fills x
    // from 0 to 80.
    piece(QRectF(0, t, l - d.left.width(), r.height()), column(d.left, 0));
    piece(QRectF(rt, t, d.right.width(), r.height()), d.right);
    // The last column of the right image fills from its outer edge to the viewport's right edge.
    piece(QRectF(rt + d.right.width(), t, all.right() + 1 - rt - d.right.width(), r.height()),
          column(d.right, d.right.width() - 1));
    piece(QRectF(l, t - d.top.height(), r.width(), d.top.height()), d.top);
    piece(QRectF(l, 0, r.width(), t - d.top.height()), row(d.top, 0));
    piece(QRectF(l, b, r.width(), d.bottom.height()), d.bottom);
    piece(QRectF(l, b + d.bottom.height(), r.width(), all.bottom() + 1 - b - d.bottom.height()),
          row(d.bottom, d.bottom.height() - 1));
    // Corners with their outer rows and columns.
    const QSizeF lt = d.topLeft.size();
    // Each corner image is placed against the page corner. Its outer column and outer row are then
    // stretched horizontally and vertically to the viewport edges.
    piece(QRectF(QPointF(l - lt.width(), t - lt.height()), lt), d.topLeft);
    piece(QRectF(0, t - lt.height(), l - lt.width(), lt.height()), column(d.topLeft, 0));
    piece(QRectF(l - lt.width(), 0, lt.width(), t - lt.height()), row(d.topLeft, 0));
    const QSizeF rts = d.topRight.size();
    piece(QRectF(QPointF(rt, t - rts.height()), rts), d.topRight);
    piece(QRectF(rt + rts.width(), t - rts.height(), all.right() + 1 - rt - rts.width(),
                 rts.height()),
          column(d.topRight, d.topRight.width() - 1));
    piece(QRectF(rt, 0, rts.width(), t - rts.height()), row(d.topRight, 0));
    const QSizeF lb = d.bottomLeft.size();
    piece(QRectF(QPointF(l - lb.width(), b), lb), d.bottomLeft);
    piece(QRectF(0, b, l - lb.width(), lb.height()), column(d.bottomLeft, 0));
    piece(QRectF(l - lb.width(), b + lb.height(), lb.width(), all.bottom() + 1 - b - lb.height()),
          row(d.bottomLeft, d.bottomLeft.height() - 1));
    const QSizeF rb = d.bottomRight.size();
    piece(QRectF(QPointF(rt, b), rb), d.bottomRight);
    piece(QRectF(rt + rb.width(), b, all.right() + 1 - rt - rb.width(), rb.height()),
          column(d.bottomRight, d.bottomRight.width() - 1));
    piece(QRectF(rt, b + rb.height(), rb.width(), all.bottom() + 1 - b - rb.height()),
          row(d.bottomRight, d.bottomRight.height() - 1));
    painter.restore();
}

// The transform argument is unused; trackers are drawn in whatever transform the painter already
// holds.
void CReportPE::paintTrackers(QPainter &painter, const QTransform &)
{
    // With no fade running, every selected holder's tracker is drawn at full opacity.
    if (m_fades.isEmpty()) {
        QList<CREPageItem *> selected;
        currentPage->getSelected(selected, false);
        for (CREPageItem *item : qAsConst(selected))
            item->drawTracker(&painter, nullptr, &drawStyle, false);
        return;
    }
    // While any fade runs, only the fading holders' trackers are drawn. Other selected holders
    // show no tracker in those frames.
    for (Fade &fade : m_fades) {
        if (fade.remaining > 0)
            --fade.remaining;
        // The remaining count is decremented before drawing. A fade-in of 5 steps therefore paints
        // at opacity 0.2, 0.4, 0.6, 0.8 and 1.0. A fade-out of 3 steps paints at about 0.67, 0.33
        // and 0.
        const double part = double(fade.remaining) / fade.steps;
        painter.setOpacity(fade.appearing ? 1.0 - part : part);
        fade.item->drawTracker(&painter, nullptr, &drawStyle, false);
    }
    painter.setOpacity(1.0);
    // Fades that reached zero are dropped after their final frame has been drawn.
    m_fades.erase(std::remove_if(m_fades.begin(), m_fades.end(),
                                 [](const Fade &f) { return f.remaining == 0; }),
                  m_fades.end());
    // The timer is restarted after every paint in which a fade was drawn, including the one that
    // removed the last fade.
    m_repaintTimer.start(fadeIntervalMs);
}

// --- pointer --------------------------------------------------------------------

void CReportPE::takeStart(const QPointF &p)
{
    // The drag methods compute from these start values and the press point rather than step by
    // step. Rotate and resize can therefore restore the start state on every move.
    m_startTransform = m_activeItem->transform;
    m_startRotation = m_activeItem->rotation;
    m_startShape = m_activeItem->shape;
    m_pressPoint = p;
    m_startRect = m_activeItem->getShapeBoundRect();
}

// A holder gets at most one fade. A new request while one is running is ignored, even if it runs
// in the other direction.
void CReportPE::addFade(CREPageItem *item, bool appearing)
{
    for (const Fade &fade : qAsConst(m_fades))
        if (fade.item == item)
            return;
    Fade fade;
    fade.steps = appearing ? fadeInSteps : fadeOutSteps;
    fade.remaining = fade.steps;
    fade.appearing = appearing;
    fade.item = item;
    m_fades.append(fade);
}

void CReportPE::startDragOnSelection(const QPointF &p)
{
    // Trackers are regenerated from the holder's current bounds and the present view transform
    // before the hit test.
    STracker tracker;
    m_activeItem->genTrackers(&tracker, m_activeItem->getShapeBoundRect(), calcDocViewTransform(),
                              &drawStyle);
    const int k = hitTracker(tracker, p);
    // Indices 0 to 6 resize, 8 rotates and 7 moves. Any other index, or a miss, leaves m_dragMode
    // unchanged, so the press falls through to selection.
    if (k >= 0 && k <= 6) {
        // Content kinds that stretch are scaled with the frame; other kinds get a reshaped frame.
        m_dragMode = stretchesContent(m_activeItem) ? DragScale : DragReshape;
        m_handle = k;
        takeStart(p);
    } else if (k == 8) {
        m_dragMode = DragRotate;
        takeStart(p);
    } else if (k == 7) {
        m_dragMode = DragMove;
        m_handle = 7;
        takeStart(p);
    }
}

// Clears the selection, then selects the first holder that getObjectsList reports at the point.
// Holders that were selected before and are not the new one fade out, and the new one fades in
// unless it was already selected. A holder with content starts a drag at once: a move when its
// content is fixed, otherwise a pan of the content.
void CReportPE::selectAt(const QPointF &p, const QList<CREPageItem *> &prev)
{
    currentPage->unselectAll();
    QList<CREPageItem *> hits;
    if (currentPage->getObjectsList(p, hits))
        hits.first()->selected = true;
    emit selectionChanged();
    QList<CREPageItem *> now;
    currentPage->getSelected(now, false);
    if (now.isEmpty()) {
        for (CREPageItem *item : prev)
            addFade(item, false);
        return;
    }
    for (CREPageItem *item : prev)
        if (item != now.first())
            addFade(item, false);
    if (!prev.contains(now.first()))
        addFade(now.first(), true);
    m_activeItem = now.first();
    if (m_activeItem->content) {
        m_dragMode = m_activeItem->fixedContent ? DragMove : DragPan;
        if (m_dragMode == DragMove)
            m_handle = 7;
        takeStart(p);
    }
}

// deleteSelectedItems calls this with a null event only to emit selectionChanged.
void CReportPE::mousePressEvent(QMouseEvent *e)
{
    if (!e) {
        emit selectionChanged();
        return;
    }
    if (!currentPage) {
        viewport()->update();
        return;
    }
    if (e->buttons() & Qt::LeftButton) {
        const QPointF p = pagePoint(e->pos());
        m_lastPoint = p;
        QList<CREPageItem *> prev;
        currentPage->getSelected(prev, false);
        // With a selection, a press on one of its trackers starts a drag. Otherwise the mode stays
        // DragNone and the press reselects at the point.
        if (!prev.isEmpty()) {
            m_activeItem = prev.first();
            emit selectionChanged();
            startDragOnSelection(p);
        }
        if (m_dragMode == DragNone)
            selectAt(p, prev);
    }
    viewport()->update();
}

void CReportPE::mouseMoveEvent(QMouseEvent *e)
{
    // A move finishes the drag when a drag is running but the left button is no longer held.
    // Hovering with no drag never finishes anything.
    const bool held = e->buttons() & Qt::LeftButton;
    mouseProcessEvent(e, !(held || m_dragMode == DragNone));
}

void CReportPE::mouseReleaseEvent(QMouseEvent *e)
{
    mouseProcessEvent(e, true);
}

// Leaving the viewport ends any running drag at the last known point.
void CReportPE::leaveEvent(QEvent *)
{
    mouseProcessEvent(nullptr, true);
}

void CReportPE::mouseProcessEvent(QMouseEvent *e, bool finish)
{
    // A null event reuses the last point, so finishing on leave applies no new movement.
    const QPointF p = e ? pagePoint(e->pos()) : m_lastPoint;
    m_lastPoint = p;
    // A drag whose holder was forgotten is dropped rather than run on a null pointer.
    if (m_dragMode != DragNone && !m_activeItem)
        m_dragMode = DragNone;
    switch (m_dragMode) {
    case DragNone: {
        // While no drag runs, the cursor shows which tracker of the first selected holder lies
        // under the pointer.
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QList<CREPageItem *> selected;
        if (currentPage)
            currentPage->getSelected(selected, false);
        if (!selected.isEmpty()) {
            m_activeItem = selected.first();
            STracker tracker;
            m_activeItem->genTrackers(&tracker, m_activeItem->getShapeBoundRect(),
                                      calcDocViewTransform(), &drawStyle);
            cursor = trackerCursor(hitTracker(tracker, p));
        }
        viewport()->setCursor(cursor);
        break;
    }
    case DragPan:
        dragPan(p);
        break;
    case DragMove:
        dragMove(p);
        break;
    case DragRotate:
        dragRotate(p, finish);
        break;
    case DragScale:
    case DragReshape:
        dragResize(p);
        break;
    default:
        break;
    }
    // The mode is reset only after the drag method above has applied this final point.
    if (finish) {
        m_dragMode = DragNone;
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

// Converts the page-space movement into the holder's content space by undoing its rotation and
// dividing by its m11 and m22 scale; the division is skipped if either is zero. With no rotation
// and m11 = 2, moving 10 page units shifts the content by 5. The press point advances on each
// call, so the pan is incremental.
void CReportPE::dragPan(const QPointF &p)
{
    CREPageItem *content = m_activeItem->content;
    if (content) {
        const QPointF delta = p - m_pressPoint;
        const double m11 = m_activeItem->transform.m11();
        const double m22 = m_activeItem->transform.m22();
        QTransform m;
        m.rotate(-m_activeItem->rotation);
        if (m11 != 0 && m22 != 0)
            m.scale(1 / m11, 1 / m22);
        const QPointF d = m.map(delta);
        content->transform.translate(d.x(), d.y());
    }
    m_pressPoint = p;
    viewport()->update();
}

// Adds the total pointer offset to the start rectangle, snaps it, and keeps it inside the page.
// For example, on a page 200 wide, a 50-wide item with q.x = 170 is pulled back to x = 150, and a
// negative q.x becomes 0.
void CReportPE::dragMove(const QPointF &p)
{
    const double w = m_startRect.width();
    const double h = m_startRect.height();
    QPointF q = m_startRect.topLeft() + (p - m_pressPoint);
    q = snapPoint(q, snap);
    double x = qMax(0.0, q.x());
    if (q.x() + w > currentPage->width)
        x -= q.x() + w - currentPage->width;
    double y = qMax(0.0, q.y());
    if (q.y() + h > currentPage->height)
        y -= q.y() + h - currentPage->height;
    m_activeItem->fitToRect(QRectF(x, y, w, h), false);
    viewport()->update();
}

// Rotation is absolute: the start transform and shape are restored on every move, then rotated by
// the angle between the press and current vectors around the start centre. Afterwards the holder
// is shifted so its bounds stay centred where they began.
void CReportPE::dragRotate(const QPointF &p, bool finish)
{
    const QPointF c = m_startRect.center();
    const double a = findAngleBetweenVectors(&c, &m_pressPoint, &p);
    m_activeItem->transform = m_startTransform;
    m_activeItem->shape = m_startShape;
    m_activeItem->rotate(-a, finish);
    const QPointF shift = c - m_activeItem->getShapeBoundRect().center();
    m_activeItem->transform.translate(shift.x(), shift.y());
    // The content transform is replaced by a rotation of startRotation - a about the centre of the
    // start shape.
    if (CREPageItem *content = m_activeItem->content) {
        const QPointF k = m_startShape.boundingRect().center();
        QTransform t;
        t.translate(k.x(), k.y());
        t.rotate(m_startRotation - a, Qt::ZAxis);
        t.translate(-k.x(), -k.y());
        content->transform = t;
    }
    viewport()->update();
}

// Handles are 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, 4 left and 5 right; every
// other handle resizes the bottom side. The pointer is first clamped to the page.
void CReportPE::dragResize(QPointF p)
{
    p.setX(qBound(0.0, p.x(), currentPage->width));
    p.setY(qBound(0.0, p.y(), currentPage->height));
    // A side without extent (a file may hold such a holder) counts as the
    // least size, so that the proportions are a number; any other side keeps
    // its own length, however thin.
    const auto side = [](double length) { return length > 0 ? length : kCanvasMinSide; };
    const double x = m_startRect.x();
    const double y = m_startRect.y();
    const double w = side(m_startRect.width());
    const double h = side(m_startRect.height());
    const double ratio = w / h;
    const double dx = p.x() - m_pressPoint.x();
    const double dy = p.y() - m_pressPoint.y();
    const bool scaling = m_dragMode == DragScale;
    const bool corner = m_handle <= 3;
    double dyc = dy;
    // Corner scaling derives the vertical change from the horizontal one to keep the start ratio.
    // With w = 100, h = 50 (ratio 2) and handle 3 dragged by dx = 20, dyc = 10 and the rectangle
    // becomes 120 by 60.
    if (scaling && (m_handle == 0 || m_handle == 3))
        dyc = dx / ratio;
    else if (scaling && (m_handle == 1 || m_handle == 2))
        dyc = -dx / ratio;
    QRectF n;
    switch (m_handle) {
    case 0:
        n = QRectF(x + dx, y + dyc, w - dx, h - dyc);
        break;
    case 1:
        n = QRectF(x, y + dyc, w + dx, h - dyc);
        break;
    case 2:
        n = QRectF(x + dx, y, w - dx, h + dyc);
        break;
    case 3:
        n = QRectF(x, y, w + dx, h + dyc);
        break;
    case 4:
        n = QRectF(x + dx, y, w - dx, h);
        break;
    case 5:
        n = QRectF(x, y, w + dx, h);
        break;
    default:
        n = QRectF(x, y, w, h + dy);
        break;
    }
    QRectF r;
    // When snapping, the left edge is snapped first, then the right edge measured from that
    // snapped left edge. The height is then recomputed from the snapped width. Handles 0 and 1
    // move the top edge by the difference dh, while handles 2 and 3 extend the bottom edge.
    if (scaling && corner) {
        double left = n.left();
        double right = left + n.width();
        // For example, with a grid step of 10, a left edge of 23 and a width of 117, left becomes
        // 20 and right becomes snap(137) = 140, giving W = 120. At ratio 2 that makes the height
        // 60.
        if (snap == 1) {
            left = snapValue(left, gridStepX);
            right = snapValue(left + n.width(), gridStepX);
        }
        const double W = right - left;
        const double dh = W / ratio - n.height();
        r = m_handle <= 1 ? QRectF(left, n.top() - dh, W, n.height() + dh)
                          : QRectF(left, n.top(), W, n.height() + dh);
    } else if (snap == 1) {
        // The top-left corner is snapped, then the bottom-right corner is snapped from the snapped
        // top-left plus the unsnapped size.
        const QPointF tl = snapPoint(n.topLeft(), 1);
        const QPointF br = snapPoint(tl + QPointF(n.width(), n.height()), 1);
        r = QRectF(tl, br);
    } else {
        r = n;
    }
    r = CREPageItem::fitToPageR(r, QSizeF(currentPage->width, currentPage->height), m_handle, 0);
    if (scaling) {
        // If the page fit altered the ratio in its first five decimals, the move is ignored and
        // the holder keeps its last accepted size.
        if (corner && cround(r.width() / r.height(), 5) != cround(ratio, 5))
            return;
        m_activeItem->fitToRect(r, false);
    } else {
        // Reshaping starts again from the start shape and transform each move, then shifts the
        // result so its bounds' top-left lands on r's top-left.
        m_activeItem->shape = m_startShape;
        m_activeItem->transform = m_startTransform;
        m_activeItem->fitToRect(r, true);
        const QPointF shift = r.topLeft() - m_activeItem->getShapeBoundRect().topLeft();
        m_activeItem->transform.translate(shift.x(), shift.y());
    }
    viewport()->update();
}

// --- keys, deleting and stacking ---------------------------------------------

void CReportPE::keyPressEvent(QKeyEvent *e)
{
    // Delete and Backspace remove the selection only while no drag runs; the key is passed to the
    // base class either way.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && m_dragMode == DragNone)
        deleteSelectedItems();
    QAbstractScrollArea::keyPressEvent(e);
}

void CReportPE::deleteSelectedItems()
{
    if (!currentPage)
        return;
    QList<CREPageItem *> selected;
    currentPage->getSelected(selected, false);
    if (selected.isEmpty())
        return;
    QWidget *owner = this;
    // The question's owner is the widget up to three levels above this one, or the topmost
    // ancestor if there are fewer levels.
    for (int i = 0; i < 3 && owner->parentWidget(); ++i)
        owner = owner->parentWidget();
    const QString text = StaticTranslate::t(QStringLiteral("Are You sure?")) + QLatin1String("\r\n")
        + StaticTranslate::t(QStringLiteral("Do You want to delete selected item?"));
    // Any answer other than 0 cancels the deletion.
    if (CInfoDlgWin::showAskMessageBox(StaticTranslate::t(QStringLiteral("Question")), text,
                                       settings, owner, nullptr, false)
        != 0)
        return;
    // The page may have changed while the question was open.
    if (!currentPage)
        return;
    // The selection is read again because it may have changed while the question was open.
    currentPage->getSelected(selected, false);
    // Fades and the active holder must drop their pointers before the holders are deleted below.
    forgetItems(selected);
    for (CREPageItem *item : qAsConst(selected)) {
        currentPage->items.removeOne(item);
        delete item;
        renumberBlockItems();
    }
    // A null press only emits selectionChanged; it does not touch the drag state.
    mousePressEvent(nullptr);
    viewport()->update();
}

// Works only on the current page's holders, so currentPage must be set. Block contents are
// stable-sorted by blockNumber and renumbered from 0. For example, numbers 3, 7, 7 become 0, 1, 2,
// and the two 7s keep their list order.
void CReportPE::renumberBlockItems()
{
    QList<CREPageItem *> blockItems;
    for (CREPageItem *item : qAsConst(currentPage->items))
        if (item->content && item->content->type == CREPageItem::TypeBlock)
            blockItems.append(item->content);
    std::stable_sort(
        blockItems.begin(), blockItems.end(),
        [](const CREPageItem *a, const CREPageItem *b) { return a->blockNumber < b->blockNumber; });
    for (int i = 0; i < blockItems.size(); ++i)
        blockItems.at(i)->blockNumber = i;
}

void CReportPE::moveToFrontSelItems()
{
    if (!currentPage)
        return;
    QList<CREPageItem *> selected;
    currentPage->getSelected(selected, false);
    // Each selected holder moves to the end of the page's item list; the selected holders keep
    // their relative order.
    for (CREPageItem *item : qAsConst(selected)) {
        currentPage->items.removeOne(item);
        currentPage->items.append(item);
    }
    if (!selected.isEmpty())
        viewport()->update();
}

void CReportPE::moveToBackSelItems()
{
    if (!currentPage)
        return;
    QList<CREPageItem *> selected;
    currentPage->getSelected(selected, false);
    // Each selected holder is prepended in turn, so their relative order reverses. For example,
    // selected A then B end up as B, A at the front of the list.
    for (CREPageItem *item : qAsConst(selected)) {
        currentPage->items.removeOne(item);
        currentPage->items.prepend(item);
    }
    if (!selected.isEmpty())
        viewport()->update();
}

// Drops every fade for the given holders and clears the active holder and drag if it is among
// them. Callers run this before the holders are deleted.
void CReportPE::forgetItems(const QList<CREPageItem *> &holders)
{
    m_fades.erase(std::remove_if(m_fades.begin(), m_fades.end(),
                                 [&holders](const Fade &f) { return holders.contains(f.item); }),
                  m_fades.end());
    if (m_activeItem && holders.contains(m_activeItem)) {
        m_activeItem = nullptr;
        m_dragMode = DragNone;
    }
}

void CReportPE::forgetPage(const CREPage *page)
{
    // Forgets every holder of the page; a null page is ignored.
    if (page)
        forgetItems(QList<CREPageItem *>(page->items.begin(), page->items.end()));
}

// --- drops ---------------------------------------------------------------------

void CReportPE::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData() && e->mimeData()->hasFormat(treeFormat))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CReportPE::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData() && e->mimeData()->hasFormat(treeFormat))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CReportPE::dragLeaveEvent(QDragLeaveEvent *e)
{
    // Leaving is always accepted; nothing was changed on enter, so nothing needs undoing.
    e->accept();
}

void CReportPE::dropEvent(QDropEvent *e)
{
    if (!e->mimeData() || !e->mimeData()->hasFormat(treeFormat)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // The drop position is sent in viewport coordinates, rounded to whole pixels, without being
    // mapped to the page.
    emit itemDropped(e->posF().toPoint());
}
