// The workspace's document slots driven as a user would: a file handed over
// at start, autosave ticks around a modal command, a refused file.

#include "../widgets/widgettesthelpers.h"
#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cbackupmanagerdlgwin.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "celistwidget.h"
#include "checkuserwaits.h"
#include "cinfodlgwin.h"
#include "clistwidget.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cstatuswidget.h"
#include "ctab.h"
#include "ctreewidget.h"
#include "cvirerezuz.h"
#include "dbmanagerfixtures.h"
#include "diskdatabase.h"
#include "documentcommands.h"
#include "firstboxwatcher.h"
#include "kn.h"
#include "modalhelpers.h"
#include "sanitizerslowdown.h"
#include "scriptedprompts.h"
#include "statictranslate.h"
#include "testsupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSplitter>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the events of one type a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget *widget, QEvent::Type type)
        : m_type(type)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
};

// Closes every modal window that comes up, after giving the test a look at
// it, and records their class names.
class ModalCloser
{
public:
    explicit ModalCloser(std::function<void(QWidget *)> look = {})
        : m_look(std::move(look))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen.append(QString::fromLatin1(modal->metaObject()->className()));
            if (m_look)
                m_look(modal);
            modal->close();
        });
        m_timer.start(30);
    }
    QStringList seen;

private:
    QTimer m_timer;
    std::function<void(QWidget *)> m_look;
};

} // namespace

class TestWorkspaceDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startFileOpensWithoutManagerAndFillsGrid();
    void autosaveTickDuringModalCommandSavesOnceAfterIt_data();
    void autosaveTickDuringModalCommandSavesOnceAfterIt();
    void autosaveTickSkipsUnmodifiedDatabase();
    void refusedHandedOverFileKeepsOpenDatabase();
    void notARegularFileIsRefusedAtOnce_data();
    void notARegularFileIsRefusedAtOnce();
    void managerBarAddDeleteAndNewReachThePage();
    void managerPageListsDatabaseOpenedMeanwhile();
    void openAppliesTheDatabaseTheme_data();
    void openAppliesTheDatabaseTheme();
    void ribbonTabEndsThePageRunAndOpenShowsItAgain_data();
    void ribbonTabEndsThePageRunAndOpenShowsItAgain();
    void deleteQuestionIsCentredOverTheWindow();
    void loadStartsWithLoadingStatusPainted();
    void recordViewsComeUpAtStartWithoutRestyle();
    void titleKeepsTheCollectionsNameAfterTheOpen();

private:
    QString writeDb(const QString &name, int items);
    void open(CVirerezuz *ws, const QString &file);
    int saves() const { return m_steps.count(QStringLiteral("replaced")); }

    std::unique_ptr<TestSupport::KnHome> m_home;
    QStringList m_steps;
};

void TestWorkspaceDocuments::initTestCase()
{
    TestSupport::checkUserWaits();
    m_home = std::make_unique<TestSupport::KnHome>();
    // A settings file, as after the first run.
    CAppSettings settings;
    settings.saveSettings();
}

void TestWorkspaceDocuments::init()
{
    m_steps.clear();
    CDataFile::setFileStepHook([this](const QString &step) { m_steps.append(step); });
}

void TestWorkspaceDocuments::cleanup()
{
    CDataFile::setFileStepHook({});
}

QString TestWorkspaceDocuments::writeDb(const QString &name, int items)
{
    const QString file = m_home->filePath(QStringLiteral("db/") + name);
    CDataFile db(nullptr, nullptr, false);
    db.doc.cfuid = QStringLiteral("id-") + name;
    db.doc.docName = name;
    DiskDatabase::addHeader(db);
    for (int i = 0; i < items; ++i)
        DiskDatabase::addItem(db, QStringLiteral("item %1").arg(i));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!db.saveToFile(file, false, true))
        return QString();
    return file;
}

void TestWorkspaceDocuments::open(CVirerezuz *ws, const QString &file)
{
    ws->listenUPDParam(QUrl::fromLocalFile(file).toString());
    ws->OnOpenDoc(true);
    m_steps.clear();
}

