/*
 * Tests the request-signing helpers of Script and how it turns a product detail reply and a review
 * page into stored values, against a local HTTP test server. initTestCase registers every server
 * route once, and cleanup resets WebLimits and the server's request log after each test, so each
 * test sees the default limits and counts only its own requests. Most tests build their Script
 * through amazonHost, whose pieces point the detail request at the server and set the rating
 * patterns. Data-driven tests pair each foo_data row table with the foo function that fetches it.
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

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>

using Values = QMap<QString, QString>;
// Registers the map type so QTest::addColumn and QFETCH can carry it as a column in
// detailResult_data.
Q_DECLARE_METATYPE(Values)

const int kWait = TestSupport::eventWait(30000);

namespace {

// The bytes behind an escaped Base64 text.
QByteArray unescaped(QString text)
{
    // Reverses the three escapes that Script applies to '+', '=' and '/', so fromBase64 sees plain
    // Base64. For example, "%2B%2F8%3D" becomes "+/8=", which decodes to the two bytes 0xfb 0xff.
    text.replace(QLatin1String("%2B"), QLatin1String("+"));
    text.replace(QLatin1String("%3D"), QLatin1String("="));
    text.replace(QLatin1String("%2F"), QLatin1String("/"));
    return QByteArray::fromBase64(text.toLatin1());
}

} // namespace

// The values and signing functions of signed product requests, the detail
// request, the detail result and the rating read from a review page.
class TestAmazon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // m_data has no parent, so it is deleted here; m_settings is parented to the test object and
    // goes with it.
    void cleanupTestCase() { delete m_data; }
    // Runs after every test function, so limits changed by ratings and
    // backtrackingRatingPatternEndsInTime do not leak into later tests, and request counts start
    // at zero.
    void cleanup();
    void timestamps_data();
    void timestamps();
    void hmac_data();
    void hmac();
    void base64OfHex_data();
    void base64OfHex();
    void scriptProperties();
    void detailResult_data();
    void detailResult();
    void ratings_data();
    void ratings();
    void backtrackingRatingPatternEndsInTime();
    void bookLookUp();
    void languageTables();
    void noSecretInTheLog();

private:
    // An Amazon host; piece 4 of "Amazon" is piece4, "Other" piece 0 sets the
    // rating patterns and reports that it ran.
    Script *amazonHost(const QString &category, const QString &piece4 = QString());

    // Declared before m_server and the data objects, so it is constructed first and destroyed
    // last.
    TestSupport::KnHome m_home;
    HttpTestServer m_server;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_data = nullptr;
};

void TestAmazon::initTestCase()
{
    // Every route below needs the running server's origin, so the case stops here if the server
    // cannot start.
    QVERIFY(m_server.start());
    m_settings = new CAppSettings(this);
    m_data = new CDataFile(nullptr, m_settings, false);
    m_server.setBody("/small.png", testPng(2, 2), "image/png");
    m_server.setBody("/big.png", testPng(4, 3), "image/png");
    // The review pages give ratings.
    m_server.setBody("/reviews/45", "<p>rated 4.5 out of 5 stars</p>");
    m_server.setBody("/reviews/449", "<p>rated 4.49 out of 5 stars</p>");
    m_server.setBody("/reviews/3", "<p>rated 3 out of 5 stars</p>");
    m_server.setBody("/reviews/none", "<p>no reviews yet</p>");
    m_server.setBody("/reviews/text", "<p>rated many out of 5 stars</p>");
    HttpTestServer::Reply error;
    error.status = 500;
    error.body = "rated 5 out of 5 stars";
    // The body of the failing reply does contain a rating, so an empty result shows that the
    // status code, not the text, made Script give up.
    m_server.setReply("/reviews/500", error);
    HttpTestServer::Reply stall;
    stall.stall = true;
    // A stalled reply never answers, which tests the download wait limit.
    m_server.setReply("/reviews/stall", stall);
}

void TestAmazon::cleanup()
{
    WebLimits::reset();
    m_server.clearRequests();
}

// The "Amazon" piece list puts the detail request at index 2 and piece4 at index 4. "Other" piece
// 0 sets a pattern to find the rating phrase and a pattern to find the number inside it, and it
// appends "ran" so callers can see that it ran. ParserXml piece 1 stores the current XML text as
// Title.
Script *TestAmazon::amazonHost(const QString &category, const QString &piece4)
{
    auto *host = new Script(m_data, this);
    host->setScript(makeParser(
        { { "Init", { "" } },
          { "Amazon",
            { "", "",
              QStringLiteral("ROdozo.setRequestAmazonDetail('%1/lookup/' + ROdozo.idType + '/'"
                             " + ROdozo.itemId + '?Signature=secret')")
                  .arg(m_server.origin()),
              "", piece4 } },
          { "Other",
            { "ROdozo.setReg('rated [^ ]+ out', '[0-9.]+'); ROdozo.setParserList(['ran'])" } },
          { "ParserXml", { "", "ROdozo.addData('Title', ROdozo.currentData)" } } }));
    // "All" or an empty category leaves the category out of link prefixes, as the detailResult
    // rows show.
    host->setNameAndCode(QStringLiteral("Title"), QString(), QStringLiteral("Amazon"), category,
                         QStringLiteral("English"));
    return host;
}

void TestAmazon::timestamps_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // The expected text is two hours ahead of the UTC input and escapes each colon as %3A. For
    // example, 14:03:07 UTC becomes 16%3A03%3A07.
    QTest::newRow("afternoon") << QDateTime(QDate(2017, 5, 4), QTime(14, 3, 7), Qt::UTC)
                               << "2017-05-04T16%3A03%3A07Z";
    // The two-hour shift can cross midnight: 23:30 on May 4 becomes 01:30 on May 5.
    QTest::newRow("past midnight")
        << QDateTime(QDate(2017, 5, 4), QTime(23, 30, 0), Qt::UTC) << "2017-05-05T01%3A30%3A00Z";
    QTest::newRow("new year") << QDateTime(QDate(2016, 12, 31), QTime(22, 0, 0), Qt::UTC)
                              << "2017-01-01T00%3A00%3A00Z";
    QTest::newRow("milliseconds dropped")
        << QDateTime(QDate(2017, 5, 4), QTime(10, 0, 0, 999), Qt::UTC)
        << "2017-05-04T12%3A00%3A00Z";
    // This is the same instant expressed at +01:00, so it must give the same text as the first
    // row.
    QTest::newRow("local time read as UTC")
        << QDateTime(QDate(2017, 5, 4), QTime(14, 3, 7), Qt::UTC).toOffsetFromUtc(3600)
        << "2017-05-04T16%3A03%3A07Z";
}

void TestAmazon::timestamps()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(Script::timestamp(now), expected);
}

void TestAmazon::hmac_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    // Keys longer than the 64-byte SHA-256 block are hashed before use, as HMAC requires. These
    // rows leave mac empty, and hmac() computes that digest-keyed result.
    QTest::addColumn<QByteArray>("mac"); // hex; empty: the digest of the key as key

    QTest::newRow("RFC 4231 case 1")
        << QString(20, QChar(0x0b)) << "Hi There"
        << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    QTest::newRow("RFC 4231 case 2")
        << "Jefe"
        << "what do ya want for nothing?"
        << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    QTest::newRow("key of 65 bytes") << QString(65, QLatin1Char('k')) << "message" << QByteArray();
    QTest::newRow("key of 200 bytes")
        << QString(200, QLatin1Char('z')) << "GET\nhost\n/onca/xml" << QByteArray();
}

void TestAmazon::hmac()
{
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(QByteArray, mac);
    const QString signature = Script::cryptoHMacSHA256(message, key);
    // The signature goes into a query string, so none of the three Base64 characters may appear
    // unescaped.
    QVERIFY(!signature.contains(QLatin1Char('+')) && !signature.contains(QLatin1Char('='))
            && !signature.contains(QLatin1Char('/')));
    if (mac.isEmpty()) {
        const QByteArray digest
            = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
        mac = QMessageAuthenticationCode::hash(message.toUtf8(), digest, QCryptographicHash::Sha256)
                  .toHex();
    }
    // Comparing the decoded bytes in hex checks both the escaping and the digest in one step.
    QCOMPARE(unescaped(signature).toHex(), mac);
}

void TestAmazon::base64OfHex_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("expected");
    // The hex "fbff" gives the bytes 0xfb 0xff, whose Base64 "+/8=" uses all three characters that
    // need escaping.
    QTest::newRow("all three escapes") << "fbff"
                                       << "%2B%2F8%3D";
    QTest::newRow("abc") << "616263"
                         << "YWJj";
    QTest::newRow("upper case digits") << "FBFF"
                                       << "%2B%2F8%3D";
    // Empty hex gives empty text, not an error.
    QTest::newRow("nothing") << ""
                             << "";
}

void TestAmazon::base64OfHex()
{
    QFETCH(QString, hex);
    QFETCH(QString, expected);
    QCOMPARE(Script::toBase64(hex), expected);
}

void TestAmazon::scriptProperties()
{
    // With no data file, the script's properties can be read without any database.
    Script host(nullptr);
    host.setScript(makeParser(
        { { "Init",
            { "ROdozo.setParserListAmazon({ Books: 'Books', All: 'All' });"
              " ROdozo.setParserList([ROdozo.signature, ROdozo.operation, ROdozo.responseGroup,"
              " ROdozo.timestamp, ROdozo.toBase64('616263'),"
              " ROdozo.cryptoHMacSHA256('what do ya want for nothing?', 'Jefe')])" } } }));
    const QStringList seen = host.getParserList();
    QCOMPARE(seen.size(), 6);
    // Before any request is signed, the signature property is empty.
    QCOMPARE(seen.at(0), QString());
    QCOMPARE(seen.at(1), QStringLiteral("ItemSearch"));
    // The comma in the response group is already escaped as %2C.
    QCOMPARE(seen.at(2), QStringLiteral("Small%2CImages"));
    QVERIFY2(QRegExp(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d%3A\\d\\d%3A\\d\\dZ"))
                 .exactMatch(seen.at(3)),
             qPrintable(seen.at(3)));
    QCOMPARE(seen.at(4), QStringLiteral("YWJj"));
    QCOMPARE(seen.at(5),
             Script::cryptoHMacSHA256(QStringLiteral("what do ya want for nothing?"),
                                      QStringLiteral("Jefe")));
    // The Books entry was given first, but the keys come back sorted.
    QCOMPARE(host.getParserIndex(), QStringList({ "All", "Books" }));
}

void TestAmazon::detailResult_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("piece4");
    QTest::addColumn<Values>("detail");
    QTest::addColumn<Values>("expected");
    QTest::addColumn<QList<QSize>>("sizes");

    const QString origin = m_server.origin();
    // The detail link is cut at its escaped '?' (%3F) and prefixed with the parser name and
    // language. A missing HasReviews key is added with an empty value.
    QTest::newRow("link cut at its query, category All")
        << "All" << QString() << Values { { "Links", "https://shop/dp/123%3Fref%3Dx" } }
        << Values { { "Links", "Amazon(English):https://shop/dp/123" }, { "HasReviews", "" } }
        << QList<QSize>();
    QTest::newRow("link without query, no category")
        << "" << QString() << Values { { "Links", "https://shop/dp/123" } }
        << Values { { "Links", "Amazon(English):https://shop/dp/123" }, { "HasReviews", "" } }
        << QList<QSize>();
    QTest::newRow("link with a category")
        << "Books" << QString() << Values { { "Links", "https://shop/dp/9%3F" } }
        << Values { { "Links", "Amazon(Books)(English):https://shop/dp/9" }, { "HasReviews", "" } }
        << QList<QSize>();
    // Pictures are fetched in the map's key order. "LargeimgUrl" sorts before "imgUrl" because
    // capital letters come first, so small.png (2x2) precedes big.png (4x3). The picture keys do
    // not stay in the values.
    QTest::newRow("pictures in key order, not values")
        << "All" << QString()
        << Values { { "imgUrl", origin + "/big.png" },
                    { "LargeimgUrl", origin + "/small.png" },
                    { "Title", "T" } }
        << Values { { "Title", "T" }, { "HasReviews", "" } } << QList<QSize> { { 2, 2 }, { 4, 3 } };
    // Markup is stripped and entities are decoded.
    QTest::newRow("description as plain text")
        << "All" << QString() << Values { { "Description", "<b>Bold</b> &amp; plain" } }
        << Values { { "Description", "Bold & plain" }, { "HasReviews", "" } } << QList<QSize>();
    // The detailData set by piece 4 overrides matching reply keys, adds new ones such as Pages,
    // and keeps the other reply keys such as Year.
    QTest::newRow("piece 4 values win") << "All"
                                        << "ROdozo.detailData = { Title: 'Piece', Pages: 12 }"
                                        << Values { { "Title", "Reply" }, { "Year", "2001" } }
                                        << Values { { "Title", "Piece" },
                                                    { "Pages", "12" },
                                                    { "Year", "2001" },
                                                    { "HasReviews", "" } }
                                        << QList<QSize>();
    // The page says 4.5, which rounds to a Rating of 5.
    QTest::newRow("rating from the review page")
        << "All" << QString()
        << Values { { "HasReviews", "true" }, { "IFrameURL", origin + "/reviews/45" } }
        << Values { { "HasReviews", "true" },
                    { "IFrameURL", origin + "/reviews/45" },
                    { "Rating", "5" } }
        << QList<QSize>();
    // Without IFrameURL, both IFrameURL and Rating are stored empty.
    QTest::newRow("reviews without address give no rating")
        << "All" << QString() << Values { { "HasReviews", "true" } }
        << Values { { "HasReviews", "true" }, { "IFrameURL", "" }, { "Rating", "" } }
        << QList<QSize>();
    // An empty reply is left empty, even though piece 4 would add a Title.
    QTest::newRow("empty detail stays empty")
        << "All"
        << "ROdozo.detailData = { Title: 'Piece' }" << Values() << Values() << QList<QSize>();
}

void TestAmazon::detailResult()
{
    QFETCH(QString, category);
    QFETCH(QString, piece4);
    QFETCH(Values, detail);
    QFETCH(Values, expected);
    QFETCH(QList<QSize>, sizes);
    // The host is parented to the test object, and the unique_ptr still deletes it at the end of
    // the row.
    std::unique_ptr<Script> host(amazonHost(category, piece4));
    host->parserDetailAmazon(detail);
    QCOMPARE(host->getPres().values, expected);
    QList<QSize> got;
    // Only the image sizes are compared, since the server's test images differ only in size.
    for (const QImage &image : host->getPres().images)
        got.append(image.size());
    QCOMPARE(got, sizes);
}

void TestAmazon::ratings_data()
{
    QTest::addColumn<QString>("path"); // empty: no address at all
    QTest::addColumn<QString>("rating");
    QTest::addColumn<bool>("pieceRuns");

    QTest::newRow("4.5 rounds up") << "/reviews/45"
                                   << "5" << true;
    QTest::newRow("4.49 rounds down") << "/reviews/449"
                                      << "4" << true;
    QTest::newRow("3 stays") << "/reviews/3"
                             << "3" << true;
    // The first pattern matches "rated many out", the second finds no number in it, and the result
    // is "0" rather than empty.
    QTest::newRow("no number reads as 0") << "/reviews/text"
                                          << "0" << true;
    // With no address, the "Other" piece does not run and no request is made.
    QTest::newRow("no address") << ""
                                << "" << false;
    QTest::newRow("failed page") << "/reviews/500"
                                 << "" << true;
    QTest::newRow("slow page") << "/reviews/stall"
                               << "" << true;
    // When the first pattern finds nothing, the result is empty rather than "0".
    QTest::newRow("first pattern finds nothing") << "/reviews/none"
                                                 << "" << true;
}

void TestAmazon::ratings()
{
    QFETCH(QString, path);
    QFETCH(QString, rating);
    QFETCH(bool, pieceRuns);
    // This short wait makes the stalled route give up quickly; cleanup restores the default.
    WebLimits::downloadWaitMs = 500;
    std::unique_ptr<Script> host(amazonHost(QStringLiteral("All")));
    const QString url = path.isEmpty() ? QString() : m_server.origin() + path;
    QCOMPARE(host->getRating(url), rating);
    QCOMPARE(host->getParserList().contains(QStringLiteral("ran")), pieceRuns);
    // Each non-empty address is fetched exactly once.
    QCOMPARE(m_server.requests().size(), path.isEmpty() ? 0 : 1);
}

// "(a*)*b" over 16,000 "a"s took seconds on the window's thread and grew with
// the square of the page: the patterns now have the time of one piece run.
void TestAmazon::backtrackingRatingPatternEndsInTime()
{
    // The 16,000 "a"s followed by "cb" make the nested pattern backtrack. The rating phrase near
    // the end is there so that the second pattern in this test can still find it.
    m_server.setBody("/reviews/hostile", QByteArray(16000, 'a') + "cb rated 4 out");
    // This bounds the rating patterns to 500 ms; cleanup restores the default.
    WebLimits::pieceRunMs = 500;
    auto *host = new Script(m_data, this);
    std::unique_ptr<Script> owner(host);
    host->setScript(
        makeParser({ { "Init", { "" } }, { "Other", { "ROdozo.setReg('(a*)*b', '[0-9]+')" } } }));
    WebLogCapture log;
    // Unbounded, the pattern would not end in the life of the test.
    QCOMPARE(host->getRating(m_server.origin() + QStringLiteral("/reviews/hostile")), QString());
    // The timeout is logged exactly once and reads as an empty rating, not as a failure of the
    // whole call.
    QCOMPARE(log.count(QStringLiteral("Script error: rating patterns")), 1);
    // An ordinary pattern over the same page still reads its rating.
    host->setScript(makeParser(
        { { "Init", { "" } }, { "Other", { "ROdozo.setReg('rated [0-9]+', '[0-9]+')" } } }));
    // This shows the limit stops only the slow pattern and does not break the page or the host.
    QCOMPARE(host->getRating(m_server.origin() + QStringLiteral("/reviews/hostile")),
             QStringLiteral("4"));
}

void TestAmazon::bookLookUp()
{
    m_server.setBody("/lookup/ISBN/9780000000001", "<Item><Title>Book</Title></Item>", "text/xml");
    // Under another parser a look-up does nothing.
    std::unique_ptr<Script> colnect(amazonHost(QStringLiteral("All")));
    // With this operation type, editBooks neither blocks the interface nor sends a request.
    colnect->setTypeOperation(QStringLiteral("Colnect"));
    QSignalSpy colnectBlocks(colnect.get(), &Script::blockInterface);
    colnect->editBooks(QStringLiteral("9780000000001"));
    // This gives any queued work a chance to run, so the zero counts below are meaningful.
    QCoreApplication::processEvents();
    QCOMPARE(colnectBlocks.count(), 0);
    QCOMPARE(m_server.requests().size(), 0);

    std::unique_ptr<Script> host(amazonHost(QStringLiteral("All")));
    QSignalSpy blocks(host.get(), &Script::blockInterface);
    host->editBooks(QStringLiteral("9780000000001"));
    // The look-up finishes asynchronously, with one blockInterface(true) before it and one
    // blockInterface(false) after it.
    QTRY_COMPARE_WITH_TIMEOUT(blocks.count(), 2, kWait);
    QCOMPARE(blocks.at(0).at(0).toBool(), true);
    QCOMPARE(blocks.at(1).at(0).toBool(), false);
    // The look-up goes out as an ISBN item request to the detail route; the ParserXml piece then
    // stores the XML Title.
    QCOMPARE(m_server.count("/lookup/ISBN/9780000000001"), 1);
    QCOMPARE(host->getPres().values.value(QStringLiteral("Title")), QStringLiteral("Book"));
}

void TestAmazon::languageTables()
{
    Script host(nullptr);
    host.setScript(
        makeParser({ { "Init",
                       { "ROdozo.setParserLangAmazon({ English: 'en', Deutsch: 'de' });"
                         " ROdozo.setParserLangAmazon({ Francais: 'fr', Espanol: 'es' });" } } }));
    // The second call replaces the first table, so English is no longer listed, and the names come
    // back sorted.
    QCOMPARE(host.getParserLang(), QStringList({ "Espanol", "Francais" }));
    host.setLang(QStringLiteral("Francais"));
    QCOMPARE(host.api()->langCode(), QStringLiteral("fr"));
    host.setLang(QStringLiteral("English"));
    // A language missing from the table gives an empty language code.
    QCOMPARE(host.api()->langCode(), QString());
}

void TestAmazon::noSecretInTheLog()
{
    m_server.setBody("/lookup/ASIN/B01", "<Item><Title>Thing</Title></Item>", "text/xml");
    WebLogCapture log;
    // The log capture starts before the host exists, so messages from setup are checked as well.
    std::unique_ptr<Script> host(amazonHost(QStringLiteral("All")));
    // The access key id, the signature and the query in these requests must never reach the log.
    host->setScript(makeParser(
        { { "Init", { "" } },
          { "Amazon",
            { "",
              QStringLiteral("ROdozo.setRequestAmazonCommon('%1/onca/xml?AWSAccessKeyId=KEYID&q=x"
                             "&Signature=' + ROdozo.cryptoHMacSHA256('x', 'SECRETKEY'))")
                  .arg(m_server.origin()),
              QStringLiteral("ROdozo.setRequestAmazonDetail('%1/lookup/' + ROdozo.idType + '/'"
                             " + ROdozo.itemId + '?AWSAccessKeyId=KEYID&Signature=SIG')")
                  .arg(m_server.origin()) } },
          { "ParserXml", { "", "ROdozo.addData('Title', ROdozo.currentData)" } } }));
    // setScript gives the host a new script, so the name, operation and category are set again for
    // it.
    host->setNameAndCode(QStringLiteral("Title"), QString(), QStringLiteral("Amazon"),
                         QStringLiteral("All"), QStringLiteral("English"));
    QSignalSpy blocks(host.get(), &Script::blockInterface);
    host->addWebId(QStringLiteral("B01"));
    QTRY_COMPARE_WITH_TIMEOUT(blocks.count(), 2, kWait);
    QCOMPARE(host->getPres().values.value(QStringLiteral("Title")), QStringLiteral("Thing"));
    // At least one message names the detail request, so the check below proves the request values
    // are hidden, not that nothing was logged.
    QVERIFY(log.count(QStringLiteral("setRequestAmazonDetail")) >= 1);
    const QString signature
        = Script::cryptoHMacSHA256(QStringLiteral("x"), QStringLiteral("SECRETKEY"));
    // Every captured line is checked for the key id, the fixed and computed signatures and the
    // query text.
    for (const QString &line : qAsConst(log.lines)) {
        QVERIFY2(!line.contains(QLatin1String("KEYID")) && !line.contains(QLatin1String("SIG"))
                     && !line.contains(signature) && !line.contains(QLatin1String("q=x")),
                 qPrintable(line));
    }
}

KN_WEB_TEST_MAIN(TestAmazon)
#include "tst_amazon.moc"
