#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

// The geometry and images of the colour dialog's spectrum (190 x 187
// pixels: hue left to right, saturation falling downwards) and value strip
// (22 x 187), free of any widget. CColorDialog calls them.
namespace ColorPicker {

// Hue per spectrum pixel column, and saturation or value per pixel row.
constexpr double kHuePerPixel = 360.0 / 190.0;
constexpr double kLevelPerPixel = 256.0 / 187.0;
constexpr int kSpectrumWidth = 190;
constexpr int kSpectrumHeight = 187;

// The hue (0 to 359) at a spectrum column, clamped for points outside.
int hueAtX(int x);
// The saturation at a spectrum row, or the value at a strip row (0 to 255),
// clamped for points outside.
int levelAtY(int y);

// Top-left corner of the 19 x 19 crosshair on the spectrum.
QPoint crosshairAt(int hue, int saturation);
// Top of the 10 x 20 arrow beside the value strip.
int arrowTopAt(int value);

// The spectrum: HSV(h, 255 - m, 255 - m / 2) for every hue h and m 0..255.
QImage spectrumImage();
// A left-pointing black triangle, 10 x 20, tip at (1, 10).
QImage arrowImage();
// Four black arms 3 pixels thick around a clear 9 x 9 centre, 19 x 19.
QImage crosshairImage();
// The strip for a hue and saturation: lines of falling value, 22 x 187,
// with the arrow at the value.
QImage valueStripImage(int hue, int saturation, int value);

// An image wider or taller than 1024 pixels scaled into 1024 x 1024, or
// one narrower or lower than 8 scaled to 8 x 8, keeping its aspect ratio;
// others as they are. A null image stays null.
QImage fittedBackgroundImage(const QImage &image);

// The hue, saturation and value of an RGB colour; the hue is -1 for an
// achromatic colour.
void rgbToHsv(int red, int green, int blue, int &hue, int &saturation, int &value);

// The result mode of an accepted dialog: 1 image placed 1:1, 2 image fitted,
// 3 no image with 1:1 kept, 4 no image with "Fit Size" kept.
int acceptedMode(bool addImage, bool oneToOne);

} // namespace ColorPicker
