/*
 * Pixel operations on buffers of 4-byte blue, green, red, alpha pixels, each reading a source and
 * writing a separate destination. The per-byte adjustments build 256-entry tables once and run
 * them through applyTables. The HSV adjustment converts each pixel through the integer RGBtoHSV
 * and HSVtoRGB pair in 1/256-degree units, while Crop, the flips and Rotate90 move whole 32-bit
 * pixels through rowOf. Most operations check their images with sameSize and simply return when it
 * fails, leaving the destination untouched.
 */
#include "cipeffects.h"

#include "crawimage.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int FullTurn = 92160; // 360 degrees in 1/256 degree

// True only for distinct images where the source has pixels and the destination has a buffer of
// exactly the source's width and height.
bool sameSize(const CRAWImage *source, const CRAWImage *destination)
{
    return source && destination && source != destination && !source->isEmpty()
        && destination->data() && source->width() == destination->width()
        && source->height() == destination->height();
}

// Applies one table per colour byte to every pixel, alpha copied.
void applyTables(const unsigned char *blue, const unsigned char *green, const unsigned char *red,
                 const CRAWImage *source, CRAWImage *destination)
{
    if (!sameSize(source, destination))
        return;
    const qint64 count = qint64(source->width()) * source->height();
    const uchar *in = source->data();
    uchar *out = destination->data();
    for (qint64 i = 0; i < count; ++i, in += 4, out += 4) {
        out[0] = blue[in[0]];
        out[1] = green[in[1]];
        out[2] = red[in[2]];
        out[3] = in[3];
    }
}

// Start of row y as 32-bit pixels; the product is formed in size_t so it cannot overflow int.
inline quint32 *rowOf(CRAWImage *image, int y)
{
    return reinterpret_cast<quint32 *>(image->data()) + size_t(y) * size_t(image->width());
}

inline const quint32 *rowOf(const CRAWImage *image, int y)
{
    return reinterpret_cast<const quint32 *>(image->data()) + size_t(y) * size_t(image->width());
}

} // namespace

void CIPEffects::RGBtoHSV(int r, int g, int b, int &hue, int &saturation, int &value)
{
    const int max = std::max(r, std::max(g, b));
    const int min = std::min(r, std::min(g, b));
    value = max;
    if (max == 0) {
        saturation = 0;
        hue = -256;
        return;
    }
    const int delta = max - min;
    saturation = (delta * 256) / max;
    if (delta == 0) {
        hue = 0;
        return;
    }
    // sector is the place within the 60-degree sectors in 256ths, offset by 512 for green and 1024
    // for blue; times 60 it is in 1/256 degree. (0, 255, 0) gives 512 and hue 30720, which is 120
    // degrees. (255, 0, 128) gives -128, so -7680 wraps to 84480, which is 330 degrees.
    int sector;
    if (max == r)
        sector = (g - b) * 256 / delta;
    else if (max == g)
        sector = (b - r) * 256 / delta + 512;
    else
        sector = (r - g) * 256 / delta + 1024;
    hue = sector * 60;
    if (hue < 0)
        hue += FullTurn;
}

void CIPEffects::RGBtoHSV(float r, float g, float b, float *hue, float *saturation, float *value)
{
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    *value = max;
    if (max == 0) {
        *saturation = 0;
        *hue = -1;
        return;
    }
    const float delta = max - min;
    *saturation = delta / max;
    if (delta == 0) {
        *hue = 0;
        return;
    }
    float sector;
    if (max == r)
        sector = (g - b) / delta;
    else if (max == g)
        sector = (b - r) / delta + 2;
    else
        sector = (r - g) / delta + 4;
    *hue = sector * 60;
    if (*hue < 0)
        *hue += 360;
}

