#pragma once

#include "loadthumbiconargs.h"

#include <condition_variable>
#include <mutex>

class CStorage;

// Runs thumbnail tasks (CStorage::loadThumbIconThread) on the store's thread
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

    // The most tasks that were running at once so far.
    int peakInFlight() const;

private:
    class Task;
    void taskEnded();
    // Lets the event loop run until fewer than limit tasks are running.
    void waitForRunningBelow(int limit);

    CStorage *m_storage;
    int m_maxInFlight;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_running = 0;
    int m_peak = 0;
};
