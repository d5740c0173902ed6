#pragma once

#include "scripthostprotocol.h"
#include "scriptwatchdog.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Runs scripts that come with a database or a download in a helper process
// of the program's own (knscripthost), one engine per ScriptHost. A script
// that crashes its engine, runs away inside one native step or allocates
// without end ends only that helper: its run gives an error, and the next
// run goes to a fresh helper, started in the background as soon as the old
// one is gone. What the scripts keep in their globals lives in the helper's
// engine, from run to run, until the helper is replaced.
//
// Each run has a time limit: the helper interrupts a script at its limit
// (the engine then stays, with its globals), and the program ends the helper
// when a run is still going graceMs later. A helper has a memory limit: a run
// that grows it past memoryLimitBytes over what its fresh engine held is
// interrupted with the memory error, and an address-space limit past that
// ends the helper on a single step that would take more.
//
// Not thread-safe: one thread at a time uses a ScriptHost; its calls wait for
// their results (serving host calls meanwhile). A host call's answer may run
// scripts of the same host: they run in the same engine, nested in the run
// that made the call.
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
        // Set as globals in the run's window, before the script, each on
        // its own (one that fails does not keep the others from being set).
        QVector<Global> globals;
    };

    struct Result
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
        qint64 elapsedNs = 0;
    };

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
    };

    ScriptHost();
    explicit ScriptHost(const Options &options);
    ~ScriptHost();
    ScriptHost(const ScriptHost &) = delete;
    ScriptHost &operator=(const ScriptHost &) = delete;

    // A script run in every engine of this host before anything else, for
    // the interface its scripts see. It is evaluated and must give a
    // function, which is called on the global object with one argument: an object whose
    // call(name, [arguments]) makes a host call. The object is given to the
    // installing function only, never to a script's globals.
    void addInstall(const QString &script);

    // Answers the host calls of running scripts; arguments are primitives
    // (with callWithData, also plain data). An Error answer throws in the
    // script.
    using HostCall = std::function<Value(const QString &name, const QVector<Value> &arguments)>;
    void setHostCall(HostCall call) { m_hostCall = std::move(call); }

    // One run.
    Result run(const Run &run);

    // Runs what next gives, in order, until it gives false; each result is
    // handed to done in the same order, as it comes. Runs are sent ahead
    // while earlier ones run, so the helper works while the caller makes the
    // next runs and takes the results. budgetMs > 0: all the runs together
    // may take that long; the runs after it are skipped (Result::skipped).
    void runMany(const std::function<bool(Run *)> &next, const std::function<void(Result &)> &done,
                 qint64 budgetMs = 0);

    // Drops the engine with all that its scripts kept; the next run gets a
    // fresh one.
    void reset();
    // Starts a helper in the background, when none is waiting, for the run
    // after the next reset(): a caller that is about to reset (a database
    // being opened) lets the helper start while it does other work.
    void prepare();

    // How many helpers this host has started (the first counts).
    int helpersStarted() const { return m_started; }
    // The process id of the running helper; 0 without one.
    qint64 helperPid() const;

    // Where the helper program is: $KN_SCRIPT_HOST, beside the running
    // program, or in the build's program folder.
    static QString helperPath();

    // The error texts a run ended by the program gives.
    static QString helperEndedMessage();
    static QString helperMissingMessage();

private:
    struct Process;
    struct Pending
    {
        Run run;
        quint32 seq = 0;
        bool sent = false; // to the current helper
        // The result, already known (the run that ended a helper), given
        // once the runs before it have theirs.
        std::shared_ptr<Result> preset;
    };

    bool canStart() const;
    void startSpare();
    bool takeProcess();
    void endProcess(bool kill);
    void sendRuns(std::deque<Pending> &pending, qint64 budgetNs);
    static void deliverPresets(std::deque<Pending> &pending,
                               const std::function<void(Result &)> &done);
    bool pump(std::deque<Pending> &pending, const std::function<void(Result &)> &done,
              qint64 *budgetLeftNs);
    Result failedResult(const Run &run, int outcome, const QString &text) const;
    void answerCall(const QByteArray &frame);
    int limitOf(quint32 seq) const;

    Options m_options;
    QStringList m_installs;
    HostCall m_hostCall;
    std::unique_ptr<Process> m_process;
    std::unique_ptr<Process> m_spare;
    std::thread m_spawner;
    std::vector<const std::deque<Pending> *> m_pendingStack;
    // Counts the helpers ended: a pump whose helper was replaced while it
    // answered a host call does not touch it again.
    quint64 m_generation = 0;
    quint32 m_nextSeq = 1;
    int m_started = 0;
    // When a helper last failed to start (monotonic ns); 0: never.
    qint64 m_startFailedNs = 0;
};
