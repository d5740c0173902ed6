// The main window the program builds while a pass of formulas runs, on a
// display with a window manager. Input that the window system gives during
// the pass (a click through the X server, a close carried by the window
// manager) acts once the work is done, also when a box follows the pass; a
// long Refresh DB shows the wait cursor and the open's box, which moves and
// blocks nothing; an open changes the title with the records the grid shows.
// The test starts a window manager (openbox) when none runs, and makes its
// input with xdotool and wmctrl.

#include "../web/webtestmain.h"
#include "../widgets/modalhelpers.h"
#include "aweasomepushbutton.h"
#include "celistwidget.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "scripthost.h"
#include "shellworkspace.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <signal.h>

namespace {

// A Formula field's run that takes ms of the clock, the helper's own: a pass
// over n items lasts n times as long, however fast the machine.
QString spinningFormula(int ms)
{
    return QStringLiteral("var t = Date.now(); while (Date.now() - t < %1) {} f_num * 2").arg(ms);
}

void setFormulas(CDataFile *db, const QString &formula)
{
    for (CDataFile::slinedata *line : db->doc.lines)
        line->setFormulaValue(ItemFixture::Formula, formula,
                              ItemFixture::idOf(ItemFixture::Formula));
}

// The fixture's collection with this formula in its first item.
QString writeCollectionWithFormula(const QString &path, int items, const QString &formula)
{
    CDataFile source(nullptr, nullptr, false);
    source.doc.cfuid = QFileInfo(path).baseName();
    source.doc.docName = QFileInfo(path).baseName();
    source.doc.titleField = ItemFixture::Title;
    ItemFixture::fill(source, items);
    source.doc.lines.first()->setFormulaValue(ItemFixture::Formula, formula,
                                              ItemFixture::idOf(ItemFixture::Formula));
    source.OnChectDBToUStaticID();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return source.saveToFile(path, false, true) ? path : QString();
}

// Runs a tool to its end, its output kept from the test's; its exit code.
int runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(TestSupport::eventWait(10000)))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

QString windowId(const QWidget *window)
{
    return QStringLiteral("0x%1").arg(quint64(window->winId()), 0, 16);
}

// A click of the pointer at a place of the screen, as the X server makes it.
QString clickAt(const QPoint &at)
{
    return QStringLiteral("xdotool mousemove %1 %2 sleep 0.2 click 1").arg(at.x()).arg(at.y());
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// A process stopped (SIGSTOP) until resumed, at the latest when it goes.
class Stopped
{
public:
    ~Stopped() { resume(); }
    void stop(qint64 pid)
    {
        m_pid = pid;
        ::kill(pid_t(m_pid), SIGSTOP);
    }
    void resume()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
        m_pid = 0;
    }

private:
    qint64 m_pid = 0;
};

// Notes that a window was moved (by the window manager, for the test).
class MoveWatch : public QObject
{
public:
    bool moved = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            moved = true;
        return QObject::eventFilter(watched, event);
    }
};

// The values a progress bar was painted with, in order.
class PaintedValues : public QObject
{
public:
    QList<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            values.append(static_cast<QProgressBar *>(watched)->value());
        return QObject::eventFilter(watched, event);
    }
};

CProgressDialog *shownBox(const QString &label)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<CProgressDialog *>(widget);
        if (box && box->isVisible() && box->m_pLabel->text() == label)
            return box;
    }
    return nullptr;
}

} // namespace

class TstPassWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void inputDuringAPassActsAfterIt_data();
    void inputDuringAPassActsAfterIt();
    void longRefreshShowsThatItWorks();
    void titleChangesWithTheRecords();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    // The window manager this test started, if it did.
    QProcess m_windowManager;
    int m_run = 0;
};

void TstPassWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.firstRun = false;
    QVERIFY(settings.saveSettings());
    for (const QString &tool :
         { QStringLiteral("xdotool"), QStringLiteral("wmctrl"), QStringLiteral("openbox") }) {
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 qPrintable(tool + QStringLiteral(" is missing (scripts/common.sh installs it)")));
    }
    // A window manager frames and places the windows and carries a close to
    // them, as on a desktop. A case run in a child finds the one started for
    // the test.
    if (runTool(QStringLiteral("wmctrl"), { QStringLiteral("-m") }) != 0) {
        m_windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        QVERIFY(m_windowManager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(runTool(QStringLiteral("wmctrl"), { QStringLiteral("-m") }) == 0,
                                 TestSupport::eventWait(20000));
    }
}

void TstPassWindow::cleanupTestCase()
{
    if (m_windowManager.state() == QProcess::NotRunning)
        return;
    m_windowManager.terminate();
    if (!m_windowManager.waitForFinished(TestSupport::eventWait(5000))) {
        m_windowManager.kill();
        m_windowManager.waitForFinished();
    }
}

void TstPassWindow::inputDuringAPassActsAfterIt_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("a click on Home") << false;
    QTest::newRow("a close through the window manager") << true;
}

