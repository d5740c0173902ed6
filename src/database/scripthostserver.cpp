#include "scripthostserver.h"

#include "scriptwatchdog.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace ScriptHostProtocol;

// Results are sent in groups: at most this many, or as old.
constexpr quint32 resultsPerFrame = 512;
constexpr qint64 resultDelayNs = 2000000;
// Past the memory the runs may take, the address space the engine may
// reserve on top (its collector's blocks, the threads' stacks).
constexpr qint64 addressSlackBytes = qint64(512) * 1024 * 1024;
// Groups remembered for runs still to come; a group's runs come together.
constexpr size_t groupsKept = 64;
// The thread's processor time is read before a run only when it was last
// read longer ago than this: reading it is a system call, several times a
// quick run's cost, and only a run past its millisecond needs it.
constexpr qint64 cpuReadIntervalNs = 100000;

// What the engine reads from the system the first time it is asked (the
// time zone, the locale's forms, the random seed), read before the helper
// may no longer open files.
const char warmUpScript[] = "(function () { var d = new Date(0); d.toString();"
                            " d.toLocaleString(); d.getTimezoneOffset(); (1.5).toLocaleString();"
                            " 'a'.localeCompare('b'); 'A'.toLocaleLowerCase(); Math.random(); })()";

} // namespace

struct ScriptHostServer::RunOutcome
{
    ScriptResult first;
    ScriptResult second;
    bool hasSecond = false;
    quint8 flags = 0; // ResultFlag
    qint64 elapsedNs = 0; // the script's own time, without host calls
    // The first and second run's own time as their group's budget counts it.
    qint64 spentNs = 0;
    qint64 secondSpentNs = 0;
    qint64 endedNs = 0;
    // The engine is not to be used again: the helper ends after the result.
    bool endsHelper = false;
};

ScriptHostServer::ScriptHostServer(int fd, Shared *shared, qint64 memoryLimitBytes)
    : m_fd(fd)
    , m_shared(shared)
    , m_memoryLimit(memoryLimitBytes)
{
    // Handed to the installs' functions; never the engine's to collect.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    ::tzset();
    makeEngine();
    m_engine->evaluate(QLatin1String(warmUpScript));
    limitAddressSpace();
}

ScriptHostServer::~ScriptHostServer() = default;

void ScriptHostServer::clearSetters()
{
    m_lastSetter = nullptr;
    m_setters.clear();
}

void ScriptHostServer::makeEngine()
{
    clearSetters();
    m_runHooks.clear();
    m_global = QJSValue();
    m_watchdog = nullptr;
    m_engine.reset();
    m_engine = std::make_unique<QJSEngine>();
    m_watchdog = new ScriptWatchdog(m_engine.get());
    const qint64 resident = ScriptWatchdog::residentBytes();
    m_engineResident = resident;
    m_collectAtBytes = m_memoryLimit > 0 && resident > 0 ? resident + m_memoryLimit / 2 : 0;
    m_runsSinceMemoryLook = 0;
    if (m_memoryLimit > 0 && resident > 0)
        m_watchdog->setMemoryCeiling(resident + m_memoryLimit, m_memoryLimit);
    m_global = m_engine->globalObject();
}

void ScriptHostServer::limitAddressSpace()
{
    const qint64 reserved = ScriptWatchdog::virtualBytes();
    if (m_memoryLimit <= 0 || reserved <= 0)
        return;
    rlimit limit {};
    limit.rlim_cur = limit.rlim_max = rlim_t(reserved + m_memoryLimit + addressSlackBytes);
    ::setrlimit(RLIMIT_AS, &limit);
}

int ScriptHostServer::serve(const QString &sandbox)
{
    {
        QByteArray hello;
        Writer out(&hello);
        out.u8(Hello);
        out.i64(qint64(::getpid()));
        out.text(sandbox);
        if (!writeFrame(m_fd, hello))
            return 1;
    }
    while (!m_closed) {
        QByteArray frame;
        if (!m_queued.empty()) {
            frame = std::move(m_queued.front());
            m_queued.pop_front();
        } else if (!m_reader.next(&frame)) {
            // Nothing more to do for now: what was run goes out first.
            flushResults();
            if (!readMore(true))
                break;
            continue;
        }
        handle(frame);
    }
    flushResults();
    return 0;
}

