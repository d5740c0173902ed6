/*
 * Builds a drop-down control from a title button and a columnar popup menu that the button
 * toggles. The constructor creates the button, routes its press and move signals into this
 * widget's mouse handlers, and hooks the menu's hide signal to reset the hover look. setTitle
 * measures the title text and widens the widget through resizeViaText and setWidth. The resize,
 * setWidth and setHeight helpers fix the widget's size, copy it onto the button, and never let the
 * width go below the measured title. The menu setters and addAction calls pass through to the menu
 * when it exists.
 */
#include "aweasomedropdownlist.h"

#include "aweasomeaction.h"
#include "aweasomeactioncombobox.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QVBoxLayout>

AweasomeDropDownList::AweasomeDropDownList(fa::icon glyph, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Without its own glyph, the button shows the built-in glyph on its right with extra padding.
    // A given glyph is drawn with its own colour and a smaller scale factor.
    if (glyph == fa::none) {
        titleBtn = new AweasomePushButton(this, fa::icon(61703), QColor(QStringLiteral("#4FADD8")),
                                          0.63, false, false);
        titleBtn->setIconPos(AweasomePushButton::IconRight);
        titleBtn->setPaddingIconTop(1);
        titleBtn->setPaddingIconRight(20);
        titleBtn->setIconWidthCorrection(0);
    } else {
        titleBtn = new AweasomePushButton(this, glyph, QColor(82, 209, 226), 0.3, false, false);
    }
    // Clicks land on the title button, not on this widget, so its press signal is routed into
    // mousePressEvent to toggle the menu.
    connect(titleBtn, &AweasomePushButton::mousePressEventSignal, this,
            &AweasomeDropDownList::mousePressEvent);
    connect(titleBtn, &AweasomePushButton::mouseMoveEventSignal, this,
            &AweasomeDropDownList::mouseMoveEvent);
    setObjectName(QStringLiteral("widgets/aweasome/DropDownList"));

    QFont font = titleBtn->font();
    font.setWeight(75);
    font.setPointSize(12);
    titleBtn->setFont(font);
    titleBtn->setStyleSheet(titleBtn->styleSheet()
                            + QStringLiteral(" QToolButton {  }  QToolButton[enabled=\"false\"] { "
                                             "color: black;  } AweasomePopupMenu { "
                                             "background-color: white; }"));
    titleBtn->setTextColor(QColor(QStringLiteral("black")));
    titleBtn->setTextColorDisabled(QColor(QStringLiteral("#B9B9B9")));
    titleBtn->setBackgroundColorActive(QColor(QStringLiteral("#F2F2F2")));
    titleBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    titleBtn->setLayoutDirection(Qt::RightToLeft);
    layout->addWidget(titleBtn);

    alignMenu = new AweasomePopupMenuColumnar(this);
    alignMenu->setVariableName(QStringLiteral("alignMenu"));
    // textWidth is still 0 here, so this fixes the size at 50 × 50. It calls the class's own
    // resize, which needs titleBtn to exist already.
    resize(QSize(std::max(textWidth, 50), 50));
    // Each hide of the menu clears the pressed highlight through slotAboutToHide and sends the
    // title button a leave.
    connect(alignMenu, &AweasomePopupMenuColumnar::signalHide, this,
            &AweasomeDropDownList::slotAboutToHide);
    connect(alignMenu, &AweasomePopupMenuColumnar::signalHide, titleBtn,
            &AweasomePushButton::leaveEventWrapper);
}

AweasomeDropDownList::AweasomeDropDownList(QWidget *parent)
    : AweasomeDropDownList(fa::none, parent)
{
}

AweasomeDropDownList::AweasomeDropDownList(const QString &title_, QWidget *parent)
    : AweasomeDropDownList(fa::none, parent)
{
    setTitle(title_, true);
}

void AweasomeDropDownList::emitSizeChanged()
{
    if (needEmitSizeChanged)
        emit sizeChanged(size());
}

void AweasomeDropDownList::setTitle(const QString &text, bool setWidthZero)
{
    // The title is stored and shown with two leading spaces. For example, " Align " becomes "
    // Align". Trimming first means setting an already stored title again keeps exactly two spaces.
    title = QStringLiteral("  ") + text.trimmed();
    // Shrinking the button to 10 first lets resizeViaText measure from a small width instead of
    // keeping an earlier, wider title's size.
    if (setWidthZero)
        titleBtn->setWidth(10);
    titleBtn->setText(title);
    resizeViaText(title);
}

void AweasomeDropDownList::setTitle(const QString &text)
{
    setTitle(text, true);
}

void AweasomeDropDownList::setTitle(AweasomeActionComboBox *item)
{
    if (item)
        setTitle(item->text(), true);
}

void AweasomeDropDownList::resizeViaText(const QString &text)
{
    if (!titleBtn)
        return;
    // The measured width includes the two leading spaces and is kept in textWidth, which setWidth
    // and resize use as the lower bound.
    textWidth = QFontMetrics(titleBtn->font()).horizontalAdvance(text);
    // Both branches only grow the widget. With fitTitleToText, offset 30 and a text width of 70, a
    // narrower widget becomes 100 wide. Otherwise the width only rises to the button's minimum
    // width plus 20.
    if (fitTitleToText) {
        if (width() < titleWidthOffset + textWidth)
            setWidth(titleWidthOffset + textWidth);
    } else if (width() < titleBtn->minimumWidth() + 20) {
        setWidth(titleBtn->minimumWidth() + 20);
    }
}

