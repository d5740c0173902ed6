#pragma once

#include <QtGlobal>

#include <signal.h>
#include <sys/types.h>

// A process stopped (SIGSTOP) until resumed, at the latest when it goes.
class StoppedProcess
{
public:
    StoppedProcess() = default;
    ~StoppedProcess() { resume(); }
    StoppedProcess(const StoppedProcess &) = delete;
    StoppedProcess &operator=(const StoppedProcess &) = delete;

    void stop(qint64 pid)
    {
        m_pid = pid;
        ::kill(pid_t(m_pid), SIGSTOP);
    }
    void resume()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
        m_pid = 0;
    }

private:
    qint64 m_pid = 0;
};