bool ScriptHostServer::readMore(bool wait)
{
    pollfd poller { m_fd, POLLIN, 0 };
    const int polled = ::poll(&poller, 1, wait ? -1 : 0);
    if (polled < 0 && errno == EINTR)
        return true;
    if (polled <= 0)
        return polled == 0;
    if (!m_reader.feed(m_fd) || m_reader.broken()) {
        m_closed = true;
        return false;
    }
    return true;
}

void ScriptHostServer::handle(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    switch (quint8(frame.at(0))) {
    case Install: {
        Reader in(frame);
        in.u8();
        const QString script = in.text();
        if (!in.ok()) {
            m_closed = true;
            break;
        }
        install(script);
        break;
    }
    case Runs:
        runGroup(frame);
        break;
    default:
        m_closed = true;
        break;
    }
}

void ScriptHostServer::install(const QString &script)
{
    m_shared->startNs.store(monotonicNs());
    m_shared->seq.store(installSeq);
    m_watchdog->within(installLimitMs, [&] {
        QJSValue install = m_engine->evaluate(script);
        if (install.isCallable())
            install.callWithInstance(m_global, { m_engine->newQObject(this) });
    });
    m_shared->seq.store(0);
}

// A script function that sets the named globals from its arguments, each in
// its own try, made once per list of names: names set from outside would
// each be a new script string every time.
ScriptHostServer::Setter &ScriptHostServer::setterFor(const QVector<quint32> &names)
{
    // A pass sets the same names for every item.
    if (m_lastSetter && names == m_lastSetterNames)
        return *m_lastSetter;
    auto found = m_setters.find(names);
    if (found != m_setters.end()) {
        m_lastSetterNames = names;
        m_lastSetter = &found.value();
        return found.value();
    }
    if (m_setters.size() > 64)
        clearSetters();
    QString parameters;
    QString body;
    for (int k = 0; k < names.size(); ++k) {
        const QString parameter = QLatin1Char('v') + QString::number(k);
        parameters += (k > 0 ? QLatin1String(", ") : QLatin1String("")) + parameter;
        QString literal = QStringLiteral("\"");
        for (const QChar c : m_names.value(names.at(k))) {
            if (c.isLetterOrNumber() && c.unicode() < 128)
                literal += c;
            else
                literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        literal += QLatin1Char('"');
        body += QStringLiteral("try { this[%1] = %2; } catch (e) {}\n").arg(literal, parameter);
    }
    Setter setter;
    setter.function = m_engine->evaluate(QLatin1String("(function (") + parameters
                                         + QLatin1String(") {\n") + body + QLatin1String("})"));
    if (!setter.function.isCallable())
        setter.function = QJSValue();
    for (int k = 0; k < names.size(); ++k)
        setter.arguments.append(QJSValue());
    m_lastSetterNames = names;
    m_lastSetter = &m_setters.insert(names, setter).value();
    return *m_lastSetter;
}

ScriptHostServer::Group &ScriptHostServer::group(quint32 id)
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (it->id == id)
            return *it;
    }
    Group added;
    added.id = id;
    m_groups.push_back(added);
    return m_groups.back();
}

bool ScriptHostServer::readRun(Reader &in, RunRequest *run)
{
    run->seq = in.u32();
    const quint32 scriptId = in.u32();
    if (in.u8() != 0)
        m_scripts.insert(scriptId, in.text());
    run->limitMs = in.i32();
    run->reads = in.u8();
    run->flags = in.u8();
    run->dbTotal = (run->flags & HasDbTotal) ? in.i32() : 0;
    run->wholeMs = (run->flags & HasWholeLimit) ? in.i32() : 0;
    run->wholeEndNs = (run->flags & HasWholeLimit) ? in.i64() : 0;
    const quint16 globals = in.u16();
    if (m_globalNames.size() != globals) {
        m_globalNames.resize(globals);
        m_globalValues.resize(globals);
    }
    for (int k = 0; k < globals && in.ok(); ++k) {
        const quint32 name = in.u32();
        if (in.u8() != 0)
            m_names.insert(name, in.text());
        m_globalNames[k] = name;
        in.value(&m_globalValues[k]);
    }
    run->script = m_scripts.value(scriptId);
    return in.ok();
}

