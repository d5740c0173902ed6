/*
 * Checks the statistics panel's drawing in two ways: the StatsGeometry functions are called
 * directly with fixed inputs and expected numbers, and a CStats panel fed ready-made results is
 * painted and sampled pixel by pixel. PaintedPanel builds a matching setting and result list,
 * clears the busy state and sizes the panel, then grab() paints it twice so the width settles
 * before reading. Helpers single() and chart() build one result each, and the pixel tests compare
 * samples against white, a colour within a tolerance, or geometry offsets from the reference line
 * y0.
 */
#include "cappsettings.h"
#include "cstats.h"
#include "statsfixture.h"
#include "statsgeometry.h"

#include <QtTest>

// The drawing of the statistics panel: the geometry as pure functions, and
// a few pixels of the painted panel read back through grab().

using DF = CDataFile;
namespace G = StatsGeometry;

namespace {

// Anti-aliased edges and gradients leave near-white pixels, so any channel above 245 still counts
// as background.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

// Each RGB channel is compared separately; alpha is ignored.
bool near(QRgb pixel, const QColor &color, int tolerance = 24)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance
        && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// A panel with given results, painted at a scale.
struct PaintedPanel
{
    // Every result gets a matching itemStats in one setting, so the model's settings and results
    // describe the same items in the same order.
    PaintedPanel(const QList<CStats::listValDiag> &results, double scale = 1.0)
        : fixture()
    {
        fixture.settings.textScale = scale;
        stats = std::make_unique<CStats>(&fixture.db, &fixture.settings);
        statSetting setting;
        setting.name = QStringLiteral("Test");
        for (const CStats::listValDiag &r : results) {
            itemStats item;
            item.name = r.name;
            item.kind = r.kind;
            item.chartFlag = r.chartFlag;
            item.width = r.width;
            setting.items.append(item);
        }
        stats->model().settings() = { setting };
        stats->model().setResults(results);
        // Without clearing busy the panel paints only background, as nothingWhileBusy shows.
        stats->clearBusy();
        // The width of 100 is a placeholder that the first paint replaces; the height grows with
        // the text scale, so y0 moves with it.
        stats->resize(100, int(scale * 280));
    }

    QImage grab()
    {
        stats->grab(); // the first paint sets the width
        QImage image = stats->grab().toImage();
        // Setting STATS_DUMP saves each grabbed image under /tmp, named after the data row or else
        // the test function.
        if (qEnvironmentVariableIsSet("STATS_DUMP"))
            image.save(QStringLiteral("/tmp/stats_%1.png")
                           .arg(QTest::currentDataTag() ? QTest::currentDataTag()
                                                        : QTest::currentTestFunction()));
        return image;
    }

    // y0 is in unscaled pixels; tests multiply offsets from it by the scale when they address a
    // scaled image.
    int y0() const { return G::referenceY(stats->height(), fixture.settings.textScale); }

    StatsDb fixture;
    std::unique_ptr<CStats> stats;
};

// One counter result whose value is the column's length in pixels; its shown text is fixed at
// "12".
CStats::listValDiag single(int style, double length, int color = 0, int width = 15)
{
    CStats::listValDiag r;
    r.kind = itemStats::ItemsInDb;
    r.name = QStringLiteral("Items");
    r.text = QStringLiteral("12");
    r.value = length;
    r.style = style;
    r.color = color;
    r.width = width;
    return r;
}

// The total and maximum are derived from the items here, as the panel expects them filled in.
CStats::listValDiag chart(int kind, int style, const QList<itemSet> &items, int width = 30)
{
    CStats::listValDiag r;
    r.kind = kind;
    r.chartFlag = 1;
    r.name = QStringLiteral("Chart");
    r.items = items;
    r.style = style;
    r.width = width;
    for (const itemSet &i : items) {
        r.total += i.value;
        r.maximum = std::max(r.maximum, i.value);
    }
    return r;
}

} // namespace