void AweasomeDropDownList::setWidth(int width)
{
    // Clamped to the title: asking for 40 with textWidth 70 gives 70.
    const int w = std::max(width, textWidth);
    setFixedWidth(w);
    // The button is resized to match so it always covers the whole widget. The signal is sent only
    // when setNeedEmitSizeChanged(true) was called.
    titleBtn->resize(size());
    emitSizeChanged();
}

void AweasomeDropDownList::setHeight(int height)
{
    // Unlike setWidth, the height is not clamped and no sizeChanged is emitted.
    setFixedHeight(height);
    titleBtn->resize(size());
}

// This hides QWidget::resize rather than overriding it, so only calls made through this class
// reach it. It fixes both dimensions and clamps the width to textWidth.
void AweasomeDropDownList::resize(const QSize &size_)
{
    const QSize fixed(std::max(size_.width(), textWidth), size_.height());
    setFixedSize(fixed);
    QWidget::resize(fixed);
    titleBtn->resize(fixed);
    emitSizeChanged();
}

void AweasomeDropDownList::resize(int width, int height)
{
    resize(QSize(width, height));
}

void AweasomeDropDownList::setItemHeight(int height)
{
    if (alignMenu)
        alignMenu->setItemHeight(height);
}

void AweasomeDropDownList::setDisableIcon(bool disable)
{
    if (alignMenu)
        alignMenu->setDisableIcon(disable);
}

void AweasomeDropDownList::setShowInCenter(bool center)
{
    if (alignMenu)
        alignMenu->setShowInCenter(center);
}

void AweasomeDropDownList::setMenuItemBackgroundColorActive(const QColor &color)
{
    if (alignMenu)
        alignMenu->setMenuItemBackgroundColorActive(color);
}

// Returns -1 when there is no menu.
int AweasomeDropDownList::getItemHeight() const
{
    return alignMenu ? alignMenu->getItemHeight() : -1;
}

QFont AweasomeDropDownList::getItemFont() const
{
    return alignMenu ? alignMenu->getFontItem() : QFont();
}

AweasomeAction *AweasomeDropDownList::addAction(fa::icon glyph, const QString &text)
{
    if (!alignMenu)
        return nullptr;
    // Goes through the AweasomePopupMenuAbstract base's addAction and casts its result. Unlike the
    // text-only overload, the new row gets no active background colour.
    return static_cast<AweasomeAction *>(
        static_cast<AweasomePopupMenuAbstract *>(alignMenu)->addAction(glyph, text));
}

AweasomeAction *AweasomeDropDownList::addAction(const QString &text)
{
    if (!alignMenu)
        return nullptr;
    auto *action = static_cast<AweasomeAction *>(
        static_cast<AweasomePopupMenuAbstract *>(alignMenu)->addAction(text));
    // A row added by text takes the menu's current active background, so it highlights like the
    // others.
    if (action)
        action->setBackgroundColorActive(alignMenu->getMenuItemBackgroundColorActive());
    return action;
}

void AweasomeDropDownList::addAction(AweasomeAction *action)
{
    if (alignMenu)
        alignMenu->addAction(action);
}

// Changes the icon padding and the button's extra text width, then sets the current title again so
// the widget is re-measured. Because setTitle trims, the stored leading spaces do not pile up.
void AweasomeDropDownList::callCustomIconFIx(int widthAdd)
{
    titleBtn->setPaddingIconTop(7);
    titleBtn->setPaddingIconLeft(-30);
    titleBtn->setTextWidthAdd(widthAdd);
    setTitle(title, true);
}

void AweasomeDropDownList::leaveEvent()
{
    titleBtn->leaveEvent();
}

bool AweasomeDropDownList::getMouseEntered() const
{
    return titleBtn->getMouseEntered();
}

void AweasomeDropDownList::setDisabled(bool disabled)
{
    // The title button's state is set explicitly as well as this widget's.
    QWidget::setDisabled(disabled);
    titleBtn->setDisabled(disabled);
}

void AweasomeDropDownList::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    titleBtn->setEnabled(enabled);
}

void AweasomeDropDownList::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void AweasomeDropDownList::mousePressEvent(QMouseEvent *)
{
    // A press toggles the menu. Setting pressed makes the next mouseLeave keep the grey background
    // and only clear the flag; the one after that turns the background white.
    if (alignMenu->isVisible())
        alignMenu->close();
    else
        alignMenu->show();
    pressed = true;
    enterMouse();
}

void AweasomeDropDownList::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void AweasomeDropDownList::enterMouse()
{
    // A disabled control gets no hover highlight.
    if (!isEnabled())
        return;
    titleBtn->addStyleSheet(QStringLiteral("QToolButton {  background-color: #f2f2f2; }"));
}

void AweasomeDropDownList::mouseLeave()
{
    // pressed is cleared on every call, so at most one leave after a press is skipped.
    if (!pressed)
        titleBtn->addStyleSheet(QStringLiteral("QToolButton {  background-color: white; }"));
    pressed = false;
}

// Called on each menu hide through the constructor's connection.
void AweasomeDropDownList::slotAboutToHide()
{
    mouseLeave();
}

void AweasomeDropDownList::enterEvent(QEvent *event)
{
    enterMouse();
    QWidget::enterEvent(event);
}

void AweasomeDropDownList::leaveEvent(QEvent *event)
{
    mouseLeave();
    QWidget::leaveEvent(event);
}

void AweasomeDropDownList::focusOutEvent(QFocusEvent *event)
{
    // Losing focus resets the highlight the same way leaving with the mouse does.
    mouseLeave();
    QWidget::focusOutEvent(event);
}
