/*
 * Exercises the report designer window through its page and block panel, its property grid and the
 * document model behind them. Each slot builds a fresh CReportCreatorWin with open(), then drives
 * it with clicks, scripted modal answers and a ScriptedPointer that the icon lists read for cursor
 * position and button state. It then checks the document's pages, blocks and items and the rows
 * the grid shows. Several slots write the document to a QDataStream and load it into a second
 * CReportPE to check that order and block links survive. initTestCase() has to run first, because
 * it opens the fixture, installs the pointer and keeps the database header. cleanup() deletes the
 * window, calls restoreDialogs() and puts the header back, so no slot sees another slot's state.
 */
#include "aweasomecombobox.h"
#include "aweasometablewidget.h"
#include "cdrawmode.h"
#include "ciconlist.h"
#include "cilitem.h"
#include "cpapersizedlg.h"
#include "cpropertieswidget.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "creportpepages.h"
#include "designerfixture.h"
#include "reportitems.h"

#include <QDataStream>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {

using C = CDataFile;

// Reports the position and left-button state held in its two fields. The test moves and presses it
// by assigning those fields, and the icon lists poll it after initTestCase() installs it.
struct ScriptedPointer : IconListPointer
{
    QPoint pos;
    bool down = false;
    QPoint globalPos() const override { return pos; }
    bool leftButtonDown() const override { return down; }
};

// Saves the document into a byte array. Both this function and loadInto() fix the stream version
// to Qt_4_6, so the load reads the same format that the save wrote.
QByteArray bytesOf(CReportPE &doc)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

// Returns whatever CReportPE::load() returns. The round-trip tests expect 0 for a document they
// have just saved.
int loadInto(CReportPE &doc, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    return doc.load(in);
}

// Collects the page names in list order, so a test can compare the whole order after a drag or a
// reload.
QStringList namesOf(const QList<CREPage *> &pages)
{
    QStringList names;
    for (const CREPage *page : pages)
        names << page->name;
    return names;
}

} // namespace

// Holds one designer window per slot. The fixture, the pointer and the saved header live for the
// whole run, while win, d and pe are replaced by each open().
class TestDesignerCommands : public QObject
{
    Q_OBJECT

private:
    DesignerFixture fx;
    ScriptedPointer pointer;
    // Owns the window. d and pe point into it and are left dangling after cleanup() resets it,
    // until the next open().
    std::unique_ptr<CReportCreatorWin> win;
    CReportCreator *d = nullptr;
    CReportPE *pe = nullptr;
    // Copy of the database's field header taken in initTestCase(). dataItemWithoutOfferableFields
    // replaces the header, and cleanup() writes this copy back.
    QVector<CDataFile::sdtype> header;

    // Starts a new report, names its file, and only then calls init() on the designer content.
    // With show false the window is never shown, which is enough for grid-only checks. Slots that
    // click tiles, drag, or measure column widths need show true so the widgets are exposed.
    void open(bool show = true)
    {
        win = std::make_unique<CReportCreatorWin>(fx.db.get(), fx.settings.get(), nullptr, 0);
        d = win->content();
        pe = d->m_pReportPE;
        pe->newReport();
        pe->fileName = QStringLiteral("report1.knr");
        d->init();
        if (show) {
            win->show();
            QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        }
    }

    CIconList *pages() const { return d->m_pPages->m_pPagesList; }
    CIconList *blocks() const { return d->m_pPages->m_pBlocksList; }
    // Dereferences the first page group, so it needs a document with at least one group. After
    // open() that group holds a single page.
    QList<CREPage *> &pageList() const { return *pe->pageGroups.first(); }
    CPropertiesWidget *grid() const { return d->m_pProperties_; }
    AweasomeTableWidget *table() const { return grid()->table(); }

    QStringList rowNames() const
    {
        QStringList names;
        for (CPWItem *row : grid()->rows())
            names << row->m_name;
        return names;
    }

    // The grid keeps its value editors in column 1. The result is null when that cell holds no
    // AweasomeComboBox.
    AweasomeComboBox *comboOf(int row) const
    {
        return qobject_cast<AweasomeComboBox *>(table()->cellWidget(row, 1));
    }

    // Selects exactly these holders of the current page, as a click does.
    void select(const QList<CREPageItem *> &holders)
    {
        // Clears the whole page first, so only the listed holders end up selected. The signal then
        // makes the grid rebuild its rows the way a real click would. An empty list leaves nothing
        // selected.
        pe->currentPage->unselectAll();
        for (CREPageItem *h : holders)
            h->selected = true;
        emit pe->selectionChanged();
    }

