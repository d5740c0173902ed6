// The item commands in a real workspace: add, edit, copy and delete driven
// through the workspace's slots, keys and menus, with the entry dialog run by
// a timer that finds the active modal window.

#include "aweasomepushbutton.h"
#include "ccamwidget.h"
#include "cgetmycollectiondlg.h"
#include "checkuserwaits.h"
#include "clineedit.h"
#include "clistview.h"
#include "cprogressdialog.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "cstatuswidget.h"
#include "csvcommands.h"
#include "cwview.h"
#include "dbfolderpaths.h"
#include "imagecamera.h"
#include "itemcontextmenu.h"
#include "itemseries.h"
#include "itemview.h"
#include "itemworkspace.h"
#include "myqwebenginepage.h"
#include "recordgridmodel.h"
#include "script.h"
#include "scriptedprompts.h"
#include "webimportfixture.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using namespace ItemFixture;
using ItemTest::editorOf;
using ItemTest::whenEntry;

namespace {

// A card design of one all-pictures item of the Icon field over the whole
// page, so that each card shows its item's thumbnail.
QByteArray thumbnailCard(CDataFile *db)
{
    // The design is built around db only to be serialized; it has no parent widget and is
    // destroyed when the function returns.
    CReportPE doc(db, nullptr);
    // A 150 by 150 page with one data item of 148 by 148 at the origin, so the picture fills
    // almost the whole card.
    doc.currentPage->setPageSize(QSizeF(150, 150));
    CREPageItem *item = doc.addDataItem(QString(), QPoint(0, 0), QSize(148, 148));
    item->type = CREPageItem::TypeAllImages;
    item->fieldId = idOf(Icon);
    item->alignment = 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixing the stream version keeps the saved bytes in the same format whichever Qt version runs
    // the test.
    out.setVersion(QDataStream::Qt_4_8);
    doc.save(out);
    return bytes;
}

// The colour at the middle of a card as the card view shows it.
QRgb cardMiddle(CListView *cards, int card)
{
    // visualRect is in viewport coordinates, so its centre can be used directly as a pixel
    // position in the grab of the viewport.
    const QRect r = cards->visualRect(cards->model()->index(card, 0));
    return cards->viewport()->grab().toImage().pixel(r.center());
}

// Collects the text of every line in the status widget, so a test can check for an exact message
// such as "Item deleted" with contains().
QStringList statusTexts(CVirerezuz *ws)
{
    QStringList texts;
    for (const CStatusWidget::StatusLine &line : ws->statusWidget()->statusLines())
        texts << line.text;
    return texts;
}

} // namespace

// Each test function runs against a fresh five-item database that init opens and cleanup closes;
// ws, db, commands and preview are raw pointers into that workspace.
class TestItemCommands : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for every test, so files written under it stay between
    // tests.
    std::unique_ptr<TestSupport::KnHome> m_home;
    // The fixture owns the workspace window; the pointers below are copied from it in init and are
    // only valid until cleanup resets w.window.
    ItemWorkspace w;
    CVirerezuz *ws = nullptr;
    CDataFile *db = nullptr;
    ItemCommands *commands = nullptr;
    CItemPreview *preview = nullptr;

    // Thin forwards to the fixture, so the tests read as if the grid, entry window and selection
    // were their own.
    CDataGrid *grid() const { return w.grid(); }
    CEntryDlgWin *entry() const { return w.entry(); }
    int currentPosition() const { return w.currentPosition(); }
    void selectRows(const QList<int> &rows) { w.selectRows(rows); }
    void showDatabase(int items) { w.show(items); }
    // A picture of one colour in the image store; its id.
    int addPicture(QRgb colour)
    {
        // A 40 by 30 RGB32 image filled with one colour; the store's returned record carries the
        // new picture's id.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        return ws->storage()->addImage(&image, QStringLiteral("pic")).id;
    }

private slots:
    // QtTest calls initTestCase once, init before each test function and each data row, and
    // cleanup after each.
    void initTestCase();
    void init();
    void cleanup();

    void itemMenuEntriesAreEnabled();
    void addThenLeave_data();
    void addThenLeave();
    void addWithOkAppendsAndSelects();
    void addWithOkSelectsTheNewCard();
    void addWithEditTemplateRunsTheEditor();
    void addButtonOfTheLeftBarAdds();
    void addFromTheWebWithoutARecordOpensNothing();
    void autosaveMissedDuringTheDialogSavesOnceAfter();
    void editCancelRestoresTheValues();
    void editOkKeepsTheScrollPositions();
    void editOkKeepsTheCardScrollPosition();
    void selectItemSelectsTheCard();
    void nothingToEditOrSelect();
    void copyAppendsMarkedCopies_data();
    void copyAppendsMarkedCopies();
    void copyGivesPicturesTheirOwnFiles();
    void deleteAsksUnlessSwitchedOff();
    void deleteAnsweredNoChangesNothing();
    void deleteSelectsTheRowThatTakesThePlace_data();
    void deleteSelectsTheRowThatTakesThePlace();
    void deleteEveryItemShowsTheWelcome();
    void deleteKeepsThumbnailsWithTheirItems();
    void commandsWaitForTheFormulas_data();
    void commandsWaitForTheFormulas();
    void changesUnaskedUnderAPassChangeNothing_data();
    void changesUnaskedUnderAPassChangeNothing();
    void keys_data();
    void keys();
    void webSearchPageOutlivesTheEntryWindow();
    void statisticsStopsTheCamera();
};

void TestItemCommands::initTestCase()
{
    TestSupport::checkUserWaits();
    // The test home must exist before the settings are saved and before any workspace is opened in
    // init.
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.saveSettings();
    // Every entry dialog lays out for a fixed 1440 by 900 screen, whatever screen the test runs
    // on.
    CEntryDlg::setScreenSize(QSize(1440, 900));
}

