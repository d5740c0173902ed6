#include "cdatafile.h"
#include "hangguard.h"
#include "hostileendings.h"
#include "logcapture.h"
#include "recordingprogress.h"
#include "sanitizerslowdown.h"
#include "scripthost.h"
#include "scriptwatchdog.h"
#include "testsupport.h"

#include <QJSEngine>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The helper process that runs scripts: what a script keeps, the limits a
// runaway script ends at, and that a run ending its helper ends nothing else.
class tst_scripthost : public QObject
{
    Q_OBJECT

private slots:
    void runsKeepTheirGlobals();
    void globalsArriveInTheirShapes();
    void hostileScriptsEndInAnErrorAndTheNextRunComputes_data();
    void hostileScriptsEndInAnErrorAndTheNextRunComputes();
    void resultsKeepTheirOrderAroundAnEndedHelper();
    void helperKilledDuringARun();
    void hostCallsReachOnlyTheInstalledInterface();
    void hostCallAnswersRunNestedScriptsAndCarryData();
    void missingHelperGivesAnErrorForEveryRun();
    void helperStartsAfterAShortageOfTheMoment();
    void framesReadBackAndCutOrLyingFramesAreRefused_data();
    void framesReadBackAndCutOrLyingFramesAreRefused();
    void helperStartsWithTheFirstRun();
    void helperIsConfined_data();
    void helperIsConfined();
    void filterRefusesWhatScriptsDoNotNeed_data();
    void filterRefusesWhatScriptsDoNotNeed();
    void refusedFilterTellsTheKernelsReason_data();
    void refusedFilterTellsTheKernelsReason();
    void datesReadInTheSystemZone_data();
    void datesReadInTheSystemZone();
    void runsAfterAChangeOfTheSystemZoneReadTheNewZone_data();
    void runsAfterAChangeOfTheSystemZoneReadTheNewZone();
    void runKeepsItsTimeWhileTheProgramAnswers();
    void callingRunIsStoppedInItsHelper_data();
    void callingRunIsStoppedInItsHelper();
    void groupEndsAtItsFirstError();
    void resultsCrossOnceAndBounded_data();
    void resultsCrossOnceAndBounded();
    void everyWaitOnAHelperHasADeadline_data();
    void everyWaitOnAHelperHasADeadline();
    void facilityChecksFindWhatTheMachineHas_data();
    void facilityChecksFindWhatTheMachineHas();
    void startThatNeverEndsIsGivenUpAtItsDeadline_data();
    void startThatNeverEndsIsGivenUpAtItsDeadline();
    void helpersThatEndAtOnceAreGivenUpAfterAFew_data();
    void helpersThatEndAtOnceAreGivenUpAfterAFew();
    void helperStalledBeforeItsFirstResultFailsOnlyItsRun();
    void openMeetingHelpersThatEndAtOnceSaysScriptsCannotRun_data();
    void openMeetingHelpersThatEndAtOnceSaysScriptsCannotRun();
    void batchStartedDuringAWaitGetsItsOwnResults();
    void hostDestroyedDuringItsWaitIsLeftAlone_data();
    void hostDestroyedDuringItsWaitIsLeftAlone();
    void noThreadForAHelperGivesTheMissingHelperError();
    void helperStartedOffTheMainThreadGetsTheMainThreadsEnvironment();
};

namespace {

ScriptHost::Run scriptRun(const QString &script, int limitMs = 5000,
                          int reads = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadText)
{
    ScriptHost::Run run;
    run.script = script;
    run.limitMs = limitMs;
    run.reads = reads;
    return run;
}

} // namespace

void tst_scripthost::runsKeepTheirGlobals()
{
    ScriptHost host;
    const QString counter = QStringLiteral("var n = (typeof n === 'undefined' ? 0 : n) + 1; n");
    for (int expected = 1; expected <= 4; ++expected) {
        ScriptHost::Run run = scriptRun(counter);
        // Compiled after its first runs: the counter goes on all the same.
        run.flags = ScriptHostProtocol::Compile;
        const ScriptHost::Result result = host.run(run);
        QCOMPARE(result.first.outcome, int(ScriptWatchdog::Outcome::Finished));
        QCOMPARE(result.first.number, double(expected));
    }
    QCOMPARE(host.helpersStarted(), 1);
    // A fresh engine forgets them.
    host.reset();
    QCOMPARE(host.run(scriptRun(counter)).first.number, 1.0);
}

void tst_scripthost::globalsArriveInTheirShapes()
{
    ScriptHost host;
    ScriptHost::Run run = scriptRun(QStringLiteral(
        "[typeof f_n, f_n, typeof f_t, f_t, typeof f_tn, f_tn.toFixed(1), f_d.getUTCFullYear(), "
        "isNaN(f_bad.getTime()), db_total, f_s].join('|')"));
    run.flags = ScriptHostProtocol::HasDbTotal | ScriptHostProtocol::TextRunAfter;
    run.dbTotal = 12;
    ScriptHost::Value date;
    date.kind = ScriptHost::Value::Date;
    date.number = double(QDateTime(QDate(1999, 7, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    ScriptHost::Value invalidDate;
    invalidDate.kind = ScriptHost::Value::Date;
    invalidDate.number = std::nan("");
    ScriptHost::Value textOrNumber;
    textOrNumber.kind = ScriptHost::Value::TextOrNumber;
    textOrNumber.text = QStringLiteral("2.5");
    ScriptHost::Value textOnly = textOrNumber;
    textOnly.text = QStringLiteral("2.5 grams");
    run.globals
        = { { QStringLiteral("f_n"), ScriptHost::Value::fromNumber(7) },
            { QStringLiteral("f_t"), textOnly },
            { QStringLiteral("f_tn"), textOrNumber },
            { QStringLiteral("f_d"), date },
            { QStringLiteral("f_bad"), invalidDate },
            { QStringLiteral("f_s"), ScriptHost::Value::fromText(QStringLiteral("é\"\\")) } };
    const ScriptHost::Result result = host.run(run);
    QCOMPARE(result.first.outcome, int(ScriptWatchdog::Outcome::Finished));
    const QString expected
        = QStringLiteral("number|7|string|2.5 grams|number|2.5|1999|true|12|é\"\\");
    QCOMPARE(result.first.text, expected);
    // The second run reads the text of what is no number.
    QVERIFY(result.hasSecond);
    QCOMPARE(result.second.text, expected);
    QVERIFY(result.second.value.isString());
}

void tst_scripthost::hostileScriptsEndInAnErrorAndTheNextRunComputes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QStringList>("endings"); // HostileEndings

    const QStringList stopped = HostileEndings::stopped();
    const QStringList oneStep = HostileEndings::oneStep();
    const QStringList anyError = HostileEndings::anyError();
    const QStringList mayFinish = HostileEndings::mayFinish();
    // Each ended or froze the program while scripts ran in it.
    QTest::newRow("endless loop") << QStringLiteral("for (;;) {}") << 2000 << stopped;
    QTest::newRow("stringify of deep nesting")
        << QStringLiteral("var o = {}; for (var i = 0; i < 60000; ++i) o = { a: o }; "
                          "JSON.stringify(o).length")
        << 2000 << anyError;
    QTest::newRow("toString of deep nesting")
        << QStringLiteral("var a = []; for (var i = 0; i < 200000; ++i) a = [a]; String(a).length")
        << 2000 << mayFinish;
    QTest::newRow("proxy chain") << QStringLiteral(
        "var p = {}; for (var i = 0; i < 1000000; ++i) p = new Proxy(p, {}); p.x")
                                 << 2000 << anyError;
    QTest::newRow("prototype chain")
        << QStringLiteral("var o = {}; for (var i = 0; i < 1000000; ++i) o = Object.create(o); "
                          "o.missing")
        << 2000 << mayFinish;
    QTest::newRow("backtracking expression")
        << QStringLiteral("/(a+)+b/.test('a'.repeat(40))") << 2000 << mayFinish;
    // One native step of many seconds, which no interrupt reaches: the
    // program ends its helper at the limit and its grace (unless the step
    // runs into the address-space limit first).
    QTest::newRow("huge sort") << QStringLiteral(
        "var a = []; for (var i = 0; i < 1000000; ++i) a.push(Math.random() * 1e9); "
        "a.sort(); a.length") << 2000
                               << stopped;
    QTest::newRow("assign of a huge string")
        << QStringLiteral("Object.assign([], 'x'.repeat(16000000)).length") << 2000 << oneStep;
    QTest::newRow("replace through its symbol")
        << QStringLiteral("/x/g[Symbol.replace]('x'.repeat(16000000), 'yy').length") << 2000
        << oneStep;
    QTest::newRow("fill through call")
        << QStringLiteral("Array.prototype.fill.call({ length: 2 ** 31 - 1 }, 0).length") << 2000
        << anyError;
    // A time limit far away: only the memory limits can end these.
    QTest::newRow("growing without end")
        << QStringLiteral("var keep = []; for (;;) keep.push('x'.repeat(1000) + keep.length)")
        << 120000 << QStringList { QStringLiteral("memory") };
    QTest::newRow("one step past the address space")
        << QStringLiteral("'x'.repeat(2 ** 29).length") << 120000
        << QStringList { QStringLiteral("out of memory") };
    QTest::newRow("repeat through call")
        << QStringLiteral("String.prototype.repeat.call(Object('ab'), 2 ** 28).length") << 120000
        << QStringList { QStringLiteral("out of memory") };
}

void tst_scripthost::hostileScriptsEndInAnErrorAndTheNextRunComputes()
{
    // In a child of its own, whose helpers are its only children (their
    // peak is read when they have gone), with room for a helper whose
    // limits failed, but not for one without end.
    TestSupport::ChildLimits limits;
    limits.addressSpaceBytes = TestSupport::addressSpaceInUse() + qint64(6) * 1024 * 1024 * 1024;
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(QString, script);
    QFETCH(int, limitMs);
    QFETCH(QStringList, endings);

    const HangGuard guard;
    ScriptHost::Options options;
    options.memoryLimitBytes = qint64(128) * 1024 * 1024;
    ScriptHost host(options);
    host.run(scriptRun(QStringLiteral("0")));
    const qint64 residentBefore = ScriptWatchdog::residentBytes();
    QElapsedTimer clock;
    clock.start();
    const ScriptHost::Result result = host.run(scriptRun(script, limitMs));
    const qint64 tookMs = clock.elapsed();
    const qint64 residentAfter = ScriptWatchdog::residentBytes();
    const QString ending = HostileEndings::of(result.first.isError, result.first.text, limitMs,
                                              options.memoryLimitBytes);
    if (result.first.isError)
        QVERIFY(std::isnan(result.first.number));
    const QByteArray why
        = (result.first.text + QStringLiteral(" after %1 ms").arg(tookMs)).toUtf8();
    QVERIFY2(endings.contains(ending), why.constData());
    // Within the run's limit and the grace the program gives a helper to
    // stop it; the memory limits long before a time limit far away.
    const int boundMs = limitMs > 60000
        ? TestSupport::eventWait(20000)
        : limitMs + ScriptHost::Options().graceMs + TestSupport::eventWait(2000);
    QVERIFY2(tookMs <= boundMs, why.constData());
    // The program does not carry what the script took.
    QVERIFY2(residentAfter - residentBefore < qint64(64) * 1024 * 1024,
             qPrintable(QString::number(residentAfter - residentBefore)));

    const ScriptHost::Result next = host.run(scriptRun(QStringLiteral("6 * 7")));
    QCOMPARE(next.first.outcome, int(ScriptWatchdog::Outcome::Finished));
    QCOMPARE(next.first.number, 42.0);
    host.reset();

    // A helper's address space ends it on a single step that would take
    // more than the memory limit and 512 MB over what its fresh engine had
    // reserved (allowed for here as 512 MB); the ceiling stops a run that
    // grows step by step soon after it passes the limit.
    rusage helpers {};
    QVERIFY(::getrusage(RUSAGE_CHILDREN, &helpers) == 0);
    const qint64 peak = qint64(helpers.ru_maxrss) * 1024;
    const qint64 megabyte = 1024 * 1024;
    const qint64 peakBound = options.memoryLimitBytes
        + (endings == QStringList { QStringLiteral("memory") } ? 256 * megabyte : 1024 * megabyte);
    QVERIFY2(peak < peakBound,
             qPrintable(QStringLiteral("a helper's peak: %1 MB").arg(peak / megabyte)));
}

void tst_scripthost::resultsKeepTheirOrderAroundAnEndedHelper()
{
    const HangGuard guard;
    // The third run is one native step that no interrupt reaches: a default
    // sort of half a million numbers that the first run makes. The results
    // of the first two wait in the helper's batch when it is ended, unless
    // the helper was held up between the runs long enough to send them: the
    // case is tried again until they waited, which the first run tells by
    // running a second time.
    const QVector<QPair<QString, int>> runs = {
        { QStringLiteral("ran(); var a = []; for (var i = 0; i < 500000; ++i) "
                         "a.push(Math.random() * 1e9); 1"),
          TestSupport::eventWait(60000) },
        { QStringLiteral("2"), 5000 },
        { QStringLiteral("a.sort(); 3"), 500 },
        { QStringLiteral("4"), 5000 },
        { QStringLiteral("5"), 5000 },
    };
    int firstRuns = 0;
    for (int attempt = 0; attempt < 5 && firstRuns != 2; ++attempt) {
        ScriptHost host;
        host.addInstall(QStringLiteral(
            "(function (host) { this.ran = function () { host.call('ran', []); }; })"));
        firstRuns = 0;
        host.setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
            ++firstRuns;
            return ScriptHost::Value();
        });
        int given = 0;
        QVector<ScriptHost::Result> results;
        host.runMany(
            [&](ScriptHost::Run *run) {
                if (given == runs.size())
                    return false;
                *run = scriptRun(runs.at(given).first, runs.at(given).second);
                ++given;
                return true;
            },
            [&](ScriptHost::Result &result) {
                results.append(result);
                return true;
            });
        QCOMPARE(results.size(), runs.size());
        for (int i : { 0, 1, 3, 4 })
            QCOMPARE(results.at(i).first.number, double(i + 1));
        QVERIFY(results.at(2).first.isError);
        QCOMPARE(results.at(2).first.text,
                 QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(500));
        QCOMPARE(host.helpersStarted(), 2);
    }
    QVERIFY2(firstRuns == 2, "the earlier results never waited in the ended helper");
}

