/*
 * Computes the WCAG contrast ratio from linearised sRGB relative luminance, ignoring alpha, and
 * uses it to choose a legible text colour.
 */
#include "colourcontrast.h"

#include <QtMath>

namespace ColourContrast {
namespace {

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

} // namespace

double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor readableOn(const QColor &background, const QColor &preferred, double minimum)
{
    if (ratio(preferred, background) >= minimum)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // When black and white stand out equally, black is chosen.
    return ratio(black, background) >= ratio(white, background) ? black : white;
}

} // namespace ColourContrast
