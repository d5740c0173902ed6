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
#include "cratingwidget.h"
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

// A step for WaitWatch: in the first entry form shown, "New item" typed into
// its empty title and one mouse click on OK, counted in okClicks.
std::function<bool(QWidget *)> typeNewItemAndClickOk(QPointer<CEntryDlgWin> *form, int *okClicks)
{
    return [form, okClicks](QWidget *modal) {
        auto *window = qobject_cast<CEntryDlgWin *>(modal);
        if (*form || !window || !window->isVisible())
            return false;
        *form = window;
        // From a call of its own: the click runs the form's work.
        QTimer::singleShot(0, window, [okClicks, window] {
            if (!activate(window))
                return;
            CLineEdit *title = editorShowing(window, QString());
            if (!title)
                return;
            QTest::mouseClick(title, Qt::LeftButton);
            QTest::keyClicks(title, QStringLiteral("New item"));
            ++*okClicks;
            QTest::mouseClick(window->mainWidget->okButton, Qt::LeftButton);
        });
        return true;
    };
}

bool clickRow(CDataGrid *grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    return grid->currentRow() == row;
}

// The Home ribbon's Edit panel opened on row, and added typed at the end of
// the title's editor; the title's editor, or null.
CLineEdit *typeIntoEditPanel(ShellWorkspace &shell, int row, const QString &added)
{
    CTab *tab = shell.ws->ribbon();
    shell.ws->m_pHomeButton->click();
    if (!QTest::qWaitFor([tab] { return tab->m_pEditButton->isVisible(); })
        || !clickRow(shell.grid(), row))
        return nullptr;
    const QString chosen = ItemFixture::title(*shell.db, row);
    QTest::mouseClick(tab->m_pEditButton, Qt::LeftButton);
    CLineEdit *title = nullptr;
    if (!QTest::qWaitFor([&] {
            QWidget *panel
                = shell.preview->isFastEditActive() ? shell.preview->fastEditWidget() : nullptr;
            title = panel ? editorShowing(panel, chosen) : nullptr;
            return title != nullptr;
        }))
        return nullptr;
    QTest::mouseClick(title, Qt::LeftButton);
    if (!QTest::qWaitFor([title] { return title->hasFocus(); }))
        return nullptr;
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, added);
    return title;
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
    void finishingFormulaRecalculatesOnce_data();
    void finishingFormulaRecalculatesOnce();
    void editPanelRowChangeKeepsAStarClickedAfterAnEditorWasLeft();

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
    QVERIFY(makeShellHome(&m_home));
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
    watch.step = typeNewItemAndClickOk(&form, &okClicks);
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
    CTab *tab = shell.ws->ribbon();
    CDataGrid *grid = shell.grid();
    const QString chosen = ItemFixture::title(*db, 2);
    WaitWatch watch;
    QPointer<CLineEdit> title = typeIntoEditPanel(shell, 2, QStringLiteral(" kept"));
    QVERIFY(title);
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

// A formula that counts its runs in a global the formulas' engine keeps,
// busy for a moment so that the window's wait serves its events meanwhile.
// A recalculation of an item runs it twice in number mode (the number, then
// the text form) and once in text mode; one OK, one click on Edit or one
// row change with the panel up recalculates the item once, never again
// through the write on leaving an editor that the same click made.
void TstFormulaWaits::finishingFormulaRecalculatesOnce_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("textMode");
    for (const char *gesture : { "entry OK", "Edit panel click", "row change in the panel" }) {
        QTest::addRow("%s, number mode", gesture) << QString::fromLatin1(gesture) << false;
        QTest::addRow("%s, text mode", gesture) << QString::fromLatin1(gesture) << true;
    }
}

