/*
 * Tests for PrintPlan, which turns groups of page shapes and a record list into a sequence of
 * output pages. Each output page has a group and page position, the record it starts at, a running
 * page number and a record for each of its blocks. plan() is checked through describe(), which
 * flattens each page into a string that is compared with the expected list. Walk is checked for
 * stop(), and showsRecordData() and shapeOf() are checked on pages built from holders with content
 * items. Only record positions matter to these tests, never record values.
 */
#include "crepage.h"
#include "crepageitem.h"
#include "printplan.h"

#include <QtTest>

using PrintPlan::BlockShape;
using PrintPlan::PageShape;
using Groups = QVector<QVector<PageShape>>;

// Lets the nested vector of page shapes serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Groups)

namespace {

// A page with showsRecordData set. In the rows below it prints once per record and takes a record
// of its own on each print.
PageShape dataPage(int perPage = 0, QVector<BlockShape> blocks = {})
{
    return { perPage, true, std::move(blocks) };
}

// A page with showsRecordData clear. It takes no record itself, so without record blocks it prints
// once, showing the record reached so far.
PageShape plainPage(int perPage = 0, QVector<BlockShape> blocks = {})
{
    return { perPage, false, std::move(blocks) };
}

// One output page as "group.page r<record> n<page number>", records
// counted from 1, then its blocks in item order: the record, or "-" for a
// block that draws nothing.
QString describe(const PrintPlan::OutputPage &page)
{
    QString text = QStringLiteral("%1.%2 r%3 n%4")
                       .arg(page.group)
                       .arg(page.page)
                       .arg(page.record + 1)
                       .arg(page.pageNumber);
    QStringList blocks;
    for (const PrintPlan::BlockBinding &block : page.blocks)
        blocks << (block.emptyMark < 0 ? QStringLiteral("-") : QString::number(block.record + 1));
    if (!blocks.isEmpty())
        text += QStringLiteral(" [") + blocks.join(QLatin1Char(',')) + QLatin1Char(']');
    return text;
}

// Values start at 100 so that they differ from their positions. describe() prints positions, so a
// plan that put values in record would show up as r101 and the like.
QVector<int> recordList(int count)
{
    QVector<int> records;
    for (int i = 0; i < count; ++i)
        records << 100 + i;
    return records;
}

} // namespace

// The page loop of report printing: which pages come out, for which
// records, and what their blocks show.
class TestPrintPlan : public QObject
{
    Q_OBJECT

private slots:
    void outputPages_data();
    void outputPages();
    void stopEndsAfterThePageInProgress();
    void recordDataOfAPage_data();
    void recordDataOfAPage();

};

void TestPrintPlan::outputPages_data()
{
    QTest::addColumn<Groups>("groups");
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("pages");

    // The number orders the record blocks, and the flag marks whether a block takes a record. The
    // plain block takes none.
    const BlockShape rb1 { 1, true }, rb2 { 2, true }, rb3 { 3, true }, rb0 { 0, true };
    const BlockShape plain { 0, false };

    QTest::newRow("one page per record")
        << Groups { { dataPage() } } << 5
        << QStringList { "0.0 r1 n1", "0.0 r2 n2", "0.0 r3 n3", "0.0 r4 n4", "0.0 r5 n5" };
    // dataPage(3) with 10 records prints r1 to r3, and then the plan ends with seven records
    // unprinted because the group has no further page.
    QTest::newRow("records per page 3, then stop")
        << Groups { { dataPage(3) } } << 10
        << QStringList { "0.0 r1 n1", "0.0 r2 n2", "0.0 r3 n3" };
    // The text page shows r1 without taking it, so the data page also starts at r1, and page
    // numbers run from 1 to 5 across both pages.
    QTest::newRow("text page once, then a page per record")
        << Groups { { plainPage(), dataPage() } } << 4
        << QStringList { "0.0 r1 n1", "0.1 r1 n2", "0.1 r2 n3", "0.1 r3 n4", "0.1 r4 n5" };
    // The plain page after the data page is not printed once every record has been taken.
    QTest::newRow("a labels page after the records ran out")
        << Groups { { dataPage(), plainPage() } } << 4
        << QStringList { "0.0 r1 n1", "0.0 r2 n2", "0.0 r3 n3", "0.0 r4 n4" };
    // Blocks numbered 2, 1, 3 in item order are filled 1, 2, 3.
    QTest::newRow("record blocks in block-number order")
        << Groups { { plainPage(0, { rb2, rb1, rb3 }) } } << 7
        << QStringList { "0.0 r1 n1 [2,1,3]", "0.0 r4 n2 [5,4,6]", "0.0 r7 n3 [-,7,-]" };
    // Each page takes one record for itself and one for each record block, and the blocks are
    // filled in number order. Page 1 is r1 with blocks 2 and 3. Page 2 starts at r4, where r5
    // fills block 0 and block 1 stays empty.
    QTest::newRow("a data item and two record blocks")
        << Groups { { dataPage(0, { rb0, rb1 }) } } << 5
        << QStringList { "0.0 r1 n1 [2,3]", "0.0 r4 n2 [5,-]" };
    // The block numbered 0 gets r1, and the two blocks numbered 1 get r2 and r3 in item order.
    QTest::newRow("equal block numbers keep item order")
        << Groups { { plainPage(0, { rb1, rb0, rb1 }) } } << 3
        << QStringList { "0.0 r1 n1 [2,1,3]" };
    // A records-per-page value of -1 suppresses both kinds of page.
    QTest::newRow("records per page -1 never printed")
        << Groups { { dataPage(-1), plainPage(-1) } } << 3 << QStringList();
    // The skipped page takes neither a record nor a page number, but the printed page keeps
    // position 1.
    QTest::newRow("a page of -1 skipped, the next printed")
        << Groups { { dataPage(-1), dataPage(2) } } << 3 << QStringList { "0.1 r1 n1", "0.1 r2 n2" };
    QTest::newRow("a plain block shows the first record")
        << Groups { { dataPage(0, { plain }) } } << 3
        << QStringList { "0.0 r1 n1 [1]", "0.0 r2 n2 [1]", "0.0 r3 n3 [1]" };
    // Only the record block takes records here: r1 and r2, one per page. The plain block shows r1
    // on both pages, and the per-page limit of 2 leaves r3 unprinted.
    QTest::newRow("plain and record blocks together")
        << Groups { { plainPage(2, { plain, rb0 }) } } << 3
        << QStringList { "0.0 r1 n1 [1,1]", "0.0 r2 n2 [1,2]" };
    // Group 1 starts at r3 and n3. Its plain page shows r3 without taking it, so its data page
    // also begins at r3.
    QTest::newRow("positions and numbers run across groups")
        << Groups { { dataPage(2) }, { plainPage(), dataPage() } } << 4
        << QStringList { "0.0 r1 n1", "0.0 r2 n2", "1.0 r3 n3", "1.1 r3 n4", "1.1 r4 n5" };
    // dataPage(1) takes r1. The plain page is still printed once, at r2, because records remain,
    // and r3 stays unprinted.
    QTest::newRow("records left over after the last page")
        << Groups { { dataPage(1), plainPage() } } << 3
        << QStringList { "0.0 r1 n1", "0.1 r2 n2" };
    QTest::newRow("no records, no page") << Groups { { dataPage(), plainPage() } } << 0
                                         << QStringList();
    QTest::newRow("no page groups") << Groups() << 3 << QStringList();
    // The empty group keeps its position, so the printed pages carry group 1.
    QTest::newRow("an empty group is passed over")
        << Groups { {}, { dataPage() } } << 2 << QStringList { "1.0 r1 n1", "1.0 r2 n2" };
}

