/*
 * Builds one popup-menu row from a glyph label and a title label in a horizontal layout. The glyph
 * comes from QtAwesome and is recoloured through the options map. updateStylesTitleLabel builds
 * the normal and hover sheets and applies them unless the row is hovered or the sheets are still
 * pending. event applies pending sheets once the row gets a parent or is polished. Hover and
 * checked state both end in enterEventChecked, which picks the glyph colour, while setScaleIcon
 * and setDisableIcon size the glyph column.
 */
#include "aweasomemenuactionwidget.h"

#include "aweasomelabel.h"
#include "aweasomepushbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
// The glyph column's width for a scale: 50 px at scale 1, one pixel less at
// any other scale.
int glyphColumnWidth(double scale)
{
    // At scale 1.25, for example, this gives 62 − 1 = 61.
    int width = int(50 * scale);
    if (scale != 1.0)
        width -= 1;
    return width;
}

QString backgroundRule(const QColor &color)
{
    return QStringLiteral(" border: none;  background: ") + AweasomePushButton::colorRgbStr(color)
        + QStringLiteral(";");
}
} // namespace

AweasomeMenuActionWidget::AweasomeMenuActionWidget(double scaleIcon_, fa::icon glyph_,
                                                   const QString &text_, const QFont &font,
                                                   QWidget *parent)
    : QWidget(parent)
    , fontItem(font)
    , scaleIcon(scaleIcon_)
    , text(text_)
    , glyph(glyph_)
{
    m_tag = kTag;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created without a parent; adding it to the layout reparents it to this row.
    iconLabel = new AweasomeLabel(nullptr);
    iconLabel->setFaIcon(glyph);

    awesome = new QtAwesome(this);
    awesome->setIsInvertedX(false);
    awesome->initFontAwesome();

    options.insert(QStringLiteral("color"), iconColor);
    iconLabel->setCurrentIconColor(iconColor);
    // The first pixmap is 25 × scale pixels on a side; later recolouring through setIconColor uses
    // 30 × scale.
    const int side = int(25 * scaleIcon);
    if (glyph != fa::none)
        iconLabel->setPixmap(awesome->icon(glyph, options).pixmap(side, side));
    else
        iconLabel->setPixmap(QPixmap());

    iconLabel->setAlignment(Qt::AlignCenter);
    setGlyphColumnWidth(glyphColumnWidth(scaleIcon));

    titleLabel = new QLabel(text, this);
    updateStylesTitleLabel();
    layout->addWidget(iconLabel);
    layout->addWidget(titleLabel);

    setAttribute(Qt::WA_Hover);
    setMinimumHeight(20);
}

void AweasomeMenuActionWidget::setGlyphColumnWidth(int width)
{
    iconLabel->resize(width, iconLabel->height());
    iconLabel->setMaximumWidth(width);
}

void AweasomeMenuActionWidget::setWidth(int width)
{
    resize(width, height());
}

void AweasomeMenuActionWidget::setHeight(int height)
{
    setMinimumHeight(height);
    resize(width(), height);
}

void AweasomeMenuActionWidget::setFontItem(const QFont &font)
{
    fontItem = font;
    updateStylesTitleLabel();
}

void AweasomeMenuActionWidget::setBackgroundColor(const QColor &color)
{
    backgroundColor = color;
    updateStylesTitleLabel();
}

void AweasomeMenuActionWidget::setBackgroundColorActive(const QColor &color)
{
    backgroundColorActive = color;
    updateStylesTitleLabel();
}

void AweasomeMenuActionWidget::updateStylesTitleLabel()
{
    const QString font = QStringLiteral("; font-family: '") + fontItem.family()
        + QStringLiteral("'; font-size: ") + QString::number(fontItem.pointSize())
        + QStringLiteral("pt;");
    styleNormal = QStringLiteral("color: ") + AweasomePushButton::colorRgbStr(textColor) + font;
    styleActive
        = QStringLiteral("color: ") + AweasomePushButton::colorRgbStr(textColorActive) + font;
    // A hovered row keeps its active sheets, and leaveEvent applies the normal ones later. A
    // parentless row with pending sheets waits for event() to apply them.
    if (mouseEntered || (sheetsPending && !parentWidget()))
        return;
    sheetsPending = false;
    // A sheet set again restyles the widget for nothing: a colour or font
    // given to every row of a menu is mostly the one it has.
    if (titleLabel->styleSheet() != styleNormal)
        titleLabel->setStyleSheet(styleNormal);
    const QString background = backgroundRule(backgroundColor);
    if (styleSheet() != background)
        setStyleSheet(background);
}

