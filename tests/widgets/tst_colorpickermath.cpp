/*
 * Checks the pure functions of ColorPicker. Spectrum pixels map to hue and level with clamping,
 * RGB converts to HSV, and the crosshair and value arrow are placed from those values. The
 * generated spectrum, arrow and crosshair images are checked, as are background-image scaling and
 * the mode chosen from two flags. Each test compares function results with table rows, so no
 * widget is built.
 */
#include "colorpickermath.h"

#include <QtTest>

using namespace ColorPicker;

class TestColorPickerMath : public QObject
{
    Q_OBJECT

private slots:
    void spectrumPositions_data();
    void spectrumPositions();
    void rgbToHsv_data();
    void rgbToHsv();
    void crosshairAndArrow_data();
    void crosshairAndArrow();
    void spectrumImageColours();
    void arrowAndCrosshairShapes();
    void backgroundImageSize_data();
    void backgroundImageSize();
    void modes_data();
    void modes();
};

void TestColorPickerMath::spectrumPositions_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("level");
    // Hue grows with x (95 gives 180, 189 gives 358) and level falls with y (93 gives 127, 186
    // gives 0). Out-of-range positions clamp to hue 0..359 and level 255..0, so hue reaches 359,
    // which no pixel inside the spectrum gives.
    QTest::newRow("top left") << 0 << 0 << 0 << 255;
    QTest::newRow("middle") << 95 << 93 << 180 << 127;
    QTest::newRow("last pixel") << 189 << 186 << 358 << 0;
    // Dragging out of the spectrum clamps.
    QTest::newRow("beyond right and bottom") << 400 << 500 << 359 << 0;
    QTest::newRow("beyond left and top") << -30 << -40 << 0 << 255;
}

void TestColorPickerMath::spectrumPositions()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, hue);
    QFETCH(int, level);
    QCOMPARE(hueAtX(x), hue);
    QCOMPARE(levelAtY(y), level);
}

void TestColorPickerMath::rgbToHsv_data()
{
    QTest::addColumn<QColor>("rgb");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("value");
    // Greys come out with hue -1, the QColor value for an achromatic colour, together with
    // saturation 0.
    QTest::newRow("grey") << QColor(128, 128, 128) << -1 << 0 << 128;
    QTest::newRow("white") << QColor(255, 255, 255) << -1 << 0 << 255;
    QTest::newRow("black") << QColor(0, 0, 0) << -1 << 0 << 0;
    QTest::newRow("red") << QColor(255, 0, 0) << 0 << 255 << 255;
    QTest::newRow("dark blue") << QColor(0, 0, 128) << 240 << 255 << 128;
}

void TestColorPickerMath::rgbToHsv()
{
    QFETCH(QColor, rgb);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(int, value);
    int h = 0, s = 0, v = 0;
    ColorPicker::rgbToHsv(rgb.red(), rgb.green(), rgb.blue(), h, s, v);
    QCOMPARE(h, hue);
    QCOMPARE(s, saturation);
    QCOMPARE(v, value);
    // The HSV triple gives the colour back unchanged, grey included.
    QCOMPARE(QColor::fromHsv(h, s, v).rgb(), rgb.rgb());
}

void TestColorPickerMath::crosshairAndArrow_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<QPoint>("crosshair");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("arrowTop");
    // The offsets follow the image sizes: the 19 x 19 crosshair is centred 9 pixels up and left of
    // its point, and the 20-high arrow 10 pixels above it. Hue 180 maps to x 95 and level 127 to y
    // 93, giving (86, 84) and an arrow top of 83; saturation 0 maps to y 186, giving 177 and 176.
    QTest::newRow("origin") << 0 << 255 << QPoint(-9, -9) << 255 << -10;
    // An achromatic hue sits on the left edge like hue 0.
    QTest::newRow("achromatic") << -1 << 0 << QPoint(-9, 177) << 0 << 176;
    QTest::newRow("middle") << 180 << 127 << QPoint(86, 84) << 127 << 83;
}

void TestColorPickerMath::crosshairAndArrow()
{
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(QPoint, crosshair);
    QFETCH(int, value);
    QFETCH(int, arrowTop);
    QCOMPARE(crosshairAt(hue, saturation), crosshair);
    QCOMPARE(arrowTopAt(value), arrowTop);
}

