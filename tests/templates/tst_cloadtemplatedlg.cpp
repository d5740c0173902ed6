// The on-line template gallery against the 127.0.0.1 test server: which
// links are downloaded, what reaches the template buffers, the progress
// steps, and every way a download fails or is refused.

#include "cappsettings.h"
#include "cdatafile.h"
#include "cloadtemplatedlg.h"
#include "cloadtemplatedlgwin.h"
#include "cprogressdialog.h"
#include "documentcommands.h"
#include "httptestserver.h"
#include "opendatabase.h"
#include "pagescript.h"
#include "sanitizerslowdown.h"
#include "scriptedprompts.h"
#include "templateworkspace.h"
#include "testsupport.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Unlike the chooser's version, this workspace takes a snapshot on every newDocument call. It also
// reads each picture's content at hand-over, because the gallery's picture files are removed once
// the gallery is destroyed.
class ScriptedWorkspace : public TemplateWorkspace
{
public:
    explicit ScriptedWorkspace(DocumentCommands *commands)
        : docs(commands)
    {
    }
    DocumentCommands *documents() override { return docs; }
    void openDocument() override { calls.append(QStringLiteral("open")); }
    // A picture with no source path is held in memory, so its bytes are used directly; otherwise
    // the file at sourcePath is read.
    void newDocument(bool fromTemplate) override
    {
        calls.append(fromTemplate ? QStringLiteral("new template") : QStringLiteral("new"));
        handedBytes = docs->templateBuffer();
        handedFiles = docs->templateFiles();
        // What each picture holds, read while the gallery still keeps it.
        handedPictures.clear();
        for (const DocumentCommands::TemplateFile &file : qAsConst(handedFiles))
            handedPictures.append(file.sourcePath.isEmpty() ? file.bytes
                                                            : TestSupport::readFile(file.sourcePath));
    }
    void loadTemplate() override { calls.append(QStringLiteral("gallery")); }
    // The gallery never asks for a file, so this always answers as if cancelled.
    QString chooseDatabaseFile(QWidget *, const QString &, const QString &,
                               const QString &) override
    {
        return QString();
    }

    DocumentCommands *docs;
    QStringList calls;
    QByteArray handedBytes;
    QList<DocumentCommands::TemplateFile> handedFiles;
    // Picture contents in the same order as handedFiles.
    QList<QByteArray> handedPictures;
};

// The fixture gallery page: one template link covering the whole page.
const QByteArray kPage
    = "<html><body style=\"margin:0\"><a href=\"click.skn?click/img1.jpg\" style=\"display:block;"
      "position:fixed;left:0;top:0;right:0;bottom:0\">a template</a></body></html>";

} // namespace

// Shares one HTTP server across all tests, and uses OpenDatabase for the database, settings and
// home.
class TestCLoadTemplateDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    // The server starts once per run and serves the fixture gallery page at "/skntemplates/".
    void initTestCase()
    {
        QVERIFY(server.start());
        server.setBody("/skntemplates/", kPage);
    }
    void init()
    {
        QVERIFY(open());
        // Pointing the site at the local server root makes galleryUrl keep plain http, as the
        // galleryAddress rows show.
        settings->webSiteUrl = server.url(QStringLiteral("/")).toString();
        prompts = std::make_unique<ScriptedPrompts>();
        settings->setPrompts(prompts.get());
        commands = std::make_unique<DocumentCommands>(db.get(), settings.get(), nullptr, nullptr);
        workspace = std::make_unique<ScriptedWorkspace>(commands.get());
        // A raw pointer, deleted in cleanup. Tests that delete the window themselves set it to
        // nullptr, so the later delete does nothing.
        window = new CLoadTemplateDlgWin(db.get(), settings.get(), workspace.get(), nullptr);
        // Downloads that must succeed may wait this long for a picture (a
        // sanitizer build on a busy machine); the stall tests set their own.
        window->m_pContent->imageWaitMs = TestSupport::eventWait(20000);
        // Clears requests left over from earlier tests, so each count starts at zero.
        server.clearRequests();
    }
    // The window goes first, while the workspace and commands it uses still exist.
    void cleanup()
    {
        delete window;
        window = nullptr;
        workspace.reset();
        commands.reset();
        settings->setPrompts(nullptr);
        prompts.reset();
        close();
    }

    void galleryAddress_data();
    void galleryAddress();
    void pictureNames_data();
    void pictureNames();
    void pagesAndTemplates_data();
    void pagesAndTemplates();
    void realClickDownloadsTheTemplate();
    void threePicturesThenTheTemplate();
    void failures_data();
    void failures();
    void cancelDuringStalledPicture();
    void destroyedDuringADownload();
    void closingBeforeAClickOpensOnce();

