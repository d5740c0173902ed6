#pragma once

#include <QTreeWidgetItem>

// A tree item whose check state can be locked: while the lock is on (from
// construction), setCheckState does nothing. setChecked always works and
// leaves the lock on.
class CheckboxTreeWidgetItem : public QTreeWidgetItem
{
public:
    explicit CheckboxTreeWidgetItem(int type = Type);
    explicit CheckboxTreeWidgetItem(const QStringList &strings, int type = Type);
    explicit CheckboxTreeWidgetItem(QTreeWidget *view, int type = Type);
    CheckboxTreeWidgetItem(QTreeWidget *view, const QStringList &strings, int type = Type);
    CheckboxTreeWidgetItem(QTreeWidget *view, QTreeWidgetItem *after, int type = Type);
    explicit CheckboxTreeWidgetItem(QTreeWidgetItem *parent, int type = Type);
    CheckboxTreeWidgetItem(QTreeWidgetItem *parent, const QStringList &strings, int type = Type);
    CheckboxTreeWidgetItem(QTreeWidgetItem *parent, QTreeWidgetItem *after, int type = Type);
    CheckboxTreeWidgetItem(const CheckboxTreeWidgetItem &other);

    // Checks or unchecks column 0 whatever the lock, and locks.
    void setChecked(bool b);
    bool getChecked() const;
    void setSkipSetCheckState(bool skip);
    bool getSkipSetCheckState() const;
    void setCheckState(int column, Qt::CheckState state);
    // notify has no effect on a tree item.
    void setCheckState(int column, Qt::CheckState state, bool notify);

private:
    bool skipSetCheckState = true;
    bool checked = false;
};
