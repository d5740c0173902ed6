#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QJSEngine;

// Runs scripts in one QJSEngine with a time limit. A helper thread interrupts
// the engine (QJSEngine::setInterrupted) when a run passes its limit, so a
// script with an endless loop ends with an error instead of hanging the GUI
// thread. Arming a run only stores its deadline: the thread sleeps until the
// earliest deadline and is woken only when it was idle or the new deadline
// comes sooner than the one it sleeps to.
//
// An allocation failure inside the engine (std::bad_alloc) ends the run with
// an error and marks the engine broken: its state is no longer consistent, so
// the owner must replace it before running anything else in it. String
// builders that make one long string in a single step (repeat, padStart,
// padEnd) and Array fill refuse results past maxBuiltLength with a
// RangeError, which keeps the common runaway cases far from that point.
//
// The watchdog is a child of its engine and dies with it.
class ScriptWatchdog : public QObject
{
public:
    // How a run ended.
    enum class Outcome {
        Finished, // the script ended on its own (possibly with a script error)
        Stopped, // the time limit passed and the run was interrupted
        OutOfMemory, // the engine failed to allocate; it is broken now
    };

    // Longest string or array that the guarded builders make in one step.
    static constexpr int maxBuiltLength = 1 << 24;

    // The watchdog of this engine, made on first use.
    static ScriptWatchdog *forEngine(QJSEngine *engine);

    explicit ScriptWatchdog(QJSEngine *engine);
    ~ScriptWatchdog() override;

    // Evaluates script as global code (file name empty, line 1) and stops it
    // after timeoutMs milliseconds. A stopped run gives an Error object
    // (stoppedMessage); an allocation failure gives the text of
    // outOfMemoryMessage, a value that does not touch the broken engine.
    QJSValue evaluate(const QString &script, int timeoutMs, Outcome *outcome = nullptr);

    // The same result as evaluate, but a script run more than twice is
    // compiled once per engine into a function that returns the script's
    // completion value and is called on every later run. Scripts whose meaning a function body
    // would change (declarations of vars or functions at the top, "arguments",
    // "eval" and the like) are evaluated as text each time.
    QJSValue run(const QString &script, int timeoutMs, Outcome *outcome = nullptr);

    // True once the engine failed to allocate; nothing may run in it again.
    bool isBroken() const { return m_broken; }

    // The message of the error that a stopped run gives.
    static QString stoppedMessage(int timeoutMs);
    // The text that a run ending in an allocation failure gives.
    static QString outOfMemoryMessage();

private:
    QJSValue compiled(const QString &script);
    template<typename Body> QJSValue guarded(int timeoutMs, Outcome *outcome, Body body);
    void arm(int timeoutMs);
    bool disarm();
    void watch();
    void limitStringBuilders();

    QJSEngine *m_engine;
    QJSValue m_global;
    QJSValue m_functionConstructor;
    QHash<QString, QJSValue> m_compiled; // undefined: evaluated as text
    QHash<QString, int> m_seen; // runs of scripts not compiled yet
    // The script compiled last and what it gave: a formula pass runs the
    // same script (the same shared text) for every item.
    QString m_lastScript;
    QJSValue m_lastCompiled;
    bool m_broken = false;

    // Steady-clock nanoseconds of the armed run's deadline; 0 when no run is
    // armed, firedMark once the thread has interrupted the run.
    std::atomic<std::int64_t> m_deadline { 0 };
    // The deadline the thread sleeps to; 0 while it waits without one.
    std::atomic<std::int64_t> m_sleepingUntil { 0 };
    std::atomic<bool> m_idle { false };
    std::mutex m_mutex; // guards m_quit, the interrupt and the wake-ups
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};
