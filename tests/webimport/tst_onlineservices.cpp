/*
 * Drives OnlineServices' update check, announcement pages and update-image download against a
 * local HTTP test server, checking the boxes the user sees, the pages opened, the files left and
 * the settings changed. makeRig builds fresh collaborators for each test. It wires the Host
 * callbacks to counters, so a test can assert that autosave was paused and re-armed and that the
 * main window stayed open. The Boxes callbacks record texts instead of showing dialogs.
 * initTestCase points the update and web-site addresses at the server and routes URL opening for
 * four schemes into m_opened, so no browser starts. init clears the server's request log, the
 * opened URLs and the download folder before each test. Endings are awaited by counting autosave
 * restarts, or with spies on addOnRefreshDue and announcementsRead.
 */
#include "cappsettings.h"
#include "cprogressdialog.h"
#include "filehelpers.h"
#include "httptestserver.h"
#include "knpaths.h"
#include "onlineservices.h"
#include "openedurls.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "webrules.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// The update check and the announcement read both request this path, so the start-up schedule
// counts its requests here: one or two, depending on whether the update check was due.
const QByteArray kCheckPath = "/sknupd2.php";
// The last segment of this path is the name the downloaded image is saved under in the download
// folder.
const QByteArray kImagePath = "/files/TavrinVarozoKNSetup.dmg";

} // namespace