void TestWorkspaceDocuments::startFileOpensWithoutManagerAndFillsGrid()
{
    const QString file = writeDb(QStringLiteral("Start.skn"), 3);
    QVERIFY(!file.isEmpty());
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    // The record views are made where they show: the open does not move
    // them (a move styles every view again for its new parent).
    QWidget *viewsParent = ws->outerSplitter()->parentWidget();
    EventCounter moves(ws->outerSplitter(), QEvent::ParentChange);
    ws->startDocumentCommands();
    ws->enqueueDocument(QUrl::fromLocalFile(file).toString());
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(ws->listWidget()->grid->rowCount(), 3, TestSupport::eventWait(15000));
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Start.skn"));
    QVERIFY(!ws->dataFile()->modified);
    QVERIFY(ws->outerSplitter()->isVisible());
    QCOMPARE(moves.count, 0);
    QCOMPARE(ws->outerSplitter()->parentWidget(), viewsParent);
    // The manager page never came up.
    QVERIFY2(!closer.seen.contains(QStringLiteral("COpenFileDlgWin")),
             qPrintable(closer.seen.join(QLatin1Char(','))));
    QVERIFY(ws->settings()->databases.contains(file));
}

void TestWorkspaceDocuments::autosaveTickDuringModalCommandSavesOnceAfterIt_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("expectedSaves");
    QTest::newRow("with records") << 2 << 1;
    QTest::newRow("no records") << 0 << 0;
}

void TestWorkspaceDocuments::autosaveTickDuringModalCommandSavesOnceAfterIt()
{
    QFETCH(int, items);
    QFETCH(int, expectedSaves);
    const QString file = writeDb(QStringLiteral("Tick%1.skn").arg(items), items);
    KN window;
    CVirerezuz *ws = window.workspace();
    open(ws, file);
    ws->dataFile()->modified = true;

    int savesDuringDialog = -1;
    int ticks = 0;
    ModalCloser closer([&](QWidget *modal) {
        if (!qobject_cast<CBackupManagerDlgWin *>(modal))
            return; // the save question: closing it answers No
        for (; ticks < 2; ++ticks)
            emit ws->autosaveTimer()->timeout({});
        savesDuringDialog = saves();
    });
    ws->OnBackupManager();
    QCOMPARE(ticks, 2);
    QCOMPARE(savesDuringDialog, 0);
    QCOMPARE(saves(), expectedSaves);
    QVERIFY(!ws->isAutosavePaused());
    QCOMPARE(ws->dataFile()->modified, expectedSaves == 0);
}

void TestWorkspaceDocuments::autosaveTickSkipsUnmodifiedDatabase()
{
    const QString file = writeDb(QStringLiteral("Quiet.skn"), 2);
    KN window;
    CVirerezuz *ws = window.workspace();
    open(ws, file);
    QVERIFY(!ws->dataFile()->modified);
    emit ws->autosaveTimer()->timeout({});
    QCOMPARE(saves(), 0);
    ws->dataFile()->modified = true;
    emit ws->autosaveTimer()->timeout({});
    QCOMPARE(saves(), 1);
}

void TestWorkspaceDocuments::refusedHandedOverFileKeepsOpenDatabase()
{
    const QString good = writeDb(QStringLiteral("Good.skn"), 2);
    const QString bad = m_home->filePath(QStringLiteral("db/Newer.skn"));
    QVERIFY(DbManagerFixtures::writeVersion536(bad));
    const QByteArray badBytes = TestSupport::readFile(bad);
    KN window;
    CVirerezuz *ws = window.workspace();
    open(ws, good);
    QCOMPARE(ws->listWidget()->grid->rowCount(), 2);

    ModalCloser closer;
    open(ws, bad);
    QVERIFY(!closer.seen.isEmpty()); // the reason was shown
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Good.skn"));
    QCOMPARE(ws->listWidget()->grid->rowCount(), 2);
    // Neither a save nor an autosave tick touches the refused file.
    ws->dataFile()->modified = true;
    emit ws->autosaveTimer()->timeout({});
    ws->OnSaveDoc();
    QCOMPARE(TestSupport::readFile(bad), badBytes);
    QCOMPARE(saves(), 2);
}

