/*
 * Qt Test cases for CRAWImage, a buffer of 32-bit pixels, and for the CIPEffects operations that
 * read one such buffer and write another. Buffers are filled by copying 0xAARRGGBB words, so on a
 * little-endian machine byte 0 of each pixel is blue and byte 3 alpha, as the byte checks expect;
 * pixelsOf reads them back row by row. The cases cover allocation and its 64-bit size check,
 * QImage conversion both ways, the integer and float RGB/HSV conversions, the colour,
 * brightness-contrast and HSV adjustments, crop, mirrors and quarter turns, and empty sources.
 */
#include "cipeffects.h"
#include "crawimage.h"

#include <QImage>
#include <QtTest>

#include <cstring>
#include <memory>
#include <new>

namespace {

// A buffer of width x height from pixels given as 0xAARRGGBB, row by row.
void fill(CRAWImage &image, int width, int height, const QVector<quint32> &pixels)
{
    // New sets the size first; the memcpy then takes pixels.size() * 4 bytes, so the list must
    // hold exactly width * height words.
    image.New(width, height);
    std::memcpy(image.data(), pixels.constData(), size_t(pixels.size()) * 4);
}

QVector<quint32> pixelsOf(const CRAWImage &image)
{
    // Reads row by row, the order fill writes in, so a buffer read back gives the list it was
    // filled from.
    QVector<quint32> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels.append(image.pixel(x, y));
    }
    return pixels;
}

quint32 bgr(int blue, int green, int red)
{
    // Arguments run in memory byte order, blue first, and the result is opaque: bgr(1, 2, 3) is
    // 0xFF030201.
    return 0xFF000000u | quint32(red) << 16 | quint32(green) << 8 | quint32(blue);
}

} // namespace

class tst_PixelEffects : public QObject
{
    Q_OBJECT

private slots:
    void newBuffer_data();
    void newBuffer();
    void byteCountIsSixtyFourBit_data();
    void byteCountIsSixtyFourBit();
    void oversizedBufferFailsAndKeepsOld();
    void copyFromTakesSizeAndPixels();
    void fromQImageAlpha_data();
    void fromQImageAlpha();
    void fromQImageConvertsOtherFormats_data();
    void fromQImageConvertsOtherFormats();
    void toQImage();
    void integerRgbToHsv_data();
    void integerRgbToHsv();
    void hsvToRgbWithoutSaturation();
    void floatConversionsRoundTrip_data();
    void floatConversionsRoundTrip();
    void colorAdj_data();
    void colorAdj();
    void brcTable_data();
    void brcTable();
    void hsvIdentityWithinOneLevelForEveryColour();
    void hsvAdjustments_data();
    void hsvAdjustments();
    void cropCopiesBlockAndKeepsRest();
    void cropAtNegativeCornerChangesNothing();
    void mirrorsAndTurns_data();
    void mirrorsAndTurns();
    void emptySourcesChangeNothing();
};

void tst_PixelEffects::newBuffer_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("size");
    // A zero side leaves the old 2 x 2 buffer and its pixels; 3 x 2 gives 3 * 2 * 4 = 24 bytes,
    // each expected to be 255.
    QTest::newRow("zero width keeps old") << 0 << 5 << QSize(2, 2);
    QTest::newRow("zero height keeps old") << 4 << 0 << QSize(2, 2);
    QTest::newRow("three by two") << 3 << 2 << QSize(3, 2);
}

void tst_PixelEffects::newBuffer()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, size);
    CRAWImage image;
    fill(image, 2, 2, { 1, 2, 3, 4 });
    image.New(width, height);
    QCOMPARE(QSize(image.width(), image.height()), size);
    if (size == QSize(2, 2)) {
        QCOMPARE(pixelsOf(image), (QVector<quint32> { 1, 2, 3, 4 }));
        return;
    }
    QCOMPARE(image.size(), qint64(24));
    for (int i = 0; i < 24; ++i)
        QCOMPARE(int(image.data()[i]), 255);
}

