#pragma once

// How well drawn text stands out, read from the pixels of a grab.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QtMath>

namespace DrawnContrast {

// Contrast ratio of two colours by relative luminance: 1 for equal colours,
// 21 for black on white. Written out here so that the tests do not measure
// with the program's own helper.
inline double ratio(const QColor &a, const QColor &b)
{
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&channel](const QColor &c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct Reading
{
    QColor background; // the most common colour of the area
    QColor strongest; // the pixel that stands out most from it
    double contrast = 1.0;
    int pixels = 0; // pixels of the area that differ from the background
};

// Reads area of image: its background and the pixel of strongest contrast.
// Text drawn in the area shows as that pixel; an area without text has none.
inline Reading read(const QImage &image, const QRect &area)
{
    Reading reading;
    const QRect rect = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    reading.background = QColor(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() == background)
            continue;
        reading.pixels += it.value();
        const double contrast = ratio(QColor(it.key()), reading.background);
        if (contrast > reading.contrast) {
            reading.contrast = contrast;
            reading.strongest = QColor(it.key());
        }
    }
    return reading;
}

inline QString describe(const Reading &r)
{
    return QStringLiteral("background %1, strongest %2, contrast %3, %4 pixels")
        .arg(r.background.name(), r.strongest.name())
        .arg(r.contrast, 0, 'f', 2)
        .arg(r.pixels);
}

} // namespace DrawnContrast
