#pragma once

#include "loadthumbiconargs.h"

#include <QSemaphore>

class CStorage;

// Runs thumbnail tasks (CStorage::loadThumbIconThread) on Qt's global thread
// pool with a bounded number in flight, as the batch import of items from
// picture files needs. Used from one thread (the GUI thread); the store must
// outlive the tasks, which the destructor waits for.
class CThumbIconTasks
{
public:
    static constexpr int DefaultMaxInFlight = 50;

    explicit CThumbIconTasks(CStorage *storage, int maxInFlight = DefaultMaxInFlight);
    ~CThumbIconTasks();
    CThumbIconTasks(const CThumbIconTasks &) = delete;
    CThumbIconTasks &operator=(const CThumbIconTasks &) = delete;

    // Starts one task. While maxInFlight tasks are running it waits, letting
    // the event loop run.
    void start(const LoadThumbIconArgs &args);
    // Waits, letting the event loop run, until every started task has ended.
    void waitForDone();

private:
    CStorage *m_storage;
    int m_maxInFlight;
    QSemaphore m_free;
};
