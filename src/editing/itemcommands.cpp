// The item commands: the shared helpers, adding and editing one item, mass
// edit and the selection of an item.
// Copy and delete are in itemcommands_copydelete.cpp, fast edit and the
// moves in itemcommands_navigation.cpp.
#include "itemcommands.h"

#include "ccamwidget.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "citempreview.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cstorage.h"
#include "editinglog.h"
#include "eventwaits.h"
#include "itemview.h"
#include "massedit.h"
#include "scrollarea.h"
#include "statictranslate.h"
#include "statisticspanel.h"
#include "viewcommands.h"

#include <QDateTime>
#include <QItemSelection>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

using C = CDataFile;

} // namespace

ItemCommands::ItemCommands(Context context, QObject *parent)
    : QObject(parent)
    , m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("itemCommands"));
    // The listener is set only when there is a database; when records are released it clears fast
    // edit's row, record pointer and snapshot so none outlives them.
    if (m_ctx.db) {
        // Fast edit's hold on a record goes; the record id of the item last
        // edited is only ever looked up, which finds nothing or its match.
        m_ctx.db->setRecordsReleasedListener(this, [this] {
            m_fastEditRow = -1;
            m_fastEditRecord = nullptr;
            m_fastEditSnapshot.clear();
        });
    }
}

ItemCommands::~ItemCommands() = default;

// ---- Helpers ----------------------------------------------------------------

CEntryDlgWin *ItemCommands::entryWindow() const
{
    // Each window accessor goes through a context callback, so a missing callback reads as no
    // window.
    return m_ctx.entryWindow ? m_ctx.entryWindow() : nullptr;
}

CEntryDlg *ItemCommands::entryDialog() const
{
    CEntryDlgWin *win = entryWindow();
    return win ? win->mainWidget : nullptr;
}

CEntryDlg *ItemCommands::madeEntryDialog() const
{
    // Falls back to the entry window when no made-window callback is given; a null window gives
    // null.
    if (!m_ctx.madeEntryWindow)
        return entryDialog();
    CEntryDlgWin *win = m_ctx.madeEntryWindow();
    return win ? win->mainWidget : nullptr;
}

CDataGrid *ItemCommands::grid() const
{
    return m_ctx.list ? m_ctx.list->grid : nullptr;
}

bool ItemCommands::cardViewVisible() const
{
    return m_ctx.list && m_ctx.list->cardView && m_ctx.list->cardView->isVisible();
}

bool ItemCommands::fastEditActive() const
{
    CItemPreview *pane = preview();
    return pane && pane->isFastEditActive();
}

bool ItemCommands::entryWindowVisible() const
{
    CEntryDlgWin *win = m_ctx.madeEntryWindow ? m_ctx.madeEntryWindow() : entryWindow();
    return win && win->isVisible();
}

CDataFile::slinedata *ItemCommands::fastEditRecord() const
{
    CEntryDlg *dlg = madeEntryDialog();
    // The dialog's current record counts only while the preview's fast edit is active.
    return fastEditActive() && dlg ? dlg->currentRecord : nullptr;
}

void ItemCommands::pauseAutosave()
{
    if (m_ctx.pauseAutosave)
        m_ctx.pauseAutosave();
}

void ItemCommands::resumeAutosave()
{
    if (m_ctx.resumeAutosave)
        m_ctx.resumeAutosave();
}

void ItemCommands::controlStatus()
{
    if (m_ctx.updateControlStatus)
        m_ctx.updateControlStatus();
}

void ItemCommands::status(const QString &text)
{
    if (m_ctx.addStatus)
        m_ctx.addStatus(text);
}

CItemPreview *ItemCommands::preview() const
{
    // The pane may have been placed after the commands were made.
    if (!m_ctx.preview && m_ctx.findPreview)
        m_ctx.preview = m_ctx.findPreview();
    // Once found, the pane is kept in the context and not looked up again.
    return m_ctx.preview;
}

void ItemCommands::refreshStatistics()
{
    CItemPreview *pane = preview();
    if (!pane)
        return;
    if (StatisticsPanel *stats = pane->statview) {
        stats->loadItemsDiagram();
        stats->clearCache(false);
        stats->updateStat();
    }
}

void ItemCommands::refreshViews()
{
    if (m_ctx.views)
        m_ctx.views->UpdateList(true, false, QString());
    if (m_ctx.tree)
        m_ctx.tree->updateMenu(m_ctx.db);
    // Thumbnails are rebuilt only while the card view shows; control status is brought up to date
    // last.
    if (cardViewVisible() && m_ctx.views)
        m_ctx.views->OnThumb();
    controlStatus();
}

void ItemCommands::followFastEdit()
{
    // Fast edit follows the change only while the entry window is hidden.
    if (fastEditActive() && !entryWindowVisible())
        fastEdit(false);
}

