#include "../database/diskdatabase.h"
#include "../widgets/modalhelpers.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "copenfiledlgwin.h"
#include "cprogressdialog.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "logcapture.h"
#include "readaheadhook.h"
#include "sanitizerslowdown.h"
#include "startup.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <system_error>
#include <sys/resource.h>
#include <unistd.h>

// Start-up from the application object on: each test runs in a fresh
// KN_HOME.
class TstStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startFileArgument_data();
    void startFileArgument();
    void environmentKeepsUserLoggingRules();
    void saveOverFileSizeLimitFailsInsteadOfKilling();
    void relaunchConditions_data();
    void relaunchConditions();

    void rejectedAgreementWritesNothing_data();
    void rejectedAgreementWritesNothing();
    void firstStartShowsSetUpPageAndPreferencesOnce();
    void knownUserSeesNoAgreement();
    void startFileIsQueued();
    void relativeStartFileOpensInTheWorkspace_data();
    void relativeStartFileOpensInTheWorkspace();
    void relaunchEndsThisInstance();
    void startupSendsNoRequest();
    void programStartsAndStaysUp();
    void webSandboxSwitchedOffOnlyForRoot_data();
    void webSandboxSwitchedOffOnlyForRoot();
    void programStartedAsRootStaysUp();

public slots:
    // The browser of these tests: it notes the address and starts nothing.
    void openUrl(const QUrl &url) { m_browsed << url; }

private:
    void writeSettings(int windowWidth);
    static void clickOnModal(const QString &caption);
    static QString quitAfterShown(KN *window);
    QStringList startAnsweringWindows(bool *windowShown);

    TestSupport::KnHome *m_home = nullptr;
    QList<QUrl> m_browsed;
};

void TstStartup::init()
{
    m_home = new TestSupport::KnHome;
    m_browsed.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void TstStartup::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    delete m_home;
    m_home = nullptr;
    ReadAheadHook::set({});
}

void TstStartup::writeSettings(int windowWidth)
{
    CAppSettings settings;
    settings.loadSettings();
    settings.windowWidth = windowWidth;
    settings.savePosition = true;
    QVERIFY(settings.saveSettings());
}

void TstStartup::clickOnModal(const QString &caption)
{
    // As soon as the box shows, however long a busy machine takes.
    ModalTest::whenModal([caption](QWidget *box) {
        if (caption == QLatin1String("close")) {
            box->close();
            return;
        }
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
            if (button->text() == caption)
                button->click();
    });
}

void TstStartup::startFileArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startFile");
    QTest::addColumn<QStringList>("remaining");
    const QString prog = QStringLiteral("/usr/bin/kestrovanimbel");
    QTest::newRow("single .skn") << QStringList { prog, QStringLiteral("/data/My Stamps.skn") }
                                 << "/data/My Stamps.skn" << QStringList { prog };
    QTest::newRow("upper-case .SKN stays")
        << QStringList { prog, QStringLiteral("/data/a.SKN") } << ""
        << QStringList { prog, QStringLiteral("/data/a.SKN") };
    QTest::newRow("none") << QStringList { prog } << "" << QStringList { prog };
    QTest::newRow("relaunch marker stays")
        << QStringList { prog, QStringLiteral("--not_open_again=1") } << ""
        << QStringList { prog, QStringLiteral("--not_open_again=1") };
    QTest::newRow("start file then marker")
        << QStringList { prog, QStringLiteral("b.skn"), QStringLiteral("--not_open_again=1") }
        << QDir::current().absoluteFilePath(QStringLiteral("b.skn"))
        << QStringList { prog, QStringLiteral("--not_open_again=1") };
    // "kestrovanimbel coins.skn" in the database's folder: the name is
    // resolved against the working directory, not taken as a URL's path.
    QTest::newRow("relative name in the working directory")
        << QStringList { prog, QStringLiteral("coins.skn") }
        << QDir::current().absoluteFilePath(QStringLiteral("coins.skn")) << QStringList { prog };
    QTest::newRow("relative name in a subfolder")
        << QStringList { prog, QStringLiteral("../x/My Stamps.skn") }
        << QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("../x/My Stamps.skn")))
        << QStringList { prog };
    QTest::newRow("only the first argument counts")
        << QStringList { prog, QStringLiteral("-x"), QStringLiteral("c.skn") } << ""
        << QStringList { prog, QStringLiteral("-x"), QStringLiteral("c.skn") };
    // The file name is data, never a command: it passes through unchanged.
    QTest::newRow("shell characters in the name")
        << QStringList { prog, QStringLiteral("/tmp/x'; rm -rf ~; '.skn") }
        << "/tmp/x'; rm -rf ~; '.skn" << QStringList { prog };
}

