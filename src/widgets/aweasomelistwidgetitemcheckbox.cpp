/*
 * Paints one check-list row by hand: the background changes on hover, the text sits right of a
 * square as tall as the row, and the check glyph is drawn in that square only when checked.
 * setChecked stores the state, repaints, and may emit valueCustomChanged.
 */
#include "aweasomelistwidgetitemcheckbox.h"

#include "cappsettings.h"
#include "iconengine.h"

#include <QPainter>

namespace {

const int kCheckGlyph = 0xF00C;

} // namespace

// The given parent is ignored.
AweasomeListWidgetItemCheckbox::AweasomeListWidgetItemCheckbox(CAppSettings *settings, QWidget *)
    : QWidget(nullptr)
    , settings(settings)
{
}

void AweasomeListWidgetItemCheckbox::setChecked(bool checked)
{
    setChecked(checked, true);
}

void AweasomeListWidgetItemCheckbox::setChecked(bool checked, bool notify)
{
    this->checked = checked;
    update();
    if (notify)
        emit valueCustomChanged();
}

void AweasomeListWidgetItemCheckbox::enterEvent(QEvent *event)
{
    isMouseEntered = true;
    update();
    QWidget::enterEvent(event);
}

void AweasomeListWidgetItemCheckbox::leaveEvent(QEvent *event)
{
    isMouseEntered = false;
    update();
    QWidget::leaveEvent(event);
}

void AweasomeListWidgetItemCheckbox::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.fillRect(rect(), isMouseEntered ? hoverBackgroundColor : QColor(Qt::white));

    // Without settings the scale is 1. Above 1, the text switches to the icon engine's font at
    // 0.75 × scale of its point size.
    const double scale = settings ? settings->textScale : 1.0;
    QFont textFont = font();
    if (scale > 1) {
        textFont = IconEngine::getFont();
        textFont.setPointSizeF(textFont.pointSizeF() * 0.75 * scale);
    }
    painter.setFont(textFont);
    painter.setPen(textColor);
    // The text starts past the square and its padding: with a row height of 20 and zero padding,
    // at x = 26.
    const int textLeft = int(paddingIconLeft + h + paddingIconRight + 6);
    painter.drawText(QRect(textLeft, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter, text);

    if (checked) {
        QFont glyphFont = IconEngine::getFont();
        glyphFont.setPointSizeF(9 * scale);
        glyphFont.setStyle(QFont::StyleNormal);
        glyphFont.setWeight(50);
        glyphFont.setUnderline(false);
        painter.setFont(glyphFont);
        painter.setPen(iconColor);
        // The glyph box is the row height plus right padding wide and the row height plus bottom
        // padding tall. The glyph is 9 × scale points.
        painter.drawText(QRect(int(paddingIconLeft), int(paddingIconTop), int(paddingIconRight + h),
                               int(h + paddingIconBottom)),
                         Qt::AlignCenter, IconEngine::text(IconEngine::IconAweasome(kCheckGlyph)));
    }
}