void TestItemCommands::init()
{
    // Every test starts from five items, which is why the counts below are 6 after an add or a
    // copy and 4 after a delete.
    QVERIFY(w.open(*m_home, 5));
    ws = w.ws;
    db = w.db;
    commands = w.commands;
    preview = w.preview;
}

void TestItemCommands::cleanup()
{
    // Destroying the window destroys the workspace; ws and db are cleared so nothing reaches the
    // old objects before the next init.
    w.window.reset();
    ws = nullptr;
    db = nullptr;
}

void TestItemCommands::itemMenuEntriesAreEnabled()
{
    // Looks each entry up by its slot name; QVERIFY2 prints the name of the first disabled entry.
    for (const char *slot : { "OnEditItem", "OnEditItems", "OnCopyItem", "OnDelItem",
                              "OnCalcSelectedItemsStat", "OnCalcVisibleItemsStat" })
        QVERIFY2(ws->itemMenu()->entry(QString::fromLatin1(slot))->isEnabled(), slot);
}

void TestItemCommands::addThenLeave_data()
{
    // Cancel button, Escape key and closing the window are the three ways of leaving the entry
    // dialog without OK.
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
}

// A value stored on focus-out makes the run's result 0, but only OK adds the
// item: the user abandoned the others.
void TestItemCommands::addThenLeave()
{
    QFETCH(QString, how);
    const int rows = grid()->rowCount();
    // Autosave can only be seen paused while the dialog is up, so the callback records it for the
    // checks after the dialog has closed.
    bool pausedDuring = false;
    // whenEntry registers a callback that runs once the entry dialog is the active modal window;
    // OnAddItemNoWeb below blocks until the callback leaves the dialog.
    whenEntry([&](CEntryDlgWin *win) {
        pausedDuring = ws->isAutosavePaused();
        auto *title = qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title));
        title->setText(QStringLiteral("Abandoned"));
        // Invoked by name so the edit is committed exactly as a user moving focus away would
        // commit it, before the dialog is left.
        QMetaObject::invokeMethod(title, "focusOut");
        if (how == QLatin1String("cancel"))
            win->mainWidget->cancelButton->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(win->mainWidget, Qt::Key_Escape);
        else
            win->close();
    });
    ws->OnAddItemNoWeb();
    QVERIFY(pausedDuring);
    // Still five items: the stored value belonged to a record that was never added.
    QCOMPARE(db->doc.lines.size(), 5);
    QCOMPARE(grid()->rowCount(), rows);
    // The pause must be lifted on each of the three exits, not only after OK.
    QVERIFY(!ws->isAutosavePaused());
    QVERIFY(!statusTexts(ws).contains(QStringLiteral("New item added")));
}

void TestItemCommands::addWithOkAppendsAndSelects()
{
    whenEntry([&](CEntryDlgWin *win) {
        auto *title = qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title));
        title->setText(QStringLiteral("Typed"));
        QMetaObject::invokeMethod(title, "focusOut");
        win->mainWidget->okButton->click();
    });
    ws->OnAddItemNoWeb();
    QCOMPARE(db->doc.lines.size(), 6);
    QCOMPARE(title(*db, 5), QStringLiteral("Typed"));
    // A newly added item is given a non-zero uid.
    QVERIFY(db->doc.lines.at(5)->uid != 0);
    QVERIFY(db->modified);
    QVERIFY(statusTexts(ws).contains(QStringLiteral("New item added")));
    QCOMPARE(grid()->rowCount(), 6);
    // The new item, appended at position 5, becomes the current one.
    QCOMPARE(currentPosition(), 5);
    // The dialog keeps the new item loaded for fast edit to continue from.
    QCOMPARE(entry()->mainWidget->currentRecord, db->doc.lines.at(5));
    QVERIFY(!ws->isAutosavePaused());
}

void TestItemCommands::addWithOkSelectsTheNewCard()
{
    // Switches the list to the card view; the cards are laid out through the event loop, hence the
    // QTRY wait.
    ws->viewCommands()->OnThumb();
    CListView *cards = ws->listWidget()->cardView;
    QTRY_VERIFY(cards->isVisible());
    whenEntry([](CEntryDlgWin *win) { win->mainWidget->okButton->click(); });
    ws->OnAddItemNoWeb();
    QCOMPARE(db->doc.lines.size(), 6);
    // The card is matched by record id, so the check holds whatever order the cards are in.
    const int id = db->doc.lines.at(5)->id;
    QCOMPARE(ws->listWidget()->cardItems().size(), 6);
    const QModelIndex current = cards->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(ws->listWidget()->cardItems().at(current.row()).recordId, id);
    // Exactly one card is selected, and it is the current one.
    QCOMPARE(cards->selectionModel()->selectedIndexes(), QModelIndexList { current });
    QCOMPARE(currentPosition(), 5);
}

void TestItemCommands::addWithEditTemplateRunsTheEditor()
{
    int templateAsks = 0;
    // Replaces the question the template editor asks with a counter that answers 1 without showing
    // a dialog.
    ws->databaseCommands()->hooks().ask = [&](const QString &, const QString &) {
        ++templateAsks;
        return 1;
    };
    whenEntry([](CEntryDlgWin *win) { win->mainWidget->editTemplateButton->click(); });
    ws->OnAddItemNoWeb();
    // Leaving through the template editor adds nothing, but the editor was reached exactly once.
    QCOMPARE(db->doc.lines.size(), 5);
    QCOMPARE(templateAsks, 1);
    QVERIFY(!ws->isAutosavePaused());
}

void TestItemCommands::addButtonOfTheLeftBarAdds()
{
    // The left bar's add button is enabled while a database is open and runs the same add path as
    // the menu.
    QVERIFY(ws->m_pAddButton->isEnabled());
    whenEntry([](CEntryDlgWin *win) { win->mainWidget->okButton->click(); });
    ws->m_pAddButton->click();
    QCOMPARE(db->doc.lines.size(), 6);
}

