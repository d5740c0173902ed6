/*
 * Implements the columnar menu. Its rows are AweasomeMenuActionWidget children that the menu
 * places itself instead of QMenu, and their actions are kept in aweasomeActions in the order they
 * were added. preShow collects row height, border, padding and each row's text width into a
 * ColumnarMenuLayout input. It then moves and sizes every row and the menu from the result, and
 * show() runs it before the anchored show. Setters store a value and push it to the listed rows
 * through forEachRow. A triggered row reaches processActionTriggered, which closes the menu and
 * updates the check states.
 */
#include "aweasomepopupmenucolumnar.h"

#include "aweasomeaction.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepushbutton.h"
#include "columnarmenulayout.h"
#include "eventwaits.h"
#include "stylesheetrules.h"
#include "widgetslog.h"

#include <QMouseEvent>

AweasomePopupMenuColumnar::AweasomePopupMenuColumnar(QWidget *parent)
    : AweasomePopupMenuAbstract(parent)
{
}

// Calls fn for each listed action with its row widget. It skips actions that are not initialised,
// separators unless includeSeparators is set, and actions without a widget.
template<typename Fn> void AweasomePopupMenuColumnar::forEachRow(bool includeSeparators, Fn fn)
{
    for (AweasomeAction *action : aweasomeActions) {
        if (!action->isInited() || (!includeSeparators && action->getIsSeparator()))
            continue;
        if (AweasomeMenuActionWidget *row = action->getWidget())
            fn(action, row);
    }
}

void AweasomePopupMenuColumnar::addAction(AweasomeAction *action)
{
    if (!action)
        return;
    // Listed before any widget handling, so preShow lays out even an action that has no row
    // widget.
    aweasomeActions.push_back(action);
    const bool separator = action->getIsSeparator();
    if (AweasomeMenuActionWidget *row = action->getWidget()) {
        // Reparented into the menu so preShow can position it inside. It is made visible because
        // clearActions hides rows and they may be added again.
        row->setParent(this);
        row->setVisible(true);
        // A separator is a 1 px line that shows the hover colour both normally and when hovered.
        const int height = separator ? 1 : itemHeight;
        row->setHeight(height);
        if (separator) {
            row->setMaximumHeight(1);
            row->setDisableIcon(true);
            row->setBackgroundColor(menuItemBackgroundColorActive);
            row->setBackgroundColorActive(menuItemBackgroundColorActive);
        } else {
            row->setNeedEmitMousePress(true);
            row->setFont(fontItem);
            row->setDisableIcon(disableIcon);
            // UniqueConnection stops the same action, added again, from stacking duplicate press
            // connections.
            connect(row, &AweasomeMenuActionWidget::signalMousePress, action,
                    &AweasomeAction::rowPressed, Qt::UniqueConnection);
            row->setBackgroundColorActive(menuItemBackgroundColorActive);
        }
        // An unchecked checkable row hides its glyph, which serves as the check mark.
        if (action->QAction::isCheckable())
            row->setHideIcon(!action->isChecked());
    }
    // Separators never trigger, so they get no trigger connection and no icon settings.
    if (!separator) {
        action->setNeedEmitTriggeredSignal(true);
        action->setIconScale(iconScale);
        action->setEnableIconScaleFix(enableIconScaleFix);
        connect(action, &AweasomeAction::triggeredSignal, this,
                &AweasomePopupMenuColumnar::processActionTriggered, Qt::UniqueConnection);
    }
}

QAction *AweasomePopupMenuColumnar::addAction(double scale, fa::icon glyph, const QString &text)
{
    auto *action = new AweasomeAction(scale, glyph, text, fontItem);
    keepCreatedRow(action);
    addAction(action);
    return action;
}

QAction *AweasomePopupMenuColumnar::addAction(fa::icon glyph, const QString &text)
{
    return addAction(1.0, glyph, text);
}

QAction *AweasomePopupMenuColumnar::addAction(const QString &text)
{
    // Parented to the menu, so it is deleted with the menu instead of through createdRows.
    auto *action = new AweasomeAction(text, fontItem, this);
    addAction(action);
    return action;
}

QAction *AweasomePopupMenuColumnar::addAction(const QIcon &, const QString &text)
{
    return addAction(text);
}

AweasomeAction *AweasomePopupMenuColumnar::addSeparator()
{
    // Empty text and a default font; the separator flag makes addAction give it a 1 px height.
    auto *action = new AweasomeAction(QString(), QFont(), this);
    action->setIsSeparator(true);
    addAction(action);
    return action;
}

void AweasomePopupMenuColumnar::clearActions()
{
    // Rows are hidden and forgotten but not deleted, and their triggered connections to this menu
    // stay in place.
    for (AweasomeAction *action : aweasomeActions)
        action->hideWidget();
    aweasomeActions.clear();
}

