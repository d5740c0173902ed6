#pragma once

#include <QList>

class AweasomePushButton;
class QWidget;

// A round glyph button in its own transparent holder widget, as the image
// list editor and the tags editor place them. The holder is made transparent
// and borderless on construction.
struct AweasomePushButtonContainer
{
    AweasomePushButtonContainer(QWidget *holder, AweasomePushButton *button);

    QWidget *holder = nullptr;
    AweasomePushButton *button = nullptr;
};

// How round buttons look for a form scale on a screen.
struct CircleButtonLook
{
    int buttonSide = 0; // int(25 x scale)
    int iconSize = 0; // int(50 x scale)
    // The glyph's scale inside its circle; negative keeps the button's own.
    double circleScale = -1;
    bool hasPaddingTop = false;
    double paddingTop = 0;
    bool hasPaddingLeft = false;
    int paddingLeft = 0;
};

// The look for the form scale, the primary screen's width in pixels and its
// scale factor in percent (getScaleFactor): 0.55 at scale 1.0 and on screens
// up to 1366 pixels, 0.7 or 0.4 at scale 1.5 by the factor, 0.8 otherwise.
CircleButtonLook circleButtonLook(double scale, int screenWidth, int screenFactor);

// The form scale the layouts choose their constants by: 1.5 at the screen
// factor 75 when the scale is 0.77 to two places, else the scale itself.
double effectiveFormScale(double scale, int screenFactor);

// The look of the formula cell's edit button: sizes from the scale itself,
// the glyph scale in its circle from the effective form scale: 0.55 at 1.0;
// at 1.5 0.7 (left padding 0) for the factors 100 and 125, 0.4 (left and top
// padding 0) for 75, the button's own otherwise; 0.8 (top padding 0) at any
// other scale.
CircleButtonLook formulaCellButtonLook(double scale, int screenFactor);

// Makes every button of the list round at the scale, for the given screen.
void processCircleButtons(const QList<AweasomePushButtonContainer> &buttons, double scale,
                          int screenWidth, int screenFactor);
// The same for the primary screen.
void processCircleButtons(const QList<AweasomePushButtonContainer> &buttons, double scale);
