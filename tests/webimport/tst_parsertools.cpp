/*
 * Tests CParserTools in two ways: through scripts run by runPiece, which return a QJSValue and set
 * a failure flag, and through its picture loading against an HttpTestServer started once for the
 * whole case. initTestCase registers the served paths: two PNGs of different sizes, a body
 * labelled image/png that holds text, a reply that never answers, and a 404 that still carries
 * picture bytes. Before each test, init clears the recorded requests and shortens the WebLimits
 * run and wait times. cleanup restores those limits, so no test inherits another's. After network
 * tests, checkHeaders confirms that every recorded request carried the WebRules user agent and
 * accept header.
 */
#include "cparsertools.h"
#include "httptestserver.h"
#include "sanitizerslowdown.h"
#include "webrules.h"

#include <QSignalSpy>
#include <QtTest>

// The parser tools' script interface, driven through "ROdozo" in the tools'
// own engine, and their picture requests against the local test server.
class TestParserTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scriptInterface_data();
    void scriptInterface();
    void widgetMembersAreOutOfReach();
    void endlessPieceIsStopped();
    void imageRequests_data();
    void imageRequests();
    void appendToAhrefpx_data();
    void appendToAhrefpx();

private:
    // Loops over whatever the server recorded, so rows that make no request pass it without
    // checking anything.
    void checkHeaders();
    // Shared by all tests and started once; init clears its request log, so each test counts only
    // its own requests.
    HttpTestServer m_server;
};

void TestParserTools::initTestCase()
{
    // Every later test builds its addresses with m_server.url, so a server that cannot start fails
    // the whole case here.
    QVERIFY(m_server.start());
    m_server.setBody("/a.png", testPng(4, 3), "image/png");
    m_server.setBody("/b.png", testPng(8, 6), "image/png");
    // A picture content type over text bytes: imageRequests expects the request counted but no
    // image from it, and appendToAhrefpx expects a null pixmap.
    m_server.setBody("/text", "not a picture", "image/png");
    // Never answers, so a load of "/stall" can only end through the wait limits set in init.
    HttpTestServer::Reply stall;
    stall.stall = true;
    m_server.setReply("/stall", stall);
    HttpTestServer::Reply missing;
    // A 404 carrying a valid PNG body: appendToAhrefpx expects no pixmap from it, so the status
    // and not the bytes decides.
    missing.status = 404;
    missing.body = testPng(2, 2);
    m_server.setReply("/missing.png", missing);
}

void TestParserTools::init()
{
    m_server.clearRequests();
    // Shortened so the endless piece and the stalled reply end quickly; cleanup puts the defaults
    // back.
    WebLimits::pieceRunMs = 500;
    WebLimits::imageWaitMs = 400;
    WebLimits::downloadWaitMs = 400;
}

void TestParserTools::cleanup()
{
    // Undoes the overrides made in init, so the shortened limits do not carry past this test.
    WebLimits::reset();
}

void TestParserTools::checkHeaders()
{
    for (const HttpTestServer::Request &request : m_server.requests()) {
        QCOMPARE(request.headers.value("user-agent"), WebRules::userAgent().toLatin1());
        QCOMPARE(request.headers.value("accept"), WebRules::acceptHeader().toLatin1());
    }
}

