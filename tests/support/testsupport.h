#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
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

// Writes bytes to a file, creating missing parent folders. Returns success.
bool writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// Under the leak check, the block holding text is not reported as leaked.
// For a text a library keeps a reference to that it can never drop: the
// script engine is built without exception support, so an allocation
// failure inside it skips the destructors of its frames, and the script
// being compiled keeps its source text for good. Nothing in other builds.
void keepPastEngineFailure(const QString &text);

// File permissions do not bind the super-user, and the suite runs as root on
// CI. A case about a file it may not read or write calls this first: as root
// it runs the current test function (and data row) again in a child process
// of this test as the unprivileged user "nobody" and returns true, with
// *passed telling whether the child passed and *output holding what it
// printed; the caller then ends the case with that verdict. As anyone else it
// returns false and the case runs here.
bool rerunUnprivileged(bool *passed, QString *output);

// Bounds of a case run in a child by runCaseInChild.
struct ChildLimits
{
    // Wall-clock time after which the child is killed, on a quiet machine
    // (a sanitizer build stretches it by its slowdown).
    int wallMs = 40000;
    // The child's address space in bytes (0: unbounded). In a sanitizer
    // build, whose shadow memory needs a vast address space, it bounds the
    // resident memory instead.
    qint64 addressSpaceBytes = 0;
};

// How a case run in a child ended.
struct ChildOutcome
{
    bool passed = false; // the child printed the case's own PASS line
    bool timedOut = false; // it was killed at the wall-clock limit
    QString testCase; // "function:row" as the child was given it
    QString ending; // how it ended: its exit code, a signal, the limit
    QString output; // what it printed
    // A failure message naming the case and how it ended, with the end of
    // the output.
    QString failure() const;
};

// A case that may hang or eat memory when the code under test is wrong calls
// this first. In the test process it runs the current test function (and
// data row) again in a fresh copy of this test binary, started by exec with
// the limits (never a fork of this threaded process), and returns true with
// *outcome telling how it ended; the caller ends the case with that verdict
// (KN_RUN_CASE_IN_CHILD does both). In that child it returns false and the
// case runs there.
bool runCaseInChild(const ChildLimits &limits, ChildOutcome *outcome);

} // namespace TestSupport

// Runs the current case in a child with limits (a TestSupport::ChildLimits)
// and ends it with the child's verdict; in the child it does nothing.
#define KN_RUN_CASE_IN_CHILD(limits)                                                          \
    do {                                                                                      \
        TestSupport::ChildOutcome knChildOutcome_;                                            \
        if (TestSupport::runCaseInChild((limits), &knChildOutcome_)) {                        \
            QVERIFY2(knChildOutcome_.passed, qPrintable(knChildOutcome_.failure()));          \
            return;                                                                           \
        }                                                                                     \
    } while (false)
