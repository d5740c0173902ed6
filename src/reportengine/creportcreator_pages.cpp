// The designer's page and block commands: the two lists, their order, adding,
// deleting and sizing pages and blocks, and blocks dropped onto a page.

#include "creportcreator.h"

#include "ciconlist.h"
#include "cilitem.h"
#include "cinfodlgwin.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "creportpepages.h"
#include "statictranslate.h"

#include <QLineEdit>

namespace {

// 101.6 layout units per inch, used to turn sizes into inches for the size dialog and back. For
// example, an 840-unit width shows as 840 / 101.6 = 8.27.
constexpr double unitsPerInch = 4 * 25.4;

// A page with 0 records per page shows the infinity sign; any other count shows as its number, so
// 3 shows "3".
QString badgeOf(const CREPage *page)
{
    return page->recordsPerPage == 0 ? QString(QChar(0x221E))
                                     : QString::number(page->recordsPerPage);
}

// Matches a page item whose content is a block item for this block, found either by pointer or by
// the block's reference key.
bool isBlockItemOf(const CREPageItem *holder, const CREPage *block)
{
    const CREPageItem *c = holder->content;
    return c && c->type == CREPageItem::TypeBlock
        && (c->block == block || c->fieldId == block->referenceKey());
}

} // namespace

// The first page group, or null when there is none; every caller has to check.
QList<CREPage *> *CReportCreator::pageList() const
{
    return m_pReportPE->pageGroups.isEmpty() ? nullptr : m_pReportPE->pageGroups.first();
}

// Rebuilds both lists from the document, so the previous selection is lost and callers reselect
// afterwards. A page tile gets its page both as the addItem data and as m_data; a block tile has
// only m_data set.
void CReportCreator::updatePagesList()
{
    CIconList *pages = m_pPages->m_pPagesList;
    CIconList *blocks = m_pPages->m_pBlocksList;
    pages->clear();
    blocks->clear();
    if (QList<CREPage *> *list = pageList())
        for (CREPage *page : qAsConst(*list)) {
            CILItem *tile = pages->addItem(page->name, 0, page);
            tile->m_data = page;
            tile->m_badge = badgeOf(page);
        }
    for (CREPage *block : qAsConst(m_pReportPE->blocks)) {
        CILItem *tile = blocks->addItem(block->name, 0, nullptr);
        tile->m_data = block;
    }
    pages->update();
    blocks->update();
}

// Selects the clicked page or block in both lists and, if it differs from the one shown, switches
// the editor to it. Picking the one already shown only refreshes the command states.
void CReportCreator::OnPageSelected(CILItem *item)
{
    if (!item || !item->m_data)
        return;
    auto *page = static_cast<CREPage *>(item->m_data);
    m_pPages->m_pPagesList->setCurrentItemByPData(page, true);
    m_pPages->m_pBlocksList->setCurrentItemByPData(page, true);
    CREPage *current = m_pReportPE->currentPage;
    if (page != current) {
        if (current) {
            // Refreshes the thumbnail of the page or block being left. When it is a block, every
            // block item on the pages that refers to it takes the new picture.
            current->generateThumbnail(false);
            // Leaving a block: its items on the pages show the new picture.
            if (m_pReportPE->blocks.contains(current))
                if (QList<CREPage *> *list = pageList())
                    for (CREPage *p : qAsConst(*list))
                        for (CREPageItem *holder : qAsConst(p->items))
                            if (isBlockItemOf(holder, current))
                                holder->content->blockThumb = current->thumbnail;
        }
        m_pReportPE->currentPage = page;
        m_pReportPE->updateView();
        // The grid shows the selection of the page now shown.
        OnPageSelectionChanged();
    }
    updateStates();
}

// A list's tiles become the new order only when they stand for exactly the
// pages or blocks of the document.
static void takeOrder(QList<CREPage *> &target, const QList<CREPage *> &order)
{
    // Rejects any mismatch. For example, two tiles for three pages, or a tile whose page is not in
    // the target, leaves the order untouched.
    if (order.size() != target.size())
        return;
    for (CREPage *page : order)
        if (!target.contains(page))
            return;
    target = order;
}

void CReportCreator::setPageOrderFromPagesList()
{
    QList<CREPage *> *list = pageList();
    if (!list)
        return;
    QList<CREPage *> order;
    for (CILItem *tile : m_pPages->m_pPagesList->items())
        order << static_cast<CREPage *>(tile->m_data);
    takeOrder(*list, order);
}