// The add-from-the-web dialog left without a record: the entry dialog does
// not open and nothing is added.
void TestItemCommands::addFromTheWebWithoutARecordOpensNothing()
{
    int webRuns = 0;
    // Replaces the web step with one that reports -1 and returns no record, so the add stops
    // before the entry dialog.
    commands->context().addFromWeb = [&](int *result) -> C::slinedata * {
        ++webRuns;
        *result = -1;
        return nullptr;
    };
    ws->OnAddItemWeb();
    QCOMPARE(webRuns, 1);
    QCOMPARE(db->doc.lines.size(), 5);
    QVERIFY(!entry()->isVisible());
    QVERIFY(!ws->isAutosavePaused());
}

// The dialog pauses autosave; a tick that came meanwhile saves once after it.
void TestItemCommands::autosaveMissedDuringTheDialogSavesOnceAfter()
{
    int saves = 0;
    // The save command counts calls instead of writing, so the test sees each autosave.
    ws->setSaveCommand([&] {
        ++saves;
        return true;
    });
    // Marked as modified so an autosave tick has something to save.
    db->modified = true;
    whenEntry([&](CEntryDlgWin *win) {
        // Emitting the timer's timeout by name stands for a tick arriving while the dialog is
        // open; no save may happen yet.
        QMetaObject::invokeMethod(ws->autosaveTimer(), "timeout");
        QCOMPARE(saves, 0);
        win->mainWidget->cancelButton->click();
    });
    ws->OnAddItemNoWeb();
    // The missed tick is made up exactly once after the dialog closes.
    QCOMPARE(saves, 1);
    // Copy and delete run without pausing it.
    selectRows({ 1 });
    // The copy finishes through the event loop, so its result is waited for with QTRY_COMPARE.
    ws->OnCopyItem();
    QTRY_COMPARE(db->doc.lines.size(), 6);
    QVERIFY(!ws->isAutosavePaused());
}

void TestItemCommands::editCancelRestoresTheValues()
{
    // Editing works on the grid's current row, so row 2 is made current and its position read
    // back.
    grid()->setCurrentCell(2, 0);
    const int p = currentPosition();
    const QString before = title(*db, p);
    ws->storage()->setThumbFileName({});
    whenEntry([&](CEntryDlgWin *win) {
        auto *title = qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title));
        title->setText(QStringLiteral("Changed"));
        QMetaObject::invokeMethod(title, "focusOut");
        win->mainWidget->cancelButton->click();
    });
    ws->OnEditItem();
    // The title stored on focus-out is restored when the edit is cancelled.
    QCOMPARE(title(*db, p), before);
    // The edited item stays the current item after cancel.
    QCOMPARE(commands->currentItemId(), db->doc.lines.at(p)->id);
    QVERIFY(!ws->isAutosavePaused());
}

void TestItemCommands::editOkKeepsTheScrollPositions()
{
    // 400 items make the grid tall enough to scroll.
    showDatabase(400);
    QTRY_VERIFY(grid()->verticalScrollBar()->maximum() > 0);
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum() / 2);
    const int vertical = grid()->verticalScrollBar()->value();
    QVERIFY(vertical > 0);
    // The row at the middle of the viewport is visible at this scroll position.
    const int row = grid()->rowAt(grid()->viewport()->height() / 2);
    grid()->setCurrentCell(row, 0);
    // Making a cell current may scroll the grid, so the saved value is set back before the edit.
    grid()->verticalScrollBar()->setValue(vertical);
    const int p = currentPosition();
    whenEntry([&](CEntryDlgWin *win) {
        // Unlike the add tests there is no focus-out; OK alone commits the typed title.
        qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title))->setText(QStringLiteral("New"));
        win->mainWidget->okButton->click();
    });
    // A double click on the cell opens the editor for that row, the same as a user's double click.
    ws->OnGridItemDoubleClicked(grid()->cell(row, 0));
    QCOMPARE(title(*db, p), QStringLiteral("New"));
    QCOMPARE(grid()->verticalScrollBar()->value(), vertical);
    QVERIFY(db->modified);
    // The preview shows the edited record itself.
    QCOMPARE(preview->currentItem(), db->doc.lines.at(p));
}

void TestItemCommands::editOkKeepsTheCardScrollPosition()
{
    showDatabase(400);
    ws->viewCommands()->OnThumb();
    CListView *cards = ws->listWidget()->cardView;
    QScrollBar *bar = cards->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int scroll = bar->value();
    QVERIFY(scroll > 0);
    // A card in the middle of the view.
    const auto middleCard = [cards] {
        const QPoint middle = cards->viewport()->rect().center();
        for (int dy = 0; dy < 120; dy += 4) {
            const QModelIndex index = cards->indexAt(QPoint(20, middle.y() + dy));
            if (index.isValid())
                return index;
        }
        return QModelIndex();
    };
    const QModelIndex shown = middleCard();
    QVERIFY(shown.isValid());
    cards->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
    // Making the card current may scroll the view, so the saved scroll value is set back.
    bar->setValue(scroll);
    // recordIndex maps a card to its item's position in the database.
    const int p = ws->listWidget()->cardItems().at(shown.row()).recordIndex;
    QCOMPARE(currentPosition(), p);
    whenEntry([&](CEntryDlgWin *win) {
        qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title))->setText(QStringLiteral("New"));
        win->mainWidget->okButton->click();
    });
    ws->OnEditItem();
    QCOMPARE(title(*db, p), QStringLiteral("New"));
    QCOMPARE(bar->value(), scroll);
    // Still there once the cards are laid out again.
    QTest::qWait(50);
    QCOMPARE(bar->value(), scroll);
}

