#pragma once

#include "scripthostprotocol.h"
#include "scriptwatchdog.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// What one run of a ScriptHost gave.
struct ScriptHostResult
{
    ScriptResult first;
    // With TextRunAfter, when the first run finished: the second run,
    // read as ReadTextUnlessNumber.
    ScriptResult second;
    bool hasSecond = false;
    bool settingStopped = false; // setting the globals ran into the limit
    bool budgetLimited = false; // stopped by the group's budget
    bool skipped = false; // the group's budget was spent: nothing ran
    // The same of the second run (TextRunAfter).
    bool secondBudgetLimited = false;
    bool secondSkipped = false;
    bool helperEnded = false; // the helper was ended during this run
    // The time the run took: its scripts' own time, or for a run whose
    // helper was ended, from its start to the end.
    qint64 elapsedNs = 0;
    // The first and the second run's own time as their batch's budget
    // counts it (ScriptHostProtocol::BudgetClock): for a run that finished,
    // its processor time and the waits of its host calls; for one that did
    // not, all the time it ran (for a run whose helper was ended, the time
    // it took).
    qint64 spentNs = 0;
    qint64 secondSpentNs = 0;

    // What the run cost its batch's budget: each of its runs' own time past
    // the allowance of a run that finished.
    qint64 chargedNs() const
    {
        const auto finished = [](const ScriptResult &run) {
            return run.outcome == int(ScriptWatchdog::Outcome::Finished);
        };
        qint64 charged = ScriptHostProtocol::BudgetClock::charge(spentNs, finished(first));
        if (hasSecond)
            charged += ScriptHostProtocol::BudgetClock::charge(secondSpentNs, finished(second));
        return charged;
    }
};

// Runs scripts that come with a database or a download in a helper process
// of the program's own (knscripthost), one engine per ScriptHost. A script
// that crashes its engine, runs away inside one native step or allocates
// without end ends only that helper: its run gives an error, and the next
// run goes to a fresh helper, started in the background as soon as the old
// one is gone. What the scripts keep in their globals lives in the helper's
// engine, from run to run, until the helper is replaced. A host starts its
// first helper when a script first runs (or when prepare() asks).
//
// Each run has a time limit, which counts only the time its own script runs:
// the time from the script's call to the program's answer is not the run's,
// to the helper and the program alike. The helper interrupts a script at its
// limit (the engine then stays, with its globals), and the program ends the
// helper when a run is still going graceMs later. A run may also have a
// bound on its whole time, calls included. A helper has a memory limit: a
// run that grows it past memoryLimitBytes over what its fresh engine held is
// interrupted with the memory error, and an address-space limit past that
// ends the helper on a single step that would take more. Every wait on a
// helper has a deadline: one that does not say it is ready within
// startLimitMs, or that neither reads nor writes for idleLimitMs between
// runs while the program waits for it, is ended too.
//
// Not thread-safe: one thread at a time uses a ScriptHost; its calls wait for
// their results, serving host calls meanwhile, and on the GUI thread serving
// the window's events (not its input) once a wait has gone on a moment. A
// host call's answer, or an event served, may run scripts of the same host:
// they run in the same engine, nested in the waiting run or queued after
// the runs already sent. It may also destroy the host: the waits under way
// then return at once, handing on no more results (run() gives the
// helper-ended error), and touch nothing of the host.
//
// A helper that ends without a result and outside a run (it ends after its
// start, at the runs it was sent, or sends what is no message) began no run:
// the run it was waited for fails with the missing-helper error (or the
// stalled one, when it stopped answering), never as one that ran out of
// memory; after maxFailedHelpers such helpers in a row, runs fail at once
// with the missing-helper error, as when a start fails.
class ScriptHost
{
public:
    using Value = ScriptHostProtocol::Value;

    struct Global
    {
        QString name;
        Value value;
    };

    struct Run
    {
        QString script;
        int limitMs = 5000;
        int reads = ScriptWatchdog::ReadNothing; // ScriptWatchdog::Read
        quint8 flags = 0; // ScriptHostProtocol::RunFlag
        int dbTotal = 0; // with HasDbTotal
        // > 0: the run's whole time, its host calls and the runs nested in
        // them included, ends at wholeEndNs (monotonicNs(); 0: wholeMs after
        // the run is taken): the helper stops it there as at its limit, with
        // the time-limit error naming wholeMs, and the program ends the
        // helper graceMs later. Runs nested in it end there too.
        int wholeMs = 0;
        qint64 wholeEndNs = 0;
        // Set as globals in the run's window, before the script, each on
        // its own (one that fails does not keep the others from being set).
        QVector<Global> globals;
    };

    using Result = ScriptHostResult;

