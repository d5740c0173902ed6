/*
 * Keeps resizes and new minimum sizes at or above the minimum size frozen by
 * setAllowSetMinimumSize(false), and moves the label back to x 0 whenever it lands right of it.
 */
#include "cfastedit.h"

#include <QMoveEvent>

CFastEdit::CFastEdit(QWidget *parent)
    : QLabel(parent)
{
}

void CFastEdit::setAllowSetMinimumSize(bool allow)
{
    m_allow = allow;
    if (!allow)
        m_frozen = minimumSize();
}

void CFastEdit::resize(int w, int h)
{
    if (!m_allow) {
        w = qMax(w, m_frozen.width());
        h = qMax(h, m_frozen.height());
    }
    QWidget::resize(w, h);
}

void CFastEdit::setMinimumSize(int w, int h)
{
    if (!m_allow) {
        w = qMax(w, m_frozen.width());
        h = qMax(h, m_frozen.height());
    }
    QWidget::setMinimumSize(w, h);
}

void CFastEdit::setMinimumWidth(int w)
{
    if (!m_allow)
        w = qMax(w, m_frozen.width());
    QWidget::setMinimumWidth(w);
}

void CFastEdit::moveEvent(QMoveEvent *event)
{
    QLabel::moveEvent(event);
    // A move to x 20 is followed by move(0, y); that move's event has x 0, so it stops there.
    if (parentWidget() && event->pos().x() > 0)
        move(qMin(event->pos().x(), 0), event->pos().y());
}
