#include "heldinput.h"

#include "cdatafile.h"
#include "scripthost.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>
#include <QWindow>

namespace {

// A copy of input the window system handed to a window (or a shortcut it
// matched), to be handed on later; null for any other event.
std::unique_ptr<QEvent> copyOfInput(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        return std::make_unique<QShortcutEvent>(*static_cast<QShortcutEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Close:
        break;
    default:
        return nullptr;
    }
    // What Qt hands to a window from the window system comes spontaneous;
    // the window hands it on to its widgets.
    if (!receiver->isWindowType() || !event->spontaneous())
        return nullptr;
    switch (event->type()) {
    case QEvent::Wheel:
        return std::make_unique<QWheelEvent>(*static_cast<QWheelEvent *>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return std::make_unique<QKeyEvent>(*static_cast<QKeyEvent *>(event));
    case QEvent::Close:
        return std::make_unique<QCloseEvent>(*static_cast<QCloseEvent *>(event));
    default:
        return std::make_unique<QMouseEvent>(*static_cast<QMouseEvent *>(event));
    }
}

} // namespace

HeldInput::HeldInput(QObject *parent)
    : QObject(parent)
{
}

HeldInput *HeldInput::instance()
{
    static QPointer<HeldInput> held;
    if (!held && QCoreApplication::instance())
        held = new HeldInput(QCoreApplication::instance());
    return held;
}

void HeldInput::install()
{
    if (!instance())
        return;
    ScriptHost::setInputHeldHook([] {
        if (HeldInput *held = instance())
            held->take();
    });
}

int HeldInput::kept()
{
    HeldInput *held = instance();
    return held ? int(held->m_kept.size()) : 0;
}

HeldInput::Work::Work()
{
    if (HeldInput *held = instance())
        ++held->m_works;
}

HeldInput::Work::~Work()
{
    HeldInput *held = instance();
    if (held && --held->m_works == 0)
        held->handOnLater();
}

void HeldInput::watch(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

// Runs when the window's last wait for a helper has ended. The input it held
// back is in the window system's queues (Qt's own, and the platform's for
// input read while it was held): the events are processed once, all but the
// timers and the sockets, with the input to the windows kept aside. A wait
// that ends inside (a timer's work waited too) asks for one more round.
void HeldInput::take()
{
    if (m_taking) {
        m_takeAgain = true;
        return;
    }
    watch(true);
    m_taking = true;
    m_takingLevel = QThread::currentThread()->loopLevel();
    do {
        m_takeAgain = false;
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::ExcludeSocketNotifiers
                                        | QEventLoop::X11ExcludeTimers);
    } while (m_takeAgain);
    m_taking = false;
    if (m_kept.empty() && !m_handing)
        watch(false);
    else
        handOnLater();
}

void HeldInput::handOnLater()
{
    if (!m_kept.empty())
        QTimer::singleShot(0, this, &HeldInput::handOn);
}

// Hands the input on in its order, each event where the window system's own
// would go now; stops at a window a modal window blocks (its unblocking
// starts it again), and while a wait or a Work is under way (their ends do).
void HeldInput::handOn()
{
    if (m_handing || m_taking || m_works > 0 || ScriptHost::windowWaits())
        return;
    m_handing = true;
    while (!m_kept.empty() && m_works == 0 && !ScriptHost::windowWaits()) {
        QObject *window = m_kept.front().window;
        if (window && m_blocked.contains(window))
            break;
        Kept next = std::move(m_kept.front());
        m_kept.pop_front();
        handOnOne(next);
    }
    m_handing = false;
    if (m_kept.empty()) {
        m_blocked.clear();
        if (!m_taking)
            watch(false);
    }
}

void HeldInput::handOnOne(Kept &next)
{
    if (!next.receiver || (next.windowed && !next.window))
        return;
    // A shortcut acts as its key would now: not for an action, a shortcut
    // or a button that is disabled or hidden (the shortcut map passes them
    // by; their own events do not look).
    if (next.event->type() == QEvent::Shortcut) {
        for (const char *state : { "enabled", "visible" }) {
            const QVariant value = next.receiver->property(state);
            if (value.isValid() && !value.toBool())
                return;
        }
    }
    m_handingRun = next.run;
    m_handingLevel = QThread::currentThread()->loopLevel();
    CDataFile::setInputOfAPass(m_handingRun);
    QCoreApplication::sendEvent(next.receiver, next.event.get());
    m_handingRun = 0;
    CDataFile::setInputOfAPass(0);
}

bool HeldInput::eventFilter(QObject *watched, QEvent *event)
{
    if (m_handingRun != 0 && QThread::currentThread()->loopLevel() > m_handingLevel) {
        // The command the input runs shows the user something (a question,
        // a dialog): what it does after that is judged as of now.
        m_handingRun = 0;
        CDataFile::setInputOfAPass(0);
    }
    switch (event->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked: {
        // A window whose input was handed to it was not blocked then.
        if (!watched->isWindowType())
            break;
        const bool blocked = event->type() == QEvent::WindowBlocked;
        m_blocked.removeAll(watched);
        if (blocked)
            m_blocked.append(watched);
        else
            handOnLater();
        break;
    }
    default:
        if (!m_taking || QThread::currentThread()->loopLevel() != m_takingLevel)
            break;
        if (std::unique_ptr<QEvent> copy = copyOfInput(watched, event)) {
            Kept kept;
            kept.receiver = watched;
            // A shortcut comes of a key to the window that has the keyboard.
            if (watched->isWindowType())
                kept.window = watched;
            else
                kept.window = QGuiApplication::focusWindow();
            kept.windowed = kept.window != nullptr;
            kept.event = std::move(copy);
            if (m_kept.empty())
                ++m_lastRun;
            kept.run = m_lastRun;
            m_kept.push_back(std::move(kept));
            return true;
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}
