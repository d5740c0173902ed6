#include "scripthostserver.h"

#include "scriptnumber.h"
#include "scriptwatchdog.h"

#include <QDateTime>
#include <QJSEngine>
#include <QQmlEngine>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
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

void writeResult(Writer &out, const ScriptResult &result)
{
    out.u8(quint8(result.outcome));
    out.u8(quint8(result.isError));
    out.f64(result.number);
    out.text(result.text);
    // The value as Writer::value writes it, without a Value between.
    const QJSValue &v = result.value;
    if (result.outcome != int(ScriptWatchdog::Outcome::Finished) || v.isUndefined()) {
        out.u8(Value::Undefined);
    } else if (v.isNull()) {
        out.u8(Value::Null);
    } else if (v.isBool()) {
        out.u8(Value::Bool);
        out.f64(v.toBool() ? 1 : 0);
    } else if (v.isNumber()) {
        out.u8(Value::Number);
        out.f64(v.toNumber());
    } else if (v.isString()) {
        out.u8(Value::String);
        out.text(v.toString());
    } else {
        out.u8(Value::Object);
        out.text(QString());
    }
}

} // namespace

ScriptHostServer::ScriptHostServer(int fd, Shared *shared, qint64 memoryLimitBytes)
    : m_fd(fd)
    , m_shared(shared)
    , m_memoryLimit(memoryLimitBytes)
{
    // Handed to the installs' functions; never the engine's to collect.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    makeEngine();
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
    // A runaway native step ends this process only.
    m_watchdog = new ScriptWatchdog(m_engine.get());
    const qint64 resident = ScriptWatchdog::residentBytes();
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
    m_addressSpaceLimited = ::setrlimit(RLIMIT_AS, &limit) == 0;
}

