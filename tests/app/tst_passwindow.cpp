// The main window the program builds while a pass of formulas runs, on a
// display with a window manager. Input that the window system gives during
// the pass (a click through the X server, a key, a shortcut, a close carried
// by the window manager) acts once the work is done, also when a box follows
// the pass, and a shortcut only as its key would then; a command in it that
// would change the records or run another pass changes nothing. A long
// Refresh DB, delete or field calculator shows the wait cursor and the
// open's box, which moves and blocks nothing; an open changes the title with
// the records the grid shows.
// The test starts a window manager (openbox) when none runs, and makes its
// input with xdotool and wmctrl.

#include "../web/webtestmain.h"
#include "../widgets/modalhelpers.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomepushbutton.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "celistwidget.h"
#include "checkuserwaits.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "clistview.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "ctreewidget.h"
#include "databasecommands.h"
#include "hangguard.h"
#include "heldinput.h"
#include "itemcontextmenu.h"
#include "scripthost.h"
#include "shellworkspace.h"
#include "stoppedprocess.h"
#include "viewcommands.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

namespace {

// A Formula field's run that takes ms of the clock, the helper's own: a pass
// over n items lasts n times as long, however fast the machine.
QString spinningFormula(int ms)
{
    return QStringLiteral("var t = Date.now(); while (Date.now() - t < %1) {} f_num * 2").arg(ms);
}

// Counts the refreshes that get as far as selecting the first item.
void countRefreshes(DatabaseCommands::Hooks &hooks, int *refreshed)
{
    const std::function<bool()> selectFirst = hooks.selectFirstItem;
    hooks.selectFirstItem = [selectFirst, refreshed] {
        ++*refreshed;
        return selectFirst && selectFirst();
    };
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

// Input the X server gives while a pass of formulas waits on its helper:
// once start (a command of the tools, run by the shell) has started the work
// and its pass runs a formula, the helper is stopped in that run, the input
// is given and, once the window manager has moved a marker window after it
// (so the input has reached the program), atMark runs and the helper goes
// on.
class InputDuringAPass
{
public:
    explicit InputDuringAPass(CDataFile *db)
        : InputDuringAPass([db] { return db->scriptHost()->helperPid(); })
    {
    }
    // The wait of another user of helpers, whose helper helperPid gives.
    explicit InputDuringAPass(std::function<qint64()> helperPid)
        : m_helperPid(std::move(helperPid))
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_marker.setGeometry(screen.right() - 200, screen.bottom() - 150, 40, 40);
        m_markerTo = QPoint(screen.right() - 400, screen.bottom() - 150);
    }

    // The marker window up and framed.
    bool prepare()
    {
        m_marker.show();
        if (!QTest::qWaitForWindowExposed(&m_marker))
            return false;
        if (!QTest::qWaitFor([this] { return m_marker.windowHandle()->frameMargins().top() > 0; },
                             TestSupport::eventWait(5000)))
            return false;
        m_marker.installEventFilter(&m_moves);
        return true;
    }

    // Starts the work and gives the input; true once the input has reached
    // the program. The work goes on after it.
    bool give(const QString &start, const QString &input, const std::function<void()> &atMark = {})
    {
        return give(
            start, [input] { return input; }, atMark);
    }
    // The input made when it is given, from what the window shows then.
    bool give(const QString &start, const std::function<QString()> &input,
              const std::function<void()> &atMark = {})
    {
        const QString moveMarker = QStringLiteral("wmctrl -i -r %1 -e 0,%2,%3,-1,-1")
                                       .arg(windowId(&m_marker))
                                       .arg(m_markerTo.x())
                                       .arg(m_markerTo.y());
        m_markerTo.rx() += m_markerTo.x() > 300 ? -100 : 300;
        bool started = false;
        bool acted = false;
        bool marked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (started && !acted && ScriptHost::windowWaits() && m_helperPid() > 0) {
                acted = true;
                m_helper.stop(m_helperPid());
                m_moves.moved = false;
                m_tool.start(
                    QStringLiteral("sh"),
                    { QStringLiteral("-c"), input() + QStringLiteral(" && ") + moveMarker });
            } else if (acted && !marked && m_moves.moved) {
                marked = true;
                waitingAtMark = ScriptHost::windowWaits();
                if (atMark)
                    atMark();
                m_helper.resume();
            }
        });
        watch.start(5);
        m_press.start(QStringLiteral("sh"), { QStringLiteral("-c"), start });
        started = true;
        return QTest::qWaitFor([&] { return marked; }, TestSupport::eventWait(30000));
    }

    // Waits until the work is over (idle: its cursor or box gone), no wait
    // for a helper is under way, the held input is handed on and no timer is
    // due soon; then whether the tools ended well.
    bool allDone(const std::function<bool()> &idle)
    {
        return QTest::qWaitFor(
                   [&] { return !ScriptHost::windowWaits() && idle() && HeldInput::kept() == 0; },
                   TestSupport::eventWait(60000))
            && TestSupport::waitPastTimersDueWithin(300) && toolsDone();
    }

    // The tools ended well.
    bool toolsDone()
    {
        for (QProcess *process : { &m_press, &m_tool }) {
            if (process->state() != QProcess::NotRunning
                && !process->waitForFinished(TestSupport::eventWait(10000)))
                return false;
            if (process->exitCode() != 0)
                return false;
        }
        return true;
    }

    // Whether the pass still waited on its helper when the input had
    // reached the program.
    bool waitingAtMark = false;

private:
    std::function<qint64()> m_helperPid;
    QWidget m_marker;
    QPoint m_markerTo;
    MoveWatch m_moves;
    StoppedProcess m_helper;
    QProcess m_press;
    QProcess m_tool;
};

