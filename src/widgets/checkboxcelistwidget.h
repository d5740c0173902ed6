#pragma once

#include "celistwidget.h"

class CheckboxListWidgetItem;

// A check list: each row is a CheckboxListWidgetItem shown through its
// painted row; a click toggles the row. valuesCustomChanged follows every
// change made by the user.
class CheckBoxCEListWidget : public CEListWidget
{
    Q_OBJECT

public:
    // With mass-edit marking.
    CheckBoxCEListWidget(CAppSettings *settings, bool *modifierFlag, const QString &parentClassName,
                         QWidget *parent, QWidget *holder);
    // Without.
    CheckBoxCEListWidget(CAppSettings *settings, QWidget *parent, const QString &parentClassName);

    // Takes the item as the last row; clearText leaves the text to the
    // painted row only.
    void addItem(CheckboxListWidgetItem *item, bool clearText);
    CheckboxListWidgetItem *item(int row) const;
    // Checks or unchecks every row; with notify emits valuesCustomChanged once.
    void setCheckedAll(bool checked, bool notify);
    void addStyleSheet(const QString &text);
    void addDefaultStylesheet();

signals:
    void valuesCustomChanged();

public slots:
    void theItemClicked(CheckboxListWidgetItem *item);
    void theItemClickedWrapper(QListWidgetItem *item);

protected:
    void leaveEvent(QEvent *event) override;

private:
    void init();

    QString checkListStyle;
    CAppSettings *settings;
};
