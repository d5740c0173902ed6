#pragma once

#include <QColor>
#include <QList>
#include <QString>

// Where the statistics panel draws: the vertical reference, the column
// slots, the single-value columns, pies, and the sizes and scale of line and
// bar charts. Pure functions; positions are in unscaled panel pixels.
namespace StatsGeometry {

constexpr double diagramHeight = 150.0; // R: a full bar, a chart's plot height
constexpr double pieSize = 60.0; // P: a column's base width, a pie's base size

// The two colours (A, B) of colour table entry index; an index outside the
// table gives entry 0.
QColor colorA(int index);
QColor colorB(int index);
constexpr int colorCount = 18;

// The upward shift of the drawing at a text scale: 60 at 1.5, 120 at 2.0.
int verticalShift(double scale);
// Y0, the vertical reference, for a panel height and scale.
int referenceY(int panelHeight, double scale);
// The band of the flat columns' gradient (top, bottom): it ignores the shift.
QPair<double, double> flatColumnBand(int panelHeight);
// The band of the shared gradient that line charts use.
QPair<double, double> lineChartBand(int panelHeight, double scale);

// The left edge of slot i, given the widths of the data sets in order.
int slotLeft(const QList<int> &widths, int i);
// A slot's width: P + 15 + 2 x width.
int slotWidth(int width);
// The width of all slots.
int contentWidth(const QList<int> &widths);

// Decade lines of a single-value bar of this length: one per 15 pixels, at
// most 10.
int decadeLines(double barLength);
// The depth of a column with depth of width w: w / 6, limited to 2 to 10.
int columnDepth(int w);

// A pie slice's start and span in sixteenths of a degree.
int pieStart(double accumulatedPercent);
int pieSpan(double total, double value);
// How far above Y0 the legend entry number entry (from 0) lies.
int legendOffset(int entry);

// Sizes of a line or bar chart of n items.
struct ChartSize
{
    double plotWidth = 0; // PW
    double step = 0;
    double half = 0;
    int depth = 0; // d
    int halfDepth = 0; // hd
};
ChartSize chartSize(int width, int n, int style);
// How many of the n items fit into the plot.
int fittingItems(const ChartSize &size, int n);

// The value of one 20-pixel grid step for a chart's maximum.
double scaleStep(double maximum);
// The scale label of value (k x step) for a chart's maximum.
QString scaleLabel(double value, double maximum);

} // namespace StatsGeometry