// Tests both the pure geometry of the statistics panel and its painted output.
class tst_StatsPanel : public QObject
{
    Q_OBJECT

private slots:
    // Up to pieGeometry the slots call only StatsGeometry; from emptySettingDrawsNothing on they
    // paint or update a real CStats.
    void columnSlots_data();
    void columnSlots();
    void bands();
    void singleValueGeometry();
    void chartSizes_data();
    void chartSizes();
    void scale_data();
    void scale();
    void pieGeometry();

    void emptySettingDrawsNothing();
    void singleValueColumn_data();
    void singleValueColumn();
    void barTopHasColourA();
    void pies_data();
    void pies();
    void sliceColoursAreShared();
    void otherOnlyDrawsTheTitle();
    void labelNewlinesAreRemoved();
    void nothingWhileBusy();
    void subsetIsUsedOnceAndKeptWhileHidden();
    void scriptsRunAfterTheUpdate();
    void labelsAreWhole_data();
    void labelsAreWhole();
    void longLegendKeepsItsValue();
};

void tst_StatsPanel::columnSlots_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<int>("content");
    // Expected values follow a 15 px left margin plus 75 + 2 × width per slot: for the mixed row,
    // 15, then 15 + 75 = 90, then 90 + 135 = 225, and content 225 + 105 = 330.
    QTest::newRow("none") << QList<int> {} << QList<int> {} << 15;
    QTest::newRow("width 0") << QList<int> { 0 } << QList<int> { 15 } << 90;
    QTest::newRow("width 30") << QList<int> { 30 } << QList<int> { 15 } << 150;
    QTest::newRow("mixed") << QList<int> { 0, 30, 15 } << QList<int> { 15, 90, 225 } << 330;
}

void tst_StatsPanel::columnSlots()
{
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, lefts);
    QFETCH(int, content);
    for (int i = 0; i < widths.size(); ++i) {
        QCOMPARE(G::slotLeft(widths, i), lefts.at(i));
        // The gap between neighbouring slot lefts must equal the slot's own width, so slots
        // neither overlap nor leave gaps.
        QCOMPARE(G::slotLeft(widths, i + 1) - G::slotLeft(widths, i), G::slotWidth(widths.at(i)));
    }
    QCOMPARE(G::slotWidth(0), 75);
    QCOMPARE(G::slotWidth(30), 135);
    QCOMPARE(G::contentWidth(widths), content);
}

void tst_StatsPanel::bands()
{
    // The rows fit a shift of 120 px per unit of scale above 1: 1.5 gives 60, 2.0 gives 120.
    QCOMPARE(G::verticalShift(1.0), 0);
    QCOMPARE(G::verticalShift(1.5), 60);
    QCOMPARE(G::verticalShift(2.0), 120);
    QCOMPARE(G::referenceY(280, 1.0), 120);
    // The flat column's band ignores the shift: 60 pixels below the line
    // charts' band at 1.5.
    const int h = int(1.5 * 280);
    // At 1.5 the panel is 420 px high; the flat column's band starts exactly 60 px lower than the
    // line charts' band.
    QCOMPARE(G::flatColumnBand(h).first - G::lineChartBand(h, 1.5).first, 60.0);
    QCOMPARE(G::flatColumnBand(280).first, G::lineChartBand(280, 1.0).first);
}

void tst_StatsPanel::singleValueGeometry()
{
    // Decade lines are every 15 px, truncated: 47 / 15 gives 3, 150 gives 10.
    QCOMPARE(G::decadeLines(47), 3);
    QCOMPARE(G::decadeLines(0), 0);
    QCOMPARE(G::decadeLines(150), 10);
    // The depth values fit width / 6 truncated: 60 gives 10, 15 gives 2, 30 gives 5.
    QCOMPARE(G::columnDepth(60), 10);
    QCOMPARE(G::columnDepth(15), 2);
    QCOMPARE(G::columnDepth(30), 5);
}