void AweasomePopupMenuColumnar::clear()
{
    for (AweasomeAction *action : aweasomeActions) {
        // Each triggered connection is removed before the base clear() hides and deletes the rows.
        disconnect(action, &AweasomeAction::triggeredSignal, this,
                   &AweasomePopupMenuColumnar::processActionTriggered);
    }
    AweasomePopupMenuAbstract::clear();
}

void AweasomePopupMenuColumnar::setItemHeight(int height)
{
    itemHeight = height;
    // Separators are skipped, so they keep their 1 px height.
    forEachRow(false, [height](AweasomeAction *, AweasomeMenuActionWidget *row) {
        row->setHeight(height);
    });
}

void AweasomePopupMenuColumnar::setFontItem(const QFont &font)
{
    fontItem = font;
    // The font goes through each action, which applies it to its own row.
    forEachRow(false, [&font](AweasomeAction *action, AweasomeMenuActionWidget *) {
        action->setFontItem(font);
    });
}

void AweasomePopupMenuColumnar::setFontItemSize(int pointSize)
{
    QFont font = fontItem;
    font.setPointSize(pointSize);
    setFontItem(font);
}

void AweasomePopupMenuColumnar::setDisableIcon(bool disable)
{
    disableIcon = disable;
    // Unlike the other setters, this one includes separators.
    forEachRow(true, [disable](AweasomeAction *action, AweasomeMenuActionWidget *) {
        action->setDisableIcon(disable);
    });
}

void AweasomePopupMenuColumnar::setIconScale(double scale)
{
    iconScale = scale;
    forEachRow(false, [scale](AweasomeAction *action, AweasomeMenuActionWidget *) {
        action->setIconScale(scale);
    });
}

void AweasomePopupMenuColumnar::setEnableIconScaleFix(bool enable)
{
    // An unchanged flag returns early, so the rows are not touched.
    if (enableIconScaleFix == enable)
        return;
    enableIconScaleFix = enable;
    forEachRow(false, [enable](AweasomeAction *action, AweasomeMenuActionWidget *) {
        action->setEnableIconScaleFix(enable);
    });
}

void AweasomePopupMenuColumnar::setGlobalPos(const QPoint &pos)
{
    globalPos = pos;
    globalPosSet = true;
}

void AweasomePopupMenuColumnar::setMaxMenuHeight(int height)
{
    // Rounds down to whole rows: itemHeight 40 and height 430 give 400. With itemHeight 0 or less
    // the value is stored as is, which avoids a modulo by zero.
    maxMenuHeight = itemHeight > 0 ? height - height % itemHeight : height;
}

void AweasomePopupMenuColumnar::setMenuItemBackgroundColorActive(const QColor &color)
{
    menuItemBackgroundColorActive = color;
    // A separator only ever shows one colour, so it takes the new colour for both states.
    forEachRow(true, [&color](AweasomeAction *action, AweasomeMenuActionWidget *row) {
        row->setBackgroundColorActive(color);
        if (action->getIsSeparator())
            row->setBackgroundColor(color);
        if (action->QAction::isCheckable())
            row->setHideIcon(!action->isChecked());
    });
}

