#include "scripthost.h"
#include "databaselog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace ScriptHostProtocol;

// Runs sent ahead of their results, and runs per frame.
constexpr size_t maxInFlight = 2048;
constexpr size_t runsPerFrame = 512;
// How long a helper may take to say it is ready: generous, since a start on
// a machine that is very busy can take many seconds.
constexpr qint64 startupLimitNs = qint64(120) * 1000000000;

// A run after which its helper ends by itself: its engine failed to
// allocate or holds more than it may.
bool endsHelper(const ScriptResult &result)
{
    return result.outcome == int(ScriptWatchdog::Outcome::OutOfMemory)
        || result.outcome == int(ScriptWatchdog::Outcome::TooMuchMemory);
}

ScriptResult readResult(Reader &in, Value &value)
{
    ScriptResult result;
    result.outcome = in.u8();
    result.isError = in.u8() != 0;
    result.number = in.f64();
    result.text = in.text();
    in.value(&value);
    switch (value.kind) {
    case Value::Null:
        result.value = QJSValue(QJSValue::NullValue);
        break;
    case Value::Bool:
        result.value = QJSValue(value.number != 0);
        break;
    case Value::Number:
        result.value = QJSValue(value.number);
        break;
    case Value::String:
        result.value = QJSValue(std::move(value.text));
        break;
    default:
        // An object stays in the helper: what the caller reads of it is
        // its number and its text, read there.
        result.value = QJSValue();
        break;
    }
    return result;
}

// A frame's length, written once its payload is complete.
int beginFrame(QByteArray *out)
{
    const int at = out->size();
    out->append(4, '\0');
    return at;
}

void endFrame(QByteArray *out, int at)
{
    const quint32 size = quint32(out->size() - at - 4);
    std::memcpy(out->data() + at, &size, sizeof size);
}

void appendInstall(QByteArray *out, const QString &script)
{
    const int at = beginFrame(out);
    Writer w(out);
    w.u8(Install);
    w.text(script);
    endFrame(out, at);
}

} // namespace

struct ScriptHost::Process
{
    pid_t pid = 0;
    int fd = -1;
    Shared *shared = nullptr;
    FrameReader reader;
    QByteArray out; // bytes for the helper not sent yet
    qint64 spawnedNs = 0;
    bool ready = false;
    bool failed = false;
    QHash<QString, quint32> scripts;
    QHash<QString, quint32> names;
    QString lastScript;
    quint32 lastScriptId = 0;
    // The names of the last runs, held (so that their texts stay where
    // they are) and found by where their text is: a pass names the same
    // few globals for every item, from the same strings.
    struct RecentName
    {
        QString name;
        quint32 id = 0;
    };
    RecentName recentNames[16];
    int nextRecent = 0;

    // The id of a global's name; newName when the helper has not seen it.
    quint32 nameId(const QString &name, bool *newName)
    {
        *newName = false;
        for (const RecentName &recent : recentNames) {
            if (recent.id != 0 && recent.name.constData() == name.constData()
                && recent.name.size() == name.size())
                return recent.id;
        }
        auto found = names.constFind(name);
        if (found == names.constEnd()) {
            found = names.insert(name, quint32(names.size() + 1));
            *newName = true;
        }
        RecentName &slot = recentNames[nextRecent];
        nextRecent = (nextRecent + 1) % int(std::size(recentNames));
        slot.name = name;
        slot.id = found.value();
        return slot.id;
    }

    int startError = 0; // errno of a start that failed

    void spawn(const QString &path, const QByteArrayList &environment, qint64 memoryLimitBytes);
    int trySpawn(const QByteArray &program, char *const envp[], qint64 memoryLimitBytes);
    void end(bool kill);
    ~Process() { end(true); }
};