void tst_scripthost::helperKilledDuringARun()
{
    const HangGuard guard;
    ScriptHost host;
    host.addInstall(
        QStringLiteral("(function (host) { this.killMe = function () { host.call('kill', []); "
                       "for (;;) {} }; })"));
    host.setHostCall([&](const QString &name, const QVector<ScriptHost::Value> &) {
        if (name == QLatin1String("kill"))
            ::kill(pid_t(host.helperPid()), SIGKILL);
        return ScriptHost::Value();
    });
    const ScriptHost::Result killed = host.run(scriptRun(QStringLiteral("killMe()"), 5000));
    QVERIFY(killed.first.isError);
    QVERIFY(killed.helperEnded);
    QCOMPARE(killed.first.text, ScriptHost::helperEndedMessage());
    // The next helper has the interface installed as well.
    const ScriptHost::Result next
        = host.run(scriptRun(QStringLiteral("typeof killMe + ' ' + (2 + 2)")));
    QCOMPARE(next.first.text, QStringLiteral("function 4"));
    QCOMPARE(host.helpersStarted(), 2);
}

void tst_scripthost::hostCallsReachOnlyTheInstalledInterface()
{
    ScriptHost host;
    host.addInstall(QStringLiteral(
        "(function (host) { this.twice = function (x) { return host.call('twice', [x]); }; "
        "this.column = function () { return host.call('column', []); }; })"));
    QVector<QVector<ScriptHost::Value>> calls;
    host.setHostCall([&](const QString &name, const QVector<ScriptHost::Value> &arguments) {
        calls.append(arguments);
        if (name == QLatin1String("twice"))
            return ScriptHost::Value::fromNumber(arguments.value(0).number * 2);
        ScriptHost::Value list;
        list.kind = ScriptHost::Value::NumberList;
        list.numbers = { 1, 2, 3.5 };
        return list;
    });
    const ScriptHost::Result twice = host.run(scriptRun(QStringLiteral("twice(21)")));
    QVERIFY2(twice.first.number == 42.0, qPrintable(twice.first.text));
    QCOMPARE(host.run(scriptRun(QStringLiteral("column().join(',')"))).first.text,
             QStringLiteral("1,2,3.5"));
    // The scripts' globals are a fresh engine's and the installed
    // interface: the object behind the calls is nowhere in their reach.
    const QString globalsScript
        = QStringLiteral("Object.getOwnPropertyNames(this).sort().join(' ')");
    QJSEngine fresh;
    QStringList expected = fresh.evaluate(globalsScript).toString().split(QLatin1Char(' '));
    expected << QStringLiteral("column") << QStringLiteral("twice");
    expected.sort();
    const ScriptHost::Result globals = host.run(scriptRun(globalsScript));
    QCOMPARE(globals.first.text.split(QLatin1Char(' ')), expected);
    // Nor anywhere the scripts can reach from their globals, however deep:
    // every object reached through own properties (hidden ones and symbols
    // too, getters and setters taken without being called) and prototypes
    // has a fresh engine's own names, the installed functions included.
    const QString reachableScript = QStringLiteral(
        "(function (g) {"
        "  var seen = new Set(), queue = [], lines = [];"
        "  function label(k) { return typeof k === 'symbol' ? '[' + String(k) + ']' : k; }"
        "  function reach(value, path) {"
        "    if ((typeof value !== 'object' || value === null) && typeof value !== 'function')"
        "      return;"
        "    if (!seen.has(value)) { seen.add(value); queue.push([value, path]); }"
        "  }"
        "  reach(g, 'this');"
        "  for (var i = 0; i < queue.length; ++i) {"
        "    var o = queue[i][0], path = queue[i][1];"
        "    var keys = Reflect.ownKeys(o).map(function (k) { return [label(k), k]; })"
        "      .sort(function (a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });"
        "    lines.push(path + ': ' + keys.map(function (k) { return k[0]; }).join(' '));"
        "    reach(Object.getPrototypeOf(o), path + ' inherits');"
        "    keys.forEach(function (k) {"
        "      var d = Object.getOwnPropertyDescriptor(o, k[1]);"
        "      if (!d) return;"
        "      var at = path + '.' + k[0];"
        "      if ('value' in d) { reach(d.value, at); return; }"
        "      reach(d.get, at + ' getter'); reach(d.set, at + ' setter');"
        "    });"
        "  }"
        "  return lines.join('\\n');"
        "})(this)");
    QJSEngine plain;
    plain.evaluate(QStringLiteral("this.twice = function (x) { return x; };"
                                  " this.column = function () { return []; };"));
    const QStringList reachable
        = plain.evaluate(reachableScript).toString().split(QLatin1Char('\n'));
    // The walk goes below the standard objects, and through getters.
    QVERIFY2(reachable.contains(QStringLiteral("this.JSON.parse: length name"))
                 && !reachable.filter(QStringLiteral(" getter: ")).isEmpty(),
             qPrintable(reachable.join(QLatin1Char('\n'))));
    const QStringList walked
        = host.run(scriptRun(reachableScript)).first.text.split(QLatin1Char('\n'));
    QStringList differ;
    for (const QString &line : walked) {
        if (!reachable.contains(line))
            differ << QStringLiteral("+ ") + line;
    }
    for (const QString &line : reachable) {
        if (!walked.contains(line))
            differ << QStringLiteral("- ") + line;
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
    QCOMPARE(walked, reachable);
    QCOMPARE(calls.size(), 2);
}

// An answer may run scripts of the same host: they run in the same engine
// while the calling script waits. Objects cross as plain data, and an error
// answer throws in the script.
void tst_scripthost::hostCallAnswersRunNestedScriptsAndCarryData()
{
    const HangGuard guard;
    ScriptHost host;
    host.addInstall(QStringLiteral(
        "(function (host) { this.ask = function (x) { return host.callWithData('nest', [x]); };"
        " this.fail = function () { return host.callWithData('fail', []); }; })"));
    QVariant given;
    host.setHostCall([&](const QString &name, const QVector<ScriptHost::Value> &arguments) {
        if (name != QLatin1String("nest"))
            return ScriptHost::Value::fromError(QStringLiteral("refused"));
        given = arguments.value(0).variant;
        const ScriptHost::Result inner = host.run(
            scriptRun(QStringLiteral("var inner = 'set inside'; seen.push('inner'); 7")));
        return ScriptHost::Value::fromVariant(
            QVariantMap { { "got", given }, { "inner", inner.first.number } });
    });
    const ScriptHost::Result outer = host.run(scriptRun(QStringLiteral(
        "var seen = ['outer']; var r = ask({ a: [1, 'b'], n: null });"
        " seen.push('after'); [r.got.a[1], r.inner, inner, seen.join('+')].join(' ')")));
    QCOMPARE(outer.first.text, QStringLiteral("b 7 set inside outer+inner+after"));
    QCOMPARE(given.toMap().value("a").toList().value(0).toInt(), 1);
    QCOMPARE(
        host.run(scriptRun(QStringLiteral("try { fail(); 'went on' } catch (e) { e.message }")))
            .first.text,
        QStringLiteral("refused"));
    QCOMPARE(host.helpersStarted(), 1);
}

void tst_scripthost::missingHelperGivesAnErrorForEveryRun()
{
    qputenv("KN_SCRIPT_HOST", "/nonexistent/knscripthost");
    ScriptHost::Options options;
    options.retryStartMs = 0;
    // Why it could not is told, once.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "script helper .*knscripthost could not be started: No such file")));
    ScriptHost host(options);
    int answered = 0;
    int given = 0;
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == 3)
                return false;
            ++given;
            *run = scriptRun(QStringLiteral("1"));
            return true;
        },
        [&](ScriptHost::Result &result) {
            ++answered;
            return result.first.isError && result.first.text == ScriptHost::helperMissingMessage();
        });
    QCOMPARE(answered, 3);
    // A helper that could not be started once is tried again later.
    qunsetenv("KN_SCRIPT_HOST");
    QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
}

namespace {

rlimit g_descriptors {};

void restoreDescriptorsOnRetry(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("trying again")))
        ::setrlimit(RLIMIT_NOFILE, &g_descriptors);
}

} // namespace

// A start that meets a shortage of the moment (here no descriptor is free
// until the first attempt has failed, as when another program's start takes
// them all) is tried again soon, not given up for a while.
void tst_scripthost::helperStartsAfterAShortageOfTheMoment()
{
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &g_descriptors) == 0);
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree > 0);
    ::close(lowestFree);
    QLoggingCategory::setFilterRules(QStringLiteral("kn.database.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(restoreDescriptorsOnRetry);
    rlimit none = g_descriptors;
    none.rlim_cur = rlim_t(lowestFree);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
    double computed = 0;
    {
        ScriptHost host;
        computed = host.run(scriptRun(QStringLiteral("6 * 7"))).first.number;
    }
    ::setrlimit(RLIMIT_NOFILE, &g_descriptors);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("kn.database.debug=false"));
    QCOMPARE(computed, 42.0);
}

// What one end writes the other reads back as it was, and a frame cut
// anywhere, or one whose lengths claim more than it holds, leaves the reader
// failed without reading past its end: the helper is a peer not trusted.
void tst_scripthost::framesReadBackAndCutOrLyingFramesAreRefused_data()
{
    using ScriptHostProtocol::Value;
    QTest::addColumn<int>("kind");
    QTest::newRow("number") << int(Value::Number);
    QTest::newRow("text") << int(Value::String);
    QTest::newRow("null text") << int(Value::TextOrNumber);
    QTest::newRow("number list") << int(Value::NumberList);
    QTest::newRow("text list") << int(Value::TextList);
    QTest::newRow("plain data") << int(Value::Variant);
}

