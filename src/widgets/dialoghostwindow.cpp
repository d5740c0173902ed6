#include "dialoghostwindow.h"

#include "appwindowhooks.h"
#include "userwait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace {

bool isDialogKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

DialogHostWindow::DialogHostWindow(QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
    // A push button in a dialog is auto-default: with the focus it presses
    // itself on Return or Enter before the window sees the key. Buttons come
    // and go with the content (rows, pages), so each is watched once it
    // takes the focus, which is the only time it gets keys.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { watchFocusedButton(now); });
    }
}

int DialogHostWindow::exec()
{
    const UserWait wait;
    return QDialog::exec();
}

void DialogHostWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_dialogKeysIgnored && isDialogKey(event))
        return;
    QDialog::keyPressEvent(event);
}

bool DialogHostWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QPushButton *>(watched);
    // A watched button may since have moved into another window.
    if (event->type() == QEvent::KeyPress && m_dialogKeysIgnored && button
        && button->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogHostWindow::watchFocusedButton(QWidget *focused)
{
    auto *button = qobject_cast<QPushButton *>(focused);
    // Installing again replaces the earlier filter; a button is never
    // filtered twice.
    if (button && button->window() == this)
        button->installEventFilter(this);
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