void tst_StatsPanel::chartSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("plotWidth");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("fitting");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("halfDepth");
    // The plot widths fit 2 × width + 32 (30 → 92, 29 → 90, 300 → 632); with six items the step
    // stays 20 and only 4 of them fit, and 0 items keep the whole width as step.
    QTest::newRow("three items") << 30 << 3 << 0 << 92.0 << 92.0 / 3 << 3 << 0 << 0;
    QTest::newRow("six items") << 30 << 6 << 0 << 92.0 << 20.0 << 4 << 0 << 0;
    QTest::newRow("no items") << 30 << 0 << 0 << 92.0 << 92.0 << 0 << 0 << 0;
    QTest::newRow("3D step 30") << 29 << 3 << 1 << 90.0 << 30.0 << 3 << 2 << 1;
    QTest::newRow("3D wide") << 300 << 1 << 1 << 632.0 << 632.0 << 1 << 10 << 5;
}

void tst_StatsPanel::chartSizes()
{
    QFETCH(int, width);
    QFETCH(int, items);
    QFETCH(int, style);
    QFETCH(double, plotWidth);
    QFETCH(double, step);
    QFETCH(int, fitting);
    QFETCH(int, depth);
    QFETCH(int, halfDepth);
    const G::ChartSize size = G::chartSize(width, items, style);
    QCOMPARE(size.plotWidth, plotWidth);
    // The step may be a fraction such as 92 / 3, hence the fuzzy comparison.
    QVERIFY(qFuzzyCompare(size.step, step));
    QCOMPARE(G::fittingItems(size, items), fitting);
    QCOMPARE(size.depth, depth);
    QCOMPARE(size.halfDepth, halfDepth);
}

void tst_StatsPanel::scale_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("labels");
    // Eight labels from 0 to 7 steps are drawn, so the last label reaches at least the maximum;
    // fractional steps such as 0.8 print without trailing zeros.
    QTest::newRow("100") << 100.0 << 20.0 << "0 20 40 60 80 100 120 140";
    QTest::newRow("15") << 15.0 << 2.0 << "0 2 4 6 8 10 12 14";
    QTest::newRow("6") << 6.0 << 0.8 << "0 0.8 1.6 2.4 3.2 4 4.8 5.6";
    QTest::newRow("31") << 31.0 << 5.0 << "0 5 10 15 20 25 30 35";
    QTest::newRow("1000") << 1000.0 << 200.0 << "0 200 400 600 800 1000 1200 1400";
}

void tst_StatsPanel::scale()
{
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(QString, labels);
    const double g = G::scaleStep(maximum);
    QVERIFY2(qFuzzyCompare(g, step), qPrintable(QString::number(g)));
    QStringList texts;
    for (int k = 0; k <= 7; ++k)
        texts << G::scaleLabel(k * g, maximum);
    QCOMPARE(texts.join(QLatin1Char(' ')), labels);
}

void tst_StatsPanel::pieGeometry()
{
    // Each legend entry sits 15 px above the previous, starting 35 px above y0.
    QCOMPARE(G::legendOffset(14), 35 + 14 * 15);
    QCOMPARE(G::pieStart(0), 0);
    // QPainter angles are in sixteenths of a degree: 2880 is 180°, and a span of 1 out of 4 is
    // 1440, a quarter turn.
    QCOMPARE(G::pieStart(50), 2880);
    QCOMPARE(G::pieSpan(4, 1), 1440);
    // A colour outside the table is entry 0.
    QCOMPARE(G::colorA(99), G::colorA(0));
    QCOMPARE(G::colorB(-1), G::colorB(0));
    QCOMPARE(G::colorB(13), QColor(0x00ff00));
    QCOMPARE(G::colorA(17), QColor(0x00ff00));
}

void tst_StatsPanel::emptySettingDrawsNothing()
{
    PaintedPanel panel({});
    const QImage image = panel.grab();
    // With no items only the left margin remains, and that margin doubles at scale 2.
    QCOMPARE(panel.stats->width(), 15);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(isWhite(image.pixel(x, y)));
    PaintedPanel large({}, 2.0);
    large.grab();
    QCOMPARE(large.stats->width(), 30);
}