void ItemCommands::reloadThumbnails(CDataFile &db, CStorage *storage, int position, bool delImg)
{
    // No storage, or a position outside the items, does nothing.
    if (!storage || position < 0 || position >= db.doc.lines.size())
        return;
    C::slinedata *record = db.doc.lines.at(position);
    QList<QImage> icons;
    long long uid = 0;
    QList<idNameImg> images;
    const int icon = db.indexByFieldType(C::TypeIcon);
    // Icons and their uid come from the Icon field that indexByFieldType finds, images from the
    // image-list field; a missing field leaves an empty list or uid 0.
    if (icon >= 0) {
        const QString &id = db.doc.docHeader.at(icon).id;
        icons = record->getListImages(icon, C::TypeIcon, id);
        uid = record->getSdtIcon(icon, id).iconUid;
    }
    const int list = db.indexByFieldType(C::TypeImageList);
    if (list >= 0)
        images = record->getListIdNameImg(list, db.doc.docHeader.at(list).id);
    storage->loadThumbIcon(position, icons, uid, images, delImg, false, -1);
}

QVector<int> ItemCommands::selectedRows(const CDataGrid *grid)
{
    QVector<int> rows;
    if (!grid || !grid->selectionModel())
        return rows;
    // From the selection's ranges: asking row by row would go through every
    // range for every row.
    QVector<char> marked(grid->rowCount(), 0);
    const QItemSelection selection = grid->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // Only ranges covering column 0 count, so a row is taken once however many of its cells
        // are selected.
        if (range.left() > 0 || range.right() < 0)
            continue;
        for (int row = qMax(0, range.top()); row <= range.bottom() && row < marked.size(); ++row)
            marked[row] = 1;
    }
    // Rows come out ascending and once each: ranges over rows 2-4 and 3-6 give 2, 3, 4, 5, 6.
    for (int row = 0; row < marked.size(); ++row)
        if (marked.at(row))
            rows.append(row);
    return rows;
}

QList<int> ItemCommands::selectedPositions(const CDataFile &db, const CDataGrid *grid, bool allRows)
{
    QList<int> positions;
    if (!grid)
        return positions;
    QVector<int> rows;
    if (allRows) {
        rows.reserve(grid->rowCount());
        for (int row = 0; row < grid->rowCount(); ++row)
            rows.append(row);
    } else {
        rows = selectedRows(grid);
    }
    // Rows whose record id cannot be read, or whose id matches no item, are skipped; positions
    // follow grid row order.
    for (int row : qAsConst(rows)) {
        int id = 0;
        if (!grid->recordIdOfRow(row, &id))
            continue;
        const int p = db.getIndex(id);
        if (p >= 0 && p < db.doc.lines.size())
            positions.append(p);
    }
    return positions;
}

int ItemCommands::rowOfRecordId(int id, int hint) const
{
    CDataGrid *g = grid();
    if (!g)
        return -1;
    int rowId = 0;
    // The hint is checked first so a right guess avoids the scan; -1 when no row shows the id.
    if (hint >= 0 && hint < g->rowCount() && g->recordIdOfRow(hint, &rowId) && rowId == id)
        return hint;
    for (int row = 0; row < g->rowCount(); ++row) {
        if (g->recordIdOfRow(row, &rowId) && rowId == id)
            return row;
    }
    return -1;
}

// ---- Selecting --------------------------------------------------------------

void ItemCommands::selectItem(int position)
{
    selectItem(position, -1);
}

void ItemCommands::selectItem(int position, int rowHint)
{
    CDataGrid *g = grid();
    C *db = m_ctx.db;
    // The card view pointer is required even for the grid part.
    if (!g || !db || !m_ctx.list->cardView || position < 0 || position >= db->doc.lines.size())
        return;
    const int rid = db->doc.lines.at(position)->id;
    if (rid == -1)
        return;
    const int row = rowOfRecordId(rid, rowHint);
    if (row >= 0) {
        g->setCurrentCell(row, 0);
        const QModelIndex cell = g->cell(row, 0);
        // Emitting itemClicked lets listeners act as on a user's click on the row.
        emit g->itemClicked(cell);
        g->scrollTo(cell, QAbstractItemView::EnsureVisible);
    }
    CListView *cards = m_ctx.list->cardView;
    QAbstractItemModel *model = cards->model();
    // Cards are synced only when shown; an item that no grid row shows still gets its card made
    // current.
    if (!model || !cards->isVisible() || !cards->selectionModel())
        return;
    for (int card = 0; card < model->rowCount(); ++card) {
        // Each card's display role holds its itemView; the first one with this record id is made
        // current.
        auto *item = model->index(card, 0).data(Qt::DisplayRole).value<itemView *>();
        if (!item || item->recordId != rid)
            continue;
        // The card view's own selection handler must not carry this back to
        // the grid.
        const QSignalBlocker blocker(cards->selectionModel());
        cards->setCurrentIndex(model->index(card, 0));
        cards->viewport()->update();
        break;
    }
}

