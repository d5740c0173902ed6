/*
 * Implements a tool button whose look is held in style-sheet rules appended one by one, and whose
 * icon is drawn from a glyph font. Colour setters store the normal, active, pressed, disabled and
 * checked colours. They append rules through addStyleSheet, which skips a rule the sheet already
 * holds in the same enabled state, and rebuild the normal and active QIcons. Enter and leave
 * events then switch rules and icons, and the checked state overrides both. resize pins the size,
 * widens the button to its text and recomputes the icon side from height and icon scale.
 * paintEvent draws an optional circle and then the glyph.
 */
#include "aweasomepushbutton.h"

#include "cappstyle.h"
#include "iconengine.h"
#include "stylesheetrules.h"
#include "widgetslog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Keys of the option maps passed to QtAwesome::icon.
const QString kColor = QStringLiteral("color");
const QString kColorActive = QStringLiteral("color-active");
const QString kColorDisabled = QStringLiteral("color-disabled");
// The glyph painted behind the icon when the circle background is enabled.
const int kCircleGlyph = 0xf111;

// The checked look. enterEvent and leaveEvent pass a leading blank; setChecked passes none.
QString checkedRule(const QColor &background, const QColor &text, bool leadingBlank)
{
    return (leadingBlank ? QStringLiteral(" ") : QString())
        + QStringLiteral("QToolButton { background-color: ")
        + AweasomePushButton::colorRgbStr(background) + QStringLiteral("; color: ")
        + AweasomePushButton::colorRgbStr(text) + QStringLiteral("; }");
}

// The hover or normal look: text colour first, then background.
QString lookRule(const QColor &text, const QColor &background)
{
    return QStringLiteral("QToolButton { color: ") + AweasomePushButton::colorRgbStr(text)
        + QStringLiteral("; background-color: ") + AweasomePushButton::colorRgbStr(background)
        + QStringLiteral(" }");
}

} // namespace

// Shrinks the font one pixel at a time until the text fits maxWidth or the size reaches 1 px. A
// point-sized font is first converted to its resolved pixel size. Example: a 50 px font whose text
// measures 60 px against a maxWidth of 40 is reduced until the text measures at most 40.
void scaleFontPixelSizeToMaxTextWidth(QFont *font, const QString &text, int maxWidth, bool)
{
    // Does nothing for a null font, a width of zero or less, or empty text.
    if (!font || maxWidth <= 0 || text.isEmpty())
        return;
    if (font->pixelSize() <= 0)
        font->setPixelSize(qMax(1, QFontInfo(*font).pixelSize()));
    while (font->pixelSize() > 1 && QFontMetrics(*font).horizontalAdvance(text) > maxWidth)
        font->setPixelSize(font->pixelSize() - 1);
}

AweasomePushButton::AweasomePushButton(QWidget *parent, fa::icon icon, QColor iconColor,
                                       double iconScale, bool invertedX,
                                       bool enableBackgroundColorPressed)
    : QToolButton(parent)
{
    // This overload uses white as the background.
    construct(icon, iconColor, QColor(QStringLiteral("white")), iconScale, invertedX,
              enableBackgroundColorPressed);
}

AweasomePushButton::AweasomePushButton(QWidget *parent, fa::icon icon, QColor iconColor,
                                       QColor backgroundColor, double iconScale, bool invertedX,
                                       bool enableBackgroundColorPressed)
    : QToolButton(parent)
{
    construct(icon, iconColor, backgroundColor, iconScale, invertedX, enableBackgroundColorPressed);
}

AweasomePushButton::AweasomePushButton(AweasomePushButton *templ, const QString &text,
                                       QWidget *parent)
    : QToolButton(parent)
{
    // Without a template the button gets no glyph, an invalid default colour and scale 1.0;
    // copyTemplate then only sets the text.
    construct(templ ? templ->m_icon : fa::none, templ ? templ->m_iconColor : QColor(),
              QColor(QStringLiteral("white")), templ ? templ->m_iconScale : 1.0, false, true);
    copyTemplate(templ, text);
}

