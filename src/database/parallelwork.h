#pragma once

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Helper threads that live for the rest of the process once started, for
// forEachInParallel. Starting and joining threads for every call cost more
// than small items of work themselves. The hand-overs go through a
// std::mutex and std::condition_variable, so the thread sanitizer sees the
// items go to the workers and come back; those of a Qt thread pool happen
// inside Qt, out of its sight.
class ParallelWorkers
{
public:
    // The workers of the process; none is started before the first run.
    static ParallelWorkers &instance();

    // Runs drain on the calling thread and on up to helpers idle workers at
    // once, and returns when every run of it has returned. drain must be
    // safe to run on several threads at once and must not return before no
    // work is left for it. A call from inside a drain is allowed: the
    // calling thread always takes part, so nothing waits for a free worker.
    // An exception from the calling thread's drain leaves only after the
    // workers that joined have returned from theirs.
    void run(const std::function<void()> &drain, size_t helpers);

    // Threads started so far.
    size_t threadCount() const;

    ~ParallelWorkers();
    ParallelWorkers(const ParallelWorkers &) = delete;
    ParallelWorkers &operator=(const ParallelWorkers &) = delete;

private:
    ParallelWorkers() = default;

    struct Job
    {
        const std::function<void()> *drain = nullptr;
        size_t wanted = 0;
        size_t joined = 0;
        size_t running = 0;
    };
    void serve();
    Job *openJob();

    mutable std::mutex m_mutex;
    std::condition_variable m_jobWaiting;
    std::condition_variable m_helperDone;
    std::vector<Job *> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

// Runs work(item) for every item, on as many threads as the global thread
// pool allows (the calling thread is one of them, the others are the
// process's ParallelWorkers), and returns when every item is done.
template<typename Item, typename Work>
void forEachInParallel(std::vector<Item> &items, const Work &work)
{
    if (items.empty())
        return;
    std::atomic<size_t> next { 0 };
    const std::function<void()> drain = [&items, &work, &next] {
        for (size_t i = next.fetch_add(1); i < items.size(); i = next.fetch_add(1))
            work(items[i]);
    };
    const size_t threads = std::min(
        items.size(), size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
    if (threads <= 1) {
        drain();
        return;
    }
    ParallelWorkers::instance().run(drain, threads - 1);
}