void tst_scripthost::framesReadBackAndCutOrLyingFramesAreRefused()
{
    using namespace ScriptHostProtocol;
    TestSupport::ChildLimits limits;
    limits.wallMs = 20000;
    limits.addressSpaceBytes = TestSupport::addressSpaceInUse() + qint64(256) * 1024 * 1024;
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(int, kind);
    Value value;
    value.kind = Value::Kind(kind);
    value.number = 2.5;
    value.text = kind == Value::TextOrNumber ? QString() : QStringLiteral("d\u00e9j\u00e0 vu");
    value.numbers = { 1.5, -0.0, 1e300 };
    value.texts = QStringList { QStringLiteral("a"), QString(), QStringLiteral("\u4e2d") };
    value.variant
        = QVariantMap { { QStringLiteral("k"), QVariantList { 1, QStringLiteral("v") } } };

    QByteArray frame;
    Writer out(&frame);
    out.u32(7);
    out.value(value);
    out.i64(-3);
    {
        Reader in(frame);
        Value back;
        QCOMPARE(in.u32(), 7u);
        QVERIFY(in.value(&back));
        QCOMPARE(in.i64(), qint64(-3));
        QVERIFY(in.ok());
        QCOMPARE(int(back.kind), kind);
        switch (value.kind) {
        case Value::Number:
            QCOMPARE(back.number, value.number);
            break;
        case Value::String:
        case Value::TextOrNumber:
            QCOMPARE(back.text, value.text);
            QCOMPARE(back.text.isNull(), value.text.isNull());
            break;
        case Value::NumberList:
            QCOMPARE(back.numbers, value.numbers);
            break;
        case Value::TextList:
            QCOMPARE(back.texts, value.texts);
            QVERIFY(back.texts.at(1).isNull());
            break;
        default:
            QCOMPARE(back.variant, value.variant);
            break;
        }
    }
    // Every cut of the frame, each in a copy of its own that ends there.
    for (int size = 0; size < frame.size(); ++size) {
        const QByteArray cut(frame.constData(), size);
        Reader in(cut);
        Value back;
        in.u32();
        in.value(&back);
        in.i64();
        QVERIFY2(!in.ok(), qPrintable(QStringLiteral("cut at %1 read whole").arg(size)));
    }
    // A length or a count past the frame's end, and a kind there is not.
    for (const quint32 claimed : { 0x7fffffffu, 0xfffffffeu, 100u }) {
        QByteArray lying;
        Writer w(&lying);
        w.u8(quint8(kind == Value::Number ? 0xee : kind));
        w.u32(claimed);
        lying.append(16, 'x');
        Reader in(lying);
        Value back;
        QVERIFY(!in.value(&back));
        QVERIFY(!in.ok());
        QCOMPARE(in.u8(), quint8(0)); // and it stays failed
    }
}

namespace {

// A line of a process's status, such as "Seccomp".
QString statusLine(qint64 pid, const QString &name)
{
    const QString status
        = QString::fromUtf8(TestSupport::readFile(QStringLiteral("/proc/%1/status").arg(pid)));
    for (const QString &line : status.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char(':')))
            return line.mid(name.size() + 1).trimmed();
    }
    return QString();
}

} // namespace

// A host starts no helper until a script runs; once its scripts have run, a
// helper that ends is followed by a spare started at once.
void tst_scripthost::helperStartsWithTheFirstRun()
{
    TestSupport::ChildLimits limits;
    limits.wallMs = 20000;
    KN_RUN_CASE_IN_CHILD(limits);
    {
        ScriptHost idle;
        idle.addInstall(QStringLiteral("(function (host) {})"));
        idle.reset();
        QVERIFY(TestSupport::waitPastTimersDueWithin(300));
        QCOMPARE(TestSupport::childProcesses(), QList<qint64>());
    }
    ScriptHost host;
    QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
    QCOMPARE(TestSupport::childProcesses(), QList<qint64> { host.helperPid() });
    host.reset();
    QTRY_COMPARE(TestSupport::childProcesses().size(), 1);
    QCOMPARE(host.helpersStarted(), 1);
}

namespace {

// Set in a child that runAfresh started, to the mount namespace of the test
// that started it: the case runs there.
const char afreshVariable[] = "KN_TEST_SCRIPTHOST_AFRESH";

// The mount namespace this process is in ("mnt:[...]"); empty when it
// cannot be read.
QByteArray mountNamespace()
{
    char name[64];
    const ssize_t size = ::readlink("/proc/self/ns/mnt", name, sizeof name);
    return size > 0 ? QByteArray(name, int(size)) : QByteArray();
}

// In a child that runAfresh started: whether it runs in a mount namespace
// other than that of the test that started it, so that what it mounts or
// changes in /etc stays there. Not when it was started by hand with the
// variable set.
bool inMountNamespaceOfItsOwn()
{
    const QByteArray caller = qgetenv(afreshVariable);
    const QByteArray own = mountNamespace();
    return caller.startsWith("mnt:[") && !own.isEmpty() && own != caller;
}

// How a child gets a mount namespace of its own, whose mounts reach no
// other: the start of the command line that runs it there, or why this
// machine gives it none.
struct MountNamespaceStart
{
    QStringList launcher;
    QString missing;
};

// The super-user makes a plain mount namespace; anyone else, and the
// super-user where the kernel refuses it one (a container may withhold the
// capability), maps itself to root in a user namespace of its own to make
// it. With ownProcesses, the child is the first process of a process
// namespace of its own too, whose other processes the kernel kills when it
// ends, however it ends. Each way is tried by running a program that does
// nothing through it; where none works (a container may refuse user
// namespaces too, or unshare may be missing), missing holds what the
// launchers said. A launcher that hangs is taken: the case then fails.
// Nothing is tried in a child that runAfresh started, which runs in a
// namespace already.
MountNamespaceStart findMountNamespaceStart(bool ownProcesses)
{
    if (qEnvironmentVariableIsSet(afreshVariable))
        return MountNamespaceStart();
    QStringList plain { QStringLiteral("unshare"), QStringLiteral("--mount"),
                        QStringLiteral("--propagation"), QStringLiteral("private") };
    if (ownProcesses)
        plain << QStringLiteral("--pid") << QStringLiteral("--fork")
              << QStringLiteral("--kill-child") << QStringLiteral("--mount-proc");
    QStringList inUserNamespace = plain;
    inUserNamespace.insert(1, QStringLiteral("--user"));
    inUserNamespace.insert(2, QStringLiteral("--map-root-user"));
    QList<QStringList> ways { inUserNamespace };
    if (::geteuid() == 0)
        ways.prepend(plain);
    QStringList refusals;
    for (const QStringList &launcher : ways) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(launcher.first(), launcher.mid(1) << QStringLiteral("true"));
        if (!probe.waitForStarted(-1))
            return MountNamespaceStart {
                {},
                QStringLiteral("no mount namespace can be made: %1 is not on the PATH (%2)")
                    .arg(launcher.first(), probe.errorString())
            };
        if (!probe.waitForFinished(TestSupport::childWallMs(20000))
            || (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0))
            return MountNamespaceStart { launcher, QString() };
        refusals << QStringLiteral("%1 said: %2")
                        .arg(launcher.join(QLatin1Char(' ')),
                             QString::fromLocal8Bit(probe.readAll()).trimmed());
    }
    return MountNamespaceStart { {},
                                 QStringLiteral("no mount namespace can be made here: ")
                                     + refusals.join(QStringLiteral("; ")) };
}

const MountNamespaceStart &mountNamespaceStart(bool ownProcesses)
{
    if (ownProcesses) {
        static const MountNamespaceStart own = findMountNamespaceStart(true);
        return own;
    }
    static const MountNamespaceStart shared = findMountNamespaceStart(false);
    return shared;
}

// The start of a command line that runs the rest in a mount namespace of its
// own (findMountNamespaceStart).
QStringList mountNamespaceLauncher(bool ownProcesses = false)
{
    return mountNamespaceStart(ownProcesses).launcher;
}

// Why this machine gives no child a mount namespace of its own; empty when
// it does.
QString mountNamespaceMissing(bool ownProcesses = false)
{
    return mountNamespaceStart(ownProcesses).missing;
}

// In the test process: runs the current case again in a fresh copy of this
// test started by launcher (none: the test itself), without TZ when
// withoutZone, and returns true with *outcome telling how it ended. In that
// child: returns false and the case runs there.
bool runAfresh(const QStringList &launcher, bool withoutZone, TestSupport::ChildOutcome *outcome,
               int wallMs = TestSupport::ChildStart().wallMs)
{
    if (qEnvironmentVariableIsSet(afreshVariable))
        return false;
    TestSupport::ChildStart start;
    start.launcher = launcher;
    start.wallMs = wallMs;
    const QByteArray caller = mountNamespace();
    start.environment.insert(QLatin1String(afreshVariable),
                             caller.isEmpty() ? QStringLiteral("1") : QString::fromLatin1(caller));
    if (withoutZone)
        start.environment.remove(QStringLiteral("TZ"));
    *outcome = TestSupport::runCaseAfresh(start);
    return true;
}

QString probePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/scripthostprobe");
}

// What the probe printed, started with arguments; its errors too when it
// failed.
QString probeOutput(const QStringList &arguments)
{
    QProcess probe;
    probe.start(probePath(), arguments);
    if (!probe.waitForFinished(TestSupport::childWallMs(20000)))
        return QStringLiteral("the probe did not end: ") + probe.errorString();
    QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        output += QStringLiteral("\nthe probe failed: ")
            + QString::fromLocal8Bit(probe.readAllStandardError());
    return output;
}

// The status lines named of every thread of process pid, a line per thread.
QStringList threadStatuses(qint64 pid, const QStringList &names)
{
    QStringList threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QStringList fields { task };
        for (const QString &name : names)
            fields << name + QLatin1Char('=') + statusLine(task.toLongLong(), name);
        threads << fields.join(QLatin1Char(' '));
    }
    return threads;
}

} // namespace

void tst_scripthost::helperIsConfined_data()
{
    QTest::addColumn<bool>("underFilter");
    QTest::newRow("as started") << false;
    // As in a container whose default profile filters every process: the
    // helper's filter must be its own, not the one it inherits.
    QTest::newRow("under an inherited filter") << true;
}

// A flaw of the engine that a script reaches runs in a helper that may gain
// no privileges and may make only the system calls running scripts needs,
// on every thread, from the first run on. Each row runs in a fresh process,
// whose first helper tells why it is not confined, if it is not.
void tst_scripthost::helperIsConfined()
{
    if (statusLine(::getpid(), QStringLiteral("Seccomp")).isEmpty())
        QSKIP("this kernel has no system-call filters");
    QFETCH(bool, underFilter);
    TestSupport::ChildOutcome outcome;
    if (runAfresh(underFilter ? QStringList { probePath(), QStringLiteral("under-filter") }
                              : QStringList(),
                  false, &outcome)) {
        QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
        return;
    }
    const QString ownFilters = statusLine(::getpid(), QStringLiteral("Seccomp_filters"));
    if (underFilter)
        QCOMPARE(statusLine(::getpid(), QStringLiteral("Seccomp")), QStringLiteral("2"));

    const LogCapture log("kn.database");
    ScriptHost host;
    host.addInstall(QStringLiteral(
        "(function (host) { this.threads = function () { return host.call('threads', []); }; })"));
    // Read while the helper's very first run waits for the answer.
    QStringList threads;
    host.setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
        threads = threadStatuses(host.helperPid(),
                                 { QStringLiteral("Seccomp"), QStringLiteral("NoNewPrivs"),
                                   QStringLiteral("Seccomp_filters") });
        return ScriptHost::Value::fromNumber(threads.size());
    });
    const ScriptHost::Result first = host.run(scriptRun(QStringLiteral("threads()")));
    QCOMPARE(first.first.text, QString::number(threads.size()));
    QCOMPARE(host.helpersStarted(), 1);
    // Its own filter was put on: the hello tells no refusal.
    const QStringList refusals = log.lines.filter(QStringLiteral("system-call filter"));
    QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('\n'))));
    // The main thread, the hang-up thread and the watchdog's at least.
    QVERIFY2(threads.size() >= 3, qPrintable(threads.join(QLatin1Char('\n'))));
    // One filter more than the program has, where the kernel counts them.
    const QString filters
        = ownFilters.isEmpty() ? QString() : QString::number(ownFilters.toInt() + 1);
    for (const QString &thread : threads)
        QCOMPARE(thread.section(QLatin1Char(' '), 1),
                 QString(QStringLiteral("Seccomp=2 NoNewPrivs=1 Seccomp_filters=") + filters));
    // Confined, it still runs what scripts do.
    QCOMPARE(host.run(scriptRun(QStringLiteral(
                          "var d = new Date(2020, 0, 1); [d.getFullYear(), Math.random() < 1,"
                          " 'b'.localeCompare('a'), (1.5).toFixed(1), JSON.stringify({a: [1]})]"
                          ".join(' ')")))
                 .first.text,
             QStringLiteral("2020 true 1 1.5 {\"a\":[1]}"));
}

