/*
 * Shared helpers for the tests. KnHome points the program's home and service addresses at a
 * temporary folder and a closed port, and puts the environment back when destroyed. Small file and
 * /proc readers are included. The central piece reruns the current test case in a child process
 * through runCaseAfresh. runCaseInChild adds a memory bound, and an environment variable makes the
 * child run the case body instead of starting another child. rerunUnprivileged stages a copy of
 * the test and runs it as "nobody" through setpriv. namespacesRefused tells whether unshare can
 * create the namespaces a test needs.
 */
#include "testsupport.h"
#include "currentcase.h"
#include "sanitizerslowdown.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Copies folder from into to, files and sub-folders, following links.
bool copyFolder(const QString &from, const QString &to)
{
    // The target folder is made first, and copying stops at the first entry that fails, leaving
    // whatever was already copied in place.
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries
        = QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const bool copied = entry.isDir() ? copyFolder(entry.absoluteFilePath(), target)
                                          : QFile::copy(entry.absoluteFilePath(), target);
        if (!copied)
            return false;
    }
    return true;
}

// Makes what lies under path readable by everyone, folders searchable.
void openToOthers(const QString &path)
{
    const QFileInfo info(path);
    // The owner may read and write; group and others may only read. Execute bits go to everyone on
    // folders, so they can be entered, and on files that were already executable, so a staged
    // program stays runnable.
    QFile::Permissions permissions
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (info.isDir() || info.isExecutable())
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(path, permissions);
    if (!info.isDir())
        return;
    const QStringList names
        = QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names)
        openToOthers(path + QLatin1Char('/') + name);
}

// Set in a child that runCaseInChild started: the case runs there.
const char childCaseVariable[] = "KN_TEST_CHILD_CASE";

// Whether output shows the current case run and passed, not skipped.
bool printedOwnPass(const QString &output)
{
    // The row looks like "::load(empty)" for function load with data tag "empty". It is escaped
    // because tags may hold regular-expression characters. A PASS line alone is not enough: the
    // summary must also report no failures and no skips.
    const QString row = QStringLiteral("::%1(%2)")
                            .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                 QString::fromLatin1(QTest::currentDataTag()));
    return output.contains(QRegularExpression(QStringLiteral("^PASS   : .*")
                                                  + QRegularExpression::escape(row) + '$',
                                              QRegularExpression::MultilineOption))
        && output.contains(QLatin1String(" 0 failed, 0 skipped"));
}

} // namespace