// ---- Adding -----------------------------------------------------------------

void ItemCommands::stopCamera()
{
    if (CEntryDlg *dlg = madeEntryDialog())
        if (dlg->camera)
            dlg->camera->OnStopCam();
}

void ItemCommands::addItem(bool isMassEdit, const QList<int> *positions, bool isWeb,
                           bool doOnOkNoExit)
{
    C *db = m_ctx.db;
    CEntryDlgWin *win = entryWindow();
    if (!db || !win || !win->mainWidget) {
        qCDebug(lcEditing) << "ERR 11021 datafile or edlg == NULL";
        return;
    }
    // Refused while formulas run: no item is added or mass edited.
    if (!db->recordsMayChange())
        return;
    win->setDoOnOkNotExit(isMassEdit ? false : doOnOkNoExit);
    if (m_ctx.clearAltAKeys)
        m_ctx.clearAltAKeys();
    // Autosave stays paused until runAdd finishes, or until the failure path below resumes it.
    pauseAutosave();

    C::slinedata *record = nullptr;
    int result = 0;
    // Adding from the web takes the record and result from the callback; without the callback the
    // record stays null and nothing is added.
    if (isWeb && !isMassEdit) {
        if (m_ctx.addFromWeb)
            record = m_ctx.addFromWeb(&result);
    } else {
        record = new C::slinedata;
        db->construcDataLine(record);
        // A blank record stamped with the current UTC time; for a mass edit it is filled by
        // merging the chosen items.
        record->time = QDateTime::currentDateTimeUtc();
        record->uid = 0;
        if (isMassEdit && positions)
            MassEdit::merge(*db, *positions, record);
    }
    // Ownership passes to runAdd, which frees or stores the record and resumes autosave itself.
    if (result >= 0 && record) {
        runAdd(record, isMassEdit && !isWeb, isWeb, positions ? *positions : QList<int>());
        return;
    }
    // A negative result or no record: whatever was made is freed here.
    if (record) {
        C::freeDataLine(record);
        delete record;
    }
    resumeAutosave();
}

void ItemCommands::runAdd(C::slinedata *record, bool isMassEdit, bool isWeb,
                          const QList<int> &positions)
{
    C *db = m_ctx.db;
    CEntryDlgWin *win = entryWindow();
    CEntryDlg *dlg = win->mainWidget;
    // The count before adding is the index the new item will take, used to select it afterwards.
    const int position = db->doc.lines.size();
    dlg->updateLayout(db, record, !isWeb && !isMassEdit, position, isMassEdit, true, true);
    win->updateSizeToNotSeeScroll();
    win->execWrapper();
    win->updateWasMaximized();
    const int r = dlg->result;
    // A new item is added only when the run ended with OK: a value written
    // on change makes the result 0 too, and Cancel, Escape or closing the
    // window then leave an item the user abandoned.
    const bool ok = isMassEdit ? r == 0 : dlg->runEnd == CEntryDlg::RunEnd::Ok;
    bool added = false;
    // Result 10 drops the record and opens the template editor; currentRecord is cleared so the
    // dialog keeps no pointer to the freed record.
    if (r == 10) {
        C::freeDataLine(record);
        delete record;
        dlg->currentRecord = nullptr;
        if (m_ctx.editTemplate)
            m_ctx.editTemplate();
    } else if (isMassEdit || !ok) {
        // Mass edit writes the values back to the chosen items only on result 0; the merged record
        // itself is always freed.
        if (isMassEdit && r == 0)
            MassEdit::writeBack(*db, *record, positions);
        if (dlg->currentRecord == record)
            dlg->currentRecord = nullptr;
        C::freeDataLine(record);
        delete record;
        refreshStatistics();
    } else if (appendAdded(record)) {
        added = true;
        refreshStatistics();
    } else {
        // The list refused it (formulas run): the item is not added.
        if (dlg->currentRecord == record)
            dlg->currentRecord = nullptr;
        C::freeDataLine(record);
        delete record;
    }
    // Views refresh only when an item was added or a mass edit ended with 0: a cancelled or
    // refused add, or result 10, leaves them as they were.
    const bool refreshed = r != 10 && (added || (isMassEdit && r == 0));
    if (refreshed) {
        if (isMassEdit) {
            // Formulas are recalculated over all items before the views refresh, since a mass edit
            // changes values of many items.
            db->calcFormulaAll();
        }
        refreshViews();
    }
    // Autosave resumes on every path, before the new item is selected.
    resumeAutosave();
    if (refreshed) {
        if (added)
            selectItem(position);
        followFastEdit();
    }
}