namespace {

// What the probe printed in its confine mode, once for the test.
const QString &confinedProbeOutput()
{
    static const QString output = probeOutput({ QStringLiteral("confine") });
    return output;
}

} // namespace

void tst_scripthost::filterRefusesWhatScriptsDoNotNeed_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result");
    const QString refused = QStringLiteral("EPERM");
    const QString ok = QStringLiteral("ok");
    // Files, the network, threads and processes, programs.
    for (const char *call :
         { "openat", "open", "socket", "connect", "clone", "clone3", "thread", "execve" })
        QTest::newRow(call) << QString::fromLatin1(call) << refused;
    // Descriptors the helper does not use so, memory mapped from a file,
    // signals to another process.
    for (const char *call :
         { "write-other", "read-other", "mmap-file", "kill-other", "tgkill-other" })
        QTest::newRow(call) << QString::fromLatin1(call) << refused;
    // What the engine and the helper's work need: compiled code, locks, the
    // random seed, the socket both ways, the memory figures.
    for (const char *call : { "mmap-exec", "mprotect-exec", "futex", "getrandom", "read-socket",
                              "write-socket", "pread-figures" })
        QTest::newRow(call) << QString::fromLatin1(call) << ok;
    // Every other system call of this architecture, as the probe found them
    // in libseccomp's table; those named here must be among them.
    QStringList swept { QStringLiteral("syscall:ioctl"),
                        QStringLiteral("syscall:ptrace"),
                        QStringLiteral("syscall:process_vm_writev"),
                        QStringLiteral("syscall:prctl"),
                        QStringLiteral("syscall:memfd_create"),
                        QStringLiteral("syscall:fork"),
                        QStringLiteral("syscall:reboot") };
    const QRegularExpression sweptLine(QStringLiteral("^main (syscall:\\S+) "));
    for (const QString &line : confinedProbeOutput().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = sweptLine.match(line);
        if (match.hasMatch() && !swept.contains(match.captured(1)))
            swept.append(match.captured(1));
    }
    for (const QString &call : swept)
        QTest::newRow(qPrintable(call)) << call << refused;
}

// The filter itself, put on by a probe that runs other threads already (as
// the helper does) and then makes each call on its main thread and on one
// of those threads: the calls README allows, what they must not be used
// for, and every other call with arguments that would make it fail of
// itself if it ran (the few that could do harm even so are made unable to
// run, by a filter of the probe's own that the helper's refusal comes
// before).
void tst_scripthost::filterRefusesWhatScriptsDoNotNeed()
{
    if (statusLine(::getpid(), QStringLiteral("Seccomp")).isEmpty())
        QSKIP("this kernel has no system-call filters");
    QFETCH(QString, call);
    QFETCH(QString, result);
    const QString &output = confinedProbeOutput();
    const QStringList lines = output.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("done")), qPrintable(output));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^refused "))), QStringList());
    for (const QString &thread : { QStringLiteral("main"), QStringLiteral("other") }) {
        const QStringList found = lines.filter(
            QRegularExpression(QLatin1Char('^') + thread + QLatin1Char(' ')
                               + QRegularExpression::escape(call) + QLatin1Char(' ')));
        QCOMPARE(found,
                 QStringList { thread + QLatin1Char(' ') + call + QLatin1Char(' ') + result });
    }
}

void tst_scripthost::refusedFilterTellsTheKernelsReason_data()
{
    // The probe's arguments; with throughProgram, the launcher of a fresh
    // test process whose helper is refused its filter.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("throughProgram");
    QTest::addColumn<int>("error");
    // A thread of the helper under a filter the new one cannot be put over
    // for all threads.
    QTest::newRow("a thread under a filter of its own")
        << QStringList { QStringLiteral("confine-refused") } << false << int(ESRCH);
    // The helper started under a filter of a parent's that refuses the
    // seccomp call: libseccomp then finds no filter for every thread.
    QTest::newRow("a parent's filter refusing the call")
        << QStringList { QStringLiteral("under-refusal"), probePath(), QStringLiteral("confine") }
        << false << int(EPERM);
    QTest::newRow("the program's log, under such a parent")
        << QStringList { probePath(), QStringLiteral("under-refusal") } << true << int(EPERM);
}

// A filter the kernel refuses is reported with the kernel's reason, which
// the program's log line then gives, once: its scripts still run.
void tst_scripthost::refusedFilterTellsTheKernelsReason()
{
    if (statusLine(::getpid(), QStringLiteral("Seccomp")).isEmpty())
        QSKIP("this kernel has no system-call filters");
    QFETCH(QStringList, arguments);
    QFETCH(bool, throughProgram);
    QFETCH(int, error);
    const QString reason
        = QStringLiteral("seccomp_load: ") + QString::fromLocal8Bit(::strerrordesc_np(error));
    if (!throughProgram) {
        const QStringList lines = probeOutput(arguments).split('\n');
        QVERIFY2(lines.contains(QStringLiteral("done")), qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^refused "))),
                 QStringList { QStringLiteral("refused ") + reason });
        return;
    }
    TestSupport::ChildOutcome outcome;
    if (runAfresh(arguments, false, &outcome)) {
        QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
        return;
    }
    const LogCapture log("kn.database");
    for (int i = 0; i < 2; ++i) {
        ScriptHost host;
        QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
    }
    QCOMPARE(
        log.lines.filter(QStringLiteral("system-call filter")),
        QStringList { QStringLiteral("scripts run without the script helper's system-call filter: ")
                      + reason });
}

namespace {

// The wall-clock limit of a child that runInZone starts, on a quiet machine.
constexpr int zoneChildWallMs = 40000;

// In the test process: runs the current case again in a child whose /etc
// (an overlay of the real one, in a private mount namespace) gives zone as
// form says, with TZ set to tz (unset when tz is null), and returns true
// with *outcome telling how it ended. The forms: "link" and "named copy"
// (/etc/timezone names zone), "copy" (nothing names it), "copy, Berlin
// named" (/etc/timezone names Europe/Berlin, as a hand-copied zone leaves
// it), "folder, Berlin named" and "no zone file, Berlin named" (no zone in
// /etc/localtime), "copy in /etc/zone" (no /etc/localtime). Unless
// confined, its helpers run without their filter. In that child: returns
// false and the case runs there, free to change /etc.
bool runInZone(const QString &zone, const QString &form, const QString &tz,
               TestSupport::ChildOutcome *outcome, bool confined = true)
{
    if (qEnvironmentVariableIsSet(afreshVariable))
        return false;
    const QTemporaryDir scratch;
    // The overlay's own files are kept in a file system of the namespace's
    // own (its marks in user attributes where the namespace is a user's).
    // A copy is dated in the past, as an installed one is.
    const QString setUp = QStringLiteral(
        "set -e; d=\"$1\"; zone=\"$2\"; form=\"$3\"; tz=\"$4\"; tzset=\"$5\"; shift 5;"
        " mount -t tmpfs scratch \"$d\"; mkdir \"$d/upper\" \"$d/work\";"
        " o=\"lowerdir=/etc,upperdir=$d/upper,workdir=$d/work\";"
        " mount -t overlay etc -o \"$o,userxattr\" /etc 2>/dev/null"
        " || mount -t overlay etc -o \"$o\" /etc;"
        " rm -f /etc/localtime /etc/timezone;"
        " case $form in"
        "  link) ln -s \"/usr/share/zoneinfo/$zone\" /etc/localtime;"
        " echo \"$zone\" > /etc/timezone;;"
        "  'named copy') cp \"/usr/share/zoneinfo/$zone\" /etc/localtime;"
        " touch -d 2000-01-01 /etc/localtime; echo \"$zone\" > /etc/timezone;;"
        "  copy) cp \"/usr/share/zoneinfo/$zone\" /etc/localtime;"
        " touch -d 2000-01-01 /etc/localtime;;"
        "  'copy, Berlin named') cp \"/usr/share/zoneinfo/$zone\" /etc/localtime;"
        " touch -d 2000-01-01 /etc/localtime; echo Europe/Berlin > /etc/timezone;;"
        "  'folder, Berlin named') mkdir /etc/localtime; echo Europe/Berlin > /etc/timezone;;"
        "  'no zone file, Berlin named') echo 'no zone' > /etc/localtime;"
        " echo Europe/Berlin > /etc/timezone;;"
        "  'copy in /etc/zone') cp \"/usr/share/zoneinfo/$zone\" /etc/zone;;"
        "  *) echo \"no such form: $form\" >&2; exit 1;;"
        " esac;"
        " if [ \"$tzset\" = set ]; then export TZ=\"$tz\"; fi;"
        " exec \"$@\"");
    QStringList launcher = mountNamespaceLauncher();
    launcher << QStringLiteral("sh") << QStringLiteral("-c") << setUp << QStringLiteral("sh")
             << scratch.path() << zone << form << tz
             << (tz.isNull() ? QStringLiteral("unset") : QStringLiteral("set"));
    // Under a filter that refuses the helper's own.
    if (!confined)
        launcher << probePath() << QStringLiteral("under-refusal");
    return runAfresh(launcher, true, outcome, zoneChildWallMs);
}

// In a child that runInZone started: the time left until its limit, less
// what its start may have taken. Its waits together end before that, so
// that a wait that fails says so itself instead of the child being killed.
QDeadlineTimer zoneChildEnd()
{
    const int startMs = TestSupport::eventWait(1000);
    return QDeadlineTimer(TestSupport::childWallMs(zoneChildWallMs) - startMs);
}

// The day, hour and offset of a Date field's global at 15:30 UTC on
// 2020-01-01 (16:30 that day in Berlin, half past midnight of the next in
// Tokyo), the offset of new Date(2020, 6, 1), and how many runs of the
// helper's engine came before.
ScriptHost::Run zoneRun()
{
    ScriptHost::Run run = scriptRun(
        QStringLiteral("var before = typeof kept === 'undefined' ? 0 : kept; var kept = before + 1;"
                       " [f_d.getDate(), f_d.getHours(), f_d.getTimezoneOffset(),"
                       " new Date(2020, 6, 1).getTimezoneOffset(), before].join(' ')"));
    ScriptHost::Value date;
    date.kind = ScriptHost::Value::Date;
    date.number = double(QDateTime(QDate(2020, 1, 1), QTime(15, 30), Qt::UTC).toMSecsSinceEpoch());
    run.globals.append({ QStringLiteral("f_d"), date });
    return run;
}

// Whether helper pid has taken its zone and waits for its first request:
// its main thread waits in poll, where the kernel tells a thread's call, or
// else its own filter, put on after the zone, is on.
bool helperWaitsForWork(qint64 pid)
{
    const QByteArray call = TestSupport::readFile(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.isEmpty()) {
        const long number = call.split(' ').value(0).toLong();
#ifdef SYS_poll
        if (number == SYS_poll)
            return true;
#endif
        return number == SYS_ppoll;
    }
    const QString filters = QStringLiteral("Seccomp_filters");
    if (statusLine(::getpid(), filters).isEmpty())
        return true; // neither told: the spare may read the zone late
    return statusLine(pid, filters).toInt() > statusLine(::getpid(), filters).toInt();
}

} // namespace