    struct Options
    {
        qint64 memoryLimitBytes = qint64(256) * 1024 * 1024;
        // How long past a run's limit the helper may take to stop it before
        // it is ended.
        int graceMs = 500;
        // After a helper could not be started, runs fail at once for this
        // long before a start is tried again, so that a pass over many
        // items does not try once per item.
        int retryStartMs = 10000;
        // A helper that has not said it is ready this long after its start
        // is ended, and counts as one that could not be started.
        int startLimitMs = 10000;
        // A helper between runs that the program waits for (a result, a
        // frame's rest, the bytes it sends) and that neither reads nor
        // writes for this long is ended.
        int idleLimitMs = 5000;
    };

    // While the GUI thread waits for a helper, the window's events are
    // served once the wait has lasted servingDelayMs, then every
    // servingIntervalMs: a quick run (a formula, a parser's piece) ends
    // before any is, so what its caller started comes after it, as always.
    static constexpr int servingDelayMs = 100;
    static constexpr int servingIntervalMs = 40;
    // Helpers that may end without a result, one after the other, before
    // the runs fail at once for Options::retryStartMs.
    static constexpr int maxFailedHelpers = 3;

    ScriptHost();
    explicit ScriptHost(const Options &options);
    ~ScriptHost();
    ScriptHost(const ScriptHost &) = delete;
    ScriptHost &operator=(const ScriptHost &) = delete;

    // A script run in every engine of this host before anything else, for
    // the interface its scripts see. It is evaluated and must give a
    // function, which is called on the global object with one argument: an
    // object whose call(name, [arguments]) makes a host call. The object is
    // given to the installing function only, never to a script's globals.
    void addInstall(const QString &script);

    // Answers the host calls of running scripts; arguments are primitives
    // (with callWithData, also plain data). An Error answer throws in the
    // script.
    using HostCall = std::function<Value(const QString &name, const QVector<Value> &arguments)>;
    void setHostCall(HostCall call)
    {
        m_hostCall = std::make_shared<const HostCall>(std::move(call));
    }

    // One run.
    Result run(const Run &run);

    // Runs what next gives, in order, until it gives false; each result is
    // handed to done in the same order, as it comes. Runs are sent ahead
    // while earlier ones run, so the helper works while the caller makes the
    // next runs and takes the results. done gives false to end the batch:
    // nothing more is taken from next, the runs sent ahead are not run (or
    // their results are dropped), and no more results are handed on.
    // budgetMs > 0: all the runs together may take that long, as
    // ScriptHostProtocol::BudgetClock counts it (without the time the
    // caller's thread waits for the user, UserWait); the runs after it are
    // skipped (Result::skipped).
    using Done = std::function<bool(Result &)>;
    void runMany(const std::function<bool(Run *)> &next, const Done &done, qint64 budgetMs = 0);

    // Drops the engine with all that its scripts kept; the next run gets a
    // fresh one.
    void reset();
    // Starts a helper in the background, when none is waiting, for the next
    // run: a caller that is about to run scripts (a database being opened)
    // lets the helper start while it does other work. May be called on
    // any thread.
    void prepare();
    // For a host that takes the place of replaced for the same scripts (an
    // open's, made while its file is read): carries on replaced's row of
    // helpers that ended without a result and its refusal to start one
    // after maxFailedHelpers of them, so that the runs replaced would fail
    // at once fail at once here too, until its start is tried again. A
    // helper this host started meanwhile is then ended.
    void continueRowOf(const ScriptHost &replaced);

    // While the window's thread waits for a helper it serves its window's
    // events but holds its input back (serveEvents). hook runs on that
    // thread when its last wait under way, in any host, has ended after
    // such a serving, before the caller goes on: the caller is still in the
    // middle of its work, so the hook may take the input held back out of
    // the window system's queues but must not hand it to the window. Without
    // a hook the input is taken wherever the events are processed next,
    // where a box shown meanwhile refuses it. Empty to remove.
    static void setInputHeldHook(std::function<void()> hook);
    // True while the window's thread waits for a helper, in any host.
    static bool windowWaits();

    // How many helpers this host has started for runs (the first counts).
    int helpersStarted() const { return m_started; }
    // The process id of the running helper; 0 without one.
    qint64 helperPid() const;
    // How often the running helper has collected its engine's garbage
    // between runs; 0 without one.
    int helperCollections() const;

    // Where the helper program is: $KN_SCRIPT_HOST, beside the running
    // program, or in the build's program folder.
    static QString helperPath();

