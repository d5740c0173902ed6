#include "hangguard.h"
#include "scripthost.h"
#include "scriptwatchdog.h"

#include <QtTest>

// The memory of a script helper between runs: what earlier runs left behind
// and no script keeps is collected, so that it stops no later run, and a
// heap that the scripts keep is not gone through again while it stays.
class tst_scripthostmemory : public QObject
{
    Q_OBJECT

private slots:
    void garbageOfEarlierRunsStopsNoLaterRun();
    void collectionsFollowTheHelpersGrowthNotItsRuns_data();
    void collectionsFollowTheHelpersGrowthNotItsRuns();
};

namespace {

constexpr qint64 megabyte = 1024 * 1024;
// A small allowance, so that little is handed over to pass half of it.
constexpr qint64 allowanceBytes = 64 * megabyte;

// A pass of runs of script, each handed a text of its own of textChars
// characters as the global "f_s" (none: 0) and its number as "item".
struct Pass
{
    QString script;
    int textChars = 0;
    int runs = 0;
};

struct PassOutcome
{
    int finished = 0;
    QString firstFailure;
};

// As a formula pass sends them: runs that carry long texts go in parts of
// about 8 MB, the others all in one.
PassOutcome runPass(ScriptHost &host, const Pass &pass)
{
    constexpr qint64 partBytes = qint64(8) << 20;
    QString text(pass.textChars, QLatin1Char('x'));
    int given = 0;
    PassOutcome outcome;
    while (given < pass.runs) {
        qint64 part = 0;
        host.runMany(
            [&](ScriptHost::Run *run) {
                if (given == pass.runs || part >= partBytes)
                    return false;
                run->script = pass.script;
                run->reads = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadText;
                run->flags = ScriptHostProtocol::Compile;
                run->globals.clear();
                if (pass.textChars > 0) {
                    // A copy of its own, as each item holds its text.
                    text[0] = QChar(u'a' + given % 26);
                    run->globals.append(
                        { QStringLiteral("f_s"), ScriptHost::Value::fromText(text) });
                    part += 2 * qint64(text.size());
                }
                run->globals.append(
                    { QStringLiteral("item"), ScriptHost::Value::fromNumber(given) });
                ++given;
                return true;
            },
            [&](ScriptHost::Result &result) {
                if (result.first.outcome == int(ScriptWatchdog::Outcome::Finished)
                    && !result.first.isError)
                    ++outcome.finished;
                else if (outcome.firstFailure.isEmpty())
                    outcome.firstFailure
                        = QStringLiteral("run %1: %2").arg(outcome.finished).arg(result.first.text);
                return true;
            });
    }
    return outcome;
}

} // namespace

// Each run is handed a text of a sixth of the allowance and keeps nothing.
// The engine puts off collecting the texts of the runs before until several
// of them lie there, past the allowance: a run was then stopped for what no
// script keeps.
void tst_scripthostmemory::garbageOfEarlierRunsStopsNoLaterRun()
{
    const HangGuard guard;
    ScriptHost::Options options;
    options.memoryLimitBytes = allowanceBytes;
    ScriptHost host(options);
    const int runs = 24;
    const PassOutcome outcome
        = runPass(host, { QStringLiteral("f_s.length + item"), int(allowanceBytes / 12), runs });
    QVERIFY2(outcome.finished == runs, qPrintable(outcome.firstFailure));
    QCOMPARE(host.helpersStarted(), 1);
}

void tst_scripthostmemory::collectionsFollowTheHelpersGrowthNotItsRuns_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("textChars");
    // What the first run keeps, over half the allowance, stays to the end:
    // one collection finds it, and the runs after it make next to nothing.
    QTest::newRow("a heap the scripts keep")
        << QStringLiteral("if (typeof keep === 'undefined') keep = Array.from({ length: 500000 },"
                          " function (v, i) { return { n: i }; }); keep.length + item")
        << 0;
    // 256 MB handed over in all, each text left behind by the next run.
    QTest::newRow("a short text handed to each run")
        << QStringLiteral("f_s.length + item") << (32 << 10);
}

// A collection goes through all that the scripts keep, whatever it frees:
// between two, the helper has grown by at least a sixteenth of its
// allowance. Over a pass of quick runs, no more of them than what the runs
// were handed allows (and one for a heap kept from the start), however many
// runs there are.
void tst_scripthostmemory::collectionsFollowTheHelpersGrowthNotItsRuns()
{
    QFETCH(QString, script);
    QFETCH(int, textChars);
    const HangGuard guard;
    ScriptHost::Options options;
    options.memoryLimitBytes = allowanceBytes;
    ScriptHost host(options);
    const int runs = 4000;
    const PassOutcome outcome = runPass(host, { script, textChars, runs });
    QVERIFY2(outcome.finished == runs, qPrintable(outcome.firstFailure));
    const qint64 handedBytes = qint64(runs) * textChars * 2;
    const int bound = int(1 + handedBytes / (allowanceBytes / 16));
    QVERIFY2(host.helperCollections() <= bound,
             qPrintable(QStringLiteral("%1 collections over %2 runs, at most %3 expected")
                            .arg(host.helperCollections())
                            .arg(runs)
                            .arg(bound)));
}

QTEST_GUILESS_MAIN(tst_scripthostmemory)
#include "tst_scripthostmemory.moc"