void tst_scripthost::datesReadInTheSystemZone_data()
{
    QTest::addColumn<QString>("system"); // the zone /etc/localtime gives
    QTest::addColumn<QString>("form"); // how it gives it
    QTest::addColumn<QString>("tz"); // empty: unset
    QTest::addColumn<QString>("zone"); // the zone the program's local times are in
    // getFullYear, getMonth, getDate, getHours, getTimezoneOffset of local
    // midnight of 2020-01-01 and 2020-07-01, then the offset of
    // new Date(2020, 0, 1).
    QTest::addColumn<QString>("expected");
    // The helper under its filter; without it, it reads the files the filter
    // would refuse it (where the system refuses the filter).
    QTest::addColumn<bool>("confined");
    const QString berlin = QStringLiteral("Europe/Berlin");
    const QString tokyo = QStringLiteral("Asia/Tokyo");
    const QString newYork = QStringLiteral("America/New_York");
    const QString inBerlin = QStringLiteral("2020 0 1 0 -60 2020 6 1 0 -120 -60");
    const QString inTokyo = QStringLiteral("2020 0 1 0 -540 2020 6 1 0 -540 -540");
    const QString inNewYork = QStringLiteral("2020 0 1 0 300 2020 6 1 0 240 300");
    // A desktop names its zone in /etc/localtime (and /etc/timezone) and
    // leaves TZ unset.
    QTest::newRow("Berlin, a link") << berlin << "link" << QString() << berlin << inBerlin << true;
    QTest::newRow("Tokyo, a copy named in /etc/timezone")
        << tokyo << "named copy" << QString() << tokyo << inTokyo << true;
    QTest::newRow("New York, a link")
        << newYork << "link" << QString() << newYork << inNewYork << true;
    QTest::newRow("New York, a copy without a name")
        << newYork << "copy" << QString() << newYork << inNewYork << true;
    // Some desktops and service managers set TZ to the C library's form for
    // the system's zone file, or name a zone's file.
    const QString systemFile = QStringLiteral(":/etc/localtime");
    QTest::newRow("Berlin, a link, TZ=:/etc/localtime")
        << berlin << "link" << systemFile << berlin << inBerlin << true;
    QTest::newRow("New York, a copy without a name, TZ=:/etc/localtime")
        << newYork << "copy" << systemFile << newYork << inNewYork << true;
    QTest::newRow("Berlin, a link, TZ=/etc/localtime")
        << berlin << "link"
        << "/etc/localtime" << berlin << inBerlin << true;
    QTest::newRow("Tokyo, a copy named in /etc/timezone, TZ=/etc/localtime")
        << tokyo << "named copy"
        << "/etc/localtime" << tokyo << inTokyo << true;
    QTest::newRow("Berlin the system's, TZ=:/usr/share/zoneinfo/Asia/Tokyo")
        << berlin << "link"
        << ":/usr/share/zoneinfo/Asia/Tokyo" << tokyo << inTokyo << true;
    QTest::newRow("Tokyo, a copy in /etc/zone, TZ=:/etc/zone")
        << tokyo << "copy in /etc/zone"
        << ":/etc/zone" << tokyo << inTokyo << true;
    // The program's local times are the C library's, which reads the rules
    // /etc/localtime holds, whatever /etc/timezone names: a zone's file
    // copied by hand leaves the old name there.
    QTest::newRow("Tokyo, a copy while /etc/timezone names Berlin")
        << tokyo << "copy, Berlin named" << QString() << tokyo << inTokyo << true;
    QTest::newRow("Tokyo, a copy while /etc/timezone names Berlin, TZ=:/etc/localtime")
        << tokyo << "copy, Berlin named" << systemFile << tokyo << inTokyo << true;
    // Where /etc/localtime holds no zone, the C library reads UTC.
    const QString utc = QStringLiteral("UTC");
    const QString inUtc = QStringLiteral("2020 0 1 0 0 2020 6 1 0 0 0");
    QTest::newRow("a folder while /etc/timezone names Berlin")
        << berlin << "folder, Berlin named" << QString() << utc << inUtc << true;
    QTest::newRow("no zone file while /etc/timezone names Berlin")
        << berlin << "no zone file, Berlin named" << QString() << utc << inUtc << true;
    QTest::newRow("no zone file while /etc/timezone names Berlin, TZ=:/etc/localtime")
        << berlin << "no zone file, Berlin named" << systemFile << utc << inUtc << true;
    // So does an empty TZ.
    QTest::newRow("Berlin, a link, TZ empty")
        << berlin << "link" << QStringLiteral("") << utc << inUtc << true;
    // What the helper finds itself, where nothing is refused to it, is not
    // what it goes by.
    QTest::newRow("Tokyo, a copy while /etc/timezone names Berlin, unconfined")
        << tokyo << "copy, Berlin named" << QString() << tokyo << inTokyo << false;
    QTest::newRow("a folder while /etc/timezone names Berlin, unconfined")
        << berlin << "folder, Berlin named" << QString() << utc << inUtc << false;
    QTest::newRow("no zone file while /etc/timezone names Berlin, unconfined")
        << berlin << "no zone file, Berlin named" << QString() << utc << inUtc << false;
    QTest::newRow("Berlin, a link, TZ empty, unconfined")
        << berlin << "link" << QStringLiteral("") << utc << inUtc << false;
}

// A helper reads a Date global as local midnight of its day, and new dates
// in the program's zone, though its filter refuses it the zone's files.
void tst_scripthost::datesReadInTheSystemZone()
{
    QFETCH(QString, system);
    QFETCH(QString, form);
    QFETCH(QString, tz);
    QFETCH(QString, zone);
    QFETCH(QString, expected);
    QFETCH(bool, confined);
    QVERIFY2(QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + zone),
             "the zone data (tzdata) is not installed");
    const QString missing = mountNamespaceMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    TestSupport::ChildOutcome outcome;
    if (runInZone(system, form, tz, &outcome, confined)) {
        QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
        return;
    }
    QVERIFY2(inMountNamespaceOfItsOwn(), "not in a mount namespace of its own, to change /etc in");
    // The namespace gives the zone as the system does: the program's local
    // times are the zone's (a copy may go by another name of the same rules).
    QCOMPARE(qEnvironmentVariableIsSet("TZ"), !tz.isNull());
    QCOMPARE(qgetenv("TZ"), tz.toUtf8());
    for (const QDate &day : { QDate(2020, 1, 1), QDate(2020, 7, 1) }) {
        const QDateTime midnight(day, QTime(0, 0));
        QCOMPARE(midnight.offsetFromUtc(), QTimeZone(zone.toUtf8()).offsetFromUtc(midnight));
    }
    ScriptHost host;
    ScriptHost::Run run = scriptRun(QStringLiteral(
        "[f_w, f_s].map(function (d) { return [d.getFullYear(), d.getMonth(), d.getDate(),"
        " d.getHours(), d.getTimezoneOffset()].join(' '); }).join(' ')"
        " + ' ' + new Date(2020, 0, 1).getTimezoneOffset()"));
    // A Date field's global: local midnight of the stored day.
    for (const auto &day :
         { std::make_pair("f_w", QDate(2020, 1, 1)), std::make_pair("f_s", QDate(2020, 7, 1)) }) {
        ScriptHost::Value date;
        date.kind = ScriptHost::Value::Date;
        date.number = double(QDateTime(day.second, QTime(0, 0)).toMSecsSinceEpoch());
        run.globals.append({ QString::fromLatin1(day.first), date });
    }
    QCOMPARE(host.run(run).first.text, expected);
}

void tst_scripthost::runsAfterAChangeOfTheSystemZoneReadTheNewZone_data()
{
    QTest::addColumn<QString>("form"); // of Berlin before the change (runInZone)
    // How Tokyo comes: "link" (a new link put in place of the old, and
    // /etc/timezone rewritten), "copy written over" (the old file's bytes
    // replaced), "copy put in place" (a new file renamed over the old).
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("tz"); // null: unset
    QTest::addColumn<bool>("followed"); // the program's dates read the new zone
    // As the system's tools change it.
    QTest::newRow("a link replaced") << "link"
                                     << "link" << QString() << true;
    QTest::newRow("a copy written over") << "copy"
                                         << "copy written over" << QString() << true;
    // By hand, leaving /etc/timezone naming Berlin.
    QTest::newRow("a link replaced by a copy, /etc/timezone left")
        << "link"
        << "copy put in place" << QString() << true;
    // The C library reads a zone that TZ gives once, the system's file too.
    QTest::newRow("a link replaced, TZ=:/etc/localtime") << "link"
                                                         << "link"
                                                         << ":/etc/localtime" << false;
}

// The system's zone changes from Berlin to Tokyo while the program runs. With
// TZ unset the program's own local times follow it at once, and so do the
// runs after the change, in a helper that was running and in one started
// before the change and not yet used; a helper that was running starts over,
// without what its scripts kept. Until the change, and where the program
// keeps its zone, the helpers keep theirs and their globals.
void tst_scripthost::runsAfterAChangeOfTheSystemZoneReadTheNewZone()
{
    QFETCH(QString, form);
    QFETCH(QString, change);
    QFETCH(QString, tz);
    QFETCH(bool, followed);
    const QString tokyoFile = QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo");
    QVERIFY2(QFile::exists(tokyoFile), "the zone data (tzdata) is not installed");
    const QString missing = mountNamespaceMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    TestSupport::ChildOutcome outcome;
    if (runInZone(QStringLiteral("Europe/Berlin"), form, tz, &outcome)) {
        QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
        return;
    }
    QVERIFY2(inMountNamespaceOfItsOwn(), "not in a mount namespace of its own, to change /etc in");
    // The waits below end before the child's limit: the runs after the
    // spare's waits keep what their own deadlines may take (a helper's
    // start, each run's limit and grace), the first of the spare's waits
    // half of the rest.
    const QDeadlineTimer end = zoneChildEnd();
    const HangGuard guard(int(end.remainingTime() / 1000));
    const ScriptHost::Options deadlines;
    const qint64 runsAfterMs = deadlines.startLimitMs + 3 * (5000 + deadlines.graceMs);
    const auto waitMs = [&](int share) {
        return int(qBound<qint64>(0, (end.remainingTime() - runsAfterMs) / share,
                                  TestSupport::childWallMs(10000)));
    };
    const QString inBerlin = QStringLiteral("1 16 -60 -120 ");
    const QString inTokyo = QStringLiteral("2 0 -540 -540 ");
    QCOMPARE(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).offsetFromUtc(), 3600);
    ScriptHost running;
    QCOMPARE(running.run(zoneRun()).first.text, QString(inBerlin + QLatin1Char('0')));
    QCOMPARE(running.run(zoneRun()).first.text, QString(inBerlin + QLatin1Char('1')));
    // A spare, waiting with its zone read.
    ScriptHost spare;
    spare.prepare();
    // (A QTRY that fails waits three times its timeout.)
    QVERIFY2(
        QTest::qWaitFor([] { return TestSupport::childProcesses().size() == 2; }, waitMs(2)),
        qPrintable(QStringLiteral("the helpers: %1").arg(TestSupport::childProcesses().size())));
    qint64 sparePid = 0;
    for (const qint64 pid : TestSupport::childProcesses()) {
        if (pid != running.helperPid())
            sparePid = pid;
    }
    QVERIFY2(QTest::qWaitFor([&] { return helperWaitsForWork(sparePid); }, waitMs(1)),
             qPrintable(QStringLiteral("the spare helper did not come to wait for work (pid %1,"
                                       " state %2, call %3; the running one %4, children %5)")
                            .arg(sparePid)
                            .arg(statusLine(sparePid, QStringLiteral("State")),
                                 QString::fromLatin1(TestSupport::readFile(
                                                         QStringLiteral("/proc/%1/syscall")
                                                             .arg(sparePid))
                                                         .trimmed()))
                            .arg(running.helperPid())
                            .arg(QString::number(TestSupport::childProcesses().size()))));

    if (change == QLatin1String("link")) {
        QVERIFY(QFile::link(tokyoFile, QStringLiteral("/etc/localtime.new")));
        QCOMPARE(::rename("/etc/localtime.new", "/etc/localtime"), 0);
        QFile named(QStringLiteral("/etc/timezone"));
        QVERIFY(named.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(named.write("Asia/Tokyo\n"), qint64(11));
    } else {
        // Written over: the old file (never through a link, which leads out
        // of the namespace's /etc).
        const bool over = change == QLatin1String("copy written over");
        QVERIFY(!over || !QFileInfo(QStringLiteral("/etc/localtime")).isSymLink());
        const QByteArray tokyo = TestSupport::readFile(tokyoFile);
        QFile copy(over ? QStringLiteral("/etc/localtime") : QStringLiteral("/etc/localtime.new"));
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(copy.write(tokyo), qint64(tokyo.size()));
        copy.close();
        if (!over)
            QCOMPARE(::rename("/etc/localtime.new", "/etc/localtime"), 0);
    }
    QCOMPARE(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).offsetFromUtc(), followed ? 9 * 3600 : 3600);

    const QString inZone = followed ? inTokyo : inBerlin;
    const int before = followed ? 0 : 2;
    QCOMPARE(running.run(zoneRun()).first.text, QString(inZone + QString::number(before)));
    QCOMPARE(running.run(zoneRun()).first.text, QString(inZone + QString::number(before + 1)));
    QCOMPARE(spare.run(zoneRun()).first.text, QString(inZone + QLatin1Char('0')));
}