// Refresh DB pressed through the X server; in the middle of a run of its
// pass (the helper stopped there until the input has reached the program)
// the pointer clicks Home, or the window manager closes the window. After
// the refresh, whose icons' box follows the pass, the click shows the Home
// page, the close asks to save the changes.
void TstPassWindow::inputDuringAPassActsAfterIt()
{
    // A close answered ends the program's loops: each case in a child.
    TestSupport::ChildLimits limits;
    limits.wallMs = 120000;
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(bool, close);
    ++m_run;
    const QString file = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("input%1/Items.skn").arg(m_run)), 2);
    QVERIFY(!file.isEmpty());
    ShellWorkspace shell;
    QVERIFY(shell.build());
    QVERIFY(shell.open(file));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    KN *window = shell.window.get();
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    // Runs long enough for the test to act inside one; no limit cuts them.
    db->formulaTimeoutMs = 120000;
    db->formulaPassBudgetMs = 240000;
    setFormulas(db, spinningFormula(3000));
    ws->showMainMenuTopBarTab_some();
    AweasomePushButton *refresh = ws->ribbon()->m_pRefreshDbButton.get();
    QVERIFY(refresh && refresh->isVisible());
    // The window manager has framed the window: the places on the screen
    // are known.
    QTRY_VERIFY(window->windowHandle()->frameMargins().top() > 0);
    QVERIFY(TestSupport::waitPastTimersDueWithin(200));

    // A window the window manager moves after it carried the input: when
    // its move reaches the program, so has the input before it.
    QWidget marker;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    marker.setGeometry(screen.right() - 200, screen.bottom() - 150, 40, 40);
    marker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marker));
    QTRY_VERIFY(marker.windowHandle()->frameMargins().top() > 0);
    MoveWatch moves;
    marker.installEventFilter(&moves);
    const QString moveMarker = QStringLiteral("wmctrl -i -r %1 -e 0,%2,%3,-1,-1")
                                   .arg(windowId(&marker))
                                   .arg(screen.right() - 400)
                                   .arg(screen.bottom() - 150);
    const QString input = close ? QStringLiteral("wmctrl -i -c %1").arg(windowId(window))
                                : clickAt(centreOf(ws->m_pHomeButton));

    bool asked = false;
    if (close) {
        ModalTest::whenModal(
            [&asked](QWidget *modal) {
                auto *box = static_cast<CInfoDlgWin *>(modal);
                asked = box->m_pInfoDlg->m_pTextLabel->text() == QLatin1String("Save changes?");
                ModalTest::click(modal, QStringLiteral("No"));
            },
            [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
    }

    Stopped helper;
    QProcess press;
    QProcess tool;
    bool pressed = false;
    bool acted = false;
    bool marked = false;
    bool waitingAtMark = false;
    int pageAtMark = -1;
    bool shownAtMark = false;
    bool waitCursorSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            waitCursorSeen = true;
        if (pressed && !acted && ScriptHost::windowWaits() && db->scriptHost()->helperPid() > 0) {
            acted = true;
            helper.stop(db->scriptHost()->helperPid());
            moves.moved = false;
            tool.start(QStringLiteral("sh"),
                       { QStringLiteral("-c"), input + QStringLiteral(" && ") + moveMarker });
        } else if (acted && !marked && moves.moved) {
            marked = true;
            waitingAtMark = ScriptHost::windowWaits();
            pageAtMark = ws->lastShownTab();
            shownAtMark = window->isVisible();
            helper.resume();
        }
    });
    watch.start(5);
    press.start(QStringLiteral("sh"), { QStringLiteral("-c"), clickAt(centreOf(refresh)) });
    pressed = true;

    QTRY_VERIFY_WITH_TIMEOUT(marked, TestSupport::eventWait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(waitCursorSeen && !QApplication::overrideCursor(),
                             TestSupport::eventWait(60000));
    QVERIFY(TestSupport::waitPastTimersDueWithin(100));
    watch.stop();
    for (QProcess *process : { &press, &tool }) {
        QVERIFY(process->state() == QProcess::NotRunning
                || process->waitForFinished(TestSupport::eventWait(10000)));
        QCOMPARE(process->exitCode(), 0);
    }

    // The input reached the program during the pass, and waited.
    QVERIFY(waitingAtMark);
    QCOMPARE(pageAtMark, 3);
    QVERIFY(shownAtMark);
    if (close) {
        QVERIFY2(asked, "the close made during the pass was not asked about after it");
        QTRY_VERIFY(!window->isVisible());
    } else {
        QCOMPARE(ws->lastShownTab(), 1);
        QVERIFY(window->isVisible());
    }
    QVERIFY(ModalTest::missingButtons().isEmpty());
}

