/*
 * Implements the single-column menu, whose items are laid out by QMenu. Every addAction overload
 * sends its text through widenFor, so the menu's minimum width can only grow. The style sheet is
 * built from disableIcon, leftPadding, itemHeight, the font size and the hover colour. It is
 * rebuilt by the constructor, by setDisableIcon and by setMenuItemBackgroundColorActive. Row
 * actions created here are registered with the base class so they outlive clearActions. The rows
 * listed in aweasomeActions are recoloured when the hover colour changes.
 */
#include "aweasomepopupmenu.h"

#include "aweasomeaction.h"
#include "aweasomeactioncombobox.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepushbutton.h"
#include "widgetslog.h"

#include <QFontMetrics>

AweasomePopupMenu::AweasomePopupMenu(QWidget *parent)
    : AweasomePopupMenuAbstract(parent)
{
    // Fixed to left-to-right, so the sheet's padding-left stays on the same side whatever
    // direction the menu would otherwise inherit.
    setLayoutDirection(Qt::LeftToRight);
    // Set before initStyleSheet, because the sheet embeds this colour in its selected-item rule.
    menuItemBackgroundColorActive = QColor(QStringLiteral("gray"));
    initStyleSheet();
}

QString AweasomePopupMenu::styleSheetText() const
{
    // The extra 25 px leaves room for the glyph column. For example, leftPadding 15 gives 15 px
    // with disableIcon and 40 px without it.
    const int padding = disableIcon ? leftPadding : leftPadding + 25;
    // The tail closes the QMenu::item rule and opens the selected-item rule; the hover colour is
    // appended right after it.
    const QString tail = disableIcon
        ? QStringLiteral("px;   icon-size: 45px; background-color: white;}                      "
                         "QMenu::item:selected { color: white; background-color: ")
        : QStringLiteral("px;   icon-size: 45px; background-color: white; }                      "
                         "QMenu::item:selected { color: white; background-color: ");
    const QString closing = disableIcon ? QStringLiteral(";}") : QStringLiteral(";} ");
    // Example: point size 12, padding 40 and itemHeight 40 give an item rule with "padding-left:
    // 40px" and "height: 40px", and a menu rule with "font-size: 12pt".
    return QStringLiteral(" QMenu {  font-size: ") + QString::number(fontItem.pointSize())
        + QStringLiteral("pt;  color: #333333; icon-size: 45px;   }                      "
                         "QMenu::item{  padding-left: ")
        + QString::number(padding) + QStringLiteral("px;  font-family: 'Myriad Pro'; height: ")
        + QString::number(itemHeight) + tail
        + AweasomePushButton::colorRgbStr(menuItemBackgroundColorActive) + closing
        + QStringLiteral("QMenu::separator { background: gray; height: 1px; margin-left: "
                         "-5px; margin-right: -5px; } QMenu { padding: 1px; border: 1px;}");
}

void AweasomePopupMenu::initStyleSheet()
{
    setStyleSheet(styleSheetText());
}

void AweasomePopupMenu::widenFor(const QString &text)
{
    // Measures with a fixed 10-point font rather than fontItem, so the width is an estimate of the
    // real text width.
    const QFontMetrics metrics(QFont(QStringLiteral("Myriad Pro"), 10));
    // Example: text 100 px wide gives 135, or 165 when the glyph column is shown. Empty text still
    // reserves 35 or 65 px.
    int width = metrics.horizontalAdvance(text) + 35;
    if (!disableIcon)
        width += 30;
    // The minimum is only ever raised, so a shorter text never narrows the menu.
    if (minimumWidth() < width)
        setMinimumWidth(width);
}

void AweasomePopupMenu::colourRow(AweasomeAction *action)
{
    AweasomeMenuActionWidget *row = action->getWidget();
    // A row action whose widget does not exist yet is left as it is.
    if (!row)
        return;
    row->setBackgroundColorActive(menuItemBackgroundColorActive);
    // The glyph of a checkable row serves as its check mark, so an unchecked row hides it.
    if (action->QAction::isCheckable())
        row->setHideIcon(!action->isChecked());
}