void TestWorkspaceDocuments::notARegularFileIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("kind");
    // The start file and a file handed over while the program runs reach
    // the workspace's own check, before the open's box: these rows fail
    // without it.
    // Open: the database page refuses the card itself, before the workspace
    // sees the name, and stays up for another pick; these rows fail without
    // the page's check (the workspace's would still refuse the name, with
    // the page gone).
    const struct
    {
        const char *road;
        const char *check;
    } roads[] = { { "start file", "workspace check" },
                  { "Open", "page check" },
                  { "handed over while running", "workspace check" } };
    for (const auto &road : roads) {
        for (const char *kind : { "FIFO", "folder", "device" })
            QTest::addRow("%s, %s (%s)", road.road, kind, road.check)
                << QString::fromLatin1(road.road) << QString::fromLatin1(kind);
    }
}

// On every road a name that is not a regular file (a FIFO, a folder, a
// device) gets "Can't open file!" at once, before any box, and the open
// database stays: the check never opens the name (a FIFO would wait for a
// writer for good) and no read of it starts (a device never ends). A FIFO
// hangs an open that is wrong: the case, which needs well under a second,
// runs in a child killed at a limit of a few seconds.
void TestWorkspaceDocuments::notARegularFileIsRefusedAtOnce()
{
    TestSupport::ChildLimits limits;
    limits.wallMs = 3000;
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(QString, road);
    QFETCH(QString, kind);
    const bool startRoad = road == QLatin1String("start file");
    const QString kept = writeDb(QStringLiteral("Kept.skn"), 2);
    QVERIFY(!kept.isEmpty());
    const QString odd = m_home->filePath(QStringLiteral("odd/Odd.skn"));
    QVERIFY(QDir().mkpath(QFileInfo(odd).absolutePath()));
    const QByteArray oddName = QFile::encodeName(odd);
    if (kind == QLatin1String("FIFO"))
        QCOMPARE(::mkfifo(oddName.constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(odd));
    else
        QCOMPARE(::symlink("/dev/zero", oddName.constData()), 0);

    const QString refused = StaticTranslate::t(QStringLiteral("Can't open file!"));
    QStringList messages;
    // Whether the database page was still up when the refusal was shown.
    bool refusedOnThePage = false;
    QWidget *shell = nullptr;
    ModalCloser closer([&](QWidget *modal) {
        QStringList texts;
        for (QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        const auto *page = shell ? shell->findChild<COpenFileDlgWin *>() : nullptr;
        refusedOnThePage
            = refusedOnThePage || (texts.contains(refused) && page && page->isVisible());
        messages << texts;
    });
    int boxes = 0;
    BoxWatcher boxWatcher([&boxes](CProgressDialog *) { ++boxes; });
    KN window;
    shell = &window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->databases.clear();
    ws->startDocumentCommands();
    // The start file is read ahead while the window comes up, as the
    // program's start does.
    const QString start = startRoad ? odd : kept;
    ws->dataFile()->offerReadAhead(CDataFile::startReadAhead(start));
    ws->enqueueDocument(QUrl::fromLocalFile(start).toString());
    window.show();
    if (!startRoad) {
        QTRY_COMPARE_WITH_TIMEOUT(ws->listWidget()->grid->rowCount(), 2,
                                  TestSupport::eventWait(15000));
        boxes = 0;
        messages.clear();
    }
    if (road == QLatin1String("Open")) {
        // The page drops a card whose header cannot be read: the user can
        // pick it only before its read came. The reads are held back (the
        // pool's one thread is busy) until the card is picked.
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(1);
        // Shared with the task: it is still waking when this scope ends.
        const auto held = std::make_shared<QSemaphore>();
        pool->start([held] { held->acquire(); });
        const auto release = qScopeGuard([held] { held->release(); });
        ws->settings()->databases = QStringList { odd };
        QTimer driver;
        bool picked = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *win = window.findChild<COpenFileDlgWin *>();
            if (!win || !win->isVisible() || QApplication::activeModalWidget())
                return;
            if (picked) {
                win->close();
                return;
            }
            QListWidget *list = win->page()->listWidget();
            if (list->count() < 1)
                return;
            picked = true;
            const QPoint at = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        driver.start(30);
        ws->OnOpenDoc();
        QVERIFY(picked);
    } else if (!startRoad) {
        ws->enqueueDocument(QUrl::fromLocalFile(odd).toString());
    }
    // At once: a wait as long as the child's limit would hide the wrong
    // message behind the kill.
    QTRY_VERIFY2_WITH_TIMEOUT(messages.contains(refused),
                              qPrintable(messages.join(QLatin1Char('|'))),
                              TestSupport::eventWait(2000));
    QCOMPARE(boxes, 0);
    if (road == QLatin1String("Open"))
        QVERIFY2(refusedOnThePage, "the page handed the name on");
    if (startRoad) {
        QVERIFY(ws->dataFile()->doc.lines.isEmpty());
    } else {
        QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Kept.skn"));
        QCOMPARE(ws->listWidget()->grid->rowCount(), 2);
    }
}

// On a fresh install the manager bar is the only way to a database: its Add,
// Delete and New buttons were built but connected to nothing.
void TestWorkspaceDocuments::managerBarAddDeleteAndNewReachThePage()
{
    const QString found = writeDb(QStringLiteral("found/Found.skn"), 2);
    QVERIFY(!found.isEmpty());
    ScriptedPrompts prompts;
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->databases.clear();
    ws->settings()->setPrompts(&prompts);
    int wizardRuns = 0;
    ws->setNewFileWizard([&wizardRuns](const QString &, bool) {
        ++wizardRuns;
        return NewFileChoice(); // cancelled
    });

    // Questions of the page (Delete asks) are answered Yes.
    QTimer yes;
    QObject::connect(&yes, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            ModalTest::click(modal, QStringLiteral("Yes"));
    });
    yes.start(30);

    // The page runs in a nested loop: the steps are driven from a timer.
    int step = 0;
    bool added = false;
    bool deleted = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *win = window.findChild<COpenFileDlgWin *>();
        // The page runs inside the workspace; a box of its own is modal.
        if (!win || !win->isVisible() || QApplication::activeModalWidget())
            return;
        COpenFileDlg *page = win->page();
        if (page->isLoading())
            return;
        switch (step) {
        case 0:
            prompts.folderAnswers << QFileInfo(found).absolutePath();
            QTest::mouseClick(ws->m_pDbAddButton, Qt::LeftButton);
            step = 1;
            break;
        case 1:
            added = ws->settings()->databases.contains(found) && page->listWidget()->count() == 1;
            page->listWidget()->setCurrentRow(0);
            QTest::mouseClick(ws->m_pDbDeleteButton, Qt::LeftButton);
            deleted = ws->settings()->databases.isEmpty() && page->listWidget()->count() == 0;
            prompts.folderAnswers << m_home->filePath(QStringLiteral("db"));
            step = 2;
            QTest::mouseClick(ws->m_pDbNewButton, Qt::LeftButton);
            break;
        case 2:
            // New ended the page's run and ran the New command; its wizard was
            // cancelled, so the page is back.
            if (wizardRuns == 1) {
                step = 3;
                win->close();
            }
            break;
        default:
            break;
        }
    });
    driver.start(30);
    ws->startDocumentCommands();
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(step == 3, TestSupport::eventWait(20000));
    QVERIFY(added);
    QVERIFY(deleted);
    QCOMPARE(wizardRuns, 1);
    QCOMPARE(prompts.folderQuestions.size(), 2);
    QVERIFY(QFileInfo::exists(found));
}