// Answers each box of the program's that comes up while it lives, as the
// user would, and notes it ("title: text"): a message with its one button,
// a question with Yes (the user meant the command); any other modal window
// but a progress box is noted by its class and closed.
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // The work's own box ends with the work.
            if (!modal || modal == m_last || qobject_cast<CProgressDialog *>(modal))
                return;
            m_last = modal;
            if (auto *box = qobject_cast<CInfoDlgWin *>(modal)) {
                seen << box->windowTitle() + QStringLiteral(": ")
                        + box->m_pInfoDlg->m_pTextLabel->text();
                if (onBox)
                    onBox(box);
                box->m_pInfoDlg->m_pOkButton->click();
                return;
            }
            seen << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        m_timer.start(10);
    }
    QStringList seen;
    // Runs before a box is answered.
    std::function<void(CInfoDlgWin *)> onBox;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

AweasomePushButton *refreshButton(CVirerezuz *ws)
{
    return ws->ribbon()->m_pRefreshDbButton.get();
}

QStringList titlesOf(const CDataFile &db)
{
    QStringList titles;
    for (int p = 0; p < db.doc.lines.size(); ++p)
        titles << ItemFixture::title(db, p);
    return titles;
}

const QString refusal = QStringLiteral(
    "Error: The items cannot be changed while the formulas of this database are being computed. "
    "Please try again once they are done.");

CProgressDialog *shownBox(const QString &label)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<CProgressDialog *>(widget);
        if (box && box->isVisible() && box->m_pLabel->text() == label)
            return box;
    }
    return nullptr;
}

const QString deleteQuestion
    = QStringLiteral("Question: Are You sure?\r\nDo You want to delete selected item?");

// The middle of a row of the grid on the screen.
QPoint rowOnScreen(const CDataGrid *grid, int row)
{
    return grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(row, 1)).center());
}

// The title of the item a row of the grid shows.
QString titleOfRow(const CDataFile &db, const CDataGrid *grid, int row)
{
    int id = 0;
    return grid->recordIdOfRow(row, &id) ? ItemFixture::title(db, db.getIndex(id)) : QString();
}

// The grid's column of a field; -1 when it has none.
int columnOf(const CDataGrid *grid, int field)
{
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->model()->headerData(column, Qt::Horizontal, Qt::UserRole).toInt() == field)
            return column;
    }
    return -1;
}

// The row of the grid that paints this title; -1 when none does.
int rowShowing(const CDataGrid *grid, const QString &title)
{
    const int column = columnOf(grid, ItemFixture::Title);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->model()->index(row, column).data().toString() == title)
            return row;
    }
    return -1;
}

// The pointer moved to the middle of a cell and its button given, as the X
// server gives it; a command that fails when the cell is not in sight.
QString pressOnCell(const CDataGrid *grid, int row, int column, int button)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    if (row < 0 || column < 0 || !grid->viewport()->rect().contains(cell.center()))
        return QStringLiteral("false");
    const QPoint at = grid->viewport()->mapToGlobal(cell.center());
    return QStringLiteral("xdotool mousemove %1 %2 sleep 0.2 click %3")
        .arg(at.x())
        .arg(at.y())
        .arg(button);
}

// Item 5 chosen in the grid through the X server, so that the window has
// the keyboard (the marker's window took it), and all that its choice
// started done: the next wait for a helper is the work's.
bool chooseItem5(const CDataGrid *grid)
{
    const int row = rowShowing(grid, QStringLiteral("Item 5"));
    return runTool(QStringLiteral("sh"), { QStringLiteral("-c"), pressOnCell(grid, row, 0, 1) })
        == 0
        && QTest::qWaitFor([&] { return grid->currentRow() == row; }, TestSupport::eventWait(10000))
        && TestSupport::waitPastTimersDueWithin(300) && !ScriptHost::windowWaits();
}

// The titles of the items whose rows are selected in the grid.
QStringList selectedTitles(const CDataFile &db, const CDataGrid *grid)
{
    QStringList titles;
    for (const QModelIndex &row : grid->selectionModel()->selectedRows())
        titles << titleOfRow(db, grid, row.row());
    titles.sort();
    return titles;
}

// Picks an entry of the item menu through the X server once the menu comes
// up, as the user would who saw it (none: the menu is closed).
class MenuPicker
{
public:
    explicit MenuPicker(const QString &entry)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, entry] {
            auto *menu = qobject_cast<ItemContextMenu *>(QApplication::activePopupWidget());
            if (shown || !menu || !menu->isVisible())
                return;
            shown = true;
            QAction *action = entry.isEmpty() ? nullptr : menu->entry(entry);
            if (!action) {
                menu->close();
                return;
            }
            m_tool.start(QStringLiteral("sh"),
                         { QStringLiteral("-c"),
                           clickAt(menu->mapToGlobal(menu->actionGeometry(action).center())) });
        });
        m_timer.start(10);
    }

    // Whether the menu came up.
    bool shown = false;

    // Waits until what the pick started is done: the tool ended well, no
    // menu, box or wait cursor is up.
    bool done()
    {
        if (m_tool.state() != QProcess::NotRunning
            && !m_tool.waitForFinished(TestSupport::eventWait(10000)))
            return false;
        return m_tool.exitCode() == 0
            && QTest::qWaitFor(
                   [] {
                       return !QApplication::activePopupWidget()
                           && !QApplication::activeModalWidget() && !QApplication::overrideCursor()
                           && HeldInput::kept() == 0;
                   },
                   TestSupport::eventWait(20000))
            && TestSupport::waitPastTimersDueWithin(300);
    }

private:
    QTimer m_timer;
    QProcess m_tool;
};

} // namespace

class TstPassWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void inputDuringAPassActsAfterIt_data();
    void inputDuringAPassActsAfterIt();
    void changesGivenDuringAPassChangeNothing_data();
    void changesGivenDuringAPassChangeNothing();
    void aCommandThatAsksActsOnWhatTheUserConfirmsAfterThePass();
    void heldPointerInputActsOnlyOnItsItem_data();
    void heldPointerInputActsOnlyOnItsItem();
    void aCommandAfterHeldInputActsAsGiven_data();
    void aCommandAfterHeldInputActsAsGiven();
    void heldRightClickActsOnThePaintedItem_data();
    void heldRightClickActsOnThePaintedItem();
    void heldClickPicksThePaintedCardOrNode_data();
    void heldClickPicksThePaintedCardOrNode();
    void inputHeldByAnotherWaitIsNotRefused();
    void heldInputWaitsForTheFormulasMessage_data();
    void heldInputWaitsForTheFormulasMessage();
    void heldShortcutActsAsItsKeyWouldThen_data();
    void heldShortcutActsAsItsKeyWouldThen();
    void longPassShowsThatItWorks_data();
    void longPassShowsThatItWorks();
    void titleChangesWithTheRecords();
    void heldRightClickOnATreeItemOrACardActsOnIt_data();
    void heldRightClickOnATreeItemOrACardActsOnIt();

private:
    // A collection of items opened in a shown window, on the page with
    // Refresh DB, framed by the window manager, whose formulas run 1.5 s
    // each (with spinning given, only the first spinning items'; the
    // others' at once) and no limit cuts.
    bool openForPasses(ShellWorkspace &shell, int items, int spinning = -1);
    // As openForPasses, with every Formula value turned to -f_num by the
    // next pass, whose run of the item at slow alone takes 1.5 s; the
    // Formula field is a column of the grid.
    bool openForTurnedFormulas(ShellWorkspace &shell, int items, int slow);

    std::unique_ptr<TestSupport::KnHome> m_home;
    // The window manager this test started, if it did.
    QProcess m_windowManager;
    int m_run = 0;
};

void TstPassWindow::initTestCase()
{
    TestSupport::checkUserWaits();
    const HangGuard guard(HangGuard::stretched(30));
    QVERIFY(makeShellHome(&m_home));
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

bool TstPassWindow::openForPasses(ShellWorkspace &shell, int items, int spinning)
{
    ++m_run;
    const QString file = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("pass%1/Items.skn").arg(m_run)), items);
    if (file.isEmpty() || !shell.build() || !shell.open(file)
        || !QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }))
        return false;
    CDataFile *db = shell.db;
    // Runs long enough for the test to act inside one; no limit cuts them.
    db->formulaTimeoutMs = 120000;
    db->formulaPassBudgetMs = 240000;
    setFormulas(db, spinningFormula(1500));
    for (int p = spinning < 0 ? items : spinning; p < db->doc.lines.size(); ++p)
        db->doc.lines.at(p)->setFormulaValue(ItemFixture::Formula, QStringLiteral("f_num * 2"),
                                             ItemFixture::idOf(ItemFixture::Formula));
    shell.ws->showMainMenuTopBarTab_some();
    AweasomePushButton *refresh = refreshButton(shell.ws);
    // The window manager has framed the window: the places on the screen
    // are known.
    return refresh && refresh->isVisible()
        && QTest::qWaitFor([&] { return shell.window->windowHandle()->frameMargins().top() > 0; },
                           TestSupport::eventWait(5000))
        && TestSupport::waitPastTimersDueWithin(200);
}

bool TstPassWindow::openForTurnedFormulas(ShellWorkspace &shell, int items, int slow)
{
    if (!openForPasses(shell, items, 0))
        return false;
    CDataFile *db = shell.db;
    for (int p = 0; p < db->doc.lines.size(); ++p) {
        const QString turned = p == slow
            ? QStringLiteral("var t = Date.now(); while (Date.now() - t < 1500) {} -f_num")
            : QStringLiteral("-f_num");
        db->doc.lines.at(p)->setFormulaValue(ItemFixture::Formula, turned,
                                             ItemFixture::idOf(ItemFixture::Formula));
    }
    db->doc.docHeader[ItemFixture::Formula].listed = 1;
    db->genLocalData();
    shell.ws->viewCommands()->UpdateList(false, false, QString());
    const int column = columnOf(shell.grid(), ItemFixture::Formula);
    return column >= 0 && !shell.grid()->isColumnHidden(column)
        && TestSupport::waitPastTimersDueWithin(200);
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
    // The parent's guard lets the child end at its own limit first.
    const HangGuard guard(TestSupport::childWallMs(limits.wallMs) / 1000
                          + HangGuard::stretched(30));
    KN_RUN_CASE_IN_CHILD(limits);
    QFETCH(bool, close);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 2));
    KN *window = shell.window.get();
    CVirerezuz *ws = shell.ws;
    InputDuringAPass input(shell.db);
    QVERIFY(input.prepare());
    const QString given = close ? QStringLiteral("wmctrl -i -c %1").arg(windowId(window))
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

    bool waitCursorSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::overrideCursor()
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            waitCursorSeen = true;
    });
    watch.start(5);
    int pageAtMark = -1;
    bool shownAtMark = false;
    QVERIFY(input.give(clickAt(centreOf(refreshButton(ws))), given, [&] {
        pageAtMark = ws->lastShownTab();
        shownAtMark = window->isVisible();
    }));
    QTRY_VERIFY_WITH_TIMEOUT(waitCursorSeen && !QApplication::overrideCursor(),
                             TestSupport::eventWait(60000));
    QVERIFY(TestSupport::waitPastTimersDueWithin(100));
    watch.stop();
    QVERIFY(input.toolsDone());

    // The input reached the program during the pass, and waited.
    QVERIFY(input.waitingAtMark);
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

