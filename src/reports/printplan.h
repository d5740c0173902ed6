#pragma once

#include <QVector>

class CReportPE;
class CREPage;

// The page loop of report printing as data: which pages of a report are
// output, in which order, for which records, and what each block item of a
// page shows. Both the printer and the card list's record walk follow it.
namespace PrintPlan {

// A block item of a page, in the page's item order.
struct BlockShape
{
    int blockNumber = 0;
    // Its block page shows record data: it takes a record of its own.
    bool recordBlock = false;
};

// What the plan needs of one page.
struct PageShape
{
    int recordsPerPage = 0; // 0 no limit, below 0 never output
    bool showsRecordData = false;
    QVector<BlockShape> blocks;
};

// What one block item shows on an output page.
struct BlockBinding
{
    int record = 0; // a position in the record list
    int pageNumber = 1;
    int emptyMark = 0; // 0 draw, -1 draw nothing
    bool operator==(const BlockBinding &o) const
    {
        return record == o.record && pageNumber == o.pageNumber && emptyMark == o.emptyMark;
    }
};

// One output page.
struct OutputPage
{
    int group = 0;
    int page = 0; // index in its group
    int record = 0; // the page's position in the record list
    int pageNumber = 1; // counts every output page from 1
    QVector<BlockBinding> blocks; // in the page's item order
    int used = 0; // records taken so far, this page's included
};

// Walks the output pages of a report over records (record positions in
// print order). next() gives the pages one by one; stop() ends the walk
// after the page it gave last, as the report's Cancel does.
class Walk
{
public:
    Walk(QVector<QVector<PageShape>> groups, QVector<int> records);

    bool next(OutputPage *out);
    void stop();

private:
    QVector<QVector<PageShape>> m_groups;
    QVector<int> m_records;
    int m_group = 0;
    int m_page = 0;
    int m_copies = 0; // copies made of the current page
    bool m_more = true; // the current page may make another copy
    int m_position = 0;
    int m_pageNumber = 1;
};

// Every output page of a report; with stopAfter >= 1 the walk is stopped
// after that many pages.
QVector<OutputPage> plan(const QVector<QVector<PageShape>> &groups, const QVector<int> &records,
                         int stopAfter = -1);

// Whether a page shows record data: one of its items holds a data field, a
// record image or a barcode. False for a page without items, for none and
// for holders without content.
bool showsRecordData(const CREPage *page);

// The shape of a page and of every page group of a document.
PageShape shapeOf(const CREPage *page);
QVector<QVector<PageShape>> shapeOf(const CReportPE *document);

// Gives a page of the document its record, page number and block bindings
// and fills its items (CREPage::prefillData). records maps positions in the
// record list to record indexes of the database.
void bindPage(CREPage *page, const OutputPage &output, const QVector<int> &records);

} // namespace PrintPlan
