#include "citempreview.h"
#include "cstats.h"
#include "previewfixture.h"
#include "scrollarea.h"
#include "statisticspanel.h"
#include "webtestmain.h"

#include <QScrollBar>
#include <QtTest>

// The statistics panel as the item preview shows it: the real panel in the
// real pane.
class tst_StatsPane : public QObject
{
    Q_OBJECT

private slots:
    void everyBarReachableInANarrowPane_data();
    void everyBarReachableInANarrowPane();
};

namespace {

// Pixels of the first bar's blue and of the last bar's orange (colours 0 and
// 6 of the panel's table, anywhere in their gradients).
bool isBlue(const QColor &c)
{
    return c.blue() > 150 && c.red() < 150 && c.blue() - c.red() > 60 && c.green() < 190;
}

bool isOrange(const QColor &c)
{
    return c.red() > 220 && c.green() > 100 && c.green() < 200 && c.blue() < 120;
}

bool shows(const QImage &image, bool (*colour)(const QColor &))
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); ++x)
            if (colour(image.pixelColor(x, y)))
                return true;
    return false;
}

} // namespace

void tst_StatsPane::everyBarReachableInANarrowPane_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");
    for (double scale : { 1.0, 1.25, 1.5 }) {
        for (int height : { 300, 600 }) {
            const QByteArray name = QByteArray::number(scale) + " x, " + QByteArray::number(height)
                + " px high";
            QTest::newRow(name.constData()) << scale << height;
        }
    }
}

// Seven bars in a pane 400 px wide: those past the right edge are reached
// through the pane's horizontal scroll bar.
void tst_StatsPane::everyBarReachableInANarrowPane()
{
    QFETCH(double, scale);
    QFETCH(int, height);
    PreviewFixture f;
    QVERIFY(f.open());
    f.settings->textScale = scale;
    for (int i = 0; i < 3; ++i)
        f.addRecord();
    CStats *panel = nullptr;
    setStatisticsPanelFactory([&panel](CDataFile *data, CAppSettings *settings, QWidget *parent) {
        panel = new CStats(data, settings, parent);
        return panel;
    });
    statSetting setting;
    setting.name = QStringLiteral("Counts");
    for (int i = 0; i < 7; ++i) {
        itemStats item;
        item.name = QStringLiteral("Items %1").arg(i);
        item.kind = itemStats::ItemsInDb;
        item.color = i;
        setting.items.append(item);
    }
    CItemPreview pane(f.db.get(), f.settings.get());
    setStatisticsPanelFactory({});
    QVERIFY(panel);
    panel->model().settings() = { setting };
    pane.resize(400, height);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.OnStat();

    ScrollArea *area = pane.statisticsScrollArea();
    QScrollBar *bar = area->horizontalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(area->geometry().right() < pane.width());
    QVERIFY(area->geometry().bottom() < pane.height());
    QCOMPARE(bar->value(), 0);
    // A pane lower than the panel shows the bars' foot through its vertical
    // bar.
    if (area->verticalScrollBar()->isVisible())
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QTRY_VERIFY(shows(area->viewport()->grab().toImage(), isBlue));
    QVERIFY(!shows(area->viewport()->grab().toImage(), isOrange));

    // Scrolled to the end, as the bar's own arrow or handle takes it.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QTRY_VERIFY(shows(area->viewport()->grab().toImage(), isOrange));
    // The whole slot of the last bar lies within the view.
    QCOMPARE(panel->x() + panel->width(), area->viewport()->width());
}

KN_WEB_TEST_MAIN(tst_StatsPane)
#include "tst_statspane.moc"