void TstFormulaWaits::finishingFormulaRecalculatesOnce()
{
    QFETCH(QString, gesture);
    QFETCH(bool, textMode);
    const QString counting
        = QStringLiteral("var kRuns = (typeof kRuns == 'number' ? kRuns : 0) + 1;"
                         " var t0 = Date.now(); while (Date.now() - t0 < 200) {} kRuns");
    const int items = 5;
    ShellWorkspace shell;
    QVERIFY(openCollection(shell, items, 5000));
    CDataFile *db = shell.db;
    CDataFile::sdtype &def = db->doc.docHeader[ItemFixture::Formula];
    if (textMode)
        def.flags |= 2;
    def.values = QVector<QString> { counting };
    setFormulas(db, counting);
    const QString id = ItemFixture::idOf(ItemFixture::Formula);
    const auto stored = [&](const CDataFile::slinedata *line) {
        const CDataFile::SDTFormula value = line->getSdtFormula(ItemFixture::Formula, id);
        return textMode ? value.textResult2.toInt() : int(value.numberResult);
    };
    // The count the engine holds: what a run stores, less nothing in text
    // mode, and after the number's run the text form's one more.
    const auto runsSoFar = [&] {
        db->calcFormula(db->doc.lines.at(0), 0);
        return stored(db->doc.lines.at(0)) + (textMode ? 0 : 1);
    };
    WaitWatch watch;
    int before = 0;
    const CDataFile::slinedata *written = nullptr;

    if (gesture == QLatin1String("entry OK")) {
        QPointer<CEntryDlgWin> form;
        int okClicks = 0;
        watch.step = typeNewItemAndClickOk(&form, &okClicks);
        before = runsSoFar();
        QTest::mouseClick(shell.ws->m_pAddButton, Qt::LeftButton);
        QTRY_VERIFY(form && !form->isVisible());
        QVERIFY(TestSupport::waitPastTimersDueWithin(200));
        QCOMPARE(okClicks, 1);
        QCOMPARE(db->doc.lines.size(), items + 1);
        written = db->doc.lines.last();
        QCOMPARE(ItemFixture::title(*db, items), QStringLiteral("New item"));
    } else {
        const QString chosen = ItemFixture::title(*db, 2);
        QVERIFY(typeIntoEditPanel(shell, 2, QStringLiteral(" kept")));
        before = runsSoFar();
        if (gesture == QLatin1String("Edit panel click"))
            QTest::mouseClick(shell.ws->ribbon()->m_pEditButton, Qt::LeftButton);
        else
            QVERIFY(clickRow(shell.grid(), 3));
        QVERIFY(TestSupport::waitPastTimersDueWithin(300));
        written = db->doc.lines.at(2);
        QCOMPARE(ItemFixture::title(*db, 2), chosen + QStringLiteral(" kept"));
    }
    QCOMPARE(stored(written), before + 1);
    QCOMPARE(watch.messages, QStringList());
    QVERIFY(!QApplication::overrideCursor());
}

// A row change with the panel up does not write the item again when the
// click left an editor, which wrote it. A star clicked after that (the stars
// take no focus, so nothing is left and nothing written) must still reach
// the item when the row changes.
void TstFormulaWaits::editPanelRowChangeKeepsAStarClickedAfterAnEditorWasLeft()
{
    ShellWorkspace shell;
    QVERIFY(openCollection(shell, 5, 5000));
    CDataFile *db = shell.db;
    const QString chosen = ItemFixture::title(*db, 2);
    QVERIFY(typeIntoEditPanel(shell, 2, QStringLiteral(" kept")));
    QWidget *panel = shell.preview->fastEditWidget();
    QVERIFY(clickRow(shell.grid(), 2));
    QVERIFY(TestSupport::waitPastTimersDueWithin(300));
    QCOMPARE(ItemFixture::title(*db, 2), chosen + QStringLiteral(" kept"));

    const QString ratingId = ItemFixture::idOf(ItemFixture::Rating);
    const int before
        = db->doc.lines.at(2)->getIntValue(ItemFixture::Rating, CDataFile::TypeRating, ratingId);
    CRatingWidget *stars = nullptr;
    for (CRatingWidget *w : panel->findChildren<CRatingWidget *>())
        if (w->isVisible())
            stars = w;
    QVERIFY(stars);
    const QPoint at(stars->height() / 2, stars->height() / 2);
    const int clicked = CRatingWidget::hoverStarsAt(at.x(), stars->height(), 5);
    QVERIFY(clicked != before);
    // The pointer over the star first: the press sets the stars it marks.
    QMouseEvent move(QEvent::MouseMove, at, stars->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(stars, &move);
    QTest::mouseClick(stars, Qt::LeftButton, {}, at);
    QVERIFY(clickRow(shell.grid(), 3));
    QVERIFY(TestSupport::waitPastTimersDueWithin(300));
    QCOMPARE(db->doc.lines.at(2)->getIntValue(ItemFixture::Rating, CDataFile::TypeRating, ratingId),
             clicked);
}

QTEST_MAIN(TstFormulaWaits)
#include "tst_formulawaits.moc"