void tst_PixelEffects::byteCountIsSixtyFourBit_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<qint64>("bytes");
    // Four bytes per pixel: 6000 * 4000 * 4 = 96,000,000. The rows put the limit between the
    // accepted 400,000,000 and the refused sizes; a refusal returns -1, as does a negative side.
    QTest::newRow("ordinary") << qint64(6000) << qint64(4000) << qint64(96000000);
    QTest::newRow("largest accepted") << qint64(10000) << qint64(10000) << qint64(400000000);
    // 40000 x 30000 x 4 wraps to about 505 MB in 32 bits; it must be refused,
    // never allocated short.
    QTest::newRow("past 2^31 refused") << qint64(40000) << qint64(30000) << qint64(-1);
    QTest::newRow("past 2^32 refused") << qint64(65536) << qint64(65536) << qint64(-1);
    QTest::newRow("sides of 2^31 - 1") << qint64(INT_MAX) << qint64(INT_MAX) << qint64(-1);
    QTest::newRow("negative side") << qint64(-5) << qint64(3) << qint64(-1);
}

void tst_PixelEffects::byteCountIsSixtyFourBit()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(qint64, bytes);
    QCOMPARE(CRAWImage::byteCount(width, height), bytes);
}

void tst_PixelEffects::oversizedBufferFailsAndKeepsOld()
{
    // Each size is one byteCount refuses; New must throw std::bad_alloc and leave the old 2 x 1
    // buffer with its pixels.
    const QSize sizes[]
        = { QSize(40000, 30000), QSize(65536, 65536), QSize(-3, 4), QSize(INT_MAX, 2) };
    for (const QSize &size : sizes) {
        CRAWImage image;
        fill(image, 2, 1, { 7, 8 });
        QVERIFY_EXCEPTION_THROWN(image.New(size.width(), size.height()), std::bad_alloc);
        QCOMPARE(QSize(image.width(), image.height()), QSize(2, 1));
        QCOMPARE(pixelsOf(image), (QVector<quint32> { 7, 8 }));
    }
}

void tst_PixelEffects::copyFromTakesSizeAndPixels()
{
    CRAWImage source;
    fill(source, 2, 1, { bgr(1, 2, 3), bgr(4, 5, 6) });
    CRAWImage target;
    fill(target, 1, 2, { 9, 9 });
    // CopyFrom takes the source's size as well as its pixels, turning the 1 x 2 target into 2 x 1.
    target.CopyFrom(&source);
    QCOMPARE(QSize(target.width(), target.height()), QSize(2, 1));
    QCOMPARE(pixelsOf(target), pixelsOf(source));
    CRAWImage empty;
    // Copying from an empty buffer leaves the target as it was.
    target.CopyFrom(&empty);
    QCOMPARE(pixelsOf(target), pixelsOf(source));
}

void tst_PixelEffects::fromQImageAlpha_data()
{
    QTest::addColumn<bool>("keepAlpha");
    QTest::addColumn<int>("alpha");
    QTest::newRow("without keep-alpha: opaque") << false << 255;
    // All four pixels are read with alpha 0: without keep-alpha each comes out 255, with it each
    // stays 0.
    QTest::newRow("with keep-alpha: as read") << true << 0;
}

void tst_PixelEffects::fromQImageAlpha()
{
    QFETCH(bool, keepAlpha);
    QFETCH(int, alpha);
    QImage image(2, 2, QImage::Format_ARGB32);
    const QRgb colours[] = { qRgba(10, 20, 30, 0), qRgba(40, 50, 60, 0), qRgba(70, 80, 90, 0),
                             qRgba(100, 110, 120, 0) };
    for (int i = 0; i < 4; ++i)
        image.setPixel(i % 2, i / 2, colours[i]);
    CRAWImage raw;
    raw.fromQImage(&image, keepAlpha);
    QCOMPARE(QSize(raw.width(), raw.height()), QSize(2, 2));
    for (int i = 0; i < 4; ++i) {
        // Bytes are stored blue, green, red, alpha.
        const uchar *p = raw.data() + i * 4;
        QCOMPARE(int(p[0]), qBlue(colours[i]));
        QCOMPARE(int(p[1]), qGreen(colours[i]));
        QCOMPARE(int(p[2]), qRed(colours[i]));
        QCOMPARE(int(p[3]), alpha);
    }
}

void tst_PixelEffects::fromQImageConvertsOtherFormats_data()
{
    QTest::addColumn<QImage>("image");
    QImage grey(3, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            grey.scanLine(y)[x] = uchar(40 * (y * 3 + x));
    }
    QTest::newRow("8-bit grey") << grey;
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(255, 0, 0), qRgb(0, 128, 255) });
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            indexed.setPixel(x, y, uint((x + y) % 2));
    }
    QTest::newRow("indexed") << indexed;
    QImage rgb16(3, 2, QImage::Format_RGB16);
    rgb16.fill(QColor(248, 252, 0));
    QTest::newRow("16-bit") << rgb16;
    QImage premultiplied(3, 2, QImage::Format_ARGB32_Premultiplied);
    // An opaque fill, so the premultiplied values equal the plain ones.
    premultiplied.fill(QColor(200, 100, 50));
    QTest::newRow("premultiplied") << premultiplied;
}