// Works like setPageOrderFromPagesList but reads each tile's m_page. takeOrder refuses the result
// if any of those is not one of the document's pages.
void CReportCreator::OnListDrop()
{
    QList<CREPage *> *list = pageList();
    if (!list)
        return;
    QList<CREPage *> order;
    for (CILItem *tile : m_pPages->m_pPagesList->items())
        order << tile->m_page;
    takeOrder(*list, order);
}

void CReportCreator::setBlockOrderFromBlocksList()
{
    QList<CREPage *> order;
    for (CILItem *tile : m_pPages->m_pBlocksList->items())
        order << static_cast<CREPage *>(tile->m_data);
    takeOrder(m_pReportPE->blocks, order);
}

void CReportCreator::OnBlockDrop()
{
    setBlockOrderFromBlocksList();
}

// A new page copies the size of the first page, or is 840 × 1188 when there is no page. It is
// named after the count, so with two pages it becomes "Pages 3". It is then selected and shown,
// and the block list's selection is cleared.
void CReportCreator::OnAddPage()
{
    QList<CREPage *> *list = pageList();
    QSizeF size(840, 1188);
    if (list && !list->isEmpty())
        size = QSizeF(list->first()->width, list->first()->height);
    const int count = list ? list->size() : 0;
    CREPage *page
        = m_pReportPE->addPage(size, tr_("Pages") + QLatin1Char(' ') + QString::number(count + 1));
    updatePagesList();
    m_pPages->m_pBlocksList->clearSel();
    m_pPages->m_pPagesList->setCurrentItemByPData(page, true);
    m_pReportPE->currentPage = page;
    m_pReportPE->updateView();
    OnPageSelectionChanged();
}

// True only when the question box returns 0.
bool CReportCreator::confirmDelete()
{
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected item?");
    return CInfoDlgWin::showAskMessageBox(tr_("Question"), text, m_settings, this, nullptr, false)
        == 0;
}

// Syncs the page order with the dragged tiles first. The last remaining page cannot be deleted.
void CReportCreator::OnDelPage()
{
    setPageOrderFromPagesList();
    QList<CREPage *> *list = pageList();
    CILItem *tile = m_pPages->m_pPagesList->getSelectedItem();
    if (!list || list->size() < 2 || !tile)
        return;
    auto *page = static_cast<CREPage *>(tile->m_data);
    if (!list->contains(page) || !confirmDelete())
        return;
    list->removeAll(page);
    // The view moves to the first page and the editor forgets the page before it is freed, so
    // nothing keeps showing or pointing at it.
    m_pReportPE->currentPage = list->first();
    updatePagesList();
    m_pPages->m_pPagesList->setCurrentItemByPData(m_pReportPE->currentPage, true);
    m_pReportPE->forgetPage(page);
    delete page;
    m_pReportPE->updateView();
    OnPageSelectionChanged();
}

// Runs the block-mode size dialog on a page or block; true after OK.
bool CReportCreator::runBlockSizeDialog(CREPage *page, bool withSequence, bool fill)
{
    // Fills the dialog in inches from page when fill is set. page is used only through fill or
    // withSequence, which is why OnAddBlock can pass null with both off. The results go into the
    // m_dialog fields only on OK; a cancel keeps the values from the previous run.
    auto *window = new CPaperSizeDlgWin(m_settings, this, true, -5);
    CPaperSizeDlg *dlg = window->content();
    if (fill) {
        dlg->m_pWidthEdit->setText(QString::number(page->width / unitsPerInch, 'f', 2));
        dlg->m_pHeightEdit->setText(QString::number(page->height / unitsPerInch, 'f', 2));
    }
    dlg->selPaperCombo();
    if (fill)
        dlg->m_pTitleEdit->setText(page->name);
    if (withSequence) {
        dlg->m_pageSeq = page->recordsPerPage;
        dlg->addSeqCombo();
    }
    window->exec();
    const bool ok = dlg->m_result == 0;
    if (ok) {
        m_dialogTitle = dlg->m_pTitleEdit->text();
        // Inches back to layout units: 8.27 becomes 840.2.
        m_dialogSize = QSizeF(dlg->m_width * unitsPerInch, dlg->m_height * unitsPerInch);
        m_dialogSequence = dlg->m_pageSeq;
    }
    delete window;
    return ok;
}

// Applies the dialog's title, size and records per page to the selected page. It re-zooms the
// editor and updates the tile's title and badge.
void CReportCreator::OnPageProp()
{
    setPageOrderFromPagesList();
    CILItem *tile = m_pPages->m_pPagesList->getSelectedItem();
    if (!tile)
        return;
    auto *page = static_cast<CREPage *>(tile->m_data);
    if (!runBlockSizeDialog(page, true, true))
        return;
    page->name = m_dialogTitle;
    page->setPageSize(m_dialogSize);
    page->recordsPerPage = m_dialogSequence;
    m_pReportPE->OnZoomNormal();
    tile->m_title = page->name;
    tile->m_badge = badgeOf(page);
    tile->update();
}