AweasomePushButton::AweasomePushButton(AweasomePushButton *templ, const QString &text,
                                       fa::icon icon, QWidget *parent)
    : QToolButton(parent)
{
    construct(templ ? templ->m_icon : fa::none, templ ? templ->m_iconColor : QColor(),
              QColor(QStringLiteral("white")), templ ? templ->m_iconScale : 1.0, false, true);
    copyTemplate(templ, text);
    m_icon = icon;
    setIconColor(m_iconColor, m_iconColorActive);
}

void AweasomePushButton::construct(fa::icon icon, const QColor &iconColor,
                                   const QColor &backgroundColor, double iconScale, bool invertedX,
                                   bool enableBackgroundColorPressed)
{
    // The font is set first, because the later width calculations in setText measure with font().
    QWidget::setFont(QFont(QStringLiteral("Tahoma"), 11));
    m_enableBackgroundColorPressed = enableBackgroundColorPressed;
    m_icon = icon;
    m_iconScale = iconScale;

    // The QtAwesome instance is parented to the button. Its inverted-X flag is set before
    // initFontAwesome.
    m_awesome = new QtAwesome(this);
    m_awesome->setIsInvertedX(invertedX);
    m_awesome->initFontAwesome();

    setBackgroundColor(backgroundColor);
    setIconColor(iconColor, iconColor);
    // Icon side from height times scale. Example: height 30 and scale 1.0 give 30, then clamped to
    // the minimum and maximum icon widths.
    applyIconSide(qRound(height() * m_iconScale));
    setAttribute(Qt::WA_MouseTracking);

    // The checked colours start as the initial colours until setCheckedColor replaces them.
    m_checkedIconColor = iconColor;
    m_checkedBackgroundColor = backgroundColor;
    m_checkedTextColor = iconColor;

    // The dynamic property lets the tooltip rule match only buttons of this kind.
    setProperty("AweasomePushButton_22", true);
    addStyleSheet(
        QStringLiteral("AweasomePushButton[AweasomePushButton_22=true]  QToolTip { color: #000; "
                       "background-color: #fff; border: 1px solid gray; }"));
}

void AweasomePushButton::copyTemplate(AweasomePushButton *templ, const QString &text)
{
    if (!templ) {
        setText(text, true);
        return;
    }
    // The template's size is copied through resize, which pins it and widens for the text.
    resize(templ->width(), templ->height());
    setToolButtonStyle(templ->toolButtonStyle());

    m_paddingIconTop = templ->m_paddingIconTop;
    m_disabledIconColor = templ->m_disabledIconColor;
    m_disabledIconColorSet = templ->m_disabledIconColorSet;
    if (templ->m_maxIconWidthSet) {
        m_maxIconWidth = templ->m_maxIconWidth;
        m_maxIconWidthSet = true;
    }
    if (templ->m_minIconWidthSet) {
        m_minIconWidth = templ->m_minIconWidth;
        m_minIconWidthSet = true;
        // resize(size()) applies the icon side again, now with the copied minimum.
        resize(size());
    }

    m_circleOffset = templ->m_circleOffset;
    m_circleScale = templ->m_circleScale;
    m_circleColor = templ->m_circleColor;
    m_circleColorActive = templ->m_circleColorActive;
    m_circleColorPressed = templ->m_circleColorPressed;
    m_circleEnabled = templ->m_circleEnabled;
    m_normalCircleIcon = templ->m_normalCircleIcon;
    m_activeCircleIcon = templ->m_activeCircleIcon;

    // The disabled text colour is copied only if the template had one set.
    if (templ->m_textColorDisabledSet)
        setTextColorDisabled(templ->m_textColorDisabled);

    // Icon, text and background colours are copied in that order, then the text is set and the
    // button widened to fit it.
    setIconColor(templ->m_iconColor, templ->m_iconColorActive);
    setTextColor(templ->m_textColor, templ->m_textColorActive);
    setBackgroundColor(templ->m_backgroundColor, templ->m_backgroundColorActive);
    setText(text, true);
}

