#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cbackupmanagerdlgwin.h"
#include "checkuserwaits.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "cdatagrid.h"
#include "cinfodlg.h"
#include "httptestserver.h"
#include "onlineservices.h"
#include "scripthost.h"
#include "sanitizerslowdown.h"
#include "shellworkspace.h"
#include "startup.h"
#include "stoppedprocess.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

bool isUpdateOffer(QWidget *box)
{
    for (const QLabel *label : box->findChildren<QLabel *>())
        if (label->text().contains(QLatin1String("Would you like to update?")))
            return true;
    return false;
}

// A progress box of the program's on the screen.
bool progressBoxShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<CProgressDialog *>(widget) && widget->isVisible())
            return true;
    return false;
}

} // namespace

// The update check as the main window has it: installed by the shell, run at
// start-up and from the ribbon.
class TstOnlineCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<HttpTestServer> m_server;

    QList<QUrl> m_browsed;

    QStringList requestPaths() const
    {
        QStringList paths;
        for (const HttpTestServer::Request &request : m_server->requests())
            paths.append(QString::fromLatin1(request.path));
        return paths;
    }

    // The settings of a user who ran the program before: a daily update
    // check, the last one a year ago (one is due).
    static bool writeReturningUser()
    {
        CAppSettings settings;
        settings.loadSettings();
        settings.firstRun = false;
        settings.updateCheckInterval = 1;
        settings.lastUpdateCheck = QDateTime::currentDateTime().addYears(-1);
        return settings.saveSettings();
    }

    // The database page of the window while it shows.
    static COpenFileDlgWin *shownPage(KN *window)
    {
        auto *page = window ? window->findChild<COpenFileDlgWin *>() : nullptr;
        return page && page->isVisible() ? page : nullptr;
    }

    // Starts the program as main() does, without a file (the database page
    // shows) and with the shell installed into its window, main from then
    // on. step runs every 10 ms with the window until it closes it; after
    // deadlineMs the boxes and the window are closed (and the test fails on
    // what it saw).
    static int startWithoutFile(QPointer<KN> &main, const std::function<void(KN *)> &step,
                                int deadlineMs)
    {
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&main, &step] {
            if (main)
                step(main);
        });
        tick.start();
        QObject frame;
        QTimer::singleShot(deadlineMs, &frame, [&main] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            if (main)
                main->close();
        });
        Startup::Options options;
        options.shown = [&main](KN *window) {
            ShellInstall::install(window);
            main = window;
        };
        return Startup::run(options);
    }

public slots:
    // The browser of these tests: it notes the address and opens nothing.
    void openUrl(const QUrl &url) { m_browsed << url; }

