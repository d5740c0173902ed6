/*
 * Paints a diagonal gradient over the whole picture, then 25 shapes that alternate between
 * rectangles and ellipses, then adds noise to every pixel. One generator, seeded from the index,
 * feeds all three steps in that order.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace TestSupport {

// A photograph-like picture for benchmarks: soft shapes under per-pixel
// noise, which JPEG cannot compress away (about 1 MB at 1600 x 1200 and
// quality 90, like a camera's file). The same index gives the same picture.
inline QImage noisyPhotograph(int index, int width, int height)
{
    // Every colour, box and noise value comes from this one generator in a fixed order, so adding
    // or moving a draw changes every value drawn after it.
    QRandomGenerator random(quint32(index * 7919 + 17));
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 200));
    gradient.setColorAt(1, QColor::fromHsv(random.bounded(360), 160, 70));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 25; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(40, 255),
                                         random.bounded(40, 255), random.bounded(80, 255)));
        // qMax keeps the upper bound at least 41, so the range from 40 stays valid on small
        // pictures: at width 80, 80 * 3 / 8 is 30, so the width is always 40.
        const QRect box(random.bounded(width), random.bounded(height),
                        random.bounded(40, qMax(41, width * 3 / 8)),
                        random.bounded(40, qMax(41, height * 5 / 12)));
        if (i % 2)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 noise = random.generate();
            const auto jitter = [noise](int value, int shift) {
                // Six bits at shift 0, 8 or 16 of one draw give each channel an offset from -32 to
                // 31. A red of 240 whose bits are 63 becomes 271 and is clamped to 255.
                return qBound(0, value + int((noise >> shift) & 0x3F) - 32, 255);
            };
            const QRgb p = line[x];
            line[x] = qRgb(jitter(qRed(p), 0), jitter(qGreen(p), 8), jitter(qBlue(p), 16));
        }
    }
    return image;
}

} // namespace TestSupport
