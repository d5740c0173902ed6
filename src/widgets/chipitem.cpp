/*
 * Draws a chip and moves it toward the target its list sets. setPos records the target, places the
 * chip at once the first time, and starts a coarse 30 ms timer whose ticks call glideTick until
 * the chip arrives; the timer is then killed. Subclasses shape the painting through
 * backgroundPicture, titleRect, titleAlignment and drawDecoration. The pixmap form of drawItem
 * renders the drag image. A press emits itemSel and then lets the event pass on to the parent
 * widget.
 */
#include "chipitem.h"

#include "cappsettings.h"
#include "cappstyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

const char *const ChipItem::mimeFormat = "int/x-lm-item";

int chipGlideStep(int d)
{
    // C++ integer division truncates toward zero, so adding or subtracting one first rounds the
    // half away from zero: d = -3 gives (-4) / 2 = -2, and d = 1 gives 1, so there is never a step
    // of zero before the chip arrives.
    return d > 0 ? (d + 1) / 2 : (d - 1) / 2;
}

ChipItem::ChipItem(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
}

ChipItem::~ChipItem()
{
    // A chip deleted in mid-glide must not leave its timer running.
    stopGlide();
}

void ChipItem::setPos(int x, int y)
{
    if (m_parked)
        return;
    m_target = QPoint(x, y);
    if (!m_placed) {
        m_placed = true;
        move(m_target);
    }
    // A timer is only started when none is running, so a new target set during a glide just
    // redirects it.
    if (m_timerId == -1)
        m_timerId = startTimer(30, Qt::CoarseTimer);
}

void ChipItem::glideTick()
{
    if (m_parked)
        return;
    const QPoint d = m_target - pos();
    if (d.isNull()) {
        // Arrived: an idle chip keeps no timer.
        if (isTemplate)
            m_parked = true;
        stopGlide();
        return;
    }
    move(pos() + QPoint(chipGlideStep(d.x()), chipGlideStep(d.y())));
}

void ChipItem::stopGlide()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void ChipItem::timerEvent(QTimerEvent *event)
{
    // Timers other than the glide timer go on to QWidget.
    if (event->timerId() == m_timerId)
        glideTick();
    else
        QWidget::timerEvent(event);
}

QPixmap ChipItem::backgroundPicture() const
{
    // With no settings or no style, the result is a null pixmap and no background is drawn.
    return m_settings && m_settings->style ? m_settings->style->pixListItem() : QPixmap();
}

QRect ChipItem::titleRect() const
{
    // For the default 150 by 22 chip this gives (1, 1, 148, 17): one pixel of margin at the sides
    // and top, four at the bottom.
    return QRect(1, 1, width() - 2, height() - 5);
}

void ChipItem::drawItem(QPainter *painter, bool background)
{
    painter->setPen(selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    if (background)
        painter->drawPixmap(0, 0, backgroundPicture());
    const QRect rect = titleRect();
    painter->save();
    painter->setClipRect(rect);
    painter->drawText(rect, titleAlignment(), text);
    painter->restore();
    drawDecoration(painter);
}

void ChipItem::drawItem(QPixmap *pixmap)
{
    if (!pixmap)
        return;
    *pixmap = backgroundPicture();
    if (pixmap->isNull()) {
        *pixmap = QPixmap(size().expandedTo(QSize(1, 1)));
        pixmap->fill(Qt::white);
    }
    QPainter painter(pixmap);
    // A painter opened on a pixmap does not take the widget's font, so it is set here explicitly.
    painter.setFont(font());
    drawItem(&painter, false);
}

void ChipItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawItem(&painter, true);
}

void ChipItem::mousePressEvent(QMouseEvent *event)
{
    emit itemSel(this);
    // Unhandled, so that the press reaches the list under the chip.
    event->ignore();
}