void TstStartup::startFileArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, startFile);
    QFETCH(QStringList, remaining);
    const Startup::Arguments result = Startup::takeStartFile(arguments);
    QCOMPARE(result.startFile, startFile);
    QCOMPARE(result.arguments, remaining);
    QVERIFY(!result.arguments.contains(QStringLiteral("--disable-web-security")));
}

void TstStartup::environmentKeepsUserLoggingRules()
{
    const QByteArray before = qgetenv("QT_LOGGING_RULES");
    qputenv("QT_LOGGING_RULES", "kn.app.debug=true");
    Startup::prepareEnvironment();
    QCOMPARE(qgetenv("QT_LOGGING_RULES"),
             QByteArray("qt.network.ssl.warning=false;kn.app.debug=true"));
    QCOMPARE(qgetenv("QT_AUTO_SCREEN_SCALE_FACTOR"), QByteArray("1"));
    qunsetenv("QT_LOGGING_RULES");
    Startup::prepareEnvironment();
    QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("qt.network.ssl.warning=false"));
    qputenv("QT_LOGGING_RULES", before);
}

// Under "ulimit -f" a save used to end the program with SIGXFSZ; now the
// write fails, the save says so and the old file stays.
void TstStartup::saveOverFileSizeLimitFailsInsteadOfKilling()
{
    // The limit binds the whole process: the case runs in a child started
    // afresh (a process with threads is never forked) that sets it.
    KN_RUN_CASE_IN_CHILD(TestSupport::ChildLimits());
    const QString path = m_home->filePath(QStringLiteral("big.skn"));
    CDataFile db(nullptr, nullptr, false);
    db.doc.cfuid = QStringLiteral("id-big");
    DiskDatabase::addHeader(db);
    DiskDatabase::addItem(db, QStringLiteral("small"));
    QVERIFY(db.saveToFile(path, false, true));
    const QByteArray before = TestSupport::readFile(path);
    for (int i = 0; i < 200; ++i)
        DiskDatabase::addItem(db, QString(500, QLatin1Char('x')));

    Startup::prepareEnvironment();
    const rlimit limit { rlim_t(before.size() + 4096), rlim_t(before.size() + 4096) };
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    QVERIFY(!db.saveToFile(path, false, true)); // the save reported the failure
    QCOMPARE(TestSupport::readFile(path), before);
}

void TstStartup::relaunchConditions_data()
{
    QTest::addColumn<int>("savedWidth");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startFile");
    QTest::addColumn<QStringList>("expected");
    const QString prog = QStringLiteral("kestrovanimbel");
    const QString marker = QStringLiteral("--not_open_again=1");
    QTest::newRow("full screen: relaunch with the marker")
        << -7 << QStringList { prog } << "" << QStringList { marker };
    QTest::newRow("full screen with a start file: file first")
        << -7 << QStringList { prog } << "/d/a b.skn"
        << QStringList { QStringLiteral("/d/a b.skn"), marker };
    QTest::newRow("marker anywhere: no relaunch")
        << -7 << QStringList { prog, QStringLiteral("-x"), marker } << "" << QStringList();
    QTest::newRow("marker in another case: relaunch")
        << -7 << QStringList { prog, QStringLiteral("--NOT_OPEN_AGAIN=1") } << ""
        << QStringList { marker };
    QTest::newRow("maximised: no relaunch") << -5 << QStringList { prog } << "" << QStringList();
    QTest::newRow("a width: no relaunch") << 1024 << QStringList { prog } << "" << QStringList();
    QTest::newRow("no settings file: no relaunch")
        << 0 << QStringList { prog } << "" << QStringList();
}

