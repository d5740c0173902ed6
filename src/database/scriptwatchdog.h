#pragma once

#include <QJSValue>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

// Runs scripts in one QJSEngine with a time limit. A helper thread interrupts
// the engine (QJSEngine::setInterrupted) when a run passes its limit, so a
// script with an endless loop ends with an error instead of hanging the GUI
// thread. The watchdog is a child of its engine and dies with it.
class ScriptWatchdog : public QObject
{
public:
    // The watchdog of this engine, made on first use.
    static ScriptWatchdog *forEngine(QJSEngine *engine);

    explicit ScriptWatchdog(QJSEngine *engine);
    ~ScriptWatchdog() override;

    // Evaluates script (file name empty, line 1) and stops it after timeoutMs
    // milliseconds. A stopped run gives an Error object and sets *stopped.
    // A script that was stopped once is not run again by this watchdog: it
    // gives the same error at once, so that recalculating many items does
    // not cost the full limit for each of them.
    QJSValue evaluate(const QString &script, int timeoutMs, bool *stopped = nullptr);

    // The message of the error that a stopped run gives.
    static QString stoppedMessage(int timeoutMs);

private:
    void watch();

    QJSEngine *m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
    QSet<QString> m_stoppedScripts;
};