void tst_PixelEffects::fromQImageConvertsOtherFormats()
{
    QFETCH(QImage, image);
    CRAWImage raw;
    raw.fromQImage(&image, false);
    QCOMPARE(QSize(raw.width(), raw.height()), image.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(raw.pixel(x, y), quint32(image.pixel(x, y) | 0xFF000000u));
    }
}

void tst_PixelEffects::toQImage()
{
    CRAWImage empty;
    // An empty buffer gives a null pointer.
    QVERIFY(!empty.toQImage());
    CRAWImage raw;
    fill(raw, 2, 1, { 0x80112233u, 0xFF445566u });
    // The caller owns the returned QImage, but it shares the buffer's memory, so raw must outlive
    // it; the 0x80 alpha comes through unchanged.
    const std::unique_ptr<QImage> image(raw.toQImage());
    QVERIFY(image);
    QCOMPARE(image->format(), QImage::Format_ARGB32);
    QCOMPARE(image->size(), QSize(2, 1));
    QCOMPARE(image->pixel(0, 0), 0x80112233u);
    // It is a view of the buffer, not a copy.
    QCOMPARE(image->constBits(), raw.data());
}

void tst_PixelEffects::integerRgbToHsv_data()
{
    QTest::addColumn<QVector<int>>("rgb");
    QTest::addColumn<QVector<int>>("hsv");
    // Hue is scaled by 256 per degree: green at 120 degrees is 30720, blue at 240 is 61440.
    // Saturation runs to 256 and value is the largest channel. Black gets hue -256, the float
    // version's -1.
    QTest::newRow("black") << QVector<int> { 0, 0, 0 } << QVector<int> { -256, 0, 0 };
    QTest::newRow("grey") << QVector<int> { 200, 200, 200 } << QVector<int> { 0, 0, 200 };
    QTest::newRow("red") << QVector<int> { 255, 0, 0 } << QVector<int> { 0, 256, 255 };
    QTest::newRow("green") << QVector<int> { 0, 255, 0 } << QVector<int> { 30720, 256, 255 };
    QTest::newRow("blue") << QVector<int> { 0, 0, 255 } << QVector<int> { 61440, 256, 255 };
    // A negative sector wraps into the turn: magenta-red lies just below 360.
    QTest::newRow("negative sector wraps")
        << QVector<int> { 255, 0, 128 } << QVector<int> { 92160 - 128 * 256 / 255 * 60, 256, 255 };
}

void tst_PixelEffects::integerRgbToHsv()
{
    QFETCH(QVector<int>, rgb);
    QFETCH(QVector<int>, hsv);
    // Starting each output at 1 shows that it was written, black's saturation and value included.
    int h = 1, s = 1, v = 1;
    CIPEffects::RGBtoHSV(rgb[0], rgb[1], rgb[2], h, s, v);
    QCOMPARE((QVector<int> { h, s, v }), hsv);
}

void tst_PixelEffects::hsvToRgbWithoutSaturation()
{
    // With saturation 0 every hue, in 1/256 degree for the int form and in degrees for the float
    // form, gives grey at the value 77.
    for (int hue : { 0, 12345, 61440, 92159 }) {
        int r = -1, g = -1, b = -1;
        CIPEffects::HSVtoRGB(r, g, b, hue, 0, 77);
        QCOMPARE((QVector<int> { r, g, b }), (QVector<int> { 77, 77, 77 }));
        float fr = -1, fg = -1, fb = -1;
        CIPEffects::HSVtoRGB(&fr, &fg, &fb, float(hue) / 256, 0, 77);
        QCOMPARE((QVector<float> { fr, fg, fb }), (QVector<float> { 77, 77, 77 }));
    }
}

void tst_PixelEffects::floatConversionsRoundTrip_data()
{
    QTest::addColumn<QVector<float>>("rgb");
    QTest::addColumn<float>("hue");
    QTest::newRow("black") << QVector<float> { 0, 0, 0 } << -1.0f;
    QTest::newRow("red") << QVector<float> { 255, 0, 0 } << 0.0f;
    QTest::newRow("yellow") << QVector<float> { 200, 200, 0 } << 60.0f;
    QTest::newRow("blue") << QVector<float> { 0, 0, 100 } << 240.0f;
    // Float hue is in degrees: 360 - 60 * 128 / 255 gives 329.88235 for the rose row.
    QTest::newRow("rose") << QVector<float> { 255, 0, 128 } << 329.88235f;
}