int ScriptHostServer::serve()
{
    {
        QByteArray hello;
        Writer out(&hello);
        out.u8(Hello);
        out.i64(qint64(::getpid()));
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
        m_installs.append(script);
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

QJSValue ScriptHostServer::toScript(const Value &value)
{
    switch (value.kind) {
    case Value::Null:
        return QJSValue(QJSValue::NullValue);
    case Value::Bool:
        return QJSValue(value.number != 0);
    case Value::Number:
        return QJSValue(value.number);
    case Value::String:
        return m_engine->toScriptValue(value.text);
    case Value::Date:
        if (std::isnan(value.number))
            return m_engine->toScriptValue(QDateTime());
        return m_engine->toScriptValue(
            QDateTime::fromMSecsSinceEpoch(qint64(value.number), Qt::UTC));
    case Value::TextOrNumber:
        return ScriptNumber::textOrNumber(value.text, m_engine.get());
    case Value::NumberList: {
        QJSValue list = m_engine->newArray(uint(value.numbers.size()));
        for (int i = 0; i < value.numbers.size(); ++i)
            list.setProperty(quint32(i), value.numbers.at(i));
        return list;
    }
    case Value::TextList: {
        // Made by the engine in one step: a property set per element costs
        // several times more for a column of a whole collection.
        return m_engine->toScriptValue(value.texts);
    }
    case Value::Variant:
        return m_engine->toScriptValue(value.variant);
    case Value::Error:
        // Thrown once the host call returns to the script.
        m_engine->throwError(value.text);
        break;
    case Value::Object:
    case Value::Undefined:
        break;
    }
    return QJSValue();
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

void ScriptHostServer::runGroup(const QByteArray &frame)
{
    Reader in(frame);
    in.u8();
    const qint64 budgetNs = in.i64();
    const quint32 count = in.u32();
    if (!in.ok()) {
        m_closed = true;
        return;
    }
    if (budgetNs >= 0)
        m_budgetLeftNs = budgetNs; // 0: none; -1 keeps the group's
    QVector<quint32> names;
    QVector<Value> values;
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        const quint32 seq = in.u32();
        const quint32 scriptId = in.u32();
        if (in.u8() != 0)
            m_scripts.insert(scriptId, in.text());
        const qint32 limitMs = in.i32();
        const quint8 reads = in.u8();
        const quint8 flags = in.u8();
        const qint32 dbTotal = (flags & HasDbTotal) ? in.i32() : 0;
        const quint16 globals = in.u16();
        if (names.size() != globals) {
            names.resize(globals);
            values.resize(globals);
        }
        for (int k = 0; k < globals && in.ok(); ++k) {
            const quint32 name = in.u32();
            if (in.u8() != 0) {
                m_names.insert(name, in.text());
                clearSetters(); // a name id is never reused; nothing to drop really
            }
            names[k] = name;
            in.value(&values[k]);
        }
        if (!in.ok()) {
            m_closed = true;
            return;
        }
        const QString script = m_scripts.value(scriptId);

        // The run's limit, cut by what is left of the group's budget.
        quint8 resultFlags = 0;
        const auto limitFor = [&](quint8 limitedFlag, quint8 skippedFlag, int *limit) {
            *limit = limitMs;
            if (m_budgetLeftNs <= 0)
                return true;
            const qint64 leftMs = m_budgetLeftNs / 1000000;
            if (leftMs <= 0) {
                resultFlags |= skippedFlag;
                return false;
            }
            if (leftMs < limitMs) {
                *limit = int(leftMs);
                resultFlags |= limitedFlag;
            }
            return true;
        };
        const qint64 started = monotonicNs();
        bool settingStopped = false;
        const std::function<void()> before = [&] {
            Setter &setter = setterFor(names);
            for (int k = 0; k < names.size(); ++k)
                setter.arguments[k] = toScript(values.at(k));
            if (setter.function.isCallable()) {
                setter.function.callWithInstance(m_global, setter.arguments);
            } else {
                for (int k = 0; k < names.size(); ++k)
                    m_global.setProperty(m_names.value(names.at(k)), setter.arguments.at(k));
            }
            for (QJSValue &value : setter.arguments)
                value = QJSValue();
            if (flags & HasDbTotal)
                m_global.setProperty(QStringLiteral("db_total"), dbTotal);
            for (QJSValue &hook : m_runHooks)
                hook.call();
            settingStopped = m_engine->isInterrupted();
        };
        ScriptResult first;
        ScriptResult second;
        bool hasSecond = false;
        int limit = 0;
        // Results wait at most resultDelayNs before a run that may be long.
        if (m_resultCount > 0 && started - m_firstResultNs > resultDelayNs)
            flushResults();
        // A run nested in a host call gives the page back to the run it
        // was called from.
        const quint32 outerSeq = m_shared->seq.load();
        const qint64 outerStartNs = m_shared->startNs.load();
        // One reading of the clock serves the budget, the run's time and
        // the results' age: on some machines the clock costs as much as a
        // quick run's part of the protocol.
        qint64 ended = 0;
        if (limitFor(BudgetLimited, Skipped, &limit)) {
            m_shared->startNs.store(started);
            m_shared->seq.store(seq);
            first = (flags & Compile) ? m_watchdog->runAndRead(script, limit, reads, &before)
                                      : m_watchdog->evaluateAndRead(script, limit, reads, &before);
            if ((flags & TextRunAfter) && first.outcome == int(ScriptWatchdog::Outcome::Finished)) {
                hasSecond = true;
                const qint64 secondStarted = monotonicNs();
                if (m_budgetLeftNs > 0)
                    m_budgetLeftNs
                        = std::max<qint64>(1, m_budgetLeftNs - (secondStarted - started));
                if (limitFor(SecondBudgetLimited, SecondSkipped, &limit)) {
                    m_shared->startNs.store(secondStarted);
                    second = m_watchdog->runAndRead(script, limit,
                                                    ScriptWatchdog::ReadTextUnlessNumber);
                }
                // The second run's time only: the first's is counted.
                ended = monotonicNs();
                if (m_budgetLeftNs > 0)
                    m_budgetLeftNs = std::max<qint64>(1, m_budgetLeftNs - (ended - secondStarted));
            } else {
                ended = monotonicNs();
                if (m_budgetLeftNs > 0)
                    m_budgetLeftNs = std::max<qint64>(1, m_budgetLeftNs - (ended - started));
            }
            // The seq goes back first: the program reads the seq, then the
            // start, and a start older than the seq it read would make the
            // run it saw look overdue. Between runs the start is not read.
            m_shared->seq.store(outerSeq);
            if (outerSeq != 0)
                m_shared->startNs.store(outerStartNs);
        }
        if (settingStopped)
            resultFlags |= SettingStopped;
        if (hasSecond)
            resultFlags |= HasSecond;
        if (ended == 0)
            ended = monotonicNs();
        const qint64 elapsed = ended - started;

        if (m_resultCount == 0) {
            // Room for the message's type and count, written when it goes.
            m_results.resize(5);
            m_firstResultNs = ended;
        }
        Writer out(&m_results);
        out.u32(seq);
        out.u8(resultFlags);
        out.i64(elapsed);
        writeResult(out, first);
        if (hasSecond)
            writeResult(out, second);
        ++m_resultCount;

        // A broken engine (an allocation failed in it), or one holding more
        // than it may, is not used again: the program gets the result, then
        // the helper ends and gives its memory back.
        if (m_watchdog->isBroken() || first.outcome == int(ScriptWatchdog::Outcome::TooMuchMemory)
            || second.outcome == int(ScriptWatchdog::Outcome::TooMuchMemory)) {
            flushResults();
            m_closed = true;
            return;
        }
        // What the results hold goes now: they were read as texts.
        const bool poisoned = (flags & FreshEngineAfterStoppedSetting) && settingStopped
            && first.outcome == int(ScriptWatchdog::Outcome::Stopped);
        first = ScriptResult();
        second = ScriptResult();
        if (poisoned) {
            makeEngine();
            for (const QString &installed : qAsConst(m_installs))
                install(installed);
        }
        if (m_resultCount >= resultsPerFrame)
            flushResults();
    }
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
    for (quint32 i = 0; i < count && i < 64; ++i) {
        const QJSValue argument = arguments.property(i);
        Value value;
        if (argument.isNumber())
            value = Value::fromNumber(argument.toNumber());
        else if (argument.isString())
            value = Value::fromText(argument.toString());
        else if (argument.isBool())
            value = Value::fromBool(argument.toBool());
        else if (argument.isNull())
            value.kind = Value::Null;
        else if (argument.isUndefined())
            value.kind = Value::Undefined;
        else if (withData && !argument.isCallable())
            // Within the calling run's limit: reading it may run its code.
            value = Value::fromVariant(argument.toVariant());
        else
            value.kind = Value::Object; // not converted: that would run its code
        out.value(value);
    }
    if (!writeFrame(m_fd, frame)) {
        m_closed = true;
        return QJSValue();
    }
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
                return toScript(value);
            }
            if (!reply.isEmpty() && quint8(reply.at(0)) == Runs) {
                // The program runs another script while it answers: a
                // nested run in this engine, whose results go out at once.
                const qint64 budget = m_budgetLeftNs;
                runGroup(reply);
                flushResults();
                m_budgetLeftNs = budget;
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
