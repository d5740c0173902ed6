#pragma once

#include <QListWidgetItem>

class AweasomeListWidgetItemCheckbox;

// A row of a check list with a lockable check state: while the lock is on
// (from construction), setCheckState does nothing. The row's look is its
// painted row widget, linked when the item is added to a CheckBoxCEListWidget.
class CheckboxListWidgetItem : public QListWidgetItem
{
public:
    explicit CheckboxListWidgetItem(const QString &text);

    bool getChecked() const;
    void setSkipSetCheckState(bool skip);
    void setCheckState(Qt::CheckState state);
    // With notify, the painted row emits valueCustomChanged.
    void setCheckState(Qt::CheckState state, bool notify);

private:
    friend class CheckBoxCEListWidget;

    bool skipSetCheckState = true;
    bool checked = false;
    AweasomeListWidgetItemCheckbox *wgt = nullptr;
};
