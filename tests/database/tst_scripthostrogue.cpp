#include "cdatafile.h"
#include "hangguard.h"
#include "recordingprogress.h"
#include "scripthost.h"
#include "scriptwatchdog.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <signal.h>

// The bounds the program keeps on its script helpers by its own clock and
// counts, whatever a helper says or does: a helper taken over by a flaw of
// the engine (played by scripthostrogue) ends with the time of its runs
// together, or sooner, and the program's memory stays as it was.
class tst_scripthostrogue : public QObject
{
    Q_OBJECT

private slots:
    void rogueHelpersEndWithinTheirBounds_data();
    void rogueHelpersEndWithinTheirBounds();
    void quickRunsCostTheBudgetNothing_data();
    void quickRunsCostTheBudgetNothing();
    void eachRunsAllowanceCoversOnlyItsOwnTime_data();
    void eachRunsAllowanceCoversOnlyItsOwnTime();
    void helperClaimingNoTimeIsBoundedByTheProgramsClock_data();
    void helperClaimingNoTimeIsBoundedByTheProgramsClock();
    void helperClaimingQuickRunsIsBoundedByTheProgramsClock_data();
    void helperClaimingQuickRunsIsBoundedByTheProgramsClock();
    void helpersThatEndAtOnceLeaveTheMissingHelperError_data();
    void helpersThatEndAtOnceLeaveTheMissingHelperError();
    void openAfterHelpersThatEndedAtOnceGivesTheMissingHelperError_data();
    void openAfterHelpersThatEndedAtOnceGivesTheMissingHelperError();
};

namespace {

// Puts the rogue in place of the helper program while it lives.
class Rogue
{
public:
    explicit Rogue(const QByteArray &mode, int stallEvery = 0)
    {
        qputenv("KN_SCRIPT_HOST",
                QFile::encodeName(QCoreApplication::applicationDirPath()
                                  + QStringLiteral("/scripthostrogue")));
        qputenv("KN_ROGUE_MODE", mode);
        if (stallEvery > 0)
            qputenv("KN_ROGUE_STALL_EVERY", QByteArray::number(stallEvery));
    }
    ~Rogue()
    {
        qunsetenv("KN_SCRIPT_HOST");
        qunsetenv("KN_ROGUE_MODE");
        qunsetenv("KN_ROGUE_STALL_EVERY");
    }
};

// A Number field n and a Formula field r of f_n * 2 (flags as the field's),
// and 1,000 items with n from 0.
void formulaItems(CDataFile &db, int flags = 0)
{
    for (const int type : { CDataFile::TypeNumber, CDataFile::TypeFormula }) {
        CDataFile::sdtype def;
        def.type = type;
        def.id = def.title
            = type == CDataFile::TypeNumber ? QStringLiteral("n") : QStringLiteral("r");
        db.doc.docHeader.append(def);
    }
    db.doc.docHeader[1].values = { QStringLiteral("f_n * 2") };
    db.doc.docHeader[1].flags = flags;
    for (int j = 0; j < 1000; ++j) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        record->setDoubleValue(0, j, QStringLiteral("n"));
        QVERIFY(db.doc.lines.append(record));
    }
}

// How many of the items' r fields show each text.
QMap<QString, int> formulaTexts(const CDataFile &db, int flags = 0)
{
    QMap<QString, int> texts;
    for (const CDataFile::slinedata *record : qAsConst(db.doc.lines)) {
        const CDataFile::SDTFormula result = record->getSdtFormula(1, QStringLiteral("r"));
        ++texts[flags == 2 ? result.textResult2 : result.textResult];
    }
    return texts;
}

struct Pass
{
    QStringList texts;
    int skipped = 0;
    qint64 tookMs = 0;
    qint64 grownBytes = 0;
};

