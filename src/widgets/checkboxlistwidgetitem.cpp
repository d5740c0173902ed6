/*
 * Keeps a list row's checked flag behind a lock and passes each change on to the painted row
 * widget that the list links in.
 */
#include "checkboxlistwidgetitem.h"

#include "aweasomelistwidgetitemcheckbox.h"

CheckboxListWidgetItem::CheckboxListWidgetItem(const QString &text)
    : QListWidgetItem(text, nullptr, Type)
{
}

bool CheckboxListWidgetItem::getChecked() const
{
    return checked;
}

void CheckboxListWidgetItem::setSkipSetCheckState(bool skip)
{
    skipSetCheckState = skip;
}

void CheckboxListWidgetItem::setCheckState(Qt::CheckState state)
{
    setCheckState(state, true);
}

void CheckboxListWidgetItem::setCheckState(Qt::CheckState state, bool notify)
{
    if (skipSetCheckState)
        return;
    // Set and cleared at once, so that no native check box is drawn.
    setData(Qt::CheckStateRole, int(state));
    setData(Qt::CheckStateRole, QVariant());
    checked = state != Qt::Unchecked;
    // wgt stays null until the list adopts the item, so before that only the flag changes.
    if (wgt)
        wgt->setChecked(checked, notify);
}
