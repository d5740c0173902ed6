/*
 * Tests CIconList tile lists on their own and inside the CReportPEPages panel. Slots check the
 * click and drag threshold, reordering through a gap, drops outside the list, scroll height,
 * gliding, layout, painting, idle timers and clearing. A ScriptedPointer supplies the cursor, and
 * moveTo() and release() run one processItems() step each, so list-only slots advance the drag
 * step by step. Panel slots instead hold the pointer and wait for the panel's own poll. makeList()
 * builds a new host per slot, and cleanup() deletes it and resets the pointer so each slot starts
 * with the button up.
 */
#include "ciconlist.h"
#include "cilitem.h"
#include "creportpepages.h"
#include "reportfixtures.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The pointer the lists poll, moved and pressed by the test.
struct ScriptedPointer : IconListPointer
{
    // Global position and left-button state returned to the lists, set directly by the test.
    QPoint pos;
    bool down = false;
    QPoint globalPos() const override { return pos; }
    bool leftButtonDown() const override { return down; }
};

// Tile titles in current list order, used to compare orders after a drop.
QStringList titles(const CIconList &list)
{
    QStringList result;
    for (CILItem *item : list.items())
        result << item->m_title;
    return result;
}

// Counts timer events sent to a widget or any of its children.
struct TimerCounter : QObject
{
    QWidget *root = nullptr;
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            for (QObject *o = watched; o; o = o->parent())
                if (o == root) {
                    ++count;
                    break;
                }
        }
        return false;
    }
};

// Counts pixels whose red, green and blue each differ from colour by less than 40. For example,
// (30, 110, 190) matches (0, 93, 179), with differences of 30, 17 and 11.
int colourCount(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                && qAbs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

// Counts pixels darker than gray level 200 inside rect, including its right and bottom edges.
int inkIn(const QImage &image, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++n;
    return n;
}

} // namespace

class TestPageLists : public QObject
{
    Q_OBJECT

private:
    ReportFixture fx;
    ScriptedPointer pointer;
    std::unique_ptr<QWidget> host;
    CIconList *list = nullptr;
    QWidget *canvas = nullptr;

    // A list of five tiles "1" to "5" beside a stand-in for the canvas.
    void makeList(int tiles = 5, int listHeight = 308)
    {
        // The list sits at (10, 10), 100 px wide. The separate widget at (300, 10) gives a drop
        // target outside the list. Tile i gets the title i and the data i.
        host = std::make_unique<QWidget>();
        host->resize(600, 600);
        list = new CIconList(fx.db.get(), fx.settings.get(), host.get());
        list->setGeometry(10, 10, 100, listHeight);
        canvas = new QWidget(host.get());
        canvas->setGeometry(300, 10, 250, 400);
        for (int i = 1; i <= tiles; ++i)
            list->addItem(QString::number(i), i, nullptr);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }

    CILItem *tile(int i) const { return list->items().at(i); }

    QPoint centreOf(QWidget *w) const { return w->mapToGlobal(w->rect().center()); }

    // A press on the tile; the pointer stays down until release().
    void press(CILItem *item)
    {
        pointer.pos = centreOf(item);
        pointer.down = true;
        QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
        QTest::mouseRelease(item, Qt::LeftButton, {}, item->rect().center());
    }

    // One poll step. The host is passed to processItems(), which is also where the floating copy
    // is parented.
    void moveTo(const QPoint &global)
    {
        pointer.pos = global;
        list->processItems(host.get());
    }

    void release()
    {
        pointer.down = false;
        list->processItems(host.get());
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
        qRegisterMetaType<CILItem *>();
        IconListPointer::install(&pointer);
    }
    void cleanupTestCase() { IconListPointer::install(nullptr); }
    void cleanup()
    {
        host.reset();
        // A default ScriptedPointer is at the origin with the button up.
        pointer = ScriptedPointer();
    }

