/*
 * Tests CSDLContainer and CSDLItem, the Statistic Manager's data-set chip lists, using shown
 * widgets. area() builds a container whose last argument decides whether its list keeps drops.
 * chip() adds a chip by hand: it appends the chip to the list's items and calls updateContainer so
 * positions are recomputed. Drags go through ChipDrag, where dropInto names the target and point
 * before pressAndDrag starts from a chip. cleanup clears the list drag runner so a stub from one
 * test cannot reach the next. One CAppSettings is created after a KnHome in initTestCase and
 * serves every test.
 */
#include "cappsettings.h"
#include "chipdrag.h"
#include "csdlcontainer.h"
#include "statsettings.h"
#include "testsupport.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The Statistic Manager's data-set chip lists: what differs from the field
// chip lists (pitch and size, a refusing list of available data sets, drops
// announced, the fourteen values a drag carries, the kind icon).
class TestSdlChips : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<CAppSettings> m_settings;

    std::unique_ptr<CSDLContainer> area(bool keepsDrops)
    {
        // keepsDrops false gives the refusing list of available data sets, as availableListRefuses
        // shows.
        auto box = std::make_unique<CSDLContainer>(m_settings.get(), QStringLiteral("CStatsDlg"),
                                                   nullptr, keepsDrops);
        box->show();
        // The box is 178 wide; its list comes out 158 wide, as rowsOfTheBigChips expects.
        box->resize(178, 300);
        return box;
    }

    CSDLItem *chip(CSDLContainerWidget *list, const QString &text, int kind,
                   bool isTemplate = false)
    {
        auto *item = new CSDLItem(m_settings.get(), list);
        item->text = text;
        item->kind = kind;
        item->isTemplate = isTemplate;
        // The chip takes the list's itemSize before it is appended, so updateContainer can place
        // it at once.
        item->resize(list->itemSize);
        item->show();
        list->items.append(item);
        list->updateContainer();
        return item;
    }

    static QStringList texts(const CSDLContainerWidget *list)
    {
        QStringList out;
        for (const CSDLItem *item : list->items)
            out << (item ? item->text : QStringLiteral("<gap>"));
        return out;
    }


