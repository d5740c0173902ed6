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
#include "currentcase.h"
#include "sanitizerslowdown.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(stepVariable), step);
    environment.insert(QLatin1String(folderVariable), folder);
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    const QString testCase = TestSupport::currentCase();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { testCase });
    if (!child.waitForStarted(-1))
        return QStringLiteral("the child could not be started: ") + child.errorString();
    // A generous limit: it ends the wait only when the child hangs.
    if (!child.waitForFinished(TestSupport::eventWait(15000))) {
        child.kill();
        child.waitForFinished(-1);
        return QStringLiteral("the child to be killed at \"%1\" did not end: %2")
            .arg(step, QString::fromLocal8Bit(child.readAll()));
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    const QRegularExpression killed(
        QLatin1Char('^')
            + QRegularExpression::escape(QLatin1String(said) + QStringLiteral("killed at ") + step)
            + QLatin1Char('$'),
        QRegularExpression::MultilineOption);
    if (child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL
        && killed.match(output).hasMatch())
        return QString();
    return QStringLiteral("the child to be killed at \"%1\" ended otherwise (%2 %3): %4")
        .arg(step,
             child.exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                       : QStringLiteral("exit code"),
             QString::number(child.exitCode()), output);
}

} // namespace KilledChild