// Runs scripts that each give their number, after work when given.
Pass runPass(ScriptHost &host, int runs, int limitMs, qint64 budgetMs,
             const QString &work = QString())
{
    Pass pass;
    const qint64 before = ScriptWatchdog::residentBytes();
    QElapsedTimer clock;
    clock.start();
    int given = 0;
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == runs)
                return false;
            run->script = work + QString::number(given++);
            run->limitMs = limitMs;
            run->reads = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadText;
            return true;
        },
        [&](ScriptHost::Result &result) {
            if (result.skipped)
                ++pass.skipped;
            else
                pass.texts.append(result.first.text);
            return true;
        },
        budgetMs);
    pass.tookMs = clock.elapsed();
    pass.grownBytes = ScriptWatchdog::residentBytes() - before;
    return pass;
}

} // namespace

void tst_scripthostrogue::rogueHelpersEndWithinTheirBounds_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("budgetMs");
    QTest::addColumn<QString>("firstText");

    const QString overBudget = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(2000);
    // It says every call waited since its run began: only the time of the
    // runs together, by the program's clock, ends it.
    QTest::newRow("calls, claiming every wait") << QByteArray("calls") << 200 << 2000 << overBudget;
    // Its answers are never read: the program stops answering once one has
    // not even left, instead of holding them.
    QTest::newRow("calls, never reading the answers")
        << QByteArray("deaf calls") << 1 << 0 << ScriptHost::helperEndedMessage();
    // Each gives a result and ends: the helpers it takes cost the time of
    // their starts, each of which takes 25 ms however fast the machine (200
    // of them twice the budget).
    QTest::newRow("one result each, then ends")
        << QByteArray("one result") << 200 << 2000 << QStringLiteral("1");
    // It never ends its run: each is ended at its limit, the second at the
    // end of the time of them all.
    QTest::newRow("past every limit")
        << QByteArray("past limits") << 200 << 2000
        << QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(1000);
}

void tst_scripthostrogue::rogueHelpersEndWithinTheirBounds()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, runs);
    QFETCH(int, budgetMs);
    QFETCH(QString, firstText);
    const HangGuard guard(40);
    const Rogue rogue(mode);
    ScriptHost::Options options;
    ScriptHost host(options);
    const Pass pass = runPass(host, runs, 1000, budgetMs);
    QVERIFY(!pass.texts.isEmpty());
    QCOMPARE(pass.texts.first(), firstText);
    QCOMPARE(pass.texts.size() + pass.skipped, runs);
    // Its bound and the helper's grace, and room for a busy machine: the
    // old faults ran on for minutes or for ever.
    const qint64 boundMs = (budgetMs > 0 ? budgetMs : 1000) + options.graceMs + 10000;
    QVERIFY2(pass.tookMs <= boundMs,
             qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(pass.tookMs).arg(boundMs)));
    QVERIFY2(pass.grownBytes < qint64(32) << 20,
             qPrintable(QStringLiteral("grew %1 MB").arg(pass.grownBytes >> 20)));
    if (budgetMs > 0)
        QVERIFY2(pass.skipped > 0, qPrintable(QString::number(pass.texts.size())));
}

void tst_scripthostrogue::quickRunsCostTheBudgetNothing_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("heldEvery");
    QTest::newRow("quick runs") << 100000 << 0;
    // The helper is held still for 40 ms in every 250th run, as a busy
    // machine may hold it: 39 ms past the run's millisecond by the clock,
    // 100 times, where the budget is a second; by its processor time the
    // run is as quick as the others. (The program's own clock, which counts
    // the pause, gives it the milliseconds of the 250 runs: room for a
    // hold that a busy machine makes longer.) The runs sent ahead meanwhile
    // wait for the run that made the call.
    QTest::newRow("quick runs, the helper held still in every 250th") << 25000 << 250;
}

