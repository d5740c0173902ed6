/*
 * Implements the tiles and the scrolling column that lays them out. A column sends the tile at
 * index i to (3, 64·i + 4) through setPos. A tile's first placement moves it there at once; later
 * ones start a 30 ms timer that steps it toward its target and stops when it arrives. Null entries
 * in a column's list are gaps opened while a tile is dragged over it; they take a place but hold
 * no tile.
 */
#include "cilitem.h"

#include "chipitem.h"
#include "scrollarea.h"

#include <QFont>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

namespace {

constexpr int glideMs = 30;

} // namespace

CILItem::CILItem(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
}

void CILItem::setPos(int x, int y)
{
    m_target = QPoint(x, y);
    // Before its first placement the tile has no position worth gliding from.
    if (!m_placed) {
        jumpToTarget();
        return;
    }
    // A target equal to the current position starts no timer.
    if (pos() != m_target)
        startGlide();
}

void CILItem::jumpToTarget()
{
    m_placed = true;
    move(m_target);
    stopGlide();
}

bool CILItem::glideStep()
{
    // A dragged tile never steps; the drop places it.
    if (m_dragged)
        return false;
    const QPoint d = m_target - pos();
    if (d.isNull()) {
        stopGlide();
        return false;
    }
    move(pos() + QPoint(chipGlideStep(d.x()), chipGlideStep(d.y())));
    // The timer stops once the target is reached, so it runs only while the tile moves.
    if (pos() == m_target)
        stopGlide();
    return true;
}

void CILItem::startGlide()
{
    // At most one glide timer runs per tile.
    if (m_timerId == -1)
        m_timerId = startTimer(glideMs);
}

void CILItem::stopGlide()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
}

void CILItem::mousePressEvent(QMouseEvent *event)
{
    // A press of any button starts the list's press handling.
    emit startDD(this);
    QWidget::mousePressEvent(event);
}

void CILItem::timerEvent(QTimerEvent *event)
{
    // Timers other than the glide timer go to QWidget.
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // A dragged tile waits with its timer stopped; the drop places it anew.
    if (m_dragged) {
        stopGlide();
        return;
    }
    glideStep();
}

void CILItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (m_picture && !m_picture->isNull())
        painter.drawImage(0, 0, *m_picture);
    painter.setPen(m_selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    QFont font(QStringLiteral("Times"));
    font.setPointSize(10);
    painter.setFont(font);
    // A badge takes the bottom strip: on a 60-pixel tile the title ends at y 43 instead of 51, and
    // the badge spans y 40 to 53.
    const int bottom = m_badge.isEmpty() ? h - 9 : h - 17;
    painter.drawText(QRect(QPoint(4, 4), QPoint(w - 5, bottom)),
                     Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    if (!m_badge.isEmpty())
        painter.drawText(QRect(QPoint(20, h - 20), QPoint(w - 9, h - 7)),
                         Qt::AlignRight | Qt::AlignVCenter, m_badge);
}

CILContainer::CILContainer(CAppSettings *settings, QWidget *parent)
    : QScrollArea(parent)
    , m_settings(settings)
{
    // Tiles are parented to this content widget; the column sizes it in updateContainer.
    m_content = new CILContainerWidget(this);
    setWidget(m_content);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollArea::setScrollBarStylesheet(this, settings, QStringLiteral("CILContainer "));
}

void CILContainer::updateContainer()
{
    const int n = m_items.size();
    // The content is at least as tall as the column, with room for one pitch more than the
    // entries: 3 entries give (3 + 1) · 64 = 256 pixels.
    const int h = n > 0 ? qMax((n + 1) * pitch, height()) : height();
    m_content->resize(tileWidth + 8, h);
    // Gaps keep their index but place no tile.
    for (int i = 0; i < n; ++i)
        if (m_items.at(i))
            calcItemPos(m_items.at(i), i);
}

void CILContainer::calcItemPos(CILItem *item, int index)
{
    const QPoint p = placeOf(index);
    item->setPos(p.x(), p.y());
}

void CILContainer::removePlaceholders()
{
    m_items.removeAll(nullptr);
}

void CILContainer::prepareItemPlace(int x, int y)
{
    removePlaceholders();
    // The point comes in the parent's coordinates; points with x or y below 1 open no gap.
    const QPoint p = m_content->mapFrom(parentWidget(), QPoint(x, y));
    if (p.x() < 1 || p.y() < 1)
        return;
    if (p.x() < m_content->width() && p.y() < m_content->height()) {
        // The gap goes in the row under the point: y 130 in the content gives index 2, and an
        // index past the last entry appends the gap.
        const int index = p.y() / pitch;
        if (index < m_items.size())
            m_items.insert(index, nullptr);
        else
            m_items.append(nullptr);
    }
}

void CILContainer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The base class resizes first, so the layout then uses the new column height.
    updateContainer();
}