QString AweasomePushButton::colorRgbStr(const QColor &color)
{
    // Alpha is dropped. Example: QColor(171, 171, 171) gives "rgb(171, 171, 171)".
    return QStringLiteral("rgb(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

void AweasomePushButton::addStyleSheet(const QString &rule)
{
    // A rule its sheet already holds, matched in the state it is in (a
    // theme applied again, a button enabled or checked as it was): setting
    // the sheet again would only restyle the button.
    if (m_styledEnabled == int(isEnabled()) && StyleSheetRules::holds(styleSheet(), rule))
        return;
    // appendTo adds the rule to the end of the button's sheet, so it follows any earlier rule for
    // the same selector.
    StyleSheetRules::appendTo(this, rule);
}

// Colours ------------------------------------------------------------------

void AweasomePushButton::setIconColor(QColor color, QColor colorActive)
{
    // The colours its shown icons were made with (a theme applied again):
    // they would come out the same.
    const QColor disabled = m_disabledIconColorSet ? m_disabledIconColor : color;
    if (!m_checked && !m_circleEnabled && m_icon >= 0 && !m_normalIcon.isNull()
        && icon().cacheKey() == m_normalIcon.cacheKey() && colorActive == m_iconColorActive
        && m_iconOptions.value(kColor).value<QColor>() == color
        && m_iconOptions.value(kColorDisabled).value<QColor>() == disabled)
        return;
    m_iconColor = color;
    m_iconColorActive = colorActive;
    // The disabled colour follows the normal colour until setDisabledIconColor fixes it.
    if (!m_disabledIconColorSet)
        m_disabledIconColor = m_iconColor;
    // While checked, only the colours are stored. setChecked(false) calls this again to build the
    // icons.
    if (m_checked)
        return;

    m_iconOptions.insert(kColor, m_iconColor);
    // The normal icon uses the normal colour in both its normal and active entries. Hover is shown
    // by swapping to m_activeIcon instead.
    m_iconOptions.insert(kColorActive, m_iconColor);
    m_iconOptions.insert(kColorDisabled, m_disabledIconColor);
    // A negative glyph value gives an empty icon.
    m_normalIcon = m_icon < 0 ? QIcon() : m_awesome->icon(m_icon, m_iconOptions);
    QAbstractButton::setIcon(m_normalIcon);

    QVariantMap active;
    active.insert(kColor, m_iconColorActive);
    active.insert(kColorActive, m_iconColorActive);
    active.insert(kColorDisabled, m_disabledIconColor);
    m_activeIcon = m_icon < 0 ? QIcon() : m_awesome->icon(m_icon, active);

    // The circle icons are built from m_normalIcon and m_activeIcon, so they are rebuilt after
    // those.
    if (m_circleEnabled)
        rebuildCircleIcons();
}

void AweasomePushButton::setIconColor(const QColor &color)
{
    setIconColor(color, color);
}

void AweasomePushButton::setFaIcon(const fa::icon &icon)
{
    m_icon = icon;
    setIconColor(m_iconColor, m_iconColorActive);
}

void AweasomePushButton::setDisabledIconColor(QColor color)
{
    m_disabledIconColor = color;
    m_disabledIconColorSet = true;
    setIconColor(m_iconColor, m_iconColorActive);
}

void AweasomePushButton::setTextColor(QColor color, QColor colorActive)
{
    m_textColor = color;
    m_textColorActive = colorActive;
    // Only the normal text colour goes into this rule. enterEvent appends the active colour's rule
    // on hover.
    addStyleSheet(QStringLiteral("QToolButton { color: ") + colorRgbStr(m_textColor)
                  + QStringLiteral("; }"));
}

void AweasomePushButton::setTextColor(QColor color)
{
    setTextColor(color, color);
}

void AweasomePushButton::setTextColorDisabled(const QColor &color)
{
    m_textColorDisabled = color;
    m_textColorDisabledSet = true;
    // The rule matches the button only while it is disabled.
    addStyleSheet(QStringLiteral("QToolButton[enabled=\"false\"] { color: ") + colorRgbStr(color)
                  + QStringLiteral(" }"));
}

void AweasomePushButton::setBackgroundColor(QColor color, QColor colorActive)
{
    m_backgroundColor = color;
    m_backgroundColorActive = colorActive;
    // The pressed colour is derived from the active background.
    derivePressedColor(m_backgroundColorActive);
    // While checked, only the colours are stored; the checked rule stays in effect.
    if (!QAbstractButton::isChecked())
        addStyleSheet(QStringLiteral("QToolButton { background-color: ")
                      + colorRgbStr(m_backgroundColor) + QStringLiteral(" }"));
}

void AweasomePushButton::setBackgroundColor(QColor color)
{
    m_backgroundColor = color;
    m_backgroundColorActive = color;
    derivePressedColor(m_backgroundColorActive);
    // Unlike the two-colour form, this one appends the rule even while the button is checked.
    addStyleSheet(QStringLiteral("QToolButton { background-color: ") + colorRgbStr(color)
                  + QStringLiteral(";  }"));
}

void AweasomePushButton::setBackgroundColorActive(QColor color)
{
    setBackgroundColor(m_backgroundColor, color);
}

void AweasomePushButton::setActiveColors(QColor iconColorActive, QColor textColorActive)
{
    setIconColor(m_iconColor, iconColorActive);
    setTextColor(m_textColor, textColorActive);
    // The stored background pair is set again, which derives the pressed colour anew.
    setBackgroundColor(m_backgroundColor, m_backgroundColorActive);
}

void AweasomePushButton::setActiveColors(QColor iconColorActive, QColor textColorActive,
                                         QColor backgroundColorActive)
{
    setIconColor(m_iconColor, iconColorActive);
    setTextColor(m_textColor, textColorActive);
    setBackgroundColor(m_backgroundColor, backgroundColorActive);
}

void AweasomePushButton::setCheckedColor(QColor background, QColor iconAndText)
{
    setCheckedColor(background, iconAndText, iconAndText);
}

void AweasomePushButton::setCheckedColor(QColor background, QColor icon, QColor text)
{
    m_checkedBackgroundColor = background;
    m_checkedIconColor = icon;
    m_checkedTextColor = text;
}

void AweasomePushButton::setCheckedColor(AweasomePushButton *other)
{
    if (other)
        setCheckedColor(other->m_checkedBackgroundColor, other->m_checkedIconColor,
                        other->m_checkedTextColor);
}

void AweasomePushButton::derivePressedColor(const QColor &from)
{
    // White and greys have no hue (-1): the result is then the grey of the
    // light value.
    m_backgroundColorPressed = QColor::fromHsv(from.hsvHue(), 20, m_lightKoeficient, 255);
    // The pressed rule is appended only when the pressed background is enabled.
    if (m_enableBackgroundColorPressed)
        addStyleSheet(QStringLiteral("QToolButton:pressed { background-color: ")
                      + colorRgbStr(m_backgroundColorPressed) + QStringLiteral(";  }"));
}

void AweasomePushButton::setBackgroundColorLightKoeficient(int value)
{
    m_lightKoeficient = value;
    // Deriving from the previous pressed colour keeps its hue and applies the new light value.
    derivePressedColor(m_backgroundColorPressed);
    // The pressed circle colour keeps the active circle's hue and saturation, with the new value.
    m_circleColorPressed = QColor::fromHsv(m_circleColorActive.hsvHue(),
                                           m_circleColorActive.hsvSaturation(), value, 255);
}

void AweasomePushButton::updateBackgroundColorStyle(CAppStyle *style)
{
    if (!style)
        return;
    // The normal and active backgrounds come from the style's colour generator for the two base
    // colours.
    setBackgroundColor(style->generateStyleColor(QStringLiteral("AAAAAA"), 0),
                       style->generateStyleColor(QStringLiteral("888888"), 0));
}

void AweasomePushButton::setIconCircleBackground(bool enable, QColor color, QColor colorActive)
{
    m_circleEnabled = enable;
    m_circleColor = color;
    m_circleColorActive = colorActive;
    rebuildCircleIcons();
}

void AweasomePushButton::setIconCircleScale(double scale)
{
    m_circleScale = scale;
    rebuildCircleIcons();
}

void AweasomePushButton::setIconCircleOffset(const QPointF &offset)
{
    m_circleOffset = offset;
    rebuildCircleIcons();
}

void AweasomePushButton::setEnableiconCircleBackgroundColorPressed(bool enable)
{
    m_enableCircleColorPressed = enable;
}

void AweasomePushButton::rebuildCircleIcons()
{
    // The pressed circle colour is refreshed even when the circle is disabled.
    m_circleColorPressed = QColor::fromHsv(
        m_circleColorActive.hsvHue(), m_circleColorActive.hsvSaturation(), m_lightKoeficient, 255);
    if (!m_circleEnabled)
        return;
    QSize size = iconSize();
    // Two pixels narrower than the icon size. An empty size stops the rebuild, and the current
    // icon stays.
    size.rwidth() -= 2;
    if (size.isEmpty())
        return;

    auto build = [&](const QColor &background, const QColor &circle, const QIcon &icon) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(background);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        // Example: a 40x30 image with offset (1, 1) and scale 1 gives the rectangle (6, 3, 30,
        // 22).
        const QRect target(int(0.15 * image.width() * m_circleOffset.x()),
                           int(0.13 * image.height() * m_circleOffset.y()),
                           int(image.width() * 0.75 * m_circleScale),
                           int(image.height() * 0.75 * m_circleScale));
        painter.drawPixmap(target, icon.pixmap(size));
        painter.end();
        return QIcon(QPixmap::fromImage(image));
    };
    m_normalCircleIcon = build(m_backgroundColor, m_circleColor, m_normalIcon);
    m_activeCircleIcon = build(m_backgroundColorActive, m_circleColorActive, m_activeIcon);
    // The icon matching the current hover state is shown immediately.
    QAbstractButton::setIcon(m_mouseEntered ? m_activeCircleIcon : m_normalCircleIcon);
}

// Text, font and size -------------------------------------------------------

void AweasomePushButton::setText(const QString &text, bool widen)
{
    QAbstractButton::setText(text);
    if (!widen)
        return;
    // Example: text 80 px wide with m_textWidthAdd 0 needs 95 px. The nested setText inside resize
    // then finds the width equal to w and stops.
    const int w = QFontMetrics(font()).horizontalAdvance(text) + m_textWidthAdd + 15;
    if (width() < w)
        resize(w, height());
}

void AweasomePushButton::setText(const QString &text)
{
    setText(text, true);
}

void AweasomePushButton::setFont(const QFont &font)
{
    QWidget::setFont(font);
    m_customFont = font;
    setText(text(), true);
}

void AweasomePushButton::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    QToolButton::setToolButtonStyle(style);
    // Text beside the icon needs 5 px less. Other styles keep whatever value m_textWidthAdd
    // already had.
    if (style == Qt::ToolButtonTextBesideIcon)
        m_textWidthAdd = -5;
    setText(text(), true);
}

