/*
 * Exercises the preview view and the web-search view in real windows, with a local HTTP server for
 * picture fetches. Most tests show a CPreviewView and load HTML through loadBound, which waits
 * until the load has finished and the page has reported its click handlers bound after that load
 * started. The tests then drive the view with window-level input, sizing calls or scroll steps,
 * and check signals, geometry or styles read back through evaluate. The server is started once in
 * initTestCase. cleanup resets WebLimits after every test, so a limit lowered by one test does not
 * carry into the next.
 */
#include "cpreviewview.h"
#include "cwview.h"
#include "httptestserver.h"
#include "myqwebenginepage.h"
#include "pagescript.h"
#include "sanitizerslowdown.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>

// World id passed with every script that evaluate runs in a page.
constexpr quint32 kTestWorld = 42;
// Upper bound for every wait in this file, passed through TestSupport::eventWait rather than used
// as a raw 30 s.
const int kWait = TestSupport::eventWait(30000);

// Records the mouse moves a widget receives.
class MoveRecorder : public QObject
{
public:
    // Positions in the filtered widget's coordinates, in the order the moves arrived.
    QList<QPoint> moves;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            moves.append(static_cast<QMouseEvent *>(event)->pos());
        // Returning false lets every event go on to the widget, so recording does not change what
        // the view receives.
        return false;
    }
};

// The preview view and the web-search view on a real display.
class TestWebViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { WebLimits::reset(); }
    void realDoubleClickReportsThePicture();
    void heightFollowsTheDocument_data();
    void heightFollowsTheDocument();
    void viewDestroyedWhileMeasuring();
    void scrollStepMovesMarkedPopups();
    void returnModeReachesAReplacedPage();
    void webViewFetchesClickedPictures_data();
    void webViewFetchesClickedPictures();

private:
    bool loadBound(CPreviewView &view, const QString &html, const QUrl &base);
    QVariant evaluate(QWebEnginePage *page, const QString &script);

    HttpTestServer m_server;
};

void TestWebViews::initTestCase()
{
    // The server must be listening before webViewFetchesClickedPictures_data reads its origin;
    // QtTest runs initTestCase before any data function.
    QVERIFY(m_server.start());
    // The picture-fetch rows expect a non-null pixmap only for requests that reach this path.
    m_server.setBody("/pic.png", testPng(), "image/png");
}

// The page reports its handlers bound again after every change of its
// document (a style set by a scroll step too), so a report of the previous
// document can arrive after the new HTML was given: only a report after the
// new load started counts, and the load must have finished.
bool TestWebViews::loadBound(CPreviewView &view, const QString &html, const QUrl &base)
{
    bool started = false;
    bool bound = false;
    bool finished = false;
    QWebEnginePage *page = view.page();
    const QMetaObject::Connection onStart
        = connect(page, &QWebEnginePage::loadStarted, this, [&] {
              started = true;
              bound = false;
              finished = false;
          });
    const QMetaObject::Connection onBound
        = connect(view.getMyPage(), &MyQWebEnginePage::clickHandlersBound, this, [&] {
              // Stays true once set, until the next loadStarted clears it; before any start it can
              // never become true.
              bound = bound || started;
          });
    const QMetaObject::Connection onFinish
        = connect(page, &QWebEnginePage::loadFinished, this, [&] { finished = started; });
    view.setHtml(html, base);
    QElapsedTimer clock;
    clock.start();
    // Events are processed in 50 ms slices until both conditions hold or kWait runs out.
    while (!(bound && finished) && clock.elapsed() < kWait)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The lambdas capture the local flags by reference, so they must be disconnected before this
    // function returns.
    disconnect(onStart);
    disconnect(onBound);
    disconnect(onFinish);
    // False on timeout, which the callers turn into a failed QVERIFY.
    return bound && finished;
}

QVariant TestWebViews::evaluate(QWebEnginePage *page, const QString &script)
{
    // Every query uses the same world and wait, so the tests pass only the script.
    return TestSupport::evaluateInPage(page, script, kTestWorld, kWait);
}

