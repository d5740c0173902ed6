#include "cappsettings.h"
#include "cdatafile.h"
#include "httptestserver.h"
#include "parserfixtures.h"
#include "pieceengine.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "scriptapi.h"
#include "scriptwatchdog.h"
#include "testsupport.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QScopeGuard>
#include <QSignalSpy>

using Values = QMap<QString, QString>;
Q_DECLARE_METATYPE(Values)

const int kWait = TestSupport::eventWait(30000);

// A parser's field-set template and the detail result built from the values
// a piece hands to setFields: item page texts, links and pictures, checked
// against the local server's request log.
class TestParserFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_data; }
    void cleanup();
    void fieldSetTypes_data();
    void fieldSetTypes();
    void fieldSetEntries();
    void detailValues_data();
    void detailValues();
    void pageSetters_data();
    void pageSetters();
    void itemPage_data();
    void itemPage();
    void pageTextsStartEmptyForEachItem();
    void slowItemPageIsNotThePiecesTime();
    void runawayPieceEndsAtItsBoundKeepingInit_data();
    void runawayPieceEndsAtItsBoundKeepingInit();
    void wholeTimeHoldsEveryWaitOfACall_data();
    void wholeTimeHoldsEveryWaitOfACall();
    void pictures_data();
    void pictures();

private:
    // A Colnect host whose piece 3 is piece3 and piece 6 is piece6, with
    // item pages under "/item/" and detail replies under "/detail/".
    Script *colnectHost(const QString &piece3, const QString &piece6);
    // Sends the detail request of id and waits for its result.
    bool runDetail(Script *host, const QString &id);
    QString link(const QString &id) const;
    // An address on the local server that never answers.
    QString stalledAddress() const { return m_server.url("/stalled/").toString(); }

    TestSupport::KnHome m_home;
    HttpTestServer m_server;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_data = nullptr;
};

void TestParserFields::initTestCase()
{
    QVERIFY(m_server.start());
    m_settings = new CAppSettings(this);
    m_data = new CDataFile(nullptr, m_settings, false);
    for (const char *id : { "7", "1", "2", "3", "4", "5", "6", "8", "11", "12" })
        m_server.setBody("/detail/" + QByteArray(id), "[\"row\"]", "application/json");
    m_server.setRedirect("/item/7", "/page/7");
    m_server.setBody("/page/7", "country:France; themes:Birds");
    m_server.setBody("/small.png", testPng(2, 2), "image/png");
    m_server.setBody("/pics-big.png", testPng(4, 3), "image/png");
}

void TestParserFields::cleanup()
{
    WebLimits::reset();
    m_server.clearRequests();
}

Script *TestParserFields::colnectHost(const QString &piece3, const QString &piece6)
{
    auto *host = new Script(m_data, this);
    host->setScript(
        makeParser({ { "Init", { "" } }, { "Colnect", { "", "", "", piece3, "", "", piece6 } } }));
    host->setNameAndCode(QString(), QString(), QStringLiteral("Colnect"), QStringLiteral("Cat"),
                         QStringLiteral("English"));
    host->api()->setRequest(QString(), m_server.url("/item/").toString(),
                            m_server.url("/detail/").toString());
    return host;
}

bool TestParserFields::runDetail(Script *host, const QString &id)
{
    QSignalSpy block(host, &Script::blockInterface);
    host->addWebId(id);
    return QTest::qWaitFor([&] { return !block.isEmpty() && !block.last().at(0).toBool(); }, kWait);
}

QString TestParserFields::link(const QString &id) const
{
    return QStringLiteral("Colnect(Cat)(English):") + m_server.url("/item/" + id).toString();
}