private:
    CLoadTemplateDlg *dlg() const { return window->m_pContent; }
    // Joins as a plain string so that "?" and everything after it stay literal. For example,
    // "beta.skn?beta/img1.jpg" becomes ".../skntemplates/beta.skn?beta/img1.jpg".
    QUrl gallery(const QString &rest) const
    {
        return QUrl(server.url(QStringLiteral("/skntemplates/")).toString() + rest);
    }
    // True if any request's path falls outside "/skntemplates/". Refused links must never reach
    // the server.
    bool requestedOutsideGallery() const
    {
        for (const HttpTestServer::Request &r : server.requests())
            if (!r.path.startsWith("/skntemplates/"))
                return true;
        return false;
    }
    // Runs one download through loadPage and waits until it ended (the
    // window closed).
    void download(const QUrl &link)
    {
        // The end of a download is seen only as the window hiding, whatever the outcome.
        window->show();
        dlg()->loadPage(link);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), TestSupport::eventWait(20000));
    }

    HttpTestServer server;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<DocumentCommands> commands;
    std::unique_ptr<ScriptedWorkspace> workspace;
    CLoadTemplateDlgWin *window = nullptr;
};

void TestCLoadTemplateDlg::galleryAddress_data()
{
    // Plain http on a public site becomes https; only the local test server keeps http.
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("expected");
    QTest::newRow("https kept") << "https://example.org"
                                << "https://example.org/skntemplates/";
    QTest::newRow("plain http upgraded") << "http://example.org/"
                                         << "https://example.org/skntemplates/";
    QTest::newRow("local test server stays http") << "http://127.0.0.1:8080/"
                                                  << "http://127.0.0.1:8080/skntemplates/";
}

void TestCLoadTemplateDlg::galleryAddress()
{
    QFETCH(QString, site);
    settings->webSiteUrl = site;
    QTEST(CLoadTemplateDlg::galleryUrl(settings.get()).toString(), "expected");
}

void TestCLoadTemplateDlg::pictureNames_data()
{
    // Each row pairs a path from a link with the file name the picture is stored under.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("from /img on") << "alpha/img00000001.jpg"
                                  << "img00000001.jpg";
    QTest::newRow("case ignored") << "alpha/IMG2.jpg"
                                  << "IMG2.jpg";
    QTest::newRow("no /img") << "pic.jpg"
                             << "pic.jpg";
    QTest::newRow("climbing out") << "img/../../evil.jpg"
                                  << "evil.jpg";
    // Climbing out with ".." and leading dots are both dropped: "img/../../evil.jpg" gives
    // "evil.jpg", and "a/img/..hidden.jpg" gives "hidden.jpg".
    QTest::newRow("leading dots") << "a/img/..hidden.jpg"
                                  << "hidden.jpg";
}

void TestCLoadTemplateDlg::pictureNames()
{
    QFETCH(QString, path);
    QTEST(CLoadTemplateDlg::pictureName(path), "name");
}

void TestCLoadTemplateDlg::pagesAndTemplates_data()
{
    // Only a "?" marks a template. The case of the extension makes no difference.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("alpha.skn without ?") << "alpha.skn" << false;
    QTest::newRow("ALPHA.SKN without ?") << "ALPHA.SKN" << false;
    QTest::newRow("ALPHA.SKN?") << "ALPHA.SKN?" << true;
}

// Links without the template marker are shown as pages; ALPHA.SKN? is a
// template (nothing after "?" asks for no picture at all).
void TestCLoadTemplateDlg::pagesAndTemplates()
{
    QFETCH(QString, link);
    QFETCH(bool, downloaded);
    // The body is served at the path before "?", which is what both a page load and a template
    // download request.
    server.setBody("/skntemplates/" + link.section('?', 0, 0).toUtf8(), "TEMPLATE");
    window->show();
    dlg()->loadPage(gallery(link));
    const QByteArray path = "/skntemplates/" + link.section('?', 0, 0).toUtf8();
    // In every row the server is asked for that path exactly once, either as a page or as the
    // template.
    QTRY_COMPARE_WITH_TIMEOUT(server.count(path), 1, TestSupport::eventWait(20000));
    if (downloaded) {
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), TestSupport::eventWait(20000));
        QCOMPARE(workspace->calls, QStringList { "new template" });
        QCOMPARE(workspace->handedBytes, QByteArray("TEMPLATE"));
        QVERIFY(workspace->handedFiles.isEmpty());
        // Nothing asked for the empty path (the view's own page load aside).
        QVERIFY(server.count("/skntemplates/") <= 1);
    } else {
        QVERIFY(window->isVisible());
        QVERIFY(workspace->calls.isEmpty());
    }
}

