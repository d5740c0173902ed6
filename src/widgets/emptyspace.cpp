/*
 * A spacer widget whose size is fixed through its own resize overload. The two constructors differ
 * only in whether a background colour is set; paintEvent draws that colour, or falls back to the
 * base painting when none is set.
 */
#include "emptyspace.h"

#include <QPainter>

EmptySpace::EmptySpace(QSize size, QWidget *parent)
    : QWidget(parent)
{
    resize(size);
}

EmptySpace::EmptySpace(QColor color, int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_backgroundColor(color)
    , m_backgroundColorSet(true)
{
    // Both constructors go through the class's resize, so the fixed-width and fixed-height
    // defaults (both on) take effect at once.
    resize(QSize(width, height));
}

void EmptySpace::resize(QSize size)
{
    QWidget::resize(size);
    if (m_fixedWidth) {
        setMinimumWidth(size.width());
        setMaximumWidth(size.width());
    }
    if (m_fixedHeight) {
        setMinimumHeight(size.height());
        setMaximumHeight(size.height());
    }
}

void EmptySpace::setHeight(int height)
{
    // Routed through resize so that a fixed height is also re-fixed at the new value.
    resize(QSize(width(), height));
}

void EmptySpace::paintEvent(QPaintEvent *event)
{
    if (!m_backgroundColorSet) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QPen pen = painter.pen();
    // The pen is two pixels narrower than the widget and is drawn as a vertical line at x = 1 over
    // the full height.
    pen.setWidth(width() - 2);
    pen.setColor(m_backgroundColor);
    painter.setPen(pen);
    painter.drawLine(1, 0, 1, height());
}
