#include "dialoghostwindow.h"

#include "appwindowhooks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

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

void DialogHostWindow::centreOverOwner(QWidget *host, const QSize &size)
{
    if (!host)
        return;
    QRect area;
    if (host->parentWidget())
        area = host->parentWidget()->window()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    host->move(qMax(0, area.x() + (area.width() - size.width()) / 2),
               qMax(0, area.y() + (area.height() - size.height()) / 2));
}