    // The error texts a run ended by the program gives: its helper ended
    // (it crashed or ran out of memory), was ended for not answering in
    // time, or could not be started.
    static QString helperEndedMessage();
    static QString helperStalledMessage();
    static QString helperMissingMessage();

private:
    struct Process;
    struct Batch;
    struct Pending
    {
        Run run;
        Batch *batch = nullptr; // the batch it belongs to
        quint32 seq = 0;
        bool sent = false; // to the current helper
        // The result, already known (the run that ended a helper), given
        // once the runs before it have theirs.
        std::shared_ptr<Result> preset;
        // Its result is not handed on: its group had ended.
        bool dropResult = false;
        // The program's own watch of the run while the helper is in it:
        // when it first saw it there (and the start the page gave), and the
        // time it spent answering its calls since.
        qint64 firstSeenNs = 0;
        qint64 seenStartNs = 0;
        qint64 answeredNs = 0;
        qint64 lastAnswerNs = 0; // when its last call was answered
        qint64 pastWholeNs = 0; // its first call answered past its whole time
        bool secondWindow = false; // the second run of TextRunAfter is watched
    };
    // One runMany: its runs in order, and how it stands.
    struct Batch
    {
        std::deque<Pending> pending;
        const Done *done = nullptr;
        quint32 group = 0;
        // The runs' time together (0: no bound), kept by the program's own
        // clock and by what the helper charged the runs whose results came:
        // the helper is told the larger with each frame of runs and on the
        // shared page. The clock is that of the work begun at waitLevel,
        // which stands still while the user is waited for.
        qint64 budgetNs = 0;
        ScriptHostProtocol::BudgetClock clock;
        qint64 helperChargedNs = 0;
        int waitLevel = 0;
        bool exhausted = false; // next gave false
        bool ended = false; // done gave false
        // Set when the host is destroyed; the batch holds it while it runs.
        std::shared_ptr<const bool> destroyed;
    };
    // Why a helper is ended.
    enum class Ending { Reset, Died, Stopped, Stalled, StartFailed, Finished, OverBudget };
    // What the program waits for the helper to do, and until when.
    struct Deadline
    {
        enum Kind { None, Start, Run, Idle, Budget } kind = None;
        qint64 dueNs = 0;
    };

    bool canStart() const;
    void startSpare();
    bool takeProcess();
    void endProcess(Ending ending);
    Pending *findPending(quint32 seq);
    Pending *firstAwaiting();
    void presetFailure(Pending *entry, Ending ending, qint64 elapsedNs);
    static qint64 countedNs(const Batch &batch);
    static qint64 budgetLeftNs(const Batch &batch);
    void showCount(Process &p);
    static int finishedRuns(const Result &result);
    void presetSkipped(Batch &batch);
    void take(Batch &batch, const std::function<bool(Run *)> &next);
    void failRemaining(Batch &batch, const std::function<bool(Run *)> &next);
    void sendRuns(Batch &batch);
    void hand(Batch &batch, Result &result);
    void deliverPresets(Batch &batch);
    void pump();
    Deadline deadline(Process &p, qint64 now);
    Deadline helperDeadline(Process &p, qint64 now);
    void wait(Process &p, const Deadline &due);
    void readFrames(Process &p);
    void readResults(const QByteArray &frame);
    void answerCall(Process &p, const QByteArray &frame);
    void serveEvents();
    static Result failedResult(int outcome, const QString &text, qint64 elapsedNs);

    Options m_options;
    QStringList m_installs;
    // Held by a call under way: the answer may replace it or destroy the host.
    std::shared_ptr<const HostCall> m_hostCall;
    // True once the host is destroyed: the waits under way hold it and look
    // at it after code that may have destroyed the host.
    std::shared_ptr<bool> m_destroyed = std::make_shared<bool>(false);
    // Shared with the waits that use them: code that an event or a host
    // call runs meanwhile may end them.
    std::shared_ptr<Process> m_process;
    std::shared_ptr<Process> m_spare;
    // The runMany calls under way, outermost first.
    std::vector<Batch *> m_batches;
    // The runs waiting in the helper for the program's answer to a call,
    // outermost first.
    std::vector<quint32> m_callingSeqs;
    // Counts the helpers ended: code that served a host call or events
    // checks it to know whether the helper it had is gone.
    quint64 m_generation = 0;
    quint32 m_nextSeq = 1;
    quint32 m_nextGroup = 1;
    int m_started = 0;
    // Helpers ended in a row without a result and outside a run.
    int m_failedHelpers = 0;
    // When a helper last failed to start (monotonic ns); 0: never.
    qint64 m_startFailedNs = 0;
    // Since the window's events were last served by a wait of this host, or
    // its outermost wait began; what is due then.
    QElapsedTimer m_sinceServed;
    int m_servingDueMs = servingDelayMs;
};
