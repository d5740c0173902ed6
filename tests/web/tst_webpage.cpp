/*
 * Checks MyQWebEnginePage's click script and LinkWebEnginePage's link handling in real web engine
 * pages. HTML goes in through setTheHtml against a base from the local HttpTestServer or the
 * temporary directory, events are dispatched from the separate kTestWorld, and results are read
 * from the imageClicked, linkClicked and clickHandlersBound signals. Reports and rebinds arrive in
 * order over one channel, so settle waits for a rebind to show that no earlier report is still on
 * its way.
 */
#include "httptestserver.h"
#include "linkwebenginepage.h"
#include "myqwebenginepage.h"
#include "openedurls.h"
#include "sanitizerslowdown.h"
#include "webtestmain.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

// Where the test runs its own scripts: neither the page's main world nor
// the application's world of the click script.
constexpr quint32 kTestWorld = 42;
// Upper bound for each asynchronous wait, from TestSupport::eventWait with 30000 ms.
const int kWait = TestSupport::eventWait(30000);

class TestWebPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clickReports_data();
    void clickReports();
    void rightAndDoubleClickReportOnceEach();
    void addedPicturesReportAfterOneRebind();
    void forgedConsoleReportsDoNothing();
    void linkPageHandsClicksOver();
    void plainLoadsGetNoClickScript();

private:
    // Loads html into page and waits until the click script has bound.
    bool loadBound(MyQWebEnginePage &page, const QString &html, const QUrl &base);
    void runInTestWorld(QWebEnginePage &page, const QString &script);
    // Makes a change and waits for the rebind it causes: reports sent before
    // it have arrived by then (one channel, in order).
    bool settle(MyQWebEnginePage &page);

    HttpTestServer m_server;
    // Receives, through its open slot, the URLs given to QDesktopServices for the schemes
    // registered in initTestCase.
    OpenedUrls m_opened;
};

