// The time limit of a child process a test runs a case in.

#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

namespace {

const char hangVariable[] = "KN_TEST_HANG_IN_CHILD";

} // namespace

class tst_ChildLimits : public QObject
{
    Q_OBJECT

private slots:
    void childWallLimit_data();
    void childWallLimit();
    void hungChildIsKilledAtItsLimit();
};

void tst_ChildLimits::childWallLimit_data()
{
    QTest::addColumn<int>("loadFactor");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<int>("plainBuildMs");
    QTest::newRow("quiet machine") << 1 << 40000 << 40000;
    QTest::newRow("busy machine, a short case") << 4 << 5000 << 20000;
    QTest::newRow("busy machine, the usual case") << 4 << 40000 << 60000;
    QTest::newRow("busy machine, a long case") << 4 << 60000 << 60000;
}

// A hung child cost 40 s times CTest's factor of 4 before its row failed:
// outside the sanitizer builds a child is stopped at 60 s, well inside the
// test's own limit, so that the hang names its row.
void tst_ChildLimits::childWallLimit()
{
    QFETCH(int, loadFactor);
    QFETCH(int, quietMs);
    QFETCH(int, plainBuildMs);
    const QByteArray saved = qgetenv("KN_TEST_LOAD_FACTOR");
    const bool wasSet = qEnvironmentVariableIsSet("KN_TEST_LOAD_FACTOR");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("KN_TEST_LOAD_FACTOR", saved);
        else
            qunsetenv("KN_TEST_LOAD_FACTOR");
    });
    qputenv("KN_TEST_LOAD_FACTOR", QByteArray::number(loadFactor));
    const int expected = TestSupport::sanitizerSlowdown > 1
        ? quietMs * loadFactor * TestSupport::sanitizerSlowdown
        : plainBuildMs;
    QCOMPARE(TestSupport::childWallMs(quietMs), expected);
}

// The limit is the one the child is held to, and its failure names it.
void tst_ChildLimits::hungChildIsKilledAtItsLimit()
{
    if (qEnvironmentVariableIsSet(hangVariable)) {
        for (;;)
            QThread::sleep(60);
    }
    TestSupport::ChildStart start;
    start.environment.insert(QLatin1String(hangVariable), QStringLiteral("1"));
    start.environment.insert(QStringLiteral("KN_TEST_LOAD_FACTOR"), QStringLiteral("1"));
    start.wallMs = 1000;
    const int limitMs = TestSupport::childWallMs(start.wallMs);
    const TestSupport::ChildOutcome child = TestSupport::runCaseAfresh(start);
    QVERIFY(child.timedOut);
    QVERIFY(!child.passed);
    QCOMPARE(child.ending,
             QStringLiteral("did not end within %1 s and was killed").arg(limitMs / 1000));
}

QTEST_GUILESS_MAIN(tst_ChildLimits)
#include "tst_childlimits.moc"