// A database opened without the page (a new one, a template copy, a file
// handed over) joins the remembered list; the page showed the list it had
// read before until the program restarted.
void TestWorkspaceDocuments::managerPageListsDatabaseOpenedMeanwhile()
{
    const QString first = writeDb(QStringLiteral("listed/First.skn"), 1);
    const QString second = writeDb(QStringLiteral("listed/Second.skn"), 2);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->databases = QStringList { first };
    window.show();

    // Runs the page once and returns how many databases it listed.
    const auto listedByPage = [&] {
        int listed = -1;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto *win = window.findChild<COpenFileDlgWin *>();
            if (!win || !win->isVisible() || win->page()->isLoading())
                return;
            listed = win->page()->listWidget()->count();
            win->close();
        });
        driver.start(30);
        ws->OnOpenDoc();
        return listed;
    };
    QCOMPARE(listedByPage(), 1);
    open(ws, second);
    QVERIFY(ws->settings()->databases.contains(second));
    QCOMPARE(listedByPage(), 2);
}

void TestWorkspaceDocuments::openAppliesTheDatabaseTheme_data()
{
    QTest::addColumn<QString>("styleId");
    QTest::addColumn<int>("theme");
    QTest::newRow("theme 3") << "3" << 3;
    QTest::newRow("theme 1") << "1" << 1;
    QTest::newRow("none stored") << QString() << 0;
    QTest::newRow("past the list") << "99" << 0;
}

