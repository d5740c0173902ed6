// Waits that the user meets in the main window: the entry form's OK and the
// Home ribbon's Edit panel, which run the item's formulas, and Save. A
// formula that runs until it is stopped is the longest wait a formula makes;
// it must cost one press one run and one message, and the wait cursor must
// say that the window is busy.

#include "../widgets/modalhelpers.h"
#include "aweasomepushbutton.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "checkuserwaits.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "clineedit.h"
#include "ctab.h"
#include "scripthost.h"
#include "scriptwatchdog.h"
#include "shellworkspace.h"

#include <QPointer>
#include <QtTest>

namespace {

const QString endless = QStringLiteral("while (true) {} 1");
const QString stoppedText
    = QStringLiteral("The formula \"FORMULA\" took too long and was stopped.");

// Notes, every few milliseconds while it lives, whether the wait cursor is
// up while the window's thread waits for a formula, and answers each message
// box as the user would, noting its text.
class WaitWatch
{
public:
    WaitWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (ScriptHost::windowWaits()) {
                ++turnsWaiting;
                const QCursor *cursor = QApplication::overrideCursor();
                if (!cursor || cursor->shape() != Qt::WaitCursor)
                    ++turnsWithoutWaitCursor;
            }
            QWidget *modal = QApplication::activeModalWidget();
            if (modal == m_last)
                return;
            if (auto *box = qobject_cast<CInfoDlgWin *>(modal)) {
                m_last = box;
                // A box that waits for the user has no wait cursor over it.
                if (QApplication::overrideCursor())
                    ++boxesUnderWaitCursor;
                messages << box->m_pInfoDlg->m_pTextLabel->text();
                box->m_pInfoDlg->m_pOkButton->click();
                return;
            }
            if (step && modal && step(modal))
                m_last = modal;
        });
        m_timer.start(5);
    }

    int turnsWaiting = 0;
    int turnsWithoutWaitCursor = 0;
    int boxesUnderWaitCursor = 0;
    QStringList messages;
    // Runs with any other modal window until it returns true for it.
    std::function<bool(QWidget *)> step;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

void setFormulas(CDataFile *db, const QString &formula)
{
    for (CDataFile::slinedata *line : db->doc.lines)
        line->setFormulaValue(ItemFixture::Formula, formula,
                              ItemFixture::idOf(ItemFixture::Formula));
}

QString formulaResult(const CDataFile::slinedata *line)
{
    return line->getFormulaStringValue(ItemFixture::Formula,
                                       ItemFixture::idOf(ItemFixture::Formula));
}

// The line editor in form that shows text.
CLineEdit *editorShowing(QWidget *form, const QString &text)
{
    for (CLineEdit *edit : form->findChildren<CLineEdit *>())
        if (edit->isVisible() && edit->text() == text)
            return edit;
    return nullptr;
}

bool activate(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TstFormulaWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryOkSavesANewItemWhoseFormulaIsStopped();
    void editPanelClickRunsTheFormulaOnce();
    void saveShowsTheWaitCursor();

private:
    // A collection of items opened in a shown window, its formulas stopped
    // after timeoutMs.
    bool openCollection(ShellWorkspace &shell, int items, int timeoutMs);

    std::unique_ptr<TestSupport::KnHome> m_home;
    int m_run = 0;
};

void TstFormulaWaits::initTestCase()
{
    TestSupport::checkUserWaits();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.firstRun = false;
    QVERIFY(settings.saveSettings());
}

bool TstFormulaWaits::openCollection(ShellWorkspace &shell, int items, int timeoutMs)
{
    ++m_run;
    const QString path = ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("Docs/Waits%1.skn").arg(m_run)), items);
    if (!shell.build() || !shell.open(path)
        || !QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }))
        return false;
    shell.db->formulaTimeoutMs = timeoutMs;
    return activate(shell.window.get());
}

