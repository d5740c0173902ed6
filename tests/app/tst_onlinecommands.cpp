#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "httptestserver.h"
#include "onlineservices.h"
#include "sanitizerslowdown.h"
#include "shellworkspace.h"
#include "../widgets/modalhelpers.h"

#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// The update check as the main window has it: installed by the shell, run at
// start-up and from the ribbon.
class TstOnlineCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<HttpTestServer> m_server;

    QStringList requestPaths() const
    {
        QStringList paths;
        for (const HttpTestServer::Request &request : m_server->requests())
            paths.append(QString::fromLatin1(request.path));
        return paths;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_home = std::make_unique<TestSupport::KnHome>();
        {
            CAppSettings settings;
            settings.firstRun = false;
            QVERIFY(settings.saveSettings());
        }
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->start());
        m_server->setBody("/sknupd2.php", "60104;x");
        // The parser index names no version, as the missing local parser
        // has none: only a forced refresh downloads it.
        m_server->setBody("/skn/desk-parsers/2/index.php", "x[,][,][,]parser.prs");
        qputenv("KN_UPDATE_SERVER_URL", m_server->origin().toUtf8());
    }
    void cleanupTestCase()
    {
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
                                      "/skn/desk-parsers/2/index.php",
                                      "/skn/layouts2/index.php" };
        QTRY_COMPARE(requestPaths(), startup);
        QTest::qWait(200);
        QCOMPARE(requestPaths(), startup);
        for (const HttpTestServer::Request &request : m_server->requests()) {
            if (request.path == "/sknupd2.php")
                QCOMPARE(request.headers.value("user-agent"), QByteArray("Check for updates"));
        }
        QVERIFY(services->isSilent());
        QVERIFY(shell.ws->settings()->lastUpdateCheck
                > QDateTime::currentDateTime().addSecs(-600));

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
        QTRY_COMPARE(requestPaths(), (QStringList { "/skn/desk-parsers/2/index.php",
                                                    "/skn/desk-parsers/2/parser.prs",
                                                    "/skn/layouts2/index.php" }));
        QTRY_VERIFY(failure.contains(QLatin1String("The add-ons could not be updated.")));
        QTRY_VERIFY(!shell.ws->progressDialog()->isVisible());
    }

    // An update reply that comes while another command holds autosave paused
    // leaves it paused: only the command that paused it resumes it.
    void updateReplyKeepsAnotherCommandsPause()
    {
        ShellWorkspace shell;
        QVERIFY(shell.build());
        const QString path = ShellWorkspace::writeCollection(
            m_home->filePath(QStringLiteral("Docs/Paused.skn")), 3);
        QVERIFY(shell.open(path));
        QTRY_VERIFY(!shell.ws->isAutosavePaused());
        shell.ws->stopTmr(); // a command's window is open
        m_server->clearRequests();
        bool answered = false;
        ModalTest::whenModal([&](QWidget *box) {
            answered = true;
            box->close();
        });
        shell.ws->showMainMenuTopBarTab_tools();
        AweasomePushButton *button = shell.ws->ribbon()->m_pCheckUpdatesButton;
        QTRY_VERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QTRY_VERIFY(answered);
        QTest::qWait(100);
        QVERIFY(shell.ws->isAutosavePaused());
        shell.ws->startTmr(); // the command ends
        QVERIFY(!shell.ws->isAutosavePaused());
    }

    // The ribbon's Details popup after a refresh: "Manager", a separator,
    // "Default" and the local layouts by name without regard to case; picking
    // one from the popup gives the current layout that file.
    void detailsPopupFromTheRibbon()
    {
        m_server->setBody("/skn/desk-parsers/2/index.php", "<html></html>\r\n");
        ShellWorkspace shell;
        QVERIFY(shell.build());
        QVERIFY(ShellWorkspace::addLayoutStyles(shell.ws,
                                                { QStringLiteral("b.html"), QStringLiteral("A.html"),
                                                  QStringLiteral("c.html") }));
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
        QCOMPARE(rows.mid(separator + 1),
                 (QStringList { "Default  *", "A  ", "b  ", "c  " }));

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
