/*
 * Numeric and text helpers: decimal rounding, the angle between two directions about a centre, a
 * CSS string for a font, and pixel-to-point conversion. pxToPt reads the primary screen's physical
 * DPI on its first call and keeps it in a file-scope variable. It falls back to 96 when there is
 * no application, no screen or no positive value.
 */
#include "reportgeometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
// Physical dots per inch of the primary screen; -1 until first read.
double dpi = -1.0;
} // namespace

double cround(double x, int n)
{
    // For n = -2, p is 0.01, and 1234.5 gives floor(12.345 + 0.5) = 12, then 12 / 0.01 = 1200.
    // Halves round upward: with n = 0, -2.5 gives -2.
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    for (int i = 0; i > n; --i)
        p /= 10.0;
    return std::floor(x * p + 0.5) / p;
}

double findAngleBetweenVectors(const QPointF *centre, const QPointF *from, const QPointF *to)
{
    if (*from == *centre || *to == *centre)
        return 0.0;
    // atan2 takes (dx, dy) here, so angles are measured from the positive y axis; only their
    // difference is used.
    const double a = std::atan2(from->x() - centre->x(), from->y() - centre->y());
    const double b = std::atan2(to->x() - centre->x(), to->y() - centre->y());
    // Example with centre (0,0): from (0,1) gives a = 0 and to (1,0) gives b = π/2, so d is 90. A
    // negative d is moved up by 360.
    int d = int(std::floor((b - a) * 180.0 / 3.141592653589793 + 0.5));
    if (d < 0)
        d += 360;
    return double(d);
}

QString fontToStylesheet(const QFont &font)
{
    QString css = QLatin1String("font-family: ") + font.family() + QLatin1Char(';');
    if (font.style() != QFont::StyleNormal)
        css += QLatin1String("font-style: italic;");
    if (font.underline())
        css += QLatin1String("text-decoration: underline;");
    else if (font.overline())
        css += QLatin1String("text-decoration: overline;");
    // Pixel size, integer point size and fractional point size each append their own font-size
    // entry when positive, so a font with a point size writes two entries.
    if (font.pixelSize() > 0)
        css += QLatin1String("font-size: ") + QString::number(font.pixelSize())
            + QLatin1String("px; ");
    if (font.pointSize() > 0)
        css += QLatin1String("font-size: ") + QString::number(font.pointSize())
            + QLatin1String("pt; ");
    if (font.pointSizeF() > 0)
        css += QLatin1String("font-size: ") + QString::number(font.pointSizeF(), 'g', 6)
            + QLatin1String("pt; ");
    // Only weights above 57 produce the bold entry; no numeric weight is written.
    if (font.weight() > 57)
        css += QLatin1String("font-weight: bold;");
    switch (font.capitalization()) {
    case QFont::AllUppercase:
        css += QLatin1String("text-transform: uppercase;");
        break;
    case QFont::AllLowercase:
        css += QLatin1String("text-transform: lowercase;");
        break;
    case QFont::Capitalize:
        css += QLatin1String("text-transform: capitalize;");
        break;
    default:
        break;
    }
    return css;
}

double pxToPt(double px)
{
    if (dpi < 0) {
        const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        dpi = screen ? screen->physicalDotsPerInch() : 96.0;
        if (dpi <= 0)
            dpi = 96.0;
    }
    // Example: at 96 dpi, 12 px gives 12 * 72 / 96 = 9 pt.
    return px * 72.0 / dpi;
}
