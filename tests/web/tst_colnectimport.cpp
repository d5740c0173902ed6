/*
 * Drives the Colnect import and search paths of Script against an in-process HttpTestServer. The
 * parser built by makeParser sets the list, item and detail URLs and turns each detail row into a
 * Title. Most tests build their own Script, start a sync or a search, and watch its signals
 * through QSignalSpy or lambdas on blockInterface, then read lastRunCounts for the totals. Server
 * replies can be set per path to fail, stall, be cut short or be held until released, and
 * WebLimits shortens the waits. cleanup resets those limits, the request log and the server
 * connections, so each row starts fresh.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "httptestserver.h"
#include "parserfixtures.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "scriptapi.h"
#include "testsupport.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QSignalSpy>
#include <QTimer>

// Upper bound for every QTRY wait below; the 30 s base goes through TestSupport::eventWait rather
// than being used directly.
const int kWait = TestSupport::eventWait(30000);

// Import and sync of a Colnect collection against the local server: the
// list reply, the item-by-item fetch with progress, abort and failures, the
// key of stored links, the field list and the language table.
class TestColnectImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_data; }
    void cleanup();
    void typeCollect_data();
    void typeCollect();
    void listReplies_data();
    void listReplies();
    void failedListsRunNothing_data();
    void failedListsRunNothing();
    void progressOfTheRemainingIds();
    void decimalPlaces_data();
    void decimalPlaces();
    void abortDuringAnItem_data();
    void abortDuringAnItem();
    void lateReplyIsDropped();
    void failedDetailEndsItsWaitAtOnce_data();
    void failedDetailEndsItsWaitAtOnce();
    void linkKeys_data();
    void linkKeys();
    void fieldList_data();
    void fieldList();
    void tables();

private:
    // A Colnect host: the list at "/list", items at "/item/<id>", details at
    // "/detail/<id>" whose row becomes the title, the field list at
    // "/fields". Piece 2 reports that it ran.
    Script *colnectHost();
    // Starts a sync (import) or a search (not) whose list is "/list".
    void startList(Script *host, bool import);

    TestSupport::KnHome m_home;
    // Shared by every test; later tests rely on the detail bodies set in initTestCase, so replies
    // set on a path outlive the test that set them.
    HttpTestServer m_server;
    CAppSettings *m_settings = nullptr;
    // Created without a parent, unlike m_settings which is parented to the test object, so
    // cleanupTestCase deletes it.
    CDataFile *m_data = nullptr;
};

// Bodies for /detail/1 to /detail/20 are JSON arrays holding the id as a string. For example,
// /detail/7 answers ["7"], so the Title built by piece 3 becomes "T7". Tests that need another
// detail reply override one path.
void TestColnectImport::initTestCase()
{
    QVERIFY(m_server.start());
    m_settings = new CAppSettings(this);
    m_data = new CDataFile(nullptr, m_settings, false);
    for (int id = 1; id <= 20; ++id)
        m_server.setBody("/detail/" + QByteArray::number(id),
                         "[\"" + QByteArray::number(id) + "\"]", "application/json");
}

void TestColnectImport::cleanup()
{
    // Tests lower listWaitMs and importItemWaitMs; resetting keeps a short limit from leaking into
    // the next test.
    WebLimits::reset();
    // The m_server.count() checks assume the log holds only this test's requests.
    m_server.clearRequests();
    // Lambdas connected to requestReceived capture the finished test's locals by reference;
    // dropping them keeps a later request from calling into a dead stack frame.
    m_server.disconnect(this);
}

Script *TestColnectImport::colnectHost()
{
    // Parented to the test object; callers wrap it in unique_ptr so it is deleted at the end of
    // each test rather than with the test object.
    auto *host = new Script(m_data, this);
    const QString origin = m_server.origin();
    // Colnect pieces by index: 1 requests the list; 2 splits ROdozo.resImage on commas into ids
    // and reports them as the search result; 3 sets the fields with Title as 'T' plus the first
    // row value; 4 requests the field list; 5 sets the list, item and detail URLs; 7 appends
    // 'Extra' to listFields.
    host->setScript(makeParser(
        { { "Init", { "" } },
          { "Colnect",
            { "", QStringLiteral("ROdozo.setRequest('%1/list')").arg(origin),
              "ROdozo.setParserList(['piece 2']); var ids = ROdozo.resImage.split(',');"
              " ROdozo.setSearchResult(ids, ids, ids);",
              "ROdozo.setFields({ Title: 'T' + ROdozo.rowsData[0], Country: 'C', Themes: 'T' },"
              " '', '')",
              QStringLiteral("ROdozo.setFieldsRequest('%1/fields')").arg(origin),
              QStringLiteral("ROdozo.setRequest('%1/list', '%1/item/', '%1/detail/')").arg(origin),
              "", "ROdozo.listFields = ROdozo.listFields.concat(['Extra'])" } } }));
    return host;
}

void TestColnectImport::startList(Script *host, bool import)
{
    // A sync carries the user "me" and wish list false, so its typeCollect is "collection"; a
    // search passes the name "x" and an empty code.
    if (import)
        host->setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("Cat"),
                             QStringLiteral("English"), QStringLiteral("me"), false);
    else
        host->setNameAndCode(QStringLiteral("x"), QString(), QStringLiteral("Colnect"),
                             QStringLiteral("Cat"), QStringLiteral("English"));
}

void TestColnectImport::typeCollect_data()
{
    QTest::addColumn<bool>("wishList");
    QTest::addColumn<QString>("type");
    QTest::newRow("wish list") << true << "wish_list";
    QTest::newRow("collection") << false << "collection";
}

void TestColnectImport::typeCollect()
{
    QFETCH(bool, wishList);
    QFETCH(QString, type);
    // No server is needed. The parser list read back at the end shows that piece 5 ran with
    // typeCollect and the login already set by setSyncColnect.
    Script host(m_data, nullptr);
    host.setScript(
        makeParser({ { "Colnect",
                       { "", "", "", "", "",
                         "ROdozo.setParserList([ROdozo.typeCollect, ROdozo.login])" } } }));
    host.setSyncColnect(QStringLiteral("Colnect"), QStringLiteral("Cat"), QStringLiteral("English"),
                        QStringLiteral("me"), wishList);
    QCOMPARE(host.typeCollect(), type);
    QCOMPARE(host.getParserList(), QStringList({ type, "me" }));
    // After the call the import stays flagged as running, with the operation named after the
    // parser entry.
    QVERIFY(host.importRunning());
    QCOMPARE(host.operationName(), QStringLiteral("Colnect"));
}

void TestColnectImport::listReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("import");
    QTest::addColumn<QStringList>("errors");

    // Only a sync reports errors. An empty JSON list reads as "List is empty", while each other
    // unusable reply here, an empty body included, reads as "Wrong login".
    QTest::newRow("empty list in a sync")
        << QByteArray("[]") << true << QStringList { "List is empty" };
    QTest::newRow("no such user in a sync")
        << QByteArray("No such user") << true << QStringList { "Wrong login" };
    QTest::newRow("unknown virerezuz in a sync")
        << QByteArray("Virerezuz Not Found") << true << QStringList { "Wrong login" };
    QTest::newRow("empty reply in a sync") << QByteArray() << true << QStringList { "Wrong login" };
    // A search gets the same "Not found" status and empty result but no error.
    QTest::newRow("empty list in a search") << QByteArray("[]") << false << QStringList();
    QTest::newRow("no such user in a search")
        << QByteArray("No such user") << false << QStringList();
}

void TestColnectImport::listReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, import);
    QFETCH(QStringList, errors);
    m_server.setBody("/list", body, "text/plain");
    std::unique_ptr<Script> host(colnectHost());
    QSignalSpy results(host.get(), &Script::searchResult);
    QSignalSpy statuses(host.get(), &Script::statusMes);
    QSignalSpy errorSpy(host.get(), &Script::error);
    QSignalSpy links(host.get(), &Script::checkLinks);
    startList(host.get(), import);
    // The other spies are read right after this wait, so they must already have fired when the
    // single status arrives.
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, kWait);
    QCOMPARE(statuses.first().at(0).toString(), QStringLiteral("Not found"));
    QCOMPARE(results.count(), 1);
    // All three lists of the one searchResult are empty.
    for (int i = 0; i < 3; ++i)
        QVERIFY(results.first().at(i).toStringList().isEmpty());
    QStringList got;
    for (const QList<QVariant> &args : errorSpy)
        got.append(args.at(0).toString());
    QCOMPARE(got, errors);
    QCOMPARE(links.count(), 0);
    // Piece 2 adds "piece 2" to the parser list only when it runs, so its absence shows the reply
    // was never split into ids.
    QVERIFY(!host->getParserList().contains(QStringLiteral("piece 2")));
}

void TestColnectImport::failedListsRunNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cutShortBy");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<bool>("import");

    // Three ways a list fetch can fail: an HTTP error, a body cut short by 4 bytes, and a reply
    // that never comes within listWaitMs.
    QTest::newRow("server error") << 500 << 0 << false << true;
    QTest::newRow("cut mid-body") << 200 << 4 << false << true;
    QTest::newRow("stalled past the limit") << 200 << 0 << true << true;
    QTest::newRow("server error in a search") << 500 << 0 << false << false;
}

void TestColnectImport::failedListsRunNothing()
{
    QFETCH(int, status);
    QFETCH(int, cutShortBy);
    QFETCH(bool, stall);
    QFETCH(bool, import);
    // Shortens the list wait so the stalled row fails after half a second.
    WebLimits::listWaitMs = 500;
    HttpTestServer::Reply reply;
    reply.status = status;
    reply.cutShortBy = cutShortBy;
    reply.stall = stall;
    // A well-formed list of eight ids, so any failure seen comes from the transport rather than
    // the content.
    reply.body = "1,2,3,4,5,6,7,8";
    m_server.setReply("/list", reply);
    std::unique_ptr<Script> host(colnectHost());
    QSignalSpy statuses(host.get(), &Script::statusMes);
    QSignalSpy errorSpy(host.get(), &Script::error);
    QSignalSpy links(host.get(), &Script::checkLinks);
    startList(host.get(), import);
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, kWait);
    QCOMPARE(statuses.first().at(0).toString(), QStringLiteral("The request failed"));
    // As in listReplies, only a sync raises an error, and its text matches the status.
    QCOMPARE(errorSpy.count(), import ? 1 : 0);
    if (import)
        QCOMPARE(errorSpy.first().at(0).toString(), QStringLiteral("The request failed"));
    QCOMPARE(links.count(), 0);
    QVERIFY(!host->getParserList().contains(QStringLiteral("piece 2")));
}

void TestColnectImport::progressOfTheRemainingIds()
{
    QByteArrayList twenty;
    for (int id = 1; id <= 20; ++id)
        twenty.append(QByteArray::number(id));
    m_server.setBody("/list", twenty.join(','), "text/plain");
    std::unique_ptr<Script> host(colnectHost());
    QSignalSpy links(host.get(), &Script::checkLinks);
    startList(host.get(), true);
    // The list reply turns into a single checkLinks offering all twenty ids.
    QTRY_COMPARE_WITH_TIMEOUT(links.count(), 1, kWait);
    QCOMPARE(links.first().at(0).toStringList().size(), 20);

    QSignalSpy progress(host.get(), &Script::progress);
    QSignalSpy decimals(host.get(), &Script::decimalSpacesChanged);
    QSignalSpy done(host.get(), &Script::messageSuccessful);
    QStringList titles, itemLinks;
    // blockInterface(false) marks the end of an item, so the values read at that moment are that
    // item's fields.
    connect(host.get(), &Script::blockInterface, this, [&](bool on) {
        if (on)
            return;
        titles.append(host->getPres().values.value(QStringLiteral("Title")));
        itemLinks.append(host->getPres().values.value(QStringLiteral("Links")));
    });
    // The dialog holds the first fifteen.
    host->setCheckedLink({ "16", "17", "18", "19", "20" });
    // setCheckedLink returns only after the whole run, so every spy here already holds the
    // complete record.
    QList<QPair<double, QString>> got;
    for (const QList<QVariant> &args : progress)
        got.append({ args.at(0).toDouble(), args.at(1).toString() });
    // Progress counts over all twenty ids. The fifteen kept by the dialog come first, so the run
    // starts at 15/20 = 75, each fetched item adds 100/20 = 5, and it ends at 20/20 = 100.
    const QList<QPair<double, QString>> expected {
        { 75, "15/20" }, { 80, "16/20" }, { 85, "17/20" },
        { 90, "18/20" }, { 95, "19/20" }, { 100, "20/20" },
    };
    QCOMPARE(got, expected);
    // Twenty ids need no decimal places, and the count is announced once per run.
    QCOMPARE(decimals.count(), 1);
    QCOMPARE(decimals.first().at(0).toInt(), 0);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toString(), QStringLiteral("Synchronization was successful"));
    QCOMPARE(titles, QStringList({ "T16", "T17", "T18", "T19", "T20" }));
    // Stored links take the form Colnect(category)(language): followed by the item URL from piece
    // 5.
    QCOMPARE(itemLinks.last(),
             QStringLiteral("Colnect(Cat)(English):") + m_server.origin()
                 + QStringLiteral("/item/20"));
    // Only the five checked items are counted, and each was added.
    const ColnectRunCounts counts = host->lastRunCounts();
    QCOMPARE(counts.total, 5);
    QCOMPARE(counts.added, 5);
    QCOMPARE(counts.failed + counts.timedOut + counts.aborted, 0);
    QVERIFY(!counts.stoppedByAbort);
}

void TestColnectImport::decimalPlaces_data()
{
    QTest::addColumn<int>("ids");
    QTest::addColumn<int>("places");
    // Decimal places of the progress figure grow with the number of ids: 0 for 100, 1 for 150 and
    // 2 for 1001.
    QTest::newRow("100 ids") << 100 << 0;
    QTest::newRow("150 ids") << 150 << 1;
    QTest::newRow("1001 ids") << 1001 << 2;
}

void TestColnectImport::decimalPlaces()
{
    QFETCH(int, ids);
    QFETCH(int, places);
    std::unique_ptr<Script> host(colnectHost());
    QSignalSpy decimals(host.get(), &Script::decimalSpacesChanged);
    QSignalSpy progress(host.get(), &Script::progress);
    QSignalSpy done(host.get(), &Script::messageSuccessful);
    QStringList list;
    // Ids start at 1000; since nothing is requested for them, they need no detail reply.
    for (int i = 0; i < ids; ++i)
        list.append(QString::number(i + 1000));
    // Aborted before it starts: nothing is requested, the end still comes.
    host->abort();
    host->setCheckedLink(list);
    QCOMPARE(decimals.count(), 1);
    QCOMPARE(decimals.first().at(0).toInt(), places);
    QCOMPARE(m_server.requests().size(), 0);
    // Progress still runs to N/N, for example 150/150, and every id counts as aborted.
    QCOMPARE(progress.last().at(1).toString(), QStringLiteral("%1/%1").arg(ids));
    QCOMPARE(done.count(), 1);
    QCOMPARE(host->lastRunCounts().aborted, ids);
}

void TestColnectImport::abortDuringAnItem_data()
{
    QTest::addColumn<bool>("thirdStalls");
    QTest::newRow("third item finishes") << false;
    QTest::newRow("third item times out") << true;
}

void TestColnectImport::abortDuringAnItem()
{
    QFETCH(bool, thirdStalls);
    HttpTestServer::Reply third;
    third.body = "[\"3\"]";
    // hold keeps the reply back. Nothing releases it in this test, so in the stalled row only
    // importItemWaitMs ends item 3.
    third.hold = thirdStalls;
    m_server.setReply("/detail/3", third);
    if (thirdStalls)
        WebLimits::importItemWaitMs = 500;
    std::unique_ptr<Script> host(colnectHost());
    startList(host.get(), true); // the list itself is not answered here
    connect(&m_server, &HttpTestServer::requestReceived, this, [&](const QByteArray &path) {
        if (path == "/detail/3")
            host->abort(); // the dialog's Abort while the third item waits
    });
    QSignalSpy progress(host.get(), &Script::progress);
    QSignalSpy done(host.get(), &Script::messageSuccessful);
    int added = 0;
    connect(host.get(), &Script::blockInterface, this, [&](bool on) { added += on ? 0 : 1; });
    host->setCheckedLink({ "1", "2", "3", "4", "5" });
    // Item 3 was requested once, and the abort stopped items 4 and 5 from being requested at all.
    QCOMPARE(m_server.count("/detail/3"), 1);
    QCOMPARE(m_server.count("/detail/4"), 0);
    QCOMPARE(m_server.count("/detail/5"), 0);
    // Progress still reaches 5/5 = 100 although two items were never fetched.
    QCOMPARE(progress.last().at(0).toDouble(), 100.0);
    QCOMPARE(progress.last().at(1).toString(), QStringLiteral("5/5"));
    QCOMPARE(done.count(), 1);
    QVERIFY2(done.first().at(0).toString().contains(QLatin1String("aborted")),
             qPrintable(done.first().at(0).toString()));
    const ColnectRunCounts counts = host->lastRunCounts();
    QVERIFY(counts.stoppedByAbort);
    // Items 4 and 5 count as aborted. Item 3 is added when its reply finishes and counted as timed
    // out when it stalls, so added is 3 or 2.
    QCOMPARE(counts.aborted, 2);
    QCOMPARE(counts.added, thirdStalls ? 2 : 3);
    QCOMPARE(counts.timedOut, thirdStalls ? 1 : 0);
    // Each added item emits exactly one blockInterface(false).
    QCOMPARE(added, counts.added);
}

void TestColnectImport::lateReplyIsDropped()
{
    // Item 1's held reply is released only once item 2 is asked for, so item 1 must first time out
    // after these two seconds.
    WebLimits::importItemWaitMs = 2000;
    HttpTestServer::Reply first;
    first.body = "[\"1\"]";
    first.hold = true;
    m_server.setReply("/detail/1", first);
    HttpTestServer::Reply second;
    second.body = "[\"2\"]";
    second.hold = true;
    m_server.setReply("/detail/2", second);
    // Item 1 answers only once item 2 has been asked for, item 2 right after.
    connect(&m_server, &HttpTestServer::requestReceived, this, [&](const QByteArray &path) {
        if (path != "/detail/2")
            return;
        // After the server has put the request it is reporting on hold.
        QTimer::singleShot(0, this, [this] {
            m_server.release("/detail/1");
            m_server.release("/detail/2");
        });
    });
    std::unique_ptr<Script> host(colnectHost());
    startList(host.get(), true);
    QList<QMap<QString, QString>> results;
    connect(host.get(), &Script::blockInterface, this, [&](bool on) {
        if (!on)
            results.append(host->getPres().values);
    });
    QSignalSpy done(host.get(), &Script::messageSuccessful);
    // Item 1 ends by timeout, then item 2 is requested and released together with item 1's late
    // reply.
    host->setCheckedLink({ "1", "2" });
    // Exactly one result, and it is item 2's, so item 1's late reply neither added a result nor
    // overwrote item 2's.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().value(QStringLiteral("Title")), QStringLiteral("T2"));
    QCOMPARE(results.first().value(QStringLiteral("Links")),
             QStringLiteral("Colnect(Cat)(English):") + m_server.origin()
                 + QStringLiteral("/item/2"));
    const ColnectRunCounts counts = host->lastRunCounts();
    QCOMPARE(counts.timedOut, 1);
    QCOMPARE(counts.added, 1);
    QVERIFY(done.first().at(0).toString().contains(QLatin1String("1 timed out")));
    // Nothing arrives for item 1 afterwards either.
    QTest::qWait(200);
    QCOMPARE(results.size(), 1);
}

void TestColnectImport::failedDetailEndsItsWaitAtOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cutShortBy");
    QTest::newRow("server error") << 500 << 0;
    QTest::newRow("cut short") << 200 << 3;
}

void TestColnectImport::failedDetailEndsItsWaitAtOnce()
{
    QFETCH(int, status);
    QFETCH(int, cutShortBy);
    // Long enough that a wait left to run out would count as timed out.
    WebLimits::importItemWaitMs = 60000;
    HttpTestServer::Reply reply;
    reply.status = status;
    reply.cutShortBy = cutShortBy;
    reply.body = "[\"bad\",\"row\"]";
    // Only this failing reply serves id "bad", while id 4 uses the shared body from initTestCase.
    m_server.setReply("/detail/bad", reply);
    std::unique_ptr<Script> host(colnectHost());
    startList(host.get(), true);
    int added = 0;
    connect(host.get(), &Script::blockInterface, this, [&](bool on) { added += on ? 0 : 1; });
    QSignalSpy done(host.get(), &Script::messageSuccessful);
    // The failure ends item "bad" at once, so setCheckedLink returns without the 60 s wait, and
    // item 4 is then fetched and added.
    host->setCheckedLink({ "bad", "4" });
    const ColnectRunCounts counts = host->lastRunCounts();
    QCOMPARE(counts.failed, 1);
    // A failed item is counted as failed only, never also as timed out.
    QCOMPARE(counts.timedOut, 0);
    QCOMPARE(counts.added, 1);
    QCOMPARE(added, 1);
    QVERIFY(done.first().at(0).toString().contains(QLatin1String("1 failed")));
}

void TestColnectImport::linkKeys_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("key");

    const QString site = QStringLiteral("https://colnect.test");
    // In these rows the key is the leading digits of the item segment after /<lang>/<category
    // code>/, for example 123456 from 123456-Name. An https link matches, while an http link
    // matches only with the fallback.
    QTest::newRow("https") << site << "Coins"
                           << "https://colnect.test/en/coins/coin/123456-Name" << true << "123456";
    QTest::newRow("http with the fallback")
        << site << "Coins"
        << "http://colnect.test/en/coins/coin/123456-Name" << true << "123456";
    QTest::newRow("http without the fallback")
        << site << "Coins"
        << "http://colnect.test/en/coins/coin/123456-Name" << false << "";
    // The stored form's Colnect(...)(...): prefix is accepted, and a language path other than en
    // matches too.
    QTest::newRow("stored link form")
        << site << "Coins"
        << "Colnect(Coins)(Deutsch):https://colnect.test/de/coins/coin/77-X" << true << "77";
    // The category code comes from the Init table, where Coins maps to "coins", so a stamps path
    // yields no key.
    QTest::newRow("another category")
        << site << "Coins"
        << "https://colnect.test/en/stamps/stamp/123456-Name" << true << "";
    QTest::newRow("no digits") << site << "Coins"
                               << "https://colnect.test/en/coins/coin/Name" << true << "";
    // Dots in the host are matched literally, not as any character.
    QTest::newRow("dot of the host replaced")
        << site << "Coins"
        << "https://colnectXtest/en/coins/coin/123456-Name" << true << "";
    // The host in the link must end where the base's host ends.
    QTest::newRow("longer host") << site << "Coins"
                                 << "https://colnect.test.example/en/coins/coin/1-N" << true << "";
    // An http base with a port still matches an https link on the same host and port.
    QTest::newRow("host with a port") << "http://127.0.0.1:8080"
                                      << "Coins"
                                      << "https://127.0.0.1:8080/en/coins/coin/5-N" << true << "5";
    QTest::newRow("dots of an address replaced")
        << "http://127.0.0.1:8080"
        << "Coins"
        << "https://127a0a0a1:8080/en/coins/coin/5-N" << true << "";
    // Odd maps to "c.ins", and its dot is matched literally as well.
    QTest::newRow("category code with a dot")
        << site << "Odd"
        << "https://colnect.test/en/c.ins/c.in/9-N" << true << "9";
    QTest::newRow("dot of the category code replaced")
        << site << "Odd"
        << "https://colnect.test/en/cXins/cXin/9-N" << true << "";
    QTest::newRow("empty link") << site << "Coins"
                                << "" << true << "";
}

void TestColnectImport::linkKeys()
{
    QFETCH(QString, base);
    QFETCH(QString, category);
    QFETCH(QString, link);
    QFETCH(bool, fallback);
    QFETCH(QString, key);
    Script host(m_data, nullptr);
    // Init piece 0 fills the category table that maps names to path codes.
    host.setScript(makeParser(
        { { "Init", { "ROdozo.setParserListColnect({ Coins: 'coins', Odd: 'c.ins' })" } } }));
    host.setColnectBaseUrl(base);
    host.setFieldsColnect(category);
    // When fallback is true the one-argument call must agree, so for these rows the default
    // behaves like fallback true.
    QCOMPARE(host.keyColnectLinks(link, fallback), key);
    if (fallback)
        QCOMPARE(host.keyColnectLinks(link), key);
}

void TestColnectImport::fieldList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("fields"); // empty: nothing announced

    // Four fields as a JSON array; piece 7 appends "Extra" after the reply is taken.
    const QByteArray four = "[\"ID\",\"Name\",\"Name En\",\"Country\"]";
    // Deutsch removes "Name En", while English and an empty language keep it.
    QTest::newRow("Deutsch drops Name En")
        << 200 << four << "Deutsch" << QStringList { "ID", "Name", "Country", "Extra" };
    QTest::newRow("English keeps it")
        << 200 << four << "English" << QStringList { "ID", "Name", "Name En", "Country", "Extra" };
    QTest::newRow("no language keeps it")
        << 200 << four << "" << QStringList { "ID", "Name", "Name En", "Country", "Extra" };
    // A one-element reply or an HTTP error leaves listFields empty and emits no
    // finishParserFieldColnect.
    QTest::newRow("short reply") << 200 << QByteArray("[1]") << "Deutsch" << QStringList();
    QTest::newRow("error page") << 500 << four << "Deutsch" << QStringList();
}

void TestColnectImport::fieldList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, language);
    QFETCH(QStringList, fields);
    HttpTestServer::Reply reply;
    reply.status = status;
    reply.body = body;
    m_server.setReply("/fields", reply);
    std::unique_ptr<Script> host(colnectHost());
    host->setLang(language);
    // The wait is on the onFieldsColnect log entry rather than the finished signal, because the
    // failing rows never emit that signal.
    WebLogCapture log;
    QSignalSpy finished(host.get(), &Script::finishParserFieldColnect);
    // Setting the category sends the field request of piece 4 to /fields.
    host->setFieldsColnect(QStringLiteral("Coins"));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("onFieldsColnect")) == 1, kWait);
    QCOMPARE(finished.count(), fields.isEmpty() ? 0 : 1);
    QCOMPARE(host->listFields(), fields);
    // The selection starts with NEW_SCRIPT; and ends with a separator, for example
    // NEW_SCRIPT;ID;Name;Country;Extra; for Deutsch.
    if (!fields.isEmpty())
        QCOMPARE(host->selection(), QStringLiteral("NEW_SCRIPT;") + fields.join(';') + ';');
}

void TestColnectImport::tables()
{
    // No data file, since the tables need only the parser.
    Script host(nullptr);
    host.setScript(makeParser(
        { { "Init",
            { "ROdozo.setParserLangColnect({ English: 'en' }, { Deutsch: 'de', English: 'en' });"
              " ROdozo.setParserListColnect({ Stamps: 'stamps', Coins: 'coins' });",
              "ROdozo.setParserLangColnect(null, { Francais: 'fr' });"
              " ROdozo.setParserListColnect({ Banknotes: 'banknotes' });" } } }));
    // Language names come from the first map, then the second, each map's keys sorted, so English
    // appears twice. Category names also come out sorted, with Coins before Stamps.
    QCOMPARE(host.getParserLang(), QStringList({ "English", "Deutsch", "English" }));
    QCOMPARE(host.getParserIndex(), QStringList({ "Coins", "Stamps" }));
    // Running piece 1 replaces both lists: the null first map adds no names, and the new category
    // table replaces the old one.
    host.callScript(0, 1);
    QCOMPARE(host.getParserLang(), QStringList({ "Francais" }));
    QCOMPARE(host.getParserIndex(), QStringList({ "Banknotes" }));
    // Codes of earlier language calls stay; a name never declared has none.
    host.setLang(QStringLiteral("Deutsch"));
    QCOMPARE(host.langCodeColnect(), QStringLiteral("de"));
    host.setLang(QStringLiteral("Klingon"));
    QCOMPARE(host.langCodeColnect(), QString());
}

KN_WEB_TEST_MAIN(TestColnectImport)
#include "tst_colnectimport.moc"
