/*
 * Tests the chip lists of two families, CWCLContainer and CTSContainer, through the same steps.
 * area builds a shown scroll area whose viewport has a set height, and chip appends an item and
 * lays the list out again. Drags go through ChipListWidget::setDragRunner: a test either installs
 * a function that gets the QDrag and returns the drop action, or calls ChipDrag::dropInto first to
 * name the list and point of the next drop and then ChipDrag::pressAndDrag to press a chip and
 * start the drag. cleanup clears the runner so it cannot reach the next test. Rows are 24 pixels
 * apart starting at y 4 and x 6, and many checks work from that spacing.
 */
#include "cappsettings.h"
#include "cappstyle.h"
#include "chipdrag.h"
#include "ctscontainer.h"
#include "cwclcontainer.h"
#include "testsupport.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The field chip lists of the wizard and of the quick cards creator, driven
// through the lists' own steps: the press and the start of a drag, the
// placeholder for a point, the drop of a payload from a given source, and
// what the source does with the drag's outcome (through the drag seam).
class TestChipLists : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<CAppSettings> m_settings;

    // Tests pass keepsDrops false for the list of available fields. After the first resize, the
    // second adds the difference between the box and viewport heights. If a 150-high box had a
    // 146-high viewport, it grows to 154 so the viewport is exactly viewportHeight.
    template<class Area>
    std::unique_ptr<Area> area(bool keepsDrops = true, int viewportHeight = 150)
    {
        auto box = std::make_unique<Area>(m_settings.get(), QStringLiteral("CWizardContentList"),
                                          nullptr, keepsDrops);
        box->show();
        box->resize(178, viewportHeight);
        box->resize(178, viewportHeight + (box->height() - box->viewport()->height()));
        return box;
    }

    // The item type comes from the list's items container, so one helper serves both families.
    // fieldIndex is the list size before the append, i.e. the chip's position. updateContainer
    // then recomputes every chip's target.
    template<class List>
    auto *chip(List *list, const QString &text, bool isTemplate = false)
    {
        using Item = std::remove_pointer_t<typename decltype(list->items)::value_type>;
        auto *item = new Item(m_settings.get(), list);
        item->text = text;
        item->fieldIndex = list->items.size();
        item->isTemplate = isTemplate;
        item->resize(list->itemSize);
        item->show();
        list->items.append(item);
        list->updateContainer();
        return item;
    }

    // Null entries in items are the placeholders left by prepareItemPlace, shown as "<gap>".
    template<class List>
    static QStringList texts(const List *list)
    {
        QStringList out;
        for (const auto *item : list->items)
            out << (item ? item->text : QStringLiteral("<gap>"));
        return out;
    }