void TestPrintPlan::outputPages()
{
    QFETCH(Groups, groups);
    QFETCH(int, records);
    QFETCH(QStringList, pages);

    const QVector<PrintPlan::OutputPage> plan = PrintPlan::plan(groups, recordList(records));
    QStringList described;
    for (const PrintPlan::OutputPage &page : plan) {
        described << describe(page);
        // Every block of a page carries the page's number; an empty one
        // points at the first record.
        for (const PrintPlan::BlockBinding &block : page.blocks) {
            QCOMPARE(block.pageNumber, page.pageNumber);
            if (block.emptyMark < 0)
                QCOMPARE(block.record, 0);
        }
    }
    QCOMPARE(described, pages);
}

void TestPrintPlan::stopEndsAfterThePageInProgress()
{
    const Groups groups { { dataPage() }, { plainPage() } };
    // With the extra argument 2, the plan ends after its second page, and that page reports used
    // as 2.
    const QVector<PrintPlan::OutputPage> plan = PrintPlan::plan(groups, recordList(10), 2);
    QCOMPARE(plan.size(), 2);
    QCOMPARE(plan.at(1).used, 2);

    // The walk itself: stop() after a page gives no further page, even a
    // page without record data.
    PrintPlan::Walk walk(groups, recordList(3));
    PrintPlan::OutputPage page;
    // Without stop() this walk would still owe two records and the plain page of group 1.
    QVERIFY(walk.next(&page));
    walk.stop();
    QVERIFY(!walk.next(&page));
}

// kinds: content types of the page's items; 0 is a holder without content.
void TestPrintPlan::recordDataOfAPage_data()
{
    QTest::addColumn<QVector<int>>("kinds");
    QTest::addColumn<bool>("shows");

    using T = CREPageItem;
    QTest::newRow("a label and a block") << QVector<int> { T::TypeLabel, T::TypeBlock } << false;
    QTest::newRow("one barcode") << QVector<int> { T::TypeBarcode } << true;
    QTest::newRow("a data field after a text") << QVector<int> { T::TypeText, T::TypeData } << true;
    QTest::newRow("a record image") << QVector<int> { T::TypeRecordImage } << true;
    QTest::newRow("all record images") << QVector<int> { T::TypeAllImages } << false;
    QTest::newRow("no items") << QVector<int>() << false;
    QTest::newRow("a holder without content") << QVector<int> { 0 } << false;
}

void TestPrintPlan::recordDataOfAPage()
{
    QFETCH(QVector<int>, kinds);
    QFETCH(bool, shows);

    // Page and items are built without parents. Each holder gets a content item of the given type,
    // or no content when the kind is 0.
    CREPage page(nullptr, nullptr);
    for (int kind : kinds) {
        auto *holder = new CREPageItem(nullptr);
        holder->type = CREPageItem::TypeHolder;
        if (kind) {
            holder->content = new CREPageItem(nullptr);
            holder->content->type = kind;
        }
        page.items.append(holder);
    }
    // In these rows a barcode, a data field or a record image makes a page show record data. A
    // label, a block or all images do not, and neither does an empty page or a holder without
    // content.
    QCOMPARE(PrintPlan::showsRecordData(&page), shows);
    // shapeOf() must carry the same answer in its flag, and a null page counts as showing no
    // record data.
    QCOMPARE(PrintPlan::shapeOf(&page).showsRecordData, shows);
    QVERIFY(!PrintPlan::showsRecordData(nullptr));
}

QTEST_MAIN(TestPrintPlan)
#include "tst_printplan.moc"