void TstPassWindow::changesGivenDuringAPassChangeNothing_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<int>("pageAfter");

    // "@home", "@refresh" and "@calculate" stand for a click on the Home
    // button, on Refresh DB and on the field calculator's button.
    QTest::newRow("Delete, then a click on Home")
        << QStringLiteral("xdotool key Delete sleep 0.3 && @home") << 1 << 1;
    QTest::newRow("Delete twice") << QStringLiteral("xdotool key Delete sleep 0.3 key Delete") << 1
                                  << 3;
    QTest::newRow("Add item") << QStringLiteral("xdotool key ctrl+n") << 1 << 3;
    QTest::newRow("Refresh DB twice more") << QStringLiteral("@refresh && @refresh") << 1 << 3;
    QTest::newRow("the field calculator") << QStringLiteral("@calculate") << 1 << 3;
}

// A row chosen, Refresh DB pressed, and during its pass a command given that
// would change the records or run another pass. The refresh selects the
// first row; the command, carried out after the pass on that window, would
// act on an item the user never chose. It changes nothing, the user is told
// once, and what came after it in the input (a click on Home) still acts.
void TstPassWindow::changesGivenDuringAPassChangeNothing()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(QString, given);
    QFETCH(int, refreshes);
    QFETCH(int, pageAfter);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 3));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    const QStringList titles = titlesOf(*db);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    QCOMPARE(grid->currentIndex().row(), 1);
    DatabaseCommands::Hooks &hooks = ws->databaseCommands()->hooks();
    int refreshed = 0;
    countRefreshes(hooks, &refreshed);
    InputDuringAPass input(db);
    QVERIFY(input.prepare());
    given.replace(QStringLiteral("@home"), clickAt(centreOf(ws->m_pHomeButton)));
    given.replace(QStringLiteral("@refresh"), clickAt(centreOf(refreshButton(ws))));
    given.replace(QStringLiteral("@calculate"),
                  clickAt(centreOf(ws->ribbon()->m_pCalculateButton.get())));
    BoxAnswerer boxes;
    QVERIFY(input.give(clickAt(centreOf(refreshButton(ws))), given));
    QVERIFY(input.waitingAtMark);
    QVERIFY(input.allDone([] { return !QApplication::overrideCursor(); }));

    QCOMPARE(titlesOf(*db), titles);
    QCOMPARE(grid->rowCount(), titles.size());
    QCOMPARE(boxes.seen, QStringList { refusal });
    QCOMPARE(refreshed, refreshes);
    QCOMPARE(ws->lastShownTab(), pageAfter);
}

// Replace pressed during a refresh's pass: it asks first, after the pass,
// and the user says yes to what the window shows then; the replace and the
// refresh after it change the records.
void TstPassWindow::aCommandThatAsksActsOnWhatTheUserConfirmsAfterThePass()
{
    const HangGuard guard(HangGuard::stretched(30));
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 2));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    DatabaseCommands::Hooks &hooks = ws->databaseCommands()->hooks();
    int refreshed = 0;
    countRefreshes(hooks, &refreshed);
    // The replace dialog's own check at its OK.
    int replaced = 0;
    hooks.runFieldReplace = [&] {
        if (db->recordsMayChange())
            ++replaced;
        return replaced > 0;
    };
    InputDuringAPass input(db);
    QVERIFY(input.prepare());
    BoxAnswerer boxes;
    QVERIFY(input.give(clickAt(centreOf(refreshButton(ws))),
                       clickAt(centreOf(ws->ribbon()->m_pReplaceButton.get()))));
    QVERIFY(input.waitingAtMark);
    QVERIFY(input.allDone([] { return !QApplication::overrideCursor(); }));

    QCOMPARE(boxes.seen,
             QStringList { QStringLiteral("Warning: ") + DatabaseCommands::replaceWarning() });
    QCOMPARE(replaced, 1);
    QCOMPARE(refreshed, 2);
}

void TstPassWindow::heldPointerInputActsOnlyOnItsItem_data()
{
    QTest::addColumn<int>("row");
    // Rows selected from it on before Refresh DB.
    QTest::addColumn<int>("selected");
    // "right-click", "double-click" or "page" (a click on the grid's scroll
    // bar, below its handle).
    QTest::addColumn<QString>("given");
    // The entry of the item menu picked once it is up.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<bool>("deleted");
    // The grid's pages scrolled after all.
    QTest::addColumn<int>("pages");

    // The refresh scrolls the grid to the top: another item is under the
    // pointer then, which the press would select and the menu act on.
    QTest::newRow("right-click mid-view, menu Delete")
        << 40 << 1 << "right-click"
        << "OnDelItem" << false << QStringList() << false << 0;
    QTest::newRow("right-click on one of three rows, menu Edit Selected")
        << 40 << 3 << "right-click"
        << "OnEditItems" << false << QStringList() << false << 0;
    QTest::newRow("double-click mid-view")
        << 40 << 1 << "double-click" << QString() << false << QStringList() << false << 0;
    // At the top the same item stays under the pointer: the input acts.
    QTest::newRow("right-click on an item the refresh leaves there, menu Delete")
        << 1 << 1 << "right-click"
        << "OnDelItem" << true << QStringList { deleteQuestion } << true << 0;
    QTest::newRow("double-click on an item the refresh leaves there")
        << 1 << 1 << "double-click" << QString() << false
        << QStringList { QStringLiteral("CEntryDlgWin") } << false << 0;
    // Aimed at no item: carried out.
    QTest::newRow("a page of the grid")
        << 1 << 1 << "page" << QString() << false << QStringList() << false << 1;
}

