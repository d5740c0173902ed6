#pragma once

// Runs a piece of work in a child process that is killed (SIGKILL) at a
// named file step of the database (CDataFile::setFileStepHook), so that a
// test sees the disk exactly as a crash or a power-off at that step leaves it.

#include "cdatafile.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace KilledChild {

// The steps that work passes through, in order, recorded in this process.
inline QStringList stepsOf(const std::function<void()> &work)
{
    QStringList steps;
    CDataFile::setFileStepHook([&steps](const QString &step) { steps.append(step); });
    work();
    CDataFile::setFileStepHook({});
    return steps;
}

// True when the child running work died of SIGKILL at killAt.
inline bool killedAt(const QString &killAt, const std::function<void()> &work)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        CDataFile::setFileStepHook([killAt](const QString &step) {
            if (step == killAt)
                ::raise(SIGKILL);
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) { // 30 s
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (done < 0)
            return false;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

} // namespace KilledChild
