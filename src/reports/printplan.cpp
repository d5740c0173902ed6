/*
 * Turns a report's page groups and its list of records into the sequence of printed pages. shapeOf
 * reduces each page to a PageShape (records per page, whether it shows record data, its blocks).
 * Walk steps through those shapes and hands out record positions one page at a time, and plan
 * collects the pages the walk yields. bindPage then applies one output page to the real page and
 * its block items before drawing. Record positions in OutputPage index the records vector rather
 * than holding record numbers.
 */
#include "printplan.h"

#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"

#include <algorithm>

namespace PrintPlan {

namespace {

// Copies of a page without a limit of records per page.
constexpr int printPlanUnlimited = 1000000;

} // namespace

Walk::Walk(QVector<QVector<PageShape>> groups, QVector<int> records)
    : m_groups(std::move(groups))
    , m_records(std::move(records))
{
}

// Each call yields one copy of the current page shape and repeats it while it takes records and
// its limit allows, then moves on to the next page and group. It returns false once every record
// has been taken or the groups run out, so no page follows the last record.
bool Walk::next(OutputPage *out)
{
    const int count = m_records.size();
    while (m_position < count && m_group < m_groups.size()) {
        const QVector<PageShape> &group = m_groups.at(m_group);
        if (m_page >= group.size()) {
            ++m_group;
            m_page = 0;
            m_copies = 0;
            m_more = true;
            continue;
        }
        const PageShape &shape = group.at(m_page);
        const int limit = shape.recordsPerPage == 0 ? printPlanUnlimited : shape.recordsPerPage;
        // A negative records-per-page skips the page entirely; a finished page (m_more false)
        // resets the copy count for the next one.
        if (limit < 0 || !m_more) {
            ++m_page;
            m_copies = 0;
            m_more = true;
            continue;
        }

        const int start = m_position;
        OutputPage page;
        page.group = m_group;
        page.page = m_page;
        page.record = m_position;
        page.pageNumber = m_pageNumber;
        // Example with five records and a page showing record data with two record blocks and no
        // limit: the first copy takes 0 for the page and 1 and 2 for its blocks. The second copy
        // takes 3 for the page and 4 for its first block, and its second block is left empty.
        // Position then equals the count, so the page is finished.
        if (shape.showsRecordData)
            ++m_position;
        // Plain blocks show the first record; record blocks take the next
        // records in block-number order (ties in item order), and draw
        // nothing once the records have run out.
        page.blocks.resize(shape.blocks.size());
        QVector<int> recordBlocks;
        for (int b = 0; b < shape.blocks.size(); ++b) {
            page.blocks[b].pageNumber = m_pageNumber;
            if (shape.blocks.at(b).recordBlock)
                recordBlocks.append(b);
        }
        std::stable_sort(recordBlocks.begin(), recordBlocks.end(), [&shape](int a, int b) {
            return shape.blocks.at(a).blockNumber < shape.blocks.at(b).blockNumber;
        });
        for (int b : qAsConst(recordBlocks)) {
            BlockBinding &binding = page.blocks[b];
            if (m_position < count) {
                binding.record = m_position++;
            } else {
                // An exhausted record block still gets the valid index 0, and bindPage copies
                // emptyMark into the block item's index.
                binding.record = 0;
                binding.emptyMark = -1;
            }
        }
        page.used = m_position;
        ++m_pageNumber;
        ++m_copies;
        // A copy that took no record is printed once only, so a page without record data never
        // repeats.
        m_more = m_position != start && m_copies < limit && m_position < count;
        *out = page;
        return true;
    }
    return false;
}

void Walk::stop()
{
    // Marks every record as taken, so the following call to next returns false.
    m_position = m_records.size();
}

QVector<OutputPage> plan(const QVector<QVector<PageShape>> &groups, const QVector<int> &records,
                         int stopAfter)
{
    QVector<OutputPage> pages;
    Walk walk(groups, records);
    OutputPage page;
    while (walk.next(&page)) {
        pages.append(page);
        // A stopAfter below 1 means no page limit.
        if (stopAfter >= 1 && pages.size() >= stopAfter)
            walk.stop();
    }
    return pages;
}

bool showsRecordData(const CREPage *page)
{
    return page
        && std::any_of(page->items.cbegin(), page->items.cend(), [](const CREPageItem *item) {
               const CREPageItem *c = item ? item->content : nullptr;
               return c
                   && (c->type == CREPageItem::TypeData || c->type == CREPageItem::TypeRecordImage
                       || c->type == CREPageItem::TypeBarcode);
           });
}

PageShape shapeOf(const CREPage *page)
{
    PageShape shape;
    if (!page)
        return shape;
    shape.recordsPerPage = page->recordsPerPage;
    shape.showsRecordData = showsRecordData(page);
    for (const CREPageItem *item : page->items) {
        const CREPageItem *c = item ? item->content : nullptr;
        if (!c || c->type != CREPageItem::TypeBlock)
            continue;
        // Blocks are listed in item order, the same order bindPage walks, so block indices match
        // between the two.
        shape.blocks.append({ c->blockNumber, showsRecordData(c->block) });
    }
    return shape;
}

QVector<QVector<PageShape>> shapeOf(const CReportPE *document)
{
    QVector<QVector<PageShape>> groups;
    if (!document)
        return groups;
    for (const QList<CREPage *> *group : document->pageGroups) {
        QVector<PageShape> pages;
        if (group) {
            for (const CREPage *page : *group)
                pages.append(shapeOf(page));
        }
        groups.append(pages);
    }
    return groups;
}

void bindPage(CREPage *page, const OutputPage &output, const QVector<int> &records)
{
    if (!page || records.isEmpty())
        return;
    // value() falls back to the first record when the planned position is out of range.
    page->recordIndex = records.value(output.record, records.first());
    page->pageNumber = output.pageNumber;
    page->prefillData();
    int b = 0;
    for (CREPageItem *item : qAsConst(page->items)) {
        CREPageItem *c = item ? item->content : nullptr;
        if (!c || c->type != CREPageItem::TypeBlock)
            continue;
        // Block items beyond the planned blocks keep whatever binding they had before.
        if (b >= output.blocks.size())
            break;
        const BlockBinding &binding = output.blocks.at(b++);
        c->recordIndex = records.value(binding.record, records.first());
        c->pageNumber = binding.pageNumber;
        c->index = binding.emptyMark;
    }
}

} // namespace PrintPlan
