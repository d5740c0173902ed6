// Fast edit in the preview pane, moving to the previous or next item, the
// entry dialog following the grid, Edit Selected and the statistics of the
// selected or visible items.
#include "itemcommands.h"

#include "ccategorylist.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cfastedit.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "editinglog.h"
#include "eventwaits.h"
#include "statisticspanel.h"
#include "viewcommands.h"

#include <QBuffer>
#include <QDataStream>
#include <QPushButton>
#include <QScrollBar>

namespace {

using C = CDataFile;

} // namespace

// The record's values as the file would hold them, without its modification
// time, which every write from the form sets.
QByteArray ItemCommands::snapshot(C::slinedata *record)
{
    QByteArray bytes;
    if (!record || !m_ctx.db)
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_0);
    const QDateTime time = record->time;
    record->time = QDateTime();
    m_ctx.db->saveDataLine(out, record);
    record->time = time;
    return bytes;
}

void ItemCommands::commitFastEdit()
{
    CEntryDlg *dlg = madeEntryDialog();
    C *db = m_ctx.db;
    if (!dlg || !dlg->currentRecord || !db)
        return;
    C::slinedata *record = dlg->currentRecord;
    // What follows the write (the row, the groups' tree, the cards) may take
    // the focus from an editor: that writes nothing again.
    const CEntryDlg::QuietEditors quiet(dlg);
    // The click that brought us here may have left an editor, which wrote
    // the item and worked its formulas out already.
    if (!dlg->writtenOnLeave())
        dlg->OnOk(true);
    const int p = db->getIndex(record->id);
    if (p < 0)
        return;
    // Only the written item changed, and only when its values did: the row,
    // the group-by counts, the cards and the statistics follow it then.
    if (record == m_fastEditRecord && snapshot(record) == m_fastEditSnapshot)
        return;
    const int row = rowOfRecordId(record->id, m_fastEditRow);
    if (row < 0)
        return;
    if (m_ctx.views)
        m_ctx.views->UpdateListRow(row, p);
    if (m_ctx.tree)
        m_ctx.tree->updateMenu(db);
    if (cardViewVisible() && m_ctx.views)
        m_ctx.views->OnThumb();
    refreshStatistics();
}

void ItemCommands::fastEdit(bool showHiddenButtons)
{
    qCDebug(lcEditing) << "CVirerezuz::OnFastEdit()";
    CItemPreview *pane = preview();
    C *db = m_ctx.db;
    if (!pane) {
        qCDebug(lcEditing) << "ERR 132412315453 itemPreview == NULL";
        return;
    }
    if (!m_ctx.list) {
        qCDebug(lcEditing) << "ERR 132412315453 listWidget == NULL";
        return;
    }
    if (!db) {
        qCDebug(lcEditing) << "ERR 132412315453 datafile == NULL";
        return;
    }
    if (m_ctx.showFastEditMode)
        m_ctx.showFastEditMode();
    CDataGrid *g = grid();
    const int row = g ? g->currentRow() : -1;
    db->modified = true;
    CEntryDlgWin *win = entryWindow();
    if (row < 0 || !win || !win->mainWidget)
        return;
    if (!m_ctx.tree) {
        qCDebug(lcEditing) << "ERR 132412315453 catList == NULL";
        return;
    }
    commitFastEdit();
    int id = 0;
    if (!g->recordIdOfRow(row, &id))
        return;
    const int p = db->getIndex(id);
    if (p < 0 || p >= db->doc.lines.size())
        return;
    if (m_ctx.pauseAutosaveForPanel)
        m_ctx.pauseAutosaveForPanel();
    else
        pauseAutosave();
    CEntryDlg *dlg = win->mainWidget;
    // The item was written just now: the focus that its reload and the move
    // into the panel take from an editor writes nothing again.
    const CEntryDlg::QuietEditors quiet(dlg);
    C::slinedata *record = db->doc.lines.at(p);
    dlg->recordPosition = p;
    dlg->updateLayout(db, record, false, p, false, false, true);
    m_fastEditRow = row;
    m_fastEditRecord = record;
    m_fastEditSnapshot = snapshot(record);
    if (!showHiddenButtons && m_ctx.owner)
        dlg->setParent(m_ctx.owner);
    const QList<QPushButton *> buttons { dlg->applyButton, dlg->prevButton, dlg->nextButton,
                                         dlg->okButton, dlg->cancelButton };
    for (QPushButton *button : buttons)
        button->hide();
    dlg->editTemplateButton->hide();
    // The item keeps its static id: whatever refers to it by that id must
    // still find it.
    db->modified = true;
    reloadThumbnails(*db, m_ctx.storage, p, false);
    pane->OnFastEdit(dlg, !showHiddenButtons);
    if (showHiddenButtons)
        for (QPushButton *button : buttons)
            button->show();
    win->updateSizeToNotSeeScroll();
    CFastEdit *host = pane->fastEditHost();
    host->setMinimumSize(win->size());
    host->resize(win->size());
    host->setAllowSetMinimumSize(false);
    if (m_ctx.settleLayout)
        m_ctx.settleLayout();
}