// The services over a stand-in workspace: its managers, progress dialog with
// a Cancel button, autosave counters and scripted boxes.
class TstOnlineServices : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Parent of the two network managers and the progress dialog, so destroying it frees them
        // too.
        std::unique_ptr<QWidget> window;
        std::unique_ptr<CAppSettings> settings;
        QNetworkAccessManager *updateManager = nullptr;
        QNetworkAccessManager *bannerManager = nullptr;
        CProgressDialog *dialog = nullptr;
        QPushButton *cancelButton = nullptr;
        // Declared after window and settings, so it is destroyed before them while the pointers
        // handed over through Host still point to live objects.
        std::unique_ptr<OnlineServices> services;
        // Counts of stopTmr, startTmr and closeMainWindow calls, incremented by the Host callbacks
        // set in makeRig.
        int stops = 0;
        int starts = 0;
        int closes = 0;
        // Returned by askUpdate. Per the row names in updateReplies_data, 1 means Update Now, 0
        // means Manual Download and -1 means Close.
        int askAnswer = -1;
        // What the window says to "may a box show now".
        bool boxesAllowed = true;
        // Each entry is the askUpdate box's title and text joined by '|', in call order.
        QStringList asked;
        QStringList shown; // "title|text"
    };

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<HttpTestServer> m_server;
    // Receives, through its "open" slot, every URL the services try to open with QDesktopServices.
    OpenedUrls m_opened;
    // The services' clock returns this fixed instant, so lastUpdateCheck can be compared for exact
    // equality.
    const QDateTime m_now = QDateTime(QDate(2026, 5, 5), QTime(10, 0));

    // The callbacks capture a raw Rig pointer. It stays valid after the unique_ptr is returned,
    // because the Rig itself lives on the heap and never moves.
    std::unique_ptr<Rig> makeRig()
    {
        auto rig = std::make_unique<Rig>();
        rig->window = std::make_unique<QWidget>();
        rig->settings = std::make_unique<CAppSettings>();
        rig->settings->getLocalDataPath();
        rig->updateManager = new QNetworkAccessManager(rig->window.get());
        rig->bannerManager = new QNetworkAccessManager(rig->window.get());
        rig->dialog = new CProgressDialog(rig->window.get());
        rig->cancelButton = new QPushButton(QStringLiteral("Cancel"), rig->dialog);
        // Clicking Cancel calls CProgressDialog::cancel; cancelledDownloadWithoutLength ends a
        // running download this way.
        connect(rig->cancelButton, &QPushButton::clicked, rig->dialog, &CProgressDialog::cancel);
        OnlineServices::Host host;
        host.window = rig->window.get();
        host.settings = rig->settings.get();
        // Each manager is handed over as a lambda that reads the current Rig field on each call,
        // not as a fixed pointer.
        host.updateManager = [r = rig.get()] { return r->updateManager; };
        host.bannerManager = [r = rig.get()] { return r->bannerManager; };
        host.progressDialog = rig->dialog;
        Rig *r = rig.get();
        host.stopTmr = [r] { ++r->stops; };
        host.startTmr = [r] { ++r->starts; };
        host.closeMainWindow = [r] { ++r->closes; };
        // Read on every call, so a test can forbid boxes and later allow them again, as
        // waitingAutomaticReplyStaysQuiet does.
        host.mayShowBox = [r] { return r->boxesAllowed; };
        rig->services = std::make_unique<OnlineServices>(host);
        OnlineServices::Boxes boxes;
        boxes.askUpdate = [r](const QString &title, const QString &text) {
            r->asked.append(title + QLatin1Char('|') + text);
            return r->askAnswer;
        };
        boxes.info = [r](const QString &title, const QString &text) {
            r->shown.append(title + QLatin1Char('|') + text);
        };
        rig->services->setBoxes(boxes);
        // The clock captures this, so the rig must not outlive the test object.
        rig->services->setClock([this] { return m_now; });
        return rig;
    }

    // Only plain files are listed, so an emptied or missing folder yields an empty list.
    QStringList downloads() const
    {
        return QDir(KnPaths::downloadFolder()).entryList(QDir::Files);
    }
    // Files named update-* in the private temporary folder. The download tests expect none of them
    // to be left after success, failure or cancel.
    QStringList privateTemporaryFiles() const
    {
        return QDir(getTmpPath()).entryList({ QStringLiteral("update-*") }, QDir::Files);
    }
    // Waits until the rig's autosave was re-armed once more, serving events
    // as they come (QTest::qWaitFor sleeps between its turns, and a body
    // meanwhile arrives only as fast as those turns take it).
    static bool waitForStart(Rig &rig, int before)
    {
        // Counts only restarts after the given value: with before 0, the first startTmr call ends
        // the wait.
        QDeadlineTimer deadline(TestSupport::eventWait(10000));
        while (rig.starts <= before && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // processEvents called outside a running event loop does not run deleteLater; sending
            // the deferred deletes explicitly frees such objects between turns.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // False only when the deadline passed before startTmr was called again.
        return rig.starts > before;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestSupport::KnHome>();
        QVERIFY(m_home->isValid());
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->start());
        // Both the update server and the web site resolve to the test server. This is why the
        // Manual Download row expects the download page on the server's origin.
        qputenv("KN_UPDATE_SERVER_URL", m_server->origin().toUtf8());
        qputenv("KN_WEB_SITE_URL", m_server->origin().toUtf8());
        // file and javascript are routed too, so the tests can assert that such announcement
        // addresses never reach the handler.
        for (const char *scheme : { "http", "https", "file", "javascript" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
    }
    void cleanupTestCase()
    {
        // Handlers are removed before m_opened, their receiver, is destroyed.
        for (const char *scheme : { "http", "https", "file", "javascript" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        m_server.reset();
        m_home.reset();
    }
    void init()
    {
        m_server->clearRequests();
        m_opened.urls.clear();
        // Removing the folder makes downloads() list only what the current test wrote.
        QDir(KnPaths::downloadFolder()).removeRecursively();
    }

    // (reply, silent, answer to the update box) -> what the user sees, the
    // pages opened, whether the image was fetched and whether the last check
    // moved.
    void updateReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("checked");
        // Column order in each row: status, body, cutShort, silent, answer, shown, asked, opened,
        // fetched, checked.
        const QString upToDate = "Update|Your software is up to date";
        QTest::newRow("same version, manual")
            << 200 << QByteArray("60104;x") << false << false << -1 << QStringList { upToDate }
            << false << QStringList() << false << true;
        // A silent (automatic) check shows no box when the version is current, but it still moves
        // lastUpdateCheck.
        QTest::newRow("same version, automatic")
            << 200 << QByteArray("60104;x") << false << true << -1 << QStringList() << false
            << QStringList() << false << true;
        // Answering 1 fetches the image once. The box that reports the saved file is added to the
        // expected list in updateReplies, because its text holds the folder path.
        QTest::newRow("newer, Update Now")
            << 200 << QByteArray("60105;x") << false << true << 1 << QStringList() << true
            << QStringList() << true << true;
        // Answering 0 opens the site's download page and fetches nothing.
        QTest::newRow("newer, Manual Download")
            << 200 << QByteArray("60105;x") << false << false << 0 << QStringList() << true
            << QStringList { m_server->url("/skndownload.html").toString() } << false << true;
        QTest::newRow("newer, Close") << 200 << QByteArray("60105;x") << false << false << -1
                                      << QStringList() << true << QStringList() << false << true;
        const QString noAnswer = "Update|The update check failed.\nthe reply is no update answer";
        // A body without ';' shows the failure box, and lastUpdateCheck stays where it was, even
        // though the reply had status 200.
        QTest::newRow("no field separator")
            << 200 << QByteArray("60105") << false << false << 1 << QStringList { noAnswer }
            << false << QStringList() << false << false;
        // An unreadable version counts as not newer: the up-to-date box shows, no question is
        // asked and lastUpdateCheck moves.
        QTest::newRow("not hexadecimal, manual")
            << 200 << QByteArray("zz;x") << false << false << 1 << QStringList { upToDate }
            << false << QStringList() << false << true;
        // The explicit length of 8 keeps the NUL inside the array; QByteArray built from a plain
        // char literal would stop at the NUL and hold only "60105".
        QTest::newRow("NUL before the separator")
            << 200 << QByteArray("60105\0;x", 8) << false << false << 1 << QStringList { noAnswer }
            << false << QStringList() << false << false;
        QTest::newRow("server error")
            << 500 << QByteArray("60105;x") << false << false << 1
            << QStringList { "Update|The update check failed.\nHTTP status 500" } << false
            << QStringList() << false << false;
        // The 15-byte body is sent 5 bytes short and the connection is closed. The row expects the
        // check to fail with the closed-connection text.
        QTest::newRow("dropped connection")
            << 200 << QByteArray("60105;x;padding") << true << false << 1
            << QStringList { "Update|The update check failed.\nThe server closed "
                             "the connection" }
            << false << QStringList() << false << false;
    }
    void updateReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cutShort);
        QFETCH(bool, silent);
        QFETCH(int, answer);
        QFETCH(QStringList, shown);
        QFETCH(bool, asked);
        QFETCH(QStringList, opened);
        QFETCH(bool, fetched);
        QFETCH(bool, checked);

        HttpTestServer::Reply reply;
        reply.status = status;
        reply.body = body;
        // A cut row drops the last 5 bytes of the body; other rows send all of it.
        reply.cutShortBy = cutShort ? 5 : 0;
        m_server->setReply(kCheckPath, reply);
        // Set in every row, so the rows that answer Update Now have an image to fetch.
        m_server->setBody(kImagePath, "image bytes", "application/octet-stream");
        auto rig = makeRig();
        // Taken before the check so the rows whose check fails can show that the value did not
        // move.
        const QDateTime before = rig->settings->lastUpdateCheck;
        rig->askAnswer = answer;
        rig->services->setSilent(silent);
        rig->services->checkForUpdates();
        // Every row ends with exactly one re-arm of autosave, so waiting for the first start
        // covers success, failure and silent endings alike.
        QVERIFY(waitForStart(*rig, 0));

        // Taken from the recorded list, not written out, because the text holds the local download
        // folder path.
        if (fetched)
            shown.append(rig->shown.value(0)); // the box that says where the file went
        QCOMPARE(rig->shown, shown);
        QCOMPARE(rig->asked.size(), asked ? 1 : 0);
        QStringList openedTexts;
        // file URLs are skipped here: a successful fetch opens the download folder, which
        // updateReplies does not compare.
        for (const QUrl &url : m_opened.urls) {
            if (url.scheme() != QLatin1String("file"))
                openedTexts.append(url.toString());
        }
        QCOMPARE(openedTexts, opened);
        QCOMPARE(m_server->count(kImagePath), fetched ? 1 : 0);
        QCOMPARE(rig->settings->lastUpdateCheck, checked ? m_now : before);
        // Autosave paused once and re-armed once, whatever the ending.
        QCOMPARE(rig->stops, 1);
        QCOMPARE(rig->starts, 1);
        QCOMPARE(rig->closes, 0);
        // The header checks apply only to requests for the check path, never to the image request.
        for (const HttpTestServer::Request &request : m_server->requests()) {
            if (request.path == kCheckPath) {
                QCOMPARE(request.headers.value("user-agent"), QByteArray("Check for updates"));
                QCOMPARE(request.headers.value("accept"),
                         QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;"
                                    "q=0.8"));
            }
        }
        if (asked) {
            QCOMPARE(rig->asked.first(),
                     QStringLiteral("Tavrin Varozo Kestrovanimbel Update|New version of Tavrin "
                                    "Varozo Kestrovanimbel available for download\r\nWould you "
                                    "like to update?"));
        }
    }

    // (reply body, status) -> pages opened and announcement marks left.
    void announcements_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("marks");
        // Fields from index 2 on may hold "#OPENWEB,code,address". Each code handled leaves the
        // key "#OPENWEB_CODE_<code>" with the value "showing".
        QTest::newRow("page") << 200 << QByteArray("60104;x;#OPENWEB,7,https://h/a")
                              << QStringList { "https://h/a" } << QStringList { "7" };
        // A repeated code opens its page once and leaves one mark.
        QTest::newRow("same code twice")
            << 200 << QByteArray("60104;x;#OPENWEB,7,https://h/a;#OPENWEB,7,https://h/a")
            << QStringList { "https://h/a" } << QStringList { "7" };
        // An empty address still leaves a mark, but nothing opens.
        QTest::newRow("no address") << 200 << QByteArray("60104;x;#OPENWEB,8,") << QStringList()
                                    << QStringList { "8" };
        // The tag must match in upper case; a lower-case tag is neither opened nor marked.
        QTest::newRow("other letter case") << 200 << QByteArray("60104;x;#openweb,9,https://h/b")
                                           << QStringList() << QStringList();
        // An entry with only two comma parts is ignored entirely.
        QTest::newRow("two parts")
            << 200 << QByteArray("60104;x;#OPENWEB,10") << QStringList() << QStringList();
        // A file or javascript address is marked as handled, yet never reaches the URL handler.
        QTest::newRow("local file") << 200 << QByteArray("60104;x;#OPENWEB,11,file:///etc/hostname")
                                    << QStringList() << QStringList { "11" };
        QTest::newRow("script") << 200 << QByteArray("60104;x;#OPENWEB,12,javascript:alert(1)")
                                << QStringList() << QStringList { "12" };
        // The first two fields are never read as announcements, even when they have the
        // announcement form.
        QTest::newRow("fields 0 and 1 are not announcements")
            << 200 << QByteArray("#OPENWEB,1,https://h/0;#OPENWEB,2,https://h/1") << QStringList()
            << QStringList();
        // A failed request opens nothing and leaves no marks.
        QTest::newRow("failed request")
            << 500 << QByteArray("60104;x;#OPENWEB,7,https://h/a") << QStringList()
            << QStringList();
    }
    void announcements()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, marks);
        HttpTestServer::Reply reply;
        reply.status = status;
        reply.body = body;
        m_server->setReply(kCheckPath, reply);
        auto rig = makeRig();
        // Interval 0 means the update check is never due, so the schedule only reads
        // announcements: one request, as the "never" row of startupSchedule shows.
        rig->settings->updateCheckInterval = 0;
        // Cleared so the loop below sees only marks made from this reply.
        rig->settings->reservedMap.clear();
        // addOnRefreshDue is the schedule's last step, so one emission means the announcements
        // were handled.
        QSignalSpy done(rig->services.get(), &OnlineServices::addOnRefreshDue);
        rig->services->runStartupSchedule();
        QVERIFY(done.wait(TestSupport::eventWait(10000)));
        QStringList openedTexts;
        for (const QUrl &url : m_opened.urls)
            openedTexts.append(url.toString());
        QCOMPARE(openedTexts, opened);
        QStringList madeMarks;
        for (auto it = rig->settings->reservedMap.cbegin(); it != rig->settings->reservedMap.cend();
             ++it) {
            QVERIFY(it.key().startsWith(QLatin1String("#OPENWEB_CODE_")));
            QCOMPARE(it.value(), QStringLiteral("showing"));
            // "#OPENWEB_CODE_" is 14 characters long, so mid(14) leaves the code, for example "7".
            madeMarks.append(it.key().mid(14));
        }
        QCOMPARE(madeMarks, marks);
        // Announcement handling never shows a box, whatever the reply holds.
        QCOMPARE(rig->shown, QStringList());
    }

    // The mark is kept with the settings: the next start opens nothing.
    void announcementOpensOnceAcrossStarts()
    {
        m_server->setBody(kCheckPath, "60104;x;#OPENWEB,21,https://h/once");
        {
            auto rig = makeRig();
            rig->settings->updateCheckInterval = 0;
            QSignalSpy done(rig->services.get(), &OnlineServices::addOnRefreshDue);
            rig->services->runStartupSchedule();
            QVERIFY(done.wait(TestSupport::eventWait(10000)));
            QCOMPARE(m_opened.urls, QList<QUrl> { QUrl("https://h/once") });
            // Persists reservedMap, marks included, for the second rig to load.
            QVERIFY(rig->settings->saveSettings());
        }
        m_opened.urls.clear();
        auto rig = makeRig();
        // Loads the saved settings, so the mark for code 21 is present before the second start.
        rig->settings->loadSettings();
        rig->settings->updateCheckInterval = 0;
        QSignalSpy done(rig->services.get(), &OnlineServices::addOnRefreshDue);
        rig->services->runStartupSchedule();
        QVERIFY(done.wait(TestSupport::eventWait(10000)));
        // Both starts requested the announcements, so the second start skipped the page because of
        // the saved mark, not for lack of a reply.
        QCOMPARE(m_server->count(kCheckPath), 2);
        QVERIFY(m_opened.urls.isEmpty());
    }

    // (due) -> the update request only when due, before the announcement
    // request, and then the add-on refresh.
    void startupSchedule_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<int>("checks");
        // With a daily interval, a last check 25 hours ago is due and 23 hours ago is not. checks
        // counts the requests to the check path.
        QTest::newRow("daily, due") << 1 << 25 << 2;
        QTest::newRow("daily, not due") << 1 << 23 << 1;
        // Interval 0 is never due, even after 400 days.
        QTest::newRow("never") << 0 << 24 * 400 << 1;
    }
    void startupSchedule()
    {
        QFETCH(int, interval);
        QFETCH(int, ageHours);
        QFETCH(int, checks);
        HttpTestServer::Reply reply;
        reply.body = "60104;x";
        // A held reply is sent only when release is called, so the test can see what the schedule
        // does while a reply is pending.
        reply.hold = true;
        m_server->setReply(kCheckPath, reply);
        auto rig = makeRig();
        rig->settings->updateCheckInterval = interval;
        rig->settings->lastUpdateCheck = m_now.addSecs(-3600 * ageHours);
        QSignalSpy done(rig->services.get(), &OnlineServices::addOnRefreshDue);
        rig->services->runStartupSchedule();
        // The first request is either the due update check or, when the check is not due, the
        // announcement read.
        QTRY_COMPARE(m_server->count(kCheckPath), 1);
        if (checks == 2) {
            // The announcements wait for the update reply.
            QTest::qWait(200);
            QCOMPARE(m_server->count(kCheckPath), 1);
            // The update check run by the schedule is silent.
            QVERIFY(rig->services->isSilent());
            // Only after the update reply arrives is the announcement request sent, which brings
            // the count to 2.
            m_server->release(kCheckPath);
            QTRY_COMPARE(m_server->count(kCheckPath), 2);
        }
        // addOnRefreshDue has not been emitted while the announcement reply is held.
        QVERIFY(done.isEmpty());
        // Releases the announcement reply in both cases, which lets the schedule finish.
        m_server->release(kCheckPath);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(m_server->count(kCheckPath), checks);
        // The automatic check says nothing about an up-to-date version.
        QCOMPARE(rig->shown, QStringList());
        // lastUpdateCheck moves to the clock's time only when the update request ran.
        QCOMPARE(rig->settings->lastUpdateCheck == m_now, checks == 2);
    }

    // The update reply of the start-up waits while a box may not show; the
    // user's own check (the ribbon's command) meanwhile does not make it
    // speak: the user hears once, of that check.
    void waitingAutomaticReplyStaysQuiet()
    {
        m_server->setBody(kCheckPath, "60104;x");
        auto rig = makeRig();
        rig->settings->updateCheckInterval = 1;
        // A year-old check with a daily interval makes the start-up check due.
        rig->settings->lastUpdateCheck = m_now.addYears(-1);
        rig->boxesAllowed = false;
        QSignalSpy done(rig->services.get(), &OnlineServices::addOnRefreshDue);
        rig->services->runStartupSchedule();
        // The schedule finishes even though the update reply still waits for permission to show a
        // box.
        QTRY_COMPARE(done.size(), 1);
        rig->services->setSilent(false);
        rig->services->checkForUpdates();
        // Three requests: the start-up update check, the announcement read and the user's own
        // check.
        QTRY_COMPARE(m_server->count(kCheckPath), 3);
        QTest::qWait(200);
        QCOMPARE(rig->stops, 0); // nothing evaluated yet
        // Allowing boxes lets both pending replies finish. Each re-arms autosave once, hence two
        // starts, but only the user's check shows the up-to-date box.
        rig->boxesAllowed = true;
        QTRY_COMPARE(rig->starts, 2);
        QCOMPARE(rig->shown, QStringList { "Update|Your software is up to date" });
    }

    void downloadHandsTheImageToTheUser()
    {
        // 300 KiB of data, so the transfer spans many reads.
        QByteArray image(300 * 1024, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 + i / 251);
        m_server->setBody(kImagePath, image, "application/octet-stream");
        auto rig = makeRig();
        // Returns only after the download has ended, true on success; the rest of the test checks
        // its results.
        QVERIFY(rig->services->OnDownloadUpdate());
        QCOMPARE(downloads(), QStringList { "TavrinVarozoKNSetup.dmg" });
        QCOMPARE(TestSupport::readFile(KnPaths::downloadFolder() + "/TavrinVarozoKNSetup.dmg"),
                 image);
        // The folder is shown in the file manager, a box says where the file
        // is, and the program stays open.
        QCOMPARE(m_opened.urls, QList<QUrl> { QUrl::fromLocalFile(KnPaths::downloadFolder()) });
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY(rig->shown.first().startsWith(QLatin1String("Update|")));
        QVERIFY(rig->shown.first().contains(KnPaths::downloadFolder()));
        QCOMPARE(rig->closes, 0);
        QVERIFY(!rig->dialog->isVisible());
        // The partial file kept while downloading is gone once the image is in the download
        // folder.
        QVERIFY(privateTemporaryFiles().isEmpty());
        // The request carries no extra headers.
        QVERIFY(!m_server->requests().last().headers.value("user-agent").contains("Check"));
    }

    // (what the server does) -> "Update error" and no file anywhere.
    void failedDownloads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cutShortBy");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("emptyBody");
        // Each row fails in its own way: status 404, a body 100 bytes short, a server that stalls,
        // or an empty body.
        QTest::newRow("not found") << 404 << 0 << false << false;
        QTest::newRow("body cut short") << 200 << 100 << false << false;
        QTest::newRow("silent past the first-bytes wait") << 200 << 0 << true << false;
        QTest::newRow("empty body") << 200 << 0 << false << true;
    }
    void failedDownloads()
    {
        QFETCH(int, status);
        QFETCH(int, cutShortBy);
        QFETCH(bool, stall);
        QFETCH(bool, emptyBody);
        HttpTestServer::Reply reply;
        reply.status = status;
        reply.contentType = "application/octet-stream";
        reply.body = emptyBody ? QByteArray() : QByteArray(4096, 'x');
        reply.cutShortBy = cutShortBy;
        reply.stall = stall;
        m_server->setReply(kImagePath, reply);
        auto rig = makeRig();
        // A first-bytes wait of 300 ms makes the stall row fail quickly.
        rig->services->setFirstBytesWaitMs(300);
        QVERIFY(!rig->services->OnDownloadUpdate());
        // Every kind of download failure shows the same generic box.
        QCOMPARE(rig->shown, QStringList { "Error|Update error" });
        QVERIFY(downloads().isEmpty());
        QVERIFY(privateTemporaryFiles().isEmpty());
        QVERIFY(m_opened.urls.isEmpty());
        QVERIFY(!rig->dialog->isVisible());
    }

    // A server that sends no length shows a busy bar; Cancel ends the
    // download without a message and without a file.
    // (request kind, hostile reply) -> the request ends as failed with the
    // message of the bound that ended it, and nothing is kept.
    void hostileReplies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hostile");
        QTest::addColumn<QString>("fault");
        for (const char *kind : { "update check", "announcements", "update image" }) {
            // The limits match the WebLimits set in hostileReplies: 1048576 = 1024 * 1024 for the
            // image, 65536 = 64 * 1024 for the text replies.
            const QString limit = qstrcmp(kind, "update image") == 0 ? "1048576" : "65536";
            QTest::addRow("%s, endless", kind)
                << kind << "endless" << QStringLiteral("reply larger than %1 bytes").arg(limit);
            QTest::addRow("%s, compressed", kind) << kind << "compressed"
                                                  << "reply encoded although none was asked for";
            // 700 ms matches the check and image waits that hostileReplies sets.
            QTest::addRow("%s, slow", kind) << kind << "slow"
                                            << "no whole reply within 700 ms";
            QTest::addRow("%s, redirected to itself", kind) << kind << "self-redirect"
                                                            << "redirect loop";
        }
    }
    void hostileReplies()
    {
        QFETCH(QString, kind);
        QFETCH(QString, hostile);
        QFETCH(QString, fault);
        const QByteArray path = kind == "update image" ? kImagePath : kCheckPath;
        HttpTestServer::Reply reply;
        reply.contentType = "application/octet-stream";
        if (hostile == "endless") {
            reply.body = QByteArray(4096, '7');
            reply.endless = true;
            // An endless stream allowed to run to 512 MiB, far past either limit, so the client's
            // own limit is what ends it.
            reply.endlessLimit = 512LL * 1024 * 1024;
        } else if (hostile == "compressed") {
            // One MiB of zeros, compressed and sent with a gzip Content-Encoding header, which the
            // client never asked for.
            reply.body = qCompress(QByteArray(1024 * 1024, '\0'));
            reply.contentEncoding = "gzip";
        } else if (hostile == "slow") {
            reply.body = "60105;x;" + QByteArray(2000, 'x');
            // The 2008-byte body is dripped slowly, so it cannot arrive whole within 700 ms.
            reply.dripMs = 20;
        } else {
            reply.status = 302;
            // A 302 that points back to the path itself.
            reply.location = path;
        }
        m_server->setReply(path, reply);
        // WebLimits is global, so the limits set here are reset with WebLimits::reset() after the
        // checks.
        WebLimits::updateReplyBytes = 64 * 1024;
        WebLimits::updateImageBytes = 1024 * 1024;
        auto rig = makeRig();
        rig->services->setCheckWaitMs(700);
        rig->services->setImageWaitMs(700);
        // The first-bytes wait is made long, so the slow row ends at the 700 ms wait for the whole
        // reply.
        rig->services->setFirstBytesWaitMs(20000);
        if (kind == "update check") {
            rig->services->checkForUpdates();
            QVERIFY(waitForStart(*rig, 0));
            // The command the user pressed says why.
            QCOMPARE(rig->shown, QStringList { "Update|The update check failed.\n" + fault });
            // A failed check leaves lastUpdateCheck where it was.
            QCOMPARE(rig->settings->lastUpdateCheck == m_now, false);
        } else if (kind == "announcements") {
            // announcementsRead is emitted even when the read failed, so the spy can wait for it.
            QSignalSpy read(rig->services.get(), &OnlineServices::announcementsRead);
            rig->services->checkForBanners();
            QVERIFY(read.wait(TestSupport::eventWait(20000)));
            QVERIFY(rig->shown.isEmpty());
        } else {
            QVERIFY(!rig->services->OnDownloadUpdate());
            QCOMPARE(rig->shown, QStringList { "Error|Update error" });
            QVERIFY(downloads().isEmpty());
            QVERIFY(privateTemporaryFiles().isEmpty());
        }
        // lastFault holds the request kind and the fault, joined by ": ", for every kind.
        QCOMPARE(rig->services->lastFault(), kind + ": " + fault);
        QVERIFY(m_opened.urls.isEmpty());
        WebLimits::reset();
    }

    // (request kind, hops) -> a chain of redirects within the cap of five
    // arrives with each hop asked once; a sixth hop, or a return to an
    // address already asked, ends the request with its own fault. Chains of
    // two to five hops used to fail as a loop, the later hops asked several
    // times over.
    void redirectChains_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("hops"); // 0: a loop back to the first hop
        QTest::addColumn<QString>("fault");
        for (const char *kind : { "update check", "update image" }) {
            for (int hops = 1; hops <= 5; ++hops)
                QTest::addRow("%s, %d hops", kind, hops) << kind << hops << QString();
            QTest::addRow("%s, 6 hops", kind) << kind << 6 << "more than 5 redirects";
            QTest::addRow("%s, loop", kind) << kind << 0 << "redirect loop";
        }
    }
    void redirectChains()
    {
        QFETCH(QString, kind);
        QFETCH(int, hops);
        QFETCH(QString, fault);
        const bool image = kind == "update image";
        // first -> /hop/1 -> ... -> /hop/n, which answers; the loop goes
        // first -> /hop/1 -> /hop/2 -> /hop/1.
        const int chain = hops == 0 ? 2 : hops;
        QList<QByteArray> paths { image ? kImagePath : kCheckPath };
        for (int i = 1; i <= chain; ++i)
            paths << "/hop/" + QByteArray::number(i);
        for (int i = 0; i < chain; ++i)
            m_server->setRedirect(paths.at(i), paths.at(i + 1));
        const QByteArray body = image ? QByteArray(64 * 1024, 'i') : QByteArray("60104;x");
        if (hops == 0)
            m_server->setRedirect(paths.last(), paths.at(1));
        else
            m_server->setBody(paths.last(), body, "application/octet-stream");
        auto rig = makeRig();
        if (image) {
            // An image download succeeds exactly when the row expects no fault.
            QCOMPARE(rig->services->OnDownloadUpdate(), fault.isEmpty());
            QCOMPARE(downloads().size(), fault.isEmpty() ? 1 : 0);
            if (fault.isEmpty())
                QCOMPARE(TestSupport::readFile(KnPaths::downloadFolder() + QLatin1Char('/')
                                               + downloads().first()),
                         body);
        } else {
            rig->services->setSilent(false);
            rig->services->checkForUpdates();
            QVERIFY(waitForStart(*rig, 0));
            const QString shown = fault.isEmpty()
                ? QStringLiteral("Update|Your software is up to date")
                : QStringLiteral("Update|The update check failed.\n") + fault;
            QCOMPARE(rig->shown, QStringList { shown });
        }
        if (!fault.isEmpty())
            QCOMPARE(rig->services->lastFault(), kind + ": " + fault);
        // Every hop asked once; the one past the cap never.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(m_server->count(paths.at(i)), hops == 6 && i == 6 ? 0 : 1);
    }

    // (request kind, redirect) -> a redirect with a large body (512 MB, far
    // past the reply's byte limit) or one without end is followed as soon as
    // its headers have come, to the answer that then arrives, each address
    // asked once. Such a redirect used to be waited for to its end: never
    // followed, the request failed at its wait. Until it is followed the
    // client drops what comes of the body, but it can have taken no more
    // than its read buffer, the sockets' buffers and what the server queues
    // (a few megabytes): a client that has taken far more reads the body
    // instead of following, and the row fails there, its stream reset.
    void redirectBodiesAreNotWaitedFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("endless");
        for (const char *kind : { "update check", "update image" }) {
            QTest::addRow("%s, 307 with 512 MB", kind) << kind << 307 << false;
            QTest::addRow("%s, 302 with 512 MB", kind) << kind << 302 << false;
            QTest::addRow("%s, 307 without end", kind) << kind << 307 << true;
        }
    }
    void redirectBodiesAreNotWaitedFor()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(bool, endless);
        const bool image = kind == "update image";
        const QByteArray first = image ? kImagePath : kCheckPath;
        HttpTestServer::Reply redirect;
        redirect.status = status;
        redirect.location = "/moved";
        // A 64 KiB body is sent after the redirect headers. The redirect announces a 512 MiB
        // length, or sends without end in the endless rows.
        redirect.body = QByteArray(64 * 1024, 'r');
        redirect.endless = endless;
        redirect.repeatedLength = endless ? 0 : 512LL * 1024 * 1024;
        m_server->setReply(first, redirect);
        const QByteArray body = image ? QByteArray(64 * 1024, 'i') : QByteArray("60104;x");
        m_server->setBody("/moved", body, "application/octet-stream");
        // Far more than every buffer on the way may hold, far less than the
        // body.
        const qint64 pastEveryBuffer = 128LL * 1024 * 1024;
        qint64 taken = 0;
        const QMetaObject::Connection watch
            = connect(m_server.get(), &HttpTestServer::streamed, this,
                      [&](const QByteArray &path, qint64 bytes) {
                          // Checking taken == 0 records only the first crossing and aborts the
                          // stream once, so the row fails quickly instead of streaming 512 MiB.
                          if (path == first && bytes > pastEveryBuffer && taken == 0) {
                              taken = bytes;
                              m_server->abortStreams(first);
                          }
                      });
        auto rig = makeRig();
        // Long enough for any machine: a redirect read to its end fails at
        // the reset above long before.
        rig->services->setCheckWaitMs(30000);
        rig->services->setImageWaitMs(30000);
        bool downloaded = false;
        if (image) {
            downloaded = rig->services->OnDownloadUpdate();
        } else {
            rig->services->setSilent(false);
            rig->services->checkForUpdates();
            QVERIFY(waitForStart(*rig, 0));
        }
        // Disconnected before the locals that the lambda captures by reference go out of scope.
        disconnect(watch);
        QVERIFY2(
            taken == 0,
            qPrintable(QStringLiteral("%1 bytes of the redirect's body were taken").arg(taken)));
        if (image) {
            QVERIFY2(downloaded, qPrintable(rig->services->lastFault()));
            QCOMPARE(downloads().size(), 1);
            QCOMPARE(TestSupport::readFile(KnPaths::downloadFolder() + QLatin1Char('/')
                                           + downloads().first()),
                     body);
        } else {
            QCOMPARE(rig->shown, QStringList { "Update|Your software is up to date" });
        }
        // The redirect and its target were each requested once.
        QCOMPARE(m_server->count(first), 1);
        QCOMPARE(m_server->count("/moved"), 1);
    }

    // A body without a length that simply stops may have been cut anywhere:
    // it is not handed over as the new version.
    void imageWithoutLengthIsNotHandedOver()
    {
        HttpTestServer::Reply reply;
        reply.contentType = "application/octet-stream";
        reply.body = QByteArray(64 * 1024, 'z');
        // The body is sent without a Content-Length, so the client cannot tell whether it is
        // complete.
        reply.noContentLength = true;
        m_server->setReply(kImagePath, reply);
        auto rig = makeRig();
        QVERIFY(!rig->services->OnDownloadUpdate());
        QCOMPARE(rig->services->lastFault(),
                 QStringLiteral("update image: reply without a length"));
        QCOMPARE(rig->shown, QStringList { "Error|Update error" });
        QVERIFY(downloads().isEmpty());
        QVERIFY(privateTemporaryFiles().isEmpty());
    }

    // A reply of 100,000 announcements opens a few pages per check and
    // keeps a bounded number of marks; the rest open at later checks.
    void endlessAnnouncementsOpenAFewPages()
    {
        // About 3 MB of entries, under the 16 MiB reply limit set below, so the reply is read
        // rather than rejected as too large.
        QByteArray body = "60104;x";
        for (int i = 0; i < 100000; ++i)
            body += ";#OPENWEB," + QByteArray::number(i) + ",https://h/" + QByteArray::number(i);
        m_server->setBody(kCheckPath, body);
        WebLimits::updateReplyBytes = 16 * 1024 * 1024;
        auto rig = makeRig();
        // 500 older marks already fill the store, so the test shows the marks stay bounded after
        // new ones are added.
        for (int i = 0; i < 500; ++i)
            rig->settings->reservedMap.insert("#OPENWEB_CODE_old" + QString::number(i), "showing");
        // A key without the mark prefix must survive any pruning of old marks.
        rig->settings->reservedMap.insert("other setting", "kept");
        const auto check = [&] {
            QSignalSpy read(rig->services.get(), &OnlineServices::announcementsRead);
            rig->services->checkForBanners();
            return read.wait(TestSupport::eventWait(20000));
        };
        QVERIFY(check());
        // The first check opens the first three pages, h/0 to h/2.
        QCOMPARE(m_opened.urls,
                 (QList<QUrl> { QUrl("https://h/0"), QUrl("https://h/1"), QUrl("https://h/2") }));
        const auto marks = [&] {
            int count = 0;
            for (const QString &key : rig->settings->reservedMap.keys())
                count += key.startsWith("#OPENWEB_CODE_") ? 1 : 0;
            return count;
        };
        QVERIFY(marks() <= OnlineServices::kMaxAnnouncementMarks);
        QCOMPARE(rig->settings->reservedMap.value("other setting"), QStringLiteral("kept"));
        // The next check opens the next pages, not the first ones again.
        m_opened.urls.clear();
        QVERIFY(check());
        // The marks left by the first check make the second one go on with h/3 to h/5.
        QCOMPARE(m_opened.urls,
                 (QList<QUrl> { QUrl("https://h/3"), QUrl("https://h/4"), QUrl("https://h/5") }));
        QVERIFY(marks() <= OnlineServices::kMaxAnnouncementMarks);
        WebLimits::reset();
    }

    // "Check for updates" with no server listening says why; the automatic
    // check stays quiet.
    void checkWithoutServer_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("manual") << false;
        QTest::newRow("automatic") << true;
    }
    void checkWithoutServer()
    {
        QFETCH(bool, silent);
        // An address with no server listening, so the connection is refused.
        const QString origin = QString::fromLatin1(TestSupport::KnHome::closedAddress());
        auto rig = makeRig();
        // Set on the settings, this address takes over from the server address set through the
        // environment.
        rig->settings->updateServerUrl = origin;
        rig->services->setSilent(silent);
        rig->services->checkForUpdates();
        QVERIFY(waitForStart(*rig, 0));
        // The fault is recorded in both modes; only the manual check shows it.
        QCOMPARE(rig->services->lastFault(),
                 QStringLiteral("update check: The server refused the connection"));
        QCOMPARE(rig->shown,
                 silent ? QStringList()
                        : QStringList { "Update|The update check failed.\nThe server "
                                        "refused the connection" });
    }

    // A download with no length shows a busy bar, and Cancel ends it without a message and without
    // a file.
    void cancelledDownloadWithoutLength()
    {
        HttpTestServer::Reply reply;
        reply.contentType = "application/octet-stream";
        reply.body = QByteArray(512, 'y');
        reply.endless = true;
        // An endless body allowed up to 64 MiB, so the download is still running when Cancel is
        // clicked.
        reply.endlessLimit = 64LL * 1024 * 1024;
        m_server->setReply(kImagePath, reply);
        auto rig = makeRig();
        bool busySeen = false;
        int reports = 0;
        // Counts progress reports, so the click comes only after data has flowed.
        connect(rig->services.get(), &OnlineServices::loadedBytes, [&] { ++reports; });
        // The zero-delay timer fires inside the event loop that OnDownloadUpdate runs below, while
        // the download is under way.
        QTimer::singleShot(0, [&] {
            const bool shown
                = QTest::qWaitFor([&] { return rig->dialog->isVisible() && reports > 3; },
                                  TestSupport::eventWait(10000));
            // A progress bar whose maximum is 0 shows the busy indicator instead of a percentage.
            busySeen = shown && rig->dialog->m_pProgressBar->maximum() == 0;
            QTest::mouseClick(rig->cancelButton, Qt::LeftButton);
        });
        QVERIFY(!rig->services->OnDownloadUpdate());
        QVERIFY(busySeen);
        // A cancelled download shows no box at all.
        QVERIFY(rig->shown.isEmpty());
        QVERIFY(downloads().isEmpty());
        QVERIFY(privateTemporaryFiles().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstOnlineServices)
#include "tst_onlineservices.moc"