// Attempts to start the helper; an errno on failure, 0 once started.
int ScriptHost::Process::trySpawn(const QByteArray &program, char *const envp[],
                                  qint64 memoryLimitBytes)
{
    int pair[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return errno;
    int page = ::memfd_create("knscripthost", MFD_CLOEXEC);
    void *mapped = MAP_FAILED;
    if (page >= 0 && ::ftruncate(page, 4096) == 0)
        mapped = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, page, 0);
    int error = errno;
    // The helper's end and the page go to descriptors 3 and 4 in that
    // order. Other threads open and close files meanwhile, so the page may
    // have got 3, which the first move would overwrite: both are first
    // moved above 4.
    int child = -1;
    if (mapped != MAP_FAILED) {
        child = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 5);
        const int movedPage = ::fcntl(page, F_DUPFD_CLOEXEC, 5);
        error = errno;
        ::close(page);
        page = movedPage;
    }
    ::close(pair[1]);
    if (mapped == MAP_FAILED || child < 0 || page < 0) {
        if (mapped != MAP_FAILED)
            ::munmap(mapped, 4096);
        if (child >= 0)
            ::close(child);
        if (page >= 0)
            ::close(page);
        ::close(pair[0]);
        return error != 0 ? error : EMFILE;
    }

    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    const QByteArray memory = QByteArray::number(memoryLimitBytes);
    char *argv[] = { const_cast<char *>(program.constData()), const_cast<char *>("--parent"),
                     const_cast<char *>(parent.constData()),  const_cast<char *>("--memory"),
                     const_cast<char *>(memory.constData()),  nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copies open across the exec.
    posix_spawn_file_actions_adddup2(&actions, child, 3);
    posix_spawn_file_actions_adddup2(&actions, page, 4);
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    ::close(page);
    if (spawned != 0) {
        pid = 0;
        ::munmap(mapped, 4096);
        ::close(pair[0]);
        return spawned;
    }
    shared = static_cast<Shared *>(mapped);
    fd = pair[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return 0;
}

void ScriptHost::Process::spawn(const QString &path, const QByteArrayList &environment,
                                qint64 memoryLimitBytes)
{
    spawnedNs = monotonicNs();
    const QByteArray program = QFile::encodeName(path);
    std::vector<char *> envp;
    envp.reserve(size_t(environment.size()) + 1);
    for (const QByteArray &entry : environment)
        envp.push_back(const_cast<char *>(entry.constData()));
    envp.push_back(nullptr);
    // A shortage of the moment (processes, descriptors, memory, all taken
    // by another program's start) passes: a few more attempts, soon after.
    static const int pausesMs[] = { 10, 50, 200 };
    for (int attempt = 0;; ++attempt) {
        startError = trySpawn(program, envp.data(), memoryLimitBytes);
        if (startError == 0)
            return;
        const bool passing = startError == EAGAIN || startError == ENOMEM || startError == EMFILE
            || startError == ENFILE || startError == EINTR || startError == ETXTBSY;
        if (!passing || attempt == int(std::size(pausesMs)))
            break;
        qCDebug(lcDatabase).noquote() << "the script helper could not be started, trying again:"
                                      << QString::fromLocal8Bit(::strerrordesc_np(startError));
        std::this_thread::sleep_for(std::chrono::milliseconds(pausesMs[attempt]));
    }
    failed = true;
}

void ScriptHost::Process::end(bool kill)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (pid > 0) {
        // Closing the socket ends a helper that waits for work; one that
        // runs is ended.
        if (kill)
            ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        pid = 0;
    }
    if (shared) {
        ::munmap(shared, 4096);
        shared = nullptr;
    }
}

ScriptHost::ScriptHost()
    : ScriptHost(Options())
{
}

ScriptHost::ScriptHost(const Options &options)
    : m_options(options)
{
    startSpare();
}

ScriptHost::~ScriptHost()
{
    if (m_spawner.joinable())
        m_spawner.join();
}

QString ScriptHost::helperPath()
{
    const QByteArray named = qgetenv("KN_SCRIPT_HOST");
    if (!named.isEmpty())
        return QFile::decodeName(named);
    static const QString name = QStringLiteral("knscripthost");
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef KN_SCRIPT_HOST_BUILD_PATH
    return QStringLiteral(KN_SCRIPT_HOST_BUILD_PATH);
#else
    return name;
#endif
}

QString ScriptHost::helperEndedMessage()
{
    return ScriptWatchdog::outOfMemoryMessage();
}

