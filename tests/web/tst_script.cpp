/*
 * Checks the Script parser host: loading a parser file from a directory, running its sections'
 * pieces through setScript, setNameAndCode, setTypeOperation and callScript, and reading back what
 * the pieces report through setParserList, setParserIndex and getPres. Searches go to a local
 * HttpTestServer, whose recorded requests show what was sent, and WebLogCapture counts logged
 * script errors. After each case, cleanup restores WebLimits and clears the server's request log,
 * so a lowered time limit or an earlier request cannot leak into the next case. Cases that can
 * exhaust memory or end the script engine run in a child process with wall-clock and address-space
 * limits.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "httptestserver.h"
#include "parserfixtures.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "scriptwatchdog.h"
#include "testsupport.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QSignalSpy>

// Upper bound for each asynchronous wait in this file, taken from TestSupport::eventWait with
// 30000 ms as input.
const int kWait = TestSupport::eventWait(30000);

class TestScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // m_data has no QObject parent, so it is deleted here by hand; m_settings has this object as
    // parent and is destroyed with it.
    void cleanupTestCase() { delete m_data; }
    void cleanup();
    void loadParsers_data();
    void loadParsers();
    void duplicateSectionsRunTheLastInit();
    void hostSteps_data();
    void hostSteps();
    void callScriptBounds();
    void searchSendsOneGetWithHeaders();
    void searchAddressesOtherThanWebSendNothing_data();
    void searchAddressesOtherThanWebSendNothing();
    void abortedAndReplacedSearchesAreDropped();
    void endlessPieceIsStoppedEachTime();
    void pieceSeesOnlyTheInterface();
    void nestedPiecesShareTheEngine();
    void nestedPieceThatEndsTheHelper();
    void hostilePieceEndsOnlyItself_data();
    void hostilePieceEndsOnlyItself();
    void helpersStartOnlyForPiecesThatRun();

private:
    // The pieces' own report channel: what they wrote with setParserList.
    static QStringList reported(Script &host) { return host.getParserList(); }

    TestSupport::KnHome m_home;
    // One server shared by all cases; cleanup clears its request log after each case, so a request
    // count covers only the running case.
    HttpTestServer m_server;
    CAppSettings *m_settings = nullptr;
    // Created in initTestCase and shared by every host built as Script(m_data, nullptr).
    CDataFile *m_data = nullptr;
};

void TestScript::initTestCase()
{
    // A failed QVERIFY in initTestCase makes QtTest skip every case, which all need the server.
    QVERIFY(m_server.start());
    m_settings = new CAppSettings(this);
    m_data = new CDataFile(nullptr, m_settings, false);
}

void TestScript::cleanup()
{
    // Limits such as pieceRunMs are process-wide values that cases lower; resetting them keeps,
    // for example, the 300 ms limit of endlessPieceIsStoppedEachTime out of later cases.
    WebLimits::reset();
    m_server.clearRequests();
}

void TestScript::loadParsers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<int>("sections"); // -1: the empty parser

    // Two sections: Init with one piece, and Colnect with pieces b and c, which the accepted rows
    // check as section 1.
    const QList<Section> two { { "Init", { "a" } }, { "Colnect", { "b", "c" } } };
    QTest::newRow("plain") << parserFileBytes(two) << false << 2;
    // The same directory named with a trailing '/' must still find parser.prs.
    QTest::newRow("trailing slash") << parserFileBytes(two) << true << 2;
    // Format argument 3 instead of 2 is rejected and gives the empty parser.
    QTest::newRow("format 3") << parserFileBytes(two, 0x00707273, 3) << false << -1;
    // A magic one above the value the other rows pass is rejected.
    QTest::newRow("wrong magic") << parserFileBytes(two, 0x00707274) << false << -1;
    // A section count of 9 while only two sections follow; reading past the end must give the
    // empty parser, not a partial one.
    QTest::newRow("count past the end") << parserFileBytes(two, 0x00707273, 2, 9) << false << -1;
    // No sections are written and a count of 1 is given, then eight bytes are appended that the
    // row names a huge piece count; the load must still come back empty.
    QTest::newRow("huge piece count")
        << parserFileBytes({}, 0x00707273, 2, 1) + QByteArray("\0\0\0\0\x7f\xff\xff\xff", 8)
        << false << -1;
}

void TestScript::loadParsers()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, trailingSlash);
    QFETCH(int, sections);
    // The directory and the parser.prs in it are removed when dir leaves scope.
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("parser.prs")), file));
    // loadParsers is given a directory, not a file; on success fileName holds only the bare file
    // name.
    const scriptStruct parser
        = Script::loadParsers(dir.path() + (trailingSlash ? QStringLiteral("/") : QString()));
    // A rejected file leaves every field empty, so no half-read name or section list is returned.
    if (sections < 0) {
        QVERIFY(parser.sections.isEmpty());
        QVERIFY(parser.name.isEmpty());
        QVERIFY(parser.version.isEmpty());
        QVERIFY(parser.fileName.isEmpty());
        return;
    }
    QCOMPARE(parser.sections.size(), sections);
    // Name and version are the header values that parserFileBytes writes.
    QCOMPARE(parser.name, QStringLiteral("Fixture"));
    QCOMPARE(parser.version, QStringLiteral("1.2"));
    QCOMPARE(parser.fileName, QStringLiteral("parser.prs"));
    QCOMPARE(parser.sections.at(1).pieces, QStringList({ "b", "c" }));
}

void TestScript::duplicateSectionsRunTheLastInit()
{
    Script host(nullptr);
    // setScript runs the Init section at once, so its report can be read without a further call.
    host.setScript(makeParser({ { "Init", { "ROdozo.setParserList(['first'])" } },
                                { "X", { "ROdozo.setParserList(['x'])" } },
                                { "Init", { "ROdozo.setParserList(['second'])" } } }));
    // Two sections share the name Init; the report left behind is that of the later one.
    QCOMPARE(reported(host), QStringList({ "second" }));
}

void TestScript::hostSteps_data()
{
    QTest::addColumn<QList<Section>>("sections");
    QTest::addColumn<QStringList>("call"); // name, code, parser
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");

    // Each piece reports the host's searchName, idType and itemId, then its own index as %1, so
    // the last entry tells which piece of the section ran.
    const QString report = QStringLiteral("ROdozo.setParserList([ROdozo.searchName,"
                                          " ROdozo.idType, ROdozo.itemId, '%1'])");
    // Without an Init section setNameAndCode chooses no operation: operationName stays empty and
    // no piece reports.
    QTest::newRow("no Init") << QList<Section> { { "Site", { "", "", report.arg("2") } } }
                             << QStringList { "n", "c", "Site" } << "" << QStringList();
    // An operation that matches no section yields the name ERROR and runs nothing.
    QTest::newRow("unknown operation")
        << QList<Section> { { "Init", { "" } }, { "Site", { report.arg("0") } } }
        << QStringList { "n", "c", "Nope" } << "ERROR" << QStringList();
    // Empty name with code C1: the code becomes searchName and piece 2 runs with idType and itemId
    // empty, giving C1, '', '', 2.
    QTest::newRow("code becomes the name")
        << QList<Section> { { "Init", { "" } }, { "Site", { "", "", report.arg("2") } } }
        << QStringList { "", "C1", "Site" } << "Site" << QStringList { "C1", "", "", "2" };
    // A given name N is kept even when a code is also given.
    QTest::newRow("name stays") << QList<Section> { { "Init", { "" } },
                                                    { "Site", { "", "", report.arg("2") } } }
                                << QStringList { "N", "C1", "Site" } << "Site"
                                << QStringList { "N", "", "", "2" };
    // For Amazon a code of 978 selects piece 2, with idType ISBN and itemId 978.
    QTest::newRow("Amazon by code")
        << QList<Section> { { "Init", { "" } },
                            { "Amazon", { "", report.arg("1"), report.arg("2") } } }
        << QStringList { "N", "978", "Amazon" } << "Amazon"
        << QStringList { "N", "ISBN", "978", "2" };
    // For Amazon without a code piece 1 runs instead, with idType and itemId empty.
    QTest::newRow("Amazon by title")
        << QList<Section> { { "Init", { "" } },
                            { "Amazon", { "", report.arg("1"), report.arg("2") } } }
        << QStringList { "N", "", "Amazon" } << "Amazon" << QStringList { "N", "", "", "1" };
}

void TestScript::hostSteps()
{
    QFETCH(QList<Section>, sections);
    QFETCH(QStringList, call);
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);
    Script host(nullptr);
    host.setScript(makeParser(sections));
    host.setNameAndCode(call.at(0), call.at(1), call.at(2), QStringLiteral("Cat"),
                        QStringLiteral("English"));
    QCOMPARE(host.operationName(), operation);
    QCOMPARE(reported(host), expected);
    // When no operation was chosen, the Site selectors must come back empty as well.
    if (operation.isEmpty()) {
        QCOMPARE(host.getParserSel(QStringLiteral("Site")), QString());
        QCOMPARE(host.getParserSelList(QStringLiteral("Site"), QStringLiteral("Cat")),
                 QStringList());
    }
    // None of these pieces sends a request, so the server must see none.
    QCOMPARE(m_server.requests().size(), 0);
}

void TestScript::callScriptBounds()
{
    Script host(nullptr);
    // Section 0 is the only section and has three pieces.
    host.setScript(makeParser({ { "Init", { "", "throw new Error('boom')", "" } } }));
    // The first argument is the section and the second the piece; piece 5 of section 0 and section
    // 3 are out of range, so callScript refuses both.
    QVERIFY(!host.callScript(0, 5));
    QVERIFY(!host.callScript(3, 0));
    QVERIFY(host.callScript(0, 1)); // a piece that throws still ran
}

void TestScript::searchSendsOneGetWithHeaders()
{
    // The body of /search is what the reporting piece later reads as resImage.
    m_server.setBody("/search", "found it");
    Script host(m_data, nullptr);
    // The query string is appended after url() so the test can check that it reaches the server
    // unchanged.
    const QString url
        = m_server.url(QStringLiteral("/search")).toString() + QStringLiteral("?key=secret");
    // With an empty code, Colnect's piece 1 sends the request and piece 2 reports the reply body.
    host.setScript(makeParser({ { "Init", { "" } },
                                { "Colnect",
                                  { "", QStringLiteral("ROdozo.setRequest('%1')").arg(url),
                                    "ROdozo.setParserList([ROdozo.resImage])" } } }));
    host.setNameAndCode(QStringLiteral("bird"), QString(), QStringLiteral("Colnect"),
                        QStringLiteral("Cat"), QStringLiteral("English"));
    // The reply arrives asynchronously, so the report is polled until it holds the body or kWait
    // runs out.
    QTRY_COMPARE_WITH_TIMEOUT(reported(host), QStringList({ "found it" }), kWait);
    // Exactly one GET, with its query kept and the user agent and Accept header taken from
    // WebRules.
    QCOMPARE(m_server.requests().size(), 1);
    const HttpTestServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/search?key=secret"));
    QCOMPARE(QString::fromLatin1(request.headers.value("user-agent")), WebRules::userAgent());
    QCOMPARE(QString::fromLatin1(request.headers.value("accept")), WebRules::acceptHeader());
}

void TestScript::searchAddressesOtherThanWebSendNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("qrc") << "qrc:/x";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
}

void TestScript::searchAddressesOtherThanWebSendNothing()
{
    QFETCH(QString, address);
    Script host(m_data, nullptr);
    host.setScript(makeParser({ { "Init", { "" } },
                                { "Colnect",
                                  { "", QStringLiteral("ROdozo.setRequest('%1')").arg(address),
                                    "ROdozo.setParserList(['read', ROdozo.resImage])" } } }));
    // The capture starts before the search because the refusal is logged inside setNameAndCode.
    WebLogCapture log;
    host.setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QString(),
                        QString());
    // The refusal is counted before any event is processed, so it is logged synchronously.
    QCOMPARE(log.count(QStringLiteral("request refused")), 1);
    // Events are processed so that a queued reply, if there were one, would make the reading piece
    // report 'read' before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(reported(host), QStringList());
    QCOMPARE(m_server.requests().size(), 0);
}

void TestScript::abortedAndReplacedSearchesAreDropped()
{
    // A stalled reply keeps the request open without ever answering it.
    HttpTestServer::Reply stall;
    stall.stall = true;
    m_server.setReply("/stall", stall);
    m_server.setBody("/late", "late reply");
    // Builds a parser whose Init stores the target address in a script variable that the Colnect
    // request piece reads.
    const auto parserFor = [this](const char *path) {
        return makeParser(
            { { "Init",
                { QStringLiteral("var target = '%1'")
                      .arg(m_server.url(QString::fromLatin1(path)).toString()) } },
              { "Colnect",
                { "", "ROdozo.setRequest(target)", "ROdozo.setParserList([ROdozo.resImage])" } } });
    };
    Script host(m_data, nullptr);
    // Counts requests as the server receives them, independent of any reply.
    QSignalSpy received(&m_server, &HttpTestServer::requestReceived);
    host.setScript(parserFor("/stall"));
    host.setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QString(),
                        QString());
    // wait() returns false if the request arrived before it began listening, hence the count
    // check.
    QVERIFY(received.wait(kWait) || received.count() > 0);
    // addWebAbort drops the pending search; the 200 ms pause gives a late completion time to show
    // up, and none may.
    host.addWebAbort();
    QTest::qWait(200);
    QCOMPARE(reported(host), QStringList());

    // A search replaced by a newer one: only the newer reply is read.
    host.setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QString(),
                        QString());
    // Once the server has the second /stall request, that search is replaced by one with a new
    // parser.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, kWait);
    // setScript runs Init again, so target now points at /late.
    host.setScript(parserFor("/late"));
    host.setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"), QString(),
                        QString());
    // Only the /late reply reaches the reading piece, and /late is fetched exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(reported(host), QStringList({ "late reply" }), kWait);
    QCOMPARE(m_server.count("/late"), 1);
}

void TestScript::endlessPieceIsStoppedEachTime()
{
    WebLimits::pieceRunMs = 300;
    Script host(nullptr);
    WebLogCapture log;
    // Init reports before it loops, so its report survives the stop.
    host.setScript(makeParser({ { "Init", { "ROdozo.setParserList(['ran']); while (true) {}" } },
                                { "Site", { "ROdozo.setParserIndex({ next: 1 })" } } }));
    QCOMPARE(reported(host), QStringList({ "ran" }));
    // The stop is logged as exactly one script error.
    QCOMPARE(log.count(QStringLiteral("Script error:")), 1);
    // The next piece runs normally.
    host.setTypeOperation(QStringLiteral("Site"));
    QCOMPARE(host.getParserIndex(), QStringList({ "next" }));
    // The same piece runs (and is stopped) again at the next step.
    host.callScript(1, 0);
    // After Site runs again and initData follows, the second logged error shows the endless Init
    // was stopped once more.
    host.initData();
    QCOMPARE(log.count(QStringLiteral("Script error:")), 2);
    QCOMPARE(reported(host), QStringList({ "ran" }));
}

void TestScript::pieceSeesOnlyTheInterface()
{
    Script host(m_data, nullptr);
    WebLogCapture log;
    // Piece 0 checks which members the ROdozo object exposes; pieces 1 and 2 call members that are
    // absent and so fail.
    host.setScript(makeParser(
        { { "Init",
            { "ROdozo.setParserList([typeof ROdozo.deleteLater, typeof ROdozo.addScript,"
              " typeof ROdozo.setScript, typeof ROdozo.setDataFile, typeof ROdozo.objectName,"
              " typeof ROdozo.setRequest]);",
              "ROdozo.deleteLater();", "ROdozo.setScript({});",
              "ROdozo.setParserIndex({ alive: 1 })" } } }));
    // QObject members and the host's setup calls are undefined to pieces, while setRequest is a
    // function.
    QCOMPARE(reported(host),
             QStringList(
                 { "undefined", "undefined", "undefined", "undefined", "undefined", "function" }));
    // A piece that throws still counts as run, and each failure is logged once.
    QVERIFY(host.callScript(0, 1));
    QVERIFY(host.callScript(0, 2));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 2);
    // Deferred deletions are flushed here, so a deleteLater that had reached the host would take
    // effect before piece 3.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(host.callScript(0, 3));
    QCOMPARE(host.getParserIndex(), QStringList({ "alive" }));
}

// A piece's call into the program runs other pieces of the parser in the
// same engine while the calling piece waits, and the calling piece goes on
// with what they did.
void TestScript::nestedPiecesShareTheEngine()
{
    Script host(nullptr);
    WebLogCapture log;
    // Init defines seen; Site's pieces 0 and 6 push to it, and Go calls both through the host.
    host.setScript(
        makeParser({ { "Init", { "var seen = ['init'];" } },
                     { "Site",
                       { "seen.push('site'); var fromSite = 1;", "", "", "", "", "",
                         "seen.push('detail ' + ROdozo.detailData.Title);"
                         " var d = ROdozo.detailData; d.Year = 1990; ROdozo.detailData = d;" } },
                     { "Go",
                       { "var outer = 'kept'; ROdozo.setTypeOperation('Site');"
                         " ROdozo.finishParserDetail({ Title: 'T', Pages: 12 });"
                         " seen.push(outer, typeof fromSite); ROdozo.setParserList(seen);" } } }));
    // Go is section 2, piece 0: setTypeOperation('Site') runs Site piece 0 and finishParserDetail
    // runs Site piece 6 with the given detail, both before Go continues.
    QVERIFY(host.callScript(2, 0));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 0);
    // The list follows that order, and 'number' shows that fromSite, declared by Site piece 0, is
    // a global of the same engine Go runs in.
    QCOMPARE(reported(host), QStringList({ "init", "site", "detail T", "kept", "number" }));
    // getPres holds every detail value as a string: Pages 12 becomes '12', and Year 1990, set by
    // piece 6, becomes '1990'.
    const QMap<QString, QString> values = host.getPres().values;
    QCOMPARE(values.value(QStringLiteral("Title")), QStringLiteral("T"));
    QCOMPARE(values.value(QStringLiteral("Pages")), QStringLiteral("12"));
    QCOMPARE(values.value(QStringLiteral("Year")), QStringLiteral("1990"));
}

// A nested piece that crashes the engine ends the piece that called it too
// (their engine is gone), and the next piece runs in a fresh one.
void TestScript::nestedPieceThatEndsTheHelper()
{
    TestSupport::ChildLimits limits;
    limits.wallMs = 30000;
    // The case runs in a child process limited to 30 s of wall time, so the engine's end cannot
    // take the test runner with it.
    KN_RUN_CASE_IN_CHILD(limits);
    WebLimits::pieceRunMs = 2000;
    Script host(nullptr);
    WebLogCapture log;
    host.setScript(makeParser(
        { { "Init", { "" } },
          { "Crash",
            { "var o = {}; for (var i = 0; i < 200000; ++i) o = { a: o }; JSON.stringify(o);" } },
          { "Go",
            { "ROdozo.setParserList(['before']); ROdozo.setTypeOperation('Crash');"
              " ROdozo.setParserList(['after']);",
              "ROdozo.setParserList(['next', typeof seen]); var seen = 1;",
              "ROdozo.setParserList(['again', typeof seen]);" } } }));
    // Go piece 0 reports 'before' and calls Crash; 'after' never runs because the engine is gone,
    // and both the nested piece and its caller log an error.
    QVERIFY(host.callScript(2, 0));
    QCOMPARE(reported(host), QStringList({ "before" }));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 2);
    // Piece 1 runs in a fresh engine without error and declares seen.
    QVERIFY(host.callScript(2, 1));
    QCOMPARE(reported(host), QStringList({ "next", "undefined" }));
    // Piece 2 finds seen as a number, so the engine piece 1 ran in is kept, and the error count
    // stays at two.
    QVERIFY(host.callScript(2, 2));
    QCOMPARE(reported(host), QStringList({ "again", "number" }));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 2);
}

void TestScript::hostilePieceEndsOnlyItself_data()
{
    QTest::addColumn<QString>("piece");
    // Becomes pieceRunMs for the row.
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("message"); // part of the error, when only one can be
    QTest::newRow("deep JSON.stringify")
        << "var o = {}; for (var i = 0; i < 200000; ++i) o = { a: o }; JSON.stringify(o);" << 500
        << "";
    QTest::newRow("deep toString")
        << "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; String(a);" << 500 << "";
    QTest::newRow("huge sort")
        << "var a = []; for (var i = 0; i < 3000000; ++i) a.push(Math.random()); a.sort();" << 500
        << "";
    // fill over a plain object claiming a huge length runs inside one native call.
    QTest::newRow("fill through call")
        << "Array.prototype.fill.call({ length: 2147483647 }, 0);" << 500 << "";
    QTest::newRow("repeat through call")
        << "String.prototype.repeat.call(Object('ab'), 2 ** 28);" << 500 << "";
    // Grows by about a megabyte of text per step; the memory cap ends it well before its 10 s
    // limit, hence the memory message.
    QTest::newRow("growing memory")
        << "var a = []; for (;;) a.push('x'.repeat(1 << 20) + a.length);" << 10000
        << "the script used more than"; // long before its time
    // The message quotes the row's limit of 500 ms.
    QTest::newRow("endless loop") << "for (;;) {}" << 500
                                  << "the script was stopped after running for 500 ms";
}

// A piece that crashes the engine, runs away in one native step, allocates
// without end or loops for ever ends with an error, this process's memory
// stays where it was, and the next piece runs.
void TestScript::hostilePieceEndsOnlyItself()
{
    TestSupport::ChildLimits limits;
    limits.wallMs = 30000;
    // The child may grow its address space by 3 GiB beyond what is in use now, so runaway
    // allocation fails inside the child.
    limits.addressSpaceBytes = TestSupport::addressSpaceInUse() + qint64(3) * 1024 * 1024 * 1024;
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(QString, piece);
    QFETCH(int, limitMs);
    QFETCH(QString, message);
    WebLimits::pieceRunMs = limitMs;
    Script host(nullptr);
    WebLogCapture log;
    // Site piece 0 reports 'ran', runs the row's code, then would report 'finished'; piece 1
    // reports 'next'.
    host.setScript(makeParser(
        { { "Init", { "ROdozo.setParserList(['ready'])" } },
          { "Site",
            { "ROdozo.setParserList(['ran']); " + piece + " ROdozo.setParserList(['finished']);",
              "ROdozo.setParserList(['next'])" } } }));
    QCOMPARE(reported(host), QStringList({ "ready" }));
    // Sampled before the piece for the 64 MiB allowance checked at the end.
    const qint64 before = ScriptWatchdog::residentBytes();
    QVERIFY(host.callScript(1, 0));
    // 'ran' without 'finished' shows the piece was ended partway.
    QCOMPARE(reported(host), QStringList({ "ran" }));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 1);
    if (!message.isEmpty())
        QCOMPARE(log.count(message), 1);
    // The next piece runs and adds no error.
    QVERIFY(host.callScript(1, 1));
    QCOMPARE(reported(host), QStringList({ "next" }));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 1);
    // Resident memory must stay within 64 MiB of the earlier sample; on failure the message prints
    // the growth in bytes.
    QVERIFY2(ScriptWatchdog::residentBytes() < before + qint64(64) * 1024 * 1024,
             qPrintable(QString::number(ScriptWatchdog::residentBytes() - before)));
}

namespace {

// This process's script helpers (its web engine has children too).
int scriptHelpers()
{
    int helpers = 0;
    // Counts child processes whose /proc comm name is knscripthost; the name is trimmed because
    // comm ends in a newline.
    for (const qint64 pid : TestSupport::childProcesses()) {
        const QByteArray name = TestSupport::readFile(QStringLiteral("/proc/%1/comm").arg(pid));
        if (name.trimmed() == "knscripthost")
            ++helpers;
    }
    return helpers;
}

} // namespace

// A host and its companions (the XML handler, the page parser) each run
// pieces in an engine of their own, but start its helper only when a piece
// first runs there: setting a parser runs Init in the host's alone.
void TestScript::helpersStartOnlyForPiecesThatRun()
{
    // Counted first so helpers that already exist do not affect the check.
    const int before = scriptHelpers();
    {
        Script host(m_data, nullptr);
        host.setScript(makeParser({ { "Init", { "var ready = 1;" } } }));
        // Timers due within 500 ms are let run, so a delayed helper start would have happened by
        // now; exactly one new helper must exist.
        QVERIFY(TestSupport::waitPastTimersDueWithin(500));
        QCOMPARE(scriptHelpers(), before + 1);
    }
    // The helper may end some time after the host is destroyed at the closing brace, so the count
    // is polled.
    QTRY_COMPARE(scriptHelpers(), before);
}

KN_WEB_TEST_MAIN(TestScript)
#include "tst_script.moc"
