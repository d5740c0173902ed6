#include "scripthost.h"
#include "scriptwatchdog.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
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
};

namespace {

// Ends the test with a failure when the case it guards has not ended within
// a minute: a run the program fails to stop would otherwise keep the test
// until CTest's limit.
class HangGuard
{
public:
    HangGuard()
        : m_thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_over; })) {
                std::fprintf(stderr, "FAIL!  : %s(%s) did not end within a minute\n",
                             QTest::currentTestFunction(), QTest::currentDataTag());
                std::_Exit(1);
            }
        })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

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
    QTest::addColumn<bool>("mayFinish");

    // Each of these ended or froze the program while scripts ran in it.
    QTest::newRow("endless loop") << QStringLiteral("for (;;) {}") << false;
    QTest::newRow("stringify of deep nesting")
        << QStringLiteral("var o = {}; for (var i = 0; i < 60000; ++i) o = { a: o }; "
                          "JSON.stringify(o).length")
        << false;
    QTest::newRow("toString of deep nesting")
        << QStringLiteral("var a = []; for (var i = 0; i < 200000; ++i) a = [a]; String(a).length")
        << true;
    QTest::newRow("proxy chain") << QStringLiteral(
        "var p = {}; for (var i = 0; i < 1000000; ++i) p = new Proxy(p, {}); p.x")
                                 << false;
    QTest::newRow("prototype chain")
        << QStringLiteral("var o = {}; for (var i = 0; i < 1000000; ++i) o = Object.create(o); "
                          "o.missing")
        << true;
    QTest::newRow("assign of a huge string")
        << QStringLiteral("Object.assign([], 'x'.repeat(16000000)).length") << true;
    QTest::newRow("replace through its symbol")
        << QStringLiteral("/x/g[Symbol.replace]('x'.repeat(16000000), 'yy').length") << true;
    QTest::newRow("repeat through call")
        << QStringLiteral("String.prototype.repeat.call(Object('ab'), 2 ** 28).length") << false;
    QTest::newRow("repeat through apply")
        << QStringLiteral("String.prototype.repeat.apply('ab', [2 ** 29]).length") << false;
    QTest::newRow("fill through call")
        << QStringLiteral("Array.prototype.fill.call({ length: 2 ** 31 - 1 }, 0).length") << false;
    // One native step of many seconds, which no interrupt reaches: the
    // program ends its helper.
    QTest::newRow("huge sort") << QStringLiteral(
        "var a = []; for (var i = 0; i < 1000000; ++i) a.push(Math.random() * 1e9); "
        "a.sort(); a.length") << false;
    QTest::newRow("backtracking expression")
        << QStringLiteral("/(a+)+b/.test('a'.repeat(40))") << true;
    QTest::newRow("growing without end")
        << QStringLiteral("var keep = []; for (;;) keep.push('x'.repeat(1000) + keep.length)")
        << false;
}

void tst_scripthost::hostileScriptsEndInAnErrorAndTheNextRunComputes()
{
    QFETCH(QString, script);
    QFETCH(bool, mayFinish);

    const HangGuard guard;
    ScriptHost::Options options;
    options.memoryLimitBytes = qint64(128) * 1024 * 1024;
    ScriptHost host(options);
    const qint64 residentBefore = ScriptWatchdog::residentBytes();
    const ScriptHost::Result result = host.run(scriptRun(script, 2000));
    const qint64 residentAfter = ScriptWatchdog::residentBytes();
    if (!mayFinish || result.first.outcome != int(ScriptWatchdog::Outcome::Finished)) {
        QVERIFY2(result.first.isError, qPrintable(result.first.text));
        QVERIFY(std::isnan(result.first.number));
        const QStringList endings
            = { QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(2000),
                QStringLiteral("RangeError: ")
                    + ScriptWatchdog::tooMuchMemoryMessage(options.memoryLimitBytes),
                ScriptHost::helperEndedMessage() };
        // A script error of the engine's own (a RangeError of its stack)
        // is an ending too, as long as it is one.
        QVERIFY2(endings.contains(result.first.text)
                     || result.first.text.contains(QLatin1String("Error")),
                 qPrintable(result.first.text));
    }
    // The program does not carry what the script took.
    QVERIFY2(residentAfter - residentBefore < qint64(64) * 1024 * 1024,
             qPrintable(QString::number(residentAfter - residentBefore)));

    const ScriptHost::Result next = host.run(scriptRun(QStringLiteral("6 * 7")));
    QCOMPARE(next.first.outcome, int(ScriptWatchdog::Outcome::Finished));
    QCOMPARE(next.first.number, 42.0);
}

void tst_scripthost::resultsKeepTheirOrderAroundAnEndedHelper()
{
    const HangGuard guard;
    ScriptHost host;
    // The third run is one native step that no interrupt reaches: a default
    // sort of half a million numbers, made by the second run with time to
    // spare however busy the machine.
    const QVector<QPair<QString, int>> runs = {
        { QStringLiteral("1"), 5000 },
        { QStringLiteral("var a = []; for (var i = 0; i < 500000; ++i) a.push(Math.random() * 1e9);"
                         " 2"),
          TestSupport::eventWait(60000) },
        { QStringLiteral("a.sort(); 3"), 500 },
        { QStringLiteral("4"), 5000 },
        { QStringLiteral("5"), 5000 },
    };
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
    // The object behind the calls is nowhere in the scripts' reach.
    const ScriptHost::Result globals = host.run(scriptRun(
        QStringLiteral("Object.getOwnPropertyNames(this).filter(function (n) { "
                       "var v = this[n]; return v && typeof v === 'object' && typeof v.call === "
                       "'function' && typeof v.deleteLater === 'function'; }, this).length")));
    QCOMPARE(globals.first.number, 0.0);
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
    QCOMPARE(host.run(scriptRun(QStringLiteral("try { fail(); 'went on' } catch (e) { e.message }")))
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
    value.variant = QVariantMap { { QStringLiteral("k"), QVariantList { 1, QStringLiteral("v") } } };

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

QTEST_GUILESS_MAIN(tst_scripthost)
#include "tst_scripthost.moc"
