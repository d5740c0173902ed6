/*
 * Converts between spectrum or strip pixels and HSV levels, and draws the dialog's images into
 * QImages. Hue maps to columns at 360/190 per pixel and levels map to rows at 256/187, so the same
 * constants draw the images and turn clicks back into colours.
 */
#include "colorpickermath.h"

#include <QPainter>

namespace ColorPicker {

int hueAtX(int x)
{
    // Column 10 gives int(18.9) = 18. Column 200 would give 378, which is clamped to 359.
    return qBound(0, int(x * kHuePerPixel), 359);
}

int levelAtY(int y)
{
    // Row 0 is level 255. Row 93 gives int(255 - 127.3) = 127. Row 187 gives -1, which is clamped
    // to 0.
    return qBound(0, int(255 - y * kLevelPerPixel), 255);
}

QPoint crosshairAt(int hue, int saturation)
{
    // Inverts hueAtX and levelAtY, then subtracts 9, half the crosshair's size, so that its centre
    // lands on the colour's pixel.
    return QPoint(int(hue / kHuePerPixel - 9), int((255 - saturation) / kLevelPerPixel - 9));
}

int arrowTopAt(int value)
{
    return int((255 - value) / kLevelPerPixel - 10);
}

QImage spectrumImage()
{
    QImage image(kSpectrumWidth, kSpectrumHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int h = 0; h < 360; ++h) {
        for (int m = 0; m < 256; ++m) {
            // Value falls at half the rate of saturation, so the bottom row is half-bright.
            // Several hues or levels share one pixel, and the last one written stays.
            const QColor color = QColor::fromHsv(h, 255 - m, int(255 - 0.5 * m));
            image.setPixel(int(h / kHuePerPixel), int(m / kLevelPerPixel), color.rgb());
        }
    }
    return image;
}

QImage arrowImage()
{
    QImage image(10, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 20; ++y) {
            // Column x fills the rows strictly between 10 - x and 10 + x: column 1 fills only row
            // 10, and column 9 fills rows 2 to 18.
            if (10 - x < y && y < 10 + x)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }
    return image;
}

QImage crosshairImage()
{
    QImage image(19, 19, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < 19; ++x) {
        for (int y = 0; y < 19; ++y) {
            const bool onArm = (y >= 8 && y <= 10) || (x >= 8 && x <= 10);
            const bool inCentre = x >= 5 && x <= 13 && y >= 5 && y <= 13;
            if (onArm && !inCentre)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }
    return image;
}

QImage valueStripImage(int hue, int saturation, int value)
{
    QImage image(22, kSpectrumHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < 256; ++i) {
        const int row = int(i / kLevelPerPixel);
        painter.setPen(QColor::fromHsv(hue, saturation, 255 - i));
        painter.drawLine(0, row, 10, row);
    }
    painter.drawImage(12, arrowTopAt(value), arrowImage());
    return image;
}

QImage fittedBackgroundImage(const QImage &image)
{
    if (image.isNull())
        return image;
    if (image.width() > 1024 || image.height() > 1024)
        return image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.width() < 8 || image.height() < 8)
        return image.scaled(8, 8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void rgbToHsv(int red, int green, int blue, int &hue, int &saturation, int &value)
{
    QColor::fromRgb(red, green, blue).getHsv(&hue, &saturation, &value);
}

int acceptedMode(bool addImage, bool oneToOne)
{
    if (addImage)
        return oneToOne ? 1 : 2;
    return oneToOne ? 3 : 4;
}

} // namespace ColorPicker