// Refresh DB pressed on a collection whose formulas take a while: the wait
// cursor for the whole pass, and past its first half second the open's box
// beside the window, painted with the items done as they come, blocking
// nothing; after the refresh, neither.
void TstPassWindow::longRefreshShowsThatItWorks()
{
    ++m_run;
    const int items = 20;
    const QString file = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("long%1/Items.skn").arg(m_run)), items);
    QVERIFY(!file.isEmpty());
    ShellWorkspace shell;
    QVERIFY(shell.build());
    QVERIFY(shell.open(file));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    CDataFile *db = shell.db;
    db->formulaTimeoutMs = 60000;
    db->formulaPassBudgetMs = 240000;
    setFormulas(db, spinningFormula(150));
    shell.ws->showMainMenuTopBarTab_some();
    AweasomePushButton *refresh = shell.ws->ribbon()->m_pRefreshDbButton.get();
    QVERIFY(refresh && refresh->isVisible());
    QVERIFY(!QApplication::overrideCursor());

    const QString label = QStringLiteral("Refreshing database...");
    int turnsInPass = 0;
    int turnsWithoutWaitCursor = 0;
    int turnsBlocked = 0;
    QPointer<CProgressDialog> box;
    Qt::WindowModality modality = Qt::ApplicationModal;
    PaintedValues painted;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ScriptHost::windowWaits())
            return;
        ++turnsInPass;
        const QCursor *cursor = QApplication::overrideCursor();
        if (!cursor || cursor->shape() != Qt::WaitCursor)
            ++turnsWithoutWaitCursor;
        if (!box && (box = shownBox(label))) {
            modality = box->windowModality();
            box->m_pProgressBar->installEventFilter(&painted);
        }
        if (box && QApplication::activeModalWidget())
            ++turnsBlocked;
    });
    watch.start(5);
    QTest::mouseClick(refresh, Qt::LeftButton);
    watch.stop();

    QVERIFY(turnsInPass > 0);
    QCOMPARE(turnsWithoutWaitCursor, 0);
    QVERIFY2(!painted.values.isEmpty(), "no box was painted during the pass");
    QCOMPARE(modality, Qt::NonModal);
    QCOMPARE(turnsBlocked, 0);
    // It moved: painted with the items done, up to all of them.
    QVERIFY(std::is_sorted(painted.values.cbegin(), painted.values.cend()));
    QVERIFY2(painted.values.first() < items, qPrintable(QString::number(painted.values.first())));
    QCOMPARE(painted.values.last(), items);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!shownBox(label));
}

// A collection opened from the database page while another is open: its
// formulas stop one run and say so, and while that message is up (the
// window painting under it) the title still names the collection the grid
// shows; it names the new one from when the grid shows its records.
void TstPassWindow::titleChangesWithTheRecords()
{
    ++m_run;
    const QString first = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("title%1/First.skn").arg(m_run)), 3);
    const QString second = writeCollectionWithFormula(
        m_home->filePath(QStringLiteral("title%1/Second.skn").arg(m_run)), 5,
        QStringLiteral("while (true) {} 1"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    ShellWorkspace shell;
    QVERIFY(shell.build());
    QVERIFY(shell.open(first));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    KN *window = shell.window.get();
    CVirerezuz *ws = shell.ws;
    QTRY_VERIFY(window->windowTitle().endsWith(QLatin1String(" - First")));
    // The endless formula stops soon.
    shell.db->formulaTimeoutMs = 300;

    int rowsAtNewTitle = -1;
    QObject::connect(window, &QWidget::windowTitleChanged, [&](const QString &title) {
        if (rowsAtNewTitle < 0 && title.contains(QLatin1String("Second")))
            rowsAtNewTitle = shell.grid()->rowCount();
    });
    QString titleAtMessage;
    int rowsAtMessage = -1;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            // What a paint of the window under the message shows.
            ws->repaint();
            titleAtMessage = window->windowTitle();
            rowsAtMessage = shell.grid()->rowCount();
            ModalTest::click(modal, QStringLiteral("Ok"));
        },
        [](QWidget *modal) {
            auto *box = qobject_cast<CInfoDlgWin *>(modal);
            return box
                && box->m_pInfoDlg->m_pTextLabel->text().contains(QLatin1String("took too long"));
        });
    // The second collection picked on the database page.
    ws->settings()->databases = QStringList { second };
    QTimer choose;
    chooseFirstOnDatabasePage(&choose, window);
    ws->OnOpenDoc();

    QTRY_COMPARE_WITH_TIMEOUT(shell.grid()->rowCount(), 5, TestSupport::eventWait(20000));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(rowsAtMessage == 3, "the formulas' message did not come while the first was shown");
    QVERIFY2(titleAtMessage.endsWith(QLatin1String(" - First")), qPrintable(titleAtMessage));
    QCOMPARE(rowsAtNewTitle, 5);
    QVERIFY(window->windowTitle().endsWith(QLatin1String(" - Second")));
    QVERIFY(ModalTest::missingButtons().isEmpty());
}

KN_WEB_TEST_MAIN(TstPassWindow)
#include "tst_passwindow.moc"