void TstStartup::relaunchConditions()
{
    QFETCH(int, savedWidth);
    QFETCH(QStringList, arguments);
    QFETCH(QString, startFile);
    QFETCH(QStringList, expected);
    if (savedWidth != 0)
        writeSettings(savedWidth);
    QList<QStringList> calls;
    const bool relaunched
        = Startup::relaunchIfFullScreen(arguments, startFile, [&calls](const QStringList &args) {
              calls << args;
              return true;
          });
    QCOMPARE(relaunched, !expected.isEmpty());
    if (expected.isEmpty())
        QVERIFY(calls.isEmpty());
    else
        QCOMPARE(calls, QList<QStringList> { expected });
}

void TstStartup::rejectedAgreementWritesNothing_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Reject") << "Reject";
    QTest::newRow("close button") << "close";
}

// Regression: the settings file was written before the agreement was shown,
// so after a rejection the next start never asked again.
void TstStartup::rejectedAgreementWritesNothing()
{
    QFETCH(QString, ending);
    bool windowBuilt = false;
    Startup::Options options;
    options.shown = [&windowBuilt](KN *) { windowBuilt = true; };
    clickOnModal(ending);
    QCOMPARE(Startup::run(options), 0);
    QVERIFY(!windowBuilt);
    QVERIFY(!QFileInfo::exists(getSettingsLocationFolder() + QStringLiteral("sknset.cfg")));
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("data"))));
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("Documents"))));
}

QString TstStartup::quitAfterShown(KN *window)
{
    QTimer::singleShot(100, window, [window] { window->close(); });
    return window->windowTitle();
}

// Runs the program's start and notes the windows that come up, in order:
// the class of each modal window, and "database page" when the page shows.
// Each is answered: the agreement accepted, the preferences confirmed; the
// database page ends the run.
QStringList TstStartup::startAnsweringWindows(bool *windowShown)
{
    QStringList seen;
    QPointer<KN> main;
    QPointer<QWidget> answered;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, [&seen, &main, &answered, &watch] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *page = main ? main->findChild<COpenFileDlgWin *>() : nullptr;
        if (page && page->isVisible() && (!modal || modal == page)) {
            seen << QStringLiteral("database page");
            watch.stop();
            main->close();
            return;
        }
        if (!modal || modal == answered || qobject_cast<CProgressDialog *>(modal))
            return;
        answered = modal;
        const QString name = QString::fromLatin1(modal->metaObject()->className());
        seen << name;
        // From a call of its own: a window the answer opens runs its own loop.
        QTimer::singleShot(0, modal, [modal, name] {
            if (name == QLatin1String("CEulaDlg"))
                ModalTest::click(modal, QStringLiteral("Accept"));
            else if (name == QLatin1String("CSettingsDlgWin"))
                ModalTest::click(modal, QStringLiteral("Ok"));
            else
                modal->close();
        });
    });
    watch.start();
    // A start that never comes to the page fails below instead of waiting.
    QObject frame;
    QTimer::singleShot(TestSupport::eventWait(60000), &frame, [&main] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (main)
            main->close();
    });
    Startup::Options options;
    options.shown = [&main, windowShown](KN *window) {
        main = window;
        *windowShown = window->isVisible() && window->workspace();
    };
    const int code = Startup::run(options);
    if (code != 0)
        seen << QStringLiteral("exit code %1").arg(code);
    return seen;
}

// A first start (no settings file) accepts the agreement, sends the maker's
// set-up page to the browser once and shows the preferences before the
// database page. The next start in the same folder does neither.
void TstStartup::firstStartShowsSetUpPageAndPreferencesOnce()
{
    const QStringList first { QStringLiteral("CEulaDlg"), QStringLiteral("CSettingsDlgWin"),
                              QStringLiteral("database page") };
    bool shown = false;
    QCOMPARE(startAnsweringWindows(&shown), first);
    QVERIFY(shown);
    // The address comes from the web site of the settings.
    const QUrl setUpPage(QString::fromLatin1(TestSupport::KnHome::closedAddress())
                         + QStringLiteral("/varozo-collecting-software-setup.html"));
    QCOMPARE(m_browsed, QList<QUrl> { setUpPage });
    // Accepted: the workspace wrote the settings file, and the window
    // geometry went into it on the way out.
    QVERIFY(QFileInfo::exists(getSettingsLocationFolder() + QStringLiteral("sknset.cfg")));
    QVERIFY(QFileInfo::exists(CAppSettings::getDefaultDocFolder(QString())));

    m_browsed.clear();
    shown = false;
    QCOMPARE(startAnsweringWindows(&shown), QStringList { QStringLiteral("database page") });
    QVERIFY(shown);
    QVERIFY(m_browsed.isEmpty());
}

