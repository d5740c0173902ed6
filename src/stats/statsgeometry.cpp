/*
 * Turns panel sizes, text scale, data-set widths and values into drawing positions, colours, grid
 * steps and labels. The colour lookups share one table, read through an accessor that falls back
 * to entry 0. Vertical positions derive from referenceY, which moves up at larger text scales,
 * while horizontal positions come from summing data-set widths into contiguous slots. The chart
 * helpers size the plot, count the items that fit, pick the grid step and cut its labels.
 */
#include "statsgeometry.h"

#include <algorithm>
#include <cmath>

namespace {

struct StatsColorPair
{
    QRgb a;
    QRgb b;
};

// Entries 13 and 17 pair blue with green: that is how the table reads.
const StatsColorPair statsColorTable[StatsGeometry::colorCount] = {
    { 0x2247b0, 0x82a2ff }, { 0x004000, 0x00b400 }, { 0xed1c03, 0xfd7060 }, { 0x808080, 0xb4b4b4 },
    { 0xff00ff, 0xff80ff }, { 0x9c4e4e, 0xc89191 }, { 0xff8000, 0xffb464 }, { 0xffff00, 0xffff80 },
    { 0x408080, 0x50a0a0 }, { 0x8000ff, 0xbc79ff }, { 0x00ff00, 0xff0000 }, { 0x0000ff, 0xff0000 },
    { 0x00ff00, 0xffff00 }, { 0x0000ff, 0x00ff00 }, { 0xff0000, 0x00ff00 }, { 0xff0000, 0x0000ff },
    { 0xffff00, 0x00ff00 }, { 0x00ff00, 0x0000ff },
};

const StatsColorPair &statsColorEntry(int index)
{
    // Any index outside the table reads entry 0 instead of reading past the end of the table.
    return statsColorTable[index >= 0 && index < StatsGeometry::colorCount ? index : 0];
}

} // namespace

namespace StatsGeometry {

QColor colorA(int index)
{
    return QColor(statsColorEntry(index).a);
}

QColor colorB(int index)
{
    return QColor(statsColorEntry(index).b);
}

int verticalShift(double scale)
{
    // The comparison is exact, so a scale such as 1.25 gives no shift.
    if (scale == 1.5)
        return 60;
    if (scale == 2.0)
        return 120;
    return 0;
}

int referenceY(int panelHeight, double scale)
{
    // For example, a height of 400 at scale 1.5 gives 200 - 20 - 60 = 120.
    return panelHeight / 2 - 20 - verticalShift(scale);
}

QPair<double, double> flatColumnBand(int panelHeight)
{
    const int cy = panelHeight / 2;
    // For example, a height of 400 gives the band 105 to 255, whatever the scale.
    return { cy - diagramHeight / 2 - 20, cy + diagramHeight / 2 - 20 };
}

QPair<double, double> lineChartBand(int panelHeight, double scale)
{
    const int y0 = referenceY(panelHeight, scale);
    return { y0 - diagramHeight / 2, y0 + diagramHeight / 2 };
}

int slotLeft(const QList<int> &widths, int i)
{
    int before = 0;
    for (int k = 0; k < i && k < widths.size(); ++k)
        before += widths.at(k);
    // Slots are contiguous because slotLeft(i+1) - slotLeft(i) equals slotWidth. For example,
    // widths {10, 5} give slot 2 a left edge of 15 + 2 x 75 + 2 x 15 = 195.
    return 15 + i * int(pieSize + 15) + 2 * before;
}

int slotWidth(int width)
{
    return int(pieSize) + 15 + 2 * width;
}

int contentWidth(const QList<int> &widths)
{
    return slotLeft(widths, widths.size());
}

int decadeLines(double barLength)
{
    int lines = 0;
    // For example, a length of 50 gives 3 lines, and a length of 200 stops at 10.
    for (int b = 1; b <= 10 && b <= barLength / 15; ++b)
        ++lines;
    return lines;
}

int columnDepth(int w)
{
    return std::clamp(w / 6, 2, 10);
}

int pieStart(double accumulatedPercent)
{
    return int(accumulatedPercent * 3.6 * 16);
}

int pieSpan(double total, double value)
{
    // The value's percentage of total is turned into sixteenths of a degree. For example, a total
    // of 200 and a value of 50 give 25%, which is 1440, a quarter turn.
    return int((100 / total) * value * 3.6 * 16);
}

int legendOffset(int entry)
{
    return 35 + 15 * entry;
}

ChartSize chartSize(int width, int n, int style)
{
    ChartSize size;
    size.plotWidth = 2 * width + pieSize - 28;
    // For example, width 30 with n = 4 gives PW 92 and step 23. With n = 10, the step is raised to
    // its floor of 20, so only 4 items fit. At style 1, a half of 11.5 gives a depth clamped up to
    // 2.
    size.step = n > 0 ? std::max(20.0, size.plotWidth / n) : size.plotWidth;
    size.half = size.step / 2;
    size.depth = style == 1 ? std::clamp(int(size.half / 6), 2, 10) : 0;
    size.halfDepth = size.depth / 2;
    return size;
}

int fittingItems(const ChartSize &size, int n)
{
    int fit = 0;
    while (fit < n && (fit + 1) * size.step <= size.plotWidth)
        ++fit;
    return fit;
}

double scaleStep(double maximum)
{
    // The plot height holds 7.5 grid steps. A g above 1 is rounded up to its leading digit plus
    // one, times its power of ten. For example, a maximum of 100 gives 13.33, which becomes 20,
    // while 300 gives exactly 40, which stays 40.
    double g = maximum / (diagramHeight / 20);
    if (g > 1) {
        const QString text = QString::number(g, 'g', 6);
        const int firstDigit = text.at(0).digitValue();
        // Capping g at 9e18 keeps the conversion within qint64, which is used only to count the
        // whole-number digits.
        const qint64 whole = qint64(std::min(g, 9e18));
        const int digits = QString::number(whole).size();
        const double m = std::pow(10.0, digits - 1);
        if (firstDigit * m != g)
            g = (firstDigit + 1) * m;
    }
    return g;
}

QString scaleLabel(double value, double maximum)
{
    const QString text = QString::number(value, 'g', 6);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text;
    // Digits are cut, not rounded. For example, 2.75 gives "2.7" when the maximum is 10, and "2"
    // when it is 50.
    return maximum > 20 ? text.left(dot) : text.left(dot + 2);
}

} // namespace StatsGeometry
