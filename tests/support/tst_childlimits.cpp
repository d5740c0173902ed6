// The time limit of a child process a test runs a case in.

#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

namespace {

const char hangVariable[] = "KN_TEST_HANG_IN_CHILD";
const char loadVariable[] = "KN_TEST_LOAD_FACTOR";

} // namespace

class tst_ChildLimits : public QObject
{
    Q_OBJECT

private slots:
    void hungChildIsKilledAtItsLimit_data();
    void hungChildIsKilledAtItsLimit();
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
    const QByteArray saved = qgetenv(loadVariable);
    const bool wasSet = qEnvironmentVariableIsSet(loadVariable);
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv(loadVariable, saved);
        else
            qunsetenv(loadVariable);
    });
    qputenv(loadVariable, QByteArray::number(loadFactor));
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

QTEST_GUILESS_MAIN(tst_ChildLimits)
#include "tst_childlimits.moc"