void TestItemCommands::selectItemSelectsTheCard()
{
    ws->viewCommands()->OnThumb();
    CListView *cards = ws->listWidget()->cardView;
    QTRY_VERIFY(cards->isVisible());
    // The positions go forward, back and forward again, so each selection must both move the card
    // and drop the one before.
    for (int position : { 3, 0, 4 }) {
        ws->onSelectItem(position);
        QCOMPARE(currentPosition(), position);
        const QModelIndex current = cards->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(ws->listWidget()->cardItems().at(current.row()).recordIndex, position);
        QCOMPARE(cards->selectionModel()->selectedIndexes(), QModelIndexList { current });
    }
    // Past the records: nothing changes.
    ws->onSelectItem(db->doc.lines.size());
    // The card of position 4, selected by the last step of the loop, is still current.
    QCOMPARE(ws->listWidget()->cardItems().at(cards->currentIndex().row()).recordIndex, 4);
}

void TestItemCommands::nothingToEditOrSelect()
{
    grid()->setCurrentCell(1, 0);
    // No dialog may open: a modal window would stay and fail the next step.
    ws->OnGridItemDoubleClicked(QModelIndex());
    // Positions below 0 and past the end are both ignored.
    ws->onSelectItem(-1);
    ws->onSelectItem(db->doc.lines.size());
    // Row 1 stays current after all three calls.
    QCOMPARE(grid()->currentRow(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!ws->isAutosavePaused());
}

void TestItemCommands::copyAppendsMarkedCopies_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("one") << QList<int> { 2 };
    // Two rows: the copies are appended in grid order, so copy k belongs to the row at index k of
    // rows.
    QTest::newRow("two, in grid order") << QList<int> { 1, 3 };
}

void TestItemCommands::copyAppendsMarkedCopies()
{
    QFETCH(QList<int>, rows);
    QStringList sources;
    for (int row : rows) {
        int id = 0;
        // recordIdOfRow maps a grid row to a record id and getIndex maps that id to a position, so
        // the titles are read before anything is copied.
        QVERIFY(grid()->recordIdOfRow(row, &id));
        sources << title(*db, db->getIndex(id));
    }
    selectRows(rows);
    ws->OnCopyItem();
    // Copies are appended after the five originals; the copy runs through the event loop.
    QTRY_COMPARE(db->doc.lines.size(), 5 + rows.size());
    // The copy's progress box is gone (the workspace keeps its own, hidden).
    auto progressShown = [this] {
        // The workspace keeps a hidden progress dialog of its own, so only a visible one counts as
        // shown.
        const QList<CProgressDialog *> boxes = ws->findChildren<CProgressDialog *>();
        return std::any_of(boxes.cbegin(), boxes.cend(),
                           [](CProgressDialog *box) { return box->isVisible(); });
    };
    QTRY_VERIFY(!progressShown());
    for (int k = 0; k < rows.size(); ++k) {
        const C::slinedata *copy = db->doc.lines.at(5 + k);
        // A copy's title is its source's title with " (Copy)" appended, as in "Coin" becoming
        // "Coin (Copy)".
        const QString marked = sources.at(k) + QStringLiteral(" (Copy)");
        QCOMPARE(copy->getStringValue(Title, C::TypeString, idOf(Title)), marked);
        // The marked title must come back from both accessors.
        QCOMPARE(copy->getStringValueNoModified(Title, C::TypeString, idOf(Title)), marked);
        QVERIFY(copy->uid != 0);
    }
    QVERIFY(statusTexts(ws).contains(QStringLiteral("Item copied")));
    // The first copy, at position 5, becomes current, also when two items are copied.
    QCOMPARE(currentPosition(), 5);
    QCOMPARE(grid()->rowCount(), 5 + rows.size());
}

void TestItemCommands::copyGivesPicturesTheirOwnFiles()
{
    // The item at position 1 is the source of the copy.
    C::slinedata *source = db->doc.lines.at(1);
    QList<idNameImg> pictures;
    const QStringList names { "front", "back", "detail" };
    for (int k = 0; k < 3; ++k)
        pictures << idNameImg(addPicture(qRgb(40 * k, 200, 10)), names.at(k));
    source->setListIdNameImg(Images, pictures, idOf(Images));
    const QDir folder(ws->storage()->getSettings()->getDocFolder());
    // The number of files in the document folder before the copy.
    const int files = folder.entryList(QDir::Files).size();
    // The list is refreshed so the grid row of the source can be looked up by record id.
    ws->viewCommands()->UpdateList(false, false, QString());
    const int row = grid()->gridModel()->rowOfRecordId(source->id);
    selectRows({ row });
    ws->OnCopyItem();
    QTRY_COMPARE(db->doc.lines.size(), 6);
    const QList<idNameImg> copied = db->doc.lines.at(5)->getListIdNameImg(Images, idOf(Images));
    QCOMPARE(copied.size(), 3);
    // The copy adds exactly one file per picture.
    QCOMPARE(folder.entryList(QDir::Files).size(), files + 3);
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(copied.at(k).name, names.at(k));
        // Each copied picture keeps its name but has a new id, and the file behind that id exists.
        QVERIFY(copied.at(k).id != pictures.at(k).id);
        QVERIFY(QFileInfo::exists(ws->storage()->getNamebyID(copied.at(k).id)));
    }
    // The source keeps its original picture ids in their original order.
    const QList<idNameImg> kept = source->getListIdNameImg(Images, idOf(Images));
    QCOMPARE(kept.size(), 3);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(kept.at(k).id, pictures.at(k).id);
}

// "Do not ask me again" holds for this database only.
void TestItemCommands::deleteAsksUnlessSwitchedOff()
{
    // With w.tick set, the answered question stores skip_ask in the database's props, as the
    // checks below show.
    w.tick = true;
    selectRows({ 0 });
    ws->OnDelItem();
    QCOMPARE(w.asks, 1);
    QCOMPARE(db->doc.lines.size(), 4);
    QCOMPARE(db->doc.props.value(QStringLiteral("askDeleteItemDB")), QStringLiteral("skip_ask"));
    QVERIFY(statusTexts(ws).contains(QStringLiteral("Item deleted")));
    selectRows({ 0 });
    ws->OnDelItem();
    // The second delete removed an item without asking.
    QCOMPARE(w.asks, 1);
    QCOMPARE(db->doc.lines.size(), 3);
    // Another database w.asks again.
    w.tick = false;
    // Opens another database of three items, whose props have no skip_ask.
    showDatabase(3);
    selectRows({ 0 });
    ws->OnDelItem();
    QCOMPARE(w.asks, 2);
    QCOMPARE(db->doc.props.value(QStringLiteral("askDeleteItemDB")), QString());
}