void TestWebViews::realDoubleClickReportsThePicture()
{
    CPreviewView view(nullptr);
    view.setRemoveLocalhostFromSrc(false);
    view.setReturnMode(2);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(&view, &CPreviewView::imageClicked);
    QVERIFY(loadBound(view,
                      QStringLiteral("<body style=\"margin:0\"><img data-srcFull=\"/x/y.jpg\""
                                     " src=\"\" style=\"display:block;width:200px;height:150px\">"
                                     "</body>"),
                      QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'))));
    QVERIFY(view.focusProxy());
    // Through the window, as the display delivers them: press, release,
    // press, release.
    QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    // A double click may report more than once; only the first report is checked.
    QTRY_VERIFY_WITH_TIMEOUT(clicked.count() >= 1, kWait);
    QCOMPARE(clicked.first().at(0).toString(), QString());
    QCOMPARE(clicked.first().at(1).toString(), QStringLiteral("file:///x/y.jpg"));
}

void TestWebViews::heightFollowsTheDocument_data()
{
    QTest::addColumn<int>("documentHeight");
    QTest::addColumn<int>("viewHeight");
    // A 3000 px document is taller than the 600 px floor, so the view takes the document's height.
    // A 100 px one is shorter, so the view takes the floor.
    QTest::newRow("tall document") << 3000 << 3000;
    QTest::newRow("short document takes the floor") << 100 << 600;
}

void TestWebViews::heightFollowsTheDocument()
{
    QFETCH(int, documentHeight);
    QFETCH(int, viewHeight);
    CPreviewView view(nullptr);
    // Calls the base-class resize explicitly because CPreviewView has its own resize overload.
    view.QWebEngineView::resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(
        loadBound(view,
                  QStringLiteral("<body style=\"margin:0\"><div id=\"main\" style=\"height:%1px\">"
                                 "</div></body>")
                      .arg(documentHeight),
                  QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'))));
    // Asks for width 500 with a floor of 600. The height is measured asynchronously, so
    // getLastHeight is polled below.
    view.resizeMinHeigh(500, 600);
    QTRY_COMPARE_WITH_TIMEOUT(view.getLastHeight(), viewHeight, kWait);
    QCOMPARE(view.height(), viewHeight);
}

// The page answers its pending measurements as it is destroyed with the view;
// the answer must not reach the half-destroyed view (the sanitizer build sees
// the wrong-type call it was).
void TestWebViews::viewDestroyedWhileMeasuring()
{
    auto *view = new CPreviewView(nullptr);
    view->QWebEngineView::resize(500, 200);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(loadBound(*view,
                      QStringLiteral("<body><div id=\"main\" style=\"height:900px\"></div></body>"),
                      QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'))));
    // Starts measurements so that some are still pending when the view is deleted on the next
    // lines.
    view->resizeMinHeigh(500, 600);
    view->resize(500);
    QPointer<CPreviewView> gone(view);
    delete view;
    QVERIFY(gone.isNull());
    // Gives any late answer time to be delivered after the delete; a wrong delivery is what the
    // sanitizer build would catch.
    QTest::qWait(50);
}

void TestWebViews::scrollStepMovesMarkedPopups()
{
    CPreviewView view(nullptr);
    view.QWebEngineView::resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Only the image in the fixed div "p" carries the marker attribute; "q" holds an unmarked
    // image and must keep an empty top.
    const QString html = QStringLiteral(
        "<body><div id=\"p\" style=\"position:fixed\"><img data-need_top_margin_when_scroll_perview"
        " src=\"\"></div><div id=\"q\"><img src=\"\"></div></body>");
    QVERIFY(loadBound(view, html, QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'))));
    // No jQuery has run before the first scroll step.
    QVERIFY(!view.jQueryRun());
    QWidget *render = view.renderWidget();
    QVERIFY(render);
    MoveRecorder recorder;
    render->installEventFilter(&recorder);

    // A step of 250 must show up as "p"'s top of "250px".
    view.previewAbsoluteImagesUpdateMarginTop(250);
    view.leaveEvent();
    QVERIFY(view.jQueryRun());
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(view.page(), QStringLiteral("document.getElementById('p').style.top")).toString(),
        QStringLiteral("250px"), kWait);
    QCOMPARE(
        evaluate(view.page(), QStringLiteral("document.getElementById('q').style.top")).toString(),
        QString());
    // The recorder must also see a mouse move to (-10, -10), outside the render widget.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.moves.contains(QPoint(-10, -10)), kWait);

    // New HTML clears the run flag; the next step runs jQuery again.
    QVERIFY(loadBound(view, html, QUrl::fromLocalFile(QDir::tempPath() + QLatin1Char('/'))));
    QVERIFY(!view.jQueryRun());
    // This time no leaveEvent follows, and the step alone sets the run flag.
    view.previewAbsoluteImagesUpdateMarginTop(40);
    QVERIFY(view.jQueryRun());
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(view.page(), QStringLiteral("document.getElementById('p').style.top")).toString(),
        QStringLiteral("40px"), kWait);
}

void TestWebViews::returnModeReachesAReplacedPage()
{
    CPreviewView view(nullptr);
    // The page is parented to the view, so it is destroyed with the view. The settings below are
    // made after the page was replaced and must still reach it.
    auto *page = new MyQWebEnginePage(&view);
    view.setPage(page);
    view.setReturnMode(2);
    view.setRemoveLocalhostFromSrc(false);
    QCOMPARE(view.getMyPage(), page);
    QCOMPARE(page->getReturn_mode(), 2);
    QCOMPARE(page->removeLocalhostFromSrc, false);
}

void TestWebViews::webViewFetchesClickedPictures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("found");

    // Valid because initTestCase has already started the server.
    const QString origin = m_server.origin();
    // An absolute path ignores the host, a relative one is joined to it, and a trailing slash on
    // the host still yields "/pic.png". The "none.png" request gets no picture, and a local file
    // makes no request at all.
    QTest::newRow("absolute path")
        << origin << origin + "/pic.png" << QStringList { "/pic.png" } << true;
    QTest::newRow("relative path") << origin << "pic.png" << QStringList { "/pic.png" } << true;
    QTest::newRow("host with slash") << origin + "/"
                                     << "pic.png" << QStringList { "/pic.png" } << true;
    QTest::newRow("neither") << origin << "none.png" << QStringList { "/none.png" } << false;
    QTest::newRow("local file") << ""
                                << "file:///etc/hostname" << QStringList() << false;
}

void TestWebViews::webViewFetchesClickedPictures()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QStringList, requests);
    QFETCH(bool, found);
    // Cleared per row, so only this row's requests are compared at the end.
    m_server.clearRequests();
    CWView view(nullptr);
    view.initPage();
    QSignalSpy clicked(&view, &CWView::imageClicked);
    view.emitImageClicked(host, path);
    // Exactly one signal is expected even when no picture was found; then its pixmap is null.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(!clicked.first().at(0).value<QPixmap>().isNull(), found);
    QStringList seen;
    for (const HttpTestServer::Request &request : m_server.requests())
        seen.append(QString::fromLatin1(request.path));
    QCOMPARE(seen, requests);
}

// Sets shared OpenGL contexts and, unless QTWEBENGINE_CHROMIUM_FLAGS is already set, disables the
// GPU before the QApplication exists.
KN_WEB_TEST_MAIN(TestWebViews)
#include "tst_webviews.moc"
