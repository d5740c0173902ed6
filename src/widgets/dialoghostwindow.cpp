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
    QRect owner;
    if (host->parentWidget())
        owner = host->parentWidget()->window()->geometry();
    QRect desktop;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        desktop = screen->availableGeometry();
    host->move(centredPosition(owner, size, desktop));
}

QPoint DialogHostWindow::centredPosition(const QRect &owner, const QSize &size,
                                         const QRect &desktop)
{
    const QRect area = owner.isNull() ? desktop : owner;
    return QPoint(qMax(0, area.x() + (area.width() - size.width()) / 2),
                  qMax(0, area.y() + (area.height() - size.height()) / 2));
}
