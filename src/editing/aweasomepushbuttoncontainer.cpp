/*
 * Sets up small icon buttons drawn as circles for different form scales and screen setups.
 * circleButtonLook and formulaCellButtonLook turn a scale and screen factor into a
 * CircleButtonLook (sizes, circle scale, optional paddings), and processCircleButtons applies one
 * such look to each button and its holder widget. A form scale of about 0.77 at a screen factor of
 * 75 is treated as 1.5 when the circle settings are chosen, while the sizes follow the scale as
 * given.
 */
#include "aweasomepushbuttoncontainer.h"

#include "aweasomepushbutton.h"
#include "scalefactor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>

AweasomePushButtonContainer::AweasomePushButtonContainer(QWidget *holder,
                                                         AweasomePushButton *button)
    : holder(holder)
    , button(button)
{
    if (holder) {
        // The property lets the style rule below match only this holder and not its children,
        // since a stylesheet set on a widget also applies to the widgets inside it.
        holder->setProperty("buttons_wgt", true);
        holder->setStyleSheet(
            QStringLiteral("QWidget[buttons_wgt=true] { border: none; border-radius: 0px; "
                           "background-color: transparent; }"));
    }
}

double effectiveFormScale(double scale, int screenFactor)
{
    // The scale is rounded to two decimals first: 0.7692 gives 77 / 100 == 0.77 and so 1.5.
    if (screenFactor == 75 && std::round(scale * 100) / 100 == 0.77)
        return 1.5;
    return scale;
}

CircleButtonLook circleButtonLook(double scale, int screenWidth, int screenFactor)
{
    CircleButtonLook look;
    // Sizes come from the raw scale and are truncated: scale 0.77 gives a side of 19 and an icon
    // of 38, even when the circle settings use 1.5.
    look.buttonSide = int(25 * scale);
    look.iconSize = int(50 * scale);
    const double effective = effectiveFormScale(scale, screenFactor);
    if (effective == 1.0) {
        look.circleScale = 0.55;
    } else if (effective != 1.5) {
        look.circleScale = 0.8;
        look.hasPaddingTop = true;
        look.paddingTop = -1;
    } else if (screenFactor == 75) {
        look.circleScale = 0.4;
        look.hasPaddingLeft = look.hasPaddingTop = true;
        look.paddingLeft = 0;
        look.paddingTop = 0;
    } else if (screenFactor == 100 || screenFactor == 125) {
        look.circleScale = 0.7;
        look.hasPaddingLeft = true;
        look.paddingLeft = -1;
    }
    // Narrow screens override the circle scale from every branch, while the paddings chosen above
    // stay.
    if (screenWidth <= 1366)
        look.circleScale = 0.55;
    return look;
}

void processCircleButtons(const QList<AweasomePushButtonContainer> &buttons, double scale,
                          int screenWidth, int screenFactor)
{
    const CircleButtonLook look = circleButtonLook(scale, screenWidth, screenFactor);
    for (const AweasomePushButtonContainer &entry : buttons) {
        AweasomePushButton *button = entry.button;
        // Containers without a button are skipped, and their holder is left untouched.
        if (!button)
            continue;
        button->setEnableNativePaintEvent(false);
        button->resize(look.buttonSide, look.buttonSide);
        if (entry.holder) {
            // The holder is resized after the button so that it takes the button's new size.
            entry.holder->resize(button->size());
            entry.holder->setProperty("wgt_asdf_adf", true);
            entry.holder->setStyleSheet(QStringLiteral(
                "QWidget[wgt_asdf_adf=true] { background: transparent; border: none; }"));
        }
        button->setBackgroundColor(Qt::transparent);
        button->setIconSize(QSize(look.iconSize, look.iconSize));
        // The scale goes in before the circle is switched on: each of the
        // two steps paints the circle icons again once the circle is on.
        if (look.circleScale >= 0)
            button->setIconCircleScale(look.circleScale);
        button->setIconCircleBackground(true, Qt::transparent, QColor(QStringLiteral("#ECECEC")));
        if (look.hasPaddingTop)
            button->setPaddingIconTop(look.paddingTop);
        if (look.hasPaddingLeft)
            button->setPaddingIconLeft(look.paddingLeft);
        button->addStyleSheet(
            QStringLiteral("AweasomePushButton { padding-top: -2px; padding-left: 1px; }"));
        button->addStyleSheet(QStringLiteral("AweasomePushButton { border: none; }"));
        button->setIconAlignVertical(true);
    }
}

void processCircleButtons(const QList<AweasomePushButtonContainer> &buttons, double scale)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen a width of 1440 is assumed; this is above the 1366 limit, so the
    // scale-based circle settings apply.
    processCircleButtons(buttons, scale, screen ? screen->geometry().width() : 1440,
                         getScaleFactor());
}

CircleButtonLook formulaCellButtonLook(double scale, int screenFactor)
{
    CircleButtonLook look;
    look.buttonSide = int(25 * scale);
    look.iconSize = int(50 * scale);
    const double s = effectiveFormScale(scale, screenFactor);
    // Unlike circleButtonLook, the scales are compared fuzzily, the paddings are only switched on
    // without their values being set here, and screen width plays no part.
    if (qFuzzyCompare(s, 1.0)) {
        look.circleScale = 0.55;
    } else if (qFuzzyCompare(s, 1.5)) {
        if (screenFactor == 100 || screenFactor == 125) {
            look.circleScale = 0.7;
            look.hasPaddingLeft = true;
        } else if (screenFactor == 75) {
            look.circleScale = 0.4;
            look.hasPaddingLeft = true;
            look.hasPaddingTop = true;
        }
    } else {
        look.circleScale = 0.8;
        look.hasPaddingTop = true;
    }
    return look;
}