QString ScriptHost::helperMissingMessage()
{
    return QStringLiteral("Error: scripts cannot run: the script helper could not be started");
}

qint64 ScriptHost::helperPid() const
{
    return m_process ? qint64(m_process->pid) : 0;
}

void ScriptHost::addInstall(const QString &script)
{
    m_installs.append(script);
    // A helper already running gets it now; one being started, with the
    // others when it is taken.
    if (m_process && !m_process->failed)
        appendInstall(&m_process->out, script);
}

bool ScriptHost::canStart() const
{
    return m_startFailedNs == 0
        || monotonicNs() - m_startFailedNs >= qint64(m_options.retryStartMs) * 1000000;
}

void ScriptHost::startSpare()
{
    if (m_spawner.joinable())
        m_spawner.join();
    if (!canStart())
        return;
    m_spare = std::make_unique<Process>();
    // The environment is read here, on the caller's thread, where the
    // program and the web engine set their variables; the start, beside
    // them on its own thread, could read a table being moved.
    QByteArrayList environment;
    for (char **entry = environ; *entry; ++entry)
        environment.append(QByteArray(*entry));
    // Started off the caller's thread: the caller may be the window's.
    m_spawner = std::thread(
        [spare = m_spare.get(), path = helperPath(), environment = std::move(environment),
         memory = m_options.memoryLimitBytes] { spare->spawn(path, environment, memory); });
}

bool ScriptHost::takeProcess()
{
    if (m_process)
        return !m_process->failed;
    if (!m_spare)
        startSpare();
    if (m_spawner.joinable())
        m_spawner.join();
    if (!m_spare || m_spare->failed) {
        if (m_spare) {
            qCWarning(lcDatabase).noquote()
                << "the script helper" << helperPath() << "could not be started:"
                << QString::fromLocal8Bit(::strerrordesc_np(m_spare->startError));
            m_startFailedNs = monotonicNs();
        }
        m_spare.reset();
        return false;
    }
    m_process = std::move(m_spare);
    ++m_started;
    for (const QString &install : qAsConst(m_installs))
        appendInstall(&m_process->out, install);
    return true;
}

void ScriptHost::endProcess(bool kill)
{
    if (!m_process)
        return;
    ++m_generation;
    m_process->end(kill);
    m_process.reset();
    // The next run finds its helper started.
    if (!m_spare && canStart())
        startSpare();
}

void ScriptHost::reset()
{
    endProcess(true);
}

void ScriptHost::prepare()
{
    if (!m_spare && canStart())
        startSpare();
}

ScriptHost::Result ScriptHost::failedResult(const Run &run, int outcome, const QString &text) const
{
    Result result;
    result.first.outcome = outcome;
    result.first.isError = true;
    result.first.number = std::nan("");
    result.first.text = text;
    result.first.value = QJSValue(text);
    result.helperEnded = true;
    result.elapsedNs = qint64(run.limitMs) * 1000000;
    return result;
}

void ScriptHost::sendRuns(std::deque<Pending> &pending, qint64 budgetNs)
{
    Process &p = *m_process;
    auto from = pending.begin();
    for (;;) {
        while (from != pending.end() && (from->sent || from->preset))
            ++from;
        if (from == pending.end())
            break;
        std::vector<Pending *> group;
        for (auto k = from; k != pending.end() && group.size() < runsPerFrame; ++k) {
            if (!k->sent && !k->preset)
                group.push_back(&*k);
            from = k + 1;
        }
        // Straight into what waits to be sent: no copy of the frame.
        QByteArray &frame = p.out;
        const int at = beginFrame(&frame);
        Writer out(&frame);
        out.u8(Runs);
        out.i64(budgetNs);
        out.u32(quint32(group.size()));
        budgetNs = -1; // the group's budget goes on
        for (Pending *entry : group) {
            entry->sent = true;
            const Run &run = entry->run;
            out.u32(entry->seq);
            // The same text in memory is the same script: a pass sends one
            // script for every item.
            quint32 scriptId = 0;
            bool newScript = false;
            if (run.script.constData() == p.lastScript.constData()
                && run.script.size() == p.lastScript.size()) {
                scriptId = p.lastScriptId;
            } else {
                auto found = p.scripts.constFind(run.script);
                if (found == p.scripts.constEnd()) {
                    found = p.scripts.insert(run.script, quint32(p.scripts.size() + 1));
                    newScript = true;
                }
                scriptId = found.value();
                p.lastScript = run.script;
                p.lastScriptId = scriptId;
            }
            out.u32(scriptId);
            out.u8(quint8(newScript));
            if (newScript)
                out.text(run.script);
            out.i32(qint32(run.limitMs));
            out.u8(quint8(run.reads));
            out.u8(run.flags);
            if (run.flags & HasDbTotal)
                out.i32(qint32(run.dbTotal));
            out.u16(quint16(run.globals.size()));
            for (const Global &global : run.globals) {
                bool newName = false;
                out.u32(p.nameId(global.name, &newName));
                out.u8(quint8(newName));
                if (newName)
                    out.text(global.name);
                out.value(global.value);
            }
        }
        endFrame(&frame, at);
    }
}

