/*
 * Throttles thumbnail work. start blocks, serving events, until fewer than the limit are running,
 * counts the task under the mutex, then hands a self-deleting Task to the store's pool. Each Task
 * lowers its thread's share, runs the store's load and calls taskEnded, which decrements the count
 * and wakes every waiter on m_ended. waitForDone waits for the count to reach zero while serving
 * events.
 */
#include "cthumbicontasks.h"

#include "cstorage.h"
#include "cstoragethumbs_p.h"
#include "eventwaits.h"
#include "threadhandover.h"

#include <QRunnable>
#include <QThreadPool>

class CThumbIconTasks::Task : public QRunnable
{
public:
    Task(CThumbIconTasks *owner, const LoadThumbIconArgs &args)
        : m_owner(owner)
        , m_args(args)
    {
        setAutoDelete(true);
    }

    void run() override
    {
        KN_HANDOVER_ACQUIRE(this);
        ThumbFiles::lowerThisThread();
        m_owner->m_storage->loadThumbIconThread(m_args);
        m_owner->taskEnded();
    }

private:
    CThumbIconTasks *m_owner;
    LoadThumbIconArgs m_args;
};

CThumbIconTasks::CThumbIconTasks(CStorage *storage, int maxInFlight)
    : m_storage(storage)
    , m_maxInFlight(qMax(1, maxInFlight))
{
}

CThumbIconTasks::~CThumbIconTasks()
{
    // Without the event loop: the tasks never need it to finish.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_running == 0; });
}

void CThumbIconTasks::start(const LoadThumbIconArgs &args)
{
    waitForRunningBelow(m_maxInFlight);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The task is counted before it is queued, so a task that ends at once can never drive
        // m_running below zero.
        ++m_running;
        m_peak = qMax(m_peak, m_running);
    }
    auto *task = new Task(this, args);
    KN_HANDOVER_RELEASE(task);
    m_storage->thumbnailPool()->start(task);
}

void CThumbIconTasks::waitForDone()
{
    waitForRunningBelow(1);
}

int CThumbIconTasks::peakInFlight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

void CThumbIconTasks::taskEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_running;
    m_ended.notify_all();
}

void CThumbIconTasks::waitForRunningBelow(int limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitServingEvents(lock, m_ended, [this, limit] { return m_running < limit; });
}
