#pragma once

// Runs a piece of work in a child process that is killed (SIGKILL) at a
// named file step of the database (CDataFile::setFileStepHook), so that a
// test sees the disk exactly as a crash or a power-off at that step leaves it.
//
// The child is this test binary started afresh on the current test function
// and data row (a process with threads is never forked: a lock another
// thread holds at the fork would stay held in the child for ever). It builds
// its fixture in a home of its own and runs the test up to killedAt(), where
// it does the work on the parent's folder, handed over in the environment,
// and dies at the step. The parent then checks what the kill left there.

#include "cdatafile.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace KilledChild {

const char stepVariable[] = "KN_TEST_KILL_AT"; // set in the child only
const char folderVariable[] = "KN_TEST_KILL_FOLDER";
const char said[] = "kn-killed-child: "; // how the child's own lines begin

inline void say(const QString &line)
{
    std::printf("\n%s%s\n", said, qPrintable(line));
    std::fflush(stdout);
}

// The steps that work passes through, in order, recorded in this process.
inline QStringList stepsOf(const std::function<void()> &work)
{
    QStringList steps;
    CDataFile::setFileStepHook([&steps](const QString &step) { steps.append(step); });
    work();
    CDataFile::setFileStepHook({});
    return steps;
}

// In the test: runs work(folder) in a child killed at step, folder being a
// folder of this process that work acts on. Returns why the child did not
// die at the step as asked (it ended, failed before, or did not end), empty
// when it did.
// In the child (the same call, reached by the same test and row): runs
// work on the parent's folder with the kill armed and ends the process.
inline QString killedAt(const QString &step, const QString &folder,
                        const std::function<void(const QString &folder)> &work)
{
    if (qEnvironmentVariableIsSet(stepVariable)) {
        const QString killAt = qEnvironmentVariable(stepVariable);
        CDataFile::setFileStepHook([killAt](const QString &reached) {
            if (reached != killAt)
                return;
            say(QStringLiteral("killed at ") + reached);
            ::raise(SIGKILL);
        });
        work(qEnvironmentVariable(folderVariable));
        say(QStringLiteral("ended without reaching ") + killAt);
        ::_exit(0);
    }

    // What the child leaves in its temporary folders (a kill leaves them)
    // goes with this one.
    QTemporaryDir scratch;
    TestSupport::ChildStart start;
    start.environment.insert(QLatin1String(stepVariable), step);
    start.environment.insert(QLatin1String(folderVariable), folder);
    start.environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    start.wallMs = 15000;
    const TestSupport::ChildOutcome child = TestSupport::runCaseAfresh(start);
    // Its verdict is the kill at the step, not a pass: the case dies there.
    const QRegularExpression killed(
        QLatin1Char('^')
            + QRegularExpression::escape(QLatin1String(said) + QStringLiteral("killed at ") + step)
            + QLatin1Char('$'),
        QRegularExpression::MultilineOption);
    if (child.killed() && killed.match(child.output).hasMatch())
        return QString();
    return QStringLiteral("the child to be killed at \"%1\" %2: %3")
        .arg(step, child.ending, child.output);
}

} // namespace KilledChild