// "StyleID" was read and saved back but never applied on open.
void TestWorkspaceDocuments::openAppliesTheDatabaseTheme()
{
    QFETCH(QString, styleId);
    QFETCH(int, theme);
    const QString file = m_home->filePath(QStringLiteral("db/Themed.skn"));
    {
        CDataFile db(nullptr, nullptr, false);
        db.doc.cfuid = QStringLiteral("id-themed");
        DiskDatabase::addHeader(db);
        DiskDatabase::addItem(db, QStringLiteral("one"));
        if (!styleId.isNull())
            db.doc.props[QStringLiteral("StyleID")] = styleId;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(db.saveToFile(file, false, true));
    }
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->OnApplyStyle(2, true); // a theme the database does not have
    window.show();
    open(ws, file);
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("Themed.skn"));
    QCOMPARE(ws->settings()->style->currentThemeIndex, theme);
    QVERIFY(ws->styleActions().at(theme)->isChecked());
    QVERIFY(!ws->dataFile()->modified);
}

void TestWorkspaceDocuments::ribbonTabEndsThePageRunAndOpenShowsItAgain_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("Help") << "Help";
    QTest::newRow("Home") << "Home";
}

// Help or Home while the database page shows: the page closes and the
// ribbon shows. The page's run ends with it: a run going on behind the
// ribbon would make the next Open run it a second time inside the first
// ("QDialog::exec: Recursive call detected"), which does nothing.
void TestWorkspaceDocuments::ribbonTabEndsThePageRunAndOpenShowsItAgain()
{
    QFETCH(QString, tab);
    const QString file = writeDb(QStringLiteral("tabs/") + tab + QStringLiteral(".skn"), 1);
    QVERIFY(!file.isEmpty());
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->databases = QStringList { file };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    AweasomePushButton *tabButton
        = tab == QLatin1String("Help") ? ws->m_pHelpTabButton : ws->m_pHomeButton;

    // First run: the tab is pressed once the page shows. A page still shown
    // a moment later is closed by the driver, so that the run ends anyway.
    int step = 0;
    bool stillRunning = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *win = window.findChild<COpenFileDlgWin *>();
        if (!win || !win->isVisible() || win->page()->isLoading())
            return;
        if (step == 0) {
            QTest::mouseClick(tabButton, Qt::LeftButton);
            step = 1;
        } else if (step == 1) {
            stillRunning = true;
            step = 2;
            win->close();
        }
    });
    driver.start(30);
    ws->OnOpenDoc();
    driver.stop();
    QCOMPARE(step, 1);
    QVERIFY(!stillRunning);
    auto *win = window.findChild<COpenFileDlgWin *>();
    QVERIFY(win && !win->isVisible());
    QVERIFY(ws->ribbon()->isVisible());
    QVERIFY(!ws->databaseManagerTopBar()->isVisible());
    QVERIFY(ws->outerSplitter()->isVisible());
    QVERIFY(tab == QLatin1String("Help") ? ws->ribbon()->m_pPageHelp->isVisible()
                                         : ws->ribbon()->m_pPageHome->isVisible());

    // Open shows the page again, at the first press; pressed again while
    // the page shows, it leaves the page as it is.
    bool shownAgain = false;
    bool pressedAgain = false;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (!win->isVisible() || win->page()->isLoading())
            return;
        if (!pressedAgain) {
            pressedAgain = true;
            QTest::mouseClick(ws->m_pOpenButton, Qt::LeftButton);
            return;
        }
        shownAgain = true;
        win->close();
    });
    again.start(30);
    QTimer::singleShot(0, [ws] { QTest::mouseClick(ws->m_pOpenButton, Qt::LeftButton); });
    QTRY_VERIFY_WITH_TIMEOUT(shownAgain, TestSupport::eventWait(20000));
    again.stop();
    // The run the driver closed has ended, and it was the only one.
    QTRY_VERIFY(ws->databaseManagerTopBar()->isHidden());
    QVERIFY(!win->isVisible());
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.filter(QStringLiteral("Recursive")).isEmpty(),
             qPrintable(warnings.join(QLatin1Char('\n'))));
}