private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestSupport::KnHome>();
        m_settings = std::make_unique<CAppSettings>();
    }
    void cleanup() { ChipListWidget::setDragRunner({}); }

    void rowsOfTheBigChips()
    {
        auto box = area(true);
        CSDLContainerWidget *list = box->widget();
        for (int i = 0; i < 7; ++i)
            chip(list, QString::number(i), i);
        // Seven chips at a pitch of 48 give a list 8 * 48 = 384 high, one row more than there are
        // chips.
        QCOMPARE(list->size(), QSize(158, 8 * 48));
        // Chip 6 stands at x 6 and y 6 * 48 + 4 = 292.
        QCOMPARE(list->items.at(6)->target(), QPoint(6, 6 * 48 + 4));
        // y 48 is the start of the second row, so the gap opens at index 1.
        list->prepareItemPlace(20, 48);
        QCOMPARE(list->items.indexOf(nullptr), 1);
        QVERIFY(box->property("CSDLContainer_").toBool());
        QCOMPARE(box->getDefaultStylesheet(),
                 QStringLiteral("CStatsDlg CSDLContainer[CSDLContainer=true] { background: red; "
                                "border: 1px solid blue; border-radius: 0px; } "));
    }

    // A drag carries every value of the data set, and announces the drop.
    void dragCarriesTheDataSet()
    {
        auto from = area(true);
        auto to = area(true);
        // Non-ASCII text here and in the script checks that the payload carries them unchanged.
        CSDLItem *item = chip(from->widget(), QStringLiteral("Wert je Land ✓"), 14);
        item->extra1 = 0;
        item->extra2 = 1;
        item->chart = 1;
        item->colour = 5;
        item->groupField = QStringLiteral("f_3");
        item->width = 2;
        item->sourceField = QStringLiteral("f_9");
        item->quantityField = QStringLiteral("f_10");
        item->format = 1;
        item->script = QStringLiteral("DB.outRes(\"ü\");");
        item->style = 2;
        item->sorting = 3;
        const itemStats expected = item->toItemStats();
        QSignalSpy announcedFrom(from.get(), &CSDLContainer::signalPress);
        QSignalSpy announcedTo(to.get(), &CSDLContainer::signalPress);
        QSignalSpy selected(to->widget(), &ChipListWidget::itemSel);
        // The target and drop point are named before the drag starts.
        ChipDrag::dropInto(to->widget(), QPoint(20, 10));
        ChipDrag::pressAndDrag(from->widget(), item, Qt::Vertical);
        // The chip moves, so the source list ends empty and the target holds one copy with equal
        // values.
        QVERIFY(from->widget()->items.isEmpty());
        QCOMPARE(to->widget()->items.size(), 1);
        const CSDLItem *copy = to->widget()->items.first();
        QCOMPARE(copy->toItemStats(), expected);
        QCOMPARE(copy->extra1, 0);
        QCOMPARE(copy->extra2, 1);
        QCOMPARE(copy->size(), QSize(150, 44));
        // Only the receiving container announces the drop, and its list selects the new chip once.
        QCOMPARE(announcedTo.count(), 1);
        QCOMPARE(announcedFrom.count(), 0);
        QCOMPARE(selected.count(), 1);
    }

    // The list of available data sets refuses drags: on entry, and a drop
    // handed to it; the chip returns, and the drop is still announced.
    void availableListRefuses()
    {
        auto available = area(false);
        auto chosen = area(true);
        chip(available->widget(), QStringLiteral("Sum"), 11, true);
        CSDLItem *mine = chip(chosen->widget(), QStringLiteral("Mine"), 3);
        chip(chosen->widget(), QStringLiteral("Other"), 4);

        QMimeData data;
        // The enter event carries the chip's own payload under the "int/x-lm-item" type, and the
        // refusing list must not accept it.
        data.setData(QStringLiteral("int/x-lm-item"), mine->payload());
        QDragEnterEvent enter(QPoint(20, 10), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(available->widget(), &enter);
        QVERIFY(!enter.isAccepted());

        QSignalSpy announced(available.get(), &CSDLContainer::signalPress);
        ChipDrag::dropInto(available->widget(), QPoint(20, 10));
        ChipDrag::pressAndDrag(chosen->widget(), mine, Qt::Vertical);
        // A refused drop puts the chip back in its list, in its old place and visible, and the
        // available list is unchanged.
        QCOMPARE(texts(chosen->widget()), QStringList({ "Mine", "Other" }));
        QVERIFY(mine->isVisible());
        QCOMPARE(texts(available->widget()), QStringList({ "Sum" }));
        // The refusing container still announces the drop once.
        QCOMPARE(announced.count(), 1);
    }

    // The kind's icon stands at (5, 5); a kind outside 0 to 14 draws none.
    void kindIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("icon");
        QTest::newRow("counter") << 0 << true;
        QTest::newRow("script") << 14 << true;
        QTest::newRow("past the list") << 15 << false;
        QTest::newRow("negative") << -7 << false;
    }

    void kindIcon()
    {
        QFETCH(int, kind);
        QFETCH(bool, icon);
        CSDLItem plain(m_settings.get());
        plain.resize(150, 44);
        CSDLItem item(m_settings.get());
        item.resize(150, 44);
        item.kind = kind;
        // plain keeps its default kind; the rows expect the grabbed image to differ only when the
        // set kind draws an icon.
        const QImage without = plain.grab().toImage();
        const QImage with = item.grab().toImage();
        QCOMPARE(with != without, icon);
    }
};

QTEST_MAIN(TestSdlChips)
#include "tst_sdlchips.moc"