void CIPEffects::HSVtoRGB(float *r, float *g, float *b, float hue, float saturation, float value)
{
    if (saturation == 0) {
        *r = *g = *b = value;
        return;
    }
    // i picks the 60-degree sector and f the distance into it: hue 90 at saturation 1 and value 1
    // gives i = 1, f = 0.5 and (0.5, 1, 0). The default takes sector 5 and any i outside 0..4,
    // such as that of a negative hue.
    const float h = hue / 60;
    const int i = int(std::floor(h));
    const float f = h - float(i);
    const float p = (1 - saturation) * value;
    const float q = (1 - f * saturation) * value;
    const float t = (1 - (1 - f) * saturation) * value;
    switch (i) {
    case 0:
        *r = value;
        *g = t;
        *b = p;
        break;
    case 1:
        *r = q;
        *g = value;
        *b = p;
        break;
    case 2:
        *r = p;
        *g = value;
        *b = t;
        break;
    case 3:
        *r = p;
        *g = q;
        *b = value;
        break;
    case 4:
        *r = t;
        *g = p;
        *b = value;
        break;
    default:
        *r = value;
        *g = p;
        *b = q;
        break;
    }
}

void CIPEffects::HSVtoRGB(int &r, int &g, int &b, int hue, int saturation, int value)
{
    if (saturation == 0) {
        r = g = b = value;
        return;
    }
    // hue / 60 is in 256ths of a sector, so the bits above 8 give the sector and the low 8 the
    // fraction. Hue 30720 gives 512, sector 2 and fraction 0, so at saturation 256 p and t are 0
    // and the result is pure green.
    const int hh = hue / 60;
    const int i = hh >> 8;
    const int f = hh & 255;
    const int p = ((256 - saturation) * value) >> 8;
    const int q = ((256 - ((f * saturation) >> 8)) * value) >> 8;
    const int t = ((256 - (((256 - f) * saturation) >> 8)) * value) >> 8;
    switch (i) {
    case 0:
        r = value;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = value;
        b = p;
        break;
    case 2:
        r = p;
        g = value;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = value;
        break;
    case 4:
        r = t;
        g = p;
        b = value;
        break;
    default:
        r = value;
        g = p;
        b = q;
        break;
    }
}

void CIPEffects::ColorAdj(int blue, int green, int red, const CRAWImage *source,
                          CRAWImage *destination)
{
    // min(255, level * factor / 100) depends on the level alone, so one table
    // per channel does the work of a multiplication and a division per byte.
    unsigned char tables[3][256];
    const int factors[3] = { blue, green, red };
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 256; ++k)
            tables[c][k] = uchar(qBound(0, k * factors[c] / 100, 255));
    }
    applyTables(tables[0], tables[1], tables[2], source, destination);
}

void CIPEffects::brcTable(int brightness, int contrast, unsigned char table[256])
{
    for (int k = 0; k < 256; ++k) {
        // Integer division truncates toward zero, as the level formula asks.
        const int level = contrast * (k + brightness - 127) / 200 + 127;
        // Brightness 0 and contrast 200 give k itself. Contrast 300 turns level 0 into -190 + 127
        // = -63, which is limited to 0.
        table[k] = uchar(qBound(0, level, 255));
    }
}

void CIPEffects::BRCColorAdj(int brightness, int contrast, const CRAWImage *source,
                             CRAWImage *destination)
{
    unsigned char table[256];
    brcTable(brightness, contrast, table);
    // One table serves all three colour bytes; alpha is copied.
    applyTables(table, table, table, source, destination);
}

