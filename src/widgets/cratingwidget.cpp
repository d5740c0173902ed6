/*
 * Draws and edits the star rating. The constructor builds a star and a diamond inside a unit
 * square. paintEvent scales that square to one cell of height - 8 pixels and steps one cell right
 * per star. The mouse handlers keep hoverStars up to date, and both the diamonds and the rating a
 * press sets come from it. hoverStarsAt is the only place that turns a pointer position into a
 * count, so what is painted and what is clicked always agree.
 */
#include "cratingwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QtMath>

namespace {

const QColor kDefaultStarColor(144, 186, 36);
const QColor kDiamondColor(150, 50, 50);

} // namespace

CRatingWidget::CRatingWidget(bool *modifierFlag, QWidget *parent)
    : QWidget(parent)
    , defaultStyle(QStringLiteral("CRatingWidget[CRatingWidget_=true] { border: none; "
                                  "border-radius: 0px; border-bottom: 1px solid #6086C5;  } "))
    , modifierFlag(modifierFlag)
{
    // The factor 3.14 (not pi) gives the star its slightly uneven points.
    starPolygon << QPointF(1.0, 0.5);
    // Points 1 to 4 lie on a circle of radius 0.5 around (0.5, 0.5), 0.8·3.14 radians (about 144°)
    // apart. Drawn with WindingFill, this self-crossing outline fills as a solid star instead of
    // leaving a hollow pentagon.
    for (int i = 1; i < 5; ++i)
        starPolygon << QPointF(0.5 + 0.5 * std::cos(0.8 * i * 3.14),
                               0.5 + 0.5 * std::sin(0.8 * i * 3.14));
    // The diamond is 0.2 across, centred in the cell, and its last point repeats the first.
    diamondPolygon << QPointF(0.4, 0.5) << QPointF(0.5, 0.4) << QPointF(0.6, 0.5)
                   << QPointF(0.5, 0.6) << QPointF(0.4, 0.5);
    rating = 3;
    maxStars = 5;
    setMouseTracking(true);
    // This is the property that the selector in defaultStyle matches.
    setProperty("CRatingWidget_", true);
}

QString CRatingWidget::getDefaultStyle() const
{
    return defaultStyle;
}

void CRatingWidget::setStyleSheet(const QString &styleSheet)
{
    // The base class is called with the old sheet plus the new text, so earlier rules stay in
    // force.
    QWidget::setStyleSheet(this->styleSheet() + styleSheet);
}

int CRatingWidget::hoverStarsAt(int x, int height, int maxStars)
{
    // For example, height 28 gives s = 20. Then x = 15 gives (15 + 5) / 20 = 1 star, x = 14 gives
    // 0, and x = 200 gives 10, which is capped at maxStars.
    const int s = height - 8;
    if (s <= 0)
        return 0;
    return qMin(maxStars, (x + s / 4) / s);
}

void CRatingWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // Drawing PE_Widget lets style sheet backgrounds and borders show on this plain QWidget
    // subclass.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    // This is the same cell size hoverStarsAt uses, so the diamonds line up with the clicks.
    const int s = height() - 8;
    if (s <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The offset leaves 4 pixels above and below the cell. After scale(), one unit is s pixels.
    painter.translate(6, 4);
    painter.scale(s, s);
    const QColor fill = useDefaultColor ? kDefaultStarColor : starColor;
    for (int i = 0; i < maxStars; ++i) {
        // Filled stars and diamonds are drawn independently, so a diamond can sit on a filled
        // star.
        if (i < rating) {
            painter.setBrush(fill);
            painter.drawPolygon(starPolygon, Qt::WindingFill);
        }
        if (editable && i < hoverStars) {
            painter.setBrush(kDiamondColor);
            painter.drawPolygon(diamondPolygon, Qt::WindingFill);
        }
        painter.translate(1.0, 0.0);
    }
}

void CRatingWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!editable)
        return;
    // The hover count is only recomputed while editable, but leaveEvent clears it in every case.
    hoverStars = hoverStarsAt(event->pos().x(), height(), maxStars);
    update();
}

void CRatingWidget::leaveEvent(QEvent *)
{
    hoverStars = 0;
    update();
}

void CRatingWidget::mousePressEvent(QMouseEvent *event)
{
    if (!editable)
        return;
    // The mark only changes once it has been set to "true" or "true|edited". While the flag is set
    // it goes back to "true"; otherwise it becomes "true|edited".
    if (modifierFlag && event->button() == Qt::LeftButton) {
        const QString mark = property("isMassEdit").toString();
        if (mark == QLatin1String("true") || mark == QLatin1String("true|edited")) {
            setProperty("isMassEdit",
                        *modifierFlag ? QStringLiteral("true") : QStringLiteral("true|edited"));
            // This calls the base setter, not the override, which would append the sheet to
            // itself. Setting the same text again re-polishes the widget, so rules on isMassEdit
            // see the new value.
            QWidget::setStyleSheet(styleSheet());
        }
    }
    // The rating becomes the count the diamonds show.
    rating = hoverStars;
    update();
}

void CRatingWidget::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    QWidget::focusOutEvent(event);
}