void ScriptHostServer::runGroup(const QByteArray &frame)
{
    Reader in(frame);
    in.u8();
    const quint32 groupId = in.u32();
    const qint64 budgetNs = in.i64();
    const qint64 countedNs = in.i64();
    const quint32 count = in.u32();
    if (!in.ok()) {
        m_closed = true;
        return;
    }
    // Groups nested in a host call's answer come and go within it; the
    // oldest are forgotten only between top-level frames, so that no group
    // in use goes.
    if (m_groupDepth == 0) {
        while (m_groups.size() > groupsKept)
            m_groups.pop_front();
    }
    ++m_groupDepth;
    m_openGroups.push_back(groupId);
    Group &runs = group(groupId);
    // The group's own count goes on from frame to frame: what the program
    // counted when it sent this one does not hold the time of the runs it
    // had sent before.
    runs.budgetNs = std::max<qint64>(0, budgetNs);
    runs.countedNs = std::max(runs.countedNs, countedNs);
    for (quint32 i = 0; i < count && !m_closed; ++i) {
        RunRequest run;
        if (!readRun(in, &run)) {
            m_closed = true;
            break;
        }
        RunOutcome outcome;
        runOne(run, runs, &outcome);
        addResult(run, outcome);
        if (outcome.endsHelper) {
            flushResults();
            m_closed = true;
            break;
        }
        if (m_groupDepth == 1)
            collectGarbageIfHeavy(outcome);
        if (m_resultCount >= resultsPerFrame || m_results.size() >= resultFrameBytes)
            flushResults();
    }
    m_openGroups.pop_back();
    --m_groupDepth;
}

// What earlier runs left behind (a long text handed to each) counts against
// the memory of the runs after them until the engine collects it, which it
// may put off past the memory a run may use: a run that made no more than
// garbage was then stopped for what others made. Between runs, past half of
// that memory, the engine collects it, and what it freed goes back to the
// system, which the memory is read from. A collection goes through all that
// the scripts keep, whatever it frees: the next one waits until the helper
// has grown again, by half of the room this one left and at least a
// sixteenth of the memory, so a heap that stays is not gone through again
// for nothing. Quick runs make little, and are looked at together.
void ScriptHostServer::collectGarbageIfHeavy(const RunOutcome &outcome)
{
    constexpr qint64 quickRunNs = 50000;
    constexpr int quickRunsPerLook = 64;
    if (m_collectAtBytes <= 0 || !m_engine)
        return;
    if (outcome.elapsedNs < quickRunNs && ++m_runsSinceMemoryLook < quickRunsPerLook)
        return;
    m_runsSinceMemoryLook = 0;
    if (ScriptWatchdog::residentBytes() <= m_collectAtBytes)
        return;
    m_engine->collectGarbage();
    ::malloc_trim(0);
    m_shared->collections.fetch_add(1, std::memory_order_relaxed);
    const qint64 left = ScriptWatchdog::residentBytes();
    const qint64 room = m_engineResident + m_memoryLimit - left;
    const qint64 half = m_engineResident + m_memoryLimit / 2;
    const qint64 grown = left + std::max(room / 2, m_memoryLimit / 16);
    // While the scripts keep less than half, the next run starts within that
    // half, as it did before the first collection.
    m_collectAtBytes = left < half ? std::min(grown, half) : grown;
}

bool ScriptHostServer::ofOpenGroup(const QByteArray &frame) const
{
    Reader in(frame);
    in.u8();
    const quint32 groupId = in.u32();
    return in.ok()
        && std::find(m_openGroups.begin(), m_openGroups.end(), groupId) != m_openGroups.end();
}

void ScriptHostServer::setGlobals(const RunRequest &run)
{
    Setter &setter = setterFor(m_globalNames);
    for (int k = 0; k < m_globalNames.size(); ++k)
        setter.arguments[k] = toScriptValue(m_globalValues.at(k), m_engine.get());
    if (setter.function.isCallable()) {
        setter.function.callWithInstance(m_global, setter.arguments);
    } else {
        for (int k = 0; k < m_globalNames.size(); ++k)
            m_global.setProperty(m_names.value(m_globalNames.at(k)), setter.arguments.at(k));
    }
    for (QJSValue &value : setter.arguments)
        value = QJSValue();
    if (run.flags & HasDbTotal)
        m_global.setProperty(QStringLiteral("db_total"), run.dbTotal);
    for (QJSValue &hook : m_runHooks)
        hook.call();
}

