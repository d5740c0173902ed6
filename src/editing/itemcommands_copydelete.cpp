// Copying and deleting the selected items.
#include "itemcommands.h"

#include "askkeys.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cinfodlgwin.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "passprogress.h"
#include "statictranslate.h"
#include "threadhandover.h"
#include "userprompts.h"
#include "viewcommands.h"

#include <QDateTime>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// The removed records go to a pool thread to be freed: the hand-over happens
// inside Qt's thread pool and is stated on this.
char removedRecordsHandOver;

using C = CDataFile;

// The copy's progress through the copy progress box.
class CopyProgress : public ProgressSink
{
public:
    explicit CopyProgress(CProgressDialog *dialog)
        : m_dialog(dialog)
    {
    }
    void begin(const QString &, int, int) override { }
    void setLabelText(const QString &) override { }
    void setValue(double value) override
    {
        if (m_dialog)
            m_dialog->setValue(value);
    }
    void hideCancelButton() override { }
    bool wasCanceled() const override { return false; }
    void end() override { }

private:
    CProgressDialog *m_dialog;
};

} // namespace

// ---- Copy -------------------------------------------------------------------

void ItemCommands::markAsCopy(CDataFile &db, CDataFile::slinedata *copy)
{
    Q_UNUSED(db)
    if (!copy)
        return;
    const C::SDTString title = copy->getSdtString(0, QString());
    const QString mark = QStringLiteral(" ") + StaticTranslate::t(QStringLiteral("(Copy)"));
    const QString text = title.text + mark;
    const QString searchForm = title.searchForm() + mark;
    copy->setStringValue(0, text, C::TypeString, QString());
    copy->setStringValueNoModified(0, searchForm, C::TypeString, QString());
}

void ItemCommands::copyItems()
{
    CDataGrid *g = grid();
    if (!g || !m_ctx.db)
        return;
    if (selectedRows(g).isEmpty() || !m_ctx.db->recordsMayChange())
        return;
    auto *progress = new CProgressDialog(tr_("Copy Item"), tr_("Cancel"), 0, 100, m_ctx.owner);
    m_copyProgress = progress;
    connect(progress, &CProgressDialog::showEventFinished, this, &ItemCommands::copyItemsContinue);
    if (m_ctx.settings && m_ctx.settings->style)
        progress->setStyleSheet(m_ctx.settings->style->progressBarSheet);
    progress->hideCancelButton();
    progress->setWindowModality(Qt::WindowModal);
    progress->setFixedSize(250, 110);
    progress->show();
    progress->setValue(0);
}

void ItemCommands::copyItemsContinue()
{
    C *db = m_ctx.db;
    CDataGrid *g = grid();
    CProgressDialog *progress = m_copyProgress;
    if (progress)
        disconnect(progress, &CProgressDialog::showEventFinished, this,
                   &ItemCommands::copyItemsContinue);
    if (!db || !g)
        return;
    if (!db->recordsMayChange()) {
        if (progress) {
            progress->close();
            progress->deleteLater();
        }
        return;
    }
    const int first = db->doc.lines.size();
    CopyProgress sink(progress);
    const QList<int> sources = selectedPositions(*db, g, false);
    bool refused = false;
    for (int p : sources) {
        C::slinedata *source = db->doc.lines.at(p);
        auto *copy = new C::slinedata;
        db->construcDataLine(copy);
        db->copyDataLine(source, copy, &sink);
        // The copy is found by the search as its source is: its texts keep
        // their search forms.
        for (int i = 0; i < db->doc.docHeader.size(); ++i) {
            const C::sdtype &def = db->doc.docHeader.at(i);
            if (def.type == C::TypeString || def.type == C::TypeText)
                copy->setStringValueNoModified(
                    i, source->getStringValueNoModified(i, C::EntryTypes(def.type), def.id),
                    C::EntryTypes(def.type), def.id);
        }
        markAsCopy(*db, copy);
        copy->time = QDateTime::currentDateTimeUtc();
        copy->uid = 0;
        if (!db->doc.lines.append(copy)) {
            C::freeDataLine(copy);
            delete copy;
            refused = true;
            break;
        }
        db->modified = true;
        reloadThumbnails(*db, m_ctx.storage, db->doc.lines.size() - 1, false);
    }
    // The list refuses while formulas run; a refusal comes at the first
    // copy, as nothing in between lets them start.
    if (refused && db->doc.lines.size() == first) {
        if (progress) {
            progress->close();
            progress->deleteLater();
        }
        return;
    }
    db->OnChectDBToUStaticID();
    if (m_ctx.views)
        m_ctx.views->UpdateList(true, false, QString());
    if (m_ctx.tree)
        m_ctx.tree->updateMenu(db);
    if (cardViewVisible())
        m_ctx.list->updateThumbs(db);
    controlStatus();
    status(tr_("Item copied"));
    if (db->doc.lines.size() > first)
        selectItem(first);
    if (progress)
        progress->setValue(100);
    if (CItemPreview *pane = preview())
        pane->slotStatsRefresh();
    if (progress) {
        progress->close();
        progress->deleteLater();
    }
}

// ---- Delete -----------------------------------------------------------------

