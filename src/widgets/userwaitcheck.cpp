/*
 * Installs one application-wide event filter that records each modal window shown while a formula
 * pass's clock runs, with the thread's event-loop depth, class name and title at that moment. When
 * a recorded window hides, it is dropped, and a warning goes to lcWidgets if the hide came from a
 * deeper loop than the show. The filter object lives in a function-local QPointer, so deleting it
 * also turns enabled() false. warningFor and isWarning share one prefix, so a logged warning can
 * be recognised.
 */
#include "userwaitcheck.h"

#include "timedwork.h"
#include "widgetslog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

QPointer<UserWaitCheck> &installed()
{
    // A QPointer nulls itself when the filter is deleted, whether by setEnabled(false) or with the
    // application that parents it.
    static QPointer<UserWaitCheck> check;
    return check;
}

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

const QLatin1String warningStart("A box waited for the user under a formula pass outside a "
                                 "UserWait, so the pass's time ran on: ");

} // namespace

UserWaitCheck::UserWaitCheck(QObject *parent)
    : QObject(parent)
{
}

void UserWaitCheck::setEnabled(bool enabled)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A repeated call with the current state does nothing, so a second filter is never installed.
    if (!app || enabled == UserWaitCheck::enabled())
        return;
    if (enabled) {
        installed() = new UserWaitCheck(app);
        app->installEventFilter(installed());
    } else {
        delete installed().data();
    }
}

bool UserWaitCheck::enabled()
{
    return !installed().isNull();
}

QString UserWaitCheck::warningFor(const QString &className, const QString &title)
{
    return warningStart + QStringLiteral("%1 \"%2\"").arg(className, title);
}

bool UserWaitCheck::isWarning(const QString &message)
{
    return message.startsWith(warningStart);
}

bool UserWaitCheck::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Only modal windows are recorded, but every hide goes on, and hidden ignores windows it
        // never recorded.
        if (type == QEvent::Show && widget->isWindow() && widget->isModal())
            shown(widget);
        else if (type == QEvent::Hide)
            hidden(widget);
    }
    return QObject::eventFilter(watched, event);
}

void UserWaitCheck::shown(QWidget *window)
{
    if (!TimedWork::clockRuns())
        return;
    if (!m_shown.contains(window)) {
        // Connected once per window, so a re-show only overwrites the entry.
        connect(window, &QObject::destroyed, this, [this](QObject *gone) { m_shown.remove(gone); });
    }
    m_shown.insert(window,
                   { loopLevel(), QString::fromLatin1(window->metaObject()->className()),
                     window->windowTitle() });
}

// A box that hides from a deeper event loop than it showed from ran that
// loop itself: it waited for the user.
void UserWaitCheck::hidden(QWidget *window)
{
    const auto it = m_shown.constFind(window);
    if (it == m_shown.cend())
        return;
    // Copied before erase, which invalidates the iterator.
    const Shown box = *it;
    m_shown.erase(it);
    if (loopLevel() > box.loopLevel)
        qCWarning(lcWidgets).noquote() << warningFor(box.className, box.title);
}
