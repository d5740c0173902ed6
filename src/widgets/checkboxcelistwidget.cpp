/*
 * Runs a check list whose rows are painted AweasomeListWidgetItemCheckbox widgets laid over
 * CheckboxListWidgetItem items. addItem links each item to a new row widget and forwards that
 * widget's valueCustomChanged as valuesCustomChanged. A click reaches theItemClicked through the
 * wrapper, which toggles the item. Each item's check state stays locked except for the brief
 * unlock around every setCheckState call made here, so outside calls to setCheckState change
 * nothing.
 */
#include "checkboxcelistwidget.h"

#include "aweasomelistwidgetitemcheckbox.h"
#include "checkboxlistwidgetitem.h"
#include "scrollarea.h"

CheckBoxCEListWidget::CheckBoxCEListWidget(CAppSettings *settings, bool *modifierFlag,
                                           const QString &parentClassName, QWidget *parent,
                                           QWidget *holder)
    : CEListWidget(settings, parentClassName, modifierFlag, parent, holder)
    , settings(settings)
{
    // Both constructors end in init, so the click connection, the marker property and the hover
    // style are the same whichever one is used.
    init();
}

CheckBoxCEListWidget::CheckBoxCEListWidget(CAppSettings *settings, QWidget *parent,
                                           const QString &parentClassName)
    : CEListWidget(settings, parentClassName, parent)
    , settings(settings)
{
    init();
}

void CheckBoxCEListWidget::init()
{
    connect(this, &QListWidget::itemClicked, this, &CheckBoxCEListWidget::theItemClickedWrapper);
    setProperty("CheckBoxCEListWidget_", true);
    // The rule is scoped by parentClassName and by the property set just above, so it only matches
    // lists of this class. It is only stored here and takes effect once addDefaultStylesheet
    // appends it.
    checkListStyle = parentClassName
        + QStringLiteral("CheckBoxCEListWidget[CheckBoxCEListWidget_=true]::item:hover { "
                         "background: ")
        + ScrollArea::getScrollBackgroundStr(settings) + QStringLiteral("; } ");
    setAttribute(Qt::WA_MouseTracking);
}

void CheckBoxCEListWidget::addItem(CheckboxListWidgetItem *item, bool clearText)
{
    QListWidget::addItem(item);
    auto *row = new AweasomeListWidgetItemCheckbox(settings, nullptr);
    // If the item already carries a row widget, that widget's text is kept; otherwise the item's
    // own text is copied into the new row.
    auto *existing = qobject_cast<AweasomeListWidgetItemCheckbox *>(itemWidget(item));
    row->text = existing ? existing->text : item->text();
    setItemWidget(item, row);
    // This link lets the item's setCheckState drive the painted row.
    item->wgt = row;
    // No notification here, so adding rows never emits valuesCustomChanged.
    row->setChecked(item->checked, false);
    if (clearText)
        item->setData(Qt::DisplayRole, QVariant());
    // Clearing the check-state role keeps the view from drawing a native check box beside the
    // painted row.
    item->setData(Qt::CheckStateRole, QVariant());
    connect(row, &AweasomeListWidgetItemCheckbox::valueCustomChanged, this,
            &CheckBoxCEListWidget::valuesCustomChanged);
}

CheckboxListWidgetItem *CheckBoxCEListWidget::item(int row) const
{
    // Rows of any other item type come back as null, which is why callers test the result.
    return dynamic_cast<CheckboxListWidgetItem *>(QListWidget::item(row));
}

void CheckBoxCEListWidget::setCheckedAll(bool checked, bool notify)
{
    for (int row = 0; row < count(); ++row) {
        CheckboxListWidgetItem *each = item(row);
        if (!each)
            continue;
        // Unlock, set without notification, relock. With notify, the signal is then emitted once
        // for the whole batch rather than once per row.
        each->setSkipSetCheckState(false);
        each->setCheckState(checked ? Qt::Checked : Qt::Unchecked, false);
        each->setSkipSetCheckState(true);
    }
    if (notify)
        emit valuesCustomChanged();
}

void CheckBoxCEListWidget::addStyleSheet(const QString &text)
{
    setStyleSheet(styleSheet() + text);
}

void CheckBoxCEListWidget::addDefaultStylesheet()
{
    addStyleSheet(checkListStyle);
}

void CheckBoxCEListWidget::theItemClicked(CheckboxListWidgetItem *item)
{
    if (!item)
        return;
    // The list is only re-enabled if it was enabled before, so a disabled list stays disabled
    // after the toggle.
    const bool wasEnabled = isEnabled();
    if (wasEnabled)
        setEnabled(false);
    item->setSkipSetCheckState(false);
    // The toggle notifies, so the row emits valueCustomChanged, which addItem forwarded as
    // valuesCustomChanged.
    item->setCheckState(item->getChecked() ? Qt::Unchecked : Qt::Checked, true);
    item->setSkipSetCheckState(true);
    if (wasEnabled)
        setEnabled(true);
    setFocus(Qt::OtherFocusReason);
}

void CheckBoxCEListWidget::theItemClickedWrapper(QListWidgetItem *item)
{
    theItemClicked(dynamic_cast<CheckboxListWidgetItem *>(item));
}

void CheckBoxCEListWidget::leaveEvent(QEvent *event)
{
    CEListWidget::leaveEvent(event);
    // The viewport is repainted at once, so no row keeps its hover look after the pointer has
    // left.
    viewport()->repaint();
}
