#include "heldinput.h"

#include "applog.h"
#include "cdatafile.h"
#include "scripthost.h"
#include "viewroles.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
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

bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

bool isPointer(QEvent::Type type)
{
    return isPress(type) || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
}

// The item an index shows, as it stays when the view is filled again and
// whatever its cells show by then: the record of a row of the grid or of a
// card, the values of a node of the tree and of the nodes above it, without
// their counts.
QVariant itemOf(const QModelIndex &index)
{
    if (!index.isValid())
        return QVariant();
    QVariantList shown;
    for (QModelIndex up = index; up.isValid(); up = up.parent())
        shown.prepend(up.data(ViewRoles::ShownItem));
    return shown;
}

} // namespace

// A class of its own so that the mark goes however the event handed on
// ends (an exception out of it too): left set, it refused every later
// command without a word.
class HeldInput::Handing
{
public:
    Handing(HeldInput *held, quint64 run)
        : m_held(held)
    {
        m_held->m_handingRun = run;
        m_held->m_handingLevel = QThread::currentThread()->loopLevel();
        CDataFile::setInputOfAPass(run);
    }
    ~Handing()
    {
        m_held->m_handingRun = 0;
        CDataFile::setInputOfAPass(0);
    }
    Handing(const Handing &) = delete;
    Handing &operator=(const Handing &) = delete;

private:
    HeldInput *m_held;
};

HeldInput::Aim HeldInput::aimAt(QObject *window, const QPoint &at)
{
    QWidget *top = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            top = widget;
            break;
        }
    }
    Aim aim;
    for (QWidget *under = top ? top->childAt(at) : nullptr; under && under != top;
         under = under->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(under->parentWidget());
        if (view && view->viewport() == under) {
            aim.view = view;
            aim.item = itemOf(view->indexAt(under->mapFrom(top, at)));
            break;
        }
    }
    return aim;
}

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
    {
        const QScopedValueRollback<bool> handing(m_handing, true);
        while (!m_kept.empty() && m_works == 0 && !ScriptHost::windowWaits()) {
            QObject *window = m_kept.front().window;
            if (window && m_blocked.contains(window))
                break;
            Kept next = std::move(m_kept.front());
            m_kept.pop_front();
            handOnOne(next);
        }
    }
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
    // A press aimed at an item acts on that item or not at all: the work
    // may have moved another under it (a refresh scrolls to the top).
    const QEvent::Type type = next.event->type();
    if (isPress(type)) {
        const auto *press = static_cast<const QMouseEvent *>(next.event.get());
        m_pointerDropped = aimAt(next.receiver, press->pos()) != next.aim;
        if (m_pointerDropped) {
            qCDebug(lcApp) << "a press held during the work is dropped: its item moved away";
            return;
        }
    } else if (m_pointerDropped && isPointer(type)) {
        if (type == QEvent::MouseButtonRelease
            && static_cast<const QMouseEvent *>(next.event.get())->buttons() == Qt::NoButton)
            m_pointerDropped = false;
        return;
    }
    const Handing handing(this, next.run);
    QCoreApplication::sendEvent(next.receiver, next.event.get());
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
            if (isPress(event->type()))
                kept.aim = aimAt(watched, static_cast<QMouseEvent *>(event)->pos());
            kept.event = std::move(copy);
            if (m_kept.empty())
                ++m_lastRun;
            // Only a pass of formulas holds the records: the input held by
            // another wait is carried out as it comes.
            kept.run = CDataFile::aPassRunsOnThisThread() ? m_lastRun : 0;
            m_kept.push_back(std::move(kept));
            return true;
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}
