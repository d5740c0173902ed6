/*
 * Decides where the main window opens and keeps its workspace in step with it. knStartGeometry
 * turns the saved settings and a screen's available area into a KnStartGeometry, and the KN
 * constructor creates the workspace, applies that result and leaves the maximised case to its
 * caller. The event handlers pass resizes and mouse leaves to the workspace, let OnExit veto a
 * close and turn a hide from the window system into a minimise.
 */
#include "kn.h"

#include "applog.h"
#include "cappsettings.h"
#include "cvirerezuz.h"
#include "platformshell.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

KnStartGeometry knStartGeometry(bool savePosition, int x, int y, int width, int height,
                                const QRect &available)
{
    KnStartGeometry result;
    // Example: a 1920 x 1080 area gives x = (1920 - 1024) / 2 = 448 and y = (1080 - 650) / 2 =
    // 215; the default size then still passes through the fitting below.
    if (!savePosition) {
        width = 1024;
        height = 650;
        x = (available.width() - width) / 2;
        y = (available.height() - height) / 2;
    } else if (width == -5) {
        result.needShowMaximized = true;
        return result;
    } else if (width == -7) {
        result.restoreFullScreen = true;
        return result;
    }
    width = qMin(width, available.width());
    height = qMin(height, available.height());
    x = qMax(x, available.left());
    y = qMax(y, available.top());
    // Example: area (0, 0, 1920, 1040), saved x 1500 and width 800: 1500 > 1919 - 800, so x
    // becomes 0 instead of leaving the window partly off screen.
    if (x > available.right() - width)
        x = available.left();
    if (y > available.bottom() - height)
        y = available.top();
    result.hasGeometry = true;
    result.geometry = QRect(x, y, width, height);
    return result;
}

KN::KN(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    setUnifiedTitleAndToolBarOnMac(true);
    PlatformShell::setFullScreenIcon(reinterpret_cast<void *>(winId()));
    auto *minimize
        = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M"), QKeySequence::NativeText), this);
    minimize->setContext(Qt::WindowShortcut);
    connect(minimize, &QShortcut::activated, this, &QWidget::showMinimized);

    m_pWorkspace = new CVirerezuz(this);
    setAttribute(Qt::WA_MouseTracking);
    setMinimumSize(900, 600);

    CAppSettings *settings = m_pWorkspace->settings();
    // This screen decides both the stored screen number and the area; with no QWindow the primary
    // screen is used.
    QScreen *screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    // indexOf gives -1 when the screen is null or not in the list.
    settings->screenNumber = QGuiApplication::screens().indexOf(screen);
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const KnStartGeometry start
        = knStartGeometry(settings->savePosition, settings->windowX, settings->windowY,
                          settings->windowWidth, settings->windowHeight, available);
    m_bNeedShowMaximized = start.needShowMaximized;
    m_pWorkspace->m_bRestoreFullScreen = start.restoreFullScreen;
    if (start.hasGeometry) {
        // The size goes straight to the base class while the position goes through KN::move, which
        // logs it.
        QMainWindow::resize(start.geometry.size());
        move(start.geometry.x(), start.geometry.y());
    }
}

void KN::show()
{
    QMainWindow::show();
}

void KN::showMaximized()
{
    QMainWindow::showMaximized();
}

void KN::move(int x, int y)
{
    qCDebug(lcApp) << "KN::move" << x << y;
    QMainWindow::move(x, y);
}

void KN::focusOutEvent(QFocusEvent *event)
{
    qCDebug(lcApp) << "KN::focusOutEvent";
    QMainWindow::focusOutEvent(event);
}

void KN::leaveEvent(QEvent *event)
{
    qCDebug(lcApp) << "KN::leaveEvent" << QRandomGenerator::global()->bounded(1000);
    if (m_pWorkspace)
        m_pWorkspace->leaveEvent();
    QMainWindow::leaveEvent(event);
}

void KN::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
}

void KN::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_pWorkspace)
        m_pWorkspace->resize(event->size());
}

void KN::closeEvent(QCloseEvent *event)
{
    // The quit command may keep the program open (a failed save the user
    // chose not to lose): then the window stays too.
    if (m_pWorkspace && !m_pWorkspace->OnExit())
        event->ignore();
}

void KN::showEvent(QShowEvent *event)
{
    qCDebug(lcApp) << "KN::showEvent";
    QMainWindow::showEvent(event);
}

void KN::hideEvent(QHideEvent *event)
{
    // Only a spontaneous hide is answered; a hide from code neither minimises nor reaches the base
    // handler.
    if (event->spontaneous()) {
        qCDebug(lcApp) << "KN::hideEvent spontaneous";
        QWidget::showMinimized();
    }
}

void KN::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
}