// Add, a title typed, OK: the press on OK took the focus from the title's
// editor, whose write on leaving ran the formula, and so did the formulas'
// own update and then the click: three runs and three messages for one OK,
// and a click that came during the first one was lost. One OK runs it once,
// says once that it was stopped, saves the item with the error and closes
// the form.
void TstFormulaWaits::entryOkSavesANewItemWhoseFormulaIsStopped()
{
    const int items = 3;
    const int timeoutMs = 1000;
    ShellWorkspace shell;
    QVERIFY(openCollection(shell, items, timeoutMs));
    CDataFile *db = shell.db;
    // What a new item's Formula field starts with.
    db->doc.docHeader[ItemFixture::Formula].values = QVector<QString> { endless };

    WaitWatch watch;
    QPointer<CEntryDlgWin> form;
    int okClicks = 0;
    watch.step = [&](QWidget *modal) {
        auto *window = qobject_cast<CEntryDlgWin *>(modal);
        if (form || !window || !window->isVisible())
            return false;
        form = window;
        // From a call of its own: the click runs the form's work.
        QTimer::singleShot(0, window, [&, window] {
            if (!activate(window))
                return;
            CLineEdit *title = editorShowing(window, QString());
            if (!title)
                return;
            QTest::mouseClick(title, Qt::LeftButton);
            QTest::keyClicks(title, QStringLiteral("New item"));
            ++okClicks;
            QTest::mouseClick(window->mainWidget->okButton, Qt::LeftButton);
        });
        return true;
    };
    QTest::mouseClick(shell.ws->m_pAddButton, Qt::LeftButton);
    QTRY_VERIFY(form && !form->isVisible());
    QVERIFY(TestSupport::waitPastTimersDueWithin(200));

    QCOMPARE(okClicks, 1);
    QCOMPARE(db->doc.lines.size(), items + 1);
    const CDataFile::slinedata *added = db->doc.lines.last();
    QCOMPARE(ItemFixture::title(*db, items), QStringLiteral("New item"));
    QCOMPARE(formulaResult(added),
             QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(timeoutMs));
    QCOMPARE(watch.messages, QStringList { stoppedText });
    QVERIFY(watch.turnsWaiting > 0);
    QCOMPARE(watch.turnsWithoutWaitCursor, 0);
    QCOMPARE(watch.boxesUnderWaitCursor, 0);
    QVERIFY(!QApplication::overrideCursor());
}

// The Edit panel shows an item whose formula runs until it is stopped; a
// title typed into it, then a click on the ribbon's Edit. The click writes
// the item and shows it again: one run, one message, the item the grid has
// current in the panel with what was typed, and no other item changed. The
// panel's own reload used to move the focus out of the title's editor, which
// wrote and ran the formula twice more.
void TstFormulaWaits::editPanelClickRunsTheFormulaOnce()
{
    const int items = 5;
    const int timeoutMs = 1000;
    ShellWorkspace shell;
    QVERIFY(openCollection(shell, items, timeoutMs));
    CDataFile *db = shell.db;
    setFormulas(db, endless);
    CVirerezuz *ws = shell.ws;
    CTab *tab = ws->ribbon();
    CDataGrid *grid = shell.grid();
    ws->m_pHomeButton->click();
    QTRY_VERIFY(tab->m_pEditButton->isVisible());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 1)).center());
    QCOMPARE(grid->currentRow(), 2);
    const QString chosen = ItemFixture::title(*db, 2);

    WaitWatch watch;
    QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
    QTRY_VERIFY(shell.preview->isFastEditActive() && shell.preview->fastEditWidget());
    QWidget *panel = shell.preview->fastEditWidget();
    QTRY_VERIFY(editorShowing(panel, chosen));
    QPointer<CLineEdit> title = editorShowing(panel, chosen);
    QTest::mouseClick(title, Qt::LeftButton);
    QTRY_VERIFY(title->hasFocus());
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" kept"));
    QStringList before;
    for (int p = 0; p < items; ++p)
        before << ItemFixture::title(*db, p);
    watch.messages.clear();
    watch.turnsWaiting = 0;

    QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
    QVERIFY(TestSupport::waitPastTimersDueWithin(300));

    QStringList after = before;
    after[2] = chosen + QStringLiteral(" kept");
    QStringList titles;
    for (int p = 0; p < items; ++p)
        titles << ItemFixture::title(*db, p);
    QCOMPARE(titles, after);
    QCOMPARE(formulaResult(db->doc.lines.at(2)),
             QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(timeoutMs));
    QCOMPARE(watch.messages, QStringList { stoppedText });
    QVERIFY(watch.turnsWaiting > 0);
    QCOMPARE(watch.turnsWithoutWaitCursor, 0);
    QCOMPARE(watch.boxesUnderWaitCursor, 0);
    QVERIFY(!QApplication::overrideCursor());
    // The panel shows the item the grid has current, with what was typed.
    QVERIFY(shell.preview->isFastEditActive());
    QCOMPARE(grid->currentRow(), 2);
    QVERIFY(title && title->isVisible());
    QCOMPARE(title->text(), after.at(2));
}

// Save pressed: while the file is written the wait cursor is up, and gone
// once the save is done.
void TstFormulaWaits::saveShowsTheWaitCursor()
{
    ShellWorkspace shell;
    QVERIFY(openCollection(shell, 3, 5000));
    CDataFile *db = shell.db;
    db->modified = true;
    QStringList cursorAtStep;
    CDataFile::setFileStepHook([&](const QString &step) {
        const QCursor *cursor = QApplication::overrideCursor();
        cursorAtStep << step + QStringLiteral(": ")
                + (cursor && cursor->shape() == Qt::WaitCursor ? QStringLiteral("wait")
                                                               : QStringLiteral("plain"));
    });
    AweasomePushButton *save = shell.ws->m_pSaveButton;
    QVERIFY(save->isVisible() && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    CDataFile::setFileStepHook(nullptr);

    QVERIFY(!db->modified);
    QVERIFY2(cursorAtStep.contains(QStringLiteral("written: wait")),
             qPrintable(cursorAtStep.join(QLatin1String(", "))));
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TstFormulaWaits)
#include "tst_formulawaits.moc"