void TestParserTools::scriptInterface_data()
{
    // Each row is a script for the "ROdozo" object and the string its result must convert to; rows
    // named "short" leave out an optional argument to pin its default.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("result");

    QTest::newRow("startsWith ignores case") << "ROdozo.startsWith('Stamp','st')"
                                             << "1";
    QTest::newRow("endsWith ignores case") << "ROdozo.endsWith('Stamp','AMP')"
                                           << "1";
    QTest::newRow("indexOf from 1") << "ROdozo.indexOf('abc','a',1)"
                                    << "-1";
    QTest::newRow("indexOf from 0") << "ROdozo.indexOf('abc','a',0)"
                                    << "0";
    QTest::newRow("indexOf short") << "ROdozo.indexOf('xabc','a')"
                                   << "1";
    // strContains defaults to comparing case, as mode 2 does, while isAddVal below defaults to
    // ignoring case, as mode 0 does.
    QTest::newRow("strContains 1 ignores case") << "ROdozo.strContains('Stamp','STA',1)"
                                                << "true";
    QTest::newRow("strContains 2 compares case") << "ROdozo.strContains('Stamp','STA',2)"
                                                 << "false";
    QTest::newRow("strContains short compares case") << "ROdozo.strContains('Stamp','STA')"
                                                     << "false";
    QTest::newRow("isAddVal 2 compares case")
        << "ROdozo.addCheckVal('k','Stamp'); ROdozo.isAddVal('k','STAMP',2)"
        << "false";
    QTest::newRow("isAddVal 0 ignores case")
        << "ROdozo.addCheckVal('k','Stamp'); ROdozo.isAddVal('k','STAMP',0)"
        << "true";
    QTest::newRow("isAddVal short ignores case")
        << "ROdozo.addCheckVal('k','Stamp'); ROdozo.isAddVal('k','STAMP')"
        << "true";
    QTest::newRow("isAddVal of a new key") << "ROdozo.isAddVal('new','x')"
                                           << "false";
    // 'a;;b' split on ';' has three parts, the middle one empty: mode 0 counts all 3, mode 1 and
    // the default count the 2 non-empty ones, and mode 5 gives 0.
    QTest::newRow("splitSize mode 1") << "ROdozo.splitSize(';','a;;b',1)"
                                      << "2";
    QTest::newRow("splitSize mode 0") << "ROdozo.splitSize(';','a;;b',0)"
                                      << "3";
    QTest::newRow("splitSize mode 5") << "ROdozo.splitSize(';','a;;b',5)"
                                      << "0";
    QTest::newRow("splitSize short") << "ROdozo.splitSize(';','a;;b')"
                                     << "2";
    // Without the empty part the list is a, b, so index 1 is "b"; mode 0 keeps the empty middle,
    // so index 1 is "". Index 2 and -1 fall outside and give "" without a failure.
    QTest::newRow("splitAt part") << "ROdozo.splitAt('a;;b',';',1)"
                                  << "b";
    QTest::newRow("splitAt mode 0") << "ROdozo.splitAt('a;;b',';',1,0)"
                                    << "";
    QTest::newRow("splitAt at the count") << "ROdozo.splitAt('a;;b',';',2)"
                                          << "";
    QTest::newRow("splitAt at -1") << "ROdozo.splitAt('a;;b',';',-1)"
                                   << "";
    // Positions outside 0 to length - 1 give "" rather than failing the piece.
    QTest::newRow("strAt at -1") << "ROdozo.strAt('abc',-1)"
                                 << "";
    QTest::newRow("strAt at the length") << "ROdozo.strAt('abc',3)"
                                         << "";
    QTest::newRow("strAt inside") << "ROdozo.strAt('abc',1)"
                                  << "b";
    // The second strGet of slot 3 gives "", so reading a saved string empties its slot.
    QTest::newRow("strGet twice")
        << "ROdozo.strSave(3,'x'); ROdozo.strGet(3) + '|' + ROdozo.strGet(3)"
        << "x|";
    QTest::newRow("replace ignores case") << "ROdozo.replace('ABC','b','x')"
                                          << "AxC";
    // U+0663 is a digit outside ASCII, so it counts as a digit; the empty string and 'a1' give 0.
    QTest::newRow("chrIsDigit Arabic-Indic") << "ROdozo.chrIsDigit('\\u0663')"
                                             << "1";
    QTest::newRow("chrIsDigit empty") << "ROdozo.chrIsDigit('')"
                                      << "0";
    QTest::newRow("chrIsDigit letter") << "ROdozo.chrIsDigit('a1')"
                                       << "0";
    QTest::newRow("strNumOnly") << "ROdozo.strNumOnly('a1,2.3b')"
                                << "1,2.3";
    QTest::newRow("strMid short") << "ROdozo.strMid('abcdef',2)"
                                  << "cdef";
    QTest::newRow("strMid") << "ROdozo.strMid('abcdef',2,2)"
                            << "cd";
    QTest::newRow("truncate") << "ROdozo.truncate('abcdef',2)"
                              << "ab";
    QTest::newRow("strChop") << "ROdozo.strChop('abcdef',2)"
                             << "abcd";
    QTest::newRow("simplified") << "ROdozo.simplified('  a \\t b ')"
                                << "a b";
    // Called on a fresh object with their optional arguments left out, these give "".
    QTest::newRow("getAttribute short") << "ROdozo.getAttribute('href')"
                                        << "";
    QTest::newRow("getPlainText short") << "ROdozo.getPlainText()"
                                        << "";
    QTest::newRow("elementIsNull") << "ROdozo.elementIsNull(1)"
                                   << "0";
}

void TestParserTools::scriptInterface()
{
    QFETCH(QString, code);
    QFETCH(QString, result);
    // A fresh CParserTools per row, so values kept by addCheckVal or strSave in one row never
    // reach another.
    CParserTools tools;
    // Starts true, so the next check proves that runPiece cleared the flag.
    bool failed = true;
    const QJSValue value = tools.runPiece(code, QStringLiteral("test"), &failed);
    QVERIFY(!failed);
    QCOMPARE(value.toString(), result);
}