qint64 ScriptHostServer::cpuAt(qint64 nowNs, bool fresh)
{
    if (fresh || nowNs - m_cpuReadAtNs >= cpuReadIntervalNs) {
        m_cpuNs = threadCpuNs();
        m_cpuReadAtNs = nowNs;
    }
    return m_cpuNs;
}

qint64 ScriptHostServer::spentOf(Group &runs) const
{
    const quint64 counted = m_shared->counted.load();
    if (quint32(counted >> 32) == runs.id)
        runs.countedNs = std::max<qint64>(runs.countedNs, qint64(counted & 0xffffffffu) * 1000000);
    return std::max(runs.chargedNs, runs.countedNs);
}

void ScriptHostServer::runOne(const RunRequest &run, Group &runs, RunOutcome *outcome)
{
    if (runs.ended || m_shared->endedGroup.load() == runs.id) {
        runs.ended = true;
        outcome->flags |= GroupEnded;
        outcome->endedNs = monotonicNs();
        return;
    }
    // Results wait at most resultDelayNs before a run that may be long.
    if (m_resultCount > 0 && monotonicNs() - m_firstResultNs > resultDelayNs)
        flushResults();
    const qint64 started = monotonicNs();
    // What is left of the group's budget bounds the run's whole time, its
    // calls included, as the program counts it: the run is stopped there
    // with the time-limit error naming what was left.
    ScriptWatchdog::Whole budgetWhole;
    const auto limitFor = [&](quint8 limitedFlag, quint8 skippedFlag, int *limit) {
        *limit = run.limitMs;
        budgetWhole = ScriptWatchdog::Whole();
        if (runs.budgetNs <= 0)
            return true;
        const qint64 leftMs = (runs.budgetNs - spentOf(runs)) / 1000000;
        if (leftMs <= 0) {
            outcome->flags |= skippedFlag;
            return false;
        }
        if (leftMs < run.limitMs) {
            *limit = int(leftMs);
            budgetWhole = { monotonicNs() + leftMs * 1000000, int(leftMs) };
            outcome->flags |= limitedFlag;
        }
        return true;
    };
    // The run's own time by the clock is its script's, for its limit. For
    // the budget, a run that finished spent its processor time and its
    // calls' waits (a pause the system makes in it is not its): within its
    // millisecond by the clock, it is within it by any count. One that did
    // not finish spent all the time it ran. Each run costs the group what
    // that passes its own allowance, and nothing pays for another's; a run
    // cut short by what was left of the budget has spent the rest of it.
    const auto spend = [&](qint64 ns, qint64 wholeNs, qint64 cpuStartedNs,
                           const ScriptResult &result, quint8 limitedFlag) {
        outcome->elapsedNs += ns;
        const bool finished = result.outcome == int(ScriptWatchdog::Outcome::Finished);
        qint64 spent = wholeNs;
        if (finished) {
            spent = ns + m_callNs;
            if (ns > BudgetClock::freeRunNs) {
                const qint64 cpuNs = cpuAt(monotonicNs(), true) - cpuStartedNs - m_callCpuNs;
                spent = qBound<qint64>(0, cpuNs, ns) + m_callNs;
            }
        }
        if (runs.budgetNs > 0) {
            runs.chargedNs += BudgetClock::charge(spent, finished);
            if ((outcome->flags & limitedFlag)
                && result.outcome == int(ScriptWatchdog::Outcome::Stopped))
                runs.chargedNs = std::max(runs.chargedNs, runs.budgetNs);
        }
        return spent;
    };
    // The whole time the run has, of its own and of the budget: the sooner.
    const auto boundWhole = [&](const ScriptWatchdog::Whole &outer) {
        ScriptWatchdog::Whole whole = outer;
        if (run.wholeMs > 0 && (whole.deadlineNs == 0 || run.wholeEndNs < whole.deadlineNs))
            whole = { run.wholeEndNs, run.wholeMs };
        if (budgetWhole.deadlineNs > 0
            && (whole.deadlineNs == 0 || budgetWhole.deadlineNs < whole.deadlineNs))
            whole = budgetWhole;
        m_watchdog->setWhole(whole);
    };
    bool settingStopped = false;
    const std::function<void()> before = [&] {
        setGlobals(run);
        settingStopped = m_engine->isInterrupted();
    };
    // A run nested in a host call gives the page back to the run it was
    // called from, and its calls' time to that run's.
    const quint32 outerSeq = m_shared->seq.load();
    const qint64 outerStartNs = m_shared->startNs.load();
    const qint64 outerCallNs = m_callNs;
    const qint64 outerCallCpuNs = m_callCpuNs;
    m_callNs = 0;
    m_callCpuNs = 0;
    // A bounded whole time ends when the program said, or with the outer
    // run's, if that is sooner.
    const ScriptWatchdog::Whole outerWhole = m_watchdog->whole();
    int limit = 0;
    qint64 ended = started;
    if (limitFor(BudgetLimited, Skipped, &limit)) {
        boundWhole(outerWhole);
        m_shared->startNs.store(started);
        m_shared->seq.store(run.seq);
        const qint64 cpuStarted = cpuAt(started, false);
        outcome->first = (run.flags & Compile)
            ? m_watchdog->runAndRead(run.script, limit, run.reads, &before)
            : m_watchdog->evaluateAndRead(run.script, limit, run.reads, &before);
        ended = monotonicNs();
        outcome->spentNs = spend(ended - started - m_callNs, ended - started, cpuStarted,
                                 outcome->first, BudgetLimited);
        if ((run.flags & TextRunAfter)
            && outcome->first.outcome == int(ScriptWatchdog::Outcome::Finished)) {
            outcome->hasSecond = true;
            outcome->flags |= HasSecond;
            const qint64 secondStarted = ended;
            m_callNs = 0;
            m_callCpuNs = 0;
            if (limitFor(SecondBudgetLimited, SecondSkipped, &limit)) {
                boundWhole(outerWhole);
                m_shared->startNs.store(secondStarted);
                const qint64 cpuStarted = cpuAt(secondStarted, false);
                outcome->second = m_watchdog->runAndRead(run.script, limit,
                                                         ScriptWatchdog::ReadTextUnlessNumber);
                ended = monotonicNs();
                outcome->secondSpentNs
                    = spend(ended - secondStarted - m_callNs, ended - secondStarted, cpuStarted,
                            outcome->second, SecondBudgetLimited);
            }
        }
        // The seq goes back first: the program reads the seq, then the
        // start, and a start older than the seq it read would make the run
        // it saw look overdue. Between runs the start is not read.
        m_shared->seq.store(outerSeq);
        if (outerSeq != 0)
            m_shared->startNs.store(outerStartNs);
    }
    m_callNs = outerCallNs;
    m_callCpuNs = outerCallCpuNs;
    m_watchdog->setWhole(outerWhole);
    outcome->endedNs = ended;
    if (settingStopped)
        outcome->flags |= SettingStopped;
    settle(run, runs, outcome);
}