void TestParserFields::fieldSetTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("code");
    QTest::newRow("number") << "TYPE_NUMBER" << 0;
    QTest::newRow("rating") << "TYPE_RATING" << 1;
    QTest::newRow("string") << "TYPE_STRING" << 2;
    QTest::newRow("image") << "TYPE_IMAGE" << 3;
    QTest::newRow("string list") << "TYPE_STRING_LIST" << 4;
    QTest::newRow("category") << "TYPE_CATEGORY" << 5;
    QTest::newRow("year is a number") << "TYPE_YEAR" << 0;
    QTest::newRow("date") << "TYPE_DATE" << 7;
    QTest::newRow("plain word") << "Year" << -1;
    QTest::newRow("lower case") << "type_date" << -1;
}

void TestParserFields::fieldSetTypes()
{
    QFETCH(QString, type);
    QFETCH(int, code);
    Script host(nullptr);
    host.setScript(makeParser(
        { { "Init",
            { "",
              QStringLiteral("ROdozo.setFieldsSetTmp([{ name: 'N', idName: 'I', type: '%1' }])")
                  .arg(type) } } }));
    const QList<parserField> fields = host.getFieldSetTmp();
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.first().type, code);
}

void TestParserFields::fieldSetEntries()
{
    Script host(nullptr);
    // Piece 1 runs at every request for the template, which it replaces.
    host.setScript(
        makeParser({ { "Init",
                       { "",
                         "ROdozo.setFieldsSetTmp([{ name: 'Title', idName: 'Name', isHide: true,"
                         " type: 'TYPE_STRING' }, { name: 'Year', idName: 'Year', type: "
                         "'TYPE_YEAR' }])" } } }));
    const QList<parserField> fields = host.getFieldSetTmp();
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).name, QStringLiteral("Title"));
    QCOMPARE(fields.at(0).idName, QStringLiteral("Name"));
    QVERIFY(fields.at(0).isHide);
    QCOMPARE(fields.at(1).type, 0);
    QVERIFY(!fields.at(1).isHide);
    QCOMPARE(host.getFieldSetTmp().size(), 2);
}

void TestParserFields::detailValues_data()
{
    QTest::addColumn<QString>("fields"); // the values piece 3 hands to setFields
    QTest::addColumn<Values>("expected"); // besides "Links"
    QTest::addColumn<int>("pageRequests");

    QTest::newRow("backslashes removed, no page needed")
        << "{ Title: 'a\\\\b', Country: 'C', Themes: 'T', Year: 1990 }"
        << Values { { "Title", "ab" }, { "Country", "C" }, { "Themes", "T" }, { "Year", "1990" } }
        << 0;
    QTest::newRow("country and themes from the page")
        << "{ Title: 'x' }"
        << Values { { "Title", "x" }, { "Country", "France" }, { "Themes", "Birds" } } << 1;
    QTest::newRow("own country kept, themes from the page")
        << "{ Country: 'Spain' }" << Values { { "Country", "Spain" }, { "Themes", "Birds" } } << 1;
    QTest::newRow("own description kept, page still read")
        << "{ Country: 'C', Themes: 'T', Description: 'mine' }"
        << Values { { "Country", "C" }, { "Themes", "T" }, { "Description", "mine" } } << 1;
    QTest::newRow("empty description and watermark filled")
        << "{ Country: 'C', Themes: 'T', Description: '', Watermark: '' }"
        << Values { { "Country", "C" },
                    { "Themes", "T" },
                    { "Description", "page description" },
                    { "Watermark", "page watermark" } }
        << 1;
    QTest::newRow("a piece's own link is replaced")
        << "{ Country: 'C', Themes: 'T', Links: 'elsewhere' }"
        << Values { { "Country", "C" }, { "Themes", "T" } } << 0;
}