// Rows chosen, Refresh DB pressed through the X server and, during its pass,
// a right-click, a double-click or a click on the scroll bar given where a
// row was. After the pass the refresh selects the first row and scrolls to
// the top. A press that aimed at an item acts only on that item: where
// another is under the pointer by then, no menu opens and no editor, and so
// nothing is deleted or edited that the user never pointed at.
void TstPassWindow::heldPointerInputActsOnlyOnItsItem()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(int, row);
    QFETCH(int, selected);
    QFETCH(QString, given);
    QFETCH(QString, entry);
    QFETCH(bool, menu);
    QFETCH(QStringList, seen);
    QFETCH(bool, deleted);
    QFETCH(int, pages);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 80, 1));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    grid->scrollTo(grid->model()->index(row, 1), QAbstractItemView::PositionAtCenter);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    for (int more = row + 1; more < row + selected; ++more)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid->visualRect(grid->model()->index(more, 1)).center());
    QCOMPARE(grid->selectionModel()->selectedRows().size(), selected);
    // The grid scrolled to a row mid-view: at the top, another is there.
    QCOMPARE(grid->verticalScrollBar()->value() > 0, row > 1);
    const QStringList titles = titlesOf(*db);
    QStringList left = titles;
    left.removeOne(titleOfRow(*db, grid, row));

    QString input;
    const QPoint at = rowOnScreen(grid, row);
    const QString pointAt
        = QStringLiteral("xdotool mousemove %1 %2 sleep 0.2 ").arg(at.x()).arg(at.y());
    if (given == QLatin1String("right-click")) {
        input = pointAt + QStringLiteral("click 3");
    } else if (given == QLatin1String("double-click")) {
        input = pointAt + QStringLiteral("click --repeat 2 --delay 80 1");
    } else {
        const QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY(bar->isVisible() && bar->value() == 0);
        input = clickAt(bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() * 3 / 4)));
    }
    InputDuringAPass during(db);
    QVERIFY(during.prepare());
    BoxAnswerer boxes;
    MenuPicker picker(entry);
    QVERIFY(during.give(clickAt(centreOf(refreshButton(ws))), input));
    QVERIFY(during.waitingAtMark);
    QVERIFY(during.allDone([] { return !QApplication::overrideCursor(); }));
    QVERIFY(picker.done());

    QCOMPARE(titlesOf(*db), deleted ? left : titles);
    QCOMPARE(boxes.seen, seen);
    QCOMPARE(picker.shown, menu);
    // Once: the refresh scrolled to the top, the page after it.
    QCOMPARE(grid->verticalScrollBar()->value(), pages * grid->verticalScrollBar()->pageStep());
}

void TstPassWindow::aCommandAfterHeldInputActsAsGiven_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("a page of the grid") << QStringLiteral("page");
    QTest::newRow("a key") << QStringLiteral("xdotool key Down");
}

// Input given during a refresh's pass and carried out after it; then, the
// pass over, the user picks a row and presses Delete. That Delete is the
// user's own: it asks, and deletes the row picked.
void TstPassWindow::aCommandAfterHeldInputActsAsGiven()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(QString, given);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 40, 1));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    if (given == QLatin1String("page")) {
        const QScrollBar *bar = grid->verticalScrollBar();
        given = clickAt(bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() * 3 / 4)));
    }
    InputDuringAPass during(db);
    QVERIFY(during.prepare());
    BoxAnswerer boxes;
    QVERIFY(during.give(clickAt(centreOf(refreshButton(ws))), given));
    QVERIFY(during.waitingAtMark);
    QVERIFY(during.allDone([] { return !QApplication::overrideCursor(); }));
    // The input handed on, the records are the user's again: left marked,
    // the Delete below would be refused, and its question never come.
    QVERIFY2(db->recordsMayChange(), "the mark of the input held during the pass was not lifted");
    QVERIFY(boxes.seen.isEmpty());

    const int row = grid->rowAt(grid->viewport()->height() / 2);
    QVERIFY(row > 0);
    QStringList left = titlesOf(*db);
    QVERIFY(left.removeOne(titleOfRow(*db, grid, row)));
    const QPoint at = rowOnScreen(grid, row);
    QProcess tool;
    tool.start(QStringLiteral("sh"),
               { QStringLiteral("-c"), clickAt(at) + QStringLiteral(" sleep 0.2 key Delete") });
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.seen.isEmpty(), TestSupport::eventWait(10000));
    QVERIFY(tool.state() == QProcess::NotRunning
            || tool.waitForFinished(TestSupport::eventWait(10000)));
    QCOMPARE(tool.exitCode(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget() && !QApplication::overrideCursor());
    QVERIFY(TestSupport::waitPastTimersDueWithin(300));
    QCOMPARE(boxes.seen, QStringList { deleteQuestion });
    QCOMPARE(titlesOf(*db), left);
}

void TstPassWindow::heldRightClickActsOnThePaintedItem_data()
{
    // "delete": Item 5 chosen and deleted; "refresh": Refresh DB.
    QTest::addColumn<QString>("work");
    // The field of the cell right-clicked, in the row that paints target.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("target");
    // The grid sorted by the Formula column, whose values the work turns.
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("gone");

    // The rows below the deleted one show the items that moved up while
    // their formulas are recalculated; every item has the same CAT, so only
    // the record tells the rows apart.
    QTest::newRow("a delete's recalculation, the CAT cell of a row that moved up")
        << "delete" << int(ItemFixture::Cat) << "Item 7" << false
        << QStringList { QStringLiteral("Item 5"), QStringLiteral("Item 7") };
    // The refresh changes the cell's value, not the item under it.
    QTest::newRow("Refresh DB, the Formula cell of an item it leaves in place")
        << "refresh" << int(ItemFixture::Formula) << "Item 1" << false
        << QStringList { QStringLiteral("Item 1") };
    // The refresh sorts the rows the other way: another item is under the
    // pointer, in the same row.
    QTest::newRow("Refresh DB reversing the Formula column the grid is sorted by")
        << "refresh" << int(ItemFixture::Title) << "Item 1" << true << QStringList();
}