void AweasomePopupMenuColumnar::setBorderColor(const QColor &color)
{
    borderColor = color;
    const QString rule = QStringLiteral(" QMenu { background-color: white; border: ")
        + QString::number(borderWidth) + QStringLiteral("px solid ")
        + AweasomePushButton::colorRgbStr(color) + QStringLiteral("; border-radius: 0px;}");
    // The border the menu already has (a theme applied again): setting the
    // sheet again would only restyle the menu and every row in it.
    if (!StyleSheetRules::holds(styleSheet(), rule))
        addStylesheet(rule);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void AweasomePopupMenuColumnar::setSettingsFrom(AweasomePopupMenuColumnar *other)
{
    if (!other)
        return;
    setFontItem(other->getFontItem());
    const int otherMax = other->getMaxMenuHeight();
    // Rounds with this menu's current itemHeight, because setItemHeight below copies the other
    // menu's height only afterwards. Example: with a current height of 40, another maximum of 430
    // becomes 400.
    maxMenuHeight = itemHeight > 0 ? otherMax - otherMax % itemHeight : otherMax;
    setIconScale(other->getIconScale());
    setItemHeight(other->getItemHeight());
}

void AweasomePopupMenuColumnar::preShow()
{
    // The menu is hidden before the layout. rowMaker then adds any rows created on demand, so they
    // are counted.
    close();
    if (rowMaker)
        rowMaker();
    // The reference y is, in order of preference: the stored global position, the anchor's top in
    // global coordinates, or the menu's own y.
    int referenceY = pos().y();
    if (globalPosSet) {
        referenceY = globalPos.y();
    } else if (QWidget *anchor = parentWidget()) {
        referenceY = anchor->mapToGlobal(QPoint(0, 0)).y();
    }
    // Space to the bottom of the screen, less a 20 px margin. Example: screen height 1080 and
    // reference 600 give 460.
    const int space = screenSize.height() - referenceY - 20;
    qCDebug(lcWidgets) << "detSpaceToEndOfScreen  " << space;

    ColumnarMenuLayout::Input input;
    input.itemHeight = itemHeight;
    input.heightLimit = ColumnarMenuLayout::heightLimitForSpace(space, itemHeight);
    input.borderWidth = borderWidth;
    input.disableIcon = disableIcon;
    input.leftPadding = leftPadding;
    input.minimumWidth = minimumWidth();
    input.lastColumnMinimumWidthFix = enableLastColumnMinimumWidthFix;
    // The glyph column width is taken from the first action only. The -1 reported without a glyph
    // label is clamped to 0.
    if (!aweasomeActions.empty())
        input.glyphWidth = std::max(0, aweasomeActions.front()->getIconSize());
    for (AweasomeAction *action : aweasomeActions) {
        ColumnarMenuLayout::Entry entry;
        entry.separator = action->getIsSeparator();
        // Separators add no text width.
        entry.textWidth = entry.separator ? 0 : action->getTextPixelSize();
        input.entries.append(entry);
    }
    const ColumnarMenuLayout::Result layout = ColumnarMenuLayout::compute(input);

    // The column widths are stored so getColumnsWidth can return them.
    columnsWidth.assign(layout.columnsWidth.cbegin(), layout.columnsWidth.cend());
    placed = true;
    for (int i = 0; i < int(aweasomeActions.size()); ++i) {
        AweasomeAction *action = aweasomeActions.at(i);
        // positions and columnOf are indexed like input.entries, which follow aweasomeActions
        // order.
        action->moveWidget(layout.positions.at(i).x(), layout.positions.at(i).y());
        if (AweasomeMenuActionWidget *row = action->getWidget()) {
            // Only rows whose widget reports isInited take their column's width.
            if (row->isInited())
                row->setWidth(layout.columnsWidth.at(layout.columnOf.at(i)));
        }
    }
    resize(layout.menuWidth, layout.menuHeight);
    // The horizontal offset is added to the menu's current position after it is resized.
    move(x() + xOffsetShow, y());
}

void AweasomePopupMenuColumnar::show()
{
    show(true);
}

void AweasomePopupMenuColumnar::show(bool layout)
{
    if (layout) {
        preShow();
        // The 100 ms wait sits between the layout and the anchored show.
        serveEventsFor(100);
    }
    AweasomePopupMenuAbstract::show();
}

void AweasomePopupMenuColumnar::hide()
{
    // Hiding goes through close(), so closeEvent emits signalHide.
    close();
}

void AweasomePopupMenuColumnar::setVisible(bool visible)
{
    // rowMaker runs before the menu is made visible by any path that reaches setVisible.
    if (visible && rowMaker)
        rowMaker();
    AweasomePopupMenuAbstract::setVisible(visible);
}

void AweasomePopupMenuColumnar::processActionTriggered(AweasomeAction *action)
{
    if (!action)
        return;
    // Disconnected while the handler runs and reconnected at the end with UniqueConnection. Any
    // triggeredSignal emitted in between does not reach this handler.
    disconnect(action, &AweasomeAction::triggeredSignal, this,
               &AweasomePopupMenuColumnar::processActionTriggered);
    close();
    // Read before the group loop, which may uncheck this very action.
    const bool wasChecked = action->isChecked();
    if (atLeastOneActionGroup) {
        // Unchecks every checked, checkable row that has text, the triggered one included.
        forEachRow(true, [](AweasomeAction *row, AweasomeMenuActionWidget *) {
            if (!row->text().isEmpty() && row->QAction::isCheckable() && row->isChecked())
                row->setChecked(false);
        });
    }
    // Example: in a group, triggering a checked row leaves it checked. Alone, a checked row
    // becomes unchecked and an unchecked one becomes checked.
    if (action->QAction::isCheckable()) {
        // In a group the triggered row always ends up checked; alone it
        // toggles.
        action->setChecked(atLeastOneActionGroup ? true : !wasChecked);
    }
    connect(action, &AweasomeAction::triggeredSignal, this,
            &AweasomePopupMenuColumnar::processActionTriggered, Qt::UniqueConnection);
}

void AweasomePopupMenuColumnar::mousePressEvent(QMouseEvent *event)
{
    emit signalHide();
    // The press emits signalHide. close() then runs closeEvent, which emits signalHide as well.
    close();
    event->accept();
}

void AweasomePopupMenuColumnar::closeEvent(QCloseEvent *event)
{
    AweasomePopupMenuAbstract::closeEvent(event);
}

void AweasomePopupMenuColumnar::showEvent(QShowEvent *event)
{
    AweasomePopupMenuAbstract::showEvent(event);
    // Each time the menu is shown, checked and initialised rows get their un-hovered look.
    forEachRow(false, [](AweasomeAction *action, AweasomeMenuActionWidget *row) {
        if (row->isInited() && action->isChecked())
            row->leaveEvent();
    });
}