void TestParserFields::detailValues()
{
    QFETCH(QString, fields);
    QFETCH(Values, expected);
    QFETCH(int, pageRequests);
    const QString piece6 = QStringLiteral(
        "var p = ROdozo.getHtmlPage(); var c = /country:(\\w+)/.exec(p);"
        " if (c) ROdozo.setCountry(c[1]); var t = /themes:(\\w+)/.exec(p);"
        " if (t) ROdozo.setTheme([t[1]]); ROdozo.setDescription(['page description']);"
        " ROdozo.setWatermark(['page watermark']);");
    std::unique_ptr<Script> host(
        colnectHost(QStringLiteral("ROdozo.setFields(%1, '', '')").arg(fields), piece6));
    QSignalSpy close(host.get(), &Script::fieldsClose);
    QVERIFY(runDetail(host.get(), QStringLiteral("7")));
    expected.insert(QStringLiteral("Links"), link(QStringLiteral("7")));
    QCOMPARE(host->getPres().values, expected);
    QCOMPARE(m_server.count("/item/7"), pageRequests);
    QCOMPARE(m_server.count("/page/7"), pageRequests);
    QCOMPARE(close.count(), 0); // only an import is told to go on
}

void TestParserFields::pageSetters_data()
{
    QTest::addColumn<QString>("piece6");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("themes joined") << "ROdozo.setTheme(['Birds', 'Fauna'])"
                                   << "Themes"
                                   << "Birds, Fauna";
    QTest::newRow("theme entity decoded") << "ROdozo.setTheme(['Birds &amp; Fish'])"
                                          << "Themes"
                                          << "Birds & Fish";
    QTest::newRow("country as plain text") << "ROdozo.setCountry('<b>France</b> &eacute;')"
                                           << "Country" << QString::fromUtf8("France é");
    QTest::newRow("description lines")
        << "ROdozo.setDescription(['<dd>Line 1<br />\\nLine 2</dd>', 'ignored'])"
        << "Description"
        << "Line 1\nLine 2";
    QTest::newRow("description keeps empty parts, no HTML read")
        << "ROdozo.setDescription(['a<br /><br /><b>b</b>'])"
        << "Description"
        << "a\n\n<b>b</b>";
    QTest::newRow("empty watermark list changes nothing")
        << "ROdozo.setWatermark(['W']); ROdozo.setWatermark([])"
        << "Watermark"
        << "W";
    QTest::newRow("watermark without a value changes nothing")
        << "ROdozo.setWatermark(['W']); ROdozo.setWatermark(undefined)"
        << "Watermark"
        << "W";
}

void TestParserFields::pageSetters()
{
    QFETCH(QString, piece6);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    std::unique_ptr<Script> host(colnectHost(
        QStringLiteral("ROdozo.setFields({ Description: '', Watermark: '' }, '', '')"), piece6));
    QVERIFY(runDetail(host.get(), QStringLiteral("7")));
    QCOMPARE(host->getPres().values.value(key), expected);
}

void TestParserFields::itemPage_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QByteArrayList>("requested");

    QTest::newRow("redirect to the item page")
        << "1"
        << "page:France" << QByteArrayList { "/item/1", "/page/1" };
    QTest::newRow("relative redirect") << "5"
                                       << "page:France" << QByteArrayList { "/item/5", "/page/1" };
    QTest::newRow("redirect to a local file") << "2"
                                              << "empty" << QByteArrayList { "/item/2" };
    QTest::newRow("redirect to ftp") << "8"
                                     << "empty" << QByteArrayList { "/item/8" };
    QTest::newRow("no Location") << "3"
                                 << "empty" << QByteArrayList { "/item/3" };
    QTest::newRow("page stalls") << "4"
                                 << "empty" << QByteArrayList { "/item/4", "/stall" };
    QTest::newRow("error page") << "6"
                                << "empty" << QByteArrayList { "/item/6", "/error" };
}