void TestItemCommands::deleteAnsweredNoChangesNothing()
{
    // With answer 1 nothing is deleted, and the ticked box is not stored either.
    w.answer = 1;
    w.tick = true;
    selectRows({ 1, 2 });
    ws->OnDelItem();
    QCOMPARE(w.asks, 1);
    QCOMPARE(db->doc.lines.size(), 5);
    QVERIFY(db->doc.props.value(QStringLiteral("askDeleteItemDB")) != QLatin1String("skip_ask"));
    QCOMPARE(grid()->rowCount(), 5);
}

void TestItemCommands::deleteSelectsTheRowThatTakesThePlace_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("selectedRow");
    // Deleting rows 1 and 2 of five leaves three rows; the old row 3 moves up to row 2.
    QTest::newRow("middle rows: the row after them") << QList<int> { 1, 2 } << 2;
    // Deleting rows 3 and 4 leaves rows 0 to 2; the new last row, 2, is selected.
    QTest::newRow("the last rows: the new last row") << QList<int> { 3, 4 } << 2;
}

void TestItemCommands::deleteSelectsTheRowThatTakesThePlace()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, selectedRow);
    selectRows(rows);
    ws->OnDelItem();
    QCOMPARE(db->doc.lines.size(), 3);
    QCOMPARE(grid()->rowCount(), 3);
    QCOMPARE(grid()->currentRow(), selectedRow);
    QVERIFY(grid()->isRowSelected(selectedRow));
    // The entry dialog drops its record once the item is deleted.
    QVERIFY(!entry()->mainWidget->currentRecord);
}

void TestItemCommands::deleteEveryItemShowsTheWelcome()
{
    // Deleting every item leaves no current row (-1) and an empty preview.
    grid()->selectAll();
    ws->OnDelItem();
    QCOMPARE(db->doc.lines.size(), 0);
    QCOMPARE(grid()->rowCount(), 0);
    QCOMPARE(grid()->currentRow(), -1);
    QVERIFY(!preview->currentItem());
}

// The image store's thumbnail names follow the items that remain: the cards
// draw each item with the thumbnails registered under its position.
void TestItemCommands::deleteKeepsThumbnailsWithTheirItems()
{
    // Item p gets a picture whose red value is 50 * p (0, 50, 100, 150, 200) and whose blue value
    // is 10.
    for (int p = 0; p < 5; ++p) {
        const int picture = addPicture(qRgb(50 * p, 10, 10));
        db->doc.lines.at(p)->setListIdNameImg(Images, { idNameImg(picture, QStringLiteral("p")) },
                                              idOf(Images));
        // Registers the thumbnails of the item at position p with the image store.
        ItemCommands::reloadThumbnails(*db, ws->storage(), p, false);
    }
    ws->viewCommands()->OnThumb();
    QTRY_VERIFY(ws->listWidget()->cardView->isVisible());
    // Deleting positions 1 and 3 leaves the items that were at 0, 2 and 4.
    selectRows({ 1, 3 });
    ws->OnDelItem();
    QCOMPARE(db->doc.lines.size(), 3);
    // The store's thumbnail names are keyed by item position.
    const QHash<int, QStringList> names = ws->storage()->getThumbFileName();
    for (const itemView &card : ws->listWidget()->cardItems()) {
        const C::slinedata *record = db->doc.lines.at(card.recordIndex);
        QCOMPARE(card.recordId, record->id);
        const int picture = record->getListIdNameImgAt(Images, 0, idOf(Images)).id;
        // The picture id as 16 zero-padded hex digits; id 26 gives "000000000000001a".
        const QString expected = QStringLiteral("%1").arg(picture, 16, 16, QLatin1Char('0'));
        // The first thumbnail registered under the card's position must end with that item's
        // picture id.
        QVERIFY2(names.value(card.recordIndex).value(0).endsWith(expected),
                 qPrintable(names.value(card.recordIndex).value(0)));
    }
    QCOMPARE(ws->listWidget()->cardItems().size(), 3);

    // Drawn with a card of the item's thumbnail, each card shows the colour
    // of its own item's picture.
    db->doc.cards = { thumbnailCard(db) };
    db->doc.cardSettings = QStringList { QStringLiteral("0") };
    // Switching to the card view again makes the cards use the new design.
    ws->viewCommands()->OnThumb();
    CListView *cards = ws->listWidget()->cardView;
    // Waits until the third card has been laid out at the size the new design gives it.
    QTRY_COMPARE(cards->visualRect(cards->model()->index(2, 0)).size(), QSize(112, 112));
    const QList<int> remaining { 0, 2, 4 };
    for (int card = 0; card < 3; ++card) {
        // Positions 0, 1 and 2 now hold the items that were 0, 2 and 4.
        const int p = remaining.at(ws->listWidget()->cardItems().at(card).recordIndex);
        // Red must be within 12 of the expected value and blue stay low; for old position 4 the
        // red value is about 200.
        QTRY_VERIFY2(qAbs(qRed(cardMiddle(cards, card)) - 50 * p) <= 12
                         && qBlue(cardMiddle(cards, card)) < 40,
                     qPrintable(QString::number(cardMiddle(cards, card), 16)));
    }
}

void TestItemCommands::commandsWaitForTheFormulas_data()
{
    // An item menu entry, a workspace slot ("OnAddItemNoWeb") or "series".
    QTest::addColumn<QString>("command");
    QTest::newRow("delete") << "OnDelItem";
    QTest::newRow("copy") << "OnCopyItem";
    QTest::newRow("mass edit") << "OnEditItems";
    QTest::newRow("add") << "OnAddItemNoWeb";
    QTest::newRow("series") << "series";
}