void TestParserTools::widgetMembersAreOutOfReach()
{
    // Shown as a widget, so a close, show or deleteLater that reached it from a script would
    // change what the checks below see.
    CParserTools tools;
    tools.show();
    const QStringList names = tools.scriptInterfaceNames();
    QVERIFY(names.contains("getImg2"));
    // Each member must be absent from the names, typeof must give "undefined" without failing, and
    // calling it must fail.
    for (const char *member : { "deleteLater", "close", "setParent", "show", "objectName" }) {
        QVERIFY2(!names.contains(QLatin1String(member)), member);
        bool failed = true;
        QCOMPARE(tools
                     .runPiece(QStringLiteral("typeof ROdozo.") + QLatin1String(member),
                               QStringLiteral("typeof"), &failed)
                     .toString(),
                 QStringLiteral("undefined"));
        QVERIFY(!failed);
        tools.runPiece(QStringLiteral("ROdozo.") + QLatin1String(member) + QStringLiteral("()"),
                       QStringLiteral("call"), &failed);
        QVERIFY2(failed, member);
    }
    // Runs any deferred delete now, so a deleteLater that had got through would destroy the widget
    // before the visibility check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tools.isVisible());
    // The engine must still run pieces after the failed calls.
    QCOMPARE(
        tools.runPiece(QStringLiteral("ROdozo.strSize('ab')"), QStringLiteral("after")).toInt(), 2);
}

void TestParserTools::endlessPieceIsStopped()
{
    // pieceRunMs of 500 from init is what stops the loop.
    CParserTools tools;
    // Starts false, so only runPiece can set it.
    bool failed = false;
    tools.runPiece(QStringLiteral("while (true) {}"), QStringLiteral("endless"), &failed);
    QVERIFY(failed);
    failed = true;
    // Stopping the loop must leave the same engine able to run the next piece normally.
    QCOMPARE(
        tools.runPiece(QStringLiteral("ROdozo.strLower('AB')"), QStringLiteral("after"), &failed)
            .toString(),
        QStringLiteral("ab"));
    QVERIFY(!failed);
}

void TestParserTools::imageRequests_data()
{
    QTest::addColumn<QStringList>("addresses"); // "/x": on the test server
    QTest::addColumn<bool>("second"); // through getImg2
    QTest::addColumn<QList<QSize>>("images");
    QTest::addColumn<int>("requests");

    // An inline data: PNG of 5 by 5; it needs no server, so rows using it expect 0 requests.
    const QString png
        = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(testPng(5, 5).toBase64());
    // Three requests are made, but "/text" yields no image, so two sizes remain.
    QTest::newRow("one reply not a picture") << QStringList { "/a.png", "/text", "/b.png" } << false
                                             << QList<QSize> { QSize(4, 3), QSize(8, 6) } << 3;
    QTest::newRow("through the second manager")
        << QStringList { "/a.png", "/text", "/b.png" } << true
        << QList<QSize> { QSize(4, 3), QSize(8, 6) } << 3;
    // File, qrc and ftp addresses give no picture and no request.
    QTest::newRow("refused addresses")
        << QStringList { "file:///etc/hostname", "qrc:/x", "ftp://127.0.0.1/x" } << false
        << QList<QSize>() << 0;
    QTest::newRow("data picture") << QStringList { png } << false << QList<QSize> { QSize(5, 5) }
                                  << 0;
    // Its answer (a zero-time timer) comes while the piece runs on.
    QTest::newRow("data picture, then a piece that runs a while")
        << QStringList { png, "spin" } << false << QList<QSize> { QSize(5, 5) } << 0;
    // Both requests reach the server, but only /a.png yields a picture.
    QTest::newRow("stalled reply")
        << QStringList { "/stall", "/a.png" } << false << QList<QSize> { QSize(4, 3) } << 2;
    // The window's events are served while a piece runs a while: the refused
    // address is answered before the piece ends, and the pictures are still
    // reported once, after it.
    QTest::newRow("refused, then a piece that runs a while")
        << QStringList { "file:///etc/hostname", "spin", "/a.png" } << false
        << QList<QSize> { QSize(4, 3) } << 1;
}