void TestParserFields::itemPage()
{
    QFETCH(QString, id);
    QFETCH(QString, country);
    QFETCH(QByteArrayList, requested);
    WebLimits::downloadWaitMs = 500;
    m_server.setRedirect("/item/1", "/page/1");
    m_server.setBody("/page/1", "France");
    m_server.setRedirect("/item/5", "/page/1");
    m_server.setRedirect("/item/2", "file:///etc/hostname");
    m_server.setRedirect("/item/8", "ftp://127.0.0.1/page/1");
    m_server.setBody("/item/3", "Spain");
    m_server.setRedirect("/item/4", "/stall");
    HttpTestServer::Reply stall;
    stall.stall = true;
    m_server.setReply("/stall", stall);
    m_server.setRedirect("/item/6", "/error");
    HttpTestServer::Reply error;
    error.status = 500;
    error.body = "Italy";
    m_server.setReply("/error", error);

    std::unique_ptr<Script> host(
        colnectHost(QStringLiteral("ROdozo.setFields({}, '', '')"),
                    QStringLiteral("var p = ROdozo.getHtmlPage();"
                                   " ROdozo.setCountry(p ? 'page:' + p : 'empty')")));
    QVERIFY(runDetail(host.get(), id));
    QCOMPARE(host->getPres().values.value(QStringLiteral("Country")), country);
    QByteArrayList paths;
    for (const HttpTestServer::Request &request : m_server.requests())
        if (!request.path.startsWith("/detail/"))
            paths.append(request.path);
    QCOMPARE(paths, requested);
}

void TestParserFields::pageTextsStartEmptyForEachItem()
{
    m_server.setRedirect("/item/11", "/page/11");
    m_server.setBody("/page/11", "country:France");
    m_server.setRedirect("/item/12", "/page/12");
    m_server.setBody("/page/12", "no country here");
    std::unique_ptr<Script> host(
        colnectHost(QStringLiteral("ROdozo.setFields({ Themes: 'T' }, '', '')"),
                    QStringLiteral("var m = /country:(\\w+)/.exec(ROdozo.getHtmlPage());"
                                   " if (m) ROdozo.setCountry(m[1]);"
                                   " ROdozo.setParserList([ROdozo.getHtmlPage()]);")));
    QVERIFY(runDetail(host.get(), QStringLiteral("11")));
    QCOMPARE(host->getPres().values.value(QStringLiteral("Country")), QStringLiteral("France"));
    QVERIFY(runDetail(host.get(), QStringLiteral("12")));
    QCOMPARE(host->getPres().values.value(QStringLiteral("Country")), QString());
    QCOMPARE(host->getPres().values.value(QStringLiteral("Links")), link(QStringLiteral("12")));
    QCOMPARE(host->getParserList(), QStringList({ "no country here" }));
}

// The time the program spends on a piece's call (the item page's download,
// the page piece it runs) is not the calling piece's: a page slower than a
// piece's limit costs it nothing, the page piece has a limit of its own,
// and what Init defined stays for the pieces after.
void TestParserFields::slowItemPageIsNotThePiecesTime()
{
    // The page takes longer than the calling piece's limit and the grace
    // together: counted as the piece's, it would stop the piece, and the
    // page piece run from its call would start past the limit it shared.
    WebLimits::pieceRunMs = 1000;
    HttpTestServer::Reply slow;
    slow.body = "country:Land";
    slow.dripMs = 2500 / slow.body.size();
    m_server.setRedirect("/item/21", "/page/21");
    m_server.setReply("/page/21", slow);
    m_server.setBody("/detail/21", "[\"row\"]", "application/json");
    auto *host = new Script(m_data, this);
    const auto drop = qScopeGuard([host] { delete host; });
    host->setScript(makeParser({ { "Init", { "var kept = 1;" } },
                                 { "Colnect",
                                   { "", "", "",
                                     "ROdozo.setFields({ Themes: 'T' }, '', '');"
                                     " ROdozo.setParserList(['after', typeof kept]);",
                                     "", "",
                                     "var m = /country:(\\w+)/.exec(ROdozo.getHtmlPage()); if (m) "
                                     "ROdozo.setCountry(m[1]);" } } }));
    host->setNameAndCode(QString(), QString(), QStringLiteral("Colnect"), QStringLiteral("Cat"),
                         QStringLiteral("English"));
    host->api()->setRequest(QString(), m_server.url("/item/").toString(),
                            m_server.url("/detail/").toString());
    WebLogCapture log;
    QVERIFY(runDetail(host, QStringLiteral("21")));
    QCOMPARE(host->getPres().values.value(QStringLiteral("Country")), QStringLiteral("Land"));
    QCOMPARE(host->getParserList(), QStringList({ "after", "number" }));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 0);
}

