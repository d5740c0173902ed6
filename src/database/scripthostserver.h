#pragma once

#include "scripthostprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QJSEngine;
class ScriptWatchdog;
struct ScriptResult;

// The script helper's side of ScriptHost: one engine, the runs the program
// sends and their results, and the host calls of running scripts. Its whole
// process is given over to it (knscripthost's main).
class ScriptHostServer : public QObject
{
    Q_OBJECT

public:
    // fd: the socket to the program; shared: the page both see;
    // memoryLimitBytes: what runs may grow the helper by over what its fresh
    // engine holds. The engine is made here.
    ScriptHostServer(int fd, ScriptHostProtocol::Shared *shared, qint64 memoryLimitBytes);
    ~ScriptHostServer() override;

    // Serves the program until it closes the socket. sandbox: why the
    // helper runs without its system-call filter; empty when it has one.
    // The exit status.
    int serve(const QString &sandbox);

    // The host call a script makes through the object its interface was
    // installed with.
    // Arguments cross as primitives; an object only as its kind. While the
    // program answers, it may run further scripts here (nested runs); the
    // calling run's limit is paused meanwhile.
    Q_INVOKABLE QJSValue call(const QString &name, const QJSValue &arguments);
    // As call, but objects cross as their plain data (Value::Variant).
    Q_INVOKABLE QJSValue callWithData(const QString &name, const QJSValue &arguments);
    // For the installs: function is called at the start of every run, once
    // its globals are set and before its script, within the run's limit
    // (for an interface that keeps what it fetched for one run only).
    Q_INVOKABLE void onRun(const QJSValue &function);

private:
    struct Setter
    {
        QJSValue function;
        QJSValueList arguments;
    };
    // A group of runs the program sent (one ScriptHost::runMany): the time
    // its runs may take together, what each of its runs cost it so far (its
    // own time past its allowance, BudgetClock::charge), the most the
    // program has said it counted of it, and whether it has ended. What it
    // has spent is the larger of the two counts.
    struct Group
    {
        quint32 id = 0;
        qint64 budgetNs = 0; // 0: no shared budget
        qint64 chargedNs = 0;
        qint64 countedNs = 0;
        bool ended = false;
    };
    // One run as the frame gives it.
    struct RunRequest
    {
        quint32 seq = 0;
        QString script;
        qint32 limitMs = 0;
        quint8 reads = 0;
        quint8 flags = 0;
        qint32 dbTotal = 0;
        qint32 wholeMs = 0; // 0: no bound on the whole time
        qint64 wholeEndNs = 0;
    };
    struct RunOutcome;

    QJSValue hostCall(const QString &name, const QJSValue &arguments, bool withData);
    QJSValue awaitReturn(qint64 *answeredNs);
    void makeEngine();
    void install(const QString &script);
    bool readMore(bool wait);
    void handle(const QByteArray &frame);
    void runGroup(const QByteArray &frame);
    // Whether a frame of runs belongs to a group whose runs are under way.
    bool ofOpenGroup(const QByteArray &frame) const;
    bool readRun(ScriptHostProtocol::Reader &in, RunRequest *run);
    Group &group(quint32 id);
    void runOne(const RunRequest &run, Group &group, RunOutcome *outcome);
    // What the group has spent of its budget.
    qint64 spentOf(Group &group) const;
    // The thread's processor time at nowNs: read now when fresh, else as
    // it was read within the last cpuReadIntervalNs (its work since then
    // counted in).
    qint64 cpuAt(qint64 nowNs, bool fresh);
    void settle(const RunRequest &run, Group &group, RunOutcome *outcome);
    void setGlobals(const RunRequest &run);
    void addResult(const RunRequest &run, const RunOutcome &outcome);
    Setter &setterFor(const QVector<quint32> &names);
    void clearSetters();
    void flushResults();
    void limitAddressSpace();
    void collectGarbageIfHeavy(const RunOutcome &outcome);

    int m_fd;
    ScriptHostProtocol::Shared *m_shared;
    qint64 m_memoryLimit;
    std::unique_ptr<QJSEngine> m_engine;
    ScriptWatchdog *m_watchdog = nullptr;
    // What the process held when the engine was made, what it may hold
    // before the engine is collected between runs (0: never), and the quick
    // runs since the memory was last looked at.
    qint64 m_engineResident = 0;
    qint64 m_collectAtBytes = 0;
    int m_runsSinceMemoryLook = 0;
    QJSValue m_global;
    QJSValueList m_runHooks;
    QHash<quint32, QString> m_scripts;
    QHash<quint32, QString> m_names;
    QHash<QVector<quint32>, Setter> m_setters;
    // The setter found last and its names (a node of m_setters).
    QVector<quint32> m_lastSetterNames;
    Setter *m_lastSetter = nullptr;
    // The globals of the run being read: names and values.
    QVector<quint32> m_globalNames;
    QVector<ScriptHostProtocol::Value> m_globalValues;
    // The groups seen lately, newest last, and how deep runGroup is nested
    // (in host calls' answers).
    std::deque<Group> m_groups;
    int m_groupDepth = 0;
    // The groups whose frames are being run, outermost first.
    std::vector<quint32> m_openGroups;
    ScriptHostProtocol::FrameReader m_reader { ScriptHostProtocol::maxProgramFrameBytes };
    std::deque<QByteArray> m_queued; // frames read while a host call waited
    // Time the running run's script spent waiting for host calls' answers,
    // and the processor time this thread spent meanwhile (on runs nested in
    // the answers, which count for their own groups).
    qint64 m_callNs = 0;
    qint64 m_callCpuNs = 0;
    // The thread's processor time when it was last read, and when that was.
    qint64 m_cpuNs = 0;
    qint64 m_cpuReadAtNs = 0;
    // The frame of the results not sent yet (its type and count are
    // written when it goes).
    QByteArray m_results;
    quint32 m_resultCount = 0;
    qint64 m_firstResultNs = 0;
    bool m_closed = false;
};
