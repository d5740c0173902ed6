/*
 * Paints one icon-font glyph over a QLabel and can spin it. setRotateTime starts or stops the
 * timer, each timeout calls rotate to add a quarter turn and repaint, and paintEvent draws the
 * glyph turned by m_angle.
 */
#include "aweasomelabel.h"

#include "iconengine.h"

#include <QPainter>

AweasomeLabel::AweasomeLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    connect(&m_timer, &QTimer::timeout, this, &AweasomeLabel::rotate);
}

void AweasomeLabel::setRotateTime(int milliseconds)
{
    m_rotateTime = milliseconds;
    if (milliseconds != 0)
        m_timer.start(milliseconds);
    else
        m_timer.stop();
}

void AweasomeLabel::rotate()
{
    // The angle runs 90, 180, 270, 360; the next step gives 450, which wraps to 90. Both 0 and 360
    // take the switch's default case.
    m_angle += 90;
    if (m_angle > 360)
        m_angle %= 360;
    repaint();
}

void AweasomeLabel::paintEvent(QPaintEvent *event)
{
    if (!m_displayed)
        return;
    QLabel::paintEvent(event);

    QPainter painter(this);
    painter.setPen(m_currentIconColor);
    QFont font = IconEngine::getFont(false);
    // Keeps the pixel size at least 1, even when it is set to 0 or a negative value.
    font.setPixelSize(qMax(1, m_iconFontPixelSize));
    painter.setFont(font);
    // Turning about the origin, then moving the origin back into view,
    // keeps the glyph in the label's rectangle.
    switch (m_angle) {
    case 90:
        painter.translate(width(), 0);
        break;
    case 180:
        painter.translate(width(), height());
        break;
    case 270:
        painter.translate(0, height());
        break;
    default:
        break;
    }
    painter.rotate(m_angle);
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignCenter,
                     IconEngine::text(IconEngine::IconAweasome(int(m_icon)), false));
}