void tst_PixelEffects::floatConversionsRoundTrip()
{
    QFETCH(QVector<float>, rgb);
    QFETCH(float, hue);
    float h = 0, s = 0, v = 0;
    CIPEffects::RGBtoHSV(rgb[0], rgb[1], rgb[2], &h, &s, &v);
    QCOMPARE(h, hue);
    // Value is expected to equal the largest channel.
    QCOMPARE(v, std::max(rgb[0], std::max(rgb[1], rgb[2])));
    // Black has no hue to convert back, so its round trip is skipped.
    if (hue < 0)
        return;
    float r = 0, g = 0, b = 0;
    CIPEffects::HSVtoRGB(&r, &g, &b, h, s, v);
    QVERIFY(qAbs(r - rgb[0]) < 0.01f && qAbs(g - rgb[1]) < 0.01f && qAbs(b - rgb[2]) < 0.01f);
}

void tst_PixelEffects::colorAdj_data()
{
    QTest::addColumn<QVector<int>>("factors");
    QTest::addColumn<quint32>("in");
    QTest::addColumn<quint32>("out");
    // Pixels as 0xAARRGGBB: byte 0 is blue.
    QTest::newRow("100 % copies") << QVector<int> { 100, 100, 100 } << 0x7F0A6496u << 0x7F0A6496u;
    QTest::newRow("200 % clamps") << QVector<int> { 200, 200, 200 } << bgr(200, 100, 0)
                                  << bgr(255, 200, 0);
    // The three percentages apply to blue, green and red in that order, truncated: green 99 at 50
    // % gives 49, red 100 at 150 % gives 150; at 200 % blue 400 clamps to 255.
    QTest::newRow("per channel") << QVector<int> { 0, 50, 150 } << bgr(90, 99, 100)
                                 << bgr(0, 49, 150);
}

void tst_PixelEffects::colorAdj()
{
    QFETCH(QVector<int>, factors);
    QFETCH(quint32, in);
    QFETCH(quint32, out);
    CRAWImage source, destination;
    fill(source, 1, 1, { in });
    destination.New(1, 1);
    CIPEffects::ColorAdj(factors[0], factors[1], factors[2], &source, &destination);
    QCOMPARE(destination.pixel(0, 0), out);
}

void tst_PixelEffects::brcTable_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<QVector<int>>("levels"); // for k = 0, 64, 127, 192, 255
    // Contrast 200 with brightness 0 leaves every level as it was; contrast 100 draws 0 and 255 in
    // to 64 and 191 around 127, and 300 pushes them out; brightness adds its amount and clamps, so
    // 192 + 100 gives 255 and 64 - 100 gives 0.
    QTest::newRow("identity") << 0 << 200 << QVector<int> { 0, 64, 127, 192, 255 };
    QTest::newRow("contrast 100") << 0 << 100 << QVector<int> { 64, 96, 127, 159, 191 };
    QTest::newRow("contrast 300") << 0 << 300 << QVector<int> { 0, 33, 127, 224, 255 };
    QTest::newRow("brightness 100") << 100 << 200 << QVector<int> { 100, 164, 227, 255, 255 };
    QTest::newRow("brightness -100") << -100 << 200 << QVector<int> { 0, 0, 27, 92, 155 };
}

void tst_PixelEffects::brcTable()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(QVector<int>, levels);
    const int ks[] = { 0, 64, 127, 192, 255 };
    CRAWImage source, destination;
    // Grey pixels at the five levels, each with its own alpha from 0x10 to 0x50.
    fill(source, 5, 1, { 0x10000000u, 0x20404040u, 0x307F7F7Fu, 0x40C0C0C0u, 0x50FFFFFFu });
    destination.New(5, 1);
    CIPEffects::BRCColorAdj(brightness, contrast, &source, &destination);
    for (int i = 0; i < 5; ++i) {
        const uchar *p = destination.data() + i * 4;
        QCOMPARE((QVector<int> { p[0], p[1], p[2] }),
                 (QVector<int> { levels[i], levels[i], levels[i] }));
        // Alpha is copied from the source unchanged.
        QCOMPARE(int(p[3]), 0x10 * (i + 1));
        Q_UNUSED(ks)
    }
}

