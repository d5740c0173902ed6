/*
 * Gives the combo boxes, the spin box and the time field a shared glyph painter and popup placer.
 * The paint methods pick the glyph colour from mouseEntered and the enabled state, build the icon
 * font from glyphScale, and draw the glyph right-aligned in a rectangle built from the padding
 * fields. When enablePopupFix is set, showPopup hides the popup frame and lets the Qt base open
 * it. It then sizes the frame with popupHeight and moves it with popupTop, using the screen height
 * stored by setScreenSize. A separate flag shifts the item view inside the frame by the shift
 * fields.
 */
#include "aweasomecomboboxabstract.h"

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "eventwaits.h"
#include "iconengine.h"
#include "scrollarea.h"
#include "widgetslog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QPainter>

#include <algorithm>

QString comboThemedRgb(CAppSettings *settings, const QString &hex)
{
    // Without settings or a style, the hex text is parsed as a plain colour by putting '#' in
    // front of it, so no theme is applied.
    const QColor color = settings && settings->style ? settings->style->generateStyleColor(hex, 0)
                                                     : QColor(QLatin1Char('#') + hex);
    return AweasomePushButton::colorRgbStr(color);
}

QString comboThemedName(CAppSettings *settings, const QString &hex)
{
    const QColor color = settings && settings->style ? settings->style->generateStyleColor(hex, 0)
                                                     : QColor(QLatin1Char('#') + hex);
    return color.name();
}

AweasomeComboBoxAbstract::AweasomeComboBoxAbstract(QComboBox *owner_, fa::icon icon,
                                                   const QColor &color, CAppSettings *settings_,
                                                   const QString &parentClassName_)
    : owner(owner_)
    , fa_icon(icon)
    , iconColor(color)
    , iconColorActive(color)
    , iconColorDisabled(QStringLiteral("gray"))
    , settings(settings_)
    , parentClassName(parentClassName_)
{
    if (!owner)
        return;
    // Mouse tracking makes the owner get mouse moves even when no button is held.
    owner->setAttribute(Qt::WA_MouseTracking);
    ScrollArea::setScrollBarStylesheet(owner->view(), settings,
                                       QStringLiteral("AweasomeComboBoxAbstract"));
}

void AweasomeComboBoxAbstract::updateStyle()
{
    // defaultStyle must be rebuilt first, because it is what gets appended; each call appends
    // again to the owner's sheet rather than replacing the earlier text.
    initDefaultStyle();
    addStyleSheet(defaultStyle);
}

void AweasomeComboBoxAbstract::addStyleSheet(const QString &text)
{
    if (owner)
        owner->setStyleSheet(owner->styleSheet() + text);
}

void AweasomeComboBoxAbstract::setScreenSize(const QSize &size)
{
    screenWidth = size.width();
    screenHeight = size.height();
}

QColor AweasomeComboBoxAbstract::currentIconColor(bool enabled) const
{
    if (!enabled)
        return iconColorDisabled;
    return mouseEntered ? iconColorActive : iconColor;
}

QFont AweasomeComboBoxAbstract::glyphFont() const
{
    QFont font = IconEngine::getFont(false);
    font.setWeight(50);
    font.setUnderline(false);
    font.setStyle(QFont::StyleNormal);
    // With the default glyphScale of 0.5 the glyph is 17 pixels high.
    font.setPixelSize(int(glyphScale * 34));
    return font;
}

void AweasomeComboBoxAbstract::paintWrapper()
{
    if (!owner)
        return;
    QPainter painter(owner);
    painter.setPen(currentIconColor(owner->isEnabled()));
    const QFont font = glyphFont();
    painter.setFont(font);
    const int fh = QFontMetrics(font).height();
    const int w = owner->width();
    const int h = owner->height();
    // The text box is centred vertically on the glyph's line height. For example, h 30 and fh 20
    // with zero padding give a band from 5 to 24. The right edge sits 5 pixels short of the width,
    // plus paddingIconRight.
    const QRect rect(
        QPoint(paddingIconLeft, paddingIconTop + (h - fh) / 2),
        QPoint(paddingIconLeft + paddingIconRight + w - 5, paddingIconTop + (h + fh) / 2 - 1));
    painter.drawText(rect, Qt::AlignRight,
                     IconEngine::text(IconEngine::IconAweasome(int(fa_icon))));
}