    // Adds a holder to the current page and returns its content item, not the holder. Callers
    // reach the holder again through content->holder.
    CREPageItem *addContent(int type, const QString &fieldId = QString(),
                            const QRectF &r = QRectF(100, 100, 150, 25))
    {
        CREPageItem *h = ReportItems::add(*pe->currentPage, type, r);
        h->content->fieldId = fieldId;
        return h->content;
    }

    // A block with a block item on the first page.
    CREPage *blockWithItem(CREPage *page = nullptr)
    {
        CREPage *block = pe->addBlock(QSizeF(200, 100), QStringLiteral("Stamp block"));
        ReportItems::add(*block, CREPageItem::TypeData, QRectF(0, 0, 100, 30))->content->fieldId
            = DesignerFixture::id(C::TypeString);
        CREPage *target = page ? page : pageList().first();
        CREPageItem *h
            = ReportItems::add(*target, CREPageItem::TypeBlock, QRectF(10, 10, 200, 100));
        h->content->block = block;
        h->content->fieldId = block->referenceKey();
        return block;
    }

    // Sets the pointer to the tile's global centre and presses it before the mouse events are
    // sent, so the panel's poll sees the button held. The pointer is released after the mouse
    // release. The final wait lets the poll finish handling the click before the test checks the
    // selection.
    void clickTile(CIconList *list, int index)
    {
        CILItem *tile = list->items().at(index);
        pointer.pos = tile->mapToGlobal(tile->rect().center());
        pointer.down = true;
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
        pointer.down = false;
        QTRY_VERIFY(!d->m_pPages->isPolling());
    }

    // Drags a tile through the panel's poll to the place of another.
    void dragTile(CIconList *list, int from, int to)
    {
        CILItem *tile = list->items().at(from);
        CILItem *target = list->items().at(to);
        pointer.pos = tile->mapToGlobal(tile->rect().center());
        pointer.down = true;
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        pointer.pos = target->mapToGlobal(QPoint(target->width() / 2, 5));
        QTRY_VERIFY(list->isDragging());
        QTRY_VERIFY(list->m_containers.first()->m_items.contains(nullptr));
        pointer.down = false;
        QTRY_VERIFY(!d->m_pPages->isPolling());
    }

