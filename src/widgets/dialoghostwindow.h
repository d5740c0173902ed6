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

    // Moves host so that a window of size stands centred over its owner's
    // window, or over the primary screen when it has no owner; never past
    // the top or left edge.
    static void centreOverOwner(QWidget *host, const QSize &size);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