void AweasomePushButton::resize(int w, int h)
{
    // Minimum and maximum are both set to the size, so layouts cannot stretch or shrink the
    // button.
    setMinimumSize(w, h);
    setMaximumSize(w, h);
    QWidget::resize(w, h);
    // The button grows again if the text needs more than the new width.
    setText(text(), true);
    applyIconSide(qRound(height() * m_iconScale));
}

void AweasomePushButton::resize(const QSize &size)
{
    resize(size.width(), size.height());
}

void AweasomePushButton::setWidth(int width)
{
    resize(width, height());
}

void AweasomePushButton::applyIconSide(int side)
{
    // The maximum is applied first, so the minimum wins a conflict. Example: side 60, maximum 40
    // and minimum 50 give 50. The correction is added to the width only.
    side = qMin(side, m_maxIconWidth);
    side = qMax(side, m_minIconWidth);
    QAbstractButton::setIconSize(QSize(side + m_iconWidthCorrection, side));
}

void AweasomePushButton::setIconScale(double scale)
{
    m_iconScale = scale;
    applyIconSide(qRound(height() * m_iconScale));
    rebuildCircleIcons();
}

void AweasomePushButton::setIconSize(const QSize &size)
{
    // Only the height is used; the width follows from the correction.
    applyIconSide(size.height());
}