void tst_StatsPanel::singleValueColumn_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("lines");
    QTest::newRow("2D zero length") << 0 << 0.0 << 0 << 0;
    QTest::newRow("2D-lines 47") << 2 << 47.0 << 0 << 3;
    QTest::newRow("3D-lines 100") << 3 << 100.0 << 1 << 6;
    // Colour 99 lies outside the table, so its inside pixel must match one painted with colour 0.
    QTest::newRow("colour 99 as colour 0") << 0 << 100.0 << 99 << 0;
}

void tst_StatsPanel::singleValueColumn()
{
    QFETCH(int, style);
    QFETCH(double, length);
    QFETCH(int, color);
    QFETCH(int, lines);
    PaintedPanel panel({ single(style, length, color) });
    const QImage image = panel.grab();
    // One item of width 15 gives 15 + 75 + 2 × 15 = 120 px.
    QCOMPARE(panel.stats->width(), 15 + 75 + 30);
    const int y0 = panel.y0();
    // x is the slot's left edge (15) plus the item width, i.e. the column's left side.
    const int x = 15 + 15; // L + W
    // The column's foot is at Y0 + 75, its top length pixels higher.
    QCOMPARE(image.pixel(x + 20, y0 + 75), QColor(Qt::black).rgb());
    if (length > 0) {
        // The top outline is length pixels above the foot, and 12 px higher there must be white.
        QCOMPARE(image.pixel(x + 20, y0 + 75 - int(length)), QColor(Qt::black).rgb());
        QVERIFY(isWhite(image.pixel(x + 20, y0 + 75 - int(length) - 12)));
        const QRgb inside = image.pixel(x + 5, y0 + 74);
        QVERIFY(!isWhite(inside));
        if (color == 99) {
            PaintedPanel zero({ single(style, length, 0) });
            QCOMPARE(zero.grab().pixel(x + 5, y0 + 74), inside);
        }
    }
    // Decade lines cross the column every 15 pixels.
    int found = 0;
    // Decade lines are looked for in grey 0xcd at each 15 px step; the data rows expect them only
    // for styles 2 and 3, e.g. 100 / 15 gives 6.
    for (int b = 1; b <= 10; ++b)
        if (near(image.pixel(x + 30, y0 + 75 - 15 * b), QColor(0xcd, 0xcd, 0xcd), 8))
            ++found;
    QCOMPARE(found, lines);
    // The name and the value under the column.
    bool text = false;
    // Any pixel darker than grey 100 in the band 80–110 px below y0 counts as text.
    for (int y = y0 + 80; y < y0 + 110; ++y)
        for (int dx = -10; dx < 70; ++dx)
            text = text || qGray(image.pixel(x + dx, y)) < 100;
    QVERIFY(text);
}

void tst_StatsPanel::barTopHasColourA()
{
    for (const double scale : { 1.0, 2.0 }) {
        // Two bars of 10 and 5 at scale 1 and 2, so the sample point is checked at both scales.
        PaintedPanel panel({ chart(itemStats::BarChart, 0, { { "a", 10 }, { "b", 5 } }) }, scale);
        const QImage image = panel.grab();
        const int y0 = panel.y0();
        // The higher bar, item 0: its middle and top in unscaled pixels.
        const G::ChartSize size = G::chartSize(30, 2, 0);
        const double xm = 15 + 28 + size.half;
        // Coordinates are built in unscaled pixels and multiplied by scale only at the end.
        const int x = int((xm - size.step / 4 + size.half / 2) * scale);
        const double g = G::scaleStep(10);
        // The bar's height is its value over the scale step, at 20 px per step, above the foot at
        // y0 + 75.
        const int top = int(y0 + 75 - 10 * 20 / g);
        // Inside, just below the top outline, the flat column's gradient
        // from colour B to colour A of the band; above the outline, white.
        const QPair<double, double> band = G::flatColumnBand(panel.stats->height());
        // t is where the sampled row falls in the band, clamped so rows outside the band take
        // colour B or A exactly.
        const double t = std::clamp((top + 2 - band.first) / (band.second - band.first), 0.0, 1.0);
        const QColor a = G::colorA(0);
        const QColor b = G::colorB(0);
        // Expected colour is the per-channel linear mix from colour B (t = 0) to colour A (t = 1),
        // truncated to int.
        const QColor expected(int(b.red() + (a.red() - b.red()) * t),
                              int(b.green() + (a.green() - b.green()) * t),
                              int(b.blue() + (a.blue() - b.blue()) * t));
        // Two pixels below the top sits inside the bar, just under its outline.
        const QRgb below = image.pixel(x, int((top + 2) * scale));
        QVERIFY2(near(below, expected, 12), qPrintable(QString::number(below, 16)));
        QVERIFY(isWhite(image.pixel(x, int((top - 1) * scale) - 1)));
    }
}