    // Sends a block tile over the canvas, as a drag out of the list ends.
    void dropBlockTileOnCanvas(int index)
    {
        // Emits the drop signal directly, with the global point of (200, 200) in the document
        // view, instead of running a drag.
        CILItem *tile = blocks()->items().at(index);
        emit blocks()->itemDropped(tile, pe->mapToGlobal(QPoint(200, 200)));
    }

private slots:
    // Standard paths run in test mode, and CILItem pointers are registered as a metatype so
    // QSignalSpy can store them. The pointer installed here is removed again in cleanupTestCase().
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
        qRegisterMetaType<CILItem *>();
        IconListPointer::install(&pointer);
        CPaperSizeDlg::blinkPhaseMs = 1;
        header = fx.db->doc.docHeader;
    }
    void cleanupTestCase() { IconListPointer::install(nullptr); }
    void cleanup()
    {
        win.reset();
        CPropertiesWidget::restoreDialogs();
        fx.db->doc.docHeader = header;
    }

    // --- pages ---------------------------------------------------------------

    void lastPageCannotBeDeleted()
    {
        open();
        // With a single page, the delete button is disabled. OnDelPage() called directly still
        // keeps the page and opens no dialog.
        QVERIFY(pages()->getSelectedItem());
        QVERIFY(!d->m_pPages->m_pDelPage->isEnabled());
        ModalAnswers answers;
        d->OnDelPage();
        QCOMPARE(pageList().size(), 1);
        QVERIFY(answers.seen.isEmpty());
    }

    void addedPagesTakeTheFirstPagesSize()
    {
        open();
        // Each new page is numbered after the list size, giving "Pages 2" and then "Pages 3", and
        // takes the first page's 840 by 1188 size. The last added page becomes current and
        // selected, and deletion is enabled once there is more than one page.
        d->m_pPages->m_pAddPage->click();
        d->m_pPages->m_pAddPage->click();
        QCOMPARE(pageList().size(), 3);
        QCOMPARE(pageList().at(1)->name, QStringLiteral("Pages 2"));
        QCOMPARE(pageList().at(2)->name, QStringLiteral("Pages 3"));
        for (CREPage *page : pageList())
            QCOMPARE(QSizeF(page->width, page->height), QSizeF(840, 1188));
        QCOMPARE(pe->currentPage, pageList().at(2));
        QCOMPARE(pages()->getSelectedItem()->m_data, pageList().at(2));
        QVERIFY(d->m_pPages->m_pDelPage->isEnabled());
        QCOMPARE(pages()->items().size(), 3);
    }

    // The badge shows the records per page; the dialog keeps the page's size.
    void pagePropertiesSetRecordsPerPage()
    {
        open();
        // Checks the badge text before the dialog runs. After the answer it must read "5".
        QCOMPARE(pages()->items().first()->m_badge, QString(QChar(0x221E)));
        ModalAnswers answers;
        // The handler runs on the dialog window once it appears. Sequence entry 5 gives five
        // records per page, and the title becomes the page name and the tile title. The size is
        // not edited and must stay 840 by 1188.
        answers.add([](QWidget *w) {
            auto *dlg = w->findChild<CPaperSizeDlg *>();
            dlg->m_pPageSeq->setCurrentIndex(5);
            dlg->m_pTitleEdit->setText(QStringLiteral("Front"));
            ModalAnswers::click(w, QStringLiteral("Ok"));
        });
        d->m_pPages->m_pPageProp->click();
        CREPage *page = pageList().first();
        QCOMPARE(page->recordsPerPage, 5);
        QCOMPARE(page->name, QStringLiteral("Front"));
        QCOMPARE(QSizeF(page->width, page->height), QSizeF(840, 1188));
        QCOMPARE(pages()->items().first()->m_badge, QStringLiteral("5"));
        QCOMPARE(pages()->items().first()->m_title, QStringLiteral("Front"));
    }

    // A page tile dragged to another place reorders the document; a save and
    // load keep the order.
    void draggedPageTileReordersPages()
    {
        open();
        d->OnAddPage();
        d->OnAddPage();
        // Starting order: "Untitled", "Pages 2", "Pages 3". Dragging tile 2 onto tile 0 moves
        // "Pages 3" to the front and shifts the other two down by one.
        dragTile(pages(), 2, 0);
        QCOMPARE(namesOf(pageList()), QStringList({ "Pages 3", "Untitled", "Pages 2" }));
        CReportPE reader(fx.db.get(), fx.settings.get());
        QCOMPARE(loadInto(reader, bytesOf(*pe)), 0);
        QCOMPARE(namesOf(*reader.pageGroups.first()),
                 QStringList({ "Pages 3", "Untitled", "Pages 2" }));
    }

    void deletingAPageKeepsTheBlocks()
    {
        open();
        d->OnAddPage();
        CREPage *second = pageList().at(1);
        // The block item goes on the second page, which is the page that gets deleted.
        // updatePagesList() makes the tiles match the pages and blocks that were added directly.
        // The Yes answer deletes the page after exactly one question, but the block and its tile
        // stay.
        blockWithItem(second);
        d->updatePagesList();
        clickTile(pages(), 1);
        ModalAnswers answers;
        answers.answer(QStringLiteral("Yes"));
        d->m_pPages->m_pDelPage->click();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(
            answers.seen.first().contains(QStringLiteral("Do You want to delete selected item?")));
        QCOMPARE(pageList().size(), 1);
        QCOMPARE(pe->currentPage, pageList().first());
        QCOMPARE(pe->blocks.size(), 1);
        QCOMPARE(blocks()->items().size(), 1);
        // No keeps the page.
        d->OnAddPage();
        clickTile(pages(), 1);
        answers.answer(QStringLiteral("No"));
        d->OnDelPage();
        QCOMPARE(pageList().size(), 2);
    }

    // --- blocks ----------------------------------------------------------------

    void addBlock()
    {
        open();
        ModalAnswers answers;
        // Cancel on the block dialog adds no block.
        answers.answer(QStringLiteral("Cancel"));
        d->m_pPages->m_pAddBlock->click();
        QVERIFY(pe->blocks.isEmpty());
        answers.add([](QWidget *w) {
            w->findChild<CPaperSizeDlg *>()->m_pTitleEdit->setText(QStringLiteral("Header"));
            ModalAnswers::click(w, QStringLiteral("Ok"));
        });
        d->m_pPages->m_pAddBlock->click();
        // The new block is 3 by 2 units of 101.6, becomes the current page and the selected block
        // tile, and clears the page selection. With a block current, Page Properties is disabled
        // and Delete Block is enabled.
        QCOMPARE(pe->blocks.size(), 1);
        CREPage *block = pe->blocks.first();
        QCOMPARE(block->name, QStringLiteral("Header"));
        QCOMPARE(QSizeF(block->width, block->height), QSizeF(3 * 101.6, 2 * 101.6));
        QCOMPARE(pe->currentPage, block);
        QCOMPARE(blocks()->getSelectedItem()->m_data, block);
        QCOMPARE(pages()->getSelectedItem(), nullptr);
        QVERIFY(d->m_pPages->m_pDelBlock->isEnabled());
        QVERIFY(!d->m_pPages->m_pPageProp->isEnabled());
    }

    // A block tile dropped on a page adds an item showing the block; on a block
    // it adds nothing.
    void blockTileDroppedOnTheCanvas()
    {
        open();
        // The block holds one data item. Dropping its tile while the block itself is current must
        // leave that single item alone, so a block cannot hold itself.
        CREPage *block = pe->addBlock(QSizeF(200, 100), QStringLiteral("Block"));
        ReportItems::add(*block, CREPageItem::TypeData, QRectF(0, 0, 150, 40))->content->fieldId
            = DesignerFixture::id(C::TypeString);
        d->updatePagesList();
        clickTile(blocks(), 0);
        QCOMPARE(pe->currentPage, block);
        dropBlockTileOnCanvas(0);
        QCOMPARE(block->items.size(), 1);
        clickTile(pages(), 0);
        CREPage *page = pe->currentPage;
        QCOMPARE(page, pageList().first());
        // Dropped on the first page, the tile adds a block item keyed by the block's
        // referenceKey(). The item shares the block's thumbnail image pointer instead of holding
        // its own copy.
        dropBlockTileOnCanvas(0);
        QCOMPARE(page->items.size(), 1);
        CREPageItem *item = page->items.first()->content;
        QCOMPARE(item->type, int(CREPageItem::TypeBlock));
        QCOMPARE(item->fieldId, block->referenceKey());
        QVERIFY(item->blockThumb && item->blockThumb == block->thumbnail);
        const QImage before = *item->blockThumb;
        // Outside the canvas nothing is added.
        emit blocks()->itemDropped(blocks()->items().first(), pe->mapToGlobal(QPoint(-5, 10)));
        QCOMPARE(page->items.size(), 1);

        // The block edited, then another tile selected: its items show the
        // new picture.
        clickTile(blocks(), 0);
        ReportItems::add(*block, CREPageItem::TypeLabel, QRectF(0, 50, 200, 50))
            ->content->setText(QStringLiteral("NEW"));
        block->items.last()->content->font.setPointSize(30);
        clickTile(pages(), 0);
        QVERIFY(*item->blockThumb != before);
    }

    // Deleting a block takes its items from every page of every group.
    void deletingABlockRemovesItsItemsEverywhere()
    {
        open();
        // Builds a second page group by hand, holding a single page, so the deletion has to search
        // more than the first group.
        auto *second = new QList<CREPage *>;
        auto *other = new CREPage(&pe->drawStyle, fx.db.get());
        other->name = QStringLiteral("Other group");
        second->append(other);
        pe->pageGroups.append(second);
        d->OnAddPage();
        // The block to delete gets an item on page 0, and a second block kept gets one on page 1.
        // The loop then adds more references to the deleted block on page 1 and on the other
        // group's page.
        CREPage *block = blockWithItem(pageList().at(0));
        blockWithItem(pageList().at(1)); // a second block stays
        CREPage *kept = pe->blocks.last();
        for (CREPage *p : { pageList().at(1), other }) {
            CREPageItem *h
                = ReportItems::add(*p, CREPageItem::TypeBlock, QRectF(10, 150, 200, 100));
            h->content->block = block;
            h->content->fieldId = block->referenceKey();
        }
        d->updatePagesList();
        clickTile(pages(), 1);
        clickTile(blocks(), 0);
        ModalAnswers answers;
        answers.answer(QStringLiteral("Yes"));
        // After Yes, only the kept block remains and every reference to the deleted one is gone.
        // Page 0 ends with 0 items, page 1 with 1 (the kept block's item), and the other group's
        // page with 0. The first page becomes current and selected.
        d->m_pPages->m_pDelBlock->click();
        QCOMPARE(pe->blocks, QList<CREPage *> { kept });
        QCOMPARE(pe->currentPage, pageList().first());
        QCOMPARE(pages()->getSelectedItem()->m_data, pageList().first());
        for (CREPage *p : { pageList().at(0), pageList().at(1), other })
            for (CREPageItem *h : p->items)
                QCOMPARE(h->content->block, kept);
        QCOMPARE(pageList().at(0)->items.size(), 0);
        QCOMPARE(pageList().at(1)->items.size(), 1);
        QCOMPARE(other->items.size(), 0);
        // The document saves, loads and draws.
        CReportPE reader(fx.db.get(), fx.settings.get());
        QCOMPARE(loadInto(reader, bytesOf(*pe)), 0);
        QCOMPARE(reader.blocks.size(), 1);
        QImage image(200, 280, QImage::Format_ARGB32);
        QPainter painter(&image);
        CDrawMode mode;
        // Draws every page of every group into a 200 by 280 image, so any item still pointing at
        // the deleted block is reached.
        for (QList<CREPage *> *group : pe->pageGroups)
            for (CREPage *p : *group)
                p->draw(&painter, QRectF(0, 0, 200, 280), &mode, &pe->drawStyle, true, false);
    }

    // Blocks reordered in the list and saved: every item keeps its block.
    void reorderedBlocksKeepTheirItems()
    {
        open();
        CREPage *first = blockWithItem();
        first->name = QStringLiteral("First");
        CREPage *second = blockWithItem();
        second->name = QStringLiteral("Second");
        d->updatePagesList();
        // Drags the "Second" tile onto the "First" tile, which reverses the order of the block
        // list.
        dragTile(blocks(), 1, 0);
        QCOMPARE(namesOf(pe->blocks), QStringList({ "Second", "First" }));
        CReportPE reader(fx.db.get(), fx.settings.get());
        QCOMPARE(loadInto(reader, bytesOf(*pe)), 0);
        QCOMPARE(namesOf(reader.blocks), QStringList({ "Second", "First" }));
        // Items on the reloaded first page keep their creation order. The first item was made for
        // "First" and must still name it, even though that block is now second, so each item's
        // link follows its block and not the block's position.
        const QList<CREPageItem *> items(reader.pageGroups.first()->first()->items.begin(),
                                         reader.pageGroups.first()->first()->items.end());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->content->block->name, QStringLiteral("First"));
        QCOMPARE(items.at(1)->content->block->name, QStringLiteral("Second"));
    }

    // --- item properties ---------------------------------------------------

    void rowsForTheSelection_data()
    {
        // rows holds the grid's row names, in order, for one item kind. general is the set of five
        // rows several kinds share.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<QStringList>("rows");
        const QStringList general { "Color", "Font", "Alignement", "Frame", "Frame Color" };
        QTest::newRow("data field") << 5 << "f3" << false << (general + QStringList { "Field" });
        QTest::newRow("title label") << 6 << "f3" << true << general;
        QTest::newRow("variable") << 6 << "#date" << true << general;
        // Free text puts a Text row first and drops Alignement. An "#image" item shows no rows at
        // all.
        QTest::newRow("free text")
            << 6 << "#text" << false
            << QStringList { "Text", "Color", "Font", "Frame", "Frame Color" };
        QTest::newRow("image") << 2 << "#image" << false << QStringList();
        QTest::newRow("record image")
            << 7 << "f6" << false << QStringList { "Image #", "Alignement", "Fit to" };
        QTest::newRow("all record images")
            << 9 << "f11" << false << QStringList { "Alignement", "Image #" };
        QTest::newRow("barcode") << 10 << "f3" << false
                                 << QStringList { "Field", "Bar code", "Text", "Color",
                                                  "Alignement" };
    }

    void rowsForTheSelection()
    {
        QFETCH(int, type);
        QFETCH(QString, fieldId);
        QFETCH(bool, variable);
        QFETCH(QStringList, rows);
        open(false);
        CREPageItem *c = addContent(type, fieldId);
        // isVariable is set before the selection because the grid builds its rows when the
        // selection changes.
        c->isVariable = variable;
        select({ c->holder });
        QCOMPARE(rowNames(), rows);
        // Every table row must carry a name, so the row count equals the number of names.
        QCOMPARE(table()->rowCount(), rows.size());
    }

    // The grid's name column shows each name whole in the designer as it
    // opens (its text against the table's font, less the cell's margins).
    void propertyNamesShowWhole_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fieldId");
        QTest::newRow("data field") << 5 << "f3";
        QTest::newRow("record image") << 7 << "f6";
        QTest::newRow("barcode") << 10 << "f3";
    }

    void propertyNamesShowWhole()
    {
        QFETCH(int, type);
        QFETCH(QString, fieldId);
        open();
        select({ addContent(type, fieldId)->holder });
        QVERIFY(table()->rowCount() > 0);
        // The cell's margin on both sides. A focus-frame margin of 2, for example, gives 2 * (2 +
        // 1) = 6 px added to each name's text width.
        const int margin
            = 2 * (table()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table()) + 1);
        for (int r = 0; r < table()->rowCount(); ++r) {
            const QString name = table()->item(r, 0)->text();
            const int need = table()->fontMetrics().horizontalAdvance(name) + margin;
            QVERIFY2(table()->columnWidth(0) >= need,
                     qPrintable(QStringLiteral("%1 needs %2, has %3")
                                    .arg(name)
                                    .arg(need)
                                    .arg(table()->columnWidth(0))));
        }
        // The values keep the rest of the grid.
        QVERIFY(table()->columnWidth(1) >= table()->width() / 3);
    }

    // Nothing, two items or a holder without content: nothing is written.
    void selectionsWithoutRows()
    {
        open(false);
        CREPageItem *a = addContent(CREPageItem::TypeData, "f3");
        CREPageItem *b = addContent(CREPageItem::TypeData, "f4", QRectF(300, 300, 150, 25));
        // An empty selection and a selection of two items both give zero rows. The following
        // dataChanged must then write nothing into a.
        select({});
        QCOMPARE(table()->rowCount(), 0);
        select({ a->holder, b->holder });
        QCOMPARE(table()->rowCount(), 0);
        emit grid()->dataChanged();
        QCOMPARE(a->fieldId, QStringLiteral("f3"));

        select({ a->holder });
        QCOMPARE(rowNames().size(), 6);
        // A type-0 holder added to the page has no content item. Selecting it keeps the 6 rows
        // from the previous selection of a.
        CREPageItem *empty = ReportItems::add(*pe->currentPage, 0, QRectF(500, 500, 50, 50));
        select({ empty });
        QCOMPARE(rowNames().size(), 6);
        // Changing the Color row and emitting dataChanged must not reach a, whose color stays
        // black, because the selected holder has no content.
        grid()->rows().at(0)->m_color = Qt::red;
        emit grid()->dataChanged();
        QCOMPARE(a->color, QColor(Qt::black));
    }

    // A record image's index past the list shows "1" and stays until a pick.
    void recordImageIndexStaysUntilPicked()
    {
        open(false);
        CREPageItem *c = addContent(CREPageItem::TypeRecordImage, "f6");
        // An index of 29, past the image list, is shown as "1". Writing the Fit to row at row 2
        // must not replace the stored index. Only picking an entry in the Image # row at row 0
        // changes it.
        c->index = 29;
        select({ c->holder });
        QCOMPARE(comboOf(0)->currentText(), QStringLiteral("1"));
        comboOf(2)->setCurrentIndex(0); // Fit to: None
        QCOMPARE(c->fitMode, 0);
        QCOMPARE(c->index, 29);
        comboOf(0)->setCurrentIndex(3);
        QCOMPARE(c->index, 3);
    }

    // moved is the position, in block-number order, of the block that gets selected. entry is the
    // 1-based combo entry chosen. numbers are the expected numbers of byNumber afterwards. For
    // "first to last", block 0 goes to 2 and the others shift up, giving {2, 0, 1}.
    void blockOrder_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QVector<int>>("numbers");
        QTest::newRow("first to last") << 0 << 3 << QVector<int> { 2, 0, 1 };
        QTest::newRow("last to first") << 2 << 1 << QVector<int> { 1, 2, 0 };
        QTest::newRow("middle to first") << 1 << 1 << QVector<int> { 1, 0, 2 };
        QTest::newRow("first to middle") << 0 << 2 << QVector<int> { 1, 0, 2 };
    }

    // Selecting a block renumbers the page's blocks; choosing entry k moves
    // it to k - 1.
    void blockOrder()
    {
        QFETCH(int, moved);
        QFETCH(int, entry);
        QFETCH(QVector<int>, numbers);
        open(false);
        QList<CREPageItem *> items;
        // The stored numbers 5, 2, 2 sort to 2, 2, 5. The two equal numbers keep their item order
        // here, so items 1 and 2 become 0 and 1, and item 0 becomes 2.
        const int stored[] = { 5, 2, 2 }; // renumbered 2, 0, 1
        for (int i = 0; i < 3; ++i) {
            CREPageItem *c
                = addContent(CREPageItem::TypeBlock, QString(), QRectF(10, 10 + 120 * i, 100, 100));
            c->blockNumber = stored[i];
            items << c;
        }
        // Put the blocks in the order 0, 1, 2 of the table first.
        const QList<CREPageItem *> byNumber { items.at(1), items.at(2), items.at(0) };
        select({ byNumber.at(moved)->holder });
        QCOMPARE(items.at(0)->blockNumber, 2);
        QCOMPARE(items.at(1)->blockNumber, 0);
        QCOMPARE(items.at(2)->blockNumber, 1);
        QCOMPARE(comboOf(0)->count(), 3);
        QCOMPARE(comboOf(0)->currentIndex(), moved);
        // The combo's entries are numbered from 1, so entry k is index k - 1.
        comboOf(0)->setCurrentIndex(entry - 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(byNumber.at(i)->blockNumber, numbers.at(i));
    }

    // Another field chosen in the Field row: the item keeps its type, takes
    // the field's title, and the rows are rebuilt once the combo box has
    // returned.
    void rebindingADataField()
    {
        open(false);
        CREPageItem *c = addContent(CREPageItem::TypeData, "f3");
        c->setText(QStringLiteral("F3"));
        select({ c->holder });
        // Row 5 is the Field row: the five general rows come first. F4 is looked up by its title,
        // because the combo lists field titles.
        AweasomeComboBox *fieldBox = comboOf(5);
        QPointer<CPWItem> oldRow = grid()->rows().at(5);
        const int notes = fieldBox->findText(QStringLiteral("F4"));
        QVERIFY(notes >= 0);
        fieldBox->setCurrentIndex(notes);
        QCOMPARE(c->fieldId, QStringLiteral("f4"));
        QCOMPARE(c->text, QStringLiteral("F4"));
        QCOMPARE(c->type, int(CREPageItem::TypeData));
        // The grid must not rebuild its rows while the combo box is still emitting, which would
        // delete that combo box. The old row therefore survives this call and goes away only once
        // the event loop runs.
        QVERIFY(!oldRow.isNull()); // not under the combo box's own signal
        QTRY_VERIFY(oldRow.isNull());
        QCOMPARE(comboOf(5)->currentText(), QStringLiteral("F4"));
        // Rating is offered for data items; Authors is not.
        QVERIFY(comboOf(5)->findText(QStringLiteral("F10")) >= 0);
        QCOMPARE(comboOf(5)->findText(QStringLiteral("F13")), -1);
    }

    void conversions_data()
    {
        // offset is added to n, the number of offered data fields, to form the choice. Choices n
        // to n + 3 turn the item into the special labels. n + 4 and anything below n (n - 100)
        // leave the data item as it was. result packs type, fieldId, text, alignment, and the
        // flags v for variable and f for free text.
        QTest::addColumn<int>("offset"); // a - n
        QTest::addColumn<QString>("result"); // type|fieldId|text|alignment|flags
        QTest::newRow("free text") << 0 << "6|#text|F3|0|-f";
        QTest::newRow("page number") << 1 << "6|#pagenumber|PAGE #|0|v-";
        QTest::newRow("date") << 2 << "6|#date|DATE|0|v-";
        QTest::newRow("database name") << 3 << "6|#dbname|DB NAME|0|v-";
        QTest::newRow("past the end") << 4 << "5|f3|F3|4|--";
        QTest::newRow("no change") << -100 << "5|f3|F3|4|--";
    }

    void conversions()
    {
        QFETCH(int, offset);
        QFETCH(QString, result);
        open(false);
        CREPageItem *c = addContent(CREPageItem::TypeData, "f3");
        c->setText(QStringLiteral("F3"));
        c->alignment = 4;
        select({ c->holder });
        const int n = d->m_dataFields.size();
        // Writes the choice straight into the Field row and calls the converter for row 5, without
        // going through the combo box.
        grid()->rows().at(5)->m_choice = n + offset;
        bool changed = false;
        d->itemConverter(c, grid(), 5, &changed);
        const QString flags = QString(c->isVariable ? "v" : "-") + (c->isFreeText ? "f" : "-");
        // .arg(fieldId, text) fills %2 and %3, the lowest markers left after %1. A converted item
        // reads alignment 0 where it started at 4.
        QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(c->type)
                     .arg(c->fieldId, c->text)
                     .arg(c->alignment)
                     .arg(flags),
                 result);
        // changed must be set exactly when the field binding moved away from "f3".
        QCOMPARE(changed, c->fieldId != QStringLiteral("f3"));
    }

    // Items bound to fields the lists do not offer keep their binding when
    // anything else is changed.
    void bindingsTheListsDoNotOffer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fieldId");
        // colourRow is the Color row's index for the kind: 0 for a data item, and 3 for a barcode,
        // after Field, Bar code and Text.
        QTest::addColumn<int>("colourRow");
        QTest::newRow("data item on Authors") << 5 << "f13" << 0;
        QTest::newRow("data item on a lost field") << 5 << "gone" << 0;
        QTest::newRow("barcode on Authors") << 10 << "f13" << 3;
        QTest::newRow("barcode on Rating") << 10 << "f10" << 3;
    }

    void bindingsTheListsDoNotOffer()
    {
        QFETCH(int, type);
        QFETCH(QString, fieldId);
        QFETCH(int, colourRow);
        open(false);
        CREPageItem *c = addContent(type, fieldId);
        select({ c->holder });
        // Replaces the colour dialog so the click returns (200, 0, 0) without opening anything.
        // cleanup() calls restoreDialogs() afterwards.
        CPropertiesWidget::chooseColour = [](CAppSettings *, QColor &colour) {
            colour = QColor(200, 0, 0);
            return true;
        };
        QTest::mouseClick(table()->cellWidget(colourRow, 1), Qt::LeftButton);
        // The colour must be written, while the field binding and the type, which the lists cannot
        // show, stay as they were.
        QCOMPARE(c->color, QColor(200, 0, 0));
        QCOMPARE(c->fieldId, fieldId);
        QCOMPARE(c->type, type);
    }

    void dataItemWithoutOfferableFields()
    {
        // Only fields the data-field list leaves out: None and Image List.
        fx.db->doc.docHeader = { header.at(C::TypeNone), header.at(C::TypeImageList) };
        open(false);
        QVERIFY(d->m_dataFields.isEmpty());
        CREPageItem *c = addContent(CREPageItem::TypeData, "f3");
        select({ c->holder });
        QCOMPARE(comboOf(5)->count(), 0);
        // With the Field combo empty, writing the Alignement row must not rebind or convert the
        // item. The check after the write reads alignment 4, type data and field "f3".
        comboOf(2)->setCurrentIndex(1);
        QCOMPARE(c->alignment, 4);
        QCOMPARE(c->type, int(CREPageItem::TypeData));
        QCOMPARE(c->fieldId, QStringLiteral("f3"));
    }

    void barcodeRows()
    {
        open(false);
        CREPageItem *c = addContent(CREPageItem::TypeBarcode, "f3");
        select({ c->holder });
        // For a barcode, row 0 is the source combo. Its first entry, "some text", stands for no
        // field.
        AweasomeComboBox *source = comboOf(0);
        QCOMPARE(source->currentText(), QStringLiteral("F3"));
        QCOMPARE(source->itemText(0), QStringLiteral("some text"));
        QCOMPARE(source->findText(QStringLiteral("F10")), -1); // Rating
        QCOMPARE(source->findText(QStringLiteral("F13")), -1); // Authors
        QCOMPARE(comboOf(1)->count(), 11);
        // Eleven barcode kinds are offered, and the entry index is stored as barcodeKind. Choosing
        // "some text" clears the field binding, and the text typed into row 2 becomes the item's
        // text.
        comboOf(1)->setCurrentIndex(5);
        QCOMPARE(c->barcodeKind, 5);
        QCOMPARE(c->fieldId, QStringLiteral("f3"));
        source->setCurrentIndex(0);
        QCOMPARE(c->fieldId, QString());
        table()->item(2, 1)->setText(QStringLiteral("4006381333931"));
        QCOMPARE(c->text, QStringLiteral("4006381333931"));
    }

    // An alignment of 0 stays until its own row is picked.
    void alignmentZeroSurvivesWriteBacks()
    {
        open(false);
        CREPageItem *c = addContent(CREPageItem::TypeLabel, "#date");
        c->isVariable = true;
        c->alignment = 0;
        select({ c->holder });
        // Alignment 0 shows as "Left". Writing the Frame row at row 3 must leave alignment at 0
        // rather than rewrite it from the combo. Only a choice in row 2 changes it.
        QCOMPARE(comboOf(2)->currentText(), QStringLiteral("Left"));
        comboOf(3)->setCurrentIndex(1); // Frame: Solid
        QCOMPARE(c->frameStyle, 1);
        QCOMPARE(c->alignment, 0);
        comboOf(2)->setCurrentIndex(2);
        QCOMPARE(c->alignment, 2);
    }

    // The text-style dialog shows a free-text label's own text.
    void fontSampleOfAFreeTextLabel()
    {
        open(false);
        CREPageItem *c = addContent(CREPageItem::TypeLabel, "#text");
        c->isFreeText = true;
        c->setText(QStringLiteral("Penny Black"));
        select({ c->holder });
        QString sample;
        // The font hook records the sample text it receives and returns point size 33. cleanup()
        // calls restoreDialogs() afterwards.
        CPropertiesWidget::chooseFont
            = [&](CDataFile *, CAppSettings *, QWidget *, QFont &font, const QString &text) {
                  sample = text;
                  font.setPointSize(33);
                  return true;
              };
        // For a free-text label, Font is row 2, after Text and Color. The item's own text is
        // passed as the sample, and the text is not altered by the font change.
        QTest::mouseClick(table()->cellWidget(2, 1), Qt::LeftButton);
        QCOMPARE(sample, QStringLiteral("Penny Black"));
        QCOMPARE(c->font.pointSize(), 33);
        QCOMPARE(c->text, QStringLiteral("Penny Black"));
        // Another kind of item: "Text".
        CREPageItem *data = addContent(CREPageItem::TypeData, "f3", QRectF(300, 300, 100, 25));
        select({ data->holder });
        // For a data item, Font is row 1, and the sample passed is the word "Text".
        QTest::mouseClick(table()->cellWidget(1, 1), Qt::LeftButton);
        QCOMPARE(sample, QStringLiteral("Text"));
    }
};

QTEST_MAIN(TestDesignerCommands)
#include "tst_designercommands.moc"