// What a run's outcome means for its group and for this helper.
void ScriptHostServer::settle(const RunRequest &run, Group &runs, RunOutcome *outcome)
{
    const bool settingStopped = outcome->flags & SettingStopped;
    const int firstOutcome = outcome->first.outcome;
    const bool failed = firstOutcome != int(ScriptWatchdog::Outcome::Finished);
    if (((run.flags & (EndsGroupIfFailed | EndsGroupIfNaN)) && failed)
        || ((run.flags & EndsGroupIfNaN) && std::isnan(outcome->first.number)))
        runs.ended = true;
    // A broken engine (an allocation failed in it), one holding more than it
    // may, or one where a script left code that every run's globals meet, is
    // not used again: the program gets the result, then the helper ends and
    // gives its memory back.
    const bool tooMuch = firstOutcome == int(ScriptWatchdog::Outcome::TooMuchMemory)
        || outcome->second.outcome == int(ScriptWatchdog::Outcome::TooMuchMemory);
    const bool poisoned = (run.flags & FreshEngineAfterStoppedSetting) && settingStopped
        && firstOutcome == int(ScriptWatchdog::Outcome::Stopped);
    outcome->endsHelper = m_watchdog->isBroken() || tooMuch || poisoned;
}

void ScriptHostServer::addResult(const RunRequest &run, const RunOutcome &outcome)
{
    if (m_resultCount == 0) {
        // Room for the message's type and count, written when it goes.
        m_results.resize(5);
        m_firstResultNs = outcome.endedNs;
    }
    Writer out(&m_results);
    out.u32(run.seq);
    out.u8(outcome.flags | (outcome.endsHelper ? HelperEnds : 0));
    out.i64(outcome.elapsedNs);
    out.i64(outcome.spentNs);
    out.i64(outcome.secondSpentNs);
    writeResult(out, outcome.first);
    if (outcome.hasSecond)
        writeResult(out, outcome.second);
    ++m_resultCount;
}

