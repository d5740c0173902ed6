#include "dialoghostwindow.h"

#include "appwindowhooks.h"

#include <QKeyEvent>

DialogHostWindow::DialogHostWindow(QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
}

void DialogHostWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
