/*
 * Adds a check-state lock and a cached checked flag to QTreeWidgetItem. Every constructor only
 * forwards to the matching base constructor, leaving the lock on and the flag false. setChecked
 * lifts the lock, sets column 0 and relocks it.
 */
#include "checkboxtreewidgetitem.h"

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(int type)
    : QTreeWidgetItem(type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(const QStringList &strings, int type)
    : QTreeWidgetItem(strings, type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidget *view, int type)
    : QTreeWidgetItem(view, type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidget *view, const QStringList &strings,
                                               int type)
    : QTreeWidgetItem(view, strings, type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidget *view, QTreeWidgetItem *after, int type)
    : QTreeWidgetItem(view, after, type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidgetItem *parent, int type)
    : QTreeWidgetItem(parent, type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidgetItem *parent, const QStringList &strings,
                                               int type)
    : QTreeWidgetItem(parent, strings, type)
{
}

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidgetItem *parent, QTreeWidgetItem *after,
                                               int type)
    : QTreeWidgetItem(parent, after, type)
{
}

// skipSetCheckState and checked are not copied: the copy takes their defaults, locked and false,
// whatever the state of other.
CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(const CheckboxTreeWidgetItem &other)
    : QTreeWidgetItem(other)
{
}

void CheckboxTreeWidgetItem::setChecked(bool b)
{
    skipSetCheckState = false;
    setCheckState(0, b ? Qt::Checked : Qt::Unchecked);
    checked = b;
    skipSetCheckState = true;
}

bool CheckboxTreeWidgetItem::getChecked() const
{
    return checked;
}

void CheckboxTreeWidgetItem::setSkipSetCheckState(bool skip)
{
    skipSetCheckState = skip;
}

bool CheckboxTreeWidgetItem::getSkipSetCheckState() const
{
    return skipSetCheckState;
}

// Both overloads hide rather than override the base setCheckState, so a call through a
// QTreeWidgetItem pointer bypasses both the lock and the flag.
void CheckboxTreeWidgetItem::setCheckState(int column, Qt::CheckState state)
{
    setCheckState(column, state, true);
}

// The unnamed third parameter is ignored.
void CheckboxTreeWidgetItem::setCheckState(int column, Qt::CheckState state, bool)
{
    if (skipSetCheckState)
        return;
    setData(column, Qt::CheckStateRole, int(state));
    // Any state other than Unchecked counts as checked, so Qt::PartiallyChecked sets the flag to
    // true.
    checked = state != Qt::Unchecked;
}