void AweasomePopupMenu::addAction(QAction *action)
{
    if (!action)
        return;
    QMenu::addAction(action);
    QString text = action->text();
    // Row actions are recognised by their empty QAction text. For them, the AweasomeAction's own
    // text() is used for widening, and the row is coloured.
    if (text.isEmpty()) {
        if (auto *row = qobject_cast<AweasomeAction *>(action)) {
            text = row->text();
            colourRow(row);
        }
    }
    qCDebug(lcWidgets) << "action->text()   " << text;
    widenFor(text);
}

void AweasomePopupMenu::addAction(AweasomeAction *action)
{
    if (!action)
        return;
    // The menu's icon scale and row height are given to the action before it reaches QMenu.
    action->setIconScale(iconScale);
    action->setMinimumHeight(itemHeight);
    // The cast selects the QAction overload, which adds the action to QMenu, widens the menu and
    // colours the row. Without it, this overload would call itself.
    addAction(static_cast<QAction *>(action));
    // Listing the action lets later hover-colour changes and the base clear() reach this row.
    aweasomeActions.push_back(action);
}

QAction *AweasomePopupMenu::addAction(double scale, fa::icon glyph, const QString &text)
{
    // The text is measured again inside addAction only if the QAction text is empty. widenFor only
    // raises the minimum, so measuring twice changes nothing.
    widenFor(text);
    // The action is created without a parent. keepCreatedRow makes the menu delete it on
    // destruction if it is still alive.
    auto *action = new AweasomeAction(scale, glyph, text, fontItem);
    keepCreatedRow(action);
    addAction(action);
    return action;
}

QAction *AweasomePopupMenu::addAction(fa::icon glyph, const QString &text)
{
    return addAction(1.0, glyph, text);
}

QAction *AweasomePopupMenu::addAction(const QString &text)
{
    widenFor(text);
    // Parented to the menu and not listed in aweasomeActions, so hover-colour changes and the base
    // clear() never reach it.
    auto *action = new AweasomeActionComboBox(text, fontItem, this);
    QMenu::addAction(action);
    return action;
}

QAction *AweasomePopupMenu::addAction(const QIcon &icon, const QString &text)
{
    widenFor(text);
    return QMenu::addAction(icon, text);
}

void AweasomePopupMenu::clearActions()
{
    // QMenu::clear deletes the actions the menu owns that no other widget shows. The parentless
    // rows from keepCreatedRow survive, and aweasomeActions still lists them.
    QMenu::clear();
}

void AweasomePopupMenu::setMenuItemBackgroundColorActive(const QColor &color)
{
    menuItemBackgroundColorActive = color;
    initStyleSheet();
    for (AweasomeAction *action : aweasomeActions) {
        // Only rows whose action and row widget both report isInited are recoloured.
        if (action->isInited() && action->getWidget() && action->getWidget()->isInited())
            colourRow(action);
    }
}

void AweasomePopupMenu::setDisableIcon(bool disable)
{
    // Returning on an unchanged flag avoids setting an identical sheet again, which would restyle
    // the menu and its items.
    if (disableIcon == disable)
        return;
    disableIcon = disable;
    initStyleSheet();
}

void AweasomePopupMenu::setSettingsFrom(AweasomePopupMenuAbstract *other)
{
    if (!other)
        return;
    fontItem = other->getFontItem();
    itemHeight = other->getItemHeight();
    // Goes through setDisableIcon so the sheet is rebuilt when the flag changes. The font and
    // height copied around it do not trigger a rebuild by themselves.
    setDisableIcon(other->getDisableIcon());
    iconScale = other->getIconScale();
}

void AweasomePopupMenu::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcWidgets) << "AweasomePopupMenu::mousePressEvent(QMouseEvent *e)";
    QMenu::mousePressEvent(event);
    // Emitted after QMenu has handled the press.
    emit signalHide();
}

void AweasomePopupMenu::leaveEvent(QEvent *event)
{
    qCDebug(lcWidgets) << "widgets/aweasome/PopupMenu::leaveEvent(QEvent *e)";
    QMenu::leaveEvent(event);
}
