#pragma once

#include <QListWidget>
#include <QString>

class CAppSettings;

// A list widget with the themed scroll bars of the widget set; the base of
// the editable lists.
class AweasomeListWidget : public QListWidget
{
    Q_OBJECT

public:
    // parentClassName: the style-sheet prefix of the enclosing dialog.
    AweasomeListWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent);

    // Appends the text to the list's style sheet.
    void addStylesheet(const QString &text);
    // Appends the default rules of the list (none for a plain list).
    void updateStylesheet();

protected:
    QString defaultStyle;
    QString parentClassName;
};