// However many runs a pass makes, quick ones leave its time as it was:
// 100,000 runs within a budget of a second all compute, where the time they
// take together is a few times that. A run's own time is its processor
// time, so a pause the system makes in a quick run, past its millisecond,
// costs the pass nothing either.
void tst_scripthostrogue::quickRunsCostTheBudgetNothing()
{
    QFETCH(int, runs);
    QFETCH(int, heldEvery);
    const HangGuard guard(HangGuard::stretched(20));
    ScriptHost host;
    // Every heldEvery-th run calls the program, which stops the helper and
    // lets it go on 40 ms after its answer.
    host.addInstall(QStringLiteral("(function (host) { var runs = 0; this.tick = function () {"
                                   " if (++runs % %1 == 0) host.call('hold', []); }; })")
                        .arg(qMax(heldEvery, 1)));
    std::vector<std::thread> resumers;
    host.setHostCall([&](const QString &name, const QVector<ScriptHost::Value> &) {
        const pid_t pid = pid_t(host.helperPid());
        if (name == QLatin1String("hold") && pid > 0 && ::kill(pid, SIGSTOP) == 0) {
            resumers.emplace_back([pid] {
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                ::kill(pid, SIGCONT);
            });
        }
        return ScriptHost::Value();
    });
    // The helper's start is the pass's time too: started before it, the
    // budget is the runs' alone here.
    QCOMPARE(host.run(ScriptHost::Run()).first.outcome, int(ScriptWatchdog::Outcome::Finished));
    const QString work = heldEvery > 0 ? QStringLiteral("tick(); ")
                                       : QStringLiteral("for (var k = 0; k < 300; ++k) {} ");
    const Pass pass = runPass(host, runs, 1000, 1000, work);
    for (std::thread &resumer : resumers)
        resumer.join();
    QCOMPARE(pass.skipped, 0);
    QCOMPARE(pass.texts.size(), runs);
    for (int i = 0; i < runs; ++i) {
        if (pass.texts.at(i) != QString::number(i))
            QFAIL(qPrintable(QStringLiteral("run %1 gave %2").arg(i).arg(pass.texts.at(i))));
    }
    // One helper, held still each time.
    QCOMPARE(host.helpersStarted(), 1);
    QCOMPARE(int(resumers.size()), heldEvery > 0 ? runs / heldEvery : 0);
}

void tst_scripthostrogue::eachRunsAllowanceCoversOnlyItsOwnTime_data()
{
    QTest::addColumn<QString>("slowScript");
    QTest::addColumn<int>("slowLimitMs");
    QTest::addColumn<bool>("takenSlowly");
    // Each slow run is a fiftieth of the runs, so that the millisecond of
    // the quick ones beside it would pay for it many times over if the
    // allowances were pooled.
    const QString slow = QStringLiteral("var t = Date.now(); while (Date.now() - t < 6) {} i");
    QTest::newRow("slow runs that finish") << slow << 20 << false;
    // The program takes each result in slowly: the helper runs far ahead of
    // what the program has counted, by its own count alone.
    QTest::newRow("slow runs that finish, taken in slowly") << slow << 20 << true;
    // Stopped at their limit: no allowance at all.
    QTest::newRow("slow runs that are stopped") << QStringLiteral("while (true) {}") << 5 << false;
    QTest::newRow("slow runs that are stopped, taken in slowly")
        << QStringLiteral("while (true) {}") << 5 << true;
    QTest::newRow("quick runs only") << QString() << 20 << false;
}

