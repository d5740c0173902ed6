// The time limit of a child process a test runs a case in, and of a case
// under a hang guard.

#include "hangguard.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

namespace {

const char hangVariable[] = "KN_TEST_HANG_IN_CHILD";
const char guardedHangVariable[] = "KN_TEST_HANG_UNDER_GUARD";
const char loadVariable[] = "KN_TEST_LOAD_FACTOR";

// The load this process is told of, for its lifetime.
class LoadFactor
{
public:
    explicit LoadFactor(int factor)
        : m_saved(qgetenv(loadVariable)), m_wasSet(qEnvironmentVariableIsSet(loadVariable))
    {
        qputenv(loadVariable, QByteArray::number(factor));
    }
    ~LoadFactor()
    {
        if (m_wasSet)
            qputenv(loadVariable, m_saved);
        else
            qunsetenv(loadVariable);
    }
    LoadFactor(const LoadFactor &) = delete;
    LoadFactor &operator=(const LoadFactor &) = delete;

private:
    const QByteArray m_saved;
    const bool m_wasSet;
};

} // namespace

class tst_ChildLimits : public QObject
{
    Q_OBJECT

private slots:
    void hungChildIsKilledAtItsLimit_data();
    void hungChildIsKilledAtItsLimit();
    void hangGuardEndsACaseAtItsStretchedTime_data();
    void hangGuardEndsACaseAtItsStretchedTime();
};

void tst_ChildLimits::hungChildIsKilledAtItsLimit_data()
{
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<int>("loadFactor");
    QTest::addColumn<int>("capMs");
    QTest::addColumn<int>("plainBuildS"); // the limit outside the sanitizer builds
    // A short case: its own limit, stretched by the machine's load.
    QTest::newRow("stretched limit under the cap") << 1000 << 3 << 10000 << 3;
    // A long case on a busy machine would wait 15 s: it is stopped at the
    // cap, so that a hang fails its own row well inside the test's limit.
    // The cap stands in small for childWallCapMs.
    QTest::newRow("stretched limit past the cap") << 2500 << 6 << 2000 << 2;
}

// A hung child is killed at the limit it is held to, and its failure names
// that limit. A sanitizer build has no cap: the child gets its whole
// stretched wait.
void tst_ChildLimits::hungChildIsKilledAtItsLimit()
{
    if (qEnvironmentVariableIsSet(hangVariable)) {
        for (;;)
            QThread::sleep(60);
    }
    QFETCH(int, quietMs);
    QFETCH(int, loadFactor);
    QFETCH(int, capMs);
    QFETCH(int, plainBuildS);
    // The load this process is told of stretches the limit it holds the
    // child to.
    const LoadFactor load(loadFactor);
    TestSupport::ChildStart start;
    start.environment.insert(QLatin1String(hangVariable), QStringLiteral("1"));
    start.wallMs = quietMs;
    start.capMs = capMs;
    const TestSupport::ChildOutcome child = TestSupport::runCaseAfresh(start);
    QVERIFY(child.timedOut);
    QVERIFY(!child.passed);
    const int limitS = TestSupport::sanitizerSlowdown > 1
        ? quietMs * loadFactor * TestSupport::sanitizerSlowdown / 1000
        : plainBuildS;
    QCOMPARE(child.ending, QStringLiteral("did not end within %1 s and was killed").arg(limitS));
}

void tst_ChildLimits::hangGuardEndsACaseAtItsStretchedTime_data()
{
    QTest::addColumn<int>("loadFactor");
    QTest::newRow("a quiet machine") << 1;
    QTest::newRow("a busy machine") << 3;
}

// A case that hangs under a guard of HangGuard::stretched(1) ends itself,
// well before the child's own limit, failing with the guard's message,
// which names the guard's time: one second times the load it is told of
// (and the sanitizer's slowdown).
void tst_ChildLimits::hangGuardEndsACaseAtItsStretchedTime()
{
    if (qEnvironmentVariableIsSet(guardedHangVariable)) {
        const HangGuard guard(HangGuard::stretched(1));
        for (;;)
            QThread::sleep(60);
    }
    QFETCH(int, loadFactor);
    const LoadFactor load(loadFactor);
    TestSupport::ChildStart start;
    start.environment.insert(QLatin1String(guardedHangVariable), QStringLiteral("1"));
    start.wallMs = 30000;
    const TestSupport::ChildOutcome child = TestSupport::runCaseAfresh(start);
    const int guardS = loadFactor * TestSupport::sanitizerSlowdown;
    QVERIFY2(!child.timedOut, qPrintable(child.failure()));
    QCOMPARE(child.ending, QStringLiteral("ended with exit code 1"));
    QVERIFY2(
        child.output.contains(QStringLiteral("FAIL!  : hangGuardEndsACaseAtItsStretchedTime(%1) "
                                             "did not end within %2 s")
                                  .arg(QString::fromLatin1(QTest::currentDataTag()))
                                  .arg(guardS)),
        qPrintable(child.output));
}

QTEST_GUILESS_MAIN(tst_ChildLimits)
#include "tst_childlimits.moc"
