#pragma once

#include "sanitizerslowdown.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThreadPool>

namespace TestSupport {

// Qt's global thread pool held busy: one thread, taken by a task that waits
// until the holder goes (or, so that a test that waits on the pool still
// ends, for the time given). Work queued there meanwhile waits, as it waits
// behind a flood of background work; so does the GUI thread when Qt's
// smooth scaling of a large picture hands its pieces to the pool.
class BusyQtPool
{
public:
    explicit BusyQtPool(int holdMs = eventWait(5000))
        : m_pool(QThreadPool::globalInstance())
        , m_maxThreads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this, holdMs] {
            m_started.release();
            if (!m_release.tryAcquire(1, holdMs))
                m_expired.release();
        });
        m_started.acquire();
    }
    ~BusyQtPool()
    {
        release();
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(m_maxThreads);
    }
    BusyQtPool(const BusyQtPool &) = delete;
    BusyQtPool &operator=(const BusyQtPool &) = delete;

    // Frees the pool now.
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.release();
        }
    }
    // The hold ran out before release(): whatever waited on the pool waited
    // for that.
    bool expired() const { return m_expired.available() > 0; }

private:
    QThreadPool *m_pool;
    int m_maxThreads;
    bool m_released = false;
    QSemaphore m_started;
    QSemaphore m_release;
    QSemaphore m_expired;
};

} // namespace TestSupport