// The budget of a batch follows each run's own time, as the helper reports
// it with the result: a run that finished costs what its time passes its
// millisecond, one that was stopped its whole time (one stopped by what was
// left of the budget, the rest of it), and no run's unused millisecond pays
// for another's. Every run's limit is what is left by that count when it is
// less than its own (and only then), and the runs are skipped from the first
// whose budget has less than a millisecond left; every run before it ran.
// (Decided by what the helper counted, however fast the machine.)
void tst_scripthostrogue::eachRunsAllowanceCoversOnlyItsOwnTime()
{
    QFETCH(QString, slowScript);
    QFETCH(int, slowLimitMs);
    QFETCH(bool, takenSlowly);
    const HangGuard guard(HangGuard::stretched(10));
    // A budget far above a pause a busy machine makes in the program, which
    // its own clock would count.
    constexpr int runs = 20000;
    constexpr qint64 budgetMs = 1000;
    constexpr qint64 freeNs = 1000000;
    ScriptHost host;
    QCOMPARE(host.run(ScriptHost::Run()).first.outcome, int(ScriptWatchdog::Outcome::Finished));
    int given = 0;
    int handed = 0;
    int ran = 0;
    int firstSkipped = -1;
    qint64 countedNs = 0;
    QStringList faults;
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == runs)
                return false;
            const bool slow = !slowScript.isEmpty() && given % 50 == 49;
            run->script = slow ? slowScript : QStringLiteral("i");
            run->limitMs = slow ? slowLimitMs : 20;
            run->reads = ScriptWatchdog::ReadNumber;
            run->globals = { { QStringLiteral("i"), ScriptHost::Value::fromNumber(given) } };
            ++given;
            return true;
        },
        [&](ScriptHost::Result &result) {
            if (takenSlowly)
                QThread::usleep(100);
            const int at = handed++;
            const qint64 leftNs = budgetMs * 1000000 - countedNs;
            if (result.skipped) {
                if (firstSkipped < 0) {
                    firstSkipped = at;
                    if (leftNs >= freeNs)
                        faults << QStringLiteral("run %1 skipped with %2 us left")
                                      .arg(at)
                                      .arg(leftNs / 1000);
                }
                return true;
            }
            ++ran;
            const int limitMs = !slowScript.isEmpty() && at % 50 == 49 ? slowLimitMs : 20;
            if (firstSkipped >= 0)
                faults << QStringLiteral("run %1 ran after run %2 was skipped")
                              .arg(at)
                              .arg(firstSkipped);
            else if (leftNs < freeNs)
                faults << QStringLiteral("run %1 ran with %2 us left").arg(at).arg(leftNs / 1000);
            else if (result.budgetLimited != (leftNs / 1000000 < limitMs))
                faults << QStringLiteral("run %1 (limit %2 ms) %3 by the budget with %4 us left")
                              .arg(at)
                              .arg(limitMs)
                              .arg(result.budgetLimited ? QLatin1String("limited")
                                                        : QLatin1String("not limited"))
                              .arg(leftNs / 1000);
            const bool finished = result.first.outcome == int(ScriptWatchdog::Outcome::Finished);
            countedNs += std::max<qint64>(0, result.spentNs - (finished ? freeNs : 0));
            // Cut short by what was left: the rest of the time is spent.
            if (result.budgetLimited
                && result.first.outcome == int(ScriptWatchdog::Outcome::Stopped))
                countedNs = std::max(countedNs, budgetMs * 1000000);
            return true;
        },
        budgetMs);
    QCOMPARE(handed, runs);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(QLatin1String("; "))));
    if (slowScript.isEmpty())
        QCOMPARE(ran, runs);
}

void tst_scripthostrogue::helperClaimingNoTimeIsBoundedByTheProgramsClock_data()
{
    QTest::addColumn<bool>("oneRunBatches");
    QTest::newRow("one batch") << false;
    QTest::newRow("a pass of one-run batches") << true;
}

// A helper that answers every run at once as stopped and says it took no
// time: only the program's own clock bounds the pass, and there a stopped
// run has no allowance, so the time the program spends taking such runs in
// uses the budget up. The pass of one-run batches counts it across its
// batches, each of which is far within what is left.
void tst_scripthostrogue::helperClaimingNoTimeIsBoundedByTheProgramsClock()
{
    QFETCH(bool, oneRunBatches);
    const HangGuard guard(40);
    const Rogue rogue("stops at once");
    constexpr int budgetMs = 20;
    if (!oneRunBatches) {
        ScriptHost host;
        QCOMPARE(host.run(ScriptHost::Run()).first.outcome, int(ScriptWatchdog::Outcome::Stopped));
        const Pass pass = runPass(host, 100000, 1000, budgetMs);
        QVERIFY2(pass.skipped > 0, qPrintable(QString::number(pass.texts.size())));
        QCOMPARE(pass.texts.size() + pass.skipped, 100000);
        return;
    }
    CDataFile db(nullptr, nullptr, false);
    CDataFile::sdtype def;
    def.type = CDataFile::TypeFormula;
    def.id = def.title = QStringLiteral("r");
    def.values = { QStringLiteral("1") };
    db.doc.docHeader.append(def);
    constexpr int items = 20000;
    for (int j = 0; j < items; ++j) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        CDataFile::SDTFormula stored = record->getSdtFormula(0, QStringLiteral("r"));
        stored.numberResult = 7;
        record->setSdtFormula(0, stored, QStringLiteral("r"));
        QVERIFY(db.doc.lines.append(record));
    }
    db.formulaPassBudgetMs = budgetMs;
    db.calcFormula(db.doc.lines.first(), 0, 0);
    {
        const CDataFile::FormulaPass pass(&db);
        for (int j = 0; j < items; ++j)
            db.calcFormula(db.doc.lines.at(j), 0, j);
    }
    int kept = 0;
    for (const CDataFile::slinedata *record : qAsConst(db.doc.lines))
        kept += record->getSdtFormula(0, QStringLiteral("r")).numberResult == 7;
    QVERIFY2(kept > 0, "every run was taken in");
}