void ScriptHostServer::flushResults()
{
    if (m_resultCount == 0)
        return;
    m_results[0] = char(Results);
    std::memcpy(m_results.data() + 1, &m_resultCount, sizeof m_resultCount);
    m_resultCount = 0;
    // Kept for the next results: its storage is reused.
    const bool sent = writeFrame(m_fd, m_results);
    m_results.resize(0);
    if (!sent)
        m_closed = true;
}

void ScriptHostServer::onRun(const QJSValue &function)
{
    if (function.isCallable())
        m_runHooks.append(function);
}

QJSValue ScriptHostServer::call(const QString &name, const QJSValue &arguments)
{
    return hostCall(name, arguments, false);
}

QJSValue ScriptHostServer::callWithData(const QString &name, const QJSValue &arguments)
{
    return hostCall(name, arguments, true);
}

QJSValue ScriptHostServer::hostCall(const QString &name, const QJSValue &arguments, bool withData)
{
    flushResults();
    QByteArray frame;
    Writer out(&frame);
    const quint32 count
        = arguments.isArray() ? arguments.property(QStringLiteral("length")).toUInt() : 0;
    out.u8(Call);
    out.text(name);
    out.u16(quint16(qMin<quint32>(count, 64)));
    // Within the calling run's limit: reading plain data may run its code.
    for (quint32 i = 0; i < count && i < 64 && frame.size() <= int(maxHelperFrameBytes); ++i)
        out.value(fromScriptValue(arguments.property(i), withData));
    if (frame.size() > int(maxHelperFrameBytes)) {
        m_engine->throwError(QJSValue::RangeError,
                             QStringLiteral("the arguments of a call are longer than %1 bytes")
                                 .arg(maxHelperFrameBytes));
        return QJSValue();
    }
    // The program's time is not the run's: from when the script waits here
    // to when the program gave its answer, by the same two instants on both
    // ends, so that the program's watch of the run and this one's agree
    // however many calls it makes.
    const qint64 called = monotonicNs();
    const qint64 calledCpu = cpuAt(called, true);
    const ScriptWatchdog::Paused paused = m_watchdog->pause(called);
    out.i64(called);
    if (!writeFrame(m_fd, frame)) {
        m_closed = true;
        m_watchdog->resume(paused);
        return QJSValue();
    }
    qint64 answered = 0;
    const QJSValue answer = awaitReturn(&answered);
    answered = qBound(called, answered, monotonicNs());
    m_callNs += answered - called;
    m_callCpuNs += cpuAt(monotonicNs(), true) - calledCpu;
    m_watchdog->resume(paused, answered);
    return answer;
}

QJSValue ScriptHostServer::awaitReturn(qint64 *answeredNs)
{
    *answeredNs = 0;
    for (;;) {
        QByteArray reply;
        while (m_reader.next(&reply)) {
            if (!reply.isEmpty() && quint8(reply.at(0)) == Return) {
                Reader in(reply);
                in.u8();
                Value value;
                if (!in.value(&value)) {
                    m_closed = true;
                    return QJSValue();
                }
                const qint64 answered = in.i64();
                if (in.ok())
                    *answeredNs = answered;
                return toScriptValue(value, m_engine.get());
            }
            if (!reply.isEmpty() && quint8(reply.at(0)) == Runs && !ofOpenGroup(reply)) {
                // The program runs another script while it answers: a
                // nested run in this engine, whose results go out at once.
                // (More runs of a group under way were sent ahead: they
                // run after the runs before them, as they would have.)
                runGroup(reply);
                flushResults();
                if (m_closed)
                    return QJSValue();
                continue;
            }
            m_queued.push_back(reply);
        }
        if (!readMore(true) || m_closed)
            return QJSValue();
    }
}