void TestParserTools::imageRequests()
{
    QFETCH(QStringList, addresses);
    QFETCH(bool, second);
    QFETCH(QList<QSize>, images);
    QFETCH(int, requests);
    CParserTools tools;
    QSignalSpy loaded(&tools, &CParserTools::loadedImage);
    QString code;
    for (const QString &address : addresses) {
        // "spin" is not an address: it adds a 400 ms busy loop, so answers can arrive while the
        // piece still runs.
        if (address == QLatin1String("spin")) {
            code += QStringLiteral("var t = Date.now(); while (Date.now() - t < 400) {}");
            continue;
        }
        // Addresses starting with '/' become full server URLs; any other address is passed
        // unchanged.
        const QString url = address.startsWith('/') ? m_server.url(address).toString() : address;
        code += QStringLiteral("ROdozo.%1('%2');").arg(second ? "getImg2" : "getImg", url);
    }
    // The piece's last line: a report before it came while the piece ran.
    // An answer that comes while the piece runs (the window's events are
    // served during a run that lasts) is reported as it ends, or after.
    code += QStringLiteral("ROdozo.strSave(1, 'ended');");
    // Counts reports that arrive before strSave(1, 'ended') has run, that is, while the piece is
    // still making requests.
    int whileRunning = 0;
    connect(&tools, &CParserTools::loadedImage, &tools, [&] {
        if (tools.savedStrings.value(1) != QLatin1String("ended"))
            ++whileRunning;
    });
    bool failed = true;
    tools.runPiece(code, QStringLiteral("images"), &failed);
    QVERIFY(!failed);
    QCOMPARE(tools.savedStrings.value(1), QStringLiteral("ended"));
    // Waits for the report; the short qWait after it gives an unwanted second report time to show
    // up before the count is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), TestSupport::eventWait(5000));
    QTest::qWait(50);
    // Nothing is reported before the piece has made all its requests, and
    // the pictures once.
    QCOMPARE(whileRunning, 0);
    QCOMPARE(loaded.count(), 1);
    // Nothing is left outstanding once the pictures are reported.
    QCOMPARE(tools.pendingImages, 0);
    QList<QSize> sizes;
    for (const QImage &image : tools.itemResult.images)
        sizes.append(image.size());
    // The order in which loads finish is not fixed, so sizes are sorted by width, and every
    // expected list is written with widths ascending.
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    QCOMPARE(sizes, images);
    QCOMPARE(m_server.requests().size(), requests);
    checkHeaders();
}

void TestParserTools::appendToAhrefpx_data()
{
    // calls is how many times the script runs appendToAhrefpx over the addresses queued beforehand
    // with appendToAhrefi.
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QList<QSize>>("pictures"); // QSize(): a null picture
    QTest::addColumn<int>("requests");

    // An empty queue: one call makes no request and adds no pixmap.
    QTest::newRow("empty list") << QStringList() << 1 << QList<QSize>() << 0;
    // a then b are queued, yet the pixmaps come out 8x6 first, in the reverse of the order the
    // addresses were queued.
    QTest::newRow("reverse order") << QStringList { "/a.png", "/b.png" } << 2
                                   << QList<QSize> { QSize(8, 6), QSize(4, 3) } << 2;
    QTest::newRow("404") << QStringList { "/missing.png" } << 1 << QList<QSize>() << 1;
    QTest::newRow("stall") << QStringList { "/stall" } << 1 << QList<QSize>() << 1;
    // Fetched bytes that are not a picture still add an entry, a null pixmap, while a 404, a stall
    // or a refused address add none.
    QTest::newRow("bytes not a picture")
        << QStringList { "/text" } << 1 << QList<QSize> { QSize() } << 1;
    QTest::newRow("refused file address")
        << QStringList { "file:///etc/hostname" } << 1 << QList<QSize>() << 0;
}

void TestParserTools::appendToAhrefpx()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, calls);
    QFETCH(QList<QSize>, pictures);
    QFETCH(int, requests);
    CParserTools tools;
    // Queued before any script runs.
    for (const QString &address : addresses)
        tools.appendToAhrefi(address.startsWith('/') ? m_server.url(address).toString() : address);
    for (int i = 0; i < calls; ++i)
        tools.runPiece(QStringLiteral("ROdozo.appendToAhrefpx()"), QStringLiteral("px"));
    QList<QSize> sizes;
    for (const QPixmap &pixmap : tools.pixmaps)
        sizes.append(pixmap.isNull() ? QSize() : pixmap.size());
    QCOMPARE(sizes, pictures);
    // Each call takes one address off the queue; calls beyond the queue's length leave it at 0,
    // hence the qMax.
    QCOMPARE(tools.ahrefi.size(), qMax(0, addresses.size() - calls));
    QCOMPARE(m_server.requests().size(), requests);
    // No reply may stay pending after the calls, the stalled one included.
    QVERIFY(!tools.pixReply);
    checkHeaders();
}

QTEST_MAIN(TestParserTools)
#include "tst_parsertools.moc"