void tst_scripthostrogue::helperClaimingQuickRunsIsBoundedByTheProgramsClock_data()
{
    QTest::addColumn<int>("stallEvery");
    QTest::addColumn<int>("runs");
    // 0.8 ms a run together: within their milliseconds, as the program's
    // clock counts them.
    QTest::newRow("40 ms before every 50th answer") << 50 << 2500;
    // 2 ms a run: the program's clock ends the pass.
    QTest::newRow("40 ms before every 20th answer") << 20 << 4000;
}

// A helper that answers every run as finished, saying it took no time, but
// keeps the program waiting now and then: only the program's own clock
// bounds the pass, by the time that went by less a millisecond for each
// run that finished, never below nothing. The test keeps that count as each
// result is handed on: no run is handed on as computed once it has passed
// the pass's time and the helper's grace, and none is skipped before it
// reached the pass's time, whatever the machine's speed. (A rule that gave
// a run a little more than its millisecond would let the second row's pass
// go on past its bound; one that kept each run's millisecond to its own
// wait would end the first row's pass early.)
void tst_scripthostrogue::helperClaimingQuickRunsIsBoundedByTheProgramsClock()
{
    QFETCH(int, stallEvery);
    QFETCH(int, runs);
    const HangGuard guard(HangGuard::stretched(10));
    const Rogue rogue("finishes at once", stallEvery);
    constexpr qint64 budgetMs = 1000;
    constexpr qint64 freeNs = ScriptHostProtocol::BudgetClock::freeRunNs;
    // Past the bound, the results the program had read when it came, taken
    // in at a pause a busy machine makes.
    constexpr qint64 slackNs = 100 * 1000000;
    // The program's count and this one's read the clock a moment apart.
    constexpr qint64 earlyNs = 10 * 1000000;
    const ScriptHost::Options options;
    ScriptHost host(options);
    QCOMPARE(host.run(ScriptHost::Run()).first.outcome, int(ScriptWatchdog::Outcome::Finished));
    const qint64 boundNs = (budgetMs + options.graceMs) * 1000000 + slackNs;
    const QString script = QStringLiteral("0");
    int given = 0;
    int handed = 0;
    int computed = 0;
    int firstSkipped = -1;
    qint64 countedNs = 0;
    QStringList faults;
    qint64 lastNs = ScriptHostProtocol::monotonicNs();
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == runs)
                return false;
            ++given;
            run->script = script;
            run->limitMs = 1000;
            run->reads = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadText;
            return true;
        },
        [&](ScriptHost::Result &result) {
            const qint64 now = ScriptHostProtocol::monotonicNs();
            const bool finished
                = !result.skipped && result.first.outcome == int(ScriptWatchdog::Outcome::Finished);
            countedNs = std::max<qint64>(0, countedNs + (now - lastNs) - (finished ? freeNs : 0));
            lastNs = now;
            const int at = handed++;
            if (result.skipped) {
                if (firstSkipped < 0) {
                    firstSkipped = at;
                    if (countedNs < budgetMs * 1000000 - earlyNs)
                        faults << QStringLiteral("run %1 skipped at %2 ms counted")
                                      .arg(at)
                                      .arg(countedNs / 1000000);
                }
                return true;
            }
            ++computed;
            if (countedNs > boundNs)
                faults << QStringLiteral("run %1 computed at %2 ms counted")
                              .arg(at)
                              .arg(countedNs / 1000000);
            return true;
        },
        budgetMs);
    QCOMPARE(handed, runs);
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 computed; ").arg(computed)
                        + faults.mid(0, 3).join(QLatin1String("; "))));
}

