#include "parallelwork.h"

ParallelWorkers &ParallelWorkers::instance()
{
    static ParallelWorkers workers;
    return workers;
}

ParallelWorkers::~ParallelWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_jobWaiting.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

size_t ParallelWorkers::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
}

void ParallelWorkers::run(const std::function<void()> &drain, size_t helpers)
{
    Job job;
    job.drain = &drain;
    job.wanted = helpers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_threads.size() < helpers)
            m_threads.emplace_back([this] { serve(); });
        m_jobs.push_back(&job);
    }
    if (helpers == 1)
        m_jobWaiting.notify_one();
    else
        m_jobWaiting.notify_all();
    // No worker joins once the job is off the list; those that did are
    // waited for, since drain and the items live on this thread's stack.
    // The same holds when drain throws here (memory running out): the job
    // must be gone before the exception takes the stack with it.
    const auto finish = [this, &job] {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
        m_helperDone.wait(lock, [&job] { return job.running == 0; });
    };
    try {
        drain();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

ParallelWorkers::Job *ParallelWorkers::openJob()
{
    for (Job *job : m_jobs) {
        if (job->joined < job->wanted)
            return job;
    }
    return nullptr;
}

void ParallelWorkers::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Job *job = nullptr;
        m_jobWaiting.wait(lock, [this, &job] {
            job = openJob();
            return m_stopping || job;
        });
        if (m_stopping)
            return;
        ++job->joined;
        ++job->running;
        lock.unlock();
        (*job->drain)();
        lock.lock();
        if (--job->running == 0)
            m_helperDone.notify_all();
    }
}