void AweasomePushButton::setIconSize(int, int h)
{
    applyIconSide(h);
}

void AweasomePushButton::setMinIconWidth(int width)
{
    m_minIconWidth = width;
    m_minIconWidthSet = true;
    // resize(size()) applies the new minimum at once. setMaxIconWidth does not, so it takes effect
    // at the next resize or scale change.
    resize(size());
}

void AweasomePushButton::setMaxIconWidth(int width)
{
    m_maxIconWidth = width;
    m_maxIconWidthSet = true;
}

// State and behaviour -------------------------------------------------------

void AweasomePushButton::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    m_checked = checked;
    if (checked) {
        // Only the normal colour entry changes to the checked colour. The icon is set directly and
        // not stored in m_normalIcon.
        m_iconOptions.insert(kColor, m_checkedIconColor);
        QAbstractButton::setIcon(m_icon < 0 ? QIcon() : m_awesome->icon(m_icon, m_iconOptions));
        addStyleSheet(checkedRule(m_checkedBackgroundColor, m_checkedTextColor, false));
    } else {
        // Now that m_checked is false, setIconColor rebuilds the icons. The background and text
        // rules follow.
        setIconColor(m_iconColor, m_iconColorActive);
        setBackgroundColor(m_backgroundColor, m_backgroundColorActive);
        setTextColor(m_textColor, m_textColorActive);
    }
    emit checkedChangedSignal(checked);
}