// A piece that never ends by itself is stopped in its helper, whose engine
// stays with what Init defined: one that spends its time in quick calls at
// its own limit (the program and the helper count its time alike, so the
// program does not end the helper first), one that waits on calls or runs
// pieces from them at the bound of its whole time.
void TestParserFields::runawayPieceEndsAtItsBoundKeepingInit_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("pagePiece"); // "Colnect" piece 6, run by setFields
    QTest::addColumn<bool>("wholeTime"); // ended by the whole-time bound

    QTest::newRow("quick calls") << QStringLiteral("for (;;) ROdozo.statusMes('x');") << QString()
                                 << false;
    // The page never answers: each item page costs a download's whole wait,
    // and 30 of them run far past the bound.
    QTest::newRow("item pages in a loop")
        << QStringLiteral("for (var i = 0; i < 30; ++i) ROdozo.setFields({ Themes: 'T' }, '', '');")
        << QString() << true;
    // Each piece runs a moment, then starts two more: 255 pieces in all.
    QTest::newRow("tree of nested pieces")
        << QStringLiteral("var t = Date.now(); while (Date.now() - t < 200) {}"
                          " ROdozo.setTypeOperation('Run'); ROdozo.setTypeOperation('Run');")
        << QString() << true;
    // Each piece runs a moment, then its call waits a download's whole time
    // for the item page, runs the next piece on it, and would then ask for
    // two pictures. The chain is still growing when the whole time ends: a
    // nested piece that lives within its caller's whole time ends every wait
    // there, and no picture is asked for; one given a whole time of its own
    // lets the pieces it runs wait on, and the chain unwind asking for them.
    const QString chain = QStringLiteral("var t = Date.now(); while (Date.now() - t < 300) {}"
                                         " ROdozo.setFields({ Themes: 'T' }, '%1', '%1');")
                              .arg(m_server.url("/stalled-picture").toString());
    QTest::newRow("chain of nested pieces") << chain << chain << true;
}

void TestParserFields::runawayPieceEndsAtItsBoundKeepingInit()
{
    QFETCH(QString, piece);
    QFETCH(QString, pagePiece);
    QFETCH(bool, wholeTime);
    // Short bounds, in their proportions: a download's wait below a piece's
    // limit, both below the whole time they make.
    WebLimits::downloadWaitMs = 500;
    WebLimits::pieceRunMs = 1000;
    HttpTestServer::Reply stalled;
    stalled.stall = true;
    m_server.setReply("/stalled/", stalled);
    m_server.setReply("/stalled-picture", stalled);
    std::unique_ptr<Script> host(new Script(m_data, this));
    host->setScript(makeParser({ { "Init", { "var kept = 1;" } },
                                 { "Run", { piece } },
                                 { "Colnect", { "", "", "", "", "", "", pagePiece } },
                                 { "Check", { "ROdozo.setParserList([typeof kept]);" } } }));
    host->api()->setRequest(QString(), stalledAddress(), QString());
    WebLogCapture log;
    QElapsedTimer clock;
    clock.start();
    host->setTypeOperation(QStringLiteral("Run"));
    const qint64 tookMs = clock.elapsed();
    host->setTypeOperation(QStringLiteral("Check"));
    QCOMPARE(host->getParserList(), QStringList({ "number" }));
    const int boundMs = wholeTime ? WebLimits::pieceWholeMs() : WebLimits::pieceRunMs;
    // Stopped by its helper (a piece refused for want of time says it
    // without the error's name).
    const QString stopped = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(boundMs);
    QVERIFY2(log.count(stopped) >= 1, qPrintable(log.lines.join(QLatin1Char('\n'))));
    QCOMPARE(m_server.count("/stalled-picture"), 0);
    QVERIFY2(tookMs < boundMs + TestSupport::eventWait(1000), qPrintable(QString::number(tookMs)));
}

