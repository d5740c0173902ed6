#include "cthumbicontasks.h"

#include "cstorage.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

constexpr int kPollMs = 10;

void acquireWhileProcessingEvents(QSemaphore &semaphore, int count)
{
    while (!semaphore.tryAcquire(count, kPollMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
}

} // namespace

CThumbIconTasks::CThumbIconTasks(CStorage *storage, int maxInFlight)
    : m_storage(storage)
    , m_maxInFlight(qMax(1, maxInFlight))
    , m_free(m_maxInFlight)
{
}

CThumbIconTasks::~CThumbIconTasks()
{
    // Without the event loop: the tasks never need it to finish.
    m_free.acquire(m_maxInFlight);
}

void CThumbIconTasks::start(const LoadThumbIconArgs &args)
{
    acquireWhileProcessingEvents(m_free, 1);
    CStorage *storage = m_storage;
    QSemaphore *freeSlots = &m_free;
    QThreadPool::globalInstance()->start([storage, freeSlots, args]() {
        storage->loadThumbIconThread(args);
        freeSlots->release();
    });
}

void CThumbIconTasks::waitForDone()
{
    acquireWhileProcessingEvents(m_free, m_maxInFlight);
    m_free.release(m_maxInFlight);
}