    // A press moved up to 10 pixels (Manhattan) is a click; one more drags.
    void dragStartsPastTenPixels_data()
    {
        // The distance is |x| + |y|. (6, -4) gives 10, which is still a click. (-6, 5) gives 11,
        // which starts a drag.
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("drags");
        QTest::newRow("10 across") << QPoint(10, 0) << false;
        QTest::newRow("6 + 4") << QPoint(6, -4) << false;
        QTest::newRow("11 down") << QPoint(0, 11) << true;
        QTest::newRow("6 + 5") << QPoint(-6, 5) << true;
    }

    void dragStartsPastTenPixels()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, drags);
        makeList();
        QSignalSpy selected(list, &CIconList::itemSelected);
        QSignalSpy ended(list, &CIconList::signalItemDrop);
        press(tile(1));
        moveTo(pointer.pos + move);
        QCOMPARE(list->isDragging(), drags);
        QCOMPARE(list->floatingCopy() != nullptr, drags);
        // A click emits only itemSelected. A drag emits only signalItemDrop, and the drop near the
        // start keeps the order. Either way the list is no longer busy after the release.
        release();
        QCOMPARE(selected.count(), drags ? 0 : 1);
        QCOMPARE(ended.count(), drags ? 1 : 0);
        QCOMPARE(titles(*list), QStringList({ "1", "2", "3", "4", "5" }));
        QVERIFY(!list->isBusy());
    }

    // A click selects its tile and leaves earlier selections to the owner.
    void clickKeepsEarlierSelections()
    {
        makeList();
        QSignalSpy selected(list, &CIconList::itemSelected);
        press(tile(0));
        release();
        press(tile(3));
        release();
        // Clicks add to the selection. Both tiles stay selected, and getSelectedItem() returns the
        // first selected tile, tile 0.
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(1).at(0).value<CILItem *>(), tile(3));
        QVERIFY(tile(0)->m_selected);
        QVERIFY(tile(3)->m_selected);
        QCOMPARE(list->getSelectedItem(), tile(0));
        // A click leaves the tile current; the owner then selects it alone.
        QCOMPARE(list->currentItem(), tile(3));
        // With each tile's data set to the tile itself, setCurrentItemByPData() can find tile 2
        // and select it alone.
        for (int i = 0; i < 5; ++i)
            tile(i)->m_data = tile(i);
        list->setCurrentItemByPData(tile(2), true);
        QCOMPARE(list->getSelectedItem(), tile(2));
        QVERIFY(!tile(0)->m_selected && !tile(3)->m_selected);
    }

    // Dragging the third tile over the first opens a gap there; the drop
    // takes the gap.
    void dragReordersTheList()
    {
        makeList();
        QSignalSpy dropped(list, &CIconList::itemDropped);
        QSignalSpy ended(list, &CIconList::signalItemDrop);
        CILItem *first = tile(0);
        CILItem *second = tile(1);
        CILItem *third = tile(2);
        const QPoint overFirst = centreOf(first);
        press(third);
        // Moving 20 px up passes the 10 px threshold and starts the drag.
        moveTo(pointer.pos + QPoint(0, -20));
        QVERIFY(list->isDragging());
        moveTo(overFirst);
        // Over the first tile the column still holds five entries, with the gap as null at index
        // 0. Tiles 1 and 2 are retargeted one place down, and tile 1 glides there.
        const QList<CILItem *> column = list->m_containers.first()->m_items;
        QCOMPARE(column.size(), 5);
        QCOMPARE(column.at(0), nullptr);
        QCOMPARE(first->targetPos(), CILContainer::placeOf(1));
        QCOMPARE(second->targetPos(), CILContainer::placeOf(2));
        QVERIFY(first->isGliding());
        // The floating copy follows the cursor in the host.
        const QPoint inHost = host->mapFromGlobal(overFirst);
        // The copy is centred on the cursor. Its top-left is the cursor's host position minus half
        // a tile in each direction.
        QCOMPARE(list->floatingCopy()->pos(),
                 inHost - QPoint(CILContainer::tileWidth / 2, CILContainer::tileHeight / 2));
        QCOMPARE(list->floatingCopy()->parentWidget(), host.get());
        release();
        // Release puts the dragged tile into the gap at once, while tile 1 reaches place 1 only by
        // gliding. A drop inside the list emits no itemDropped and clears both the current tile
        // and the floating copy.
        QCOMPARE(titles(*list), QStringList({ "3", "1", "2", "4", "5" }));
        QCOMPARE(third->pos(), CILContainer::placeOf(0));
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(list->currentItem(), nullptr);
        QCOMPARE(list->floatingCopy(), nullptr);
        QTRY_COMPARE(first->pos(), CILContainer::placeOf(1));
    }

    // A drop outside the list puts the tile back and hands out the position.
    void dropOutsideReturnsTheTile()
    {
        makeList();
        QStringList events;
        QPoint droppedAt;
        connect(list, &CIconList::itemDropped, this, [&](CILItem *item, QPoint pos) {
            events << QStringLiteral("dropped ") + item->m_title;
            droppedAt = pos;
        });
        connect(list, &CIconList::signalItemDrop, this, [&] { events << QStringLiteral("end"); });
        press(tile(1));
        moveTo(centreOf(tile(3)));
        // Moving from over tile 3 onto the canvas must close the gap opened on the way.
        const QPoint overCanvas = canvas->mapToGlobal(QPoint(120, 200));
        moveTo(overCanvas);
        QVERIFY(!list->m_containers.first()->m_items.contains(nullptr));
        release();
        // itemDropped carries the tile and the exact global release point, and comes before the
        // end signal. The tile is then returned to its place by gliding.
        QCOMPARE(events, QStringList({ "dropped 2", "end" }));
        QCOMPARE(droppedAt, overCanvas);
        QCOMPARE(titles(*list), QStringList({ "1", "2", "3", "4", "5" }));
        QVERIFY(!tile(1)->m_dragged);
        QTRY_COMPARE(tile(1)->pos(), CILContainer::placeOf(1));
    }

    void contentHeight_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("none") << 0 << 300 << false;
        QTest::newRow("two") << 2 << 300 << false;
        QTest::newRow("ten") << 10 << 704 << true;
    }

    void contentHeight()
    {
        QFETCH(int, tiles);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        makeList(tiles);
        CILContainer *column = list->m_containers.first();
        QCOMPARE(column->height(), 300);
        QCOMPARE(column->m_content->size(), QSize(78, height));
        QCOMPARE(column->verticalScrollBar()->maximum() > 0, scrolls);
    }

    // Half the distance per tick, rounded away from zero.
    void glideHalvesTheDistance()
    {
        makeList(1);
        CILItem *item = tile(0);
        const QPoint start = item->pos();
        // The checks show that setPos() sets the point the tile glides to, while glideStep() moves
        // it there. From 100 px away the steps are 50, 25, 13 (half of 25 rounded up), 6, 3, 2 and
        // 1, which add up to 100.
        item->setPos(start.x(), start.y() + 100);
        QVector<int> steps;
        int y = item->pos().y();
        while (item->glideStep()) {
            steps << item->pos().y() - y;
            y = item->pos().y();
        }
        QCOMPARE(steps, QVector<int>({ 50, 25, 13, 6, 3, 2, 1 }));
        QCOMPARE(item->pos(), item->targetPos());
        QVERIFY(!item->isGliding());
        // Upward as well, and on the real timer.
        item->setPos(start.x(), start.y());
        QVERIFY(item->isGliding());
        QTRY_COMPARE(item->pos(), start);
        QTRY_VERIFY(!item->isGliding());
    }

    void panelLayout()
    {
        QWidget window;
        window.resize(300, 700);
        auto *panel = new CReportPEPages(fx.db.get(), fx.settings.get(), &window);
        panel->resize(100, 600);
        window.show();
        // A 600 px panel is split into two halves. Each half has a 265 px list, then a row of 20
        // by 20 buttons 5 px below it at x = 0, 25 and 50. The block half starts at y = 300.
        QCOMPARE(panel->m_pPagesList->geometry(), QRect(0, 0, 100, 265));
        QCOMPARE(panel->m_pBlocksList->geometry(), QRect(0, 300, 100, 265));
        const QList<QPushButton *> pageButtons { panel->m_pAddPage, panel->m_pDelPage,
                                                 panel->m_pPageProp };
        const QList<QPushButton *> blockButtons { panel->m_pAddBlock, panel->m_pDelBlock,
                                                  panel->m_pBlockProp };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pageButtons.at(i)->geometry(), QRect(25 * i, 270, 20, 20));
            QCOMPARE(blockButtons.at(i)->geometry(), QRect(25 * i, 570, 20, 20));
        }
        QCOMPARE(panel->m_pAddPage->toolTip(), QStringLiteral("Add Pages"));
        QCOMPARE(panel->m_pDelPage->toolTip(), QStringLiteral("Delete Pages"));
        QCOMPARE(panel->m_pPageProp->toolTip(), QStringLiteral("Pages Properties"));
        QCOMPARE(panel->m_pAddBlock->toolTip(), QStringLiteral("Add Block"));
        QCOMPARE(panel->m_pDelBlock->toolTip(), QStringLiteral("Delete Block"));
        QCOMPARE(panel->m_pBlockProp->toolTip(), QStringLiteral("Block Properties"));
        QVERIFY(panel->m_pAddPage->styleSheet().contains(
            QStringLiteral("QPushButton[reload_font=true]")));
        QCOMPARE(panel->m_pAddPage->property("reload_font").toBool(), true);
        // Three levels up: the window here, as the designer's content there.
        QWidget middle(&window);
        auto *deep = new CReportPEPages(fx.db.get(), fx.settings.get(), new QWidget(&middle));
        QCOMPARE(deep->dragParent(), &window);
    }

    void tilePainting()
    {
        makeList(2);
        // With no picture and no titles, the only ink in the badge rectangle, (20, 40) to (61,
        // 53), can come from the badge.
        list->setItemPicture(nullptr);
        CILItem *plain = tile(0);
        CILItem *badged = tile(1);
        plain->m_title.clear();
        badged->m_title.clear();
        badged->m_badge = QString(QChar(0x221E));
        const QRect badgeRect(QPoint(20, 60 - 20), QPoint(70 - 9, 60 - 7));
        QCOMPARE(inkIn(plain->grab().toImage(), badgeRect), 0);
        QVERIFY(inkIn(badged->grab().toImage(), badgeRect) > 0);
        // The selected title in red, the others in blue.
        plain->m_title = QStringLiteral("Page 1");
        // Colours are matched with the 40-per-channel tolerance. The unselected title is blue, and
        // it turns red once the tile is current.
        QVERIFY(colourCount(plain->grab().toImage(), QColor(0, 93, 179)) > 0);
        QCOMPARE(colourCount(plain->grab().toImage(), QColor(255, 50, 50)), 0);
        list->setCurrentItem(plain, true);
        QVERIFY(colourCount(plain->grab().toImage(), QColor(255, 50, 50)) > 0);
    }

    // Once the tiles are in place nothing ticks, after a click either.
    void idlePanelRunsNoTimers()
    {
        QWidget window;
        window.resize(300, 700);
        auto *panel = new CReportPEPages(fx.db.get(), fx.settings.get(), &window);
        panel->setGeometry(0, 0, 100, 700);
        // Fifty tiles in each list, so the gliding and polling have plenty of widgets to keep
        // timers on.
        for (int i = 0; i < 50; ++i) {
            panel->m_pPagesList->addItem(QString::number(i), i, nullptr);
            panel->m_pBlocksList->addItem(QString::number(i), i, nullptr);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CILItem *item = panel->m_pPagesList->items().at(2);
        QSignalSpy selected(panel->m_pPagesList, &CIconList::itemSelected);
        pointer.pos = centreOf(item);
        pointer.down = true;
        QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
        // The panel polls while the button is held. Once released it must select the tile, stop
        // polling and let every tile finish gliding before the count begins.
        QVERIFY(panel->isPolling());
        pointer.down = false;
        QTRY_COMPARE(selected.count(), 1);
        QTRY_VERIFY(!panel->isPolling());
        for (CIconList *l : { panel->m_pPagesList, panel->m_pBlocksList })
            for (CILItem *tile : l->items())
                QTRY_VERIFY(!tile->isGliding());

        // Any timer event aimed at the panel or its children during one idle second fails the
        // test.
        TimerCounter counter;
        counter.root = panel;
        qApp->installEventFilter(&counter);
        QTest::qWait(1000);
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.count, 0);
    }

    // A drag through the panel's own poll, and the poll stops after it.
    void panelPollsADrag()
    {
        QWidget window;
        window.resize(400, 700);
        auto *panel = new CReportPEPages(fx.db.get(), fx.settings.get(), &window);
        panel->setGeometry(0, 0, 100, 700);
        for (int i = 1; i <= 3; ++i)
            panel->m_pPagesList->addItem(QString::number(i), i, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CIconList *pages = panel->m_pPagesList;
        QSignalSpy ended(pages, &CIconList::signalItemDrop);
        CILItem *first = pages->items().at(0);
        pointer.pos = centreOf(first);
        pointer.down = true;
        QTest::mousePress(first, Qt::LeftButton, {}, first->rect().center());
        // Dropped 20 px below the third tile's centre, the first tile moves to the end.
        pointer.pos = centreOf(pages->items().at(2)) + QPoint(0, 20);
        QTRY_VERIFY(pages->isDragging());
        // The floating copy belongs to the window, the panel's drag parent, rather than to the
        // list.
        QCOMPARE(pages->floatingCopy()->parentWidget(), &window);
        pointer.down = false;
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(titles(*pages), QStringList({ "2", "3", "1" }));
        QTRY_VERIFY(!panel->isPolling());
    }

    // Clearing during a press or a drag ends it without a signal and leaves
    // nothing pointing at a deleted tile.
    void clearEndsAPressOrDrag_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::newRow("press") << false;
        QTest::newRow("drag") << true;
    }

    void clearEndsAPressOrDrag()
    {
        QFETCH(bool, dragging);
        makeList();
        QSignalSpy selected(list, &CIconList::itemSelected);
        QSignalSpy dropped(list, &CIconList::itemDropped);
        QSignalSpy ended(list, &CIconList::signalItemDrop);
        QPointer<CILItem> pressed = tile(2);
        // Only the drag case moves 40 px, past the threshold, so a floating copy exists only then.
        press(pressed);
        if (dragging)
            moveTo(pointer.pos + QPoint(0, 40));
        QPointer<CILItem> copy = list->floatingCopy();
        QCOMPARE(!copy.isNull(), dragging);
        // clear() deletes the pressed tile and any floating copy, as the null guards show, and
        // drops the current tile and the busy state.
        list->clear();
        QVERIFY(pressed.isNull());
        QVERIFY(copy.isNull());
        QCOMPARE(list->currentItem(), nullptr);
        QVERIFY(!list->isBusy());
        // Pointer moves and the release after clear() must emit none of the three signals, and the
        // list must still accept new tiles.
        moveTo(pointer.pos + QPoint(0, 40));
        release();
        QCOMPARE(selected.count() + dropped.count() + ended.count(), 0);
        QVERIFY(list->items().isEmpty());
        list->addItem(QStringLiteral("new"), 0, nullptr);
        QCOMPARE(titles(*list), QStringList({ "new" }));
    }
};

QTEST_MAIN(TestPageLists)
#include "tst_pagelists.moc"