void AweasomeMenuActionWidget::setScaleIcon(double scale)
{
    scaleIcon = scale;
    if (enableIconScaleFix)
        iconLabel->setIconFontPixelSize(int(25 * scale));
    int width = glyphColumnWidth(scale);
    // A disabled icon keeps a fifth of the column: 10 px at scale 1.
    if (disableIcon)
        width = int(0.2 * width);
    setGlyphColumnWidth(width);
    // Redraws the pixmap at the new scale in the colour that fits the current hover state.
    enterEventChecked(mouseEntered);
}

int AweasomeMenuActionWidget::getIconSize() const
{
    return iconLabel ? iconLabel->width() : -1;
}

void AweasomeMenuActionWidget::setEnableIconScaleFix(bool enable)
{
    if (enableIconScaleFix == enable)
        return;
    enableIconScaleFix = enable;
    setScaleIcon(scaleIcon);
}

void AweasomeMenuActionWidget::setCheckable(bool checkable_)
{
    checkable = checkable_;
    // Turning checkable off also clears checked, and the glyph colour is left as it is.
    if (!checkable) {
        checked = false;
        return;
    }
    // The same colour enterEventChecked picks for an unhovered row.
    setIconColor(checked ? iconColor : iconColorActive);
}

void AweasomeMenuActionWidget::setChecked(bool checked_)
{
    // Ignored unless the row is checkable. The glyph is shown only while checked, unless icons are
    // disabled.
    if (!checkable)
        return;
    checked = checked_;
    if (!disableIcon)
        iconLabel->setDisplayed(checked);
    enterEventChecked(mouseEntered);
    iconLabel->update();
}

void AweasomeMenuActionWidget::setHideIcon(bool hide)
{
    hideIcon = hide;
    iconLabel->setDisplayed(!hide);
    iconLabel->update();
}

void AweasomeMenuActionWidget::setDisableIcon(bool disable)
{
    disableIcon = disable;
    // Unlike setHideIcon, this also shrinks the glyph column through setScaleIcon.
    iconLabel->setDisplayed(!disable);
    setScaleIcon(scaleIcon);
    iconLabel->update();
}

void AweasomeMenuActionWidget::setIconColor(const QColor &color)
{
    options.insert(QStringLiteral("color"), color);
    iconLabel->setCurrentIconColor(color);
    const int side = int(30 * scaleIcon);
    if (glyph != fa::none)
        iconLabel->setPixmap(awesome->icon(glyph, options).pixmap(side, side));
    else
        iconLabel->setPixmap(QPixmap());
    iconLabel->update();
}

void AweasomeMenuActionWidget::enterEventChecked(bool hovered)
{
    // A checkable row's unchecked glyph takes the opposite colours.
    const bool inverted = checkable && !checked;
    // An unchecked checkable row gets iconColor when hovered and iconColorActive otherwise; every
    // other row gets the reverse.
    const bool active = inverted ? !hovered : hovered;
    setIconColor(active ? iconColorActive : iconColor);
}

bool AweasomeMenuActionWidget::event(QEvent *event)
{
    // The first parent, or a first polish while still parentless, sets the
    // sheets the row was given.
    if (sheetsPending
        && ((event->type() == QEvent::ParentChange && parentWidget())
            || event->type() == QEvent::Polish)) {
        // Cleared before the call so updateStylesTitleLabel does not return early on the pending
        // check.
        sheetsPending = false;
        updateStylesTitleLabel();
    }
    return QWidget::event(event);
}

void AweasomeMenuActionWidget::mousePressEvent(QMouseEvent *event)
{
    // Emits only when needEmitMousePress is set.
    if (needEmitMousePress)
        emit signalMousePress();
    QWidget::mousePressEvent(event);
}

void AweasomeMenuActionWidget::enterEvent(QEvent *event)
{
    mouseEntered = true;
    // The trailing space makes the hover sheet differ from the normal one even when both colours
    // match, so updateStylesTitleLabel's comparison will set the normal sheet again.
    setStyleSheet(backgroundRule(backgroundColorActive) + QStringLiteral(" "));
    titleLabel->setStyleSheet(styleActive);
    enterEventChecked(true);
    QWidget::enterEvent(event);
}

// Restores the normal sheets and glyph colour. leaveEvent(QEvent *) calls it, and it can also be
// called directly without an event.
void AweasomeMenuActionWidget::leaveEvent()
{
    mouseEntered = false;
    setStyleSheet(backgroundRule(backgroundColor));
    titleLabel->setStyleSheet(styleNormal);
    enterEventChecked(false);
}

void AweasomeMenuActionWidget::leaveEvent(QEvent *event)
{
    leaveEvent();
    QWidget::leaveEvent(event);
}

void AweasomeMenuActionWidget::paintEvent(QPaintEvent *)
{
    // Lets the style sheet's background show on a plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
