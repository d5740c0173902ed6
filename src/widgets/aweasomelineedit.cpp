/*
 * Gives a QLineEdit a transparent, borderless style and paints an underline over it. drawLine and
 * resize recompute the line's y position and pen width from the current height, and paintEvent
 * draws the line across the full width after the base class draws the text.
 */
#include "aweasomelineedit.h"

#include <QPainter>

AweasomeLineEdit::AweasomeLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_lineColor(QStringLiteral("gray"))
{
    setStyleSheet(QStringLiteral("QLineEdit {background-color: rgba(0, 0, 0, 0); border-width: "
                                 "0px; padding-left: 0px; padding-right: 0px;}"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Computed from the height at construction, and computed again on each drawLine or resize.
    updateLine();
}

void AweasomeLineEdit::drawLine(double position, double width)
{
    m_positionFactor = position;
    m_widthFactor = width;
    updateLine();
    update();
}

void AweasomeLineEdit::updateLine()
{
    // At height 30 with the defaults, y is 30 × 0.65 / 5 = 3.9, drawn at row 3, and the pen width
    // is 30 × 0.02 / 5 = 0.12.
    m_lineY = height() * m_positionFactor / 5.0;
    m_lineHeight = height() * m_widthFactor / 5.0;
}

// This hides QWidget::resize, so only calls made through this class pin the size and recompute the
// line. Height pinning is on by default.
void AweasomeLineEdit::resize(int w, int h)
{
    QWidget::resize(w, h);
    if (m_fixedHeight) {
        setMinimumHeight(h);
        setMaximumHeight(h);
    }
    if (m_fixedWidth) {
        setMinimumWidth(w);
        setMaximumWidth(w);
    }
    updateLine();
}

void AweasomeLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
}

void AweasomeLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(
        QPen(QBrush(m_lineColor), m_lineHeight, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    const int y = int(m_lineY);
    painter.drawLine(0, y, width(), y);
}