int ItemCommands::removeRecords(CDataFile &db, CStorage *storage, QList<int> positions,
                                QVector<CDataFile::slinedata *> *removed)
{
    // Refused while formulas run: their pass holds the records.
    if (!db.recordsMayChange())
        return 0;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [&db](int p) { return p < 0 || p >= db.doc.lines.size(); }),
                    positions.end());
    if (positions.isEmpty())
        return 0;
    QVector<C::slinedata *> kept;
    QVector<C::slinedata *> gone;
    kept.reserve(db.doc.lines.size() - positions.size());
    gone.reserve(positions.size());
    int next = 0;
    for (int p = 0; p < db.doc.lines.size(); ++p) {
        C::slinedata *record = db.doc.lines.at(p);
        if (next < positions.size() && positions.at(next) == p) {
            ++next;
            gone.append(record);
            continue;
        }
        kept.append(record);
    }
    // Nothing is freed, and no picture moves, unless the list let the
    // records go.
    if (!db.doc.lines.setRecords(kept))
        return 0;
    if (storage)
        storage->delImageIds(positions.toVector());
    db.recordsRemoved(positions.toVector());
    if (removed) {
        *removed += gone;
    } else {
        for (C::slinedata *record : qAsConst(gone)) {
            C::freeDataLine(record);
            delete record;
        }
    }
    return positions.size();
}

int ItemCommands::askDelete()
{
    const QString title = tr_("Question");
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected item?");
    bool doNotAsk = false;
    const int answer = m_ctx.ask
        ? m_ctx.ask(title, text, &doNotAsk)
        : CInfoDlgWin::showAskMessageBox(title, text, m_ctx.settings, m_ctx.owner, &doNotAsk);
    if (answer == 0)
        m_ctx.db->doc.props[AskKeys::deleteItem()] = doNotAsk ? AskKeys::skipAsk() : QString();
    return answer;
}

void ItemCommands::deleteItems()
{
    C *db = m_ctx.db;
    CDataGrid *g = grid();
    if (!db || !g || !g->selectionModel() || !g->selectionModel()->hasSelection())
        return;
    if (!db->recordsMayChange())
        return;
    if (db->doc.props[AskKeys::deleteItem()] != AskKeys::skipAsk() && askDelete() != 0) {
        if (CItemPreview *pane = preview())
            pane->forgetCurrentItem();
        return;
    }
    int lastRow = -1;
    QList<int> positions;
    for (int row : selectedRows(g)) {
        lastRow = row;
        int id = 0;
        const int p = g->recordIdOfRow(row, &id) ? db->getIndex(id) : -1;
        if (p >= 0 && p < db->doc.lines.size())
            positions.append(p);
    }
    if (CEntryDlg *dlg = madeEntryDialog())
        dlg->currentRecord = nullptr;
    if (CItemPreview *pane = preview())
        pane->forgetCurrentItem();
    QVector<C::slinedata *> removed;
    // None when the list refused them (formulas run): nothing was deleted.
    if (removeRecords(*db, m_ctx.storage, positions, &removed) == 0)
        return;
    // Nothing refers to the removed items any more; their values are freed
    // beside the GUI thread (the value blocks are guarded for that).
    std::function<void()> freeRemoved = [removed] {
        KN_HANDOVER_ACQUIRE(&removedRecordsHandOver);
        for (C::slinedata *record : removed) {
            C::freeDataLine(record);
            delete record;
        }
    };
    KN_HANDOVER_RELEASE(&removedRecordsHandOver);
    QThreadPool::globalInstance()->start(std::move(freeRemoved));
    // A formula sees its own item, its position and the item count; only
    // the items from the first removed position on have moved.
    const int firstMoved = positions.isEmpty()
        ? db->doc.lines.size()
        : *std::min_element(positions.cbegin(), positions.cend());
    {
        C::FormulaPass pass(db);
        // Gone before the pass's message, if any, comes up.
        PassProgress shown(m_ctx.settings && m_ctx.settings->prompts()
                               ? m_ctx.settings->prompts()->progress()
                               : nullptr,
                           tr_("Recalculating formulas..."), db->doc.lines.size() - firstMoved);
        int p = firstMoved;
        db->calcFormulas(
            [&](C::FormulaItem *item) {
                if (p >= db->doc.lines.size())
                    return false;
                item->ld = db->doc.lines.at(p);
                item->id = p++;
                return true;
            },
            nullptr, [&](int id) { shown.done(id - firstMoved + 1); });
    }
    // The deleted rows leave the selection: the refill would otherwise look
    // for each of them again, and the row that takes their place is
    // selected below.
    g->selectionModel()->clear();
    if (m_ctx.views) {
        // The record shown before may have moved to another position.
        m_ctx.views->setCurrentRecordIndex(-1);
        m_ctx.views->UpdateList(true, false, QString());
    }
    followFastEdit();
    if (m_ctx.tree)
        m_ctx.tree->updateMenu(db);
    // The cards are made again whenever they are shown.
    if (cardViewVisible())
        m_ctx.list->updateThumbs(db);
    status(tr_("Item deleted"));
    db->modified = true;
    if (CItemPreview *pane = preview()) {
        if (!db->doc.lines.isEmpty())
            pane->setPreviewHTML(QString(), QUrl());
        else
            pane->setDefaulText();
    }
    refreshStatistics();
    controlStatus();
    if (g->rowCount() > 0) {
        const int row = lastRow >= 0 && lastRow < g->rowCount() ? lastRow : g->rowCount() - 1;
        int id = 0;
        if (g->recordIdOfRow(row, &id))
            selectItem(db->getIndex(id), row);
    }
    if (CItemPreview *pane = preview())
        pane->forgetCurrentItem();
}