// During the work's pass the user right-clicks a row as the grid paints it
// and picks Delete in the menu. The menu, if it opens, acts on the item
// painted under the pointer when the press was given, and only where that
// item is still there.
void TstPassWindow::heldRightClickActsOnThePaintedItem()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(QString, work);
    QFETCH(int, field);
    QFETCH(QString, target);
    QFETCH(bool, sorted);
    QFETCH(QStringList, gone);
    ShellWorkspace shell;
    // The delete recalculates from the deleted position on: the item after
    // it runs first.
    const bool deleting = work == QLatin1String("delete");
    QVERIFY(openForTurnedFormulas(shell, 20, deleting ? 6 : 0));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    // The rows in the items' order, the ones pressed near the top: the box
    // of a long pass, over the middle of the window, covers none of them.
    grid->sortByColumn(columnOf(grid, sorted ? ItemFixture::Formula : ItemFixture::Num),
                       Qt::AscendingOrder);
    QCOMPARE(rowShowing(grid, QStringLiteral("Item 7")), 7);
    QStringList left = titlesOf(*db);
    for (const QString &title : qAsConst(gone))
        QVERIFY(left.removeOne(title));

    InputDuringAPass during(db);
    QVERIFY(during.prepare());
    if (deleting)
        QVERIFY(chooseItem5(grid));
    const QString start
        = deleting ? QStringLiteral("xdotool key Delete") : clickAt(centreOf(refreshButton(ws)));
    const auto input
        = [&] { return pressOnCell(grid, rowShowing(grid, target), columnOf(grid, field), 3); };
    BoxAnswerer boxes;
    MenuPicker picker(QStringLiteral("OnDelItem"));
    QVERIFY(during.give(start, input));
    QVERIFY(during.waitingAtMark);
    QVERIFY(during.allDone([] { return !QApplication::overrideCursor(); }));
    QVERIFY(picker.done());

    QCOMPARE(picker.shown, gone.contains(target));
    QCOMPARE(boxes.seen.size(), gone.size());
    QCOMPARE(titlesOf(*db), left);
}

void TstPassWindow::heldClickPicksThePaintedCardOrNode_data()
{
    // "cards": Refresh DB with the cards shown in the order of the Formula
    // values, which it turns; "tree": a delete of Item 5.
    QTest::addColumn<QString>("view");
    // The titles of the items selected after the work, and the value the
    // category tree picked.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("picked");

    // The refresh puts the cards the other way round: the card clicked is
    // no longer under the pointer, and the refresh's own choice stays.
    QTest::newRow("a card, during Refresh DB reversing their order")
        << "cards" << QStringList { QStringLiteral("Item 19") } << QString();
    // The delete changes the node's count, not the node. The item after the
    // deleted one is chosen by the delete.
    QTest::newRow("a node of the category tree, during a delete's recalculation")
        << "tree" << QStringList { QStringLiteral("Item 6") } << QStringLiteral("Europe");
}

// During the work's pass the user clicks a card or a node of the category
// tree. After the work the click picks that card or node where it is still
// under the pointer, and nothing where another is.
void TstPassWindow::heldClickPicksThePaintedCardOrNode()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(QString, view);
    QFETCH(QStringList, selected);
    QFETCH(QString, picked);
    ShellWorkspace shell;
    const bool cards = view == QLatin1String("cards");
    QVERIFY(openForTurnedFormulas(shell, 20, cards ? 0 : 6));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    CListView *cardView = ws->listWidget()->cardView;
    CTreeWidget *tree = ws->categoryList()->tree();
    InputDuringAPass during(db);
    QVERIFY(during.prepare());
    QString start;
    QPoint at;
    if (cards) {
        grid->sortByColumn(columnOf(grid, ItemFixture::Formula), Qt::AscendingOrder);
        ws->viewCommands()->OnThumb();
        QTRY_VERIFY(cardView->isVisible() && cardView->model()->rowCount() == 20);
        const QModelIndex card = cardView->model()->index(1, 0);
        QVERIFY(cardView->viewport()->rect().contains(cardView->visualRect(card)));
        at = cardView->viewport()->mapToGlobal(cardView->visualRect(card).center());
        start = clickAt(centreOf(refreshButton(ws)));
    } else {
        QTreeWidgetItem *node = tree->topLevelItem(0)->child(0);
        QVERIFY(node);
        QCOMPARE(node->text(0), QStringLiteral("Europe (20)"));
        at = tree->viewport()->mapToGlobal(tree->visualItemRect(node).center());
        QVERIFY(chooseItem5(grid));
        start = QStringLiteral("xdotool key Delete");
    }
    BoxAnswerer boxes;
    QVERIFY(during.give(start, clickAt(at)));
    QVERIFY(during.waitingAtMark);
    QVERIFY(during.allDone([] { return !QApplication::overrideCursor(); }));

    QCOMPARE(selectedTitles(*db, grid), selected);
    QCOMPARE(ws->categoryList()->m_selValue, picked);
}

// A Delete given while the window waits for a helper that runs no formulas
// (as a web parser's pieces do) holds no records: carried out after the
// wait, it asks and deletes the item chosen, and no message speaks of
// formulas.
void TstPassWindow::inputHeldByAnotherWaitIsNotRefused()
{
    const HangGuard guard(HangGuard::stretched(30));
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 3, 0));
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    ScriptHost host;
    InputDuringAPass during([&host] { return host.helperPid(); });
    QVERIFY(during.prepare());
    // Through the X server, so that the window has the keyboard (the
    // marker's window took it).
    QCOMPARE(runTool(QStringLiteral("sh"), { QStringLiteral("-c"), clickAt(rowOnScreen(grid, 1)) }),
             0);
    QTRY_COMPARE(grid->currentRow(), 1);
    QStringList left = titlesOf(*db);
    QVERIFY(left.removeOne(titleOfRow(*db, grid, 1)));

    ScriptHost::Run run;
    run.script = QStringLiteral("var t = Date.now(); while (Date.now() - t < 1500) {} 1");
    run.limitMs = 120000;
    bool ran = false;
    BoxAnswerer boxes;
    // The run starts from the loop that give() waits in.
    QTimer::singleShot(0, [&] {
        host.run(run);
        ran = true;
    });
    QVERIFY(during.give(QStringLiteral("true"), QStringLiteral("xdotool key Delete")));
    QVERIFY(during.waitingAtMark);
    QVERIFY(during.allDone([&] {
        return ran && !QApplication::activeModalWidget() && !QApplication::overrideCursor();
    }));

    QCOMPARE(boxes.seen, QStringList { deleteQuestion });
    QCOMPARE(titlesOf(*db), left);
}

