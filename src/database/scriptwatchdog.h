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

// A run's result in the forms its caller reads, made within the run's limit.
// Turning an object into a number or a text calls the object's own script
// code (valueOf, toString, Symbol.toPrimitive, getters on them), so a result
// must never be converted outside a run: a caller reads number and text.
struct ScriptResult
{
    // How the run ended (ScriptWatchdog::Outcome as an int, to keep this
    // header's users free of the class).
    int outcome = 0;
    // What the run gave: an object result is not to be converted; a
    // primitive one may be, since that calls no script code.
    QJSValue value;
    // A script error, a stopped run or an allocation failure.
    bool isError = false;
    // The result's text or value was longer than a result may be: an error
    // whose text says so (ScriptHostProtocol::maxResultChars).
    bool tooLong = false;
    // The forms asked for (ScriptWatchdog::ReadNumber, ReadText). Every
    // failed run and every error gives its message as text and NaN.
    double number = 0;
    QString text;

    // The result as a text: what was read, or the text of a primitive
    // number (ReadTextUnlessNumber leaves it to this), which calls no
    // script code.
    QString textForm() const { return !isError && value.isNumber() ? value.toString() : text; }
};

// Runs scripts in one QJSEngine with a time limit. A helper thread interrupts
// the engine (QJSEngine::setInterrupted) when a run passes its limit, so a
// script with an endless loop ends with an error instead of hanging its
// thread. Arming a run only stores its deadline: the thread sleeps until the
// earliest deadline and is woken only when it was idle or the new deadline
// comes sooner than the one it sleeps to.
//
// An allocation failure inside the engine (std::bad_alloc) ends the run with
// an error and marks the engine broken: its state is no longer consistent, so
// the owner must replace it before running anything else in it.
//
// The watchdog runs scripts as a plain engine does: it wraps no built-in and
// refuses no text. Scripts from outside run in a helper process, which
// bounds what a runaway native step can do; the watchdog stops ordinary runs
// at their limit so that the engine and its globals stay for the next run,
// which killing the helper would lose, and ends a run past the memory
// ceiling with a clear message before the helper's address-space limit does.
//
// A run's limit counts only the time its own script runs: while the script
// waits for something that is not its work (the program's answer to a call
// into it), the run is paused, and runs started meanwhile (nested in the
// waiting one) have limits of their own. A run nested without a pause ends
// by its own limit or the outer one, whichever comes first.
//
// A run may also be bounded in memory: with a memory ceiling set, the thread
// samples the process's resident memory while a run is armed and interrupts
// the run once it passes the ceiling (Outcome::TooMuchMemory). The engine is
// then still sound, but what the script holds stays until the owner drops
// the engine.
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
        TooMuchMemory, // the process passed the memory ceiling; the run was interrupted
    };

    // The forms of a result that ScriptResult is to hold. A primitive
    // number's text is cheaper left to ScriptResult::textForm when few
    // results need it: ReadTextUnlessNumber reads the text of any other
    // result.
    enum Read { ReadNothing = 0, ReadNumber = 1, ReadText = 2, ReadTextUnlessNumber = 4 };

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

    // As evaluate and run, with the result read as reads asks (ReadNumber,
    // ReadText) before the run's limit is lifted.
    ScriptResult evaluateAndRead(const QString &script, int timeoutMs, int reads,
                                 const std::function<void()> *before = nullptr);
    // before, when given, is called in the run's window ahead of the
    // script: it sets what the script reads (which may reach a script's
    // setters).
    ScriptResult runAndRead(const QString &script, int timeoutMs, int reads,
                            const std::function<void()> *before = nullptr);
    // Calls body under the limit: for work in the engine that may reach a
    // script's code, such as setting globals to which a script may have
    // given setters. The result holds the outcome, and the stopped or
    // allocation message as its text when the work did not finish.
    ScriptResult within(int timeoutMs, const std::function<void()> &body);

    // Lifts the armed run's limit while its script waits for what is not its
    // own work; resume arms it again with the time that was left. A run
    // already interrupted stays so. atNs and fromNs (steady-clock ns; 0:
    // now) say when the wait began and ended, so that the one who answered
    // the wait and this count the same time.
    struct Paused
    {
        bool armed = false;
        std::int64_t leftNs = 0;
    };
    Paused pause(std::int64_t atNs = 0);
    void resume(const Paused &paused, std::int64_t fromNs = 0);

    // A bound on the whole time of the runs from now on, their waits
    // included: a run is interrupted at deadlineNs (steady-clock ns) even
    // when its own limit is further, and one resumed past it at once. A run
    // stopped there gives stoppedMessage(ms). deadlineNs 0: none.
    struct Whole
    {
        std::int64_t deadlineNs = 0;
        int ms = 0;
    };
    void setWhole(const Whole &whole) { m_whole = whole; }
    Whole whole() const { return m_whole; }

    // The resident memory (bytes) past which a run is interrupted; 0: no
    // ceiling. Checked every memorySampleMs while a run is armed. allowed is
    // what the message of a run stopped there names: the memory the run was
    // given over what the process held before.
    void setMemoryCeiling(qint64 bytes, qint64 allowed);
    qint64 memoryCeiling() const { return m_memoryCeiling.load(); }
    static constexpr int memorySampleMs = 5;
    // The process's resident memory in bytes; 0 when it cannot be read.
    static qint64 residentBytes();
    // The process's address space in bytes (what it has reserved, used or
    // not); 0 when it cannot be read.
    static qint64 virtualBytes();
    // The descriptor both are read from, opened at the first call and kept;
    // -1 when it cannot be opened.
    static int memoryFiguresDescriptor();

    // True once the engine failed to allocate; nothing may run in it again.
    bool isBroken() const { return m_broken; }

    // The message of the error that a stopped run gives.
    static QString stoppedMessage(int timeoutMs);
    // The text that a run ending in an allocation failure gives.
    static QString outOfMemoryMessage();
    // The text that a run interrupted at the memory ceiling gives; bytes is
    // the memory it was allowed.
    static QString tooMuchMemoryMessage(qint64 bytes);

private:
    QJSValue compiled(const QString &script);
    template<typename Body>
    QJSValue guarded(int timeoutMs, Outcome *outcome, int reads, ScriptResult *read, bool isWork,
                     Body body);
    QJSValue runBody(const QString &script, int timeoutMs, Outcome *outcome, int reads,
                     ScriptResult *read, const std::function<void()> *before);
    std::int64_t arm(int timeoutMs);
    enum class Fired { No, Time, Memory };
    Fired disarm(std::int64_t outer);
    void setDeadline(std::int64_t deadline);
    void watch();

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
    Whole m_whole;

    // Steady-clock nanoseconds of the armed run's deadline; 0 when no run is
    // armed, firedMark once the thread has interrupted the run.
    std::atomic<std::int64_t> m_deadline { 0 };
    // The deadline the thread sleeps to; 0 while it waits without one.
    std::atomic<std::int64_t> m_sleepingUntil { 0 };
    std::atomic<bool> m_idle { false };
    std::atomic<qint64> m_memoryCeiling { 0 };
    qint64 m_memoryAllowed = 0;
    // Set by the thread when it interrupted the armed run for its memory.
    std::atomic<bool> m_memoryFired { false };
    std::mutex m_mutex; // guards m_quit, the interrupt and the wake-ups
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};