void tst_PixelEffects::hsvIdentityWithinOneLevelForEveryColour()
{
    // One buffer holding every 24-bit colour once.
    CRAWImage source, destination;
    // 4096 * 4096 is 2^24 pixels, one for each 24-bit colour.
    source.New(4096, 4096);
    destination.New(4096, 4096);
    auto *pixels = reinterpret_cast<quint32 *>(source.data());
    for (quint32 c = 0; c < (1u << 24); ++c)
        pixels[c] = 0xFF000000u | c;
    // Hue 0, saturation and value 100 and no colourise are expected to leave each colour within
    // one level.
    CIPEffects::HSVColorAdj(0, 100, 100, false, &source, &destination);
    const uchar *in = source.data();
    const uchar *out = destination.data();
    int worst = 0;
    quint32 worstColour = 0;
    for (qint64 i = 0; i < source.size(); ++i) {
        const int difference = qAbs(int(in[i]) - int(out[i]));
        if (difference > worst) {
            worst = difference;
            // i / 4 turns the byte index into the pixel holding it, so the failure message names
            // the colour.
            worstColour = pixels[i / 4];
        }
    }
    QVERIFY2(worst <= 1,
             qPrintable(QStringLiteral("colour %1 moved by %2 levels")
                            .arg(worstColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .arg(worst)));
}

void tst_PixelEffects::hsvAdjustments_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("colourise");
    QTest::addColumn<quint32>("in");
    QTest::addColumn<quint32>("out");
    QTest::newRow("black stays black") << 90 << 150 << 200 << true << bgr(0, 0, 0) << bgr(0, 0, 0);
    // Blue is at 240 degrees; 120 more is exactly a full turn: red.
    QTest::newRow("full turn is red")
        << 120 << 100 << 100 << false << bgr(255, 0, 0) << bgr(0, 0, 255);
    // Saturation 0 makes grey at the largest channel, 180, and value 50 halves it to 90.
    QTest::newRow("saturation 0: grey at max")
        << 0 << 0 << 100 << false << bgr(30, 180, 90) << bgr(180, 180, 180);
    QTest::newRow("saturation 0 scaled value")
        << 0 << 0 << 50 << false << bgr(30, 180, 90) << bgr(90, 90, 90);
    // 200 % of 200 is 400, clamped to 255.
    QTest::newRow("value 200 clamps")
        << 0 << 100 << 200 << false << bgr(200, 200, 200) << bgr(255, 255, 255);
    QTest::newRow("colourise keeps grey")
        << 9 << 90 << 100 << true << bgr(120, 120, 120) << bgr(120, 120, 120);
    QTest::newRow("alpha copied") << 0 << 100 << 100 << false << 0x12FF0000u << 0x12FF0000u;
}

void tst_PixelEffects::hsvAdjustments()
{
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(int, value);
    QFETCH(bool, colourise);
    QFETCH(quint32, in);
    QFETCH(quint32, out);
    CRAWImage source, destination;
    fill(source, 1, 1, { in });
    destination.New(1, 1);
    CIPEffects::HSVColorAdj(hue, saturation, value, colourise, &source, &destination);
    // Compared as hex text so a failure prints both pixels readably.
    QCOMPARE(QString::number(destination.pixel(0, 0), 16), QString::number(out, 16));
}

void tst_PixelEffects::cropCopiesBlockAndKeepsRest()
{
    CRAWImage source;
    source.New(8, 8);
    auto *pixels = reinterpret_cast<quint32 *>(source.data());
    // Each source pixel holds its own index, 0 to 63, so any copied pixel shows where it came
    // from.
    for (int i = 0; i < 64; ++i)
        pixels[i] = quint32(i);
    CRAWImage destination;
    destination.New(10, 10);
    // Crop copies from (5, 5) to the source's end, a 3 x 3 block, into the top-left of the 10 x 10
    // destination; the rest keeps the 0xFF bytes New filled it with.
    CIPEffects::Crop(5, 5, &destination, &source);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const quint32 expected = x < 3 && y < 3 ? quint32((5 + y) * 8 + 5 + x) : 0xFFFFFFFFu;
            QCOMPARE(destination.pixel(x, y), expected);
        }
    }
}