void TestParserFields::wholeTimeHoldsEveryWaitOfACall_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("ends"); // the piece runs to its end

    // The piece runs most of its own limit, then its call reads the item
    // page (two requests), runs the page piece (most of its limit too) and
    // fetches two pictures, each answered late in its wait: the whole time
    // holds them all, and the piece goes on after its call.
    QTest::newRow("item page and two pictures")
        << QStringLiteral("spin(); ROdozo.setFields({ Themes: 'T' }, '%1', '%2');"
                          " ROdozo.setParserList(['after']);")
               .arg(m_server.url("/slow/a.png").toString(), m_server.url("/slow/b.png").toString())
        << true;
    // Item pages that each answer within their waits, called far more often
    // than fits: the whole time stops the piece.
    QTest::newRow("slow item pages in a loop")
        << QStringLiteral("for (var i = 0; i < 20; ++i) ROdozo.setFields({ Themes: 'T' }, '', '');"
                          " ROdozo.setParserList(['after']);")
        << false;
}

// A slow site whose every answer comes within its wait gives the whole item:
// the country from its page and both pictures, and the piece's own lines
// after the call run. The waits are shortened and the whole time with them,
// by the same rule. Every wait of the longest call and both pieces take 85 %
// of their limits, so that only the whole time of four downloads and two
// piece runs holds them: one of three downloads, or of one piece run, ends
// before the last picture comes. (Not more than 85 %: a program's wait of
// a few seconds may end up to 5 % early.)
void TestParserFields::wholeTimeHoldsEveryWaitOfACall()
{
    QFETCH(QString, piece);
    QFETCH(bool, ends);
    const int waitMs = 3000 * TestSupport::sanitizerSlowdown;
    const int runMs = 3000 * TestSupport::sanitizerSlowdown;
    WebLimits::downloadWaitMs = waitMs;
    WebLimits::pieceRunMs = runMs;
    const int answerMs = waitMs * 85 / 100;
    const int spinMs = runMs * 85 / 100;
    const QByteArrayList slowPaths { "/slow/item", "/slow/page", "/slow/a.png", "/slow/b.png" };
    HttpTestServer::Reply reply;
    reply.hold = true;
    reply.status = 302;
    reply.location = "/slow/page";
    m_server.setReply("/slow/item", reply);
    reply.status = 200;
    reply.location.clear();
    reply.body = "country:Land";
    m_server.setReply("/slow/page", reply);
    reply.contentType = "image/png";
    reply.body = testPng(4, 3);
    m_server.setReply("/slow/a.png", reply);
    reply.body = testPng(2, 2);
    m_server.setReply("/slow/b.png", reply);
    // Each answer goes out answerMs after its request came, never sooner.
    // What the pieces had spent of their whole time by the program's own
    // count when the last picture was answered: -1 while it was not.
    int spentAtLastAnswer = -1;
    // Answers still held when the case ends are dropped with it.
    QObject answering;
    connect(&m_server, &HttpTestServer::requestReceived, &answering, [&](const QByteArray &path) {
        if (!slowPaths.contains(path))
            return;
        QTimer::singleShot(answerMs, Qt::PreciseTimer, &answering, [&, path] {
            if (path == slowPaths.last())
                spentAtLastAnswer = WebLimits::pieceWholeMs() - PieceEngine::wholeTimeLeftMs();
            m_server.release(path);
        });
    });

    std::unique_ptr<Script> host(new Script(m_data, this));
    const QString spin = QStringLiteral("function spin() { var t = Date.now();"
                                        " while (Date.now() - t < %1) {} }")
                             .arg(spinMs);
    host->setScript(makeParser({ { "Init", { spin } },
                                 { "Run", { piece } },
                                 { "Colnect",
                                   { "", "", "", "", "", "",
                                     "spin(); var m = /country:(\\w+)/.exec(ROdozo.getHtmlPage());"
                                     " if (m) ROdozo.setCountry(m[1]);" } } }));
    host->api()->setRequest(QString(), m_server.url("/slow/item").toString(), QString());
    WebLogCapture log;
    QElapsedTimer clock;
    clock.start();
    host->setTypeOperation(QStringLiteral("Run"));
    const qint64 tookMs = clock.elapsed();
    const QString lines = log.lines.join(QLatin1Char('\n'));
    const QString stopped
        = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(WebLimits::pieceWholeMs());
    if (ends) {
        QCOMPARE(host->getParserList(), QStringList({ "after" }));
        QCOMPARE(host->getPres().values.value(QStringLiteral("Country")), QStringLiteral("Land"));
        QList<QSize> sizes;
        for (const QImage &image : host->getPres().images)
            sizes.append(image.size());
        QCOMPARE(sizes, QList<QSize>({ QSize(4, 3), QSize(2, 2) }));
        QVERIFY2(log.count(QStringLiteral("Script error:")) == 0, qPrintable(lines));
        // The case holds what it claims: by the program's count, a whole
        // time of three downloads and two runs, or four and one, was spent
        // before the last answer went out.
        QVERIFY2(spentAtLastAnswer > qMax(3 * waitMs + 2 * runMs, 4 * waitMs + runMs),
                 qPrintable(QString::number(spentAtLastAnswer)));
    } else {
        QCOMPARE(host->getParserList(), QStringList());
        QVERIFY2(log.count(stopped) >= 1, qPrintable(lines));
        QVERIFY2(tookMs < WebLimits::pieceWholeMs() + TestSupport::eventWait(1000),
                 qPrintable(QString::number(tookMs)));
    }
}

