#pragma once

#include <QDialog>

// The modal window that hosts a dialog's content widget. It runs the window
// hook when it is made and ignores Escape, Return and Enter, so that only the
// content's own buttons end the dialog.
class DialogHostWindow : public QDialog
{
    Q_OBJECT

public:
    explicit DialogHostWindow(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