void TstStartup::knownUserSeesNoAgreement()
{
    writeSettings(1024);
    bool modalSeen = false;
    QObject frame; // the look goes with this function, should it end first
    QTimer::singleShot(50, &frame, [&modalSeen] { modalSeen = QApplication::activeModalWidget(); });
    Startup::Options options;
    options.shown = [](KN *window) { quitAfterShown(window); };
    QCOMPARE(Startup::run(options), 0);
    QVERIFY(!modalSeen);
}

void TstStartup::startFileIsQueued()
{
    writeSettings(1024);
    QStringList pending;
    Startup::Options options;
    options.startFile = QStringLiteral("/data/My Stamps.skn");
    options.shown = [&pending](KN *window) {
        pending = window->workspace()->pendingDocuments();
        quitAfterShown(window);
    };
    QCOMPARE(Startup::run(options), 0);
    QCOMPARE(pending, QStringList { QStringLiteral("file:///data/My Stamps.skn") });
}

void TstStartup::relativeStartFileOpensInTheWorkspace_data()
{
    QTest::addColumn<bool>("threadFails");
    QTest::newRow("read ahead") << false;
    // Where no thread can be made the program ended at start; the open now
    // reads the file itself.
    QTest::newRow("no thread to read ahead") << true;
}

// "kestrovanimbel coins.skn" typed in the database's folder used to open
// nothing: the name went into the queue as a relative URL.
void TstStartup::relativeStartFileOpensInTheWorkspace()
{
    QFETCH(bool, threadFails);
    if (threadFails)
        ReadAheadHook::set([] {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    writeSettings(1024);
    const QString folder = m_home->filePath(QStringLiteral("collections"));
    CDataFile source(nullptr, nullptr, false);
    source.doc.cfuid = QStringLiteral("id-coins");
    source.doc.docName = QStringLiteral("Coins");
    DiskDatabase::addHeader(source);
    DiskDatabase::addItem(source, QStringLiteral("penny"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(source.saveToFile(folder + QStringLiteral("/coins.skn"), false, true));

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    const Startup::Arguments split
        = Startup::takeStartFile({ QStringLiteral("kestrovanimbel"), QStringLiteral("coins.skn") });
    QVERIFY(QDir::setCurrent(previous));

    // The file is read while the window is being built, and its open takes
    // that read over.
    LogCapture log("kn.database");
    QString opened;
    QStringList items;
    Startup::Options options;
    options.startFile = split.startFile;
    options.shown = [&opened, &items](KN *window) {
        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [window, poll, &opened, &items] {
            // The name is set before the load, so a tick during the load's
            // own event processing would see no records yet.
            const CDataFile *db = window->workspace()->dataFile();
            if (db->cFileName.isEmpty() || db->doc.lines.isEmpty())
                return;
            opened = db->cFilePath + QLatin1Char('/') + db->cFileName;
            for (CDataFile::slinedata *record : db->doc.lines)
                items << record->getStringValue(DiskDatabase::TitleField, CDataFile::TypeString,
                                                QStringLiteral("title"));
            poll->stop();
            window->close();
        });
        poll->start(20);
        // Gives up (and fails below) when nothing opens.
        QTimer::singleShot(TestSupport::eventWait(15000), window, [window] { window->close(); });
    };
    QCOMPARE(Startup::run(options), 0);
    QCOMPARE(QDir::cleanPath(opened), QDir::cleanPath(folder + QStringLiteral("/coins.skn")));
    QCOMPARE(items, QStringList { QStringLiteral("penny") });
    QCOMPARE(log.count(QStringLiteral("read ahead taken over")), threadFails ? 0 : 1);
    // Without a thread neither the start's read nor the open's own one
    // comes: the open reads the file itself.
    QCOMPARE(log.count(QStringLiteral("no thread to read ahead")), threadFails ? 2 : 0);
}

void TstStartup::relaunchEndsThisInstance()
{
    writeSettings(-7);
    QStringList relaunchedWith;
    bool windowBuilt = false;
    Startup::Options options;
    options.startFile = QStringLiteral("/data/x.skn");
    options.relaunch = [&relaunchedWith](const QStringList &args) {
        relaunchedWith = args;
        return true;
    };
    options.shown = [&windowBuilt](KN *) { windowBuilt = true; };
    QCOMPARE(Startup::run(options), 0);
    QVERIFY(!windowBuilt);
    QCOMPARE(relaunchedWith,
             QStringList({ QStringLiteral("/data/x.skn"), QStringLiteral("--not_open_again=1") }));

    // A relaunch that cannot start goes on with this instance.
    options.relaunch = [](const QStringList &) { return false; };
    options.shown = [&windowBuilt](KN *window) {
        windowBuilt = true;
        quitAfterShown(window);
    };
    QCOMPARE(Startup::run(options), 0);
    QVERIFY(windowBuilt);
}

// Every request would go through the proxy, a local socket that counts
// connections: start-up makes none, with or without a server configured.
void TstStartup::startupSendsNoRequest()
{
    writeSettings(1024);
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&proxy, &QTcpServer::newConnection, [&connections] { ++connections; });
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
    qputenv("KN_UPDATE_SERVER_URL", "http://127.0.0.1:1");
    Startup::Options options;
    options.shown
        = [](KN *window) { QTimer::singleShot(500, window, [window] { window->close(); }); };
    QCOMPARE(Startup::run(options), 0);
    QCOMPARE(connections, 0);
    qunsetenv("KN_UPDATE_SERVER_URL");
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// The program itself, started offscreen in a private KN_HOME, shows its
// window and keeps running without warnings until it is stopped.
void TstStartup::programStartsAndStaysUp()
{
    writeSettings(1024);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KN_HOME"), m_home->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrovanimbel"),
                  { QStringLiteral("/nowhere/none.skn") });
    QVERIFY(program.waitForStarted());
    QVERIFY(!program.waitForFinished(1500));
    program.terminate();
    QVERIFY(program.waitForFinished(TestSupport::eventWait(5000)));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!errors.contains(QLatin1String("QObject"))
                 && !errors.contains(QLatin1String("ASSERT")),
             qPrintable(errors));
}

