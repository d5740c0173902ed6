#pragma once

#include <QString>
#include <QTreeWidget>

class CAppSettings;
class CheckboxTreeWidgetItem;

// A tree widget with the themed scroll bars of the widget set.
class AweasomeTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    // parentClassName: the style-sheet prefix of the enclosing dialog.
    AweasomeTreeWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent);

    void addTopLevelItem(QTreeWidgetItem *item);
    void addTopLevelItem(CheckboxTreeWidgetItem *item);

protected:
    CAppSettings *settings;
};
