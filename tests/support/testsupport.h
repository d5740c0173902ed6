#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace TestSupport {

// A temporary folder that also becomes KN_HOME for the lifetime of the
// object, so that every folder the program derives lies inside it. While it
// lives, the addresses of every outside service (the maker's servers,
// Colnect, Amazon, the web search, the map service and the marketplaces)
// point at a closed port on 127.0.0.1, Dropbox included (with a test
// application key in KN_DROPBOX_APP_KEY), and KN_VONDREL_PATH is unset, so that
// nothing a test builds reaches the outside or starts another program; tests
// of those services set the variables they need after making it. All are
// restored when it goes.
class KnHome
{
public:
    KnHome();
    ~KnHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The address every outside service gets: nothing listens there.
    static QByteArray closedAddress();
    // The variables pointed at closedAddress.
    static QList<QByteArray> serviceVariables();

private:
    struct SavedVariable
    {
        QByteArray name;
        QByteArray value;
        bool wasSet = false;
    };
    void saveAndSet(const QByteArray &name, const QByteArray *value);

    QTemporaryDir m_dir;
    QList<SavedVariable> m_saved;
};

// Serves events until a timer started now and due in ms has fired. Timers
// fire in the order they are due, however busy the machine, so every timer
// of the code under test due before it has fired too (a coarse one may come
// a twentieth of its interval late: ms must lie past that). A fixed wait
// (QTest::qWait) may end before a late machine served them. False when the
// timer did not fire within a generous limit.
bool waitPastTimersDueWithin(int ms);

// Writes bytes to a file, creating missing parent folders. Returns success.
bool writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// The process ids of this process's children that have not been waited for.
QList<qint64> childProcesses();

// Every file under folder (hidden ones too), relative to it, sorted.
QStringList filesUnder(const QString &folder);

// Under the leak check, the block holding text is not reported as leaked.
// For a text a library keeps a reference to that it can never drop: the
// script engine is built without exception support, so an allocation
// failure inside it skips the destructors of its frames, and the script
// being compiled keeps its source text for good. Nothing in other builds.
void keepPastEngineFailure(const QString &text);

// How a child process started afresh by runCaseAfresh ended.
struct ChildOutcome
{
    // The child printed the case's own PASS line, and its totals no failure
    // and no skip: the only verdict of a case run in a child.
    bool passed = false;
    bool timedOut = false; // it was killed at the wall-clock limit
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = -1; // the signal number after a crash
    QString testCase; // "function:row" as the child was given it
    QString ending; // how it ended: its exit code, a signal, the limit
    QString output; // what it printed, standard output and errors together
    // It died of SIGKILL it did not get from the wall-clock limit.
    bool killed() const;
    // A failure message naming the case and how it ended, with the end of
    // the output.
    QString failure() const;
};

// Outside the sanitizer builds no child runs longer than this: a hung child
// fails its own row well inside the time limit of the whole test.
constexpr int childWallCapMs = 60000;

// The wall-clock limit of a child that takes at most quietMs on a quiet
// machine: stretched like any wait for an event (eventWait), up to capMs
// outside the sanitizer builds.
int childWallMs(int quietMs, int capMs = childWallCapMs);

// How to start a child by runCaseAfresh.
struct ChildStart
{
    // The child's environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A program that starts the test, with its arguments (prlimit, setpriv);
    // empty: the test is started itself.
    QStringList launcher;
    // The test binary; empty: this one.
    QString program;
    QString workingDirectory; // empty: this process's
    // Wall-clock time after which the child is killed, on a quiet machine;
    // it grows as childWallMs says, since it ends the wait only when the
    // child hangs.
    int wallMs = 40000;
    // The most the grown limit may come to outside the sanitizer builds;
    // smaller only in the test of the limit itself.
    int capMs = childWallCapMs;
};

// Starts a fresh copy of the test binary on the current test function and
// data row, by exec (a process with threads is never forked: a lock another
// thread holds at the fork would stay held in the child for ever), waits
// for its end and tells how it ended. Every child that runs a case of a test
// is started here, and judged by outcome.passed; only a child that ends
// itself on purpose (killed at a step) is judged by its caller instead.
ChildOutcome runCaseAfresh(const ChildStart &start);

// File permissions do not bind the super-user, and the suite runs as root on
// CI. A case about a file it may not read or write calls this first: as root
// it runs the current test function (and data row) again in a child process
// of this test as the unprivileged user "nobody" and returns true with
// *outcome telling how it ended; the caller then ends the case with that
// verdict (outcome->passed). As anyone else it returns false and the case
// runs here.
bool rerunUnprivileged(ChildOutcome *outcome);

// Bounds of a case run in a child by runCaseInChild.
struct ChildLimits
{
    // Wall-clock time after which the child is killed, on a quiet machine
    // (a sanitizer build and a busy machine stretch it: childWallMs).
    int wallMs = 40000;
    // The child's address space in bytes (0: unbounded). In a sanitizer
    // build, whose shadow memory needs a vast address space, it bounds the
    // resident memory instead.
    qint64 addressSpaceBytes = 0;
};

// The address space this process holds now, in bytes (0 when it cannot be
// read): the base of a child's bound that must allow what this process has
// already taken (the libraries, the fixtures).
qint64 addressSpaceInUse();

// A case that may hang or eat memory when the code under test is wrong calls
// this first. In the test process it runs the current test function (and
// data row) again in a fresh copy of this test binary with the limits and
// returns true with *outcome telling how it ended; the caller ends the case
// with that verdict (KN_RUN_CASE_IN_CHILD does both). In that child it
// returns false and the case runs there.
bool runCaseInChild(const ChildLimits &limits, ChildOutcome *outcome);

// Why this machine gives a process no namespaces of the kinds that unshare's
// options name (such as "-m"), tried the plain way: "unshare OPTIONS true",
// run as the super-user by itself and by anyone in a user namespace that
// maps them to root. Empty when either way works. Where it works, a test's
// own check that decides whether its cases need a namespace skip must find
// one too.
QString namespacesRefused(const QStringList &unshareOptions);

} // namespace TestSupport

// Runs the current case in a child with limits (a TestSupport::ChildLimits)
// and ends it with the child's verdict; in the child it does nothing.
#define KN_RUN_CASE_IN_CHILD(limits)                                                               \
    do {                                                                                           \
        TestSupport::ChildOutcome knChildOutcome_;                                                 \
        if (TestSupport::runCaseInChild((limits), &knChildOutcome_)) {                             \
            QVERIFY2(knChildOutcome_.passed, qPrintable(knChildOutcome_.failure()));               \
            return;                                                                                \
        }                                                                                          \
    } while (false)
