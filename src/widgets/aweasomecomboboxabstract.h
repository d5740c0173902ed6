#pragma once

#include "qtawesome.h"

#include <QColor>
#include <QSize>
#include <QString>

class CAppSettings;
class QComboBox;
class QFont;
class QPainter;
class QWidget;

// The shared, non-widget base of the combo boxes, the spin box and the time
// field: paints a Font Awesome glyph over the right edge of its widget in a
// colour by state (normal, under the mouse, disabled), keeps a default
// style-sheet text prefixed with the enclosing dialog's selector, and for the
// combo boxes sizes and places the popup itself when asked to.
//
// The owner is the combo box that holds this base; the spin box and the time
// field have none and use the base only for colours and paddings.
class AweasomeComboBoxAbstract
{
public:
    AweasomeComboBoxAbstract(QComboBox *owner, fa::icon icon, const QColor &color,
                             CAppSettings *settings, const QString &parentClassName);

    // Rebuilds defaultStyle.
    virtual void initDefaultStyle() = 0;
    // Opens the popup of the widget's Qt base class.
    virtual void callBaseClassShowPopup() = 0;

    // initDefaultStyle, then appends defaultStyle to the owner's sheet.
    void updateStyle();
    // Appends the text to the owner's style sheet; nothing without an owner.
    void addStyleSheet(const QString &text);

    void setPopupFixOption(int option) { popupFixOption = option; }
    void setEnablePopupFix(bool enable) { enablePopupFix = enable; }
    void setEnableComboBoxViewHeightAndPositionFix(bool enable)
    {
        enableComboBoxViewHeightAndPositionFix = enable;
    }
    void setPopupViewLeftShift(int shift) { popupViewLeftShift = shift; }
    void setPopupViewWidthShift(int shift) { popupViewWidthShift = shift; }
    void setPopupViewHeightShift(int shift) { popupViewHeightShift = shift; }
    QString getParentClassName() const { return parentClassName; }
    QString getDefaultStyleText() const { return defaultStyle; }

    // The screen the popup must stay on; taken from the default screen by the
    // combo box's constructor.
    void setScreenSize(const QSize &size);
    QSize getScreenSize() const { return QSize(screenWidth, screenHeight); }

    // Paints the glyph on the owner; called after the Qt base has painted.
    void paintWrapper();
    // Sizes and places the popup (see popupHeight and popupTop).
    void showPopup();
    void enterEvent() { mouseEntered = true; }
    void leaveEvent() { mouseEntered = false; }

    // The glyph colour for the widget's state.
    QColor currentIconColor(bool enabled) const;
    // The icon font at the glyph's pixel size.
    QFont glyphFont() const;

    // Height of a fixed popup holding count items, for a placement option and
    // whether it is the combo box's first fixed popup.
    static int popupHeight(int option, int count, bool firstPopup);
    // Top of a fixed popup: y unless the popup would pass the screen's
    // bottom, in which case it opens above the combo box.
    static int popupTop(int y, int popupHeight, int ownerHeight, int screenHeight);

protected:
    ~AweasomeComboBoxAbstract() = default;

    // Draws the up glyph (when up is not -1) and the down glyph of a spin
    // box or time field on widget.
    void paintSpinGlyphs(QWidget *widget, fa::icon up);

    QComboBox *owner = nullptr;
    fa::icon fa_icon = fa::none;
    QColor iconColor;
    QColor iconColorActive;
    QColor iconColorDisabled;
    bool enableComboBoxViewHeightAndPositionFix = false;
    bool mouseEntered = false;
    int paddingIconLeft = 0;
    int paddingIconTop = 0;
    int paddingIconRight = 0;
    int popupViewLeftShift = 0;
    int popupViewWidthShift = -2;
    int popupViewHeightShift = 0;
    double glyphScale = 0.5;
    QString defaultStyle;
    CAppSettings *settings = nullptr;
    bool enablePopupFix = false;
    int popupFixOption = 0;
    QString parentClassName;
    int screenWidth = -1;
    int screenHeight = -1;
    bool firstPopup = true;
};

// A theme colour of the settings' style as "rgb(r, g, b)", or in #rrggbb form.
QString comboThemedRgb(CAppSettings *settings, const QString &hex);
QString comboThemedName(CAppSettings *settings, const QString &hex);