// The dialog opens empty. The new block is then selected and shown, and the page list's selection
// is cleared.
void CReportCreator::OnAddBlock()
{
    if (!runBlockSizeDialog(nullptr, false, false))
        return;
    CREPage *block = m_pReportPE->addBlock(m_dialogSize, m_dialogTitle);
    updatePagesList();
    m_pPages->m_pPagesList->clearSel();
    m_pPages->m_pBlocksList->setCurrentItemByPData(block, true);
    m_pReportPE->currentPage = block;
    m_pReportPE->updateView();
    OnPageSelectionChanged();
}

// Syncs the block order, confirms the deletion, then removes the block and every item that refers
// to it before freeing it. The view then moves to the first page, or to no page when there is
// none.
void CReportCreator::OnDelBlock()
{
    setBlockOrderFromBlocksList();
    CILItem *tile = m_pPages->m_pBlocksList->getSelectedItem();
    if (!tile)
        return;
    auto *block = static_cast<CREPage *>(tile->m_data);
    if (!m_pReportPE->blocks.contains(block) || !confirmDelete())
        return;
    // Its items go from every page of every group and from the other blocks,
    // so that nothing keeps pointing at the freed block.
    QList<QList<CREPage *> *> groups = m_pReportPE->pageGroups;
    QList<CREPage *> others = m_pReportPE->blocks;
    others.removeAll(block);
    groups.append(&others);
    for (QList<CREPage *> *group : qAsConst(groups))
        for (CREPage *page : qAsConst(*group)) {
            QList<CREPageItem *> doomed;
            for (CREPageItem *holder : qAsConst(page->items))
                if (isBlockItemOf(holder, block))
                    doomed << holder;
            if (doomed.isEmpty())
                continue;
            // The editor forgets the items before they are deleted.
            m_pReportPE->forgetItems(doomed);
            for (CREPageItem *holder : qAsConst(doomed)) {
                page->items.removeAll(holder);
                delete holder;
            }
        }
    m_pReportPE->blocks.removeAll(block);
    QList<CREPage *> *list = pageList();
    // The first page, or null when there are none, so the view never stays on the freed block.
    m_pReportPE->currentPage = list && !list->isEmpty() ? list->first() : nullptr;
    updatePagesList();
    m_pPages->m_pPagesList->setCurrentItemByPData(m_pReportPE->currentPage, true);
    m_pReportPE->forgetPage(block);
    delete block;
    m_pReportPE->updateView();
    OnPageSelectionChanged();
}

// Like OnPageProp, but blocks have no records-per-page setting, so only the title and size change.
void CReportCreator::OnBlockProp()
{
    setBlockOrderFromBlocksList();
    CILItem *tile = m_pPages->m_pBlocksList->getSelectedItem();
    if (!tile)
        return;
    auto *block = static_cast<CREPage *>(tile->m_data);
    if (!runBlockSizeDialog(block, false, true))
        return;
    block->name = m_dialogTitle;
    block->setPageSize(m_dialogSize);
    m_pReportPE->OnZoomNormal();
    tile->m_title = block->name;
    tile->update();
}

// pos is in global coordinates. The drop is refused outside the editor (the first column and row
// count as outside), when a block is current, since blocks cannot hold blocks, or when the dragged
// tile is not a block.
void CReportCreator::OnBlockItemDropped(CILItem *item, QPoint pos)
{
    if (!item)
        return;
    const QPoint local = m_pReportPE->mapFromGlobal(pos);
    if (local.x() < 1 || local.x() >= m_pReportPE->width() || local.y() < 1
        || local.y() >= m_pReportPE->height())
        return;
    CREPage *current = m_pReportPE->currentPage;
    if (!current || m_pReportPE->blocks.contains(current))
        return;
    auto *block = static_cast<CREPage *>(item->m_data);
    QList<CREPage *> *list = pageList();
    if ((list && list->contains(block)) || !m_pReportPE->blocks.contains(block))
        return;
    // The thumbnail is refreshed so the placed item shows the block as it is now.
    block->generateThumbnail(false);
    // The editor's own bounds decide whether the drop counts, but the item is placed in viewport
    // coordinates.
    CREPageItem *added
        = m_pReportPE->addBlockItem(block, m_pReportPE->viewport()->mapFromGlobal(pos));
    if (!added)
        return;
    // Storing the reference key lets isBlockItemOf find this item by key as well as by pointer.
    added->fieldId = block->referenceKey();
    added->blockThumb = block->thumbnail;
    m_pReportPE->viewport()->update();
}