// A run's limit counts only its own script's time: the program's time to
// answer its call is not the run's, on either side, and a run nested in the
// answer has a limit of its own.
void tst_scripthost::runKeepsItsTimeWhileTheProgramAnswers()
{
    const HangGuard guard;
    ScriptHost host;
    host.addInstall(QStringLiteral(
        "(function (host) { this.slowAnswer = function () { return host.call('slow', []); }; })"));
    // The answer takes longer than the calling run's limit and the grace
    // together: counted as the run's, it would stop the run, and the run
    // nested in it would start past the limit it shared.
    const int limitMs = 1000;
    const int answerMs = 1800;
    host.setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
        QThread::msleep(answerMs);
        const ScriptHost::Result nested = host.run(scriptRun(QStringLiteral("'nested'"), limitMs));
        return ScriptHost::Value::fromText(nested.first.text);
    });
    const ScriptHost::Result outer
        = host.run(scriptRun(QStringLiteral("var t = 1; slowAnswer() + ' ' + typeof t"), limitMs));
    QCOMPARE(outer.first.text, QStringLiteral("nested number"));
    QCOMPARE(host.helpersStarted(), 1);
    // The run's own time does not hold the program's answer.
    QVERIFY2(outer.elapsedNs < qint64(answerMs) * 1000000,
             qPrintable(QString::number(outer.elapsedNs / 1000000)));
}

// A run that spends its time calling the program is stopped by its helper,
// which keeps its engine: at its own limit when the calls are quick (the
// helper and the program count the run's time alike, so the program does
// not end the helper first), at its whole time when the program's answers
// take the time. The whole time's end cannot be caught by the script.
void tst_scripthost::callingRunIsStoppedInItsHelper_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("wholeMs");
    QTest::addColumn<int>("stoppedAtMs");

    QTest::newRow("quick calls") << QStringLiteral("for (;;) call();") << 0 << 0 << 1000;
    QTest::newRow("quick calls, whole time further")
        << QStringLiteral("for (;;) call();") << 0 << 30000 << 1000;
    QTest::newRow("slow answers") << QStringLiteral("for (;;) call();") << 200 << 1500 << 1500;
    QTest::newRow("slow answers, errors caught")
        << QStringLiteral("for (;;) { try { call(); } catch (e) {} }") << 200 << 1500 << 1500;
}

void tst_scripthost::callingRunIsStoppedInItsHelper()
{
    QFETCH(QString, script);
    QFETCH(int, answerMs);
    QFETCH(int, wholeMs);
    QFETCH(int, stoppedAtMs);
    const HangGuard guard;
    ScriptHost host;
    host.addInstall(
        QStringLiteral("(function (host) { this.call = function () { host.call('c', []); }; })"));
    host.setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
        QThread::msleep(answerMs);
        return ScriptHost::Value();
    });
    QCOMPARE(host.run(scriptRun(QStringLiteral("var kept = 1; kept"))).first.number, 1.0);
    ScriptHost::Run run = scriptRun(script, 1000);
    run.wholeMs = wholeMs;
    const ScriptHost::Result result = host.run(run);
    QVERIFY(!result.helperEnded);
    QCOMPARE(result.first.outcome, int(ScriptWatchdog::Outcome::Stopped));
    QCOMPARE(result.first.text,
             QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(stoppedAtMs));
    QCOMPARE(host.run(scriptRun(QStringLiteral("typeof kept"))).first.text,
             QStringLiteral("number"));
    QCOMPARE(host.helpersStarted(), 1);
}

// A group whose runs end it at their first error runs nothing after it,
// though many more were sent ahead; a caller that ends a batch gets no more
// results.
void tst_scripthost::groupEndsAtItsFirstError()
{
    const HangGuard guard;
    ScriptHost host;
    const QString counting
        = QStringLiteral("var runs = (typeof runs === 'undefined' ? 0 : runs) + 1; ");
    int given = 0;
    int handed = 0;
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == 3000)
                return false;
            *run = scriptRun(counting + (given == 2 ? QStringLiteral("NaN") : QStringLiteral("1")));
            run->flags = ScriptHostProtocol::EndsGroupIfNaN;
            ++given;
            return true;
        },
        [&](ScriptHost::Result &) {
            ++handed;
            return true;
        });
    QCOMPARE(handed, 3);
    QCOMPARE(host.run(scriptRun(QStringLiteral("runs"))).first.number, 3.0);

    // The same when the failed run ends its helper: the runs after it are
    // not sent to the next one.
    ScriptHost crashing;
    crashing.addInstall(QStringLiteral(
        "(function (host) { this.after = function () { host.call('after', []); }; })"));
    int after = 0;
    crashing.setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
        ++after;
        return ScriptHost::Value();
    });
    given = 0;
    handed = 0;
    crashing.runMany(
        [&](ScriptHost::Run *run) {
            if (given == 100)
                return false;
            *run = scriptRun(given == 1 ? QStringLiteral(
                                 "var o = {}; for (var i = 0; i < 100000; ++i) o = { a: o };"
                                 " JSON.stringify(o)")
                                 : given == 0 ? QStringLiteral("1")
                                              : QStringLiteral("after(); 1"));
            run->flags = ScriptHostProtocol::EndsGroupIfFailed;
            ++given;
            return true;
        },
        [&](ScriptHost::Result &) {
            ++handed;
            return true;
        });
    QCOMPARE(handed, 2);
    QCOMPARE(after, 0);

    given = 0;
    handed = 0;
    host.runMany(
        [&](ScriptHost::Run *run) {
            ++given;
            *run = scriptRun(QString::number(given));
            return given <= 3000;
        },
        [&](ScriptHost::Result &result) {
            ++handed;
            return result.first.number < 5;
        });
    QCOMPARE(handed, 5);
}

void tst_scripthost::resultsCrossOnceAndBounded_data()
{
    using ScriptHostProtocol::maxResultChars;
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("length"); // -1: too long

    const int text = ScriptWatchdog::ReadText;
    const int number = ScriptWatchdog::ReadNumber | ScriptWatchdog::ReadTextUnlessNumber;
    QTest::newRow("at the bound") << QStringLiteral("'x'.repeat(%1)").arg(maxResultChars) << text
                                  << maxResultChars;
    QTest::newRow("past the bound")
        << QStringLiteral("'x'.repeat(%1)").arg(maxResultChars + 1) << text << -1;
    QTest::newRow("fifty million") << QStringLiteral("'x'.repeat(50000000)") << text << -1;
    QTest::newRow("fifty million, read as a number")
        << QStringLiteral("'x'.repeat(50000000)") << number << -1;
    QTest::newRow("the text of an object")
        << QStringLiteral("var a = []; a.length = 50000000; a") << text << -1;
}

// A result's text crosses once and no longer than a field or a data set can
// use: the program does not swell with a script's result.
void tst_scripthost::resultsCrossOnceAndBounded()
{
    QFETCH(QString, script);
    QFETCH(int, reads);
    QFETCH(int, length);
    const HangGuard guard;
    ScriptHost host;
    host.run(scriptRun(QStringLiteral("0")));
    const qint64 before = ScriptWatchdog::residentBytes();
    const ScriptHost::Result result = host.run(scriptRun(script, 20000, reads));
    const qint64 grown = ScriptWatchdog::residentBytes() - before;
    if (length < 0) {
        QVERIFY(result.first.isError);
        QVERIFY(result.first.tooLong);
        QVERIFY(std::isnan(result.first.number));
        QCOMPARE(result.first.text, ScriptHostProtocol::resultTooLongMessage());
    } else {
        QVERIFY(!result.first.isError);
        QCOMPARE(result.first.text.size(), length);
        // The text is the value's, not a copy of its own.
        QCOMPARE(result.first.value.toString().constData(), result.first.text.constData());
    }
    QVERIFY2(grown < qint64(32) * 1024 * 1024, qPrintable(QString::number(grown >> 20)));
    QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
    QCOMPARE(host.helpersStarted(), 1);
}

namespace {

// A stand-in for the helper program that misbehaves as KN_FAKE_HELPER says:
// it never says it is ready, says so and never reads, sends part of a frame,
// announces a frame of a gigabyte, ends after its hello or at the first
// bytes it reads, or floods the program with empty frames; "stalls once"
// says it is ready and never reads the first time (KN_FAKE_MARK names the
// file that tells), and is the real helper (KN_REAL_HELPER) after that;
// "works third and sixth" ends at its run but the third time and from the
// sixth on, where it is the real helper (KN_FAKE_MARK counts the starts). A
// stand-in that has not ended lives KN_FAKE_LIFE seconds.
const char fakeHelper[] = R"(#!/bin/bash
hello() { printf '\x0d\x00\x00\x00H\x01\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff' >&3; }
case "$KN_FAKE_HELPER" in
silent) ;;
deaf) hello ;;
partial) hello; printf '\x64\x00\x00\x00r\x01\x00' >&3 ;;
huge) hello; printf '\x00\x00\x00\x40r' >&3 ;;
ends) hello; exit 0 ;;
"ends at its run") hello; head -c 4 <&3 >/dev/null; exit 0 ;;
floods) hello; exec cat /dev/zero >&3 ;;
"stalls once")
    if [ -e "$KN_FAKE_MARK" ]; then exec "$KN_REAL_HELPER" "$@"; fi
    : > "$KN_FAKE_MARK"; hello ;;
"works third and sixth")
    echo >> "$KN_FAKE_MARK"; started=$(wc -l < "$KN_FAKE_MARK")
    if [ "$started" -eq 3 ] || [ "$started" -ge 6 ]; then exec "$KN_REAL_HELPER" "$@"; fi
    hello; head -c 4 <&3 >/dev/null; exit 0 ;;
esac
exec sleep "${KN_FAKE_LIFE:-600}" </dev/null >/dev/null 2>&1
)";

// Puts the stand-in in place of the helper program while it lives.
class FakeHelper
{
public:
    FakeHelper(const QString &mode, int lifeMs = 600000)
    {
        m_path = m_folder.filePath(QStringLiteral("knscripthost"));
        qputenv("KN_REAL_HELPER", QFile::encodeName(ScriptHost::helperPath()));
        qputenv("KN_FAKE_MARK", QFile::encodeName(m_folder.filePath(QStringLiteral("mark"))));
        qputenv("KN_FAKE_LIFE", QByteArray::number((lifeMs + 999) / 1000));
        qputenv("KN_FAKE_HELPER", mode.toUtf8());
        m_written = TestSupport::writeFile(m_path, fakeHelper)
            && QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        qputenv("KN_SCRIPT_HOST", QFile::encodeName(m_path));
    }
    ~FakeHelper()
    {
        for (const char *name : { "KN_SCRIPT_HOST", "KN_FAKE_HELPER", "KN_FAKE_MARK",
                                  "KN_FAKE_LIFE", "KN_REAL_HELPER" })
            qunsetenv(name);
    }
    bool written() const { return m_written; }

private:
    QTemporaryDir m_folder;
    QString m_path;
    bool m_written = false;
};

// Kills a helper the test stopped when the host has not ended it by then:
// a wait without its deadline fails its own case instead of hanging.
class LateKill
{
public:
    explicit LateKill(int afterMs)
        : m_thread([this, afterMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(afterMs),
                                 [this] { return m_over; })
                && m_pid > 0)
                ::kill(pid_t(m_pid), SIGKILL);
        })
    {
    }
    ~LateKill() { cancel(); }
    void setPid(qint64 pid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pid = pid;
    }
    // Before the host may have ended (and reaped) the helper.
    void cancel()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    qint64 m_pid = 0;
    std::thread m_thread;
};

} // namespace

void tst_scripthost::everyWaitOnAHelperHasADeadline_data()
{
    QTest::addColumn<QString>("fake"); // empty: the real helper
    QTest::addColumn<QString>("stop"); // the real helper stopped "in a run" or "between runs"
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("deadlineMs");

    const ScriptHost::Options options;
    const QString missing = ScriptHost::helperMissingMessage();
    QTest::newRow("never says it is ready") << "silent"
                                            << "" << missing << 1000;
    const QString stalled = ScriptHost::helperStalledMessage();
    QTest::newRow("ready, never reads") << "deaf"
                                        << "" << stalled << 1000;
    QTest::newRow("part of a frame") << "partial"
                                     << "" << stalled << 1000;
    // What is no message, before any result: a helper that does not work.
    QTest::newRow("a frame of a gigabyte") << "huge"
                                           << "" << missing << 0;
    QTest::newRow("stopped in a run")
        << ""
        << "in a run" << QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(1000)
        << 1000 + options.graceMs;
    QTest::newRow("stopped between runs") << ""
                                          << "between runs" << stalled << 1000;
}