void TestWebPage::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setBody("/pic.png", testPng(), "image/png");
    // Every QDesktopServices::openUrl for these schemes goes to m_opened, so nothing reaches a
    // real application and tests can see what would have opened.
    for (const char *scheme : { "http", "https", "mailto", "file", "javascript", "data" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
}

void TestWebPage::cleanupTestCase()
{
    // The handlers are removed before m_opened is destroyed with the test object.
    for (const char *scheme : { "http", "https", "mailto", "file", "javascript", "data" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

bool TestWebPage::loadBound(MyQWebEnginePage &page, const QString &html, const QUrl &base)
{
    // The spy exists before the load so a bind during setTheHtml is not missed; wait() is false if
    // it came before waiting began, hence the count check.
    QSignalSpy bound(&page, &MyQWebEnginePage::clickHandlersBound);
    page.setTheHtml(html, base);
    return bound.wait(kWait) || bound.count() > 0;
}

void TestWebPage::runInTestWorld(QWebEnginePage &page, const QString &script)
{
    // The test world shares the page's DOM, so dispatched events reach the click script's
    // listeners, but not the page's own script variables.
    page.runJavaScript(script, kTestWorld);
}

bool TestWebPage::settle(MyQWebEnginePage &page)
{
    QSignalSpy bound(&page, &MyQWebEnginePage::clickHandlersBound);
    // Appending an element is a DOM change that makes the click script rebind.
    runInTestWorld(page, QStringLiteral("document.body.appendChild(document.createElement('p'));"));
    return bound.wait(kWait) || bound.count() > 0;
}

// Builds a script that dispatches a bubbling, cancelable mouse event with button 2 on the first
// match of selector; its value is what dispatchEvent returns.
static QString dispatch(const QString &selector, const QString &event)
{
    return QStringLiteral("document.querySelector('") + selector
        + QStringLiteral("').dispatchEvent(new MouseEvent('") + event
        + QStringLiteral("', { bubbles: true, cancelable: true, button: 2 }));");
}

void TestWebPage::clickReports_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("removeLocalhost");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("host"); // "origin": the test server's
    QTest::addColumn<QString>("src"); // "data:" checks the prefix and the picture

    const QString serverPic = m_server.url(QStringLiteral("/pic.png")).toString();
    QTest::newRow("preview path") << 2 << false << "<img data-srcFull=\"/x/y.jpg\" src=\"\">"
                                  << false << ""
                                  << "file:///x/y.jpg";
    QTest::newRow("localhost stripped")
        << 1 << true << "<img src=\"file://localhost/Users/a.jpg\">" << false << "file://"
        << "Users/a.jpg";
    QTest::newRow("server picture")
        << 1 << false << QStringLiteral("<img src=\"%1\">").arg(serverPic) << true << "origin"
        << serverPic;
    // Mode 0 reports the picture itself as a PNG data URL, /pic.png being resolved against the
    // server base.
    QTest::newRow("data url") << 0 << false << "<img src=\"/pic.png\">" << true << "origin"
                              << "data:";
}

void TestWebPage::clickReports()
{
    QFETCH(int, mode);
    QFETCH(bool, removeLocalhost);
    QFETCH(QString, image);
    QFETCH(bool, fromServer);
    QFETCH(QString, host);
    QFETCH(QString, src);

    MyQWebEnginePage page;
    page.setReturn_mode(mode);
    page.removeLocalhostFromSrc = removeLocalhost;
    QSignalSpy clicked(&page, &MyQWebEnginePage::imageClicked);
    // File rows use the temporary directory as base, the others the server root.
    const QUrl base = fromServer ? m_server.url(QStringLiteral("/"))
                                 : QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'));
    QVERIFY(loadBound(
        page, QStringLiteral("<html><body>") + image + QStringLiteral("</body></html>"), base));
    runInTestWorld(page, dispatch(QStringLiteral("img"), QStringLiteral("dblclick")));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWait);
    // The first signal argument is the host, the second the source.
    QCOMPARE(clicked.at(0).at(0).toString(),
             host == QLatin1String("origin") ? m_server.origin() : host);
    const QString reported = clicked.at(0).at(1).toString();
    if (src == QLatin1String("data:")) {
        QVERIFY2(reported.startsWith(QLatin1String("data:image/png;base64,")),
                 qPrintable(reported));
        // 22 is the length of the data:image/png;base64, prefix; the rest must decode to the
        // served bytes.
        QCOMPARE(QByteArray::fromBase64(reported.mid(22).toLatin1()), testPng());
    } else {
        QCOMPARE(reported, src);
    }
}

void TestWebPage::rightAndDoubleClickReportOnceEach()
{
    MyQWebEnginePage page;
    page.setReturn_mode(1);
    page.removeLocalhostFromSrc = false;
    QSignalSpy clicked(&page, &MyQWebEnginePage::imageClicked);
    QVERIFY(loadBound(page, QStringLiteral("<body><img src=\"a.jpg\"><div id=\"d\">x</div></body>"),
                      m_server.url(QStringLiteral("/"))));
    // The document refuses every context menu, on a picture or elsewhere.
    // Answers arriving after a failed wait must not write into this frame.
    const auto pictureMenu = std::make_shared<QVariant>();
    const auto textMenu = std::make_shared<QVariant>();
    page.runJavaScript(dispatch(QStringLiteral("img"), QStringLiteral("contextmenu")), kTestWorld,
                       [pictureMenu](const QVariant &v) { *pictureMenu = v; });
    page.runJavaScript(dispatch(QStringLiteral("#d"), QStringLiteral("contextmenu")), kTestWorld,
                       [textMenu](const QVariant &v) { *textMenu = v; });
    runInTestWorld(page, dispatch(QStringLiteral("img"), QStringLiteral("dblclick")));
    QTRY_VERIFY_WITH_TIMEOUT(pictureMenu->isValid() && textMenu->isValid(), kWait);
    QCOMPARE(pictureMenu->toBool(), false); // dispatchEvent: false once prevented
    QCOMPARE(textMenu->toBool(), false);
    // Once the rebind has come through, both reports are in: the picture's context menu and its
    // double click, with none for the text.
    QVERIFY(settle(page));
    QCOMPARE(clicked.count(), 2);

    // Another mode reports nothing at all.
    MyQWebEnginePage silent;
    // Mode 5 sends no click reports.
    silent.setReturn_mode(5);
    QSignalSpy none(&silent, &MyQWebEnginePage::imageClicked);
    QVERIFY(loadBound(silent, QStringLiteral("<body><img src=\"a.jpg\"></body>"),
                      m_server.url(QStringLiteral("/"))));
    runInTestWorld(silent, dispatch(QStringLiteral("img"), QStringLiteral("dblclick")));
    QVERIFY(settle(silent));
    QCOMPARE(none.count(), 0);
}

void TestWebPage::addedPicturesReportAfterOneRebind()
{
    MyQWebEnginePage page;
    page.removeLocalhostFromSrc = false;
    QSignalSpy clicked(&page, &MyQWebEnginePage::imageClicked);
    QVERIFY(loadBound(page, QStringLiteral("<body></body>"), m_server.url(QStringLiteral("/"))));
    // Spied after the first bind, so it counts only later rebinds.
    QSignalSpy bound(&page, &MyQWebEnginePage::clickHandlersBound);
    // A burst of five changes in one task settles into one rebind.
    runInTestWorld(
        page,
        QStringLiteral("for (var i = 0; i < 5; ++i) { var im = document.createElement('img');"
                       " im.src = 'n' + i + '.jpg'; document.body.appendChild(im); }"));
    QVERIFY(bound.wait(kWait) || bound.count() > 0);
    // The last child is the fifth picture, n4.jpg, added after the first bind.
    runInTestWorld(page, dispatch(QStringLiteral("img:last-child"), QStringLiteral("dblclick")));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWait);
    QCOMPARE(clicked.at(0).at(1).toString(), QStringLiteral("n4.jpg"));
    QVERIFY(settle(page));
    QCOMPARE(bound.count(), 2); // the burst and the settling change
    QCOMPARE(clicked.count(), 1);
}

void TestWebPage::forgedConsoleReportsDoNothing()
{
    // The page's own script writes the click reports as console messages and
    // looks for the channel; neither reaches the program.
    MyQWebEnginePage page;
    // With this set, a link report that got through would be opened through QDesktopServices and
    // land in m_opened.
    page.openLinkInDefaultBrowser = true;
    page.removeLocalhostFromSrc = false;
    QSignalSpy clicked(&page, &MyQWebEnginePage::imageClicked);
    m_opened.urls.clear();
    const QString html = QStringLiteral(
        "<body><img src=\"a.jpg\"><script>"
        "console.log('ClckImgSrcdomain x ClckImgSrc file:///etc/hostname');"
        "console.log('ClickLink file:///bin/sh');"
        "document.title = (typeof qt === 'undefined' || !qt.webChannelTransport) ? 'no channel'"
        " : 'channel';"
        "</script></body>");
    QVERIFY(loadBound(page, html, m_server.url(QStringLiteral("/"))));
    QVERIFY(settle(page));
    // The title shows the page's main world found no channel transport.
    QCOMPARE(page.title(), QStringLiteral("no channel"));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(m_opened.urls, QList<QUrl>());
}

void TestWebPage::linkPageHandsClicksOver()
{
    LinkWebEnginePage page;
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    QSignalSpy links(&page, &LinkWebEnginePage::linkClicked);
    m_server.setBody("/links.html", "<body><a id=\"l\" href=\"/other.html\">go</a></body>");
    m_server.setBody("/other.html", "<body>other</body>");
    page.load(m_server.url(QStringLiteral("/links.html")));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWait);
    QVERIFY(loaded.at(0).at(0).toBool());
    // Clicking the link raises linkClicked with its target instead of navigating: the page stays
    // on links.html and the server never gets /other.html.
    runInTestWorld(page, QStringLiteral("document.getElementById('l').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(links.count(), 1, kWait);
    QCOMPARE(links.at(0).at(0).toUrl(), m_server.url(QStringLiteral("/other.html")));
    QCOMPARE(page.url(), m_server.url(QStringLiteral("/links.html")));
    QCOMPARE(m_server.count("/other.html"), 0);
    // A load of a new address is accepted.
    page.load(m_server.url(QStringLiteral("/other.html")));
    QTRY_COMPARE_WITH_TIMEOUT(page.url(), m_server.url(QStringLiteral("/other.html")), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.count("/other.html"), 1, kWait);
    QCOMPARE(links.count(), 1);
}

// The click script sits in the page's script collection for the HTML texts
// it is given, once however often they come, and not for plain loads.
void TestWebPage::plainLoadsGetNoClickScript()
{
    MyQWebEnginePage page;
    page.setReturn_mode(1);
    page.removeLocalhostFromSrc = false;
    const QString html = QStringLiteral("<html><body><img src=\"/pic.png\"></body></html>");
    const QUrl base = m_server.url(QStringLiteral("/"));
    QVERIFY(loadBound(page, html, base));
    // A second load of the same HTML must not add the click script again.
    QVERIFY(loadBound(page, html, base));
    QCOMPARE(page.scripts().toList().size(), 1);

    m_server.setBody("/plain.html", "<html><body><img src=\"/pic.png\"></body></html>");
    QSignalSpy bound(&page, &MyQWebEnginePage::clickHandlersBound);
    QSignalSpy clicked(&page, &MyQWebEnginePage::imageClicked);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    // A plain load() leaves the script collection empty, so its pictures get no handlers.
    page.load(m_server.url(QStringLiteral("/plain.html")));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWait);
    QVERIFY(page.scripts().isEmpty());
    runInTestWorld(page, dispatch(QStringLiteral("img"), QStringLiteral("dblclick")));
    // Nothing is expected, so a fixed pause gives any bind or report time to arrive; none may.
    QTest::qWait(500);
    QCOMPARE(bound.count(), 0);
    QCOMPARE(clicked.count(), 0);

    // The next HTML text has it again, with the mode of that time.
    page.setReturn_mode(2);
    QVERIFY(loadBound(page, QStringLiteral("<html><body><img data-srcFull=\"/x/y.jpg\">"
                                           "</body></html>"),
                      QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'))));
    QCOMPARE(page.scripts().toList().size(), 1);
    runInTestWorld(page, dispatch(QStringLiteral("img"), QStringLiteral("dblclick")));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWait);
    QCOMPARE(clicked.at(0).at(1).toString(), QStringLiteral("file:///x/y.jpg"));
}

KN_WEB_TEST_MAIN(TestWebPage)
#include "tst_webpage.moc"