// The question of the page's Delete stands centred over the main window,
// as every dialog of the program does, not at the page's place inside it.
void TestWorkspaceDocuments::deleteQuestionIsCentredOverTheWindow()
{
    const QString file = writeDb(QStringLiteral("centred/Kept.skn"), 1);
    QVERIFY(!file.isEmpty());
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->databases = QStringList { file };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At its smallest, the window and a box centred over it stay on the
    // screen, which would otherwise push the box back.
    window.setGeometry(QRect(QPoint(0, 0), window.minimumSize()));
    QTRY_COMPARE(window.geometry().topLeft(), QPoint(0, 0));

    QRect question;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        question = box->geometry();
        ModalTest::click(box, QStringLiteral("No"));
    });
    answer.start(20);
    bool asked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *win = window.findChild<COpenFileDlgWin *>();
        // The page runs inside the workspace; the question is modal.
        if (!win || !win->isVisible() || win->page()->isLoading()
            || QApplication::activeModalWidget())
            return;
        if (!asked) {
            asked = true;
            win->page()->listWidget()->setCurrentRow(0);
            QTest::mouseClick(ws->m_pDbDeleteButton, Qt::LeftButton);
            return;
        }
        win->close();
    });
    driver.start(30);
    ws->OnOpenDoc();
    QVERIFY(asked);
    QVERIFY(question.isValid());
    // "No": the database stays listed.
    QCOMPARE(ws->settings()->databases, QStringList { file });
    const QRect frame = window.geometry();
    const QPoint expected(frame.x() + (frame.width() - question.width()) / 2,
                          frame.y() + (frame.height() - question.height()) / 2);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
        QRect(expected, question.size())));
    QVERIFY2((question.topLeft() - expected).manhattanLength() <= 4,
             qPrintable(QStringLiteral("question at %1,%2, centred would be %3,%4")
                            .arg(question.x())
                            .arg(question.y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

namespace {

// Notes whether the status widget has painted "Loading database..." as its
// newest line.
class LoadingLinePaintWatcher : public QObject
{
public:
    explicit LoadingLinePaintWatcher(CStatusWidget *status)
        : m_status(status)
    {
        status->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_status && event->type() == QEvent::Paint) {
            const QVector<CStatusWidget::StatusLine> lines = m_status->statusLines();
            if (!lines.isEmpty()
                && lines.first().text == StaticTranslate::t(QStringLiteral("Loading database...")))
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CStatusWidget *m_status;
};

} // namespace

// The file handed over at start is read only once the status line has shown
// "Loading database..." on the screen; the wait before the read ends with
// that paint.
void TestWorkspaceDocuments::loadStartsWithLoadingStatusPainted()
{
    const QString file = writeDb(QStringLiteral("Status.skn"), 3);
    QVERIFY(!file.isEmpty());
    ScriptedPrompts prompts;
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->setPrompts(&prompts);
    auto *status = ws->findChild<CStatusWidget *>();
    QVERIFY(status);
    LoadingLinePaintWatcher watcher(status);
    QList<bool> paintedAtProgress;
    prompts.sink.onValue = [&](double) { paintedAtProgress.append(watcher.painted); };
    ws->startDocumentCommands();
    ws->enqueueDocument(QUrl::fromLocalFile(file).toString());
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(ws->listWidget()->grid->rowCount(), 3, TestSupport::eventWait(15000));
    QVERIFY(!paintedAtProgress.isEmpty());
    QVERIFY(paintedAtProgress.first());
}

// The start file's open shows the record views the window was built with:
// they come up where they were made, with no restyle of the grid or the
// category tree between the window showing and the load starting (a restyle
// of a shown view polishes all of it again).
void TestWorkspaceDocuments::recordViewsComeUpAtStartWithoutRestyle()
{
    const QString file = writeDb(QStringLiteral("Views.skn"), 3);
    QVERIFY(!file.isEmpty());
    ScriptedPrompts prompts;
    KN window;
    CVirerezuz *ws = window.workspace();
    ws->settings()->setPrompts(&prompts);
    QWidget *cell = ws->listWidget()->grid->viewport();
    WidgetTest::StyleChangeCounter gridRestyles(cell);
    WidgetTest::StyleChangeCounter treeRestyles(ws->categoryList()->tree());
    QList<int> restylesAtLoad;
    prompts.sink.onValue = [&](double) {
        if (restylesAtLoad.isEmpty())
            restylesAtLoad << gridRestyles.count << treeRestyles.count;
    };
    ws->startDocumentCommands();
    ws->enqueueDocument(QUrl::fromLocalFile(file).toString());
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(ws->listWidget()->grid->rowCount(), 3, TestSupport::eventWait(15000));
    QCOMPARE(restylesAtLoad, (QList<int> { 0, 0 }));
    QVERIFY(cell->isVisible());
    QVERIFY(ws->contentHolder()->isAncestorOf(cell));
}

namespace {

// Every title the window is given, in order.
class TitleRecorder : public QObject
{
public:
    explicit TitleRecorder(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowTitleChange)
            titles.append(m_window->windowTitle());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

// Once the title bar names the collection opened, it keeps naming it: the
// end of the open set the program's name alone, and the name came back only
// with the next paint of the workspace.
void TestWorkspaceDocuments::titleKeepsTheCollectionsNameAfterTheOpen()
{
    const QString first = writeDb(QStringLiteral("Coins 3.skn"), 2);
    const QString file = writeDb(QStringLiteral("Stamps 8.skn"), 3);
    QVERIFY(!first.isEmpty() && !file.isEmpty());
    ModalCloser closer;
    KN window;
    CVirerezuz *ws = window.workspace();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    open(ws, first);
    TitleRecorder recorder(&window);
    open(ws, file);
    // The window painted after the open, as it is on the screen.
    window.repaint();
    QCoreApplication::processEvents();
    const QString named = QStringLiteral("Varozo Kestrovanimbel - Stamps 8.skn");
    QCOMPARE(window.windowTitle(), named);
    const int shown = recorder.titles.indexOf(named);
    QVERIFY2(shown >= 0, qPrintable(recorder.titles.join(QLatin1Char('|'))));
    for (int i = shown; i < recorder.titles.size(); ++i)
        QVERIFY2(recorder.titles.at(i) == named,
                 qPrintable(recorder.titles.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestWorkspaceDocuments)
#include "tst_workspacedocuments.moc"