// A helper that does not answer, hangs mid-frame or stops is ended at the
// deadline of what the program waits for (not before it, nor long after),
// its run gives the error, and the window's events are served meanwhile;
// the next run computes.
void tst_scripthost::everyWaitOnAHelperHasADeadline()
{
    QFETCH(QString, fake);
    QFETCH(QString, stop);
    QFETCH(QString, message);
    QFETCH(int, deadlineMs);
    const HangGuard guard;
    // The deadline, the grace a run has past its limit, and the helper's
    // start on a loaded machine; a wait past that is one whose deadline is
    // missing or wrong (ten times the deadline is well past it).
    const int boundMs = deadlineMs + ScriptHost::Options().graceMs + TestSupport::eventWait(500);
    // A wait without a deadline is ended a little past the bound (the
    // stand-in ends itself, a stopped helper is killed) and fails below.
    LateKill lateKill(boundMs + 2000);
    std::unique_ptr<FakeHelper> stand;
    if (!fake.isEmpty()) {
        stand = std::make_unique<FakeHelper>(fake, boundMs + 2000);
        QVERIFY(stand->written());
    }
    ScriptHost::Options options;
    options.startLimitMs = 1000;
    options.idleLimitMs = 1000;
    options.retryStartMs = 0;
    ScriptHost host(options);
    host.addInstall(QStringLiteral(
        "(function (host) { this.stopMe = function () { host.call('stop', []); }; })"));
    host.setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
        lateKill.setPid(host.helperPid());
        ::kill(pid_t(host.helperPid()), SIGSTOP);
        return ScriptHost::Value();
    });
    QString script = QStringLiteral("1");
    if (stop == QLatin1String("in a run")) {
        script = QStringLiteral("stopMe(); 1");
    } else if (stop == QLatin1String("between runs")) {
        QCOMPARE(host.run(scriptRun(QStringLiteral("1"))).first.number, 1.0);
        lateKill.setPid(host.helperPid());
        ::kill(pid_t(host.helperPid()), SIGSTOP);
    }
    bool served = false;
    QTimer::singleShot(50, [&] { served = true; });
    QElapsedTimer clock;
    clock.start();
    const ScriptHost::Result result = host.run(scriptRun(script, 1000));
    const qint64 tookMs = clock.elapsed();
    lateKill.cancel();
    // Not before its deadline, and not long after it (the limits handed to
    // the host are far below their defaults).
    QVERIFY2(tookMs >= deadlineMs && tookMs <= boundMs,
             qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(tookMs).arg(boundMs)));
    QCOMPARE(result.first.text, message);
    QVERIFY(result.helperEnded);
    if (deadlineMs > 0)
        QVERIFY(served);
    if (fake.isEmpty()) {
        QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
    } else {
        // Its next helper is the same program: the next run ends as well.
        QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.text, message);
    }
}

namespace {

// A folder on a file system that never answers (a FUSE mount whose server
// reads none of its requests): what looks anything up in it waits until it
// is killed. The children of this process still waiting there are killed
// when it goes.
class StalledFolder
{
public:
    StalledFolder()
    {
        m_device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_device < 0) {
            m_error = QStringLiteral("/dev/fuse does not open: ")
                + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QByteArray options = "fd=" + QByteArray::number(m_device) + ",rootmode=40000,user_id="
            + QByteArray::number(::getuid()) + ",group_id=" + QByteArray::number(::getgid());
        m_mounted = ::mount("stalled", QFile::encodeName(m_folder.path()).constData(), "fuse",
                            MS_NOSUID | MS_NODEV, options.constData())
            == 0;
        if (!m_mounted)
            m_error = QStringLiteral("no FUSE file system mounts: ")
                + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~StalledFolder()
    {
        for (const qint64 pid : TestSupport::childProcesses())
            ::kill(pid_t(pid), SIGKILL);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
        if (m_device >= 0)
            ::close(m_device);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; } // why it is not mounted
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    int m_device = -1;
    bool m_mounted = false;
    QString m_error;
};

// Why this machine mounts no FUSE file system (a container may give no FUSE
// device); empty when it does: /dev/fuse opens and is the kernel's FUSE
// device (10:229), and the kernel lists the file system, as it does once
// that device opened.
QString fuseMissing()
{
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0)
        return QStringLiteral("no FUSE file system can be mounted: /dev/fuse: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    struct stat status;
    const bool isFuse = ::fstat(device, &status) == 0 && S_ISCHR(status.st_mode)
        && major(status.st_rdev) == 10 && minor(status.st_rdev) == 229;
    ::close(device);
    if (!isFuse)
        return QStringLiteral(
            "no FUSE file system can be mounted: /dev/fuse is not the FUSE device (10:229)");
    const QByteArray kinds = TestSupport::readFile(QStringLiteral("/proc/filesystems"));
    if (!kinds.split('\n').contains("nodev\tfuse"))
        return QStringLiteral("no FUSE file system can be mounted: the kernel has none");
    return QString();
}

// Why the FUSE device is missing, from its node alone: /dev/fuse is the
// character device 10:229 and this process may read and write it. Empty
// when it is there.
QString fuseDeviceNodeMissing()
{
    struct stat status;
    if (::stat("/dev/fuse", &status) != 0)
        return QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISCHR(status.st_mode) || major(status.st_rdev) != 10 || minor(status.st_rdev) != 229)
        return QStringLiteral("/dev/fuse is the device %1:%2, not 10:229")
            .arg(major(status.st_rdev))
            .arg(minor(status.st_rdev));
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("/dev/fuse may not be opened: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

} // namespace

void tst_scripthost::facilityChecksFindWhatTheMachineHas_data()
{
    QTest::addColumn<QString>("facility");
    QTest::newRow("mount namespace") << QStringLiteral("mounts");
    QTest::newRow("mount and process namespaces") << QStringLiteral("processes");
    QTest::newRow("FUSE device") << QStringLiteral("fuse");
}

// The checks that let the zone, FUSE and stalled-start cases skip on a
// machine without what they need: where the facility is there, tried the
// plain way, its check must not call it missing, or those cases would stop
// running without a failure.
void tst_scripthost::facilityChecksFindWhatTheMachineHas()
{
    QFETCH(QString, facility);
    QString plainRefusal;
    QString check;
    if (facility == QLatin1String("fuse")) {
        plainRefusal = fuseDeviceNodeMissing();
        check = fuseMissing();
    } else {
        const bool processes = facility == QLatin1String("processes");
        QStringList options { QStringLiteral("-m") };
        if (processes)
            options << QStringLiteral("-p") << QStringLiteral("-f")
                    << QStringLiteral("--mount-proc");
        plainRefusal = TestSupport::namespacesRefused(options);
        check = mountNamespaceMissing(processes);
    }
    if (!plainRefusal.isEmpty())
        QSKIP(qPrintable(QStringLiteral("this machine lacks it: ") + plainRefusal));
    QVERIFY2(check.isEmpty(),
             qPrintable(QStringLiteral("the plain way works, but the check says: ") + check));
}

void tst_scripthost::startThatNeverEndsIsGivenUpAtItsDeadline_data()
{
    QTest::addColumn<bool>("window"); // waited for on the window's thread
    QTest::newRow("on the window's thread") << true;
    QTest::newRow("on another thread") << false;
}

// The helper program is on a file system that stopped answering: its start
// never ends. The run that waits for it gives the error of a helper that
// could not be started at the start's deadline (not before it, nor long
// after), on the window's thread serving its events meanwhile, and the
// runs after it fail at once, without another start, until it is tried
// again.
void tst_scripthost::startThatNeverEndsIsGivenUpAtItsDeadline()
{
    QFETCH(bool, window);
    // A start stalled on the folder holds the FUSE device, which keeps the
    // file system from ending: the case's processes end with it, however
    // it ends.
    for (const QString &missing : { mountNamespaceMissing(true), fuseMissing() }) {
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    TestSupport::ChildOutcome outcome;
    if (runAfresh(mountNamespaceLauncher(true), false, &outcome)) {
        QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
        return;
    }
    // Its mount goes with the namespace, however the case ends.
    QVERIFY2(inMountNamespaceOfItsOwn(), "not in a mount namespace of its own, to mount in");
    const HangGuard guard;
    const StalledFolder stalled;
    QVERIFY2(stalled.mounted(), qPrintable(stalled.error()));
    qputenv("KN_SCRIPT_HOST", QFile::encodeName(stalled.path() + QStringLiteral("/knscripthost")));
    // A wait without its deadline ends when the stalled start is killed, a
    // little past the bound, and fails below; so does one of twice the
    // deadline.
    const int deadlineMs = 3000;
    const int boundMs = deadlineMs + TestSupport::eventWait(500);
    std::mutex mutex;
    std::condition_variable over;
    bool ended = false;
    std::thread lateKill([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!over.wait_for(lock, std::chrono::milliseconds(boundMs + 2000), [&] { return ended; }))
            for (const qint64 pid : TestSupport::childProcesses())
                ::kill(pid_t(pid), SIGKILL);
    });
    const LogCapture log("kn.database");
    ScriptHost::Options options;
    options.startLimitMs = deadlineMs;
    ScriptHost host(options);
    bool served = false;
    QTimer::singleShot(50, [&] { served = true; });
    QElapsedTimer clock;
    clock.start();
    ScriptHost::Result result;
    if (window)
        result = host.run(scriptRun(QStringLiteral("1")));
    else
        std::thread([&] { result = host.run(scriptRun(QStringLiteral("1"))); }).join();
    const qint64 tookMs = clock.elapsed();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    over.notify_one();
    lateKill.join();
    QVERIFY2(tookMs >= deadlineMs && tookMs <= boundMs,
             qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(tookMs).arg(boundMs)));
    QCOMPARE(result.first.text, ScriptHost::helperMissingMessage());
    QCOMPARE(log.count(QStringLiteral("its start did not end within 3 s")), 1);
    if (window)
        QVERIFY(served);
    // The start still waits; the next run does not start another.
    const QList<qint64> waiting = TestSupport::childProcesses();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(host.run(scriptRun(QStringLiteral("2"))).first.text,
             ScriptHost::helperMissingMessage());
    QCOMPARE(TestSupport::childProcesses(), waiting);
    qunsetenv("KN_SCRIPT_HOST");
}

void tst_scripthost::helpersThatEndAtOnceAreGivenUpAfterAFew_data()
{
    QTest::addColumn<QString>("fake");
    QTest::addColumn<bool>("resultBetween"); // a helper gives a result between the failures
    QTest::newRow("ends after its hello") << "ends" << false;
    QTest::newRow("ends at its first run") << "ends at its run" << false;
    QTest::newRow("a frame over the bound") << "huge" << false;
    QTest::newRow("floods") << "floods" << false;
    // Two that end at once, one that gives its result and ends, two more
    // that end at once: never three in a row, so the sixth, which works, is
    // still started and gets the runs.
    QTest::newRow("a result between failures") << "works third and sixth" << true;
}

// A helper that ends before any result, whatever it is given, is no script's
// doing: each of the first few in a row fails the run it was waited for as
// one that could not be started (it began no run, so none ran out of
// memory), then the runs give that error at once, for the pass and for the
// runs after it until a start is tried again; it is not started once per
// run. A result ends the row.
void tst_scripthost::helpersThatEndAtOnceAreGivenUpAfterAFew()
{
    QFETCH(QString, fake);
    QFETCH(bool, resultBetween);
    const HangGuard guard;
    const FakeHelper stand(fake);
    QVERIFY(stand.written());
    if (resultBetween) {
        // One run at a time, each in a helper of its own; the third grows
        // past the memory limit, which gives its error and ends the helper.
        ScriptHost::Options options;
        options.memoryLimitBytes = qint64(32) * 1024 * 1024;
        ScriptHost host(options);
        const QString cannotRun = ScriptHost::helperMissingMessage();
        QCOMPARE(host.run(scriptRun(QStringLiteral("1"))).first.text, cannotRun);
        QCOMPARE(host.run(scriptRun(QStringLiteral("2"))).first.text, cannotRun);
        const ScriptHost::Result grown = host.run(scriptRun(
            QStringLiteral("var keep = []; for (;;) keep.push('x'.repeat(1000) + keep.length)"),
            60000));
        QCOMPARE(grown.first.outcome, int(ScriptWatchdog::Outcome::TooMuchMemory));
        QCOMPARE(host.run(scriptRun(QStringLiteral("4"))).first.text, cannotRun);
        QCOMPARE(host.run(scriptRun(QStringLiteral("5"))).first.text, cannotRun);
        QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
        QCOMPARE(host.helpersStarted(), 6);
        return;
    }
    ScriptHost host;
    const int runs = 200;
    int given = 0;
    QStringList texts;
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == runs)
                return false;
            *run = scriptRun(QString::number(given++));
            return true;
        },
        [&](ScriptHost::Result &result) {
            texts.append(result.first.text);
            return true;
        });
    QCOMPARE(texts.size(), runs);
    // One ended before its hello was read counts as one that could not be
    // started: the missing-helper error may come sooner.
    const int started = host.helpersStarted();
    QVERIFY2(started >= 1 && started <= ScriptHost::maxFailedHelpers,
             qPrintable(QString::number(started)));
    QCOMPARE(texts,
             QStringList(QVector<QString>(runs, ScriptHost::helperMissingMessage()).toList()));
    // The runs after it wait for the retry delay, as after a failed start.
    QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.text,
             ScriptHost::helperMissingMessage());
    QCOMPARE(host.helpersStarted(), started);
}

