#pragma once

#include "sanitizerslowdown.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Ends the test with a failure when the case it guards has not ended within
// its time (a minute by default): a run the program fails to stop would
// otherwise keep the test until CTest's limit.
class HangGuard
{
public:
    explicit HangGuard(int seconds = 60)
        : m_thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; })) {
                std::fprintf(stderr, "FAIL!  : %s(%s) did not end within %d s\n",
                             QTest::currentTestFunction(), QTest::currentDataTag(), seconds);
                std::_Exit(1);
            }
        })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    // The time of a guard over a case whose waits for events end within
    // quietSeconds on a quiet machine: stretched as those waits are
    // (TestSupport::eventWait), so that a busy machine does not trip it.
    static int stretched(int quietSeconds)
    {
        return TestSupport::eventWait(quietSeconds * 1000) / 1000;
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};