private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestSupport::KnHome>();
        m_settings = std::make_unique<CAppSettings>();
    }
    // An empty function removes any drag runner a test installed.
    void cleanup() { ChipListWidget::setDragRunner({}); }

    // Ten chips need 264, more than the 150 viewport, so the bar gets a range. Two chips are
    // stretched to the viewport's 150. An empty list keeps a taller 400 but grows from 20 up to
    // 150.
    void listHeight_data()
    {
        QTest::addColumn<int>("chips");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("height");
        QTest::newRow("ten chips scroll") << 10 << 0 << 264;
        QTest::newRow("two chips fill the viewport") << 2 << 0 << 150;
        QTest::newRow("empty keeps its height") << 0 << 400 << 400;
        QTest::newRow("empty is at least the viewport") << 0 << 20 << 150;
    }

    void listHeight()
    {
        QFETCH(int, chips);
        QFETCH(int, before);
        QFETCH(int, height);
        auto box = area<CWCLContainer>();
        CWCLContainerWidget *list = box->widget();
        if (before)
            list->resize(list->width(), before);
        for (int i = 0; i < chips; ++i)
            chip(list, QString::number(i));
        list->updateContainer();
        QCOMPARE(list->size(), QSize(158, height));
        for (int i = 0; i < chips; ++i)
            QCOMPARE(list->items.at(i)->target(), QPoint(6, 24 * i + 4));
        // The bar has a range exactly when the list is taller than the 150 viewport.
        QCOMPARE(box->verticalScrollBar()->maximum() > 0, height > 150);
    }

    // Each row spans 24 pixels, so y 1 to 23 is row 0 and y 24 to 47 is row 1. A point below all
    // rows puts the gap last. Points on x 0, on y 0, or at x 158 (the list's width) place no gap.
    void placeholder_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("row 0 top") << QPoint(20, 1) << QStringList { "<gap>", "a", "b" };
        QTest::newRow("row 0 bottom") << QPoint(20, 23) << QStringList { "<gap>", "a", "b" };
        QTest::newRow("row 1 top") << QPoint(20, 24) << QStringList { "a", "<gap>", "b" };
        QTest::newRow("row 1 bottom") << QPoint(20, 47) << QStringList { "a", "<gap>", "b" };
        QTest::newRow("below the last") << QPoint(20, 140) << QStringList { "a", "b", "<gap>" };
        QTest::newRow("left edge line") << QPoint(0, 30) << QStringList { "a", "b" };
        QTest::newRow("top edge line") << QPoint(20, 0) << QStringList { "a", "b" };
        QTest::newRow("right of the list") << QPoint(158, 30) << QStringList { "a", "b" };
    }

    void placeholder()
    {
        QFETCH(QPoint, point);
        QFETCH(QStringList, order);
        auto box = area<CTSContainer>();
        CTSContainerWidget *list = box->widget();
        CTSItem *a = chip(list, QStringLiteral("a"));
        CTSItem *b = chip(list, QStringLiteral("b"));
        // An earlier gap goes whatever the point.
        list->prepareItemPlace(20, 60);
        // The first call, at y 60, lands past the two chips. This second call still leaves exactly
        // one gap, as every expected order shows.
        list->prepareItemPlace(point.x(), point.y());
        QCOMPARE(texts(list), order);
        // With the gap counted as a row, a chip after a gap at row 0 aims at y 28.
        list->updateContainer();
        // The chips from the gap on take the next row.
        QCOMPARE(a->target().y(), 24 * list->items.indexOf(a) + 4);
        QCOMPARE(b->target().y(), 24 * list->items.indexOf(b) + 4);
    }

    // A chip dragged from one list into another lands where the drop points.
    void dropPlacesTheChip_data()
    {
        // y 30 falls in row 1 and y 130 below the last row. Unlike a placeholder, a drop on the x
        // 0 or y 0 edge puts the chip at the front.
        QTest::addColumn<int>("chipsThere");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("below the last appends") << 2 << QPoint(20, 130)
                                                << QStringList { "a", "b", "moved" };
        QTest::newRow("row 1") << 2 << QPoint(20, 30) << QStringList { "a", "moved", "b" };
        QTest::newRow("into an empty list") << 0 << QPoint(20, 100) << QStringList { "moved" };
        QTest::newRow("left edge line: front") << 2 << QPoint(0, 60)
                                               << QStringList { "moved", "a", "b" };
        QTest::newRow("top edge line: front") << 2 << QPoint(30, 0)
                                              << QStringList { "moved", "a", "b" };
    }

    void dropPlacesTheChip()
    {
        QFETCH(int, chipsThere);
        QFETCH(QPoint, at);
        QFETCH(QStringList, order);
        auto from = area<CWCLContainer>();
        auto to = area<CWCLContainer>();
        CWCLItem *moved = chip(from->widget(), QStringLiteral("moved"));
        // These fields are set on the dragged chip so the copy can be checked field by field;
        // selected is set to show that the copy arrives unselected.
        moved->fieldIndex = 5;
        moved->extra1 = 0;
        moved->extra2 = 1;
        moved->fieldType = 7;
        moved->selected = true;
        for (int i = 0; i < chipsThere; ++i)
            chip(to->widget(), QString(QLatin1Char(char('a' + i))));
        QSignalSpy selected(to->widget(), &ChipListWidget::itemSel);
        // Called before the drag starts, so the drag started next lands on `to` at `at`.
        ChipDrag::dropInto(to->widget(), at);
        ChipDrag::pressAndDrag(from->widget(), moved);
        // The source both forgets the chip and deletes its widget, so no CWCLItem child remains.
        QVERIFY(from->widget()->items.isEmpty());
        QCOMPARE(from->widget()->findChildren<CWCLItem *>().size(), 0);
        QCOMPARE(texts(to->widget()), order);
        const CWCLItem *copy = to->widget()->items.at(order.indexOf(QStringLiteral("moved")));
        QCOMPARE(copy->fieldIndex, 5);
        QCOMPARE(copy->extra2, 1);
        QCOMPARE(copy->fieldType, 7);
        QVERIFY(!copy->selected && !copy->isTemplate);
        // The copy takes the 150 by 22 chip size. Its pos is already at its row, e.g. (6, 52) when
        // appended after a and b.
        QCOMPARE(copy->size(), QSize(150, 22));
        // The new chip stands at its row at once; the others slide.
        QCOMPARE(copy->pos(), QPoint(6, 24 * order.indexOf(QStringLiteral("moved")) + 4));
        // The drop itself emits itemSel once, with a null item.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().value<void *>(), nullptr);
        // A press on the dropped chip selects it through the list.
        QTest::mousePress(const_cast<CWCLItem *>(copy), Qt::LeftButton);
        QCOMPARE(selected.count(), 2);
        // The second emission carries the copy's own pointer.
        QCOMPARE(selected.last().first().value<void *>(), static_cast<const void *>(copy));
    }

    // A template chip dragged from the available list stays visible during the drag and keeps its
    // place there. The target gets a copy that is neither a template nor selected. The runner
    // calls dropPayload directly and turns its result into MoveAction or IgnoreAction.
    void templateLeavesACopy()
    {
        auto available = area<CWCLContainer>(false);
        auto chosen = area<CWCLContainer>(true);
        CWCLItem *year = chip(available->widget(), QStringLiteral("Year"), true);
        chip(available->widget(), QStringLiteral("Country"), true);
        year->selected = true;
        bool visibleDuringDrag = false;
        ChipListWidget::setDragRunner([&](QDrag *drag) {
            visibleDuringDrag = year->isVisible();
            return chosen->widget()->dropPayload(drag->mimeData(), QPoint(20, 10), drag->source())
                ? Qt::MoveAction
                : Qt::IgnoreAction;
        });
        ChipDrag::pressAndDrag(available->widget(), year);
        QVERIFY(visibleDuringDrag);
        QCOMPARE(texts(available->widget()), QStringList({ "Year", "Country" }));
        QCOMPARE(available->widget()->items.first(), year);
        QVERIFY(year->isVisible() && year->isTemplate);
        QCOMPARE(texts(chosen->widget()), QStringList({ "Year" }));
        const CWCLItem *copy = chosen->widget()->items.first();
        QVERIFY(!copy->isTemplate);
        QVERIFY(!copy->selected);
    }

    // Dropped back where it stood, the chip keeps its place in the order; the
    // chip standing there is a new one, not selected.
    void dropAtItsOwnPlace()
    {
        auto box = area<CTSContainer>();
        CTSContainerWidget *list = box->widget();
        chip(list, QStringLiteral("a"));
        CTSItem *b = chip(list, QStringLiteral("b"));
        chip(list, QStringLiteral("c"));
        b->selected = true;
        QPointer<CTSItem> old(b);
        // y 30 is row 1, where b already stands.
        ChipDrag::dropInto(list, QPoint(20, 30));
        ChipDrag::pressAndDrag(list, b);
        QCOMPARE(texts(list), QStringList({ "a", "b", "c" }));
        // The QPointer went null, so the dragged b was deleted, and the b in row 1 is a new chip.
        QVERIFY(old.isNull());
        QVERIFY(!list->items.at(1)->selected);
        // Three chip children remain: a, the new b and c.
        QCOMPARE(list->findChildren<CTSItem *>().size(), 3);
    }

    // The list of available fields is where chips are thrown away.
    void droppedOnAvailableDisappears_data()
    {
        QTest::addColumn<bool>("quickCards");
        QTest::newRow("wizard") << false;
        QTest::newRow("quick cards") << true;
    }

    // The shared ChipListArea and ChipListWidget calls, chipList, chipAt and chipCount, let one
    // body run on both families. The static_casts back to the concrete list only let chip deduce
    // the item type.
    void droppedOnAvailableDisappears()
    {
        QFETCH(bool, quickCards);
        std::unique_ptr<ChipListArea> available;
        std::unique_ptr<ChipListArea> chosen;
        if (quickCards) {
            available = area<CTSContainer>(false);
            chosen = area<CTSContainer>(true);
            chip(static_cast<CTSContainerWidget *>(available->chipList()), QStringLiteral("Year"),
                 true);
            chip(static_cast<CTSContainerWidget *>(chosen->chipList()), QStringLiteral("Price"));
        } else {
            available = area<CWCLContainer>(false);
            chosen = area<CWCLContainer>(true);
            chip(static_cast<CWCLContainerWidget *>(available->chipList()),
                 QStringLiteral("Year"), true);
            chip(static_cast<CWCLContainerWidget *>(chosen->chipList()), QStringLiteral("Price"));
        }
        ChipListWidget *from = chosen->chipList();
        ChipListWidget *to = available->chipList();
        QSignalSpy selected(to, &ChipListWidget::itemSel);
        ChipDrag::dropInto(to, QPoint(20, 10));
        ChipDrag::pressAndDrag(from, from->chipAt(0));
        QCOMPARE(from->chipCount(), 0);
        QCOMPARE(to->chipCount(), 1);
        QCOMPARE(to->chipAt(0)->text, QStringLiteral("Year"));
        QCOMPARE(to->findChildren<ChipItem *>().size(), 1);
        // The dropped Price is gone: the available list still holds only Year, and itemSel fires
        // once.
        QCOMPARE(selected.count(), 1);
    }

    // A drop from a list of another family, or one without a source (from
    // outside the program), is refused and the chip goes back.
    void foreignDropIsRefused()
    {
        auto wizard = area<CWCLContainer>();
        auto cards = area<CTSContainer>();
        CWCLItem *a = chip(wizard->widget(), QStringLiteral("a"));
        chip(wizard->widget(), QStringLiteral("b"));
        chip(cards->widget(), QStringLiteral("x"));
        // signalPress is spied on the area, itemSel on its list.
        QSignalSpy announced(cards.get(), &ChipListArea::signalPress);
        QSignalSpy selected(cards->widget(), &ChipListWidget::itemSel);
        ChipDrag::dropInto(cards->widget(), QPoint(20, 10));
        ChipDrag::pressAndDrag(wizard->widget(), a);
        QCOMPARE(texts(wizard->widget()), QStringList({ "a", "b" }));
        QVERIFY(a->isVisible());
        QCOMPARE(texts(cards->widget()), QStringList({ "x" }));
        // The refused chip stays in its own list, visible, and nothing is selected in the other.
        QCOMPARE(selected.count(), 0);
        // A quick cards list announces a refused drop too.
        QCOMPARE(announced.count(), 1);

        // A chip payload sent as a plain drop event has no drag in progress and so no source. Even
        // the chip's own list refuses it.
        QMimeData data;
        data.setData(QStringLiteral("int/x-lm-item"), a->payload());
        QDropEvent drop(QPointF(20, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wizard->widget(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(texts(wizard->widget()), QStringList({ "a", "b" }));
    }

    // The runner cuts the last two bytes off the payload. dropPayload then returns false, so the
    // runner returns IgnoreAction, and a stays as the only item, visible.
    void undecodablePayloadIsRefused()
    {
        auto box = area<CWCLContainer>();
        CWCLContainerWidget *list = box->widget();
        CWCLItem *a = chip(list, QStringLiteral("a"));
        ChipListWidget::setDragRunner([&](QDrag *drag) {
            QMimeData cut;
            cut.setData(QStringLiteral("int/x-lm-item"),
                        drag->mimeData()->data(QStringLiteral("int/x-lm-item")).chopped(2));
            return list->dropPayload(&cut, QPoint(20, 60), drag->source()) ? Qt::MoveAction
                                                                           : Qt::IgnoreAction;
        });
        ChipDrag::pressAndDrag(list, a);
        QCOMPARE(list->items, QList<CWCLItem *>({ a }));
        QVERIFY(a->isVisible());
    }

    // During the drag, b is hidden and out of items. The payload equals b->payload() and the hot
    // spot is the pixmap's centre. IgnoreAction puts the same b object back at index 1.
    void cancelledDragPutsTheChipBack()
    {
        auto box = area<CWCLContainer>();
        CWCLContainerWidget *list = box->widget();
        chip(list, QStringLiteral("a"));
        CWCLItem *b = chip(list, QStringLiteral("b"));
        chip(list, QStringLiteral("c"));
        bool hiddenDuringDrag = false;
        QStringList duringDrag;
        QByteArray payload;
        QPoint hotSpot;
        QPoint centre;
        ChipListWidget::setDragRunner([&](QDrag *drag) -> Qt::DropAction {
            hiddenDuringDrag = !b->isVisible();
            duringDrag = texts(list);
            payload = drag->mimeData()->data(QStringLiteral("int/x-lm-item"));
            hotSpot = drag->hotSpot();
            // Integer halves of the pixmap size: a 150 by 22 pixmap would give (75, 11).
            centre = QPoint(drag->pixmap().width() / 2, drag->pixmap().height() / 2);
            return Qt::IgnoreAction;
        });
        ChipDrag::pressAndDrag(list, b);
        QVERIFY(hiddenDuringDrag);
        QCOMPARE(duringDrag, QStringList({ "a", "c" }));
        QCOMPARE(payload, b->payload());
        QCOMPARE(hotSpot, centre);
        QCOMPARE(texts(list), QStringList({ "a", "b", "c" }));
        QCOMPARE(list->items.at(1), b);
        QVERIFY(b->isVisible());
    }

    // A press on empty list space starts nothing.
    void dragFromEmptySpaceDoesNothing()
    {
        auto box = area<CWCLContainer>();
        CWCLContainerWidget *list = box->widget();
        chip(list, QStringLiteral("a"));
        bool ran = false;
        ChipListWidget::setDragRunner([&](QDrag *) {
            ran = true;
            return Qt::IgnoreAction;
        });
        // The press at y 100 is below the only chip, which spans y 4 to 26. The move is 20 pixels
        // to the right. The runner never runs, yet pressPos still records the press point.
        QTest::mousePress(list, Qt::LeftButton, {}, QPoint(20, 100));
        QMouseEvent move(QEvent::MouseMove, QPoint(40, 100), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        QVERIFY(!ran);
        QCOMPARE(list->pressPos(), QPoint(20, 100));
    }

    // The quick cards lists announce every drop, the wizard lists none.
    void dropsAnnounced_data()
    {
        QTest::addColumn<bool>("quickCards");
        QTest::addColumn<int>("announced");
        QTest::newRow("wizard") << false << 0;
        QTest::newRow("quick cards") << true << 1;
    }

    // The drop at y 60 is past two chips, so dragging a leaves b, a. A CTSContainer emits
    // signalRel on the list and signalPress on the area once each; a CWCLContainer emits neither.
    void dropsAnnounced()
    {
        QFETCH(bool, quickCards);
        QFETCH(int, announced);
        std::unique_ptr<ChipListArea> box;
        if (quickCards) {
            box = area<CTSContainer>();
            chip(static_cast<CTSContainerWidget *>(box->chipList()), QStringLiteral("a"));
            chip(static_cast<CTSContainerWidget *>(box->chipList()), QStringLiteral("b"));
        } else {
            box = area<CWCLContainer>();
            chip(static_cast<CWCLContainerWidget *>(box->chipList()), QStringLiteral("a"));
            chip(static_cast<CWCLContainerWidget *>(box->chipList()), QStringLiteral("b"));
        }
        ChipListWidget *list = box->chipList();
        QSignalSpy rel(list, &ChipListWidget::signalRel);
        QSignalSpy press(box.get(), &ChipListArea::signalPress);
        ChipDrag::dropInto(list, QPoint(20, 60));
        ChipDrag::pressAndDrag(list, list->chipAt(0));
        QCOMPARE(list->chipAt(1)->text, QStringLiteral("a"));
        QCOMPARE(rel.count(), announced);
        QCOMPARE(press.count(), announced);
    }

    // The int/x-lm-item format is taken whatever keepsDrops says; text/plain is refused.
    void dragEnter_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("keepsDrops");
        QTest::addColumn<bool>("taken");
        QTest::newRow("chip") << "int/x-lm-item" << true << true;
        QTest::newRow("chip over the available list") << "int/x-lm-item" << false << true;
        QTest::newRow("text") << "text/plain" << true << false;
    }

    void dragEnter()
    {
        QFETCH(QString, format);
        QFETCH(bool, keepsDrops);
        QFETCH(bool, taken);
        auto box = area<CWCLContainer>(keepsDrops);
        QMimeData data;
        data.setData(format, QByteArray("x"));
        QDragEnterEvent enter(QPoint(20, 10), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(box->widget(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
    }

    // Each tick moves half of the remaining distance, rounded away from zero. For 10 the
    // remainders are 5, 2, 1 and 0, giving steps 5, 3, 1, 1. For 24 the steps are 12, 6, 3, 2, 1,
    // and a negative distance mirrors them.
    void glide_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("10 px") << 10 << QList<int> { 5, 3, 1, 1 };
        QTest::newRow("10 px back") << -10 << QList<int> { -5, -3, -1, -1 };
        QTest::newRow("1 px") << 1 << QList<int> { 1 };
        QTest::newRow("one row") << 24 << QList<int> { 12, 6, 3, 2, 1 };
    }

    void glide()
    {
        QFETCH(int, distance);
        QFETCH(QList<int>, steps);
        CWCLItem item(nullptr);
        QVERIFY(!item.hasGlideTimer());
        item.setPos(6, 100);
        // The first placement has no motion.
        QCOMPARE(item.pos(), QPoint(6, 100));
        QVERIFY(item.hasGlideTimer());
        item.setPos(6, 100 + distance);
        QList<int> moved;
        // glideTick is called by hand, with a cap of 20 ticks, and only ticks that change y are
        // recorded.
        for (int tick = 0; tick < 20 && item.hasGlideTimer(); ++tick) {
            const int before = item.y();
            item.glideTick();
            if (item.y() != before)
                moved << item.y() - before;
        }
        QCOMPARE(moved, steps);
        QCOMPARE(item.pos(), QPoint(6, 100 + distance));
        // Its timer stops once it has arrived, and runs again for a new target.
        QVERIFY(!item.hasGlideTimer());
        item.setPos(6, 0);
        QVERIFY(item.hasGlideTimer());
        // The real timer is waited for here; it carries the chip to (6, 0) and then stops.
        QTRY_COMPARE(item.pos(), QPoint(6, 0));
        QTRY_VERIFY(!item.hasGlideTimer());
    }

    // After one tick at its first position, a template CTSItem is parked and has no timer. A later
    // setPos and tick change neither its pos nor its target.
    void parkedTemplateStaysPut()
    {
        CTSItem item(nullptr);
        item.isTemplate = true;
        item.setPos(6, 28);
        item.glideTick();
        QVERIFY(item.isParked());
        QVERIFY(!item.hasGlideTimer());
        item.setPos(6, 100);
        item.glideTick();
        QCOMPARE(item.pos(), QPoint(6, 28));
        QCOMPARE(item.target(), QPoint(6, 28));
    }

    // The selected chip's title is red, the others' blue; the drag image is
    // the chip picture with the title on it.
    void painting()
    {
        auto box = area<CWCLContainer>();
        CWCLItem *item = chip(box->widget(), QStringLiteral("MMMMMMMM"));
        // Counts pixels whose summed red, green and blue distance from c is under 60.
        const auto countNear = [](const QImage &image, QColor c) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    n += qAbs(p.red() - c.red()) + qAbs(p.green() - c.green())
                            + qAbs(p.blue() - c.blue())
                        < 60;
                }
            return n;
        };
        const QImage plain = item->grab().toImage();
        // Unselected, the title shows in blue (0, 93, 179) with no red; once selected, red
        // appears.
        QVERIFY(countNear(plain, QColor(0, 93, 179)) > 10);
        QCOMPARE(countNear(plain, QColor(255, 50, 50)), 0);
        item->selected = true;
        const QImage red = item->grab().toImage();
        QVERIFY(countNear(red, QColor(255, 50, 50)) > 10);
        QPixmap dragImage;
        // The chip is still selected, so the drag image is filled to the pixListItem size with the
        // red title on it.
        item->drawItem(&dragImage);
        QCOMPARE(dragImage.size(), m_settings->style->pixListItem().size());
        QVERIFY(countNear(dragImage.toImage(), QColor(255, 50, 50)) > 10);
    }

    // The wizard area keeps its vertical bar on and horizontal bar off, uses the Dark role, and
    // holds its list in the viewport. On the cards area, addStyleSheet appends to the existing
    // sheet rather than replacing it.
    void scrollAreas()
    {
        auto wizard = area<CWCLContainer>();
        QCOMPARE(wizard->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(wizard->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(wizard->backgroundRole(), QPalette::Dark);
        QCOMPARE(wizard->widget()->parentWidget(), wizard->viewport());
        auto cards = area<CTSContainer>();
        const QString before = cards->styleSheet();
        cards->addStyleSheet(QStringLiteral("QLabel { color: red; }"));
        QCOMPARE(cards->styleSheet(), before + QStringLiteral("QLabel { color: red; }"));
    }
};

// QTEST_MAIN supplies main; the moc include compiles the Q_OBJECT class declared in this file.
QTEST_MAIN(TestChipLists)
#include "tst_chiplists.moc"