// An item command run by an event that a formula pass's wait serves must not
// remove or add records under the pass, which holds them and their
// positions: it changes nothing (no question, no entry form either), the user
// is told once, and each item gets its own result.
void TestItemCommands::commandsWaitForTheFormulas()
{
    QFETCH(QString, command);
    // Collects the messages that would be shown to the user, so the test can count them.
    ScriptedPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    // Removes the prompts from the settings even when a check fails and returns early.
    const auto restore = qScopeGuard([this] { ws->settings()->setPrompts(nullptr); });
    showDatabase(12);
    // Each formula busy-waits about 60 ms, so a pass over twelve items lasts long enough for the
    // 300 ms timer below to fire in the middle of it.
    const QString spin = QStringLiteral("var t = Date.now(); while (Date.now() - t < 60) {} ");
    for (C::slinedata *record : db->doc.lines)
        record->setFormulaValue(Formula, spin + QStringLiteral("f_num * 2"), idOf(Formula));
    selectRows({ 1, 2 });
    // A snapshot of the record pointers, to check that no record was removed, added or moved.
    const QVector<C::slinedata *> records = db->doc.lines.toVector();
    bool formShown = false;
    whenEntry([&](CEntryDlgWin *win) {
        formShown = true;
        win->mainWidget->cancelButton->click();
    });
    int tried = 0;
    // Fires during calcFormulaAll, from an event the pass serves while it waits.
    QTimer::singleShot(300, [&] {
        ++tried;
        if (command == QLatin1String("OnAddItemNoWeb")) {
            ws->OnAddItemNoWeb();
        } else if (command == QLatin1String("series")) {
            ItemSeries::Request series;
            series.title = QStringLiteral("S");
            series.start = 1;
            series.end = 3;
            ItemSeries::generate(*db, 1, series);
        } else {
            ws->itemMenu()->entry(command)->trigger();
        }
    });
    // Runs the whole pass synchronously; the timer's command runs inside it.
    db->calcFormulaAll();
    QCOMPARE(tried, 1);
    QCOMPARE(w.asks, 0);
    QVERIFY(!formShown);
    QCOMPARE(db->doc.lines.toVector(), records);
    for (int k = 0; k < 12; ++k)
        QCOMPARE(records.at(k)->getSdtFormula(Formula, idOf(Formula)).numberResult, 2.0 * k);
    // Exactly one message tells the user that the list cannot be changed.
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY2(prompts.messages.first().contains(QLatin1String("cannot be changed while")),
             qPrintable(prompts.messages.first()));
    // Nothing is left to happen later either.
    QTest::qWait(200);
    QCOMPARE(db->doc.lines.toVector(), records);
}

void TestItemCommands::changesUnaskedUnderAPassChangeNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("delete") << "delete";
    QTest::newRow("delete freeing at once") << "removeRecords";
    QTest::newRow("copy") << "copy";
    QTest::newRow("add") << "add";
    QTest::newRow("series") << "series";
    QTest::newRow("item from a picture") << "picture";
    QTest::newRow("CSV import") << "csv";
    QTest::newRow("Colnect sync") << "colnect sync";
    QTest::newRow("Colnect append") << "colnect append";
}