void CIPEffects::HSVColorAdj(int hue, int saturation, int value, bool colourise,
                             const CRAWImage *source, CRAWImage *destination)
{
    if (!sameSize(source, destination))
        return;
    const int hueShift = hue * 256;
    // Percent times 2.56 gives a factor in 256ths: 100 becomes 256, which leaves a component as it
    // was after >> 8, and 150 becomes 384.
    const int satF = int(saturation * 2.56);
    const int valF = int(value * 2.56);
    const qint64 count = qint64(source->width()) * source->height();
    const uchar *in = source->data();
    uchar *out = destination->data();
    for (qint64 i = 0; i < count; ++i, in += 4, out += 4) {
        int h, s, v;
        RGBtoHSV(in[2], in[1], in[0], h, s, v);
        // Colourise makes every coloured pixel's hue the shift itself.
        if (colourise)
            h = 0;
        int h2 = h + hueShift;
        if (h2 < 0)
            h2 += FullTurn;
        // Saturation is capped at 256 but value is not, so v2 may pass 255 and the channels are
        // limited below. Saturation 200 at 150 percent gives (200 * 384) >> 8 = 300, capped to
        // 256.
        const int s2 = std::min(256, (s * satF) >> 8);
        const int v2 = (v * valF) >> 8;
        int r, g, b;
        // Greys take v2 on all channels whatever their hue, so black's -256 is never converted.
        if (s2 == 0) {
            r = g = b = v2;
        } else {
            if (h2 >= FullTurn)
                h2 -= FullTurn;
            HSVtoRGB(r, g, b, h2, s2, v2);
        }
        out[0] = uchar(std::min(b, 255));
        out[1] = uchar(std::min(g, 255));
        out[2] = uchar(std::min(r, 255));
        out[3] = in[3];
    }
}

void CIPEffects::Crop(int left, int top, CRAWImage *destination, const CRAWImage *source)
{
    if (!source || !destination || source == destination || !source->data() || !destination->data()
        || left < 0 || top < 0)
        return;
    // Rows and columns are the smaller of the destination's size and what the source holds past
    // (left, top). A 100 x 80 source read from (30, 20) fills all of a 50 x 50 destination but
    // only 70 x 60 of a 100 x 100 one. An origin past the source copies nothing.
    const int rows = std::min(destination->height(), source->height() - top);
    const int columns = std::min(destination->width(), source->width() - left);
    if (rows <= 0 || columns <= 0)
        return;
    for (int i = 0; i < rows; ++i)
        std::memcpy(rowOf(destination, i), rowOf(source, top + i) + left, size_t(columns) * 4);
}

void CIPEffects::FlipH(const CRAWImage *source, CRAWImage *destination)
{
    if (!sameSize(source, destination))
        return;
    const int width = source->width();
    for (int y = 0; y < source->height(); ++y) {
        const quint32 *in = rowOf(source, y);
        quint32 *out = rowOf(destination, y);
        for (int x = 0; x < width; ++x)
            out[x] = in[width - 1 - x];
    }
}

void CIPEffects::FlipW(const CRAWImage *source, CRAWImage *destination)
{
    if (!sameSize(source, destination))
        return;
    const int height = source->height();
    const size_t rowBytes = size_t(source->width()) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(rowOf(destination, height - 1 - y), rowOf(source, y), rowBytes);
}

void CIPEffects::Rotate90(const CRAWImage *source, CRAWImage *destination, bool clockwise)
{
    if (!source || !destination || source == destination || source->isEmpty())
        return;
    const int width = source->width();
    const int height = source->height();
    // Every pixel of the new buffer is written below, so it is not filled
    // first.
    destination->reallocate(height, width);
    // Tiles keep both the rows read and the rows written in the cache.
    constexpr int Tile = 64;
    // y runs over destination rows (the source's width) and x over destination columns (its
    // height). Clockwise, a 3 x 2 source's bottom-left pixel (0, 1) lands at destination (0, 0).
    for (int ty = 0; ty < width; ty += Tile) {
        const int yEnd = std::min(ty + Tile, width);
        for (int tx = 0; tx < height; tx += Tile) {
            const int xEnd = std::min(tx + Tile, height);
            for (int y = ty; y < yEnd; ++y) {
                quint32 *out = rowOf(destination, y);
                if (clockwise) {
                    // destination (x, y) = source (y, H - 1 - x)
                    for (int x = tx; x < xEnd; ++x)
                        out[x] = rowOf(source, height - 1 - x)[y];
                } else {
                    // destination (x, y) = source (W - 1 - y, x)
                    for (int x = tx; x < xEnd; ++x)
                        out[x] = rowOf(source, x)[width - 1 - y];
                }
            }
        }
    }
}