void TstStartup::webSandboxSwitchedOffOnlyForRoot_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("root, nothing given") << true << QByteArray() << true << QByteArray("1");
    QTest::newRow("root, given") << true << QByteArray("1") << false << QByteArray("1");
    QTest::newRow("user") << false << QByteArray() << false << QByteArray();
}

void TstStartup::webSandboxSwitchedOffOnlyForRoot()
{
    QFETCH(bool, root);
    QFETCH(QByteArray, given);
    QFETCH(bool, switched);
    QFETCH(QByteArray, after);
    const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    if (given.isEmpty())
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    else
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", given);
    const bool result = Startup::switchOffWebSandboxForRoot(root);
    const QByteArray now = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (wasSet)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
    else
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QCOMPARE(result, switched);
    QCOMPARE(now, after);
}

// The web engine refuses to run as root inside its sandbox, and when the
// item preview made its first page it ended the program without a word.
// Started without QTWEBENGINE_DISABLE_SANDBOX, the program now runs on
// whoever starts it; as root (as CI runs) it says on stderr that its pages
// run without the sandbox, and as anyone else it keeps the sandbox quietly.
void TstStartup::programStartedAsRootStaysUp()
{
    const bool asRoot = ::geteuid() == 0;
    writeSettings(1024);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.insert(QStringLiteral("KN_HOME"), m_home->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrovanimbel"),
                  { QStringLiteral("/nowhere/none.skn") });
    QVERIFY(program.waitForStarted());
    // Long enough for the preview's web engine to start its processes; as
    // root, until the program has said it runs without the sandbox too,
    // which a busy machine may take longer to come to.
    bool ended = program.waitForFinished(8000);
    QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QDeadlineTimer said(TestSupport::eventWait(8000));
    while (asRoot && !ended && !errors.contains(Startup::rootSandboxWarning())
           && !said.hasExpired()) {
        ended = program.waitForFinished(100);
        errors += QString::fromLocal8Bit(program.readAllStandardError());
    }
    if (!ended) {
        program.terminate();
        QVERIFY(program.waitForFinished(TestSupport::eventWait(10000)));
    }
    errors += QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(!ended, qPrintable(errors));
    QCOMPARE(errors.contains(Startup::rootSandboxWarning()), asRoot);
}

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