// Each command that changes the item list, run under a formula pass as if
// it had forgotten to ask first (recordsMayChange answers yes): the list
// refuses the change, and the command must take the refusal as its answer.
// A command that frees the records it meant to remove leaves the pass
// writing its results into freed items; one that counts, marks or keeps
// what the list refused tells the user of a change that never happened.
void TestItemCommands::changesUnaskedUnderAPassChangeNothing()
{
    QFETCH(QString, command);
    ScriptedPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    // A static switch; the scope guard below resets it so the following tests run with normal
    // asking.
    CDataFile::setRecordsMayChangeUnasked(true);
    const auto restore = qScopeGuard([this] {
        CDataFile::setRecordsMayChangeUnasked(false);
        ws->settings()->setPrompts(nullptr);
    });
    // Twelve items; the two selected rows below are what delete and copy act on.
    showDatabase(12);
    // The Hidden field holds each item's catalogue address; the online list
    // of a sync keeps the even items.
    QStringList online;
    for (int k = 0; k < 12; ++k) {
        // Item k gets id 100 + k; the even items, 100, 102 up to 110, form the online list, so a
        // sync keeps six items.
        const QString id = QString::number(100 + k);
        db->doc.lines.at(k)->setStringValue(
            Hidden, QStringLiteral("https://colnect.com/fr/stamps/stamp/%1-Item_%1").arg(id),
            C::TypeString, idOf(Hidden));
        if (k % 2 == 0)
            online.append(id);
    }
    // Cleared so the check at the end catches any change the refused command made.
    db->modified = false;
    selectRows({ 1, 2 });
    // Answer 0 lets the delete question go on, unlike the 1 that refused a delete above.
    w.answer = 0;
    // A picture file, for an item of its own and for a line of the CSV file
    // beside it.
    const QString picture = m_home->filePath(QStringLiteral("scan.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    const QString csv = m_home->filePath(QStringLiteral("items.csv"));
    // A header of title and images, an empty line, one line naming the picture and one without a
    // picture.
    QVERIFY(TestSupport::writeFile(csv,
                                   "\"title\",\"images\"\r\n\"\",\"\"\r\n"
                                   "\"a\",\"scan.png\"\r\n\"b\",\"\"\r\n"));
    // The sync knows an item's address by the parser's category: the
    // parser of the local add-on folder, with no resource copy to win.
    const QString parserFile = DbFolderPaths::localParserFile(ws->settings()->getLocalDataPath());
    const QString templates = ws->settings()->templatesPath;
    // Removes the parser file and restores the templates path whichever way the test ends.
    const auto dropParser = qScopeGuard([&] {
        QFile::remove(parserFile);
        ws->settings()->templatesPath = templates;
    });
    ws->settings()->templatesPath = m_home->filePath(QStringLiteral("no-templates/"));
    std::unique_ptr<CGetMyCollectionDlgWin> colnect;
    if (command.startsWith(QLatin1String("colnect"))) {
        // The parser file is written only for the two catalogue commands.
        QVERIFY(TestSupport::writeFile(
            parserFile, WebImportFixture::parser(QStringLiteral("http://127.0.0.1:9"))));
        const bool sync = command == QLatin1String("colnect sync");
        // A sync dialog or an import dialog on this database, with no parent window.
        colnect = std::make_unique<CGetMyCollectionDlgWin>(
            db, sync ? CGetMyCollectionDlg::SyncMode : CGetMyCollectionDlg::ImportMode, nullptr);
        if (sync)
            colnect->mainWidget->setLinksField(Hidden);
        // The items' addresses are of the site itself, not of the closed
        // address the test's home gives every service.
        colnect->mainWidget->scriptHost()->setColnectBaseUrl(QStringLiteral("https://colnect.com"));
    }
    bool formShown = false;
    if (command == QLatin1String("add")) {
        whenEntry([&](CEntryDlgWin *win) {
            formShown = true;
            auto *field = qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title));
            field->setText(QStringLiteral("Typed"));
            QMetaObject::invokeMethod(field, "focusOut");
            win->mainWidget->okButton->click();
        });
    }
    // Snapshots of records, titles, the last picture id and the picture files, to prove nothing
    // changed.
    const QVector<C::slinedata *> records = db->doc.lines.toVector();
    QStringList titles;
    for (int k = 0; k < 12; ++k)
        titles.append(title(*db, k));
    const int nextPicture = ws->storage()->getLastID();
    const QDir pictureFolder(w.folder + QStringLiteral("/items"));
    const QStringList pictureFiles = pictureFolder.entryList(QDir::Files, QDir::Name);

    // What the command says it did: empty when it claims no change.
    QString claimed;
    int tried = 0;
    // The callback is given the number of items done so far; the command runs once, after the
    // first item.
    db->calcFormulaAll([&](int items) {
        // The first item has its result; the others' are on their way.
        if (items != 1)
            return;
        ++tried;
        if (command == QLatin1String("delete")) {
            ws->itemMenu()->entry(QStringLiteral("OnDelItem"))->trigger();
            if (statusTexts(ws).contains(QStringLiteral("Item deleted")))
                claimed = QStringLiteral("deleted");
        } else if (command == QLatin1String("removeRecords")) {
            // Removes positions 1 and 2 directly; any non-zero count is a claimed change.
            const int removed = ItemCommands::removeRecords(*db, ws->storage(), { 1, 2 });
            if (removed != 0)
                claimed = QStringLiteral("%1 removed").arg(removed);
        } else if (command == QLatin1String("copy")) {
            ws->itemMenu()->entry(QStringLiteral("OnCopyItem"))->trigger();
            // The copy goes on once its box is shown, and closes the box.
            QVERIFY(QTest::qWaitFor([] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (qobject_cast<CProgressDialog *>(top) && top->isVisible())
                        return false;
                return true;
            }));
            if (statusTexts(ws).contains(QStringLiteral("Item copied")))
                claimed = QStringLiteral("copied");
        } else if (command == QLatin1String("add")) {
            ws->OnAddItemNoWeb();
            if (statusTexts(ws).contains(QStringLiteral("New item added")))
                claimed = QStringLiteral("added");
        } else if (command == QLatin1String("series")) {
            ItemSeries::Request series;
            series.title = QStringLiteral("S");
            series.start = 1;
            series.end = 3;
            const int made = ItemSeries::generate(*db, 1, series);
            if (made != 0)
                claimed = QStringLiteral("%1 made").arg(made);
        } else if (command == QLatin1String("picture")) {
            // Returns the new item's position, or a negative value when no item was made.
            const int position = ws->createItemFromImage(picture, 0);
            if (position >= 0)
                claimed = QStringLiteral("made at %1").arg(position);
        } else if (command == QLatin1String("csv")) {
            CsvCommands csvCommands(db, &prompts);
            const CsvCommands::ImportStatus status = csvCommands.importFile(
                csv, QStringLiteral("UTF-8"), QStringLiteral("Auto"), nullptr);
            // A claim is recorded unless the import was refused and added nothing.
            if (status != CsvCommands::ImportStatus::Refused || csvCommands.added() != 0)
                claimed = QStringLiteral("status %1, %2 added")
                              .arg(int(status))
                              .arg(csvCommands.added());
        } else if (command == QLatin1String("colnect sync")) {
            // Syncing against the online list would remove the odd items if the list allowed it.
            colnect->mainWidget->onlineItemsToFetch(online);
            if (colnect->mainWidget->changedRecords())
                claimed = QStringLiteral("synced");
        } else if (command == QLatin1String("colnect append")) {
            // A fetched item with a picture, stored as its record is built.
            colnect->mainWidget->itemResult.values.insert(QStringLiteral("Title"),
                                                          QStringLiteral("Fetched"));
            colnect->mainWidget->itemResult.images = { image };
            // Builds the record from itemResult, storing its picture as it goes.
            colnect->mainWidget->getFields();
            if (colnect->mainWidget->changedRecords())
                claimed = QStringLiteral("appended");
        }
    });
    QCOMPARE(tried, 1);
    // The commands that ask the user did, and went on.
    QCOMPARE(formShown, command == QLatin1String("add"));
    // Only delete asks a question, and it is answered once.
    QCOMPARE(w.asks, command == QLatin1String("delete") ? 1 : 0);
    QCOMPARE(claimed, QString());
    QCOMPARE(db->doc.lines.toVector(), records);
    for (int k = 0; k < 12; ++k) {
        QCOMPARE(title(*db, k), titles.at(k));
        QCOMPARE(records.at(k)->getSdtFormula(Formula, idOf(Formula)).numberResult, 2.0 * k);
    }
    QVERIFY(!db->modified);
    // No picture is left that no item names.
    QCOMPARE(ws->storage()->getLastID(), nextPicture);
    QCOMPARE(pictureFolder.entryList(QDir::Files, QDir::Name), pictureFiles);
    QVERIFY2(prompts.messages.filter(QStringLiteral("successfully imported")).isEmpty(),
             qPrintable(prompts.messages.join(QLatin1Char('\n'))));

    // Once the pass is over, the list changes again.
    if (command == QLatin1String("colnect sync")) {
        // After the pass the sync goes through and keeps the six even items.
        colnect->mainWidget->onlineItemsToFetch(online);
        QVERIFY(colnect->mainWidget->changedRecords());
        QCOMPARE(db->doc.lines.size(), 6);
    } else {
        // After the pass a direct removal of position 0 takes effect.
        QCOMPARE(ItemCommands::removeRecords(*db, ws->storage(), { 0 }), 1);
        QCOMPARE(db->doc.lines.size(), 11);
    }
}

