/*
 * Measures how long the GUI thread leaves its event loop unserved. A precise timer calls ping at a
 * short interval, and each ping takes the wall-clock gap since the last one together with the
 * thread's processor time over it, keeping the longest pair until restart.
 */
#include "guistallwatch.h"

#include <ctime>

Q_LOGGING_CATEGORY(lcStall, "kn.app.stall", QtWarningMsg)

namespace {

// The processor time of the calling thread, in milliseconds.
qint64 threadCpuMs()
{
    timespec now {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    // Seconds and nanoseconds fold into milliseconds: 2 s and 500000000 ns give 2500.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

GuiStallWatch::GuiStallWatch(QObject *parent, int intervalMs, int thresholdMs)
    : QObject(parent)
    , m_threshold(thresholdMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &GuiStallWatch::ping);
    m_clock.start();
    m_last = 0;
    m_lastCpu = threadCpuMs();
    m_timer.start();
}

void GuiStallWatch::restart()
{
    m_last = m_clock.elapsed();
    m_lastCpu = threadCpuMs();
    m_longest = 0;
    m_longestCpu = 0;
    m_pings = 0;
}

qint64 GuiStallWatch::longestGapMs() const
{
    // The running gap since the last ping counts too, so a stall still under way shows: last ping
    // at 1000, now 1400, longest 30 gives 400.
    return qMax(m_longest, m_clock.elapsed() - m_last);
}

void GuiStallWatch::ping()
{
    const qint64 now = m_clock.elapsed();
    const qint64 cpu = threadCpuMs();
    const qint64 gap = now - m_last;
    const qint64 gapCpu = cpu - m_lastCpu;
    m_last = now;
    m_lastCpu = cpu;
    ++m_pings;
    if (gap > m_longest) {
        m_longest = gap;
        m_longestCpu = gapCpu;
    }
    if (gap > m_threshold)
        qCDebug(lcStall).nospace() << "the window did not answer for " << gap << " ms (" << gapCpu
                                   << " ms of processor time on the GUI thread)";
}

GuiStallWatch *GuiStallWatch::startWhenLogging(QObject *parent)
{
    // The check is made once, when the watch would be created; no timer runs when the category is
    // off.
    if (!lcStall().isDebugEnabled())
        return nullptr;
    return new GuiStallWatch(parent);
}