bool AweasomePushButton::event(QEvent *event)
{
    const bool handled = QToolButton::event(event);
    // m_styledEnabled records the enabled state in which the sheet was last applied. A value of -1
    // makes the next addStyleSheet append.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        m_styledEnabled = int(isEnabled());
    // Rules for a property of the button match anew only when restyled.
    else if (event->type() == QEvent::DynamicPropertyChange)
        m_styledEnabled = -1;
    return handled;
}

void AweasomePushButton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    // Applies the un-hovered look for the new enabled state and clears the hover flag.
    leaveEvent();
}

void AweasomePushButton::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void AweasomePushButton::showIconForHover()
{
    // A checked button keeps the icon that setChecked set.
    if (m_checked)
        return;
    if (m_mouseEntered)
        QAbstractButton::setIcon(m_circleEnabled ? m_activeCircleIcon : m_activeIcon);
    else
        QAbstractButton::setIcon(m_circleEnabled ? m_normalCircleIcon : m_normalIcon);
}

void AweasomePushButton::enterEvent()
{
    m_mouseEntered = true;
    // The hover rule applies only while enabled. With m_hoverImportantThanChecked, a checked
    // button takes the hover look too.
    if (!m_checked || m_hoverImportantThanChecked) {
        if (isEnabled())
            addStyleSheet(lookRule(m_textColorActive, m_backgroundColorActive));
    } else {
        addStyleSheet(checkedRule(m_checkedBackgroundColor, m_checkedTextColor, true));
    }
    showIconForHover();
}

void AweasomePushButton::leaveEvent()
{
    m_mouseEntered = false;
    if (m_checked)
        addStyleSheet(checkedRule(m_checkedBackgroundColor, m_checkedTextColor, true));
    else
        addStyleSheet(lookRule(m_textColor, m_backgroundColor));
    showIconForHover();
}

void AweasomePushButton::leaveEventWrapper()
{
    qCDebug(lcWidgets) << " AweasomePushButton::leaveEventWrapper()";
    leaveEvent();
}

void AweasomePushButton::hide()
{
    QWidget::hide();
}

void AweasomePushButton::setIcon(const QIcon &icon)
{
    QAbstractButton::setIcon(icon);
}

void AweasomePushButton::setTrackMouse(bool track)
{
    m_trackMouse = track;
    // Turning tracking off leaves WA_Hover set.
    if (track)
        setAttribute(Qt::WA_Hover);
}

// Painting ------------------------------------------------------------------

QRect AweasomePushButton::glyphRect(const QFontMetrics &metrics) const
{
    // Starts at the left and top padding; the width is extended by the right padding. Example:
    // font height 20, scale 1, icon height 30 and top padding 0 give a height of 40.
    return QRect(
        m_paddingIconLeft, int(m_paddingIconTop), width() + m_paddingIconRight,
        int(metrics.height() * m_iconScale * 0.5 + iconSize().height() + m_paddingIconTop));
}

