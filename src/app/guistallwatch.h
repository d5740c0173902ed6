#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

// Stalls of the GUI thread: a timer pings the event loop and each gap
// between two pings longer than the threshold is written to the category
// "kn.app.stall" (off unless QT_LOGGING_RULES turns on
// "kn.app.stall.debug=true"). A gap is the time the window did not answer:
// nested event loops (progress boxes, waits) serve the ping as the main loop
// does.
Q_DECLARE_LOGGING_CATEGORY(lcStall)

class GuiStallWatch : public QObject
{
    Q_OBJECT
public:
    // Pings every intervalMs on the thread of the object (the GUI thread);
    // gaps over thresholdMs are logged.
    explicit GuiStallWatch(QObject *parent = nullptr, int intervalMs = 10, int thresholdMs = 250);

    // Begins a new count of the longest gap, from now.
    void restart();
    // The longest gap between two pings (or from the last ping to now) since
    // restart(), in milliseconds.
    qint64 longestGapMs() const;
    // The GUI thread's own processor time within the longest gap, in
    // milliseconds: the rest of the gap it waited (for a lock, the disk, or
    // a processor on a busy machine).
    qint64 longestGapCpuMs() const { return m_longestCpu; }
    // How many pings were served since restart().
    int pings() const { return m_pings; }

    // Starts a watch on the application when the category is on; null
    // otherwise.
    static GuiStallWatch *startWhenLogging(QObject *parent);

private:
    void ping();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
    int m_threshold;
    int m_pings = 0;
};
