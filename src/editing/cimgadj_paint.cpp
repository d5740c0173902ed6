// Painting, layout and the crop rectangle of the Edit Image content.

#include "cimgadj.h"

#include "appwindowhooks.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "editinglog.h"
#include "imagehelpers.h"
#include "statictranslate.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>

#include <cmath>
#include <memory>
#include <new>

// The panel the preview sits in: 10 pixels in from the sides, 30 from the top and 200 from the
// bottom, where the page list, pages and buttons go. A widget of 800 x 640 gives corners (10, 30)
// and (789, 439).
QRect CImgAdj::imageArea() const
{
    return QRect(QPoint(10, 30), QPoint(width() - 11, height() - 201));
}

// calcFitScale gets a box 22 pixels narrower and 232 shorter than the widget, and its offsets move
// by (11, 31), one pixel inside imageArea. Painting, toImagePixels and the hover and drag code all
// convert through this, so they agree after a resize.
double CImgAdj::fitScale(QPoint *origin) const
{
    int offX = 0;
    int offY = 0;
    const double scale = calcFitScale(m_fullResult.width(), m_fullResult.height(), width() - 22,
                                      height() - 232, offX, offY);
    if (origin)
        *origin = QPoint(offX + 11, offY + 31);
    return scale;
}

void CImgAdj::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int h = height();
    m_pageList->setGeometry(10, h - 190, 280, 150);
    m_pages->setGeometry(305, h - 185, width() - 320, 140);
    m_ok->setGeometry(400, h - 30, 70, 22);
    m_cancel->setGeometry(320, h - 30, 70, 22);
}

