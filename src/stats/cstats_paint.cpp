/*
 * Paints the statistics panel from its model's results. paintEvent scales the painter by the text
 * scale, gives each result a column slot left to right, and hands it to the single-value, pie, or
 * line-and-bar painter by chart flag and kind. The painters share m_y0 and the line gradient that
 * paintEvent sets on each paint, plus the slice colours the panel keeps between paints.
 * Coordinates here are unscaled pixels.
 */
#include "cappsettings.h"
#include "cstats.h"
#include "statsgeometry.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTextOption>

#include <algorithm>

// The drawing of the results: one column slot per data set, single values
// as columns with their texts, pies with their legends, line and bar charts
// with axes and scale.

namespace {

namespace G = StatsGeometry;

const QColor statsAxisColor(0x4c, 0x4c, 0x4c);

QFont statsFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

// A pie's legend entry: label (value). A label too long for the slot is
// shortened with an ellipsis so that the value stays whole.
QString legendText(const QPainter *p, const StatsModel::listValDiag &r, int j, int w)
{
    const QString value
        = QStringLiteral(" (") + QString::number(r.items.at(j).value, 'g', 6) + QLatin1Char(')');
    const QFontMetrics metrics(p->font());
    // The value is measured first so that only the label gives way. For example, with w 20 and a
    // value 40 pixels wide, the label gets 50 + 40 - 1 - 40 = 49 pixels; a negative room is
    // clamped to 0.
    const int room = 50 + 2 * w - 1 - metrics.horizontalAdvance(value);
    return metrics.elidedText(r.items.at(j).label, Qt::ElideRight, std::max(0, room)) + value;
}

// Axis labels are drawn rotated in an 18-pixel strip, so line breaks are dropped to keep each
// label on one line.
QString statsOneLine(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

double CStats::textScale() const
{
    // Without settings, or with a scale of zero or below, the panel draws at scale 1.
    const double s = appSettings() ? appSettings()->textScale : 1.0;
    return s > 0 ? s : 1.0;
}

QColor CStats::sliceColor(int i)
{
    // Colours are made lazily up to index i and then kept, so slice j keeps its colour across pies
    // and paints of this panel; each component lies in 0 to 254.
    while (m_sliceColors.size() <= i) {
        QRandomGenerator *random = QRandomGenerator::global();
        const int red = int(random->bounded(255));
        const int green = int(random->bounded(255));
        const int blue = int(random->bounded(255));
        m_sliceColors.append(QColor(red, green, blue, 255));
    }
    return m_sliceColors.at(i);
}

void CStats::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    // The background is cleared even while busy, so a busy panel shows plain white.
    p.fillRect(viewport()->rect(), Qt::white);
    if (m_busy)
        return;
    const double s = textScale();
    // Everything below is drawn in unscaled pixels; the scale enlarges text and charts together.
    p.scale(s, s);
    m_cy = height() / 2;
    // m_y0 is the row every slot hangs its chart and texts from; the painters read it, and the
    // line-chart gradient band set here.
    m_y0 = G::referenceY(height(), s);
    const QPair<double, double> band = G::lineChartBand(height(), s);
    m_lineGradient = QLinearGradient(0, band.first, 0, band.second);

    const QList<itemStats> *items = m_model.currentItems();
    const QList<listValDiag> &results = m_model.results();
    QList<int> widths;
    for (int i = 0; i < results.size(); ++i) {
        const listValDiag &r = results.at(i);
        // Each slot's left edge comes from the widths of the results before it, which the loop
        // appends as it goes.
        const int left = G::slotLeft(widths, i);
        widths.append(r.width);
        // A chart's title is the name of the data set at its position.
        const QString title = items && i < items->size() ? items->at(i).name : r.name;
        // Chart flag 0 is a single value; flag 1 draws only pie, line and bar kinds, and any other
        // combination leaves its slot empty.
        if (r.chartFlag == 0)
            drawSingleValue(&p, r, left);
        else if (r.chartFlag == 1 && r.kind == itemStats::PieChart)
            drawPie(&p, r, left, title);
        else if (r.chartFlag == 1
                 && (r.kind == itemStats::LineChart || r.kind == itemStats::BarChart))
            drawLineOrBars(&p, r, left, title);
        // Each painter sets its own clip; clearing it keeps the next slot from being clipped to
        // this one.
        p.setClipping(false);
    }
    QList<int> settingWidths;
    if (items)
        for (const itemStats &item : *items)
            settingWidths.append(item.width);
    // The panel's width follows the setting's data sets rather than the results, scaled; resizing
    // only on a change keeps each paint from asking for another resize.
    m_contentWidth = G::contentWidth(settingWidths);
    const int wanted = int(m_contentWidth * s);
    if (wanted != width())
        resize(wanted, height());
}

void CStats::drawSingleValue(QPainter *p, const listValDiag &r, int left)
{
    const int w = r.width;
    // The truncated value is the column height in pixels, and the column's foot is row m_y0 + 75,
    // so a value of 40 spans m_y0 + 35 to m_y0 + 75.
    const int length = int(r.value);
    p->setFont(statsFont(13));
    p->setPen(Qt::black);
    p->setClipRect(left, 0, 65 + 2 * w, height());
    const int x = left + w;
    const int y = m_y0 + 75 - length;
    // Styles 1 and 3 draw a column with depth, 0 and 2 a flat one; styles 2 and 3 add grid lines.
    if (r.style == 1 || r.style == 3)
        draw3DColumn(p, x, y, r.color, length, int(G::pieSize));
    else
        draw2DColumn(p, x, y, r.color, length, int(G::pieSize));
    if (r.style == 2 || r.style == 3) {
        p->setFont(statsFont(10));
        p->setPen(QColor(0xcd, 0xcd, 0xcd));
        const int lines = G::decadeLines(r.value);
        for (int b = 1; b <= lines; ++b)
            p->drawLine(x + 2, m_y0 + 75 - 15 * b, x + int(G::pieSize) - 2, m_y0 + 75 - 15 * b);
    }
    p->setFont(statsFont(13));
    p->setPen(Qt::black);
    // The name and value are centred under the bar and wrapped within the
    // slot (from the free margin the slot before leaves, up to the next
    // slot's charts), so that no line is cut by the column's clip.
    const QRect label(left - 8, m_y0 + 80, 2 * w + 76, 1000);
    // This clip replaces the column's narrower one, reaching from 8 pixels before the slot to 3
    // past the column clip.
    p->setClipRect(label.x(), 0, label.width(), height());
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Lines of 15 pixels or more and glyphs of 2 or more: past this many
    // characters nothing more would show in the label's 1000 pixels, so a
    // long text is not laid out whole.
    const int shown = std::max(0, 1000 / 15 * label.width() / 2);
    // The name comes first and the text on the next line; both wrap at word boundaries, or
    // anywhere inside a word too long for the label.
    p->drawText(QRectF(label), r.name + QLatin1Char('\n') + r.text.left(shown), option);
}

void CStats::draw2DColumn(QPainter *p, int x, int y, int c, int h, int w)
{
    p->setPen(Qt::black);
    // The gradient runs vertically over a band set by the panel's height, not by the column, so
    // columns of one colour shade alike on the same rows.
    const QPair<double, double> band = G::flatColumnBand(height());
    QLinearGradient gradient(0, band.first, 0, band.second);
    gradient.setColorAt(1, G::colorA(c));
    gradient.setColorAt(0, G::colorB(c));
    p->setBrush(gradient);
    p->drawRect(x, y, w, h);
}

void CStats::draw3DColumn(QPainter *p, int x, int y, int c, int h, int w)
{
    p->setPen(Qt::black);
    // The top face is a parallelogram pushed d up and to the right from the front's top edge, and
    // the side face joins the front's right edge to that offset; the front gradient spans 150
    // pixels up from the foot.
    const int d = G::columnDepth(w);
    const int bottom = y + h;
    QLinearGradient gradient(0, bottom - 150, 0, bottom);
    gradient.setColorAt(1, G::colorA(c));
    gradient.setColorAt(0, G::colorB(c));
    const QPolygon top(
        { QPoint(x, y), QPoint(x + d, y - d), QPoint(x + w + d, y - d), QPoint(x + w, y) });
    const QPolygon side({ QPoint(x + w, bottom), QPoint(x + w, y), QPoint(x + w + d, y - d),
                          QPoint(x + w + d, bottom - d) });
    p->setBrush(gradient);
    p->drawRect(x, y, w, h);
    p->drawPolygon(top);
    p->drawPolygon(side);

    // Shading from left to right and from front to back.
    const auto shade = [](QLinearGradient g) {
        g.setStops({});
        g.setColorAt(0, QColor(255, 255, 255, 20));
        g.setColorAt(1, QColor(0, 0, 0, 60));
        return g;
    };
    p->setBrush(shade(QLinearGradient(x, 0, x + w, 0)));
    p->drawRect(x, y, w, h);
    p->setBrush(shade(QLinearGradient(x, y, x + w + d, y - d)));
    p->drawPolygon(top);
    p->setBrush(shade(QLinearGradient(0, y - 100 - h, 0, bottom)));
    p->drawPolygon(side);
}

void CStats::drawRotateRightText(QPainter *p, int x, int y, int l, int t, QString &text, int flags)
{
    // After turning by 270 degrees, rotated x runs up the screen and rotated y runs right. The
    // rect starting at -y therefore spans rows y up to y - l and columns x to x + t, and turning
    // back restores the painter.
    p->rotate(270);
    p->drawText(QRect(-y, x, l, t), flags, text);
    p->rotate(-270);
}

void CStats::drawPie(QPainter *p, const listValDiag &r, int left, const QString &title)
{
    const int w = r.width;
    p->setFont(statsFont(13));
    p->setPen(Qt::black);
    p->setClipRect(left, 0, 65 + 2 * w, height());
    p->drawText(QRect(left - 15, m_y0 + 80, 2 * w + 90, 30), Qt::AlignHCenter | Qt::AlignTop,
                title);
    // Style 1 stacks 7 pies, each one pixel higher, for depth; styles 0 and 2 draw one pie; any
    // other style draws only the legend, since the outer loop still runs once.
    const int passes = r.style == 1 ? 7 : (r.style == 0 || r.style == 2 ? 1 : 0);
    double acc = 0;
    int entry = 0;
    for (int k = 0; k < std::max(passes, 1); ++k) {
        for (int j = 0; j < r.items.size(); ++j) {
            // Colour follows the item's position j, even for skipped items, so an item keeps its
            // colour when its neighbours are zero.
            const QColor color = sliceColor(j);
            p->setBrush(color);
            const double v = r.items.at(j).value;
            // Items of zero or less get neither a slice nor a legend entry.
            if (v <= 0)
                continue;
            if (k == 0) {
                // Legend entries are drawn on the first pass only, and the entry count advances
                // only for drawn items, so the legend has no gaps.
                const int e = G::legendOffset(entry++);
                p->setPen(Qt::black);
                p->drawRect(left, m_y0 - e, 10, 10);
                p->drawText(QPoint(left + 15, m_y0 + 10 - e), legendText(p, r, j, w));
            }
            if (passes == 0)
                continue;
            p->setRenderHint(QPainter::Antialiasing, true);
            // acc holds, in percent of the total, the share of the items already drawn, which sets
            // where this slice starts.
            const int start = G::pieStart(acc);
            const int span = G::pieSpan(r.total, v);
            if (r.style == 1) {
                QRadialGradient gradient(left + w + 30, m_y0 + 35, 120);
                gradient.setColorAt(0, color);
                gradient.setColorAt(1, Qt::white);
                p->setBrush(gradient);
                p->setPen(color);
                // Each stacked pass sits k pixels higher, outlined in the slice's own colour so
                // that the layers read as one solid edge.
                p->drawPie(QRect(left + w - 20, m_y0 - 5 - k, 100, 80), start, span);
            } else {
                QRadialGradient gradient(left + w + 35, m_y0 + 30, 60);
                QColor light = color.toHsv();
                // The gradient runs from the slice's hue at full brightness in the middle to its
                // own colour at the rim.
                light.setHsv(light.hsvHue(), light.hsvSaturation(), 255, 255);
                gradient.setColorAt(1, color);
                gradient.setColorAt(0, light);
                p->setBrush(gradient);
                p->setPen(Qt::white);
                p->drawPie(QRect(left + w - 15, m_y0 - 17, 95, 95), start, span);
                // A white circle over the centre, drawn after each slice, turns the pie into a
                // ring.
                if (r.style == 2) {
                    p->setBrush(Qt::white);
                    p->drawEllipse(left + w + 8, m_y0 + 6, 49, 49);
                }
            }
            p->setRenderHint(QPainter::Antialiasing, false);
            acc += (100 / r.total) * v;
        }
    }
}

void CStats::drawLineOrBars(QPainter *p, const listValDiag &r, int left, const QString &title)
{
    const int w = r.width;
    const int n = r.items.size();
    // The step, depth, half depth and half width of an item's place come from StatsGeometry for
    // the slot width, item count and style.
    const G::ChartSize size = G::chartSize(w, n, r.style);
    const double step = size.step;
    const int d = size.depth;
    const int hd = size.halfDepth;
    p->setFont(statsFont(13));
    p->setPen(Qt::black);
    const int ax = left + 28;
    p->setClipRect(left - 7, 0, 67 + 2 * w, height());
    const int top = int(m_y0 - G::diagramHeight / 2);
    const int bottom = int(m_y0 + G::diagramHeight / 2);
    p->drawText(QRect(ax - 20, top - 35, 67 + 2 * w, 30), Qt::AlignHCenter | Qt::AlignTop, title);
    const int plotRight = int(n * step);
    p->setBrush(QColor(0xf2, 0xf2, 0xf2));
    p->setPen(QColor(0xcd, 0xcd, 0xcd));
    // Style 2 has a flat plot background; style 1 has one pushed back by the depth, with a line
    // joining its corner; style 0 has none.
    if (r.style == 2) {
        p->drawRect(ax, top, plotRight, 150);
    } else if (r.style == 1) {
        p->drawRect(ax + d, top - d, plotRight, 150);
        p->drawLine(ax, top, ax + d, top - d);
    }
    p->setBrush(statsAxisColor);
    p->setPen(statsAxisColor);
    p->drawLine(ax, top, ax, bottom);

    const double g = G::scaleStep(r.maximum);
    p->setFont(statsFont(10));
    // Up to eight scale marks, 20 pixels apart up from the axis foot, each labelled with k times
    // the scale step; marks above the plot top are skipped, and minor ticks 5 pixels apart fill
    // between them.
    for (int k = 0; k <= 7; ++k) {
        const int y = bottom - 20 * k;
        if (y < top)
            continue;
        p->setPen(statsAxisColor);
        p->drawLine(ax - 5, y, ax, y);
        p->setPen(QColor(0xda, 0xda, 0xda));
        if (r.style == 2) {
            p->drawLine(ax, y, ax + plotRight, y);
        } else if (r.style == 1) {
            p->drawLine(ax, y, ax + d, y - d);
            p->drawLine(ax + d, y - d, ax + plotRight + d, y - d);
        }
        p->setPen(Qt::black);
        p->drawText(QRect(ax - 38, y - 6, 31, 16), Qt::AlignRight | Qt::AlignTop,
                    G::scaleLabel(k * g, r.maximum));
        p->setPen(statsAxisColor);
        for (const int minor : { y, y - 5, y - 10, y - 15 })
            if (minor >= top)
                p->drawLine(ax - 2, minor, ax, minor);
    }
    p->setPen(statsAxisColor);
    p->drawLine(ax, bottom, ax + plotRight, bottom);

    // One scale step spans 20 pixels, so with a step of 5 a value of 12 stands 48 pixels above the
    // axis; a zero step puts every point on the axis.
    const double pixelsPerUnit = g > 0 ? 20 / g : 0;
    // Only the items that fit the slot are drawn.
    const int fit = G::fittingItems(size, n);
    bool hasPrevious = false;
    int px = 0;
    int py = 0;
    for (int j = 0; j < fit; ++j) {
        const itemSet &item = r.items.at(j);
        const double xj = ax + j * step;
        const double xm = xj + size.half;
        const int yv = int(bottom - item.value * pixelsPerUnit);
        p->setPen(statsAxisColor);
        // A 5-pixel tick marks the item's middle, and four 2-pixel ticks below mark the quarters
        // of its place.
        p->drawLine(int(xm), bottom, int(xm), bottom + 5);
        p->setFont(statsFont(13));
        p->setPen(Qt::black);
        QString label = statsOneLine(item.label);
        // With the foot at bottom + 207 and a length of 200, each right-aligned label ends at
        // bottom + 7, just under the 5-pixel ticks, and reads upward.
        drawRotateRightText(p, int(xm - 5), bottom + 207, 200, 18, label,
                            Qt::AlignRight | Qt::AlignVCenter);
        p->setPen(statsAxisColor);
        for (const double x : { xj, xj + step / 4, xj + step / 2, xj + 3 * step / 4 })
            p->drawLine(int(x), bottom, int(x), bottom + 2);

        const QString number = QString::number(item.value, 'g', 6);
        const int barHeight = int(item.value * pixelsPerUnit);
        // Bars skip the line drawing; a bar chart of a style other than 0 or 1 draws only its
        // labels and ticks.
        if (r.kind == itemStats::BarChart) {
            if (r.style == 0) {
                // Bars start a quarter step before the item's middle and are size.half wide, with
                // the number just above their top.
                draw2DColumn(p, int(xm - step / 4), yv, r.color, barHeight, int(size.half));
                p->drawText(QRect(int(xm - 45), yv - 20, 90, 18), Qt::AlignCenter, number);
            } else if (r.style == 1) {
                draw3DColumn(p, int(xm - step / 4), yv, r.color, barHeight, int(size.half));
                p->drawText(QRect(int(xm - 42), yv - 25, 90, 18), Qt::AlignCenter, number);
            }
            continue;
        }
        // A line: the number over the point, the segment from the previous
        // point and the markers.
        p->setPen(Qt::black);
        // Marker, number and segment ends shift up and right by hd, so the line sits at half the
        // plot's depth.
        p->drawText(QRect(int(xm - 43 + hd), yv - 20 - hd, 90, 18), Qt::AlignCenter, number);
        // The line gradient keeps the band paintEvent gave it; only its colours change per chart.
        m_lineGradient.setStops({});
        m_lineGradient.setColorAt(1, G::colorA(r.color));
        m_lineGradient.setColorAt(0, G::colorB(r.color));
        p->setBrush(m_lineGradient);
        p->setPen(QColor(0x28, 0x60, 0xb2));
        // A segment needs a previous point, so the first item draws only its marker.
        if (hasPrevious) {
            if (r.style == 2) {
                QColor fill = G::colorA(r.color);
                fill.setAlpha(50);
                p->save();
                p->setBrush(fill);
                p->setPen(QPen(QColor(0, 0, 0, 0), 0));
                // Style 2 fills under the segment at alpha 50, inside save and restore so the
                // line's brush and pen come back afterwards.
                p->drawPolygon(QPolygon({ QPoint(px + 2, bottom), QPoint(px + 2, py + 1),
                                          QPoint(int(xm - 1), yv), QPoint(int(xm - 1), bottom) }));
                p->restore();
            }
            p->setRenderHint(QPainter::Antialiasing, true);
            p->setPen(QPen(QBrush(m_lineGradient), 2));
            p->drawLine(px + 2 + hd, py + 2 - hd, int(xm + hd), yv - hd);
            p->setPen(QPen(QBrush(m_lineGradient), 1));
            p->drawEllipse(px + d, py - d, 5, 5);
        }
        p->setRenderHint(QPainter::Antialiasing, true);
        p->drawEllipse(int(xm - 3 + hd), yv - 2 - hd, 5, 5);
        // The marker's top-left corner is kept; the next item starts its segment from it and
        // redraws this marker.
        px = int(xm - 3);
        py = yv - 2;
        hasPrevious = true;
        p->setRenderHint(QPainter::Antialiasing, false);
    }
}