private slots:
    void initTestCase()
    {
        TestSupport::checkUserWaits();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_home = std::make_unique<TestSupport::KnHome>();
        {
            CAppSettings settings;
            settings.firstRun = false;
            QVERIFY(settings.saveSettings());
        }
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->start());
        qputenv("KN_UPDATE_SERVER_URL", m_server->origin().toUtf8());
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    }
    // Each case starts from these replies.
    void init()
    {
        m_server->setBody("/sknupd2.php", "60104;x");
        // The parser index names no version, as the missing local parser
        // has none: only a forced refresh downloads it.
        m_server->setBody("/skn/desk-parsers/2/index.php", "x[,][,][,]parser.prs");
        m_server->clearRequests();
        m_browsed.clear();
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        m_server.reset();
        m_home.reset();
    }

    void workspaceWithoutTheInstallSendsNothing()
    {
        m_server->clearRequests();
        CVirerezuz ws;
        QVERIFY(QTest::qWaitFor([&] { return ws.hasStartedUp(); }, TestSupport::eventWait(10000)));
        QTest::qWait(300);
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!ws.findChild<OnlineServices *>());
        QVERIFY(!ws.ribbon()->m_pCheckUpdatesButton->isEnabled());
        QVERIFY(!ws.ribbon()->m_pUpdateScriptsButton->isEnabled());
    }

    // The start-up checks (the last check a year old: due), then the ribbon's
    // "Check for updates" says the version is current.
    void startupAndRibbonCheck()
    {
        m_server->clearRequests();
        ShellWorkspace shell;
        QVERIFY(shell.build());
        OnlineServices *services = shell.ws->findChild<OnlineServices *>();
        QVERIFY(services);
        // The update request, then the announcement request, then the
        // add-on refresh, which finds nothing to download.
        const QStringList startup = { "/sknupd2.php", "/sknupd2.php",
                                      "/skn/desk-parsers/2/index.php", "/skn/layouts2/index.php" };
        QTRY_COMPARE(requestPaths(), startup);
        QTest::qWait(200);
        QCOMPARE(requestPaths(), startup);
        for (const HttpTestServer::Request &request : m_server->requests()) {
            if (request.path == "/sknupd2.php")
                QCOMPARE(request.headers.value("user-agent"), QByteArray("Check for updates"));
        }
        QVERIFY(services->isSilent());
        QVERIFY(shell.ws->settings()->lastUpdateCheck > QDateTime::currentDateTime().addSecs(-600));

        const QString path = ShellWorkspace::writeCollection(
            m_home->filePath(QStringLiteral("Docs/Online.skn")), 3);
        QVERIFY(shell.open(path));
        shell.ws->showMainMenuTopBarTab_tools();
        AweasomePushButton *button = shell.ws->ribbon()->m_pCheckUpdatesButton;
        QTRY_VERIFY(button->isVisible());
        QVERIFY(button->isEnabled());
        QString shown;
        ModalTest::whenModal([&](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                shown += label->text() + QLatin1Char(' ');
            box->close();
        });
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QTRY_VERIFY(shown.contains(QLatin1String("Your software is up to date")));
        QCOMPARE(m_server->count("/sknupd2.php"), 3);
        QVERIFY(!services->isSilent());
        QTRY_VERIFY(!shell.ws->isAutosavePaused());

        // "Update Scripts" downloads the parser all the same; the server
        // has neither the parser file nor a layouts index, and the command
        // the user pressed says so.
        m_server->clearRequests();
        QString failure;
        ModalTest::whenModal(
            [&](QWidget *box) {
                for (const QLabel *label : box->findChildren<QLabel *>())
                    failure += label->text() + QLatin1Char(' ');
                box->close();
            },
            [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
        AweasomePushButton *scripts = shell.ws->ribbon()->m_pUpdateScriptsButton;
        QVERIFY(scripts->isVisible() && scripts->isEnabled());
        QTest::mouseClick(scripts, Qt::LeftButton, Qt::NoModifier, scripts->rect().center());
        QTRY_COMPARE(requestPaths(),
                     (QStringList { "/skn/desk-parsers/2/index.php",
                                    "/skn/desk-parsers/2/parser.prs", "/skn/layouts2/index.php" }));
        QTRY_VERIFY(failure.contains(QLatin1String("The add-ons could not be updated.")));
        QTRY_VERIFY(!shell.ws->progressDialog()->isVisible());
    }

    // Started without a file, the program shows the database page, where the
    // user may stay for long or quit: the update check (due), the
    // announcements and the add-on refresh go out while it is up, in that
    // order, and the update reply is evaluated there (the version is
    // current: silently).
    void startupChecksGoOutWhileTheDatabasePageIsUp()
    {
        QVERIFY(writeReturningUser());
        m_server->setBody("/skn/desk-parsers/2/index.php", "<html></html>\r\n");
        const QDateTime started = QDateTime::currentDateTime();
        QPointer<KN> window;
        QStringList underPage; // the requests that came while the page was up
        QObject frame;
        connect(m_server.get(), &HttpTestServer::requestReceived, &frame,
                [&](const QByteArray &path) {
                    if (shownPage(window))
                        underPage << QString::fromLatin1(path);
                });
        const QStringList startup
            = { "/sknupd2.php", "/sknupd2.php", "/skn/desk-parsers/2/index.php" };
        QStringList boxes;
        bool evaluated = false;
        const int code = startWithoutFile(
            window,
            [&](KN *main) {
                COpenFileDlgWin *page = shownPage(main);
                QWidget *modal = QApplication::activeModalWidget();
                if (modal && modal != page) {
                    boxes << QString::fromLatin1(modal->metaObject()->className());
                    modal->close();
                    return;
                }
                evaluated = main->workspace()->settings()->lastUpdateCheck >= started;
                if (page && underPage.size() >= startup.size() && evaluated)
                    main->close();
            },
            TestSupport::eventWait(10000));
        QCOMPARE(code, 0);
        QCOMPARE(underPage, startup);
        QVERIFY(evaluated);
        QCOMPARE(boxes, QStringList());
    }

    // An update offer and an announcement that come while the database page
    // is up: the announcement opens at once; the offer waits while a box of
    // the page (the backup manager) is up, then shows over the page alone,
    // which stays up after it. Quitting from the page keeps both: the next
    // start neither checks again (the check was answered) nor opens the
    // announcement again.
    void updateOfferOverTheDatabasePage()
    {
        QVERIFY(writeReturningUser());
        const QByteArray answer = "70000;x;#OPENWEB,7,http://127.0.0.1:9/news";
        HttpTestServer::Reply held;
        held.hold = true;
        held.body = answer;
        m_server->setReply("/sknupd2.php", held);
        m_server->setBody("/skn/desk-parsers/2/index.php", "<html></html>\r\n");

        enum Step { Page, ManagerOpening, ManagerUp, OfferDue, OfferAnswered };
        Step step = Page;
        QElapsedTimer sinceRefresh;
        QStringList overManager; // boxes that came over the backup manager
        QString offer; // the offer's text
        int openedUnderManager = -1; // announcement pages opened meanwhile
        bool offerOverPageAlone = false;
        bool pageStayed = false;
        bool pageKeptItsPause = false;
        QPointer<KN> window;
        const int code = startWithoutFile(
            window,
            [&](KN *main) {
                CVirerezuz *ws = main->workspace();
                COpenFileDlgWin *page = shownPage(main);
                QWidget *modal = QApplication::activeModalWidget();
                switch (step) {
                case Page:
                    if (page && (!modal || modal == page) && m_server->count("/sknupd2.php") > 0) {
                        step = ManagerOpening;
                        AweasomePushButton *button = ws->m_pDbManagerButton;
                        // From a call of its own: the manager runs its own loop.
                        QTimer::singleShot(0, button, [button] {
                            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                                              button->rect().center());
                        });
                    }
                    break;
                case ManagerOpening:
                    if (qobject_cast<CBackupManagerDlgWin *>(modal))
                        step = ManagerUp;
                    break;
                case ManagerUp:
                    if (qobject_cast<CInfoDlgWin *>(modal)) {
                        overManager << modal->windowTitle();
                        modal->close();
                        break;
                    }
                    // The update reply, then the announcement reply.
                    m_server->release("/sknupd2.php");
                    if (m_server->count("/skn/desk-parsers/2/index.php") > 0
                        && !sinceRefresh.isValid())
                        sinceRefresh.start();
                    // The schedule has run; a box that did not wait would
                    // have come by now.
                    if (sinceRefresh.isValid() && sinceRefresh.elapsed() > 500
                        && qobject_cast<CBackupManagerDlgWin *>(modal)) {
                        step = OfferDue;
                        openedUnderManager = m_browsed.size();
                        modal->close();
                    }
                    break;
                case OfferDue:
                    if (auto *box = qobject_cast<CInfoDlgWin *>(modal)) {
                        step = OfferAnswered;
                        for (const QLabel *label : box->findChildren<QLabel *>())
                            offer += label->text();
                        bool managerShown = false;
                        for (auto *manager : main->findChildren<CBackupManagerDlgWin *>())
                            managerShown = managerShown || manager->isVisible();
                        offerOverPageAlone = page && !managerShown;
                        ModalTest::click(box, QStringLiteral("Close"));
                    }
                    break;
                case OfferAnswered:
                    if (page && (!modal || modal == page)) {
                        pageStayed = true;
                        pageKeptItsPause = ws->isAutosavePaused();
                        main->close();
                    }
                    break;
                }
            },
            TestSupport::eventWait(10000));
        QCOMPARE(code, 0);
        QCOMPARE(overManager, QStringList());
        // The announcement needs no box: it opened with the manager up.
        QCOMPARE(openedUnderManager, 1);
        QVERIFY2(offer.contains(QLatin1String("Would you like to update?")), qPrintable(offer));
        QVERIFY(offerOverPageAlone);
        QVERIFY(pageStayed);
        QVERIFY(pageKeptItsPause);
        QCOMPARE(m_browsed, QList<QUrl> { QUrl("http://127.0.0.1:9/news") });

        // The next start: only the announcements are asked for, and the
        // announcement does not open again.
        m_server->setBody("/sknupd2.php", answer);
        m_server->clearRequests();
        m_browsed.clear();
        QStringList boxes;
        QCOMPARE(startWithoutFile(
                     window,
                     [&](KN *main) {
                         COpenFileDlgWin *page = shownPage(main);
                         QWidget *modal = QApplication::activeModalWidget();
                         if (modal && modal != page) {
                             boxes << modal->windowTitle();
                             modal->close();
                         } else if (page && m_server->count("/skn/desk-parsers/2/index.php") > 0) {
                             main->close();
                         }
                     },
                     TestSupport::eventWait(10000)),
                 0);
        QCOMPARE(m_server->count("/sknupd2.php"), 1);
        QCOMPARE(m_browsed, QList<QUrl>());
        QCOMPARE(boxes, QStringList());
    }

    // The offer of the start-up waits for its add-on refresh, held here at
    // its index: the two share the workspace's progress box (the update's
    // download and the refresh's downloads).
    void updateOfferWaitsForTheAddOnRefresh()
    {
        QVERIFY(writeReturningUser());
        m_server->setBody("/sknupd2.php", "70000;x");
        const QByteArray indexPath = "/skn/desk-parsers/2/index.php";
        HttpTestServer::Reply index;
        index.hold = true;
        index.body = "<html></html>\r\n";
        m_server->setReply(indexPath, index);
        QElapsedTimer sinceIndex;
        bool released = false;
        QStringList beforeRelease;
        QStringList afterRelease;
        QPointer<KN> window;
        const int code = startWithoutFile(
            window,
            [&](KN *main) {
                COpenFileDlgWin *page = shownPage(main);
                QWidget *modal = QApplication::activeModalWidget();
                if (auto *box = qobject_cast<CInfoDlgWin *>(modal)) {
                    (released ? afterRelease : beforeRelease) << box->windowTitle();
                    ModalTest::click(box, QStringLiteral("Close"));
                    return;
                }
                if (!released && m_server->count(indexPath) > 0) {
                    if (!sinceIndex.isValid())
                        sinceIndex.start();
                    // The update reply came before the index was asked for;
                    // an offer that did not wait would be up by now.
                    if (sinceIndex.elapsed() > 500) {
                        released = true;
                        m_server->release(indexPath);
                    }
                }
                if (!afterRelease.isEmpty() && page && (!modal || modal == page))
                    main->close();
            },
            TestSupport::eventWait(10000));
        QCOMPARE(code, 0);
        QCOMPARE(beforeRelease, QStringList());
        QCOMPARE(afterRelease.size(), 1);
    }

    // An update reply that comes while another command holds the window
    // (autosave paused) shows its box only once that command has ended, and
    // then leaves autosave running.
    void updateReplyWaitsForAnotherCommand()
    {
        ShellWorkspace shell;
        QVERIFY(shell.build());
        const QString path = ShellWorkspace::writeCollection(
            m_home->filePath(QStringLiteral("Docs/Paused.skn")), 3);
        QVERIFY(shell.open(path));
        QTRY_VERIFY(!shell.ws->isAutosavePaused());
        shell.ws->showMainMenuTopBarTab_tools();
        AweasomePushButton *button = shell.ws->ribbon()->m_pCheckUpdatesButton;
        QTRY_VERIFY(button->isVisible());
        m_server->clearRequests();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        shell.ws->stopTmr(); // a command's window opened before the reply came
        bool answered = false;
        ModalTest::whenModal([&](QWidget *box) {
            answered = true;
            box->close();
        });
        QTRY_COMPARE(m_server->count("/sknupd2.php"), 1);
        // Long past the reply: a box that did not wait would be up by now.
        QTest::qWait(500);
        QVERIFY(!answered);
        shell.ws->startTmr(); // the command ends
        QTRY_VERIFY(answered);
        QTRY_VERIFY(!shell.ws->isAutosavePaused());
    }

    void answerShowsOverTheEditPanel_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("up to date")
            << QByteArray("60104;x") << QStringLiteral("Your software is up to date");
        QTest::newRow("a newer version")
            << QByteArray("70000;x") << QStringLiteral("Would you like to update?");
    }

    // The Home ribbon's Edit panel keeps autosave off while it is up, as it
    // writes every change at once, but it is the user working in the window,
    // not a command: the answer to Check for updates shows over it, each
    // time it is asked for, and still waits for a command that holds the
    // window. Autosave stays off under the panel after the boxes.
    void answerShowsOverTheEditPanel()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        ShellWorkspace shell;
        QVERIFY(shell.build());
        const QString path = ShellWorkspace::writeCollection(
            m_home->filePath(QStringLiteral("Docs/Panel.skn")), 3);
        QVERIFY(shell.open(path));
        CVirerezuz *ws = shell.ws;
        QTRY_VERIFY(!ws->isAutosavePaused());
        int saves = 0;
        ws->setSaveCommand([&saves] {
            ++saves;
            return true;
        });
        ws->m_pHomeButton->click();
        CTab *tab = ws->ribbon();
        QTRY_VERIFY(tab->m_pEditButton->isVisible());
        CDataGrid *grid = shell.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 1)).center());
        QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
        QTRY_VERIFY(shell.preview->isFastEditActive() && shell.preview->fastEditWidget());
        QVERIFY(ws->isAutosavePaused());

        m_server->setBody("/sknupd2.php", reply);
        m_server->clearRequests();
        ws->showMainMenuTopBarTab_tools();
        AweasomePushButton *check = tab->m_pCheckUpdatesButton;
        QTRY_VERIFY(check->isVisible());
        QStringList boxes;
        const auto answer = [&] {
            ModalTest::whenModal([&](QWidget *box) {
                QString text;
                for (const QLabel *label : box->findChildren<QLabel *>())
                    text += label->text();
                boxes << text;
                if (isUpdateOffer(box))
                    ModalTest::click(box, QStringLiteral("Close"));
                else
                    box->close();
            });
        };
        // A reply of the local server and its box: a shorter wait than for
        // other events, so that a box that never comes fails the case sooner.
        const int boxWait = TestSupport::eventWait(3000);
        // Asked twice: the first box's own hold of the window must not stay.
        for (int asked = 1; asked <= 2; ++asked) {
            answer();
            QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, check->rect().center());
            QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), asked, boxWait);
            QVERIFY2(boxes.last().contains(shown), qPrintable(boxes.last()));
            QTRY_VERIFY(!QApplication::activeModalWidget());
        }
        QVERIFY(shell.preview->isFastEditActive());

        // A command's window opened before the reply came.
        answer();
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, check->rect().center());
        ws->stopTmr();
        QTRY_COMPARE(m_server->count("/sknupd2.php"), 3);
        // Long past the reply: a box that did not wait would be up by now.
        QTest::qWait(500);
        QCOMPARE(boxes.size(), 2);
        ws->startTmr(); // the command ends
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 3, boxWait);
        QVERIFY2(boxes.last().contains(shown), qPrintable(boxes.last()));

        // Ticks of autosave under the panel save nothing.
        QVERIFY(shell.preview->isFastEditActive());
        shell.db->modified = true;
        QSignalSpy ticks(ws->autosaveTimer(), &QTimer::timeout);
        ws->autosaveTimer()->start(20);
        QTRY_VERIFY(ticks.count() >= 3);
        QCOMPARE(saves, 0);
    }

    void updateOfferWaitsForAPass_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("a delete") << QStringLiteral("delete");
        QTest::newRow("the field calculator") << QStringLiteral("calculate");
        QTest::newRow("Refresh DB") << QStringLiteral("refresh");
    }

    // Check for updates pressed, then a command whose pass of formulas the
    // window waits on; the reply (a newer version) comes in the middle of
    // the pass, its helper stopped in a run until then. These commands hold
    // no box of their own: an offer shown from the events the pass serves
    // stopped the pass under it, its progress box frozen over the offer.
    // The offer comes once the pass is over (Refresh DB: once it is done),
    // and the command is whole. Refresh DB holds autosave paused from its
    // start to its end, and its row passes on that pause alone: the other
    // two rows are the ones that catch a window blind to the pass itself.
    void updateOfferWaitsForAPass()
    {
        QFETCH(QString, command);
        const int items = 8;
        ShellWorkspace shell;
        QVERIFY(shell.build());
        const QString path = ShellWorkspace::writeCollection(
            m_home->filePath(QStringLiteral("Docs/Pass%1.skn").arg(command)), items);
        QVERIFY(shell.open(path));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(!shell.ws->isAutosavePaused());
        CDataFile *db = shell.db;
        // Runs long enough for the box to show; no limit cuts them.
        db->formulaTimeoutMs = 60000;
        db->formulaPassBudgetMs = 240000;
        const QString spinning
            = QStringLiteral("var t = Date.now(); while (Date.now() - t < 200) {} f_num * 2");
        for (CDataFile::slinedata *line : db->doc.lines)
            line->setFormulaValue(ItemFixture::Formula, spinning,
                                  ItemFixture::idOf(ItemFixture::Formula));
        db->doc.props.insert(QStringLiteral("calcFieldScript"), spinning);

        HttpTestServer::Reply held;
        held.hold = true;
        held.body = "70000;x";
        m_server->setReply("/sknupd2.php", held);
        m_server->clearRequests();
        CVirerezuz *ws = shell.ws;
        ws->showMainMenuTopBarTab_tools();
        AweasomePushButton *check = ws->ribbon()->m_pCheckUpdatesButton;
        QTRY_VERIFY(check->isVisible());
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, check->rect().center());
        QTRY_COMPARE(m_server->count("/sknupd2.php"), 1);

        bool replyCame = false;
        bool replyInPass = false;
        QObject::connect(ws->updateManager(), &QNetworkAccessManager::finished, ws, [&] {
            replyCame = true;
            replyInPass = db->formulasRunning();
        });
        StoppedProcess helper;
        bool released = false;
        int offers = 0;
        bool offerInPass = false;
        bool offerUnderProgress = false;
        QStringList others;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!released && ScriptHost::windowWaits() && db->scriptHost()->helperPid() > 0) {
                released = true;
                helper.stop(db->scriptHost()->helperPid());
                m_server->release("/sknupd2.php");
            }
            if (replyCame)
                helper.resume();
            auto *box = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (isUpdateOffer(box)) {
                ++offers;
                offerInPass = offerInPass || db->formulasRunning() || ScriptHost::windowWaits();
                offerUnderProgress = offerUnderProgress || progressBoxShown();
                ModalTest::click(box, QStringLiteral("Close"));
                return;
            }
            // The command's question and its message, answered as the user
            // who meant it.
            others << box->m_pInfoDlg->m_pTextLabel->text();
            box->m_pInfoDlg->m_pOkButton->click();
        });
        watch.start(5);
        if (command == QLatin1String("delete")) {
            CDataGrid *grid = shell.grid();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(0, 1)).center());
            QTest::keyClick(grid, Qt::Key_Delete);
        } else {
            ws->showMainMenuTopBarTab_some();
            AweasomePushButton *button = command == QLatin1String("refresh")
                ? ws->ribbon()->m_pRefreshDbButton.get()
                : ws->ribbon()->m_pCalculateButton.get();
            QTRY_VERIFY(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        }
        QTRY_VERIFY_WITH_TIMEOUT(offers > 0, TestSupport::eventWait(20000));
        QVERIFY(TestSupport::waitPastTimersDueWithin(300));
        watch.stop();

        QVERIFY(released);
        QVERIFY2(replyInPass, "the reply did not come during the pass");
        QVERIFY2(!offerInPass, "the offer came up in the middle of the pass");
        QVERIFY2(!offerUnderProgress, "a progress box stood over the offer");
        QCOMPARE(offers, 1);
        if (command == QLatin1String("delete")) {
            QCOMPARE(db->doc.lines.size(), items - 1);
        } else if (command == QLatin1String("calculate")) {
            QVERIFY2(!others.isEmpty() && others.last() == QLatin1String("Recalculation completed"),
                     qPrintable(others.join(QLatin1String(" | "))));
        }
        QTRY_VERIFY(!shell.ws->isAutosavePaused());
    }

    // The ribbon's Details popup after a refresh: "Manager", a separator,
    // "Default" and the local layouts by name without regard to case; picking
    // one from the popup gives the current layout that file.
    void detailsPopupFromTheRibbon()
    {
        m_server->setBody("/skn/desk-parsers/2/index.php", "<html></html>\r\n");
        ShellWorkspace shell;
        QVERIFY(shell.build());
        QVERIFY(ShellWorkspace::addLayoutStyles(
            shell.ws,
            { QStringLiteral("b.html"), QStringLiteral("A.html"), QStringLiteral("c.html") }));
        const QString path = ShellWorkspace::writeCollection(
            m_home->filePath(QStringLiteral("Docs/Popup.skn")), 2);
        QVERIFY(shell.open(path));
        CDataFile *db = shell.db;
        QVERIFY(!db->layouts.isEmpty());
        db->layouts.at(db->doc.curLayout)->templateName = QStringLiteral("default");
        // An index past the end is set back when the popup is rebuilt.
        db->doc.curLayout = db->layouts.size() + 3;
        shell.ws->OnUpdateTemplatesSet();
        QCOMPARE(db->doc.curLayout, 0);

        shell.ws->showMainMenuTopBarTab_home();
        CTab *tab = shell.ws->ribbon();
        AweasomePushButton *arrow = tab->m_pDetailsDouble->getButtonTwo();
        QTRY_VERIFY(arrow->isVisible());
        QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
        AweasomePopupMenuColumnar *popup = tab->m_pDetailsMenu;
        QTRY_VERIFY(popup->isVisible());
        QStringList rows;
        AweasomeAction *pick = nullptr;
        for (AweasomeAction *action : popup->getAweasomeActions()) {
            if (action->getIsSeparator()) {
                rows << QStringLiteral("-");
                continue;
            }
            rows << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
            if (action->text() == QLatin1String("b  "))
                pick = action;
        }
        QCOMPARE(rows.first(), tab->m_pLayoutManagerAction->text());
        const int separator = rows.indexOf(QStringLiteral("-"));
        QVERIFY(separator > 0);
        QCOMPARE(rows.mid(separator + 1), (QStringList { "Default  *", "A  ", "b  ", "c  " }));

        QVERIFY(pick && pick->getWidget());
        db->modified = false;
        QTest::mouseClick(pick->getWidget(), Qt::LeftButton, Qt::NoModifier,
                          pick->getWidget()->rect().center());
        QTRY_COMPARE(db->layouts.at(db->doc.curLayout)->templateName, QStringLiteral("b.html"));
        QList<CDataFile::layoutType> stored;
        QVERIFY(CDataFile::loadLayTemplList(db, &stored));
        QCOMPARE(stored.at(db->doc.curLayout).templateName, QStringLiteral("b.html"));
        QVERIFY(db->modified);
        // The rebuilt popup ticks the choice.
        QString ticked;
        for (AweasomeAction *action : tab->m_pDetailsMenu->getAweasomeActions())
            if (action->isChecked())
                ticked = action->text();
        QCOMPARE(ticked, QStringLiteral("b  "));

        // "Manager" opens the layout manager.
        popup->hide();
        QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
        QTRY_VERIFY(popup->isVisible());
        QString opened;
        ModalTest::whenModal([&](QWidget *window) {
            opened = QString::fromLatin1(window->metaObject()->className());
            window->close();
        });
        AweasomeMenuActionWidget *manager = tab->m_pLayoutManagerAction->getWidget();
        QVERIFY(manager && manager->isVisible());
        QTest::mouseClick(manager, Qt::LeftButton, Qt::NoModifier, manager->rect().center());
        QTRY_VERIFY(!opened.isEmpty());
    }
};

QTEST_MAIN(TstOnlineCommands)
#include "tst_onlinecommands.moc"