// A click in the shown page, as the display delivers it, reaches the
// download through the page's link handling.
void TestCLoadTemplateDlg::realClickDownloadsTheTemplate()
{
    // Replies for both parts of kPage's link, "click.skn?click/img1.jpg".
    server.setBody("/skntemplates/click/img1.jpg", "clicked picture", "image/jpeg");
    server.setBody("/skntemplates/click.skn", "CLICKED TEMPLATE", "application/octet-stream");
    QWebEngineView *view = dlg()->m_pView;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QUrl page = gallery(QString());
    // Waits until the view shows the gallery and its most recent load reported success.
    QTRY_VERIFY_WITH_TIMEOUT(view->url() == page && !loaded.isEmpty()
                                 && loaded.last().at(0).toBool(),
                             TestSupport::eventWait(20000));
    // The page reaches the screen before the one click: the page has drawn
    // a frame once two animation frames have come, however slow the
    // machine.
    TestSupport::evaluateInPage(
        view->page(),
        QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => "
                       "{ window.knFramed = true; }));"),
        QWebEngineScript::ApplicationWorld, TestSupport::eventWait(5000));
    // Polls the flag that the script sets after two animation frames.
    QVERIFY(QTest::qWaitFor(
        [view] {
            return TestSupport::evaluateInPage(
                       view->page(), QStringLiteral("window.knFramed === true"),
                       QWebEngineScript::ApplicationWorld, TestSupport::eventWait(5000))
                .toBool();
        },
        TestSupport::eventWait(20000)));
    QVERIFY(view->focusProxy());
    // The link covers the whole page, so the centre of the view always hits it. The point is
    // mapped into window coordinates for the click on the window handle.
    const QPoint at = view->mapTo(window, view->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), TestSupport::eventWait(20000));
    QCOMPARE(workspace->calls, QStringList { "new template" });
    QCOMPARE(workspace->handedBytes, QByteArray("CLICKED TEMPLATE"));
    QCOMPARE(workspace->handedFiles.size(), 1);
    QCOMPARE(workspace->handedFiles.first().name, QStringLiteral("img1.jpg"));
    QCOMPARE(workspace->handedPictures.first(), QByteArray("clicked picture"));
    // Each file is fetched once and nothing outside the gallery is asked for.
    QCOMPARE(server.count("/skntemplates/click/img1.jpg"), 1);
    QCOMPARE(server.count("/skntemplates/click.skn"), 1);
    QVERIFY(!requestedOutsideGallery());
    QVERIFY(prompts->messages.isEmpty());
}