void TestParserFields::pictures_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QByteArrayList>("requested");

    const QString big = m_server.origin() + QStringLiteral("/pics\\\\/big.png");
    const QString small = m_server.origin() + QStringLiteral("/small.png");
    const QString missing = m_server.origin() + QStringLiteral("/none.png");
    QTest::newRow("escaped slash becomes a dash")
        << big << small << QList<QSize> { { 4, 3 }, { 2, 2 } }
        << QByteArrayList { "/pics-big.png", "/small.png" };
    QTest::newRow("order of the calls") << small << big << QList<QSize> { { 2, 2 }, { 4, 3 } }
                                        << QByteArrayList { "/small.png", "/pics-big.png" };
    QTest::newRow("failed picture adds nothing") << missing << small << QList<QSize> { { 2, 2 } }
                                                 << QByteArrayList { "/none.png", "/small.png" };
    QTest::newRow("local file refused")
        << "file:///etc/hostname" << QString() << QList<QSize>() << QByteArrayList();
    QTest::newRow("no pictures") << QString() << QString() << QList<QSize>() << QByteArrayList();
}

void TestParserFields::pictures()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QByteArrayList, requested);
    std::unique_ptr<Script> host(
        colnectHost(QStringLiteral("ROdozo.setFields({ Country: 'C', Themes: 'T' }, '%1', '%2')")
                        .arg(first, second),
                    QString()));
    QVERIFY(runDetail(host.get(), QStringLiteral("7")));
    QList<QSize> got;
    for (const QImage &image : host->getPres().images)
        got.append(image.size());
    QCOMPARE(got, sizes);
    QByteArrayList paths;
    for (const HttpTestServer::Request &request : m_server.requests())
        if (!request.path.startsWith("/detail/"))
            paths.append(request.path);
    QCOMPARE(paths, requested);
}

KN_WEB_TEST_MAIN(TestParserFields)
#include "tst_parserfields.moc"