void AweasomePushButton::paintEvent(QPaintEvent *event)
{
    // The native paint is optional; the glyph is always painted over it.
    if (m_enableNativePaintEvent)
        QToolButton::paintEvent(event);

    QPainter painter(this);
    // Icon colour priority: disabled, then checked, then hovered, then normal.
    if (!isEnabled())
        m_currentIconColor = m_disabledIconColorSet ? m_disabledIconColor : m_iconColor;
    else if (m_checked)
        m_currentIconColor = m_checkedIconColor;
    else if (m_mouseEntered)
        m_currentIconColor = m_iconColorActive;
    else
        m_currentIconColor = m_iconColor;

    auto glyphFont = [](int pixelSize) {
        QFont font = IconEngine::getFont(false);
        font.setStyle(QFont::StyleNormal);
        font.setWeight(50);
        font.setUnderline(false);
        font.setPixelSize(qMax(1, pixelSize));
        return font;
    };

    if (m_circleEnabled) {
        // Base pixel size is 50 times the circle scale, shrunk until the circle fits the button's
        // width.
        QFont font = glyphFont(int(m_circleScale * 50));
        const QString circle = IconEngine::text(IconEngine::IconAweasome(kCircleGlyph), false);
        scaleFontPixelSizeToMaxTextWidth(&font, circle, width(), false);
        painter.setFont(font);
        // The pressed circle colour is used only when that option is enabled.
        if (m_pressed && m_enableCircleColorPressed)
            painter.setPen(m_circleColorPressed);
        else if (m_mouseEntered)
            painter.setPen(m_circleColorActive);
        else
            painter.setPen(m_circleColor);
        // With vertical alignment the circle is centred in the whole button. Otherwise it is
        // shifted down by the icon height times the offset's y.
        const QRect area = m_iconAlignVertical
            ? rect()
            : rect().translated(0, int(iconSize().height() * m_circleOffset.y()));
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignVCenter, circle);
    }

    painter.setPen(m_currentIconColor);
    // Example: icon scale 1.5 gives a 51 px glyph.
    QFont font = glyphFont(int(m_iconScale * 34));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QString glyph = IconEngine::text(IconEngine::IconAweasome(int(m_icon)), false);
    // When the glyph text is empty, only the circle, if enabled, is painted.
    if (glyph.isEmpty())
        return;

    // Positions other than right and centre paint no glyph here.
    if (m_iconPos == IconRight) {
        painter.drawText(glyphRect(metrics), Qt::AlignRight | Qt::AlignVCenter, glyph);
    } else if (m_iconPos == IconCenter && m_iconAlignVertical) {
        if (m_circleEnabled) {
            // With a circle, the glyph is shrunk to 60% of the width so it sits inside the circle.
            scaleFontPixelSizeToMaxTextWidth(&font, glyph, int(width() * 0.6), false);
            painter.setFont(font);
        }
        const QRectF area(m_paddingIconLeft, m_paddingIconTop, width() + m_paddingIconRight,
                          height() + m_paddingIconTop);
        painter.drawText(area, Qt::AlignCenter, glyph);
    } else if (m_iconPos == IconCenter) {
        painter.drawText(glyphRect(metrics), Qt::AlignCenter, glyph);
    }
}

// Events --------------------------------------------------------------------

void AweasomePushButton::mousePressEvent(QMouseEvent *event)
{
    m_lastMousePos = event->localPos().toPoint();
    // m_pressed selects the pressed circle colour while painting.
    m_pressed = true;
    emit mousePressEventSignal(event);
    QToolButton::mousePressEvent(event);
    // clickSignal fires on press, after QToolButton has handled it.
    if (m_mustEmitClickSignal)
        emit clickSignal(this);
}

void AweasomePushButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    // The pressed flag is cleared only after the base class has handled the release.
    m_pressed = false;
}

void AweasomePushButton::mouseMoveEvent(QMouseEvent *event)
{
    m_lastMousePos = event->localPos().toPoint();
    emit mouseMoveEventSignal(event);
    QAbstractButton::mouseMoveEvent(event);
}

void AweasomePushButton::enterEvent(QEvent *event)
{
    // The look changes before the base handler runs. enterEventSignal is emitted only when
    // tracking is enabled.
    enterEvent();
    QToolButton::enterEvent(event);
    if (m_trackMouse)
        emit enterEventSignal(event);
}

void AweasomePushButton::leaveEvent(QEvent *event)
{
    // The un-hovered look is applied first, and leaveEventSignal is emitted only when tracking is
    // enabled.
    leaveEvent();
    if (m_trackMouse)
        emit leaveEventSignal(event);
    QToolButton::leaveEvent(event);
}

void AweasomePushButton::focusOutEvent(QFocusEvent *event)
{
    emit focusOutSignal();
    QToolButton::focusOutEvent(event);
}