void tst_StatsPanel::pies_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("2D") << 0;
    QTest::newRow("3D") << 1;
    QTest::newRow("Toroid") << 2;
}

void tst_StatsPanel::pies()
{
    QFETCH(int, style);
    PaintedPanel panel(
        { chart(itemStats::PieChart, style, { { "Other", 0 }, { "a", 3 }, { "b", 1 } }) });
    const QImage image = panel.grab();
    const int y0 = panel.y0();
    const int left = 15;
    const int w = 30;
    // The toroid leaves its centre unpainted; 38 px left of centre falls on the ring.
    if (style == 2) {
        // White at the centre, coloured in the ring.
        const QPoint centre(left + w + 32, y0 + 30);
        QVERIFY(isWhite(image.pixel(centre)));
        QVERIFY(!isWhite(image.pixel(centre.x() - 38, centre.y())));
    }
    if (style == 1) {
        // Seven layers, each one pixel higher: the topmost coloured row is
        // Y0 - 11 at the pie's middle.
        const int x = left + w + 30;
        // The topmost layer reaches y0 − 11, and y0 − 13 is already white, so the stack is exactly
        // that high.
        QVERIFY(!isWhite(image.pixel(x, y0 - 11)));
        QVERIFY(isWhite(image.pixel(x, y0 - 13)));
        // The lowest layer alone would end 6 pixels lower.
        QVERIFY(!isWhite(image.pixel(x, y0 - 6)));
    }
    // The legend: one entry per slice above 0, drawn once.
    int squares = 0;
    // Four legend positions are probed though only two should be filled, so an entry for the zero
    // "Other" slice would be caught.
    for (int entry = 0; entry < 4; ++entry) {
        const QRgb inside = image.pixel(left + 5, y0 - G::legendOffset(entry) + 5);
        if (!isWhite(inside))
            ++squares;
    }
    QCOMPARE(squares, 2);
    // Slice 0 has value 0 and gets no entry, so the first entry shows slice 1's colour.
    QCOMPARE(image.pixel(left + 5, y0 - G::legendOffset(0) + 5), panel.stats->sliceColor(1).rgb());
}

void tst_StatsPanel::sliceColoursAreShared()
{
    // Both pies use the same slice indices, the first with a zero "Other" and the second with
    // "Other" at 1.
    PaintedPanel panel({ chart(itemStats::PieChart, 0, { { "Other", 0 }, { "a", 2 } }),
                         chart(itemStats::PieChart, 0, { { "Other", 1 }, { "b", 5 } }) });
    const QImage first = panel.grab();
    const QColor zero = panel.stats->sliceColor(0);
    const QColor one = panel.stats->sliceColor(1);
    const int y0 = panel.y0();
    // The second pie's slot starts after the first slot of width 30: 15 + 75 + 60.
    const int secondLeft = 15 + 135;
    // "Other" has value 0 in the first pie: its legend starts with slice 1.
    QCOMPARE(first.pixel(15 + 5, y0 - 35 + 5), one.rgb());
    // In the second pie "Other" is above 0, so slice 0 fills the first entry and slice 1 the next,
    // 15 px higher.
    QCOMPARE(first.pixel(secondLeft + 5, y0 - 35 + 5), zero.rgb());
    QCOMPARE(first.pixel(secondLeft + 5, y0 - 50 + 5), one.rgb());
    // Painting again must keep the same colours for the same slices.
    const QImage again = panel.grab();
    QCOMPARE(again.pixel(secondLeft + 5, y0 - 35 + 5), zero.rgb());
    QCOMPARE(panel.stats->sliceColor(0), zero);
}