void TestCLoadTemplateDlg::threePicturesThenTheTemplate()
{
    // The second picture arrives in many pieces, each written as it comes.
    QList<QByteArray> bodies;
    // Only picture 2 gets 300 * 1024 filler bytes on top of its short text.
    for (int i = 1; i <= 3; ++i) {
        QByteArray body = "picture " + QByteArray::number(i);
        for (int k = 0; i == 2 && k < 300 * 1024; ++k)
            body.append(char((unsigned(k) * 7919u) >> 3));
        bodies.append(body);
        server.setBody(QStringLiteral("/skntemplates/beta/img%1.jpg").arg(i).toUtf8(), body,
                       "image/jpeg");
    }
    server.setBody("/skntemplates/beta.skn", "DATABASE BYTES", "application/octet-stream");
    QList<int> values;
    // Keeps only positive values that differ from the last one recorded, so repeated updates and
    // resets to zero do not count.
    connect(dlg()->m_pProgress->m_pProgressBar, &QProgressBar::valueChanged, [&values](int value) {
        if (value > 0 && (values.isEmpty() || values.last() != value))
            values.append(value);
    });
    download(gallery("beta.skn?beta/img1.jpg,beta/img2.jpg,beta/img3.jpg"));
    // Leaves out the view's own gallery load, so only the download's requests remain.
    QStringList order;
    for (const HttpTestServer::Request &r : server.requests())
        if (r.path != "/skntemplates/")
            order.append(QString::fromUtf8(r.path));
    // All pictures are fetched one after another, and the template comes last.
    QCOMPARE(order,
             QStringList({ "/skntemplates/beta/img1.jpg", "/skntemplates/beta/img2.jpg",
                           "/skntemplates/beta/img3.jpg", "/skntemplates/beta.skn" }));
    // The whole sequence is compared exactly, including the drop back to 50, so any change in
    // progress steps shows up here.
    QCOMPARE(values, QList<int>({ 25, 50, 75, 50, 99 }));
    QCOMPARE(workspace->calls, QStringList { "new template" });
    QCOMPARE(workspace->handedBytes, QByteArray("DATABASE BYTES"));
    QCOMPARE(workspace->handedFiles.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(workspace->handedFiles.at(i).name, QStringLiteral("img%1.jpg").arg(i + 1));
        QCOMPARE(workspace->handedPictures.at(i), bodies.at(i));
    }
    // The pictures were kept as files of the gallery until the hand-over and
    // go with it; nothing of the download is left in the document commands.
    QVERIFY(!workspace->handedFiles.first().sourcePath.isEmpty());
    QVERIFY(commands->templateFiles().isEmpty());
    QVERIFY(prompts->messages.isEmpty());
    // Destroying the window after a hand-over sends no "open", and it removes the picture files
    // the workspace was given.
    delete window;
    window = nullptr;
    QCOMPARE(workspace->calls, QStringList { "new template" }); // no open command
    for (const DocumentCommands::TemplateFile &file : qAsConst(workspace->handedFiles))
        QVERIFY(!QFileInfo::exists(file.sourcePath));
}

void TestCLoadTemplateDlg::failures_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("pictureReply"); // "404", "stall" or a body
    QTest::addColumn<QByteArray>("templateReply"); // "500", "" or a body

    // Same port on a different loopback host, so only the host differs from the gallery.
    const QString other = QStringLiteral("http://127.0.0.2:%1/skntemplates/x.jpg")
                              .arg(server.url(QStringLiteral("/")).port());
    QTest::newRow("picture answered 404")
        << "g.skn?g/img1.jpg" << QByteArray("404") << QByteArray("T");
    QTest::newRow("picture stalls") << "g.skn?g/img1.jpg" << QByteArray("stall") << QByteArray("T");
    QTest::newRow("template answered 500")
        << "g.skn?g/img1.jpg" << QByteArray("P") << QByteArray("500");
    QTest::newRow("empty template") << "g.skn?g/img1.jpg" << QByteArray("P") << QByteArray();
    QTest::newRow("picture path climbs out")
        << "g.skn?../x.jpg" << QByteArray("P") << QByteArray("T");
    QTest::newRow("absolute picture path")
        << "g.skn?/other/x.jpg" << QByteArray("P") << QByteArray("T");
    QTest::newRow("picture on another host")
        << "g.skn?" + other << QByteArray("P") << QByteArray("T");
    QTest::newRow("template on another origin")
        << QStringLiteral("http://127.0.0.2:%1/skntemplates/g.skn?g/img1.jpg")
               .arg(server.url(QStringLiteral("/")).port())
        << QByteArray("P") << QByteArray("T");
}

// Every failure ends with the one message, no database and no open command.
void TestCLoadTemplateDlg::failures()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, pictureReply);
    QFETCH(QByteArray, templateReply);
    // A short picture wait makes the "stall" row fail quickly.
    window->m_pContent->imageWaitMs = 300;
    HttpTestServer::Reply picture;
    // "404" sets the status and "stall" holds the reply; in both cases the body is still the
    // column text. Other values, such as "P", are served as normal bodies.
    if (pictureReply == "404")
        picture.status = 404;
    else if (pictureReply == "stall")
        picture.stall = true;
    picture.body = pictureReply;
    server.setReply("/skntemplates/g/img1.jpg", picture);
    // "500" sets the status; an empty QByteArray is served as an empty template body.
    HttpTestServer::Reply tmpl;
    if (templateReply == "500")
        tmpl.status = 500;
    tmpl.body = templateReply;
    server.setReply("/skntemplates/g.skn", tmpl);
    // Full http links, used for another origin, are taken as they are; every other link is
    // relative to the gallery.
    download(link.startsWith("http") ? QUrl(link) : gallery(link));
    // Exactly one message, whatever failed.
    QCOMPARE(prompts->messages, QStringList { "Error / Template load ERROR!" });
    QVERIFY(workspace->calls.isEmpty());
    QVERIFY(commands->templateBuffer().isEmpty());
    QVERIFY(commands->templateFiles().isEmpty());
    QVERIFY(!requestedOutsideGallery());
    // Even destroying the window after a failure does not send "open".
    delete window;
    window = nullptr;
    QVERIFY(workspace->calls.isEmpty());
}

