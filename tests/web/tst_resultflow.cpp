/*
 * Exercises the page parser (ParserHtml) and the script host (Script) against a local
 * HttpTestServer, checking what each emits through its signals and getters. initTestCase starts
 * the server and registers the shared routes; some tests add their own routes. cleanup restores
 * WebLimits and clears the server's request log between tests. Most tests build script pieces with
 * makeParser, keyed by section name, and hand them to a parser or host. They then wait on
 * QSignalSpy counts or getter values, bounded by kWait. The _data functions run after
 * initTestCase, so they may call m_server.url().
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "httptestserver.h"
#include "imagehelpers.h"
#include "parserfixtures.h"
#include "parserhtml.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "scriptapi.h"
#include "testsupport.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using Rows = QList<QMap<QString, QString>>;
using Row = QMap<QString, QString>;
// Lets Rows travel inside QVariant, which QFETCH, the test columns and value<Rows>() on spy
// arguments all need.
Q_DECLARE_METATYPE(Rows)

const int kWait = TestSupport::eventWait(30000);

// The page parser, the script interface of the host and the way results
// travel from replies to the dialogs.
class TestResultFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // m_data is created without a parent, so it is deleted here; m_settings has this object as
    // parent and goes with it.
    void cleanupTestCase() { delete m_data; }
    void cleanup();
    void pageParserResults_data();
    void pageParserResults();
    void pageParserLoadsNothingItShouldNot_data();
    void pageParserLoadsNothingItShouldNot();
    void searchResults_data();
    void searchResults();
    void importReportsIdsInstead();
    void colnectDetailRows_data();
    void colnectDetailRows();
    void detailEndsWithBlockThenClose();
    void failedDetailsEndOnce_data();
    void failedDetailsEndOnce();
    void linksFillAllPlacesAtOnce();
    void declarations();
    void everyInterfaceNameIsReachable();
    void replySlotsFromPiecesDoNothing();
    void imagePixmaps_data();
    void imagePixmaps();
    void helpers();

private:
    // Returns a heap host parented to this object; callers hold it in a unique_ptr so each test
    // deletes its own host.
    Script *colnectHost(const QString &extraPiece3 = QString());

    // Supplies the path of the local PNG written by imagePixmaps.
    TestSupport::KnHome m_home;
    // Routes set in initTestCase stay for the whole run; tests that need special replies register
    // them before use.
    HttpTestServer m_server;
    CAppSettings *m_settings = nullptr;
    // Passed to hosts that take a data file: the import test, colnectHost and the reply-slot test.
    CDataFile *m_data = nullptr;
};

void TestResultFlow::initTestCase()
{
    // Registered under the spelled-out template names so signal arguments declared with the full
    // type, not the alias, resolve.
    qRegisterMetaType<Rows>("QList<QMap<QString,QString> >");
    qRegisterMetaType<Row>("QMap<QString,QString>");
    // Must succeed before any url() call, including those made in the _data functions.
    QVERIFY(m_server.start());
    m_settings = new CAppSettings(this);
    m_data = new CDataFile(nullptr, m_settings, false);
    // The page holds a div, so the "queries give nothing" row shows the query calls return empty
    // even when a matching element exists.
    m_server.setBody("/page.html", "<html><body><div>x</div></body></html>");
    // A 500 reply with an HTML body; the "error page still runs" row expects the piece to run
    // anyway.
    HttpTestServer::Reply failing;
    failing.status = 500;
    failing.body = "<html><body>error page</body></html>";
    m_server.setReply("/error.html", failing);
    // Used by the "redirect to a local file" row, which checks the page never ends on the file
    // scheme or shows that file's text.
    m_server.setRedirect("/tofile", "file:///etc/hostname");
    // testPng() decodes to 4 x 3 pixels, the size imagePixmaps checks.
    m_server.setBody("/pic.png", testPng(), "image/png");
}

void TestResultFlow::cleanup()
{
    // Undoes the shortened imageWaitMs set by imagePixmaps so later tests run with default limits.
    WebLimits::reset();
    // Lets request counts start at zero for the next test.
    m_server.clearRequests();
}

void TestResultFlow::pageParserResults_data()
{
    // 0 selects a search request answered by finishParserCommon; any other value expects one
    // finishParserDetail map.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Row>("detail");

    // Object values turn into strings (12 becomes "12"), and the bare 7 becomes an empty row, so
    // three rows come back.
    QTest::newRow("search rows")
        << 0 << "/page.html"
        << "ROdozo.setRequest([{ name: 'A', id: 12, image: 'u' }, { name: 'B' }, 7])"
        << Rows { { { "name", "A" }, { "id", "12" }, { "image", "u" } }, { { "name", "B" } }, {} }
        << Row();
    // In a detail request an array argument yields an empty map.
    QTest::newRow("detail array is empty") << 1 << "/page.html"
                                           << "ROdozo.setRequest([1, 2])" << Rows() << Row();
    // getElements gives an empty array (list "true", n "0"), findAllElements converts to "0", and
    // getAtribute gives an empty string.
    QTest::newRow("queries give nothing")
        << 1 << "/page.html"
        << "ROdozo.setRequest({ list: Array.isArray(ROdozo.getElements(1, 2, 'div')),"
           " n: ROdozo.getElements(1, 2, 'div').length, all: ROdozo.findAllElements('div'),"
           " attr: ROdozo.getAtribute(1, 2, 'div', 'a') })"
        << Rows() << Row { { "list", "true" }, { "n", "0" }, { "all", "0" }, { "attr", "" } };
    // The 500 status does not stop the piece, so ran = 1 still arrives.
    QTest::newRow("error page still runs")
        << 1 << "/error.html"
        << "ROdozo.setRequest({ ran: 1 })" << Rows() << Row { { "ran", "1" } };
}

void TestResultFlow::pageParserResults()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(QString, piece);
    QFETCH(Rows, rows);
    QFETCH(Row, detail);
    ParserHtml parser;
    QSignalSpy common(&parser, &ParserHtml::finishParserCommon);
    QSignalSpy details(&parser, &ParserHtml::finishParserDetail);
    // The type must be set before setPage; the next test shows that without it nothing loads.
    parser.setType(REQUEST_TYPE(type));
    // The third argument picks which "Site" piece runs; 0 is the only piece given here.
    parser.setPage(m_server.url(path).toString(), makeParser({ { "Site", { piece } } }), 0, 0);
    // Only the spy matching the request type is waited on; the other is ignored.
    QSignalSpy &spy = type == 0 ? common : details;
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kWait);
    if (type == 0)
        QCOMPARE(common.first().at(0).value<Rows>(), rows);
    else
        QCOMPARE(details.first().at(0).value<Row>(), detail);
}

void TestResultFlow::pageParserLoadsNothingItShouldNot_data()
{
    // Whether setType is called before setPage.
    QTest::addColumn<bool>("typeSet");
    QTest::addColumn<QString>("address");
    // Index of the "Site" piece to run; the row with 3 points past the single piece.
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("loads"); // a load finishes (and nothing runs)

    // Without a type, setPage must not start any load.
    QTest::newRow("no type yet") << false << m_server.url("/page.html").toString() << 0 << false;
    // The page loads, but with no piece at index 3 no detail is emitted.
    QTest::newRow("too few sections") << true << m_server.url("/page.html").toString() << 3 << true;
    // A file URL given directly is never loaded.
    QTest::newRow("local file") << true << "file:///etc/hostname" << 0 << false;
    // The server redirects to a file URL; the load finishes, but the page must not end up showing
    // the local file.
    QTest::newRow("redirect to a local file")
        << true << m_server.url("/tofile").toString() << 0 << true;
}

void TestResultFlow::pageParserLoadsNothingItShouldNot()
{
    QFETCH(bool, typeSet);
    QFETCH(QString, address);
    QFETCH(int, section);
    QFETCH(bool, loads);
    ParserHtml parser;
    QSignalSpy details(&parser, &ParserHtml::finishParserDetail);
    QSignalSpy finished(parser.page(), &QWebEnginePage::loadFinished);
    if (typeSet)
        parser.setType(RequestDetail);
    // A piece that would hand over what the page shows.
    parser.setPage(address, makeParser({ { "Site", { "ROdozo.setRequest({ ran: 1 })" } } }),
                   section, 0);
    if (loads) {
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, kWait);
        QVERIFY(parser.page()->url().scheme() != QLatin1String("file"));
        // An answer arriving after a failed wait must not write into this frame.
        const auto text = std::make_shared<QString>();
        const auto done = std::make_shared<bool>(false);
        parser.page()->toPlainText([text, done](const QString &t) {
            *text = t;
            *done = true;
        });
        // toPlainText answers asynchronously, so the check waits for the callback.
        QTRY_VERIFY_WITH_TIMEOUT(*done, kWait);
        const QByteArray local = TestSupport::readFile(QStringLiteral("/etc/hostname")).trimmed();
        // An empty or unreadable local file leaves nothing to look for, so that case passes.
        QVERIFY(local.isEmpty() || !text->contains(QString::fromLatin1(local)));
    } else {
        // One pass of the event loop gives a wrongly started load the chance to report before the
        // count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        // The page of an earlier row may still ask the server for its icon
        // after that row ended; only a request for this row's page counts.
        const QByteArray path = QUrl(address).path().toUtf8();
        QByteArrayList asked;
        for (const HttpTestServer::Request &request : m_server.requests())
            asked << request.path;
        // On failure the message lists every path the server was asked for.
        QVERIFY2(!asked.contains(path), asked.join(' ').constData());
    }
    // Only the row with section 3 checks that no detail was emitted.
    if (section >= 1)
        QCOMPARE(details.count(), 0);
}

void TestResultFlow::searchResults_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("status");

    // finishParserCommon gives one empty image per row, takes names from the name fields, and
    // sends an empty status.
    QTest::newRow("rows without image")
        << "ROdozo.finishParserCommon([{ name: 'A', id: '1' }, { name: 'B', id: '2' }])"
        << QStringList { "", "" } << QStringList { "A", "B" } << "";
    // With no images, searchResult still fires once, carrying the names, and the status is "Not
    // found".
    QTest::newRow("no images") << "ROdozo.setSearchResult([], ['A'], ['1'])" << QStringList()
                               << QStringList { "A" } << "Not found";
    QTest::newRow("found") << "ROdozo.setSearchResult(['i'], ['A'], ['1'])" << QStringList { "i" }
                           << QStringList { "A" } << "";
}

void TestResultFlow::searchResults()
{
    QFETCH(QString, piece);
    QFETCH(QStringList, images);
    QFETCH(QStringList, names);
    QFETCH(QString, status);
    Script host(nullptr);
    QSignalSpy results(&host, &Script::searchResult);
    QSignalSpy statuses(&host, &Script::statusMes);
    // The Init piece runs inside setScript, so the counts are checked at once, without waiting.
    host.setScript(makeParser({ { "Init", { piece } } }));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.first().at(0).toStringList(), images);
    QCOMPARE(results.first().at(1).toStringList(), names);
    QCOMPARE(statuses.count(), 1);
    QCOMPARE(statuses.first().at(0).toString(), status);
}

void TestResultFlow::importReportsIdsInstead()
{
    // Seven comma-separated ids, which the import must report as seven links.
    m_server.setBody("/list", "1,2,3,4,5,6,7");
    Script host(m_data, nullptr);
    QSignalSpy results(&host, &Script::searchResult);
    QSignalSpy progress(&host, &Script::progress);
    QSignalSpy links(&host, &Script::checkLinks);
    // Piece 5 requests /list and piece 2 splits resImage into ids for setSearchResult; the test
    // expects these to reach checkLinks instead of searchResult.
    host.setScript(makeParser(
        { { "Init", { "" } },
          { "Colnect",
            { "", "", "var ids = ROdozo.resImage.split(','); ROdozo.setSearchResult(ids, ids, ids)",
              "", "",
              QStringLiteral("ROdozo.setRequest('%1')")
                  .arg(m_server.url("/list").toString()) } } }));
    host.setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("Cat"), QStringLiteral("English"),
                        QStringLiteral("me"), false);
    // Expected: one checkLinks with seven ids, one progress signal of 0 and "0/7", and no
    // searchResult at all.
    QTRY_COMPARE_WITH_TIMEOUT(links.count(), 1, kWait);
    QCOMPARE(links.first().at(0).toStringList().size(), 7);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.first().at(0).toDouble(), 0.0);
    QCOMPARE(progress.first().at(1).toString(), QStringLiteral("0/7"));
    QCOMPARE(results.count(), 0);
}

Script *TestResultFlow::colnectHost(const QString &extraPiece3)
{
    auto *host = new Script(m_data, this);
    // Detail requests join this prefix with the id given to addWebId, so id 7 asks for /detail/7.
    const QString prefix = m_server.url(QStringLiteral("/detail/")).toString();
    // Colnect piece 3 copies rowsData into the parser list, Amazon piece 2 requests /amazon, and
    // ParserXml piece 1 stores the current XML data under "v".
    host->setScript(makeParser(
        { { "Init", { "" } },
          { "Colnect",
            { "", "", "", "ROdozo.setParserList(ROdozo.rowsData);" + extraPiece3, "", "", "" } },
          { "Amazon",
            { "", "",
              QStringLiteral("ROdozo.setRequestAmazonDetail('%1')")
                  .arg(m_server.url("/amazon").toString()) } },
          { "ParserXml", { "", "ROdozo.addData('v', ROdozo.currentData)" } } }));
    host->setTypeOperation(QStringLiteral("Colnect"));
    // The third argument is the detail prefix; the "refused connection" row later replaces it with
    // a closed port.
    host->api()->setRequest(QString(), QString(), prefix);
    return host;
}

void TestResultFlow::colnectDetailRows_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one row") << QByteArray("[\"a\",\"b\"]") << QStringList { "a", "b" };
    // A JSON null becomes an empty string, so five entries come back.
    QTest::newRow("two rows") << QByteArray("[\"a\",\"b\",null,\"c\",\"d\"]")
                              << QStringList { "a", "b", "", "c", "d" };
}

void TestResultFlow::colnectDetailRows()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, rows);
    m_server.setBody("/detail/7", reply, "application/json");
    std::unique_ptr<Script> host(colnectHost());
    host->addWebId(QStringLiteral("7"));
    // The list fills only after piece 3 has run on the parsed reply, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(host->getParserList(), rows, kWait);
    QVERIFY(!host->detailFailed());
}

void TestResultFlow::detailEndsWithBlockThenClose()
{
    Script host(nullptr);
    // Seven empty Site pieces let finishParserDetail run without a script effect.
    host.setScript(makeParser({ { "Init", { "" } }, { "Site", { "", "", "", "", "", "", "" } } }));
    host.setTypeOperation(QStringLiteral("Site"));
    QStringList order;
    connect(&host, &Script::blockInterface, this,
            [&](bool on) { order << (on ? QStringLiteral("block") : QStringLiteral("unblock")); });
    connect(&host, &Script::fieldsClose, this, [&] { order << QStringLiteral("close"); });
    // Called directly: the expected order is an unblock and then a close, with no block before
    // them, and Title stored in getPres().
    host.finishParserDetail({ { "Title", "T" }, { "Year", "1990" } });
    QCOMPARE(order, QStringList({ "unblock", "close" }));
    QCOMPARE(host.getPres().values.value("Title"), QStringLiteral("T"));
}

void TestResultFlow::failedDetailsEndOnce_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("import");

    // The body is valid JSON, so only the status makes this reply fail.
    QTest::newRow("HTTP error") << "Colnect" << QByteArray("/detail/500") << false;
    // The server sends 5 bytes fewer than the body, leaving the JSON incomplete.
    QTest::newRow("cut short") << "Colnect" << QByteArray("/detail/cut") << false;
    // Not a server path: the test aims the detail prefix at a port with nothing listening.
    QTest::newRow("refused connection") << "Colnect" << QByteArray("refused") << false;
    // The Amazon reply has unclosed tags, so the XML does not parse.
    QTest::newRow("XML does not parse") << "Amazon" << QByteArray("/amazon") << false;
    QTest::newRow("HTTP error in an import") << "Colnect" << QByteArray("/detail/500") << true;
}

void TestResultFlow::failedDetailsEndOnce()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, path);
    QFETCH(bool, import);
    HttpTestServer::Reply error;
    error.status = 500;
    error.body = "[\"x\",\"y\"]";
    // Every route is registered in every row, so the row's choice of id alone picks which reply is
    // fetched.
    m_server.setReply("/detail/500", error);
    HttpTestServer::Reply cut;
    cut.body = "[\"a\",\"b\",\"c\"]";
    cut.cutShortBy = 5;
    m_server.setReply("/detail/cut", cut);
    m_server.setBody("/amazon", "<r><v>broken");

    std::unique_ptr<Script> host(colnectHost());
    if (import) {
        // Import mode changes how a failed detail ends: one close and no block signals.
        host->setSyncColnect(QStringLiteral("Colnect"), QString(), QString(), QString(), false);
    }
    host->setTypeOperation(operation);
    if (path == "refused") {
        // Listening and closing at once yields a local port that refuses connections.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        host->api()->setRequest(QString(), QString(),
                                QStringLiteral("http://127.0.0.1:%1/detail/").arg(port));
    }
    QSignalSpy block(host.get(), &Script::blockInterface);
    QSignalSpy close(host.get(), &Script::fieldsClose);
    // The refused row also uses id 500, but against the closed port.
    host->addWebId(path == "/detail/cut"   ? QStringLiteral("cut")
                       : path == "/amazon" ? QStringLiteral("1")
                                           : QStringLiteral("500"));
    QTRY_VERIFY_WITH_TIMEOUT(host->detailFailed(), kWait);
    // An extra wait so that a second, duplicate ending would still be counted.
    QTest::qWait(100);
    QCOMPARE(host->getParserList(), QStringList()); // piece 3 never ran
    QVERIFY(host->getPres().values.isEmpty());
    QList<bool> blocks;
    for (const QList<QVariant> &args : block)
        blocks.append(args.at(0).toBool());
    // An import ends with exactly one fieldsClose; an interactive detail ends with one block and
    // one unblock.
    if (import) {
        QCOMPARE(blocks, QList<bool>());
        QCOMPARE(close.count(), 1);
    } else {
        QCOMPARE(blocks, QList<bool>({ true, false }));
        QCOMPARE(close.count(), 0);
    }
}

void TestResultFlow::linksFillAllPlacesAtOnce()
{
    Script host(nullptr);
    // The percent sequence in the section name passes through getLinks unchanged.
    host.setScript(makeParser({ { "Init", { "" } }, { "A%2B", { "", "", "" } } }));
    host.setNameAndCode(QStringLiteral("n"), QString(), QStringLiteral("A%2B"), QStringLiteral("C"),
                        QStringLiteral("English"));
    host.api()->setRequest(QString(), QStringLiteral("http://h/item/"));
    // Records 55 as the current id, used when getLinks is given no id.
    host.getDetailData(QStringLiteral("55"));
    // Format traced: code "A%2B", category "(C)", language "(English)", then the item prefix plus
    // id 9.
    QCOMPARE(host.getLinks(QStringLiteral("9")),
             QStringLiteral("A%2B(C)(English):http://h/item/9"));
    QCOMPARE(host.getLinks(QString()), QStringLiteral("A%2B(C)(English):http://h/item/55"));
}

void TestResultFlow::declarations()
{
    Script host(nullptr);
    // Assigning null to detailData keeps the earlier {a: 1}, and its value is read back as the
    // string "1".
    host.setScript(makeParser(
        { { "Init",
            { "ROdozo.setParserLang({ Deutsch: 'de', English: 'en' }, { English: 'en', X: 'x' });"
              " ROdozo.detailData = { a: 1 }; ROdozo.detailData = null;"
              " ROdozo.setParserList([JSON.stringify(ROdozo.detailData)]);",
              "ROdozo.setParserLang({ Deutsch: 'de' }, { English: 'en' })" } } }));
    QCOMPARE(host.getParserLang(), QStringList({ "Deutsch", "English" }));
    QCOMPARE(host.getParserList(), QStringList({ "{\"a\":\"1\"}" }));
    // Runs piece 1 of Init; the expected list shows the second call to setParserLang changes the
    // order of languages.
    host.callScript(0, 1);
    QCOMPARE(host.getParserLang(), QStringList({ "English", "Deutsch" }));
}

void TestResultFlow::everyInterfaceNameIsReachable()
{
    const QStringList names {
        // signals
        "searchResult",
        "blockInterface",
        "statusMes",
        "progress",
        "decimalSpacesChanged",
        "fieldsClose",
        "messageSuccessful",
        "finishParserFieldColnect",
        "error",
        "checkLinks",
        // properties
        "searchName",
        "searchCode",
        "catName",
        "catNameAmazon",
        "langCodeColnect",
        "langCodeAmazon",
        "langCode",
        "rowsData",
        "resImage",
        "operation",
        "responseGroup",
        "searchIndex",
        "service",
        "timestamp",
        "version",
        "signature",
        "idType",
        "itemId",
        "login",
        "typeCollect",
        "detailData",
        "listFields",
        "extraKeys",
        "requestDetail",
        // slots
        "setFieldsColnect",
        "setTypeOperation",
        "setLang",
        "abort",
        "onFinishedSearchRec",
        "onSyncColnect",
        "parseAndAddF",
        "imreplyFinished",
        "imreplyFinished2",
        "finishParserCommon",
        "finishParserDetail",
        "onFieldsColnect",
        // invokable methods
        "cryptoHMacSHA256",
        "utf16ToString",
        "setParserLangColnect",
        "setParserLangAmazon",
        "setParserLang",
        "setParserList",
        "setParserIndex",
        "setParserListColnect",
        "setParserListAmazon",
        "setRequest",
        "setRequestAmazonCommon",
        "setRequestAmazonDetail",
        "setFields",
        "setSearchResult",
        "toBase64",
        "setParserSel",
        "setFieldsSetTmp",
        "setReg",
        "getHtmlPage",
        "setCountry",
        "setTheme",
        "setDescription",
        "setWatermark",
        "setFieldsRequest",
        "scriptLog",
    };
    Script host(nullptr);
    // Builds a JavaScript array of the names, collects those absent from ROdozo, and reports them,
    // or ['all'] when none are missing.
    QString check = QStringLiteral("var missing = []; [");
    for (const QString &name : names)
        check += QLatin1Char('\'') + name + QStringLiteral("',");
    check += QStringLiteral("].forEach(function (n) { if (!(n in ROdozo)) missing.push(n); });"
                            " ROdozo.setParserList(missing.length ? missing : ['all']);");
    host.setScript(makeParser({ { "Init", { check } } }));
    QCOMPARE(host.getParserList(), QStringList({ "all" }));
    // A newly exposed name that is not added to this list makes the sizes differ.
    QCOMPARE(host.interfaceNames().size(), names.size());
}

void TestResultFlow::replySlotsFromPiecesDoNothing()
{
    Script host(m_data, nullptr);
    WebLogCapture log;
    host.setScript(makeParser(
        { { "Init",
            { "ROdozo.parseAndAddF()", "ROdozo.imreplyFinished(null)",
              "ROdozo.onFinishedSearchRec(42)", "ROdozo.setParserList(['alive'])" } } }));
    // Piece 0 already ran in setScript; these run pieces 1 to 3, and each call returns true even
    // when the slot refuses.
    QVERIFY(host.callScript(0, 1));
    QVERIFY(host.callScript(0, 2));
    QVERIFY(host.callScript(0, 3));
    QCOMPARE(log.count(QStringLiteral("Script error:")), 1); // the call without argument
    QCOMPARE(log.count(QStringLiteral("not callable from a script")), 2);
    // The last piece still runs, so the refused calls did not stop the script.
    QCOMPARE(host.getParserList(), QStringList({ "alive" }));
}

void TestResultFlow::imagePixmaps_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("requests");

    // The same PNG inlined, to check that a data URL never reaches the server.
    const QString png = QString::fromLatin1(testPng().toBase64());
    QTest::newRow("png") << m_server.url("/pic.png").toString() << true << 1;
    // The server never answers; with the 500 ms wait set in imagePixmaps, the request gives up and
    // yields a null pixmap.
    QTest::newRow("stall") << m_server.url("/stall").toString() << false << 1;
    QTest::newRow("missing") << m_server.url("/none.png").toString() << false << 1;
    QTest::newRow("data picture") << "data:image/png;base64," + png << true << 0;
    // The file exists (it is written in imagePixmaps), so only the file scheme can explain the
    // rejection.
    QTest::newRow("local file") << "file://" + m_home.filePath("local.png") << false << 0;
    // The header is rewritten in imagePixmaps to claim huge dimensions; the image is fetched once
    // but not accepted.
    QTest::newRow("huge header") << m_server.url("/huge.png").toString() << false << 1;
}

void TestResultFlow::imagePixmaps()
{
    QFETCH(QString, url);
    QFETCH(bool, found);
    QFETCH(int, requests);
    WebLimits::imageWaitMs = 500;
    HttpTestServer::Reply stall;
    stall.stall = true;
    m_server.setReply("/stall", stall);
    QVERIFY(TestSupport::writeFile(m_home.filePath("local.png"), testPng()));
    // A PNG header that claims 100,000 x 100,000 pixels.
    QByteArray huge = testPng();
    // PNG width and height sit as big-endian 32-bit values at bytes 16 to 23; 0x000186a0 is
    // 100,000.
    huge.replace(16, 8, QByteArray::fromHex("000186a0000186a0"));
    m_server.setBody("/huge.png", huge, "image/png");
    const QPixmap pixmap = Script::getImagePixmap(url);
    QCOMPARE(!pixmap.isNull(), found);
    if (found)
        QCOMPARE(pixmap.size(), QSize(4, 3));
    // data: and file: URLs must make no request at all.
    QCOMPARE(m_server.requests().size(), requests);
}

void TestResultFlow::helpers()
{
    // Expected steps: up to 100 gives 0, 101 to 1000 gives 1, and 1001 gives 2.
    QCOMPARE(calcDecimalSpaces(100), 0);
    QCOMPARE(calcDecimalSpaces(101), 1);
    QCOMPARE(calcDecimalSpaces(1000), 1);
    QCOMPARE(calcDecimalSpaces(1001), 2);
    const QString xml = QStringLiteral("<r><t>x</t><u/><t>y</t><t>z<b/></t><t>w</t></r>");
    // The expectation leaves out z, whose element holds a child element, and w, which follows it.
    QCOMPARE(Script::parserXml(xml, QStringLiteral("t")), QStringList({ "x", "y" }));
}

KN_WEB_TEST_MAIN(TestResultFlow)
#include "tst_resultflow.moc"