void TestItemCommands::keys_data()
{
    QTest::addColumn<QString>("keys");
    // The number of items expected after the keys, and how many delete questions are expected.
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("questions");
    QTest::newRow("Ctrl+N adds") << "ctrl+n" << 6 << 0;
    QTest::newRow("Alt+Ctrl+N copies") << "alt ctrl+n" << 6 << 0;
    QTest::newRow("Delete deletes") << "delete" << 4 << 1;
    QTest::newRow("Backspace deletes") << "backspace" << 4 << 1;
    QTest::newRow("Alt held, then A, adds") << "alt a" << 6 << 0;
    // Alt pressed and released before A leaves a plain A, which does nothing.
    QTest::newRow("Alt released, then A, does not") << "alt-release a" << 5 << 0;
}

void TestItemCommands::keys()
{
    QFETCH(QString, keys);
    QFETCH(int, items);
    QFETCH(int, questions);
    selectRows({ 2 });
    grid()->setFocus();
    // Only these two key sequences open the entry dialog; Alt+Ctrl+N copies without it.
    const bool adds = keys == QLatin1String("ctrl+n") || keys == QLatin1String("alt a");
    if (adds)
        whenEntry([](CEntryDlgWin *win) { win->mainWidget->okButton->click(); });
    QWidget *target = grid();
    if (keys == QLatin1String("ctrl+n")) {
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    } else if (keys == QLatin1String("alt ctrl+n")) {
        // Alt is pressed as a key of its own so the workspace sees it held while the next key
        // arrives.
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyRelease(target, Qt::Key_Alt);
    } else if (keys == QLatin1String("delete")) {
        QTest::keyClick(target, Qt::Key_Delete);
    } else if (keys == QLatin1String("backspace")) {
        QTest::keyClick(target, Qt::Key_Backspace);
    } else if (keys == QLatin1String("alt a")) {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(target, Qt::Key_A, Qt::AltModifier);
        QTest::keyRelease(target, Qt::Key_Alt);
    } else {
        QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(target, Qt::Key_Alt);
        QTest::keyClick(target, Qt::Key_A);
    }
    // Keys may act through the event loop, so the count is waited for.
    QTRY_COMPARE(db->doc.lines.size(), items);
    QCOMPARE(w.asks, questions);
    // The workspace no longer counts Alt as held once it is released.
    QVERIFY(!ws->altKeyHeld());
}


// Rebuilding the entry window (a new template or style) keeps the page the
// web-search tab had, and the page goes with the workspace.
void TestItemCommands::webSearchPageOutlivesTheEntryWindow()
{
    // QPointer clears itself when the window is destroyed, which is how the rebuild is observed.
    QPointer<CEntryDlgWin> first = entry();
    QVERIFY(first && first->mainWidget->getWview());
    QPointer<MyQWebEnginePage> page = first->mainWidget->getWview()->getMypage();
    QVERIFY(page);

    // Rebuilding destroys the first entry window but passes its page on to the new one.
    ws->rebuildEntryDialog();
    QVERIFY(!first);
    QVERIFY(page);
    QVERIFY(entry());
    QCOMPARE(entry()->mainWidget->getWview()->getMypage(), page.data());
    // The new view shows that same page object as well.
    QCOMPARE(entry()->mainWidget->getWview()->page(), static_cast<QWebEnginePage *>(page.data()));

    // A second rebuild passes on the same page again.
    ws->rebuildEntryDialog();
    QCOMPARE(entry()->mainWidget->getWview()->getMypage(), page.data());

    // Destroying the workspace destroys the page too.
    w.window.reset();
    QVERIFY(!page);
}

// The statistics page takes the place of the item preview: the entry
// dialog's camera stops.
void TestItemCommands::statisticsStopsTheCamera()
{
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::red);
    // Installs a fake camera device, dev0, that serves the red frame.
    ImageCamera::install({ { { QStringLiteral("dev0"), QStringLiteral("Desk camera"), true },
                             frame,
                             frame } });
    // Cameras are switched back on for the following tests whichever way this one ends.
    const auto restore = qScopeGuard([] { CCamWidget::setCamerasEnabled(true); });
    // The rebuilt entry dialog gets a camera widget for the installed device.
    ws->rebuildEntryDialog();
    CCamWidget *camera = entry()->mainWidget->camera;
    QVERIFY(camera);
    camera->OnStartCam();
    QVERIFY(camera->isRunning());
    // last() is the most recently created fake camera; it is running dev0.
    QCOMPARE(ImageCamera::last()->runningDevice(), QStringLiteral("dev0"));

    ws->OnStat();
    QVERIFY(!camera->isRunning());
    // After OnStat the widget has stopped and the fake device runs nothing.
    QVERIFY(ImageCamera::last()->runningDevice().isEmpty());
}

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestItemCommands)
#include "tst_itemcommands.moc"
