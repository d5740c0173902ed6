#include "scripthost.h"
#include "databaselog.h"
#include "systemzone.h"
#include "userwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace ScriptHostProtocol;

// Runs sent ahead of their results, and runs per frame.
constexpr size_t maxInFlight = 2048;
constexpr size_t runsPerFrame = 512;
// The longest single wait for the helper between looks at the page.
constexpr int maxPollMs = 100;

qint64 msToNs(qint64 ms)
{
    return ms * 1000000;
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool onMainThread()
{
    return ::getpid() == pid_t(::syscall(SYS_gettid));
}

// The environment the helpers get. Read only on the program's main thread,
// where the program and the web engine set their variables: another thread
// reading the table while it is being moved could crash. Other threads take
// the copy made last (at the latest when the program was loaded).
std::vector<QByteArray> readEnvironment()
{
    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    return environment;
}

std::mutex environmentMutex;
std::shared_ptr<const std::vector<QByteArray>> environmentCopy
    = std::make_shared<const std::vector<QByteArray>>(readEnvironment());

std::shared_ptr<const std::vector<QByteArray>> helperEnvironment()
{
    std::lock_guard<std::mutex> lock(environmentMutex);
    if (onMainThread())
        environmentCopy = std::make_shared<const std::vector<QByteArray>>(readEnvironment());
    return environmentCopy;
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

// Why helpers run without their system-call filter is told once a run.
void warnUnconfined(const QString &why)
{
    static std::atomic<bool> told { false };
    if (!told.exchange(true))
        qCWarning(lcDatabase).noquote()
            << "scripts run without the script helper's system-call filter:" << why;
}

} // namespace

struct ScriptHost::Process
{
    pid_t pid = 0;
    int fd = -1;
    Shared *shared = nullptr;
    FrameReader reader { maxHelperFrameBytes };
    QByteArray out; // bytes for the helper not sent yet
    qint64 spawnedNs = 0;
    qint64 takenNs = 0; // when a run first needed it
    bool ready = false;
    bool alive = true;
    int results = 0; // results it sent
    QByteArray zone; // the time zone it started in (systemZoneIdentity)
    // Time the program waited on it between runs without a byte either way.
    qint64 idleWaitedNs = 0;
    // The bytes sent to it so far, and where in them the program's last
    // answer to a call ends: a call made before that answer has even left
    // is none the helper waits for.
    qint64 sentBytes = 0;
    qint64 answersEndBytes = 0;
    qint64 installSeenNs = 0; // when the program first saw it in the installs

    // The start, on a thread of its own (the caller may be the window's),
    // which holds the process until the start has ended: one that does not
    // end (the program on a file system that stopped answering) keeps no
    // one waiting past its deadline, and the helper it may still start is
    // ended there.
    std::mutex startMutex;
    std::condition_variable startChanged;
    bool startEnded = false; // under startMutex
    bool failed = false; // read once startEnded
    int startError = 0; // errno of a start that failed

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

    static void start(const std::shared_ptr<Process> &process, const QString &path,
                      qint64 memoryLimitBytes);
    bool startHasEnded()
    {
        std::lock_guard<std::mutex> lock(startMutex);
        return startEnded;
    }
    // Waits for the start to end, at most until dueNs (monotonicNs());
    // serve, when given, runs between turns. False when it has not ended by
    // then.
    bool waitForStart(qint64 dueNs, const std::function<void()> &serve);
    void spawn(const QByteArray &program, const std::vector<QByteArray> &environment,
               qint64 memoryLimitBytes);
    int trySpawn(const QByteArray &program, char *const envp[], qint64 memoryLimitBytes);
    void end();
    ~Process() { end(); }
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
    pid_t started = 0;
    const int spawned = posix_spawn(&started, program.constData(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    ::close(page);
    if (spawned != 0) {
        ::munmap(mapped, 4096);
        ::close(pair[0]);
        return spawned;
    }
    pid = started;
    shared = static_cast<Shared *>(mapped);
    fd = pair[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return 0;
}

void ScriptHost::Process::spawn(const QByteArray &program,
                                const std::vector<QByteArray> &environment, qint64 memoryLimitBytes)
{
    std::vector<char *> envp;
    envp.reserve(environment.size() + 1);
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

void ScriptHost::Process::start(const std::shared_ptr<Process> &process, const QString &path,
                                qint64 memoryLimitBytes)
{
    process->spawnedNs = monotonicNs();
    const auto finish = [](Process &p) {
        {
            std::lock_guard<std::mutex> lock(p.startMutex);
            p.startEnded = true;
        }
        p.startChanged.notify_all();
    };
    try {
        std::thread([process, finish, program = QFile::encodeName(path),
                     environment = helperEnvironment(), memoryLimitBytes] {
            process->spawn(program, *environment, memoryLimitBytes);
            finish(*process);
        }).detach();
    } catch (const std::system_error &error) {
        // No thread can be made: no helper either.
        process->startError = error.code().value() != 0 ? error.code().value() : EAGAIN;
        process->failed = true;
        finish(*process);
    }
}

bool ScriptHost::Process::waitForStart(qint64 dueNs, const std::function<void()> &serve)
{
    std::unique_lock<std::mutex> lock(startMutex);
    while (!startEnded) {
        const qint64 leftNs = dueNs - monotonicNs();
        if (leftNs <= 0)
            return false;
        // Between turns of serving, at most 10 ms.
        const qint64 turnNs = serve ? std::min<qint64>(leftNs, msToNs(10)) : leftNs;
        startChanged.wait_for(lock, std::chrono::nanoseconds(turnNs));
        if (startEnded || !serve)
            continue;
        lock.unlock();
        serve();
        lock.lock();
    }
    return true;
}

void ScriptHost::Process::end()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (pid > 0) {
        // Closing the socket ends a helper that waits for work; one that
        // runs or does not answer is ended.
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
    // The environment the helpers of this host will get, read here while
    // the caller may be on the main thread.
    helperEnvironment();
}

// A wait under way (this was called from an event it served, a host call's
// answer or a batch's caller) finds the flag set and returns without
// touching the host; a helper it still holds is ended when it lets go.
ScriptHost::~ScriptHost()
{
    *m_destroyed = true;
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

QString ScriptHost::helperStalledMessage()
{
    return QStringLiteral("Error: the script helper stopped answering and was ended");
}

QString ScriptHost::helperMissingMessage()
{
    return QStringLiteral("Error: scripts cannot run: the script helper could not be started");
}

qint64 ScriptHost::helperPid() const
{
    return m_process ? qint64(m_process->pid) : 0;
}

int ScriptHost::helperCollections() const
{
    return m_process && m_process->shared ? int(m_process->shared->collections.load()) : 0;
}

void ScriptHost::addInstall(const QString &script)
{
    m_installs.append(script);
    // A helper already running gets it now; one being started, with the
    // others when it is taken.
    if (m_process)
        appendInstall(&m_process->out, script);
}

bool ScriptHost::canStart() const
{
    return m_startFailedNs == 0
        || monotonicNs() - m_startFailedNs >= msToNs(m_options.retryStartMs);
}

void ScriptHost::startSpare()
{
    if (m_spare || !canStart())
        return;
    m_spare = std::make_shared<Process>();
    m_spare->zone = systemZoneIdentity();
    Process::start(m_spare, helperPath(), m_options.memoryLimitBytes);
}

void ScriptHost::prepare()
{
    if (!m_process)
        startSpare();
}

void ScriptHost::continueRowOf(const ScriptHost &replaced)
{
    m_failedHelpers = replaced.m_failedHelpers;
    m_startFailedNs = replaced.m_startFailedNs;
    if (!canStart())
        m_spare.reset();
}

bool ScriptHost::takeProcess()
{
    if (m_process)
        return true;
    startSpare();
    const std::shared_ptr<Process> spare = m_spare;
    if (!spare)
        return false;
    const std::shared_ptr<const bool> destroyed = m_destroyed;
    // Its start has the time it has to say it is ready.
    const bool started
        = spare->waitForStart(spare->spawnedNs + msToNs(m_options.startLimitMs),
                              onGuiThread() ? std::function<void()>([this, destroyed] {
                                  if (!*destroyed)
                                      serveEvents();
                              })
                                            : std::function<void()>());
    if (*destroyed)
        return false;
    // Events served meanwhile may have taken it, or ended it.
    if (m_process)
        return true;
    if (m_spare != spare)
        return takeProcess();
    if (!started || spare->failed) {
        qCWarning(lcDatabase).noquote()
            << "the script helper" << helperPath() << "could not be started:"
            << (started ? QString::fromLocal8Bit(::strerrordesc_np(spare->startError))
                        : QStringLiteral("its start did not end within %1 s")
                              .arg(m_options.startLimitMs / 1000.0));
        m_startFailedNs = monotonicNs();
        m_spare.reset();
        return false;
    }
    m_process = std::move(m_spare);
    m_process->takenNs = monotonicNs();
    ++m_started;
    for (const QString &install : qAsConst(m_installs))
        appendInstall(&m_process->out, install);
    return true;
}

ScriptHost::Pending *ScriptHost::findPending(quint32 seq)
{
    if (seq == 0 || seq == installSeq)
        return nullptr;
    for (auto batch = m_batches.rbegin(); batch != m_batches.rend(); ++batch) {
        for (Pending &entry : (*batch)->pending) {
            if (entry.seq == seq)
                return &entry;
        }
    }
    return nullptr;
}

// The run a helper ended between runs is charged with: the first sent
// without a result, in the innermost batch that has one.
ScriptHost::Pending *ScriptHost::firstAwaiting()
{
    for (auto batch = m_batches.rbegin(); batch != m_batches.rend(); ++batch) {
        for (Pending &entry : (*batch)->pending) {
            if (entry.sent && !entry.preset)
                return &entry;
        }
    }
    return nullptr;
}

ScriptHost::Result ScriptHost::failedResult(int outcome, const QString &text, qint64 elapsedNs)
{
    Result result;
    result.first.outcome = outcome;
    result.first.isError = true;
    result.first.number = std::nan("");
    result.first.text = text;
    result.first.value = QJSValue(text);
    result.helperEnded = true;
    result.elapsedNs = std::max<qint64>(0, elapsedNs);
    // Not finished: the time it took counts whole.
    result.spentNs = result.elapsedNs;
    return result;
}

void ScriptHost::presetFailure(Pending *entry, Ending ending, qint64 elapsedNs)
{
    if (!entry || entry->preset)
        return;
    Result result;
    switch (ending) {
    case Ending::Stopped:
        result = failedResult(int(ScriptWatchdog::Outcome::Stopped),
                              QLatin1String("Error: ")
                                  + ScriptWatchdog::stoppedMessage(entry->run.limitMs),
                              elapsedNs);
        break;
    case Ending::StartFailed:
        result = failedResult(int(ScriptWatchdog::Outcome::OutOfMemory), helperMissingMessage(),
                              elapsedNs);
        break;
    case Ending::Stalled:
        result = failedResult(int(ScriptWatchdog::Outcome::OutOfMemory), helperStalledMessage(),
                              elapsedNs);
        break;
    case Ending::OverBudget: {
        // Cut short by its group's time, as the helper does when it keeps
        // to it.
        const int budgetMs = int(entry->batch->budgetNs / 1000000);
        result = failedResult(int(ScriptWatchdog::Outcome::Stopped),
                              QLatin1String("Error: ") + ScriptWatchdog::stoppedMessage(budgetMs),
                              elapsedNs);
        result.budgetLimited = true;
        break;
    }
    default:
        result = failedResult(int(ScriptWatchdog::Outcome::OutOfMemory), helperEndedMessage(),
                              elapsedNs);
        break;
    }
    Batch &batch = *entry->batch;
    entry->preset = std::make_shared<Result>(std::move(result));
    // A failed run that ends its group ends it here too: the runs after it
    // are not sent to the next helper, which does not know the group ended.
    if (entry->run.flags & (EndsGroupIfFailed | EndsGroupIfNaN)) {
        const auto after = std::find_if(batch.pending.begin(), batch.pending.end(),
                                        [entry](const Pending &e) { return &e == entry; });
        for (auto it = after + 1; it < batch.pending.end(); ++it) {
            if (!it->preset) {
                it->dropResult = true;
                it->preset = entry->preset;
            }
        }
    }
}

// Ends the helper. The run it was in gets the error of the ending, and so do
// the runs waiting in it for an answer; the other runs sent to it go again,
// to the next helper, each after the runs before it (results keep their
// order).
void ScriptHost::endProcess(Ending ending)
{
    if (!m_process)
        return;
    Process &p = *m_process;
    const qint64 now = monotonicNs();
    bool inARun = false;
    if (ending != Ending::Finished && p.shared) {
        const quint32 inRun = p.shared->seq.load();
        const qint64 startNs = p.shared->startNs.load();
        Pending *running = findPending(inRun);
        if (running) {
            inARun = true;
            const qint64 from
                = running->firstSeenNs > 0 ? std::min(startNs, running->firstSeenNs) : startNs;
            presetFailure(running, ending, now - from - running->answeredNs);
        } else if (ending != Ending::Reset && ending != Ending::OverBudget
                   && (inRun == 0 || inRun == installSeq)) {
            // (Past its group's time, the runs waiting are skipped.)
            // Between runs, or in the installs: the first run waiting for
            // its result takes it, with the time the program waited for the
            // helper (from when it was taken, when it never said it was
            // ready: its start is the pass's time too). A helper that has
            // given no result began none of the runs: no script ran out of
            // memory in it, it is one that could not be started.
            Ending charged = ending == Ending::Stopped ? Ending::Died : ending;
            if (charged == Ending::Died && p.results == 0)
                charged = Ending::StartFailed;
            const qint64 waited = p.ready ? p.idleWaitedNs : now - std::max(p.takenNs, p.spawnedNs);
            presetFailure(firstAwaiting(), charged, waited);
        }
    }
    for (const quint32 seq : m_callingSeqs)
        presetFailure(findPending(seq), Ending::Died, 0);
    // A helper that ends before any result and outside a run is no script's
    // doing: a few in a row, and it is taken for one that cannot start.
    const bool endedAtOnce
        = ending != Ending::Reset && ending != Ending::Finished && p.results == 0 && !inARun;
    if (endedAtOnce)
        ++m_failedHelpers;
    if (ending == Ending::StartFailed || m_failedHelpers >= maxFailedHelpers) {
        // A helper that cannot start or does not work: runs fail for a
        // while, then a start is tried again.
        m_startFailedNs = now;
        m_failedHelpers = 0;
        m_spare.reset();
    }
    switch (ending) {
    case Ending::Reset:
    case Ending::Finished:
        break;
    case Ending::Stopped:
        qCWarning(lcDatabase) << "a script did not stop at its limit; its helper was ended";
        break;
    case Ending::OverBudget:
        qCWarning(lcDatabase)
            << "a script helper went on past the time of its runs together and was ended";
        break;
    case Ending::Stalled:
    case Ending::StartFailed:
        qCWarning(lcDatabase) << "a script helper did not answer in time and was ended";
        break;
    case Ending::Died:
        if (endedAtOnce)
            qCWarning(lcDatabase) << "a script helper ended before its first result";
        else
            qCWarning(lcDatabase) << "a script's helper ended during a run";
        break;
    }
    ++m_generation;
    // Ended now: a wait that still holds it finds it gone.
    p.end();
    m_process.reset();
    for (Batch *batch : m_batches) {
        for (Pending &entry : batch->pending) {
            entry.sent = false;
            entry.firstSeenNs = entry.seenStartNs = entry.answeredNs = 0;
            entry.secondWindow = false;
        }
    }
    // The next run finds its helper started.
    if (m_started > 0)
        startSpare();
}

void ScriptHost::reset()
{
    endProcess(Ending::Reset);
}

ScriptHost::Result ScriptHost::run(const Run &run)
{
    Result result;
    bool given = false;
    bool handed = false;
    runMany(
        [&](Run *next) {
            if (given)
                return false;
            *next = run;
            given = true;
            return true;
        },
        [&](Result &r) {
            result = std::move(r);
            handed = true;
            return true;
        });
    // The host was destroyed before the result.
    if (!handed)
        return failedResult(int(ScriptWatchdog::Outcome::OutOfMemory), helperEndedMessage(), 0);
    return result;
}

int ScriptHost::finishedRuns(const Result &result)
{
    const auto finished = [](const ScriptResult &run) {
        return run.outcome == int(ScriptWatchdog::Outcome::Finished);
    };
    if (result.skipped || !finished(result.first))
        return 0;
    return result.hasSecond && !result.secondSkipped && finished(result.second) ? 2 : 1;
}

// What the program counts of a batch's time: by its own clock, and no less
// than the helper charged the runs whose results came.
qint64 ScriptHost::countedNs(const Batch &batch)
{
    return std::max(batch.clock.chargedAt(UserWait::clockNs(batch.waitLevel)),
                    batch.helperChargedNs);
}

qint64 ScriptHost::budgetLeftNs(const Batch &batch)
{
    return batch.budgetNs - countedNs(batch);
}

// Puts what the program counts of the innermost batch with a budget on the
// helper's page, where the helper reads it before each of that batch's runs:
// runs sent ahead are held to the program's clock as it goes on.
void ScriptHost::showCount(Process &p)
{
    if (!p.shared)
        return;
    for (auto batch = m_batches.rbegin(); batch != m_batches.rend(); ++batch) {
        if ((*batch)->budgetNs > 0) {
            p.shared->counted.store(countedOnPage((*batch)->group, countedNs(**batch)));
            return;
        }
    }
}

// The runs of a batch past its time that are not with a helper are not
// run.
void ScriptHost::presetSkipped(Batch &batch)
{
    std::shared_ptr<Result> skipped;
    for (Pending &entry : batch.pending) {
        if (entry.sent || entry.preset)
            continue;
        if (!skipped) {
            skipped = std::make_shared<Result>();
            skipped->skipped = true;
        }
        entry.preset = skipped;
    }
}

void ScriptHost::hand(Batch &batch, Result &result)
{
    // A run that finished gets its allowance; one stopped or skipped none.
    // What the helper charged it is never handed back, and a run cut short
    // by what was left of the time has spent it all.
    if (batch.budgetNs > 0) {
        batch.clock.settle(UserWait::clockNs(batch.waitLevel), finishedRuns(result));
        batch.helperChargedNs += result.chargedNs();
        const auto stopped = [](const ScriptResult &run) {
            return run.outcome == int(ScriptWatchdog::Outcome::Stopped);
        };
        if ((result.budgetLimited && stopped(result.first))
            || (result.secondBudgetLimited && stopped(result.second)))
            batch.helperChargedNs = std::max(batch.helperChargedNs, batch.budgetNs);
    }
    if (batch.ended || (*batch.done)(result))
        return;
    batch.ended = true;
    if (*batch.destroyed)
        return;
    // The runs sent ahead are not run: the helper finds the group ended.
    if (m_process && m_process->shared)
        m_process->shared->endedGroup.store(batch.group);
    // Those not sent never will be.
    batch.pending.erase(std::remove_if(batch.pending.begin(), batch.pending.end(),
                                       [](const Pending &entry) { return !entry.sent; }),
                        batch.pending.end());
}

void ScriptHost::deliverPresets(Batch &batch)
{
    while (!batch.pending.empty() && batch.pending.front().preset) {
        const std::shared_ptr<Result> result = batch.pending.front().preset;
        const bool dropped = batch.pending.front().dropResult;
        batch.pending.pop_front();
        if (!dropped) {
            // Handed on as it is given: a shared preset stays as it was.
            Result handed = *result;
            hand(batch, handed);
        }
        if (*batch.destroyed)
            return;
    }
}

void ScriptHost::take(Batch &batch, const std::function<bool(Run *)> &next)
{
    if (batch.exhausted || batch.ended || batch.pending.size() >= maxInFlight)
        return;
    const size_t until = std::min(maxInFlight, batch.pending.size() + runsPerFrame);
    while (batch.pending.size() < until) {
        Pending entry;
        if (!next(&entry.run)) {
            batch.exhausted = true;
            return;
        }
        if (*batch.destroyed)
            return;
        if (entry.run.wholeMs > 0 && entry.run.wholeEndNs == 0)
            entry.run.wholeEndNs = monotonicNs() + msToNs(entry.run.wholeMs);
        entry.batch = &batch;
        entry.seq = m_nextSeq++;
        if (m_nextSeq == installSeq || m_nextSeq == 0)
            m_nextSeq = 1;
        batch.pending.push_back(std::move(entry));
    }
}

// Without a helper every run fails with the same message.
void ScriptHost::failRemaining(Batch &batch, const std::function<bool(Run *)> &next)
{
    while (!batch.pending.empty() && !batch.ended) {
        Pending entry = std::move(batch.pending.front());
        batch.pending.pop_front();
        if (entry.dropResult)
            continue;
        Result result = entry.preset
            ? *entry.preset
            : failedResult(int(ScriptWatchdog::Outcome::OutOfMemory), helperMissingMessage(), 0);
        hand(batch, result);
        if (*batch.destroyed)
            return;
    }
    batch.pending.clear();
    Run run;
    while (!batch.exhausted && !batch.ended) {
        if (!next(&run)) {
            batch.exhausted = true;
            break;
        }
        if (*batch.destroyed)
            return;
        Result result
            = failedResult(int(ScriptWatchdog::Outcome::OutOfMemory), helperMissingMessage(), 0);
        hand(batch, result);
        if (*batch.destroyed)
            return;
    }
}

namespace {

// The window's thread's waits on helpers under way, in all hosts, and
// whether one of them has served its events (holding its input back) since
// none was.
int windowWaitsUnderWay = 0;
bool windowInputHeld = false;

std::function<void()> &inputHeldHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void ScriptHost::setInputHeldHook(std::function<void()> hook)
{
    inputHeldHook() = std::move(hook);
}

bool ScriptHost::windowWaits()
{
    return windowWaitsUnderWay > 0;
}

void ScriptHost::runMany(const std::function<bool(Run *)> &next, const Done &done, qint64 budgetMs)
{
    Batch batch;
    batch.done = &done;
    batch.group = m_nextGroup++;
    if (m_nextGroup == 0)
        m_nextGroup = 1;
    batch.budgetNs = budgetMs > 0 ? msToNs(budgetMs) : 0;
    batch.waitLevel = UserWait::depth();
    batch.clock.start(UserWait::clockNs(batch.waitLevel));
    batch.destroyed = m_destroyed;
    const bool &destroyed = *batch.destroyed;
    if (m_batches.empty()) {
        m_sinceServed.start();
        m_servingDueMs = servingDelayMs;
        // Scripts read dates in the zone the program's are in now: helpers
        // started in another (the system's changed meanwhile) are replaced,
        // and their globals start over.
        if (m_process || m_spare) {
            const QByteArray zone = systemZoneIdentity();
            if (m_spare && m_spare->zone != zone)
                m_spare.reset();
            if (m_process && m_process->zone != zone) {
                qCDebug(lcDatabase) << "the system's time zone changed: the script helper is"
                                       " replaced";
                reset();
            }
        }
    }
    m_batches.push_back(&batch);
    struct Unstack
    {
        std::vector<Batch *> &stack;
        const bool &destroyed;
        const bool window = onGuiThread();
        Unstack(std::vector<Batch *> &batches, const bool &hostDestroyed)
            : stack(batches)
            , destroyed(hostDestroyed)
        {
            if (window)
                ++windowWaitsUnderWay;
        }
        ~Unstack()
        {
            if (!destroyed)
                stack.pop_back();
            if (!window || --windowWaitsUnderWay > 0 || !windowInputHeld)
                return;
            // The input held back while events were served (whichever host
            // served them) is taken as soon as the thread is back in its
            // loop, not at its next event; the hook takes it at once.
            windowInputHeld = false;
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->wakeUp();
            if (const std::function<void()> hook = inputHeldHook())
                hook();
        }
    } unstack { m_batches, destroyed };
    for (;;) {
        deliverPresets(batch);
        if (destroyed)
            return;
        take(batch, next);
        if (destroyed)
            return;
        if (batch.budgetNs > 0 && budgetLeftNs(batch) <= 0) {
            presetSkipped(batch);
            deliverPresets(batch);
            if (destroyed)
                return;
            if (batch.pending.empty() && !batch.exhausted && !batch.ended)
                continue;
        }
        if (batch.pending.empty())
            return;
        if (!m_process && !takeProcess()) {
            if (!destroyed)
                failRemaining(batch, next);
            return;
        }
        sendRuns(batch);
        pump();
        if (destroyed)
            return;
    }
}

void ScriptHost::sendRuns(Batch &batch)
{
    Process &p = *m_process;
    auto from = batch.pending.begin();
    for (;;) {
        while (from != batch.pending.end() && (from->sent || from->preset))
            ++from;
        if (from == batch.pending.end())
            break;
        std::vector<Pending *> group;
        for (auto k = from; k != batch.pending.end() && group.size() < runsPerFrame; ++k) {
            if (!k->sent && !k->preset)
                group.push_back(&*k);
            from = k + 1;
        }
        // Straight into what waits to be sent: no copy of the frame.
        QByteArray &frame = p.out;
        const int at = beginFrame(&frame);
        Writer out(&frame);
        out.u8(Runs);
        out.u32(batch.group);
        // The group's time, and what the program has counted of it, go with
        // every frame of its runs.
        out.i64(batch.budgetNs);
        out.i64(batch.budgetNs > 0 ? countedNs(batch) : 0);
        out.u32(quint32(group.size()));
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
            const quint8 flags = run.flags | (run.wholeMs > 0 ? HasWholeLimit : 0);
            out.u8(flags);
            if (flags & HasDbTotal)
                out.i32(qint32(run.dbTotal));
            if (flags & HasWholeLimit) {
                out.i32(qint32(run.wholeMs));
                out.i64(run.wholeEndNs);
            }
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

// What the program waits for the helper to do next, and its deadline; or,
// when it comes sooner, the end of a batch's time together with the grace
// the helper has to stop its runs there, by the program's own clock.
ScriptHost::Deadline ScriptHost::deadline(Process &p, qint64 now)
{
    Deadline due = helperDeadline(p, now);
    for (const Batch *batch : m_batches) {
        if (batch->budgetNs <= 0)
            continue;
        const qint64 budgetDue = now + budgetLeftNs(*batch) + msToNs(m_options.graceMs);
        if (due.dueNs == 0 || budgetDue < due.dueNs)
            due = { Deadline::Budget, budgetDue };
    }
    return due;
}

ScriptHost::Deadline ScriptHost::helperDeadline(Process &p, qint64 now)
{
    Deadline due;
    if (!p.ready) {
        due.kind = Deadline::Start;
        due.dueNs = p.spawnedNs + msToNs(m_options.startLimitMs);
        return due;
    }
    const quint32 seq = p.shared->seq.load();
    const qint64 startNs = p.shared->startNs.load();
    const qint64 grace = msToNs(m_options.graceMs);
    if (seq == installSeq) {
        if (p.installSeenNs == 0)
            p.installSeenNs = now;
        p.idleWaitedNs = 0;
        due.kind = Deadline::Run;
        due.dueNs = std::min(startNs, p.installSeenNs) + msToNs(installLimitMs) + grace;
        return due;
    }
    // A run waiting for the program's answer to its call is not running;
    // what the helper does next (read the answer, or runs nested in it) is.
    const bool waiting
        = std::find(m_callingSeqs.begin(), m_callingSeqs.end(), seq) != m_callingSeqs.end();
    Pending *run = waiting ? nullptr : findPending(seq);
    if (run) {
        // The page says which run and since when; the program's own watch
        // bounds it, so that no page makes a run last for ever.
        if (run->firstSeenNs == 0) {
            run->firstSeenNs = now;
            run->seenStartNs = startNs;
        } else if ((run->run.flags & TextRunAfter) && !run->secondWindow
                   && startNs > run->seenStartNs) {
            // The second run has a limit of its own.
            run->secondWindow = true;
            run->firstSeenNs = now;
            run->seenStartNs = startNs;
            run->answeredNs = 0;
        }
        p.idleWaitedNs = 0;
        due.kind = Deadline::Run;
        due.dueNs = std::min(startNs, run->firstSeenNs) + msToNs(run->run.limitMs) + grace
            + run->answeredNs;
        if (run->run.wholeMs > 0) {
            // A call answered past the whole time leaves the helper its grace
            // to stop the run, which it does as soon as the run goes on; the
            // calls after that one do not.
            due.dueNs
                = std::min(due.dueNs, std::max(run->run.wholeEndNs, run->pastWholeNs) + grace);
        }
        return due;
    }
    const bool expecting = !p.out.isEmpty() || p.reader.midFrame() || firstAwaiting();
    if (expecting) {
        due.kind = Deadline::Idle;
        due.dueNs = now - p.idleWaitedNs + msToNs(m_options.idleLimitMs);
    }
    return due;
}

// Serves the window's events when the caller is the GUI thread and they are
// due. Input waits: the code that waits is in the middle of its work.
void ScriptHost::serveEvents()
{
    if (!onGuiThread() || (m_sinceServed.isValid() && m_sinceServed.elapsed() < m_servingDueMs))
        return;
    const std::shared_ptr<const bool> destroyed = m_destroyed;
    windowInputHeld = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (*destroyed)
        return;
    m_sinceServed.start();
    m_servingDueMs = servingIntervalMs;
}

// Waits for the helper (at most until due, and on the GUI thread until the
// window's events are due), moves what waits either way, and serves the
// window's events when they are due.
void ScriptHost::wait(Process &p, const Deadline &due)
{
    const qint64 now = monotonicNs();
    int waitMs = maxPollMs;
    if (due.dueNs > 0)
        waitMs = int(qBound<qint64>(0, (due.dueNs - now) / 1000000 + 1, maxPollMs));
    const bool gui = onGuiThread();
    if (gui && m_sinceServed.isValid())
        waitMs = int(qBound<qint64>(0, m_servingDueMs - m_sinceServed.elapsed(), waitMs));
    pollfd poller { p.fd, short(POLLIN | (p.out.isEmpty() ? 0 : POLLOUT)), 0 };
    int polled = ::poll(&poller, 1, waitMs);
    if (polled < 0 && errno != EINTR)
        p.alive = false;
    bool moved = false;
    if (polled > 0 && (poller.revents & POLLOUT) && !p.out.isEmpty()) {
        const ssize_t sent
            = ::send(p.fd, p.out.constData(), size_t(p.out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            p.out.remove(0, int(sent));
            p.sentBytes += sent;
            moved = true;
        } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            p.alive = false;
        }
    }
    if (polled > 0 && (poller.revents & (POLLIN | POLLHUP | POLLERR))) {
        moved = true;
        if (!p.reader.feed(p.fd))
            p.alive = false;
    }
    if (polled > 0 && (poller.revents & POLLNVAL))
        p.alive = false;
    p.idleWaitedNs = moved ? 0 : p.idleWaitedNs + (monotonicNs() - now);
    if (gui)
        serveEvents();
}

void ScriptHost::answerCall(Process &p, const QByteArray &frame)
{
    // A script's call waits for its answer: a helper that calls again
    // before the program's last answer has even left is not waiting for
    // them, and what it would pile up here is not taken.
    if (p.sentBytes < p.answersEndBytes) {
        qCWarning(lcDatabase) << "a script helper made calls without reading their answers";
        p.alive = false;
        return;
    }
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
    // The run that asked waits in the helper: from when it began to wait to
    // the answer, the time is not its own. The helper says when it began:
    // taken as it says, within the run's time since its last answer. (A
    // helper that says more than it waited gains no more than that: the
    // whole time of its pass or piece is kept by the program's clock.)
    const qint64 waitedFrom = in.i64();
    const quint32 caller = p.shared->seq.load();
    const quint64 generation = m_generation;
    const qint64 asked = monotonicNs();
    const std::shared_ptr<const bool> destroyed = m_destroyed;
    const std::shared_ptr<const HostCall> call = m_hostCall;
    qint64 from = asked;
    if (in.ok()) {
        qint64 earliest = p.shared->startNs.load();
        if (const Pending *run = findPending(caller))
            earliest = std::max(earliest, run->lastAnswerNs);
        from = qBound(std::min(earliest, asked), waitedFrom, asked);
    }
    m_callingSeqs.push_back(caller);
    const Value answer = call && *call ? (*call)(name, arguments) : Value();
    if (*destroyed)
        return;
    m_callingSeqs.pop_back();
    // The answer may have run scripts that ended the helper which asked.
    if (generation != m_generation)
        return;
    const qint64 answered = monotonicNs();
    if (Pending *run = findPending(caller)) {
        run->answeredNs += answered - from;
        run->lastAnswerNs = answered;
        if (run->run.wholeMs > 0 && run->pastWholeNs == 0 && answered > run->run.wholeEndNs)
            run->pastWholeNs = answered;
    }
    p.idleWaitedNs = 0;
    QByteArray &out = p.out;
    const int at = beginFrame(&out);
    Writer reply(&out);
    reply.u8(Return);
    reply.value(answer);
    reply.i64(answered);
    endFrame(&out, at);
    p.answersEndBytes = p.sentBytes + out.size();
}

void ScriptHost::readResults(const QByteArray &frame)
{
    Reader in(frame);
    in.u8();
    const quint32 count = in.u32();
    const quint64 generation = m_generation;
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        const quint32 seq = in.u32();
        const quint8 flags = in.u8();
        Result result;
        result.elapsedNs = in.i64();
        result.spentNs = in.i64();
        result.secondSpentNs = in.i64();
        bool wellFormed = readResult(in, &result.first);
        if (flags & HasSecond) {
            result.hasSecond = true;
            wellFormed = readResult(in, &result.second) && wellFormed;
        }
        result.settingStopped = flags & SettingStopped;
        result.budgetLimited = flags & BudgetLimited;
        result.skipped = flags & Skipped;
        result.secondBudgetLimited = flags & SecondBudgetLimited;
        result.secondSkipped = flags & SecondSkipped;
        // The result is the next one of one of the batches under way: the
        // first of its runs that has no result yet. It is handed on after
        // the results before it.
        Pending *entry = nullptr;
        Batch *owner = nullptr;
        for (Batch *batch : m_batches) {
            const auto first = std::find_if(batch->pending.begin(), batch->pending.end(),
                                            [](const Pending &entry) { return !entry.preset; });
            if (first != batch->pending.end() && first->seq == seq && first->sent) {
                entry = &*first;
                owner = batch;
                break;
            }
        }
        if (!wellFormed || !entry) {
            m_process->alive = false;
            return;
        }
        ++m_process->results;
        m_failedHelpers = 0;
        entry->dropResult = flags & GroupEnded;
        entry->preset = std::make_shared<Result>(std::move(result));
        // Held by the owner's runMany, further up.
        const bool &destroyed = *owner->destroyed;
        deliverPresets(*owner);
        if (destroyed || generation != m_generation)
            return;
        if (flags & HelperEnds) {
            // The runs sent after it go to the next helper.
            endProcess(Ending::Finished);
            return;
        }
    }
    if (!in.ok())
        m_process->alive = false;
}

void ScriptHost::readFrames(Process &p)
{
    const quint64 generation = m_generation;
    const std::shared_ptr<const bool> destroyed = m_destroyed;
    QByteArray frame;
    while (p.alive && p.reader.next(&frame)) {
        // Every message names itself: an empty frame is none.
        if (frame.isEmpty()) {
            p.alive = false;
            break;
        }
        switch (quint8(frame.at(0))) {
        case Hello: {
            Reader in(frame);
            in.u8();
            in.i64();
            const QString unconfined = in.text();
            if (!in.ok() || p.ready) {
                p.alive = false;
                break;
            }
            p.ready = true;
            if (!unconfined.isEmpty())
                warnUnconfined(unconfined);
            break;
        }
        case Call:
            if (!p.ready) {
                p.alive = false;
                break;
            }
            answerCall(p, frame);
            break;
        case Results:
            readResults(frame);
            break;
        default:
            p.alive = false;
            break;
        }
        if (*destroyed || generation != m_generation)
            return;
    }
    if (p.reader.broken())
        p.alive = false;
}

// One step of waiting for the helper: sends what waits, waits for it (at
// most until what it is doing is due), takes what it says, and ends it when
// it is gone or overdue.
void ScriptHost::pump()
{
    const std::shared_ptr<Process> held = m_process;
    Process &p = *held;
    const quint64 generation = m_generation;
    const std::shared_ptr<const bool> destroyed = m_destroyed;
    showCount(p);
    wait(p, deadline(p, monotonicNs()));
    if (*destroyed || generation != m_generation)
        return;
    readFrames(p);
    if (*destroyed || generation != m_generation)
        return;
    if (!p.alive) {
        endProcess(p.ready ? Ending::Died : Ending::StartFailed);
        return;
    }
    const Deadline due = deadline(p, monotonicNs());
    if (due.dueNs == 0 || monotonicNs() <= due.dueNs)
        return;
    switch (due.kind) {
    case Deadline::Start:
        endProcess(Ending::StartFailed);
        break;
    case Deadline::Run:
        endProcess(Ending::Stopped);
        break;
    case Deadline::Budget:
        endProcess(Ending::OverBudget);
        break;
    default:
        endProcess(Ending::Stalled);
        break;
    }
}
