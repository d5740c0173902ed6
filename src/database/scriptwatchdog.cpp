#include "scriptwatchdog.h"
#include "databaselog.h"

#include <QDebug>
#include <QJSEngine>

ScriptWatchdog *ScriptWatchdog::forEngine(QJSEngine *engine)
{
    if (!engine)
        return nullptr;
    auto *watchdog = engine->findChild<ScriptWatchdog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!watchdog)
        watchdog = new ScriptWatchdog(engine);
    return watchdog;
}

ScriptWatchdog::ScriptWatchdog(QJSEngine *engine)
    : QObject(engine)
    , m_engine(engine)
{
    m_thread = std::thread([this] { watch(); });
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_armed = false;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString ScriptWatchdog::stoppedMessage(int timeoutMs)
{
    return QStringLiteral("the script was stopped after running for %1 ms").arg(timeoutMs);
}

QJSValue ScriptWatchdog::evaluate(const QString &script, int timeoutMs, bool *stopped)
{
    if (stopped)
        *stopped = false;
    if (m_stoppedScripts.contains(script)) {
        if (stopped)
            *stopped = true;
        return m_engine->newErrorObject(QJSValue::GenericError, stoppedMessage(timeoutMs));
    }

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        m_armed = true;
        m_fired = false;
    }
    m_wake.notify_all();

    QJSValue result = m_engine->evaluate(script, QString(), 1);

    bool fired = false;
    {
        // Once disarmed under the lock, the thread cannot interrupt this run
        // any more, so clearing the flag below cannot be undone by it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        fired = m_fired;
        m_fired = false;
    }
    if (fired)
        m_engine->setInterrupted(false);
    // A run that ended on its own just as the limit passed keeps its result.
    if (!fired || !result.isError())
        return result;

    m_stoppedScripts.insert(script);
    qCWarning(lcDatabase) << "Script stopped by the watchdog after" << timeoutMs << "ms";
    if (stopped)
        *stopped = true;
    return m_engine->newErrorObject(QJSValue::GenericError, stoppedMessage(timeoutMs));
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_wake.wait(lock);
            continue;
        }
        const auto deadline = m_deadline;
        m_wake.wait_until(lock, deadline);
        if (m_armed && !m_quit && std::chrono::steady_clock::now() >= m_deadline) {
            m_armed = false;
            m_fired = true;
            m_engine->setInterrupted(true);
        }
    }
}