void AweasomeComboBoxAbstract::paintSpinGlyphs(QWidget *widget, fa::icon up)
{
    QPainter painter(widget);
    painter.setPen(currentIconColor(widget->isEnabled()));
    const QFont font = glyphFont();
    painter.setFont(font);
    const int fh = QFontMetrics(font).height();
    const int w = widget->width();
    const int h = widget->height();
    const int left = paddingIconLeft;
    const int right = paddingIconLeft + paddingIconRight + w - 5;
    // The up glyph gets the top band, 0.2 of (h + fh) tall. The down glyph below starts 0.37 of
    // the height down, so for h 40 it starts at 14.
    const QRect upRect(QPoint(left, paddingIconTop),
                       QSize(right - left + 1, int(paddingIconTop + 0.2 * (h + fh))));
    painter.drawText(upRect, Qt::AlignRight | Qt::AlignVCenter,
                     IconEngine::text(IconEngine::IconAweasome(int(up))));
    const QRect downRect(QPoint(left, int(paddingIconTop + 0.37 * h)),
                         QSize(right - left + 1, h + paddingIconTop));
    painter.drawText(downRect, Qt::AlignRight | Qt::AlignTop,
                     IconEngine::text(IconEngine::IconAweasome(int(fa_icon))));
}

int AweasomeComboBoxAbstract::popupHeight(int option, int count, bool firstPopup)
{
    // 16 pixels per item plus 10. For example, 3 items give 58, and option 5 on its first popup
    // gives int(60.9) = 60. 10 items give 170, which is capped at 100 unless the option is 6 or 8.
    // Options 5 to 8 also raise the height to a minimum: 2 items under option 8 give 42, which is
    // raised to 53.
    int h = 16 * count + 10;
    if (firstPopup && option == 5)
        h = int(h * 1.05);
    if (option != 6 && option != 8)
        h = std::min(h, 100);
    if (option >= 5 && option <= 8) {
        const int minimum = option == 7 ? 40 : option == 8 ? 53 : 50;
        h = std::max(h, minimum);
    }
    return h;
}

int AweasomeComboBoxAbstract::popupTop(int y, int popupHeight, int ownerHeight, int screenHeight)
{
    // No known screen (a box that never asked for one) sets no limit.
    if (screenHeight > 0 && y + popupHeight > screenHeight)
        return y - popupHeight - ownerHeight;
    // For example, y 900, a popup of 100, an owner of 25 and a screen of 960 give 775, so the
    // popup ends above the box.
    return y;
}

void AweasomeComboBoxAbstract::showPopup()
{
    if (!owner)
        return;
    qCDebug(lcWidgets) << "QComboBox::showPopup();";
    owner->view(); // makes sure the popup frame exists
    QFrame *frame = owner->findChild<QFrame *>();
    // The frame is hidden and events are served before the base opens it.
    if (enablePopupFix && frame) {
        frame->hide();
        serveEventsFor(1);
    }
    callBaseClassShowPopup();
    if (enablePopupFix && frame) {
        const int option = popupFixOption;
        const int h = popupHeight(option, owner->count(), firstPopup);
        // Only the first fixed popup of this box gets the 1.05 stretch from popupHeight.
        firstPopup = false;
        // Options 5 to 8 lock both dimensions; the others set the height once and lock only the
        // width to the owner's.
        if (option >= 5 && option <= 8) {
            frame->setFixedSize(owner->width(), h);
        } else {
            frame->resize(owner->width(), h);
            frame->setFixedWidth(owner->width());
        }
        frame->setStyleSheet(defaultStyle);
        // Option 4 keeps the position the Qt base chose.
        if (option != 4) {
            int y;
            if (option == 0) {
                // Option 0 maps a point 0.9 of the box height above its y; the other options map a
                // point the same distance below, in the parent's coordinates when there is a
                // parent.
                y = owner->mapToGlobal(QPoint(owner->x(), int(owner->y() - 0.9 * owner->height())))
                        .y();
            } else {
                const QPoint local(owner->x(), int(owner->y() + 0.9 * owner->height()));
                QWidget *parent = owner->parentWidget();
                y = parent ? parent->mapToGlobal(local).y()
                           : owner->mapToGlobal(QPoint(0, int(0.9 * owner->height()))).y();
            }
            frame->move(frame->x(), popupTop(y, h, owner->height(), screenHeight));
        }
        frame->show();
        serveEventsFor(50);
    }
    if (enableComboBoxViewHeightAndPositionFix && frame) {
        QAbstractItemView *view = owner->view();
        // The view goes to y -1 inside the frame and takes the frame's size plus the shifts; the
        // default width shift of -2 makes it 2 pixels narrower.
        view->move(view->x() + popupViewLeftShift + 1, -1);
        view->resize(frame->width() + popupViewWidthShift, frame->height() + popupViewHeightShift);
    }
}
