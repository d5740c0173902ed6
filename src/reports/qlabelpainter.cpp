#include "qlabelpainter.h"

#include <QPainter>

QLabelPainter::QLabelPainter(QWidget *parent)
    : QLabel(parent)
{
}

void QLabelPainter::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    update();
}

void QLabelPainter::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.scale(0.5, 0.5);
    // In the halved coordinates the label is twice as large: this centres
    // the pixmap, shown at half its size.
    painter.drawPixmap(width() - m_pixmap.width() / 2, height() - m_pixmap.height() / 2, m_pixmap);
}