void TstPassWindow::heldInputWaitsForTheFormulasMessage_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("a click on Home") << false;
    QTest::newRow("a shortcut") << true;
}

// A delete whose recalculation ends with a message of the pass (its results
// did not fit); during the pass the pointer clicks Home, or a key of a
// shortcut is pressed. The input is handed back while the message is up:
// it waits for the message, as the window under it does, and acts after it.
void TstPassWindow::heldInputWaitsForTheFormulasMessage()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(bool, shortcut);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 3));
    KN *window = shell.window.get();
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    // No result text fits: the pass says so when it ends.
    db->formulaPassResultChars = 0;
    setFormulas(db, spinningFormula(1500) + QStringLiteral("; 'no number'"));
    QAction probe(QStringLiteral("Probe"));
    probe.setShortcut(QKeySequence(QStringLiteral("F9")));
    window->addAction(&probe);
    int triggered = 0;
    QObject::connect(&probe, &QAction::triggered, [&] { ++triggered; });
    InputDuringAPass input(db);
    QVERIFY(input.prepare());

    BoxAnswerer boxes;
    int pageAtMessage = -1;
    int triggeredAtMessage = -1;
    boxes.onBox = [&](CInfoDlgWin *box) {
        if (box->windowTitle() != QLatin1String("Formula"))
            return;
        // What the window shows under the message, its events served.
        QTest::qWait(300);
        pageAtMessage = ws->lastShownTab();
        triggeredAtMessage = triggered;
    };
    const QRect row = grid->visualRect(grid->model()->index(0, 1));
    const QString start = clickAt(grid->viewport()->mapToGlobal(row.center()))
        + QStringLiteral(" && xdotool key Delete");
    const QString given
        = shortcut ? QStringLiteral("xdotool key F9") : clickAt(centreOf(ws->m_pHomeButton));
    QVERIFY(input.give(start, given));
    QVERIFY(input.waitingAtMark);
    QVERIFY(input.allDone([] { return !QApplication::activeModalWidget(); }));

    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(boxes.seen.size(), 2);
    QVERIFY2(boxes.seen.at(1).startsWith(QLatin1String("Formula: ")), qPrintable(boxes.seen.at(1)));
    if (shortcut) {
        QCOMPARE(triggeredAtMessage, 0);
        QCOMPARE(triggered, 1);
    } else {
        QCOMPARE(pageAtMessage, 3);
        QCOMPARE(ws->lastShownTab(), 1);
    }
}

void TstPassWindow::heldShortcutActsAsItsKeyWouldThen_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("triggered");
    QTest::newRow("its action left as it was") << QString() << 1;
    QTest::newRow("its action disabled meanwhile") << QStringLiteral("disable") << 0;
    QTest::newRow("its action hidden meanwhile") << QStringLiteral("hide") << 0;
}

// A key of a shortcut pressed during a refresh's pass; after the pass, while
// the refresh goes on, its action is disabled or hidden. Handed back after
// the refresh, it does what the key would do then: nothing for such an
// action.
void TstPassWindow::heldShortcutActsAsItsKeyWouldThen()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(QString, change);
    QFETCH(int, triggered);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 2));
    KN *window = shell.window.get();
    QAction probe(QStringLiteral("Probe"));
    probe.setShortcut(QKeySequence(QStringLiteral("F9")));
    window->addAction(&probe);
    int times = 0;
    QObject::connect(&probe, &QAction::triggered, [&] { ++times; });
    // The key is matched to the shortcut when the pass ends; the refresh
    // goes on after it (it selects the first item), and the action changes
    // then, before the shortcut is handed back.
    DatabaseCommands::Hooks &hooks = shell.ws->databaseCommands()->hooks();
    const std::function<bool()> selectFirst = hooks.selectFirstItem;
    hooks.selectFirstItem = [&] {
        if (change == QLatin1String("disable"))
            probe.setEnabled(false);
        else if (change == QLatin1String("hide"))
            probe.setVisible(false);
        return selectFirst && selectFirst();
    };
    InputDuringAPass input(shell.db);
    QVERIFY(input.prepare());
    QVERIFY(
        input.give(clickAt(centreOf(refreshButton(shell.ws))), QStringLiteral("xdotool key F9")));
    QVERIFY(input.waitingAtMark);
    QVERIFY(input.allDone([] { return !QApplication::overrideCursor(); }));
    QCOMPARE(times, triggered);
}

void TstPassWindow::longPassShowsThatItWorks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("label");
    // The command's own dialog stays up during its pass.
    QTest::addColumn<bool>("ownDialog");
    QTest::newRow("Refresh DB") << QStringLiteral("refresh")
                                << QStringLiteral("Refreshing database...") << false;
    QTest::newRow("a delete") << QStringLiteral("delete")
                              << QStringLiteral("Recalculating formulas...") << false;
    QTest::newRow("the field calculator")
        << QStringLiteral("calculate") << QStringLiteral("Recalculating...") << true;
}