bool ItemCommands::appendAdded(C::slinedata *record)
{
    C *db = m_ctx.db;
    record->uid = 0;
    // The list may refuse the append; the caller then frees the record.
    if (!db->doc.lines.append(record))
        return false;
    const int p = db->doc.lines.size() - 1;
    // Modified flag, status line and thumbnails follow only a successful append.
    db->modified = true;
    status(tr_("New item added"));
    reloadThumbnails(*db, m_ctx.storage, p, false);
    // The made dialog is laid out again on the stored record at its new position.
    if (CEntryDlg *dlg = madeEntryDialog())
        dlg->updateLayout(db, record, false, p, false, true, true);
    db->OnChectDBToUStaticID();
    return true;
}

// ---- Editing ----------------------------------------------------------------

void ItemCommands::editCurrentItem()
{
    CDataGrid *g = grid();
    if (!g)
        return;
    editItem(g->cell(g->currentRow(), 0));
}

void ItemCommands::editItem(const QModelIndex &cell)
{
    if (m_ctx.views)
        m_ctx.views->setLastClickedIndex(-1);
    serveEventsFor(10);
    if (!cell.isValid())
        return;
    C *db = m_ctx.db;
    CEntryDlgWin *win = entryWindow();
    CDataGrid *g = grid();
    if (!m_ctx.list || !db || !win || !win->mainWidget || !g) {
        qCDebug(lcEditing) << "ERR 5665454123 listWidget, datafile or edlg == NULL ";
        return;
    }
    CEntryDlg *dlg = win->mainWidget;
    // Horizontal scroll is saved here and restored at the end, after the views were refreshed.
    const int horizontal = g->horizontalScrollBar()->value();
    int id = 0;
    if (!g->recordIdOfRow(cell.row(), &id))
        return;
    // The id, not the position, is kept so the item can be found again after the dialog's arrows
    // move to another.
    m_currentItemId = id;
    const int p = db->getIndex(id);
    if (p < 0 || p >= db->doc.lines.size())
        return;
    pauseAutosave();
    win->setDoOnOkNotExit(true);
    dlg->recordPosition = p;
    C::slinedata *record = db->doc.lines.at(p);
    if (!fastEditActive())
        dlg->updateLayout(db, record, false, p, false, true, true);
    // Unique connections: editItem runs again for each edit, and a second connection would make
    // one arrow press move twice.
    connect(dlg, &CEntryDlg::moveLeft, this, &ItemCommands::onEntryMoveLeft, Qt::UniqueConnection);
    connect(dlg, &CEntryDlg::moveRight, this, &ItemCommands::onEntryMoveRight,
            Qt::UniqueConnection);
    win->updateSizeToNotSeeScroll();
    if (dlg->scrollArea)
        dlg->scrollArea->setFocus(Qt::OtherFocusReason);
    win->execWrapper();
    win->updateWasMaximized();
    const int r = dlg->result;
    // The arrows may have moved the dialog to another item.
    const int edited = db->getIndex(m_currentItemId);
    QScrollBar *cardBar
        = m_ctx.list->cardView ? m_ctx.list->cardView->verticalScrollBar() : nullptr;
    const int cardScroll = cardBar ? cardBar->value() : 0;
    // On result 0 the views refresh with the grid's vertical scroll kept, the preview shows the
    // edited item if it still exists, and the database is marked modified.
    if (r == 0) {
        const int gridScroll = g->verticalScrollBar()->value();
        refreshViews();
        g->verticalScrollBar()->setValue(gridScroll);
        refreshStatistics();
        if (preview() && edited >= 0)
            preview()->setCurrentItem(db, db->doc.lines.at(edited));
        db->modified = true;
    }
    // Thumbnails are reloaded with delImg set whatever the result, as long as the item still
    // exists.
    if (edited >= 0)
        reloadThumbnails(*db, m_ctx.storage, edited, true);
    if (r == 10 && m_ctx.editTemplate)
        m_ctx.editTemplate();
    controlStatus();
    resumeAutosave();
    followFastEdit();
    // The category view picks the item the dialog ended on.
    if (m_ctx.views)
        m_ctx.views->OnCatItemSelected(m_currentItemId);
    g->horizontalScrollBar()->setValue(horizontal);
    // The cards were filled again (by the refresh, and by the category pick
    // when it changed): they come back to where they were.
    if (r == 0 && cardBar && cardViewVisible())
        m_ctx.list->setCardScroll(cardScroll);
}

void ItemCommands::onEntryMoveLeft()
{
    moveLeft(false);
}

void ItemCommands::onEntryMoveRight()
{
    moveLeft(true);
}