void CImgAdj::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DlgEditor, false);
    QPoint origin;
    const double scale = fitScale(&origin);
    const QRect area = imageArea();
    painter.fillRect(area, QColor(230, 230, 230));
    try {
        // toQImage lends the preview buffer without a copy, and the unique_ptr frees only that
        // QImage. The target uses m_fullResult's size, so the preview is stretched to the full
        // result's scaled footprint.
        const std::unique_ptr<QImage> preview(m_previewResult.toQImage());
        if (preview) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(
                QRectF(origin, QSizeF(m_fullResult.width() * scale, m_fullResult.height() * scale)),
                *preview);
        }
    } catch (const std::bad_alloc &) {
        // The painter ends before the memory message shows. result becomes -1 instead of OK's 0,
        // and closing the host ends the dialog.
        painter.end();
        MemErrorMessage(20);
        result = -1;
        if (QWidget *host = parentWidget())
            host->close();
        return;
    }
    if (hasRectangle()) {
        painter.setPen(QPen(QColor(30, 250, 100), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(int(m_x1 * scale + origin.x()), int(m_y1 * scale + origin.y()),
                         int((m_x2 - m_x1) * scale), int((m_y2 - m_y1) * scale));
        // Absolute differences read the same whichever way the rectangle was dragged: m_x1 = 50
        // with m_x2 = 20 gives a width of 30.
        m_sizeLabel->setText(QStringLiteral("Size: ") + QString::number(std::abs(m_x1 - m_x2))
                             + QLatin1Char('x') + QString::number(std::abs(m_y1 - m_y2)));
    } else {
        m_sizeLabel->setText(StaticTranslate::t(QStringLiteral("Size")) + QStringLiteral(": ")
                             + QString::number(m_fullResult.width()) + QLatin1Char('x')
                             + QString::number(m_fullResult.height()));
    }
    painter.setPen(QPen(QColor(50, 50, 50), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

// Clamps pos to the drawn image and divides by scale. With origin (11, 31) and scale 0.5, (111,
// 40) gives (200, 18). A point past the far edge of a 1000-wide image gives x = 1000, one past the
// last pixel.
QPoint CImgAdj::toImagePixels(const QPoint &pos) const
{
    QPoint origin;
    const double scale = fitScale(&origin);
    if (scale <= 0)
        return QPoint(0, 0);
    const double farX = origin.x() + m_fullResult.width() * scale;
    const double farY = origin.y() + m_fullResult.height() * scale;
    double x = pos.x();
    double y = pos.y();
    if (x < origin.x())
        x = origin.x();
    if (x > farX)
        x = std::trunc(farX);
    if (y < origin.y())
        y = origin.y();
    if (y > farY)
        y = std::trunc(farY);
    return QPoint(int((x - origin.x()) / scale), int((y - origin.y()) / scale));
}

void CImgAdj::updateHover(const QPoint &pixel)
{
    m_hover.fill(false);
    if (!hasRectangle())
        return;
    const double scale = fitScale(nullptr);
    // Five screen pixels expressed in image pixels, never under 2: scale 0.5 gives 10, and scale 4
    // gives 1, which is raised to 2.
    const int tol = std::max(2, scale > 0 ? int(5 / scale) : 2);
    const int px = pixel.x();
    const int py = pixel.y();
    const int minX = std::min(m_x1, m_x2), maxX = std::max(m_x1, m_x2);
    const int minY = std::min(m_y1, m_y2), maxY = std::max(m_y1, m_y2);
    const bool alongY = minY - tol < py && py < maxY + tol;
    const bool alongX = minX - tol < px && px < maxX + tol;
    // Edges compare with the stored m_x1, m_x2, m_y1 and m_y2, not their min and max, so LeftEdge
    // is whichever side m_x1 holds. Near a corner two flags are set at once.
    m_hover[LeftEdge] = m_x1 - tol < px && px < m_x1 + tol && alongY;
    m_hover[RightEdge] = m_x2 - tol < px && px < m_x2 + tol && alongY;
    m_hover[TopEdge] = m_y1 - tol < py && py < m_y1 + tol && alongX;
    m_hover[BottomEdge] = m_y2 - tol < py && py < m_y2 + tol && alongX;
    const bool onEdge
        = m_hover[LeftEdge] || m_hover[RightEdge] || m_hover[TopEdge] || m_hover[BottomEdge];
    m_hover[Inside] = !onEdge && minX < px && px < maxX && minY < py && py < maxY;
}

void CImgAdj::updateCursor()
{
    // Same priority as dragTo, so at a corner the horizontal cursor matches the edge that a drag
    // moves.
    if (m_hover[LeftEdge] || m_hover[RightEdge])
        setCursor(Qt::SizeHorCursor);
    else if (m_hover[TopEdge] || m_hover[BottomEdge])
        setCursor(Qt::SizeVerCursor);
    else if (m_hover[Inside])
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CImgAdj::mousePressEvent(QMouseEvent *event)
{
    // The grab keeps events coming when a drag leaves the widget; mouseReleaseEvent drops it.
    if (isVisible())
        grabMouse();
    if (m_operation != OpCrop)
        return;
    const QPoint pos = event->pos();
    const bool hovering = std::any_of(m_hover.begin(), m_hover.end(), [](bool on) { return on; });
    if (hovering) {
        m_pressed = true;
        m_lastDrag = pos;
        return;
    }
    QPoint origin;
    const double scale = fitScale(&origin);
    const bool inside = scale > 0 && pos.x() > origin.x() && pos.y() > origin.y()
        && pos.x() < origin.x() + m_fullResult.width() * scale
        && pos.y() < origin.y() + m_fullResult.height() * scale;
    if (!inside)
        return;
    const QPoint pixel = toImagePixels(pos);
    m_x1 = pixel.x();
    m_y1 = pixel.y();
    // A press elsewhere on the image anchors a new rectangle at that pixel. m_y2 keeps its old
    // value until the first move sets both far coordinates.
    m_x2 = -1;
    m_pressed = true;
    update();
}

void CImgAdj::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    releaseMouse();
    m_pressed = false;
}

void CImgAdj::dragTo(const QPoint &pos, const QPoint &pixel)
{
    // The branch follows the hover flags from before the press, since updateHover is not called
    // while pressed. An edge dragged past the opposite side leaves m_x1 above m_x2 (or m_y1 above
    // m_y2), which updateHover's min and max accept.
    if (m_hover[LeftEdge]) {
        m_x1 = pixel.x();
    } else if (m_hover[RightEdge]) {
        m_x2 = pixel.x();
    } else if (m_hover[TopEdge]) {
        m_y1 = pixel.y();
    } else if (m_hover[BottomEdge]) {
        m_y2 = pixel.y();
    } else if (m_hover[Inside]) {
        const double scale = fitScale(nullptr);
        const int fullW = m_fullResult.width();
        const int fullH = m_fullResult.height();
        int dx = int((pos.x() - m_lastDrag.x()) / scale);
        int dy = int((pos.y() - m_lastDrag.y()) / scale);
        // Limits keep the rectangle within 0 .. size - 1: a rectangle over x 100..300 in a
        // 1000-wide image, dragged by 800, moves by 699. Moves under one image pixel truncate to 0
        // while m_lastDrag still advances.
        dx = std::max(dx, -std::min(m_x1, m_x2));
        dx = std::min(dx, fullW - 1 - std::max(m_x1, m_x2));
        dy = std::max(dy, -std::min(m_y1, m_y2));
        dy = std::min(dy, fullH - 1 - std::max(m_y1, m_y2));
        const int x1 = m_x1 + dx, x2 = m_x2 + dx, y1 = m_y1 + dy, y2 = m_y2 + dy;
        const auto within = [](int v, int limit) { return v >= 0 && v <= limit; };
        if (within(x1, fullW) && within(x2, fullW) && within(y1, fullH) && within(y2, fullH)) {
            m_x1 = x1;
            m_x2 = x2;
            m_y1 = y1;
            m_y2 = y2;
        }
        m_lastDrag = pos;
    } else {
        // No flag is set, so the far corner of a new rectangle follows the mouse.
        m_x2 = pixel.x();
        m_y2 = pixel.y();
    }
    update();
}

void CImgAdj::mouseMoveEvent(QMouseEvent *event)
{
    if (m_operation != OpCrop)
        return;
    const QPoint pixel = toImagePixels(event->pos());
    if (m_pressed)
        dragTo(event->pos(), pixel);
    else
        updateHover(pixel);
    updateCursor();
}