void ScriptHost::answerCall(const QByteArray &frame)
{
    Reader in(frame);
    in.u8();
    const QString name = in.text();
    const quint16 count = in.u16();
    QVector<Value> arguments;
    for (int i = 0; i < count && in.ok(); ++i) {
        Value value;
        if (!in.value(&value))
            break;
        arguments.append(value);
    }
    const quint64 generation = m_generation;
    const Value answer = m_hostCall ? m_hostCall(name, arguments) : Value();
    // The answer may have run scripts that ended the helper which asked.
    if (generation != m_generation || !m_process)
        return;
    QByteArray &out = m_process->out;
    const int at = beginFrame(&out);
    Writer reply(&out);
    reply.u8(Return);
    reply.value(answer);
    endFrame(&out, at);
}

// Sends what waits, waits for the helper (at most until the running run's
// end is due) and takes what it says. False when the helper was ended: the
// run it was in has its result, and the runs after it are to be sent again.
bool ScriptHost::pump(std::deque<Pending> &pending, const std::function<void(Result &)> &done,
                      qint64 *budgetLeftNs)
{
    Process &p = *m_process;
    const qint64 now = monotonicNs();
    // When the helper must have answered or be ended.
    qint64 dueNs = 0;
    int runningLimitMs = 0;
    quint32 runningSeq = 0;
    if (!p.ready) {
        dueNs = p.spawnedNs + startupLimitNs;
    } else {
        runningSeq = p.shared->seq.load();
        if (runningSeq == installSeq) {
            runningLimitMs = installLimitMs;
        } else if (runningSeq != 0) {
            // The run may be one that waits for a host call whose answer
            // runs this group (a nested run).
            runningLimitMs = limitOf(runningSeq);
        }
        if (runningSeq != 0)
            dueNs
                = p.shared->startNs.load() + (qint64(runningLimitMs) + m_options.graceMs) * 1000000;
    }
    int waitMs = -1;
    if (dueNs > 0)
        waitMs = int(qBound<qint64>(0, (dueNs - now) / 1000000 + 1, 100));
    else if (!pending.empty())
        waitMs = 100; // the running seq is looked at again

    pollfd poller { p.fd, short(POLLIN | (p.out.isEmpty() ? 0 : POLLOUT)), 0 };
    int polled = ::poll(&poller, 1, waitMs);
    if (polled < 0 && errno != EINTR)
        polled = 0;
    bool alive = true;
    if (polled > 0 && (poller.revents & POLLOUT) && !p.out.isEmpty()) {
        const ssize_t sent
            = ::send(p.fd, p.out.constData(), size_t(p.out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
            p.out.remove(0, int(sent));
        else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            alive = false;
    }
    if (polled > 0 && (poller.revents & (POLLIN | POLLHUP | POLLERR)))
        alive = p.reader.feed(p.fd) && alive;
    if (polled > 0 && (poller.revents & POLLNVAL))
        alive = false;

    QByteArray frame;
    const quint64 generation = m_generation;
    bool answered = false;
    while (p.reader.next(&frame)) {
        if (frame.isEmpty())
            continue;
        switch (quint8(frame.at(0))) {
        case Hello:
            p.ready = true;
            break;
        case Call:
            answerCall(frame);
            answered = true;
            if (generation != m_generation) {
                // The answer ran scripts that ended the helper: p is gone,
                // and the run that asked (the first without a result, as
                // the helper sends the results before a call) ends with it.
                // The runs after it go to the next helper.
                auto it = pending.begin();
                while (it != pending.end() && it->preset)
                    ++it;
                if (it != pending.end()) {
                    Result result = failedResult(it->run, int(ScriptWatchdog::Outcome::OutOfMemory),
                                                 helperEndedMessage());
                    if (*budgetLeftNs > 0)
                        *budgetLeftNs = std::max<qint64>(1, *budgetLeftNs - result.elapsedNs);
                    it->preset = std::make_shared<Result>(std::move(result));
                }
                return false;
            }
            break;
        case Results: {
            Reader in(frame);
            in.u8();
            const quint32 count = in.u32();
            Value value; // its text's storage serves every result
            for (quint32 i = 0; i < count && in.ok(); ++i) {
                const quint32 seq = in.u32();
                const quint8 flags = in.u8();
                const qint64 elapsed = in.i64();
                Result result;
                result.first = readResult(in, value);
                if (flags & HasSecond) {
                    result.hasSecond = true;
                    result.second = readResult(in, value);
                }
                result.settingStopped = flags & SettingStopped;
                result.budgetLimited = flags & BudgetLimited;
                result.skipped = flags & Skipped;
                result.secondBudgetLimited = flags & SecondBudgetLimited;
                result.secondSkipped = flags & SecondSkipped;
                result.elapsedNs = elapsed;
                deliverPresets(pending, done);
                if (pending.empty() || pending.front().seq != seq || !in.ok()) {
                    alive = false;
                    break;
                }
                pending.pop_front();
                if (*budgetLeftNs > 0)
                    *budgetLeftNs = std::max<qint64>(1, *budgetLeftNs - elapsed);
                const bool memory = endsHelper(result.first) || endsHelper(result.second);
                done(result);
                deliverPresets(pending, done);
                if (memory) {
                    // The helper ends after such a run: the runs sent after
                    // it go to the next one.
                    endProcess(true);
                    return false;
                }
            }
            break;
        }
        default:
            alive = false;
            break;
        }
    }
    if (p.reader.broken())
        alive = false;

    const qint64 after = monotonicNs();
    // Time spent answering is the program's: the run is looked at again.
    bool overdue = !answered && dueNs > 0 && after > dueNs;
    if (overdue && p.ready) {
        // Still the same run, started at the same moment?
        overdue = p.shared->seq.load() == runningSeq
            && p.shared->startNs.load() + (qint64(runningLimitMs) + m_options.graceMs) * 1000000
                == dueNs;
    }
    if (alive && !overdue)
        return true;

    // The helper is gone or is ended now. The run it was in gets the
    // error; results it had not sent yet are lost, and their runs go again
    // to the next helper.
    const bool wasReady = p.ready;
    quint32 inRun = p.shared ? p.shared->seq.load() : 0;
    const bool stopped = overdue && alive;
    if (stopped)
        qCWarning(lcDatabase) << "a script did not stop at its limit; its helper was ended";
    else
        qCWarning(lcDatabase) << "a script's helper ended during a run";
    endProcess(true);
    if (!wasReady) {
        // A helper that cannot start: runs fail for a while, then a start
        // is tried again.
        m_startFailedNs = monotonicNs();
        if (m_spawner.joinable())
            m_spawner.join();
        m_spare.reset();
    }
    if (pending.empty())
        return false;
    // Runs before the one it was in finished: they go again.
    auto it = pending.begin();
    if (inRun != 0 && inRun != installSeq) {
        while (it != pending.end() && it->seq != inRun)
            ++it;
    } else {
        it = pending.end();
    }
    if (it == pending.end()) {
        // It died between runs or in the installs: the first run takes it.
        it = pending.begin();
        while (it != pending.end() && it->preset)
            ++it;
        if (it == pending.end())
            return false;
    }
    Result result;
    if (!wasReady)
        result = failedResult(it->run, int(ScriptWatchdog::Outcome::OutOfMemory),
                              helperMissingMessage());
    else if (stopped)
        result = failedResult(it->run, int(ScriptWatchdog::Outcome::Stopped),
                              QLatin1String("Error: ")
                                  + ScriptWatchdog::stoppedMessage(it->run.limitMs));
    else
        result = failedResult(it->run, int(ScriptWatchdog::Outcome::OutOfMemory),
                              helperEndedMessage());
    if (*budgetLeftNs > 0)
        *budgetLeftNs = std::max<qint64>(1, *budgetLeftNs - result.elapsedNs);
    // The runs before it go again, to the next helper; its own result waits
    // for theirs, so that results keep their order.
    it->preset = std::make_shared<Result>(std::move(result));
    return false;
}

void ScriptHost::deliverPresets(std::deque<Pending> &pending,
                                const std::function<void(Result &)> &done)
{
    while (!pending.empty() && pending.front().preset) {
        const std::shared_ptr<Result> result = pending.front().preset;
        pending.pop_front();
        done(*result);
    }
}

ScriptHost::Result ScriptHost::run(const Run &run)
{
    Result result;
    bool given = false;
    runMany(
        [&](Run *next) {
            if (given)
                return false;
            *next = run;
            given = true;
            return true;
        },
        [&](Result &r) { result = std::move(r); });
    return result;
}

int ScriptHost::limitOf(quint32 seq) const
{
    for (const std::deque<Pending> *pending : m_pendingStack) {
        for (const Pending &entry : *pending) {
            if (entry.seq == seq)
                return entry.run.limitMs;
        }
    }
    return 0;
}

void ScriptHost::runMany(const std::function<bool(Run *)> &next,
                         const std::function<void(Result &)> &done, qint64 budgetMs)
{
    std::deque<Pending> pending;
    // Runs nest when a host call's answer runs scripts of this host.
    m_pendingStack.push_back(&pending);
    struct Unstack
    {
        std::vector<const std::deque<Pending> *> &stack;
        ~Unstack() { stack.pop_back(); }
    } unstack { m_pendingStack };
    bool exhausted = false;
    qint64 budgetLeftNs = budgetMs > 0 ? budgetMs * 1000000 : 0;
    bool budgetSent = false;
    for (;;) {
        deliverPresets(pending, done);
        if (!m_process && !takeProcess()) {
            // No helper: every run fails with the same message.
            for (const Pending &entry : pending) {
                Result result = entry.preset
                    ? *entry.preset
                    : failedResult(entry.run, int(ScriptWatchdog::Outcome::OutOfMemory),
                                   helperMissingMessage());
                done(result);
            }
            pending.clear();
            Run run;
            while (!exhausted && next(&run)) {
                Result result = failedResult(run, int(ScriptWatchdog::Outcome::OutOfMemory),
                                             helperMissingMessage());
                done(result);
            }
            return;
        }
        if (!exhausted && pending.size() < maxInFlight) {
            const size_t until = std::min(maxInFlight, pending.size() + runsPerFrame);
            while (pending.size() < until) {
                Pending entry;
                if (!next(&entry.run)) {
                    exhausted = true;
                    break;
                }
                entry.seq = m_nextSeq++;
                if (m_nextSeq == installSeq || m_nextSeq == 0)
                    m_nextSeq = 1;
                pending.push_back(std::move(entry));
            }
        }
        if (pending.empty() && exhausted && m_process->out.isEmpty())
            return;
        // A group's budget is given with its first runs, and again to a
        // new helper with what is left of it.
        sendRuns(pending, budgetSent ? -1 : (budgetMs > 0 ? std::max<qint64>(1, budgetLeftNs) : 0));
        budgetSent = true;
        if (!pump(pending, done, &budgetLeftNs)) {
            for (Pending &entry : pending)
                entry.sent = false;
            budgetSent = false;
        }
    }
}