// A command whose pass of formulas takes a while (Refresh DB, the
// recalculation after a delete of the first item, the field calculator):
// the wait cursor for the whole pass, and past its first half second the
// open's box beside the window, painted with the items done as they come,
// blocking nothing; after the command, neither.
void TstPassWindow::longPassShowsThatItWorks()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(QString, command);
    QFETCH(QString, label);
    QFETCH(bool, ownDialog);
    ++m_run;
    const int items = 20;
    const bool deleting = command == QLatin1String("delete");
    const QString file = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("long%1/Items.skn").arg(m_run)),
        deleting ? items + 1 : items);
    QVERIFY(!file.isEmpty());
    ShellWorkspace shell;
    QVERIFY(shell.build());
    QVERIFY(shell.open(file));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    CDataFile *db = shell.db;
    db->formulaTimeoutMs = 60000;
    db->formulaPassBudgetMs = 240000;
    setFormulas(db, spinningFormula(150));
    db->doc.props.insert(
        QStringLiteral("calcFieldScript"),
        spinningFormula(150).replace(QLatin1String("f_num * 2"), QLatin1String("f_num + 1")));
    CVirerezuz *ws = shell.ws;
    ws->showMainMenuTopBarTab_some();
    AweasomePushButton *refresh = refreshButton(ws);
    AweasomePushButton *calculate = ws->ribbon()->m_pCalculateButton.get();
    QVERIFY(refresh && refresh->isVisible() && calculate && calculate->isVisible());
    QVERIFY(!QApplication::overrideCursor());

    int turnsInPass = 0;
    int turnsWithoutWaitCursor = 0;
    int turnsBlocked = 0;
    QPointer<CProgressDialog> box;
    Qt::WindowModality modality = Qt::ApplicationModal;
    bool boxModal = false;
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
        if (box && QApplication::activeModalWidget() == box)
            boxModal = true;
    });
    BoxAnswerer boxes;
    watch.start(5);
    if (command == QLatin1String("refresh")) {
        QTest::mouseClick(refresh, Qt::LeftButton);
    } else if (command == QLatin1String("calculate")) {
        QTest::mouseClick(calculate, Qt::LeftButton);
    } else {
        CDataGrid *grid = shell.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
        QTest::keyClick(grid, Qt::Key_Delete);
    }
    watch.stop();

    QVERIFY(turnsInPass > 0);
    QCOMPARE(turnsWithoutWaitCursor, 0);
    QVERIFY2(!painted.values.isEmpty(), "no box was painted during the pass");
    QCOMPARE(modality, Qt::NonModal);
    QVERIFY(!boxModal);
    if (!ownDialog)
        QCOMPARE(turnsBlocked, 0);
    // It moved: painted with the items done, up to all of them.
    QVERIFY(std::is_sorted(painted.values.cbegin(), painted.values.cend()));
    QVERIFY2(painted.values.first() < items, qPrintable(QString::number(painted.values.first())));
    QCOMPARE(painted.values.last(), items);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!shownBox(label));
    // The command did its work.
    if (deleting)
        QCOMPARE(db->doc.lines.size(), items);
    if (command == QLatin1String("calculate"))
        QCOMPARE(boxes.seen.last(), QStringLiteral("Message: Recalculation completed"));
}

// A collection opened from the database page while another is open: its
// formulas stop one run and say so, and while that message is up (the
// window painting under it) the title still names the collection the grid
// shows; it names the new one from when the grid shows its records.
void TstPassWindow::titleChangesWithTheRecords()
{
    const HangGuard guard(HangGuard::stretched(30));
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

void TstPassWindow::heldRightClickOnATreeItemOrACardActsOnIt_data()
{
    QTest::addColumn<bool>("onTree");
    QTest::newRow("an item node of the tree") << true;
    QTest::newRow("a card") << false;
}

// An item picked in the tree or the cards, Refresh DB pressed, and during
// its pass a right-click given on that item's node or card. The refresh
// selects the first row and leaves the node or card where it was: after the
// pass the right-click makes its item the selection before the menu opens,
// and the menu's Delete deletes it, not the first row.
void TstPassWindow::heldRightClickOnATreeItemOrACardActsOnIt()
{
    const HangGuard guard(HangGuard::stretched(30));
    QFETCH(bool, onTree);
    ShellWorkspace shell;
    QVERIFY(openForPasses(shell, 6, 1));
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    const int aimed = 3;
    const QString title = titleOfRow(*db, grid, aimed);
    QStringList left = titlesOf(*db);
    QVERIFY(left.removeOne(title) && aimed > 0);

    auto *pane = ws->findChild<CCategoryList *>();
    CListView *cards = ws->listWidget()->cardView;
    QVERIFY(pane && cards);
    // Where the item's node or card is on the screen; the refresh puts them
    // back in the same places.
    QPoint at;
    if (onTree) {
        QTest::mouseClick(pane->expandButton(), Qt::LeftButton);
        const QList<QTreeWidgetItem *> found
            = pane->tree()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        const QRect node = pane->tree()->visualItemRect(found.first());
        QTest::mouseClick(pane->tree()->viewport(), Qt::LeftButton, {}, node.center());
        at = pane->tree()->viewport()->mapToGlobal(node.center());
    } else {
        ws->m_pHomeButton->click();
        QTest::mouseClick(ws->ribbon()->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
        QTRY_VERIFY(cards->isVisible());
        const QRect card = cards->visualRect(cards->model()->index(aimed, 0));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, card.center());
        at = cards->viewport()->mapToGlobal(card.center());
        ws->showMainMenuTopBarTab_some();
    }
    QVERIFY(grid->isRowSelected(aimed));
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QVERIFY(TestSupport::waitPastTimersDueWithin(200));

    InputDuringAPass during(db);
    QVERIFY(during.prepare());
    BoxAnswerer boxes;
    MenuPicker picker(QStringLiteral("OnDelItem"));
    QVERIFY(during.give(
        clickAt(centreOf(refreshButton(ws))),
        QStringLiteral("xdotool mousemove %1 %2 sleep 0.2 click 3").arg(at.x()).arg(at.y())));
    QVERIFY(during.waitingAtMark);
    QVERIFY(during.allDone([] { return !QApplication::overrideCursor(); }));
    QVERIFY(picker.done());

    QVERIFY(picker.shown);
    QCOMPARE(boxes.seen, QStringList { deleteQuestion });
    QCOMPARE(titlesOf(*db), left);
}

KN_WEB_TEST_MAIN(TstPassWindow)
#include "tst_passwindow.moc"