void TestCLoadTemplateDlg::cancelDuringStalledPicture()
{
    HttpTestServer::Reply stall;
    stall.stall = true;
    server.setReply("/skntemplates/c/img1.jpg", stall);
    server.setBody("/skntemplates/c/img2.jpg", "P2", "image/jpeg");
    server.setBody("/skntemplates/c.skn", "T");
    // Only Cancel can end the download within the life of the test.
    window->m_pContent->imageWaitMs = 24 * 3600 * 1000;
    QPushButton *cancel = dlg()->m_pProgressCancel;
    QVERIFY(cancel);
    // Cancel is clicked once the stalled request is at the server.
    bool clicked = false;
    bool viewShown = true;
    // The poll runs every 20 ms and clicks Cancel only once, after the stalled request is counted
    // and Cancel is visible in the progress box.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (!clicked && server.count("/skntemplates/c/img1.jpg") == 1
            && cancel->isVisibleTo(dlg()->m_pProgress)) {
            // The gallery page is hidden behind the progress box while the
            // download runs: a shown page slows every request's round trip.
            viewShown = dlg()->m_pView->isVisible() || !window->isVisible();
            clicked = true;
            cancel->click();
        }
    });
    poll.start(20);
    window->show();
    dlg()->loadPage(gallery("c.skn?c/img1.jpg,c/img2.jpg"));
    QTRY_VERIFY_WITH_TIMEOUT(clicked, TestSupport::eventWait(20000));
    // viewShown was recorded at the moment of the click.
    QVERIFY(!viewShown);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), TestSupport::eventWait(20000));
    // This gives any follow-up request time to arrive before the counts are checked. Neither the
    // next picture nor the template may be requested, and a cancel shows no message.
    QTest::qWait(200);
    QCOMPARE(server.count("/skntemplates/c/img2.jpg"), 0);
    QCOMPARE(server.count("/skntemplates/c.skn"), 0);
    QVERIFY(workspace->calls.isEmpty());
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('|')));
}

// The gallery goes away while a picture is on its way and others are still
// being written: the download ends with it, nothing more is asked of the
// server and nothing is handed over.
void TestCLoadTemplateDlg::destroyedDuringADownload()
{
    // A 256 KiB first picture followed by a stalled second one keeps the download in progress
    // while the window is destroyed.
    QByteArray big(256 * 1024, 'p');
    server.setBody("/skntemplates/d/img1.jpg", big, "image/jpeg");
    HttpTestServer::Reply stall;
    stall.stall = true;
    server.setReply("/skntemplates/d/img2.jpg", stall);
    server.setBody("/skntemplates/d/img3.jpg", "P3", "image/jpeg");
    server.setBody("/skntemplates/d.skn", "T");
    window->m_pContent->imageWaitMs = 60000;
    window->show();
    dlg()->loadPage(gallery("d.skn?d/img1.jpg,d/img2.jpg,d/img3.jpg"));
    // Waits until the stalled picture's request has reached the server.
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/skntemplates/d/img2.jpg"), 1,
                              TestSupport::eventWait(20000));
    delete window;
    window = nullptr;
    // A grace period in which any later request would still arrive.
    QTest::qWait(200);
    QCOMPARE(server.count("/skntemplates/d/img3.jpg"), 0);
    QCOMPARE(server.count("/skntemplates/d.skn"), 0);
    QVERIFY(workspace->calls.isEmpty());
    QVERIFY(commands->templateFiles().isEmpty());
    QVERIFY(prompts->messages.isEmpty());
}

void TestCLoadTemplateDlg::closingBeforeAClickOpensOnce()
{
    // Showing the window starts the gallery page load, which is counted once.
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/skntemplates/"), 1, TestSupport::eventWait(20000));
    // A close alone sends nothing; "open" comes only when the window is destroyed.
    window->close();
    QVERIFY(workspace->calls.isEmpty());
    delete window;
    window = nullptr;
    QCOMPARE(workspace->calls, QStringList { "open" });
}

int main(int argc, char **argv)
{
    // The shared OpenGL contexts attribute has to be set before the QApplication exists for Qt
    // WebEngine. The GPU is disabled unless the environment already sets Chromium flags.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    TestCLoadTemplateDlg test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cloadtemplatedlg.moc"