// A pass whose helpers end as soon as they are ready: they began no run, so
// every field, those their starts were waited for among them, says that
// scripts cannot run, as the next formula does.
void tst_scripthostrogue::helpersThatEndAtOnceLeaveTheMissingHelperError_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("flags");
    QTest::newRow("ends when ready, number") << QByteArray("ends") << 0;
    QTest::newRow("ends when ready, text") << QByteArray("ends") << 2;
    QTest::newRow("ends at its run, number") << QByteArray("ends at its run") << 0;
    QTest::newRow("ends at its run, text") << QByteArray("ends at its run") << 2;
}

void tst_scripthostrogue::helpersThatEndAtOnceLeaveTheMissingHelperError()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, flags);
    const HangGuard guard(40);
    const Rogue rogue(mode);
    CDataFile db(nullptr, nullptr, false);
    formulaItems(db, flags);
    db.calcFormulaAll();
    const QMap<QString, int> texts = formulaTexts(db, flags);
    QVERIFY2(texts.value(ScriptHost::helperMissingMessage()) == 1000,
             qPrintable(QStringList(texts.keys()).join(QLatin1String(" | "))));
}

void tst_scripthostrogue::openAfterHelpersThatEndedAtOnceGivesTheMissingHelperError_data()
{
    QTest::addColumn<QString>("road");
    // The window's open reads the file on a thread of its own, where a host
    // of its own starts the formulas' helper while the records are read, and
    // takes the place of the database's: it forgot the helpers that ended.
    QTest::newRow("the window's open, read ahead") << "window";
    // The start file's read, handed to the open.
    QTest::newRow("a read offered ahead") << "offered";
    QTest::newRow("read by the open itself") << "plain";
}

// After a few helpers in a row ended as soon as they were ready, runs fail
// at once until a start is tried again: an open of 1,000 formula items shows
// that scripts cannot run in every field, none of them the error of a
// helper that ended, nor a result of the helper its file's read started.
void tst_scripthostrogue::openAfterHelpersThatEndedAtOnceGivesTheMissingHelperError()
{
    QFETCH(QString, road);
    const HangGuard guard(40);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("items.skn"));
    {
        CDataFile source(nullptr, nullptr, false);
        formulaItems(source);
        QVERIFY(source.saveToFile(path, false, true));
    }
    CDataFile db(nullptr, nullptr, false);
    {
        const Rogue rogue("ends");
        ScriptHost::Run run;
        run.script = QStringLiteral("1");
        for (int i = 0; i < ScriptHost::maxFailedHelpers; ++i)
            db.scriptHost()->run(run);
        QCOMPARE(db.scriptHost()->run(run).first.text, ScriptHost::helperMissingMessage());
    }
    // The open's helper would work (the program is back in its place): it
    // is not tried before its time.
    RecordingProgress progress;
    if (road == QLatin1String("offered"))
        db.offerReadAhead(CDataFile::startReadAhead(path));
    QCOMPARE(db.loadFromFile(path, road == QLatin1String("window") ? &progress : nullptr), 0);
    QCOMPARE(db.doc.lines.size(), 1000);
    QCOMPARE(formulaTexts(db),
             (QMap<QString, int> { { ScriptHost::helperMissingMessage(), 1000 } }));
}

QTEST_GUILESS_MAIN(tst_scripthostrogue)
#include "tst_scripthostrogue.moc"