void ItemCommands::moveLeft(bool isReverse)
{
    CDataGrid *g = grid();
    const int horizontal = g ? g->horizontalScrollBar()->value() : 0;
    C *db = m_ctx.db;
    if (!db) {
        qCDebug(lcEditing) << "ERR 1594895  datafile == NULL";
    } else if (g) {
        updateCellData();
        const int row = g->currentRow() + (isReverse ? 1 : -1);
        if (row >= 0 && row < g->rowCount()) {
            int id = 0;
            if (!g->recordIdOfRow(row, &id)) {
                qCDebug(lcEditing) << "CVirerezuz::OnMoveLeft(bool isReverse)  ok == false";
                if (CEntryDlgWin *win = entryWindow()) {
                    win->resize(win->width() - 1, win->height());
                    serveEventsFor(10);
                    win->resize(win->width() + 1, win->height());
                }
                if (m_ctx.views)
                    m_ctx.views->OnCatItemSelected(0);
            } else {
                m_currentItemId = id;
                if (m_ctx.views)
                    m_ctx.views->setPendingShowHiddenButtons(true);
                selectItem(db->getIndex(id), row);
                db->modified = true;
            }
        }
    }
    if (g)
        g->horizontalScrollBar()->setValue(horizontal);
}

void ItemCommands::followInEntryDialog(int position)
{
    CEntryDlg *dlg = madeEntryDialog();
    C *db = m_ctx.db;
    if (m_ctx.views)
        m_ctx.views->setPendingShowHiddenButtons(false);
    if (!dlg || !db || position < 0 || position >= db->doc.lines.size())
        return;
    dlg->recordPosition = position;
    dlg->updateLayout(db, db->doc.lines.at(position), false, position, false, false, true);
}

void ItemCommands::updateCellData()
{
    CDataGrid *g = grid();
    C *db = m_ctx.db;
    if (!g || !db)
        return;
    const int row = g->currentRow();
    int id = 0;
    if (row < 0 || !g->recordIdOfRow(row, &id))
        return;
    const int p = db->getIndex(id);
    if (p >= 0 && p < db->doc.lines.size() && m_ctx.views)
        m_ctx.views->UpdateListRow(row, p);
}

void ItemCommands::editSelectedItems()
{
    if (!m_ctx.db)
        return;
    const QList<int> positions = selectedPositions(*m_ctx.db, grid(), false);
    if (positions.size() == 1)
        editCurrentItem();
    else
        addItem(true, &positions, false, true);
    if (CEntryDlg *dlg = entryDialog())
        dlg->currentRecord = nullptr;
}

void ItemCommands::calcSelectedItemsStat(bool visible)
{
    CItemPreview *pane = preview();
    if (!pane || !pane->statview || !m_ctx.db)
        return;
    pane->statview->positions = selectedPositions(*m_ctx.db, grid(), visible);
    pane->slotStatsRefresh();
}
