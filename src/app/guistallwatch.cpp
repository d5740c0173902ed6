#include "guistallwatch.h"

Q_LOGGING_CATEGORY(lcStall, "kn.app.stall", QtWarningMsg)

GuiStallWatch::GuiStallWatch(QObject *parent, int intervalMs, int thresholdMs)
    : QObject(parent)
    , m_threshold(thresholdMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &GuiStallWatch::ping);
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

void GuiStallWatch::restart()
{
    m_last = m_clock.elapsed();
    m_longest = 0;
    m_pings = 0;
}

qint64 GuiStallWatch::longestGapMs() const
{
    return qMax(m_longest, m_clock.elapsed() - m_last);
}

void GuiStallWatch::ping()
{
    const qint64 now = m_clock.elapsed();
    const qint64 gap = now - m_last;
    m_last = now;
    ++m_pings;
    m_longest = qMax(m_longest, gap);
    if (gap > m_threshold)
        qCDebug(lcStall) << "the window did not answer for" << gap << "ms";
}

GuiStallWatch *GuiStallWatch::startWhenLogging(QObject *parent)
{
    if (!lcStall().isDebugEnabled())
        return nullptr;
    return new GuiStallWatch(parent);
}