void tst_PixelEffects::cropAtNegativeCornerChangesNothing()
{
    CRAWImage source;
    fill(source, 2, 2, { 1, 2, 3, 4 });
    CRAWImage destination;
    destination.New(2, 2);
    // A negative x or y copies nothing, and the destination keeps its freshly filled bytes.
    CIPEffects::Crop(-1, 0, &destination, &source);
    CIPEffects::Crop(0, -1, &destination, &source);
    QCOMPARE(pixelsOf(destination), QVector<quint32>(4, 0xFFFFFFFFu));
}

void tst_PixelEffects::mirrorsAndTurns_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QSize>("inSize");
    QTest::addColumn<QSize>("outSize");
    QTest::addColumn<QVector<quint32>>("out");
    const quint32 A = 0xA, B = 0xB, C = 0xC, D = 0xD, E = 0xE, F = 0xF;
    // In: [A, B] for the 2 x 1 rows, [A, B, C / D, E, F] for 3 x 2.
    QTest::newRow("clockwise: A on top")
        << "cw" << QSize(2, 1) << QSize(1, 2) << QVector<quint32> { A, B };
    QTest::newRow("counter-clockwise: B on top")
        << "ccw" << QSize(2, 1) << QSize(1, 2) << QVector<quint32> { B, A };
    QTest::newRow("FlipH") << "h" << QSize(2, 1) << QSize(2, 1) << QVector<quint32> { B, A };
    QTest::newRow("FlipW of 1 x 2")
        << "w" << QSize(1, 2) << QSize(1, 2) << QVector<quint32> { B, A };
    QTest::newRow("clockwise 3 x 2")
        << "cw" << QSize(3, 2) << QSize(2, 3) << QVector<quint32> { D, A, E, B, F, C };
    QTest::newRow("counter-clockwise 3 x 2")
        << "ccw" << QSize(3, 2) << QSize(2, 3) << QVector<quint32> { C, F, B, E, A, D };
    QTest::newRow("FlipH 3 x 2") << "h" << QSize(3, 2) << QSize(3, 2)
                                 << QVector<quint32> { C, B, A, F, E, D };
    QTest::newRow("FlipW 3 x 2") << "w" << QSize(3, 2) << QSize(3, 2)
                                 << QVector<quint32> { D, E, F, A, B, C };
}

void tst_PixelEffects::mirrorsAndTurns()
{
    QFETCH(QString, operation);
    QFETCH(QSize, inSize);
    QFETCH(QSize, outSize);
    QFETCH(QVector<quint32>, out);
    QVector<quint32> in;
    for (int i = 0; i < inSize.width() * inSize.height(); ++i)
        in.append(quint32(0xA + i));
    CRAWImage source, destination;
    fill(source, inSize.width(), inSize.height(), in);
    // The destination starts at the input size; each operation sets its own output size, as the 3
    // x 2 turns to 2 x 3 show.
    destination.New(inSize.width(), inSize.height());
    if (operation == QLatin1String("cw"))
        CIPEffects::Rotate90(&source, &destination, true);
    else if (operation == QLatin1String("ccw"))
        CIPEffects::Rotate90(&source, &destination, false);
    else if (operation == QLatin1String("h"))
        CIPEffects::FlipH(&source, &destination);
    else
        CIPEffects::FlipW(&source, &destination);
    QCOMPARE(QSize(destination.width(), destination.height()), outSize);
    QCOMPARE(pixelsOf(destination), out);
}

void tst_PixelEffects::emptySourcesChangeNothing()
{
    CRAWImage empty;
    CRAWImage destination;
    fill(destination, 1, 2, { 5, 6 });
    // Each operation given an empty source must leave the 1 x 2 destination and its pixels as they
    // were.
    CIPEffects::Rotate90(&empty, &destination, true);
    CIPEffects::ColorAdj(200, 200, 200, &empty, &destination);
    CIPEffects::HSVColorAdj(10, 10, 10, false, &empty, &destination);
    CIPEffects::BRCColorAdj(10, 300, &empty, &destination);
    CIPEffects::FlipH(&empty, &destination);
    QCOMPARE(QSize(destination.width(), destination.height()), QSize(1, 2));
    QCOMPARE(pixelsOf(destination), (QVector<quint32> { 5, 6 }));
    // fromQImage with a null pointer or a null QImage keeps the buffer as well.
    destination.fromQImage(nullptr, false);
    const QImage nullImage;
    destination.fromQImage(&nullImage, true);
    QCOMPARE(pixelsOf(destination), (QVector<quint32> { 5, 6 }));
}

QTEST_GUILESS_MAIN(tst_PixelEffects)

#include "tst_pixeleffects.moc"
