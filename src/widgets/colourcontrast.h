#pragma once

#include <QColor>

// Legibility of text colours on backgrounds.
namespace ColourContrast {

// The contrast ratio of two opaque colours by their relative luminance:
// 1 for equal colours, 21 for black on white.
double ratio(const QColor &a, const QColor &b);

// preferred when it stands out from background by at least minimum,
// otherwise whichever of black and white stands out more.
QColor readableOn(const QColor &background, const QColor &preferred, double minimum = 4.5);

} // namespace ColourContrast
