#include "scriptwatchdog.h"
#include "databaselog.h"
#include "scriptshape.h"

#include <QJSEngine>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

// m_deadline once the thread has interrupted the run.
constexpr std::int64_t firedMark = -1;
// Compiled scripts kept per engine; a database whose every item has its own
// script must not grow the cache without bound.
constexpr int maxCompiledScripts = 4096;
// Runs of a script evaluated as text before it is compiled.
constexpr int textRunsBeforeCompiling = 2;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ScriptWatchdog::ScriptWatchdog(QJSEngine *engine)
    : QObject(engine)
    , m_engine(engine)
{
    m_global = engine->globalObject();
    // Kept from the start: a script may replace the global "Function".
    m_functionConstructor = m_global.property(QStringLiteral("Function"));
    m_thread = std::thread([this] { watch(); });
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString ScriptWatchdog::stoppedMessage(int timeoutMs)
{
    return QStringLiteral("the script was stopped after running for %1 ms").arg(timeoutMs);
}

QString ScriptWatchdog::outOfMemoryMessage()
{
    return QStringLiteral("RangeError: the script ran out of memory");
}

QString ScriptWatchdog::tooMuchMemoryMessage(qint64 bytes)
{
    return QStringLiteral("the script used more than %1 MB of memory")
        .arg(double(bytes) / (1024 * 1024), 0, 'f', 0);
}

void ScriptWatchdog::setMemoryCeiling(qint64 bytes, qint64 allowed)
{
    m_memoryAllowed = allowed;
    if (m_memoryCeiling.exchange(bytes) == bytes)
        return;
    // A thread asleep until a far deadline starts sampling now.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_one();
}

namespace {

// Field (0: size, 1: resident) of /proc/self/statm in bytes; 0 when it
// cannot be read. Plain system calls: the watchdog's thread samples it while
// a run goes on, and must not allocate in the meantime. The file is opened
// once and read again from its start each time, so that a process that may
// no longer open files (the script helper) still reads it.
int statmDescriptor()
{
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    return fd;
}

qint64 statmBytes(int field)
{
    const int fd = statmDescriptor();
    if (fd < 0)
        return 0;
    char buffer[128];
    const ssize_t size = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (size <= 0)
        return 0;
    buffer[size] = 0;
    // "size resident shared ...", in pages.
    const char *p = buffer;
    for (int skip = 0; skip < field; ++skip) {
        while (*p && *p != ' ')
            ++p;
        if (*p)
            ++p;
    }
    qint64 pages = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        pages = pages * 10 + (*p - '0');
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages * qint64(pageSize > 0 ? pageSize : 4096);
}

} // namespace

qint64 ScriptWatchdog::residentBytes()
{
    return statmBytes(1);
}

qint64 ScriptWatchdog::virtualBytes()
{
    return statmBytes(0);
}

int ScriptWatchdog::memoryFiguresDescriptor()
{
    return statmDescriptor();
}

template<typename Body>
QJSValue ScriptWatchdog::guarded(int timeoutMs, Outcome *outcome, int reads, ScriptResult *read,
                                 bool isWork, Body body)
{
    Outcome how = Outcome::Finished;
    QJSValue result;
    int stoppedMs = timeoutMs;
    // Work gives no result worth keeping, and reading an object result ran
    // its own code: a limit passing then counts against the run even
    // though the script itself had ended.
    bool ranResultCode = isWork;
    if (!m_broken && m_deadline.load() == firedMark) {
        // The run this one is nested in was stopped: nothing more runs.
        how = Outcome::Stopped;
        result = m_engine->newErrorObject(QJSValue::GenericError, stoppedMessage(timeoutMs));
    } else if (!m_broken) {
        const std::int64_t outer = arm(timeoutMs);
        try {
            result = body();
            if (read) {
                read->isError = result.isError();
                ranResultCode = ranResultCode || result.isObject();
                if (reads & ReadNumber)
                    read->number = result.toNumber();
                if ((reads & ReadText) || read->isError
                    || ((reads & ReadTextUnlessNumber) && !result.isNumber()))
                    read->text = result.toString();
            }
        } catch (const std::bad_alloc &) {
            // Nothing of the engine may be touched any more, not even to
            // make an error object.
            m_broken = true;
            result = QJSValue();
        }
        const Fired fired = disarm(outer);
        // Stopped at the end of its whole time rather than its own limit:
        // the message names that bound.
        if (fired == Fired::Time && m_whole.deadlineNs > 0 && nowNs() >= m_whole.deadlineNs)
            stoppedMs = m_whole.ms;
        if (m_broken) {
            qCWarning(lcDatabase) << "a script ran out of memory; its engine is replaced";
        } else if (fired == Fired::Memory) {
            how = Outcome::TooMuchMemory;
            qCDebug(lcDatabase) << "script stopped by the watchdog at" << m_memoryCeiling.load()
                                << "bytes";
            result = m_engine->newErrorObject(QJSValue::RangeError,
                                              tooMuchMemoryMessage(m_memoryAllowed));
        } else if (fired == Fired::Time && (result.isError() || ranResultCode)) {
            // A run that ended on its own just as the limit passed keeps its
            // result.
            how = Outcome::Stopped;
            qCDebug(lcDatabase) << "script stopped by the watchdog after" << stoppedMs << "ms";
            result = m_engine->newErrorObject(QJSValue::GenericError, stoppedMessage(stoppedMs));
        }
    }
    if (m_broken) {
        how = Outcome::OutOfMemory;
        result = QJSValue(outOfMemoryMessage());
    }
    if (outcome)
        *outcome = how;
    if (read) {
        read->outcome = int(how);
        // Moved, not copied: a copy of an engine's value takes a slot of
        // the engine's own.
        read->value = std::move(result);
        result = QJSValue();
        if (how != Outcome::Finished) {
            // Made here: the error object's own toString may be a script's.
            read->isError = true;
            read->number = std::nan("");
            switch (how) {
            case Outcome::Stopped:
                read->text = QLatin1String("Error: ") + stoppedMessage(stoppedMs);
                break;
            case Outcome::TooMuchMemory:
                read->text = QLatin1String("RangeError: ") + tooMuchMemoryMessage(m_memoryAllowed);
                break;
            default:
                read->text = outOfMemoryMessage();
                break;
            }
        }
    }
    return result;
}

QJSValue ScriptWatchdog::evaluate(const QString &script, int timeoutMs, Outcome *outcome)
{
    return guarded(timeoutMs, outcome, ReadNothing, nullptr, false,
                   [&] { return m_engine->evaluate(script, QString(), 1); });
}

ScriptResult ScriptWatchdog::evaluateAndRead(const QString &script, int timeoutMs, int reads,
                                             const std::function<void()> *before)
{
    ScriptResult read;
    guarded(timeoutMs, nullptr, reads, &read, false, [&] {
        if (before)
            (*before)();
        return m_engine->evaluate(script, QString(), 1);
    });
    return read;
}

QJSValue ScriptWatchdog::run(const QString &script, int timeoutMs, Outcome *outcome)
{
    return runBody(script, timeoutMs, outcome, ReadNothing, nullptr, nullptr);
}

ScriptResult ScriptWatchdog::runAndRead(const QString &script, int timeoutMs, int reads,
                                        const std::function<void()> *before)
{
    ScriptResult read;
    runBody(script, timeoutMs, nullptr, reads, &read, before);
    return read;
}

ScriptResult ScriptWatchdog::within(int timeoutMs, const std::function<void()> &body)
{
    ScriptResult read;
    guarded(timeoutMs, nullptr, ReadNothing, &read, true, [&] {
        body();
        return QJSValue();
    });
    return read;
}

QJSValue ScriptWatchdog::runBody(const QString &script, int timeoutMs, Outcome *outcome, int reads,
                                 ScriptResult *read, const std::function<void()> *before)
{
    QJSValue function;
    if (!m_broken) {
        try {
            function = compiled(script);
        } catch (const std::bad_alloc &) {
            m_broken = true;
            qCWarning(lcDatabase) << "a script could not be compiled: out of memory";
        }
    }
    if (!function.isCallable()) {
        return guarded(timeoutMs, outcome, reads, read, false, [&] {
            if (before)
                (*before)();
            return m_engine->evaluate(script, QString(), 1);
        });
    }
    return guarded(timeoutMs, outcome, reads, read, false, [&] {
        if (before)
            (*before)();
        return function.callWithInstance(m_global);
    });
}

QJSValue ScriptWatchdog::compiled(const QString &script)
{
    // The same characters in memory are the same script: the last one is
    // held, so its text cannot change under it (a change would detach).
    if (!m_lastScript.isNull() && script.constData() == m_lastScript.constData()
        && script.size() == m_lastScript.size())
        return m_lastCompiled;
    const auto found = m_compiled.constFind(script);
    if (found != m_compiled.constEnd()) {
        m_lastScript = script;
        m_lastCompiled = found.value();
        return found.value();
    }
    // Checking and compiling costs a few evaluations; a script that only
    // one item runs (twice in number mode) is cheaper evaluated as text.
    if (m_seen.size() >= maxCompiledScripts)
        m_seen.clear();
    int &seen = m_seen[script];
    if (++seen <= textRunsBeforeCompiling)
        return QJSValue();
    m_seen.remove(script);
    if (m_compiled.size() >= maxCompiledScripts)
        m_compiled.clear();
    m_lastScript = QString();
    m_lastCompiled = QJSValue();

    // The Function constructor only compiles: it runs nothing, and its body
    // cannot close the function early.
    const auto builds = [this](const QString &body) {
        const QJSValue f = m_functionConstructor.callAsConstructor({ QJSValue(body) });
        return !f.isError() && f.isCallable();
    };
    QJSValue function;
    const ScriptShape shape = scriptShape(script);
    // Each part compiling on its own means its brackets balance, so the
    // expression inside "return (...)" is the whole final statement.
    if (shape.usable && builds(script) && builds(shape.expression)
        && builds(QLatin1String("return (\n") + shape.expression + QLatin1String("\n)"))
        && (shape.statements.isEmpty() || builds(shape.statements))) {
        if (shape.declaresVars)
            m_engine->evaluate(shape.varDeclarations());
        function = m_engine->evaluate(shape.functionSource());
        if (function.isError() || !function.isCallable())
            function = QJSValue();
    }
    m_compiled.insert(script, function);
    return function;
}

ScriptWatchdog::Paused ScriptWatchdog::pause(std::int64_t atNs)
{
    Paused paused;
    const std::int64_t deadline = m_deadline.exchange(0);
    if (deadline == firedMark) {
        // Interrupted already: it stays so, and runs nested meanwhile end at
        // once.
        m_deadline.store(firedMark);
    } else if (deadline > 0) {
        paused.armed = true;
        paused.leftNs = std::max<std::int64_t>(0, deadline - (atNs > 0 ? atNs : nowNs()));
    }
    return paused;
}

void ScriptWatchdog::resume(const Paused &paused, std::int64_t fromNs)
{
    if (!paused.armed || m_deadline.load() != 0)
        return;
    std::int64_t deadline = (fromNs > 0 ? fromNs : nowNs()) + paused.leftNs;
    // The wait does not move the end of the whole time.
    if (m_whole.deadlineNs > 0)
        deadline = std::min(deadline, m_whole.deadlineNs);
    if (deadline <= nowNs()) {
        // Past it already: the script does not go on a moment longer, not
        // even until the thread wakes.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline.store(firedMark);
        m_engine->setInterrupted(true);
        return;
    }
    setDeadline(deadline);
}

std::int64_t ScriptWatchdog::arm(int timeoutMs)
{
    // A run nested in another ends by the sooner of the two limits.
    const std::int64_t outer = m_deadline.load();
    std::int64_t deadline = nowNs() + std::int64_t(qMax(0, timeoutMs)) * 1000000;
    if (outer > 0 && outer < deadline)
        deadline = outer;
    if (m_whole.deadlineNs > 0 && m_whole.deadlineNs < deadline)
        deadline = m_whole.deadlineNs;
    setDeadline(deadline);
    return outer;
}

void ScriptWatchdog::setDeadline(std::int64_t deadline)
{
    m_deadline.store(deadline);
    // The common case, a thread asleep until an earlier deadline, needs no
    // wake-up: it finds the later deadline when it wakes.
    const std::int64_t sleepingUntil = m_sleepingUntil.load();
    if (m_idle.load() || (sleepingUntil != 0 && deadline < sleepingUntil)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.notify_one();
    }
}

ScriptWatchdog::Fired ScriptWatchdog::disarm(std::int64_t outer)
{
    if (m_deadline.exchange(0) != firedMark) {
        if (outer > 0)
            setDeadline(outer);
        return Fired::No;
    }
    // The thread raises the flag under the lock; taking it makes sure the
    // flag is up before it is cleared here.
    std::lock_guard<std::mutex> lock(m_mutex);
    const Fired fired = m_memoryFired.exchange(false) ? Fired::Memory : Fired::Time;
    if (fired == Fired::Time && outer > 0 && outer <= nowNs()) {
        // The outer run's own limit has passed as well: it stays
        // interrupted and ends as stopped.
        m_deadline.store(firedMark);
        return fired;
    }
    m_engine->setInterrupted(false);
    if (outer > 0) {
        // Stored under the lock, where the thread cannot be between its
        // look at the deadline and its wait.
        m_deadline.store(outer);
        m_wake.notify_one();
    }
    return fired;
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        std::int64_t deadline = m_deadline.load();
        if (deadline == 0 || deadline == firedMark) {
            m_idle.store(true);
            // Checked again after announcing the idle state: either this
            // sees a new deadline or the arming side sees m_idle and wakes
            // the thread.
            deadline = m_deadline.load();
            if ((deadline == 0 || deadline == firedMark) && !m_quit)
                m_wake.wait(lock);
            m_idle.store(false);
            continue;
        }
        const qint64 ceiling = m_memoryCeiling.load();
        if (ceiling > 0 && residentBytes() > ceiling) {
            if (m_deadline.compare_exchange_strong(deadline, firedMark)) {
                m_memoryFired.store(true);
                m_engine->setInterrupted(true);
            }
            continue;
        }
        const std::int64_t now = nowNs();
        if (now >= deadline) {
            if (m_deadline.compare_exchange_strong(deadline, firedMark))
                m_engine->setInterrupted(true);
            continue;
        }
        // With a memory ceiling the thread wakes to sample the memory.
        const std::int64_t wakeAt = ceiling > 0
            ? std::min<std::int64_t>(deadline, now + memorySampleMs * 1000000LL)
            : deadline;
        m_sleepingUntil.store(wakeAt);
        if (m_deadline.load() == deadline && !m_quit) {
            m_wake.wait_until(lock,
                              std::chrono::steady_clock::time_point(
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::nanoseconds(wakeAt))));
        }
        m_sleepingUntil.store(0);
    }
}