void tst_StatsPanel::otherOnlyDrawsTheTitle()
{
    PaintedPanel panel({ chart(itemStats::PieChart, 1, { { "Other", 0 } }) });
    const QImage image = panel.grab();
    const int y0 = panel.y0();
    bool title = false;
    int marks = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isWhite(image.pixel(x, y)))
                continue;
            // Pixels 80–110 px below y0 are the title band; anything non-white elsewhere is a
            // mark, and a lone zero slice must leave none.
            if (y >= y0 + 80 && y < y0 + 110)
                title = true;
            else
                ++marks;
        }
    }
    QVERIFY(title);
    QCOMPARE(marks, 0);
}

void tst_StatsPanel::labelNewlinesAreRemoved()
{
    // A label of two lines drawn upwards fills one strip 18 pixels wide;
    // with the newline kept, the second line would go right of the strip.
    PaintedPanel panel({ chart(itemStats::BarChart, 0, { { "Lon\ngline label", 3 } }, 30) });
    const QImage image = panel.grab();
    const int y0 = panel.y0();
    const int bottom = y0 + 75;
    // xm is the middle of the single bar in its slot, in the same terms as barTopHasColourA.
    const double xm = 15 + 28 + G::chartSize(30, 1, 0).half;
    int inkRight = 0;
    int inkLeft = image.width();
    // Only pixels at least 8 px below the foot are scanned, where the label runs, within a window
    // around the bar's middle.
    for (int y = bottom + 8; y < image.height(); ++y) {
        for (int x = int(xm) - 20; x < int(xm) + 40 && x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                inkRight = std::max(inkRight, x);
                inkLeft = std::min(inkLeft, x);
            }
        }
    }
    QVERIFY(inkRight > 0);
    // A width under 18 px means both lines fit in one upward strip.
    QVERIFY2(inkRight - inkLeft < 18, qPrintable(QString::number(inkRight - inkLeft)));
}

void tst_StatsPanel::nothingWhileBusy()
{
    PaintedPanel panel({ single(0, 100) });
    // An update asked for while the panel is hidden leaves it busy.
    panel.stats->updateStat();
    QVERIFY(panel.stats->isBusy());
    const QImage image = panel.stats->grab().toImage();
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(isWhite(image.pixel(x, y)));
    // The busy paint did not set the width, so it stays at the 100 px from the constructor.
    QCOMPARE(panel.stats->width(), 100);
}

void tst_StatsPanel::subsetIsUsedOnceAndKeptWhileHidden()
{
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") } });
    for (int i = 0; i < 5; ++i)
        fixture.addItem({ { "price", QString::number(i) } });
    CStats stats(&fixture.db, &fixture.settings);
    stats.model().settings()
        = { statSetting { { StatSettings::templateDataSets().at(itemStats::ItemsInDb) }, "Test" } };
    stats.resize(400, 300);
    // A new panel starts busy until an update runs while it is shown.
    QVERIFY(stats.isBusy());

    // The subset of positions must survive an update asked for while hidden.
    stats.positions = { 1, 3 };
    stats.updateStat();
    QVERIFY(stats.isBusy());
    QCOMPARE(stats.positions, QList<int>({ 1, 3 }));

    stats.show();
    stats.updateStat();
    // Shown, the update counts only the two items at positions 1 and 3, then clears the subset.
    QCOMPARE(stats.model().results().first().text, QStringLiteral("2"));
    QVERIFY(!stats.isBusy());
    QVERIFY(stats.positions.isEmpty());
    stats.updateStat();
    // With the subset cleared, the next update counts all five items.
    QCOMPARE(stats.model().results().first().text, QStringLiteral("5"));
}