void TestColorPickerMath::spectrumImageColours()
{
    const QImage spectrum = spectrumImage();
    // These are the dimensions the spectrumPositions rows assume: x from 0 to 189, y from 0 to
    // 186.
    QCOMPARE(spectrum.size(), QSize(190, 187));
    // Several hues and levels share a pixel; the last one drawn stays.
    QCOMPARE(spectrum.pixel(0, 0), QColor::fromHsv(1, 254, 254).rgb());
    // Bottom row: saturation 0 and brightness about half.
    const QColor bottom(spectrum.pixel(100, 186));
    QCOMPARE(bottom.hsvSaturation(), 0);
    QVERIFY(qAbs(bottom.value() - 128) <= 1);
    // Hue runs left to right.
    QVERIFY(qAbs(QColor(spectrum.pixel(63, 0)).hsvHue() - 119) <= 2);
}

void TestColorPickerMath::arrowAndCrosshairShapes()
{
    const QImage arrow = arrowImage();
    QCOMPARE(arrow.size(), QSize(10, 20));
    // The arrow points left, with its tip at column 1 of the middle row 10; at the wide end,
    // column 9 is filled only from row 2 down.
    QCOMPARE(qAlpha(arrow.pixel(1, 10)), 255); // the tip
    QCOMPARE(qAlpha(arrow.pixel(0, 10)), 0);
    QCOMPARE(qAlpha(arrow.pixel(9, 2)), 255);
    QCOMPARE(qAlpha(arrow.pixel(9, 1)), 0);

    const QImage cross = crosshairImage();
    QCOMPARE(cross.size(), QSize(19, 19));
    // The crosshair has a clear hole around its centre: the vertical arm starts 5 pixels below the
    // centre at row 14, and the left arm at column 0 covers row 8 but not row 7.
    QCOMPARE(qAlpha(cross.pixel(9, 9)), 0); // clear centre
    QCOMPARE(qAlpha(cross.pixel(9, 13)), 0);
    QCOMPARE(qAlpha(cross.pixel(9, 14)), 255); // arm
    QCOMPARE(qAlpha(cross.pixel(0, 8)), 255);
    QCOMPARE(qAlpha(cross.pixel(0, 7)), 0);
}

void TestColorPickerMath::backgroundImageSize_data()
{
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QSize>("result");
    // The longer side is scaled to 1024 with the aspect ratio kept (300 x 3000 gives 102.4, cut to
    // 102); a 4 x 4 image grows to 8 x 8, and 1024 x 8 is left as it is.
    QTest::newRow("wide") << QSize(2000, 500) << QSize(1024, 256);
    QTest::newRow("tall") << QSize(300, 3000) << QSize(102, 1024);
    QTest::newRow("tiny") << QSize(4, 4) << QSize(8, 8);
    QTest::newRow("kept") << QSize(1024, 8) << QSize(1024, 8);
}

void TestColorPickerMath::backgroundImageSize()
{
    QFETCH(QSize, given);
    QFETCH(QSize, result);
    QImage image(given, QImage::Format_RGB32);
    image.fill(Qt::red);
    QCOMPARE(fittedBackgroundImage(image).size(), result);
    // A null image gives back a null image instead of a scaled one.
    QVERIFY(fittedBackgroundImage(QImage()).isNull());
}

void TestColorPickerMath::modes_data()
{
    QTest::addColumn<bool>("addImage");
    QTest::addColumn<bool>("oneToOne");
    QTest::addColumn<int>("mode");
    // With an image added, the 1:1 flag picks mode 1 or 2; without one, it picks mode 3 or 4.
    QTest::newRow("image 1:1") << true << true << 1;
    QTest::newRow("image fitted") << true << false << 2;
    QTest::newRow("no image, 1:1 kept") << false << true << 3;
    QTest::newRow("no image, fit kept") << false << false << 4;
}

void TestColorPickerMath::modes()
{
    QFETCH(bool, addImage);
    QFETCH(bool, oneToOne);
    QFETCH(int, mode);
    QCOMPARE(acceptedMode(addImage, oneToOne), mode);
}

QTEST_MAIN(TestColorPickerMath)
#include "tst_colorpickermath.moc"
