#pragma once

#include <QString>
#include <QTableWidget>

class CAppSettings;

// A table widget with the themed scroll bars of the widget set; the base of
// the record grid.
class AweasomeTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    // parentClassName: the style-sheet prefix of the enclosing dialog.
    AweasomeTableWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent);
};
