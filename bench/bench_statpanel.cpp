// Painting the statistics panel: the results of the statistics benchmarks'
// collection (100,000 items by default) with eight counters in the styles 0
// to 3, a 3D pie of 15 slices and bar and line charts over 300 groups (of
// which those that fit are drawn), painted at scales 1 and 2 into a
// 1920 x 400 pixmap. Reference in the same run: as many gradient-filled
// rectangles, polygons, pies and ellipses and texts drawn with plain QPainter
// calls onto a pixmap of the same size. Prints medians of 20 alternating
// paints.
//
// Usage: bench_statpanel [item count] [paints]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstats.h"
#include "statsbench.h"
#include "statsgeometry.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

namespace {

// The same primitives the panel draws, by count.
struct Primitives
{
    // Each field counts draw calls of one primitive kind, and paintReference issues exactly that
    // many of each.
    int rects = 0;
    int polygons = 0;
    int ellipses = 0;
    int texts = 0;
    int lines = 0;
};

// Counts, for each panel result, the primitives its style and kind call for. For example, a style
// 1 pie of 15 slices adds 105 ellipses, 15 rectangles and 16 texts.
Primitives countOf(const QList<CStats::listValDiag> &results)
{
    Primitives n;
    for (const CStats::listValDiag &r : results) {
        if (r.chartFlag == 0) {
            // Styles 1 and 3 add a second rectangle and four side polygons per counter, and styles
            // 2 and 3 add the decade lines for its value.
            const bool deep = r.style == 1 || r.style == 3;
            n.rects += deep ? 2 : 1;
            n.polygons += deep ? 4 : 0;
            n.lines += r.style >= 2 ? StatsGeometry::decadeLines(r.value) : 0;
            n.texts += 1;
        } else if (r.kind == itemStats::PieChart) {
            // Style 1 pies are counted seven times per slice, one ellipse per pass.
            const int passes = r.style == 1 ? 7 : 1;
            n.ellipses += passes * r.items.size();
            n.rects += r.items.size();
            n.texts += r.items.size() + 1;
        } else {
            // Only the groups that fit the chart's size are counted; with 100 fitting groups this
            // gives 209 texts and 550 lines.
            const auto size = StatsGeometry::chartSize(r.width, r.items.size(), r.style);
            const int fit = StatsGeometry::fittingItems(size, r.items.size());
            n.texts += 1 + 8 + 2 * fit;
            n.lines += 2 + 8 * 6 + fit * 5;
            if (r.kind == itemStats::BarChart)
                n.rects += fit;
            else
                n.ellipses += 2 * fit;
        }
    }
    return n;
}

void paintReference(QPixmap &pixmap, const Primitives &n, double scale)
{
    // Filling the pixmap on every call makes each reference paint start from the same white image.
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // The same scale as the panel's text scale keeps both paints covering the same pixel area.
    p.scale(scale, scale);
    QFont font;
    font.setPixelSize(13);
    p.setFont(font);
    QLinearGradient gradient(0, 50, 0, 200);
    gradient.setColorAt(0, QColor(0x82a2ff));
    gradient.setColorAt(1, QColor(0x2247b0));
    p.setBrush(gradient);
    // Positions wrap at 1800 so every shape stays inside the 1920 pixel width.
    for (int i = 0; i < n.rects; ++i)
        p.drawRect(15 + (i * 37) % 1800, 60 + i % 50, 60, 80);
    for (int i = 0; i < n.polygons; ++i)
        p.drawPolygon(QPolygon({ QPoint(20 + i * 9, 60), QPoint(30 + i * 9, 50),
                                 QPoint(90 + i * 9, 50), QPoint(80 + i * 9, 60) }));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Qt pie angles are in sixteenths of a degree, so 384 is 24 degrees and 15 consecutive slices
    // close a full circle.
    for (int i = 0; i < n.ellipses; ++i)
        p.drawPie(QRect(900 + (i % 15), 95 - i % 7, 100, 80), i * 384, 384);
    // Antialiasing is on only for the pies; lines and texts are drawn without it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    for (int i = 0; i < n.lines; ++i)
        p.drawLine(1200 + i % 300, 40, 1200 + i % 300, 240);
    for (int i = 0; i < n.texts; ++i)
        p.drawText(QRect(15 + (i * 53) % 1800, 220 + i % 20, 90, 40),
                   Qt::AlignHCenter | Qt::TextWordWrap, QStringLiteral("Items in DB\n100000"));
}

} // namespace

int main(int argc, char **argv)
{
    // Choosing the offscreen platform when none is set lets the benchmark paint without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt yields 0 for text that is not a number, so qMax raises a bad or zero argument to 1.
    const int count = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 100000;
    const int paints = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 20;
    TestSupport::KnHome home;
    QTextStream out(stdout);

    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    QVector<RealisticCollection::Item> items;
    QVector<StatsBench::Extra> extras;
    StatsBench::build(db, count, &items, &extras);

    QList<itemStats> setting = StatSettings::defaultSetting().items;
    // k % 4 cycles the default counters through styles 0 to 3.
    for (int k = 0; k < setting.size(); ++k)
        setting[k].style = k % 4;
    itemStats pie = StatsBench::dataSet(itemStats::PieChart, QStringLiteral("group"));
    pie.style = 1;
    setting << pie << StatsBench::dataSet(itemStats::BarChart, QStringLiteral("group"))
            << StatsBench::dataSet(itemStats::LineChart, QStringLiteral("group"));

    out << "bench_statpanel: " << count << " items, median of " << paints << " paints\n";
    for (const double scale : { 1.0, 2.0 }) {
        // The text scale is set before the panel is constructed, so each scale gets its own panel.
        settings.textScale = scale;
        CStats stats(&db, &settings);
        stats.model().settings() = { statSetting { setting, QStringLiteral("Bench") } };
        stats.resize(1920, 400);
        stats.show();
        stats.updateStat();
        QPixmap panel(1920, 400);
        QPixmap reference(1920, 400);
        stats.QWidget::render(&panel); // the first paint sets the panel's width
        // The counts come from the panel's own results, so the reference draws the same mix the
        // panel just computed.
        const Primitives n = countOf(stats.model().results());
        QVector<double> ours;
        QVector<double> theirs;
        // Panel and reference paints alternate within each round, so drift in machine load affects
        // both series alike.
        for (int i = 0; i < paints; ++i) {
            QElapsedTimer clock;
            clock.start();
            stats.QWidget::render(&panel, QPoint(), QRegion(0, 0, 1920, 400));
            ours << clock.nsecsElapsed() / 1e6;
            clock.restart();
            paintReference(reference, n, scale);
            theirs << clock.nsecsElapsed() / 1e6;
        }
        // Medians rather than means keep a single slow paint from skewing the ratio.
        const double a = median(ours);
        const double b = median(theirs);
        out << "  scale " << scale << ": panel " << a << " ms a paint; plain QPainter " << b
            << " ms (" << n.rects << " rectangles, " << n.polygons << " polygons, " << n.ellipses
            << " pies and ellipses, " << n.texts << " texts); ratio " << a / b
            << " (target <= 1.5, and under 16 ms)\n";
    }
    return 0;
}