void tst_StatsPanel::scriptsRunAfterTheUpdate()
{
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") } });
    fixture.addItem({ { "price", "2" } });
    CStats stats(&fixture.db, &fixture.settings);
    itemStats script = StatSettings::templateDataSets().at(itemStats::Script);
    script.script = QStringLiteral("DB.outRes(40 + f_price)");
    stats.model().settings() = { statSetting { { script }, "Test" } };
    stats.resize(400, 300);
    stats.show();
    stats.updateStat();
    // The update is shown before the script runs.
    QVERIFY(!stats.isBusy());
    // Right after the update the script's result text is still empty.
    QCOMPARE(stats.model().results().first().text, QString());
    // QTRY waits in the event loop until the script sets the result: 40 plus the item's price of
    // 2.
    QTRY_COMPARE(stats.model().results().first().text, QStringLiteral("42"));
    QVERIFY(!stats.model().hasPendingScripts());
}

// The ink of an image's rows top to bottom (inclusive): the leftmost and
// rightmost columns that are not white; (-1, -1) for none.
QPair<int, int> inkColumns(const QImage &image, int top, int bottom)
{
    int left = -1;
    int right = -1;
    // Rows outside the image are skipped, so callers can pass bounds past its edges.
    for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isWhite(image.pixel(x, y)))
                continue;
            // left takes the first ink column found and then the smallest; right is the largest,
            // inclusive.
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x);
        }
    }
    return { left, right };
}

void tst_StatsPanel::labelsAreWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::newRow("counter label at width 15") << "Sum. Valuation" << 15;
    QTest::newRow("long label at width 0") << "Average of the weights" << 0;
    // A single word that cannot be broken must still be centred as a whole.
    QTest::newRow("one long word") << "Valuationvaluation" << 0;
}

void tst_StatsPanel::labelsAreWhole()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    CStats::listValDiag r = single(0, 0, 0, width);
    r.name = name;
    r.text = QStringLiteral("1");
    PaintedPanel panel({ r });
    const QImage image = panel.grab();
    // Below the bar: the name (on one line or more) centred under it, as
    // far to its left as to its right.
    const int y0 = panel.y0();
    const QPair<int, int> ink = inkColumns(image, y0 + 80, y0 + 80 + 60);
    QVERIFY(ink.first >= 0);
    // The name is centred on the slot: left margin, item width, then half the pie size.
    const double centre = 15 + width + G::pieSize / 2;
    // ink.second is inclusive, so one is added to get the right edge; both sides may differ by at
    // most 2 px.
    QVERIFY2(std::abs((centre - ink.first) - (ink.second + 1 - centre)) <= 2,
             qPrintable(QStringLiteral("%1..%2").arg(ink.first).arg(ink.second)));
}

void tst_StatsPanel::longLegendKeepsItsValue()
{
    const int width = 30;
    PaintedPanel panel(
        { chart(itemStats::PieChart, 0,
                { { "Other", 0 }, { "United Kingdom of Great Britain", 6 } }, width) });
    const QImage image = panel.grab();
    // The first entry stands 35 pixels above Y0; its text ends before the
    // column's edge instead of being cut by it.
    const int y0 = panel.y0();
    const QPair<int, int> ink = inkColumns(image, y0 - 35, y0 - 35 + 10);
    // The column's right edge: left margin 15 plus 65 + 2 × width, here 140.
    const int edge = 15 + 65 + 2 * width;
    // The ink must reach past 75 px, showing the text is drawn, yet stop before the edge.
    QVERIFY2(ink.second > 15 + 60 && ink.second < edge - 1,
             qPrintable(QString::number(ink.second)));
}

QTEST_MAIN(tst_StatsPanel)
#include "tst_statspanel.moc"
