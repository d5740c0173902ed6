#include "aweasomepushbutton.h"
#include "ctab.h"
#include "httptestserver.h"
#include "onlineservices.h"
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
        QVERIFY(QTest::qWaitFor([&] { return ws.hasStartedUp(); }, 10000));
        QTest::qWait(300);
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!ws.findChild<OnlineServices *>());
        QVERIFY(!ws.ribbon()->m_pCheckUpdatesButton->isEnabled());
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
        // The update request, then the announcement request.
        QTRY_COMPARE(m_server->count("/sknupd2.php"), 2);
        QTest::qWait(200);
        QCOMPARE(m_server->count("/sknupd2.php"), 2);
        for (const HttpTestServer::Request &request : m_server->requests())
            QCOMPARE(request.headers.value("user-agent"), QByteArray("Check for updates"));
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
    }
};

QTEST_MAIN(TstOnlineCommands)
#include "tst_onlinecommands.moc"
