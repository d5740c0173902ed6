#pragma once

#include "qtawesome.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointF>
#include <QToolButton>
#include <QVariantMap>

class CAppStyle;
class QFont;

// Shrinks the font's pixel size one step at a time until the text fits
// maxWidth, stopping at 1. Nothing for an empty text or maxWidth <= 0. The
// flag is accepted for callers and changes nothing.
void scaleFontPixelSizeToMaxTextWidth(QFont *font, const QString &text, int maxWidth, bool unused);

// The button of the whole program: a tool button that paints one icon-font
// glyph itself and keeps its own colours per state (normal, hover - called
// "active" here -, pressed, checked, disabled). Glyph colours are chosen at
// paint time; text and background colours are style-sheet rules appended to
// the button's own sheet (superseded rules are dropped, see StyleSheetRules).
//
// The kit's icon set on the button paints nothing: it only keeps the icon's
// room beside the text.
class AweasomePushButton : public QToolButton
{
    Q_OBJECT
public:
    enum IconPosition : int { IconCenter = 0, IconRight = 1 };

    // Background "white".
    AweasomePushButton(QWidget *parent, fa::icon icon, QColor iconColor, double iconScale,
                       bool invertedX = false, bool enableBackgroundColorPressed = true);
    AweasomePushButton(QWidget *parent, fa::icon icon, QColor iconColor, QColor backgroundColor,
                       double iconScale, bool invertedX = false,
                       bool enableBackgroundColorPressed = true);
    // A button with the look of the template (size, tool-button style, glyph,
    // scale, icon, text and background colours, circle, icon width limits).
    AweasomePushButton(AweasomePushButton *templ, const QString &text, QWidget *parent);
    AweasomePushButton(AweasomePushButton *templ, const QString &text, fa::icon icon,
                       QWidget *parent);

    // "rgb(r, g, b)" with decimal components, for style sheets.
    static QString colorRgbStr(const QColor &color);

    // Colours.
    void setIconColor(QColor color, QColor colorActive);
    void setIconColor(const QColor &color);
    void setFaIcon(const fa::icon &icon);
    void setDisabledIconColor(QColor color);
    void setTextColor(QColor color, QColor colorActive);
    void setTextColor(QColor color);
    void setTextColorDisabled(const QColor &color);
    void setBackgroundColor(QColor color, QColor colorActive);
    void setBackgroundColor(QColor color);
    void setBackgroundColorActive(QColor color);
    void setActiveColors(QColor iconColorActive, QColor textColorActive);
    void setActiveColors(QColor iconColorActive, QColor textColorActive,
                         QColor backgroundColorActive);
    void setCheckedColor(QColor background, QColor iconAndText);
    void setCheckedColor(QColor background, QColor icon, QColor text);
    void setCheckedColor(AweasomePushButton *other);
    void setBackgroundColorLightKoeficient(int value);
    void setIconCircleBackground(bool enable, QColor color, QColor colorActive);
    void setIconCircleScale(double scale);
    void setIconCircleOffset(const QPointF &offset);
    void setEnableiconCircleBackgroundColorPressed(bool enable);

    // Text, font and size.
    void setText(const QString &text, bool widen);
    void setText(const QString &text);
    void setFont(const QFont &font);
    void resize(int w, int h);
    void resize(const QSize &size);
    void setWidth(int width);
    void setIconScale(double scale);
    void setMinIconWidth(int width);
    void setMaxIconWidth(int width);
    void setIconWidthCorrection(int correction) { m_iconWidthCorrection = correction; }
    void setTextWidthAdd(int add) { m_textWidthAdd = add; }
    void setPaddingIconTop(double padding) { m_paddingIconTop = padding; }
    void setPaddingIconLeft(int padding) { m_paddingIconLeft = padding; }
    void setPaddingIconRight(int padding) { m_paddingIconRight = padding; }
    void setIconPos(const IconPosition &pos) { m_iconPos = pos; }
    void setIconAlignVertical(bool align) { m_iconAlignVertical = align; }
    void setEnableNativePaintEvent(bool enable) { m_enableNativePaintEvent = enable; }

    // Behaviour.
    void setTrackMouse(bool track);
    void setMustEmitClickSignal(bool must) { m_mustEmitClickSignal = must; }
    void setHoverColorImportantThanChecked(bool important)
    {
        m_hoverImportantThanChecked = important;
    }
    void setTestSome(bool v) { m_testSome = v; }
    void setTurnOnDisableEffect(bool v) { m_turnOnDisableEffect = v; }
    void setUpdateSetWIdgetStyle(bool v) { m_updateSetWidgetStyle = v; }
    // Keeps the name in the button's own name string; the QObject name is
    // left alone.
    void setObjectName(const QString &name) { m_objectName = name; }
    void addStyleSheet(const QString &rule);

