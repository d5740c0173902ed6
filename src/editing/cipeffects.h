#pragma once

class CRAWImage;

// The pixel operations of the image adjustment dialog, on CRAWImage buffers.
// Each reads a source and writes a separate destination; source and
// destination must be distinct. ColorAdj, HSVColorAdj, BRCColorAdj, FlipH and
// FlipW need a destination of the source's size; Crop writes into one of any
// size; Rotate90 sizes its destination itself.
//
// Integer HSV: hue in 1/256 degree (0 <= hue < 92160, -256 for black),
// saturation 0..256, value 0..255 (the largest channel). Floating-point HSV:
// hue in degrees 0..360 (-1 for black), saturation 0..1, value the largest
// channel.
class CIPEffects
{
public:
    CIPEffects() = delete;

    static void RGBtoHSV(int r, int g, int b, int &hue, int &saturation, int &value);
    static void RGBtoHSV(float r, float g, float b, float *hue, float *saturation, float *value);
    static void HSVtoRGB(float *r, float *g, float *b, float hue, float saturation, float value);
    static void HSVtoRGB(int &r, int &g, int &b, int hue, int saturation, int value);

    // Per-channel gain in percent for bytes 0 (blue), 1 (green) and 2 (red);
    // 100 leaves a channel as it is; results are limited to 255.
    static void ColorAdj(int blue, int green, int red, const CRAWImage *source,
                         CRAWImage *destination);
    // Hue shift in degrees, saturation and value in percent (100 unchanged).
    // With colourise every pixel takes the shifted hue of red and keeps its
    // own saturation.
    static void HSVColorAdj(int hue, int saturation, int value, bool colourise,
                            const CRAWImage *source, CRAWImage *destination);
    // Brightness -100..100 and contrast 100..300 (200 unchanged), through a
    // 256-entry table around 127.
    static void BRCColorAdj(int brightness, int contrast, const CRAWImage *source,
                            CRAWImage *destination);
    // The table BRCColorAdj uses: entry k is the new level of level k.
    static void brcTable(int brightness, int contrast, unsigned char table[256]);
    // Copies the source from (left, top) into the destination's top-left
    // corner; pixels outside the source keep the destination's content.
    static void Crop(int left, int top, CRAWImage *destination, const CRAWImage *source);
    // Left-right mirror.
    static void FlipH(const CRAWImage *source, CRAWImage *destination);
    // Top-bottom mirror.
    static void FlipW(const CRAWImage *source, CRAWImage *destination);
    // A quarter turn; the destination takes the turned size. Raises
    // std::bad_alloc when its buffer cannot be had.
    static void Rotate90(const CRAWImage *source, CRAWImage *destination, bool clockwise);
};