namespace TestSupport {

QByteArray KnHome::closedAddress()
{
    // Port 9 (discard) has no listener on a test machine: connections are
    // refused at once.
    return QByteArrayLiteral("http://127.0.0.1:9");
}

QList<QByteArray> KnHome::serviceVariables()
{
    // These are the variables the constructor points at closedAddress, so no test reaches a real
    // service.
    return { "KN_UPDATE_SERVER_URL", "KN_WEB_SITE_URL",        "KN_COLNECT_URL",
             "KN_COLNECT_IMAGE_URL", "KN_AMAZON_URL",          "KN_WEB_SEARCH_START_URL",
             "KN_MAP_SERVICE_URL",   "KN_DELCAMPE_URL",        "KN_EBAY_COM_URL",
             "KN_EBAY_CO_UK_URL",    "KN_EBAY_FR_URL",         "KN_EBAY_DE_URL",
             "KN_EBAY_ES_URL",       "KN_EBAY_IT_URL",         "KN_SW_URL",
             "KN_DROPBOX_API_URL",   "KN_DROPBOX_CONTENT_URL", "KN_DROPBOX_WEB_URL" };
}

void KnHome::saveAndSet(const QByteArray &name, const QByteArray *value)
{
    // The previous value and whether the variable was set at all are recorded before the change.
    // That lets the destructor tell an empty value from an unset variable. A null value unsets the
    // variable.
    m_saved.append(
        { name, qgetenv(name.constData()), qEnvironmentVariableIsSet(name.constData()) });
    if (value)
        qputenv(name.constData(), *value);
    else
        qunsetenv(name.constData());
}

KnHome::KnHome()
{
    // If the temporary folder could not be made, the environment is left alone and the destructor
    // has nothing to restore.
    if (!m_dir.isValid())
        return;
    const QByteArray home = QFile::encodeName(m_dir.path());
    saveAndSet("KN_HOME", &home);
    const QByteArray closed = closedAddress();
    for (const QByteArray &name : serviceVariables())
        saveAndSet(name, &closed);
    const QByteArray dropboxKey("test-app-key");
    saveAndSet("KN_DROPBOX_APP_KEY", &dropboxKey);
    saveAndSet("KN_VONDREL_PATH", nullptr);
}

KnHome::~KnHome()
{
    // Restoring in reverse order means a name saved twice ends with its earliest recorded value,
    // the one from before this object.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->wasSet)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

bool waitPastTimersDueWithin(int ms)
{
    // The timer goes with this call should the wait give up first.
    QObject context;
    // The lambda captures a local by reference. Destroying context on return disconnects the
    // timer, so a timer that outlives a failed wait cannot write to a dead variable. The wait
    // allows ms plus an ordinary event wait before giving up.
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, ms + eventWait(5000));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first. If that fails, the open below fails and false is returned; a
    // short write also gives false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QList<qint64> childProcesses()
{
    // Each thread of this process lists its own children in a space-separated file. The pieces
    // from every thread are gathered, and empty ones, such as those left by a trailing space, are
    // skipped.
    QList<qint64> children;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const QByteArray listed = readFile(QStringLiteral("/proc/self/task/%1/children").arg(task));
        for (const QByteArray &pid : listed.split(' ')) {
            if (!pid.trimmed().isEmpty())
                children.append(pid.trimmed().toLongLong());
        }
    }
    return children;
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as empty, the same as an empty file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList filesUnder(const QString &folder)
{
    // Paths are relative to folder and sorted, so comparisons do not depend on the directory's
    // listing order. Hidden files are included; folders, including empty ones, are not listed.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

void keepPastEngineFailure(const QString &text)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer, the leak checker is told to ignore the block holding the text's
    // characters. Empty text is passed over. In other builds the call does nothing.
    if (!text.isEmpty())
        __lsan_ignore_object(text.constData());
#else
    Q_UNUSED(text)
#endif
}

bool ChildOutcome::killed() const
{
    // Only a SIGKILL from outside counts. A child killed by runCaseAfresh's own time limit has
    // timedOut set and is excluded. On a crash exit, exitCode is read as the signal number.
    return !timedOut && exitStatus == QProcess::CrashExit && exitCode == SIGKILL;
}

QString ChildOutcome::failure() const
{
    // The end of the output holds the failure and the summary.
    const int shown = 4000;
    // Only the last 4000 characters are shown: output of 10000 characters appears as "..."
    // followed by its final 4000.
    QString tail = output.right(shown);
    if (output.size() > shown)
        tail.prepend(QLatin1String("..."));
    return QStringLiteral("%1 in a child: %2; it printed:\n%3").arg(testCase, ending, tail);
}

int childWallMs(int quietMs, int capMs)
{
    // With no sanitizer and the default load factor 4, quietMs 20000 stretches to 80000 and is
    // then cut to capMs. Sanitizer builds are never capped, because their slowdown is already part
    // of the stretch.
    const int stretched = eventWait(quietMs);
    return sanitizerSlowdown > 1 ? stretched : qMin(stretched, capMs);
}

ChildOutcome runCaseAfresh(const ChildStart &start)
{
    ChildOutcome outcome;
    outcome.testCase = currentCase();
    // The child is this test program unless start names another, and its one argument is the
    // current case, so only that case runs.
    const QString test
        = start.program.isEmpty() ? QCoreApplication::applicationFilePath() : start.program;
    QString program = test;
    QStringList arguments { outcome.testCase };
    if (!start.launcher.isEmpty()) {
        program = start.launcher.first();
        // A launcher is placed in front: {"prlimit", "--as=N", "--"} makes the command prlimit
        // --as=N -- test case.
        arguments = start.launcher.mid(1) + QStringList { test } + arguments;
    }
    QProcess child;
    // Merging the channels gives one output with stdout and stderr interleaved as printed, which
    // failure() and printedOwnPass read.
    child.setProcessEnvironment(start.environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (!start.workingDirectory.isEmpty())
        child.setWorkingDirectory(start.workingDirectory);
    child.start(program, arguments);
    if (!child.waitForStarted(-1)) {
        outcome.ending = QStringLiteral("not started: ") + child.errorString();
        return outcome;
    }
    const int wallMs = childWallMs(start.wallMs, start.capMs);
    // After the wall limit the child is killed and waited for without a limit, so its exit status
    // and buffered output can still be read.
    if (!child.waitForFinished(wallMs)) {
        outcome.timedOut = true;
        child.kill();
        child.waitForFinished(-1);
    }
    outcome.output = QString::fromLocal8Bit(child.readAll());
    outcome.exitStatus = child.exitStatus();
    outcome.exitCode = child.exitCode();
    // The ending names the first that applies, in order: timeout, signal, non-zero exit code, or a
    // clean exit without the case's own PASS line. A pass replaces it with "passed".
    if (outcome.timedOut)
        outcome.ending
            = QStringLiteral("did not end within %1 s and was killed").arg(wallMs / 1000);
    else if (outcome.exitStatus != QProcess::NormalExit)
        outcome.ending = QStringLiteral("ended by signal %1 (killed, out of memory or crashed)")
                             .arg(outcome.exitCode);
    else if (outcome.exitCode != 0)
        outcome.ending = QStringLiteral("ended with exit code %1").arg(outcome.exitCode);
    else
        outcome.ending = QStringLiteral(
            "ended with exit code 0 but without the case's own PASS (skipped or not run)");
    outcome.passed = !outcome.timedOut && outcome.exitStatus == QProcess::NormalExit
        && outcome.exitCode == 0 && printedOwnPass(outcome.output);
    if (outcome.passed)
        outcome.ending = QStringLiteral("passed");
    return outcome;
}

bool rerunUnprivileged(ChildOutcome *outcome)
{
    *outcome = ChildOutcome();
    // Not being root returns false with an empty outcome. true means outcome is filled, even when
    // the case could not be run.
    if (::geteuid() != 0)
        return false;
    outcome->testCase = currentCase();
    const struct passwd *nobody = ::getpwnam("nobody");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!nobody || setpriv.isEmpty()) {
        outcome->ending
            = QStringLiteral("not run: no user \"nobody\" or no setpriv to run the case as one");
        return true;
    }
    // The build folder may lie where others cannot read (a clone in root's
    // home): the child runs from a copy of this test, the project's
    // libraries and the resources beside it, in a folder everyone may read.
    // Everything the child makes lies in its own temporary folders.
    QTemporaryDir stage;
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString program = stage.path() + QStringLiteral("/bin/")
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The staging mirrors the layout beside the real binary: the program goes in bin, ../lib goes
    // to lib, and kndata is copied only if it exists. Any failed step stops the chain.
    const bool staged = stage.isValid() && QDir().mkpath(stage.path() + QStringLiteral("/bin"))
        && QFile::copy(QCoreApplication::applicationFilePath(), program)
        && copyFolder(binDir + QStringLiteral("/../lib"), stage.path() + QStringLiteral("/lib"))
        && (!QFileInfo(binDir + QStringLiteral("/kndata")).isDir()
            || copyFolder(binDir + QStringLiteral("/kndata"),
                          stage.path() + QStringLiteral("/bin/kndata")));
    if (!staged) {
        outcome->ending
            = QStringLiteral("not run: the test could not be copied where \"nobody\" may run it");
        return true;
    }
    openToOthers(stage.path());
    ChildStart start;
    // The staged libraries are found through LD_LIBRARY_PATH. HOME and the working folder are set
    // to the temporary folder, and XDG_RUNTIME_DIR and KN_HOME are removed from the child's
    // environment.
    start.environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                             stage.path() + QStringLiteral("/lib"));
    start.environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    start.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    start.environment.remove(QStringLiteral("KN_HOME"));
    // setpriv switches the real and effective user and group to nobody's and drops extra groups.
    // "--" ends its options, so the test program and its arguments follow.
    start.launcher = QStringList { setpriv, QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                   QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                   QStringLiteral("--clear-groups"), QStringLiteral("--") };
    start.program = program;
    start.workingDirectory = QDir::tempPath();
    *outcome = runCaseAfresh(start);
    return true;
}

qint64 addressSpaceInUse()
{
    // VmSize is given in kB: "VmSize:  123456 kB" gives 123456 * 1024 = 126418944 bytes. A file
    // that cannot be read, or one without the line, gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

bool runCaseInChild(const ChildLimits &limits, ChildOutcome *outcome)
{
    *outcome = ChildOutcome();
    // Inside the child the variable is already set, so false is returned and the caller goes on to
    // run the case itself. The parent sets the variable to the case name for the child.
    if (qEnvironmentVariableIsSet(childCaseVariable))
        return false;
    outcome->testCase = currentCase();
    ChildStart start;
    start.environment.insert(QLatin1String(childCaseVariable), outcome->testCase);
    start.wallMs = limits.wallMs;
    if (limits.addressSpaceBytes > 0) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The shadow memory alone takes terabytes of address space: the
        // sanitizer's own check bounds the resident memory instead.
#if defined(__SANITIZE_ADDRESS__)
        const QString options = QStringLiteral("ASAN_OPTIONS");
#else
        // The limit is added to any options already in the child's environment, joined by ':'.
        // Bytes become megabytes by the shift: 536870912 >> 20 is 512.
        const QString options = QStringLiteral("TSAN_OPTIONS");
#endif
        QString value = start.environment.value(options);
        if (!value.isEmpty())
            value += QLatin1Char(':');
        start.environment.insert(
            options,
            value + QStringLiteral("hard_rss_limit_mb=%1").arg(limits.addressSpaceBytes >> 20));
#else
        // Without a sanitizer, prlimit caps the child's address space at the given bytes. A limit
        // of 0 or less skips both kinds of bound.
        const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
        if (prlimit.isEmpty()) {
            outcome->ending = QStringLiteral("not run: no prlimit to bound its memory");
            return true;
        }
        start.launcher
            = QStringList { prlimit, QStringLiteral("--as=%1").arg(limits.addressSpaceBytes),
                            QStringLiteral("--") };
#endif
    }
    *outcome = runCaseAfresh(start);
    return true;
}

QString namespacesRefused(const QStringList &unshareOptions)
{
    // The plain options are tried first, and only as root. Then every user tries them with -U -r,
    // which creates a user namespace in which the caller appears as root.
    QList<QStringList> ways { QStringList { QStringLiteral("-U"), QStringLiteral("-r") }
                              + unshareOptions };
    if (::geteuid() == 0)
        ways.prepend(unshareOptions);
    QStringList refusals;
    for (const QStringList &options : ways) {
        QProcess unshare;
        unshare.setProcessChannelMode(QProcess::MergedChannels);
        unshare.start(QStringLiteral("unshare"), options + QStringList { QStringLiteral("true") });
        if (!unshare.waitForStarted(-1))
            return QStringLiteral("unshare does not start: ") + unshare.errorString();
        // An unshare that hangs counts as a refusal of that way, and the next way is still tried.
        if (!unshare.waitForFinished(childWallMs(20000))) {
            refusals
                << QStringLiteral("unshare %1 did not end").arg(options.join(QLatin1Char(' ')));
            unshare.kill();
            unshare.waitForFinished(-1);
            continue;
        }
        // The first way that runs "true" successfully returns an empty text, meaning the
        // namespaces can be made. Otherwise the refusals of all ways are returned, joined by "; ".
        if (unshare.exitStatus() == QProcess::NormalExit && unshare.exitCode() == 0)
            return QString();
        refusals << QStringLiteral("unshare %1: %2")
                        .arg(options.join(QLatin1Char(' ')),
                             QString::fromLocal8Bit(unshare.readAll()).trimmed());
    }
    return refusals.join(QStringLiteral("; "));
}

} // namespace TestSupport