    // Getters.
    fa::icon getFaIcon() const { return m_icon; }
    double getIconScale() const { return m_iconScale; }
    QColor getIconColor() const { return m_iconColor; }
    QColor getIconColorActive() const { return m_iconColorActive; }
    QColor getDisabledIconColor() const { return m_disabledIconColor; }
    QColor getTextColor() const { return m_textColor; }
    QColor getTextColorActive() const { return m_textColorActive; }
    QColor getTextColorDisabled() const { return m_textColorDisabled; }
    QColor getBackgroundColor() const { return m_backgroundColor; }
    QColor getBackgroundColorActive() const { return m_backgroundColorActive; }
    QColor getBackgroundColorPressed() const { return m_backgroundColorPressed; }
    int getBackgroundColorLightKoeficient() const { return m_lightKoeficient; }
    QColor getCheckedBackgroundColor() const { return m_checkedBackgroundColor; }
    QColor getCheckedIconColor() const { return m_checkedIconColor; }
    QColor getCheckedTextColor() const { return m_checkedTextColor; }
    QColor getIconCircleBackgroundColor() const { return m_circleColor; }
    QColor getIconCircleBackgroundColorActive() const { return m_circleColorActive; }
    QColor getIconCircleBackgroundColorPressed() const { return m_circleColorPressed; }
    QColor getCurrentIconColor() const { return m_currentIconColor; }
    bool getMouseEntered() const { return m_mouseEntered; }
    bool getChecked() const { return m_checked; }
    QFont getCustomFont() const { return m_customFont; }
    QString getObjectName() const { return m_objectName; }
    int getIconWidthCorrection() const { return m_iconWidthCorrection; }
    int getMinIconWidth() const { return m_minIconWidth; }
    int getMaxIconWidth() const { return m_maxIconWidth; }
    int getTextWidthAdd() const { return m_textWidthAdd; }
    bool getTestSome() const { return m_testSome; }
    bool getTurnOnDisableEffect() const { return m_turnOnDisableEffect; }
    bool getUpdateSetWIdgetStyle() const { return m_updateSetWidgetStyle; }
    bool getHoverColorImportantThanChecked() const { return m_hoverImportantThanChecked; }
    bool isIconCircleBackground() const { return m_circleEnabled; }

public slots:
    void setChecked(bool checked);
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void enterEvent();
    void leaveEvent();
    void leaveEventWrapper();
    void hide();
    void setIcon(const QIcon &icon);
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    void setIconSize(const QSize &size);
    void setIconSize(int w, int h);
    void updateBackgroundColorStyle(CAppStyle *style);

signals:
    void mousePressEventSignal(QMouseEvent *event);
    void mouseMoveEventSignal(QMouseEvent *event);
    void enterEventSignal(QEvent *event);
    void leaveEventSignal(QEvent *event);
    void focusOutSignal();
    void clickSignal(AweasomePushButton *button);
    void checkedChangedSignal(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void construct(fa::icon icon, const QColor &iconColor, const QColor &backgroundColor,
                   double iconScale, bool invertedX, bool enableBackgroundColorPressed);
    void copyTemplate(AweasomePushButton *templ, const QString &text);
    // Icon size from a side: clamped to the icon width limits, then the
    // width correction added.
    void applyIconSide(int side);
    void derivePressedColor(const QColor &from);
    void rebuildCircleIcons();
    void showIconForHover();
    QRect glyphRect(const QFontMetrics &metrics) const;

    fa::icon m_icon = fa::none;
    double m_iconScale = 1.0;
    QColor m_iconColor;
    QColor m_iconColorActive;
    QColor m_disabledIconColor;
    bool m_disabledIconColorSet = false;
    QColor m_textColor;
    QColor m_textColorActive;
    QColor m_textColorDisabled;
    bool m_textColorDisabledSet = false;
    QColor m_backgroundColor;
    QColor m_backgroundColorActive;
    QColor m_backgroundColorPressed;
    bool m_enableBackgroundColorPressed = true;
    int m_lightKoeficient = 200;
    QColor m_checkedIconColor;
    QColor m_checkedBackgroundColor;
    QColor m_checkedTextColor;
    bool m_checked = false;
    bool m_mouseEntered = false;
    bool m_pressed = false;
    QPoint m_lastMousePos;
    bool m_hoverImportantThanChecked = false;
    bool m_trackMouse = false;
    bool m_mustEmitClickSignal = false;
    int m_iconWidthCorrection = 4;
    int m_minIconWidth = 0;
    bool m_minIconWidthSet = false;
    int m_maxIconWidth = 655534;
    bool m_maxIconWidthSet = false;
    int m_textWidthAdd = 0;
    double m_paddingIconTop = 0.0;
    int m_paddingIconLeft = 0;
    int m_paddingIconRight = 0;
    IconPosition m_iconPos = IconCenter;
    bool m_iconAlignVertical = false;
    bool m_enableNativePaintEvent = true;
    bool m_circleEnabled = false;
    double m_circleScale = 1.0;
    QPointF m_circleOffset = QPointF(0.1, 0.1);
    QColor m_circleColor;
    QColor m_circleColorActive;
    QColor m_circleColorPressed;
    bool m_enableCircleColorPressed = false;
    QFont m_customFont;
    QString m_objectName;
    QVariantMap m_iconOptions;
    QIcon m_normalIcon;
    QIcon m_activeIcon;
    QIcon m_normalCircleIcon;
    QIcon m_activeCircleIcon;
    QtAwesome *m_awesome = nullptr;
    QColor m_currentIconColor;
    bool m_testSome = false;
    bool m_turnOnDisableEffect = true;
    bool m_updateSetWidgetStyle = false;
    // The enabled state the button's sheet rules were last matched in (its
    // last polish or restyle; -1 before the first and after a property of
    // its own changed): rules for a property (the disabled state) match anew
    // only when the sheet is set again.
    int m_styledEnabled = -1;
};