// A helper that stops answering before its first result fails the run it
// was waited for, with the error that says so; the runs after it go to a
// fresh helper.
void tst_scripthost::helperStalledBeforeItsFirstResultFailsOnlyItsRun()
{
    const HangGuard guard;
    const FakeHelper stand(QStringLiteral("stalls once"));
    QVERIFY(stand.written());
    ScriptHost::Options options;
    options.idleLimitMs = 1000;
    ScriptHost host(options);
    QTest::ignoreMessage(QtWarningMsg, "a script helper did not answer in time and was ended");
    QStringList texts;
    int given = 0;
    host.runMany(
        [&](ScriptHost::Run *run) {
            if (given == 5)
                return false;
            *run = scriptRun(QString::number(++given));
            return true;
        },
        [&](ScriptHost::Result &result) {
            texts.append(result.first.text);
            return true;
        });
    QCOMPARE(texts,
             QStringList({ ScriptHost::helperStalledMessage(), QStringLiteral("2"),
                           QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5") }));
    QCOMPARE(host.run(scriptRun(QStringLiteral("6 * 7"))).first.number, 42.0);
    QCOMPARE(host.helpersStarted(), 2);
}

void tst_scripthost::openMeetingHelpersThatEndAtOnceSaysScriptsCannotRun_data()
{
    QTest::addColumn<QString>("fake"); // empty: the real helper
    QTest::addColumn<QString>("formula");

    // They begin no run (the shared page names none): the runs they were
    // waited for did not run out of memory. (One whose end is seen before
    // its hello is read is one that could not be started: the same error.)
    QTest::newRow("helpers that end once ready") << "ends" << QStringLiteral("item_id * 2");
    QTest::newRow("helpers that end at their first runs")
        << "ends at its run" << QStringLiteral("item_id * 2");
    // The formula crashes the engine in runs it began, the first of its
    // helper's among them: those fields ran out of memory, as the helper's
    // death in a run, and the others compute.
    QTest::newRow("a formula that ends its helper in its run")
        << ""
        << QStringLiteral("if (f_n % 400 == 0) { var o = {}; for (var i = 0; i < 100000; ++i)"
                          " o = { a: o }; JSON.stringify(o); } f_n * 2");
}

// An open as the window makes it (its file read on a thread of its own, whose
// host starts the formulas' helper meanwhile) of 1,000 formula items, where
// every helper ends at once: every field says that scripts cannot run, none
// that its formula ran out of memory, which no formula did. A formula that
// ends its helper in a run it began still gives that run the error.
void tst_scripthost::openMeetingHelpersThatEndAtOnceSaysScriptsCannotRun()
{
    QFETCH(QString, fake);
    QFETCH(QString, formula);
    const HangGuard guard;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("items.skn"));
    constexpr int items = 1000;
    {
        CDataFile source(nullptr, nullptr, false);
        for (const int type : { CDataFile::TypeNumber, CDataFile::TypeFormula }) {
            CDataFile::sdtype def;
            def.type = type;
            def.id = def.title
                = type == CDataFile::TypeNumber ? QStringLiteral("n") : QStringLiteral("r");
            source.doc.docHeader.append(def);
        }
        source.doc.docHeader[1].values = { formula };
        for (int j = 0; j < items; ++j) {
            auto *record = new CDataFile::slinedata;
            source.construcDataLine(record);
            record->setDoubleValue(0, j, QStringLiteral("n"));
            QVERIFY(source.doc.lines.append(record));
        }
        QVERIFY(source.saveToFile(path, false, true));
    }
    std::unique_ptr<FakeHelper> stand;
    if (!fake.isEmpty()) {
        stand = std::make_unique<FakeHelper>(fake);
        QVERIFY(stand->written());
        // The helpers started off the main thread (by the reading thread's
        // host) get the environment that a host made on it read last.
        const ScriptHost reader;
    }
    CDataFile db(nullptr, nullptr, false);
    RecordingProgress progress;
    QCOMPARE(db.loadFromFile(path, &progress), 0);
    QCOMPARE(db.doc.lines.size(), items);
    QStringList wrong;
    for (int n = 0; n < items; ++n) {
        const CDataFile::SDTFormula result
            = db.doc.lines.at(n)->getSdtFormula(1, QStringLiteral("r"));
        QString expected = ScriptHost::helperMissingMessage();
        double number = std::nan("");
        if (fake.isEmpty()) {
            const bool crashes = n % 400 == 0;
            expected = crashes ? ScriptHost::helperEndedMessage() : QString();
            number = crashes ? number : 2.0 * n;
        }
        const bool sameNumber
            = std::isnan(number) ? std::isnan(result.numberResult) : result.numberResult == number;
        if (result.textResult != expected || !sameNumber)
            wrong << QStringLiteral("%1: %2 %3")
                         .arg(n)
                         .arg(result.numberResult)
                         .arg(result.textResult);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(QLatin1String("; "))));
    if (!fake.isEmpty()) {
        // The next formula too, until a start is tried again.
        QCOMPARE(db.scriptHost()->run(scriptRun(QStringLiteral("6 * 7"))).first.text,
                 ScriptHost::helperMissingMessage());
    }
}

// A batch started by an event served while another batch of the same host
// waits: each gets its own results, in the order the helper ran them, though
// the outer batch's come while the inner one waits.
void tst_scripthost::batchStartedDuringAWaitGetsItsOwnResults()
{
    const HangGuard guard;
    ScriptHost host;
    QCOMPARE(host.run(scriptRun(QStringLiteral("0"))).first.number, 0.0);
    QStringList handed;
    const auto batch = [&](const QString &name, const QStringList &scripts) {
        int given = 0;
        host.runMany(
            [&](ScriptHost::Run *run) {
                if (given == scripts.size())
                    return false;
                *run = scriptRun(scripts.at(given++));
                return true;
            },
            [&](ScriptHost::Result &result) {
                handed.append(name + result.first.text);
                return true;
            });
    };
    // The outer batch's first run lasts until the event has started the
    // inner batch (events are served a moment into the wait).
    bool innerBeforeOuterResults = false;
    QTimer::singleShot(0, [&] {
        innerBeforeOuterResults = handed.isEmpty();
        batch(QStringLiteral("inner "), { QStringLiteral("10"), QStringLiteral("11") });
    });
    const QString slow = QStringLiteral("var t = Date.now(); while (Date.now() - t < %1) {} 1")
                             .arg(TestSupport::eventWait(1000));
    batch(QStringLiteral("outer "), { slow, QStringLiteral("2") });
    QVERIFY(innerBeforeOuterResults);
    QCOMPARE(handed,
             QStringList({ QStringLiteral("outer 1"), QStringLiteral("outer 2"),
                           QStringLiteral("inner 10"), QStringLiteral("inner 11") }));
    QCOMPARE(host.helpersStarted(), 1);
}

void tst_scripthost::hostDestroyedDuringItsWaitIsLeftAlone_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("an event served during a run") << "event";
    QTest::newRow("a host call's answer") << "call";
    QTest::newRow("the batch's own caller") << "done";
}

// An event served during a wait, a host call's answer or the caller taking a
// result may destroy the host (a parser's script, a database deleted): its
// waits return without touching it, no more results are handed on, and its
// helper is ended. The host's memory is overwritten once it is destroyed, as
// a new object would, so that any use of it shows.
void tst_scripthost::hostDestroyedDuringItsWaitIsLeftAlone()
{
    TestSupport::ChildLimits limits;
    limits.wallMs = 30000;
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(QString, by);
    alignas(ScriptHost) static unsigned char storage[sizeof(ScriptHost)];
    ScriptHost *host = new (storage) ScriptHost;
    const auto destroy = [&] {
        host->~ScriptHost();
        std::memset(storage, 0xa5, sizeof storage);
        host = nullptr;
    };
    host->addInstall(QStringLiteral(
        "(function (host) { this.ask = function () { host.call('destroy', []); }; })"));
    host->setHostCall([&](const QString &, const QVector<ScriptHost::Value> &) {
        destroy();
        return ScriptHost::Value();
    });
    if (by == QLatin1String("event"))
        QTimer::singleShot(0, destroy);
    // Runs that would keep the wait going for a minute; quick ones, whose
    // results come together, for the caller that destroys it at the first.
    QString script = QStringLiteral("for (;;) {}");
    if (by == QLatin1String("call"))
        script = QStringLiteral("ask(); for (;;) {}");
    else if (by == QLatin1String("done"))
        script = QStringLiteral("1");
    int given = 0;
    QStringList handed;
    host->runMany(
        [&](ScriptHost::Run *run) {
            if (given == 3)
                return false;
            ++given;
            *run = scriptRun(script, 60000);
            return true;
        },
        [&](ScriptHost::Result &result) {
            handed.append(result.first.text);
            if (by == QLatin1String("done"))
                destroy();
            return true;
        });
    QVERIFY(!host);
    QCOMPARE(handed,
             by == QLatin1String("done") ? QStringList { QStringLiteral("1") } : QStringList());
    QCOMPARE(TestSupport::childProcesses(), QList<qint64>());

    // What run() gives when its host went before its result.
    host = new (storage) ScriptHost;
    QTimer::singleShot(0, destroy);
    const ScriptHost::Result result = host->run(scriptRun(QStringLiteral("for (;;) {}"), 60000));
    QVERIFY(!host);
    QVERIFY(result.helperEnded);
    QCOMPARE(result.first.text, ScriptHost::helperEndedMessage());
}

// Where no thread or process can be made for a helper, scripts give the
// error of a helper that could not be started, and the program goes on.
void tst_scripthost::noThreadForAHelperGivesTheMissingHelperError()
{
    TestSupport::ChildOutcome outcome;
    if (TestSupport::rerunUnprivileged(&outcome)) {
        QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
        return;
    }
    rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_NPROC, &saved) == 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    QVERIFY(::setrlimit(RLIMIT_NPROC, &none) == 0);
    QString text;
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("script helper .* could not be "
                                                               "started")));
        ScriptHost host;
        text = host.run(scriptRun(QStringLiteral("6 * 7"))).first.text;
    }
    ::setrlimit(RLIMIT_NPROC, &saved);
    QCOMPARE(text, ScriptHost::helperMissingMessage());
}

// The environment is read only on the main thread, where the program and
// the web engine change it: a helper started from another thread gets the
// copy made there.
void tst_scripthost::helperStartedOffTheMainThreadGetsTheMainThreadsEnvironment()
{
    qputenv("KN_TEST_ENVIRONMENT_MARK", "read on the main thread");
    ScriptHost host;
    qputenv("KN_TEST_ENVIRONMENT_MARK", "changed since");
    std::thread([&] { host.prepare(); }).join();
    qunsetenv("KN_TEST_ENVIRONMENT_MARK");
    QCOMPARE(host.run(scriptRun(QStringLiteral("1"))).first.number, 1.0);
    const QByteArrayList environment
        = TestSupport::readFile(QStringLiteral("/proc/%1/environ").arg(host.helperPid()))
              .split('\0');
    QVERIFY(environment.contains("KN_TEST_ENVIRONMENT_MARK=read on the main thread"));
}

QTEST_GUILESS_MAIN(tst_scripthost)
#include "tst_scripthost.moc"
