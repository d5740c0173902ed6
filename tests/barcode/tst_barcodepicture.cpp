/*
 * Tests barcodePicture, which turns an item's text, kind number and colour into an image, and
 * qrCodePicture. For kinds 1 to 10, each picture must equal the output of the matching encoder and
 * renderer run on the text's local 8-bit bytes. The test calls that same pair directly and
 * compares whole images. Kind 0 must give the QR picture, drawn at 10 pixels per module with no
 * quiet zone. The decoder from barcodereader reads pictures back, and the shared barColor is
 * checked because barcodePicture sets it.
 */
#include "barcodepicture.h"
#include "barcodereader.h"
#include "barcodetables.h"
#include "barcodetesthelpers.h"
#include "codabar.h"
#include "code128.h"
#include "code39.h"
#include "code93.h"
#include "ean.h"
#include "interleaved2of5.h"
#include "msipostnet.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QTextCodec>

using namespace BarcodeReference;

// The pictures of report barcode items: the symbology by kind, QR codes.
class tst_BarcodePicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void kindsDrawThroughTheirSymbology_data();
    void kindsDrawThroughTheirSymbology();
    void interleaved2of5WritesTheItemText();
    void interleaved2of5DigitsLookDrawnAtOnce_data();
    void interleaved2of5DigitsLookDrawnAtOnce();
    void emptyTextAndUnknownKindsGiveNothing();
    void pictureSetsTheBarColour();

    void qrCodeHasTenPixelsPerModuleAndNoQuietZone();
    void qrCodeReadsBackAsTheText_data();
    void qrCodeReadsBackAsTheText();
    void qrCodeTakesTheItemColour();
    void qrCodeOfATextTooLongIsNull();
};

void tst_BarcodePicture::initTestCase()
{
    // The item text goes to the encoders as local 8-bit bytes; fixed here so
    // that the test does not depend on the machine's locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

using Encoder = int (*)(const char *, char **, long &);
using Renderer = QImage (*)(const char *, int);
// Registering the function-pointer types lets them serve as QTest data columns.
Q_DECLARE_METATYPE(Encoder)
Q_DECLARE_METATYPE(Renderer)

void tst_BarcodePicture::kindsDrawThroughTheirSymbology_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoder>("encoder");
    QTest::addColumn<Renderer>("renderer");
    const QString code = QStringLiteral("MI-48213");
    // Kinds 5, 6 and 10 share the EAN renderer. Kind 7 has tests of its own because its renderer
    // also takes the item text.
    QTest::newRow("1 Codabar") << 1 << code << Encoder(Codabar) << Renderer(barCodeToQimageCodabar);
    QTest::newRow("2 Code 128") << 2 << code << Encoder(Code128b)
                                << Renderer(barCodeToQimageCode128);
    QTest::newRow("3 Code 39") << 3 << code << Encoder(Code39) << Renderer(barCodeToQimageCode39);
    QTest::newRow("4 Code 93") << 4 << code << Encoder(Code93) << Renderer(barCodeToQimageCode93);
    QTest::newRow("5 EAN-13") << 5 << QStringLiteral("400638133393") << Encoder(EAN13)
                              << Renderer(barEnaCodeToQimageEAN);
    QTest::newRow("6 EAN-8") << 6 << QStringLiteral("1234567") << Encoder(EAN8)
                             << Renderer(barEnaCodeToQimageEAN);
    QTest::newRow("8 MSI") << 8 << code << Encoder(MSI) << Renderer(barEnaCodeToQimageUNA);
    QTest::newRow("9 Postnet") << 9 << code << Encoder(Postnet)
                               << Renderer(barEnaCodeToQimagePostNet);
    QTest::newRow("10 UPC-A") << 10 << QStringLiteral("03600029145") << Encoder(UPCa)
                              << Renderer(barEnaCodeToQimageEAN);
}

void tst_BarcodePicture::kindsDrawThroughTheirSymbology()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(Encoder, encoder);
    QFETCH(Renderer, renderer);
    const QImage picture = barcodePicture(text, kind, Qt::black);
    // These are the same local 8-bit bytes the picture gets, and initTestCase sets them to UTF-8.
    const QByteArray font = encodeWith(encoder, text.toLocal8Bit().constData());
    QVERIFY(!picture.isNull());
    // The whole images are compared, so any difference in size, bars or text fails.
    QCOMPARE(picture, renderer(font.constData(), font.size()));
}

void tst_BarcodePicture::interleaved2of5WritesTheItemText()
{
    const QString text = QStringLiteral("No. 12345");
    const QImage picture = barcodePicture(text, 7, Qt::black);
    const QByteArray modules = encodeWith(Interleaved2of5, "No. 12345");
    // The picture must match the renderer given the item text, not only the encoded digits.
    QCOMPARE(picture, barCodeToQimageInterleaved2of5(modules.constData(), modules.size(), text));
    // Without the text the digits below would be missing.
    QVERIFY(picture
            != barCodeToQimageInterleaved2of5(modules.constData(), modules.size(), QString()));
    // Only the five digits are encoded, and they read back with a leading 0 that makes even pairs.
    QCOMPARE(decodedTexts(picture), QList<QByteArray>({ "012345" }));
}

void tst_BarcodePicture::interleaved2of5DigitsLookDrawnAtOnce_data()
{
    QTest::addColumn<QString>("digits");
    QTest::newRow("two") << QStringLiteral("63");
    QTest::newRow("even width") << QStringLiteral("0123456789");
    QTest::newRow("twenty") << QStringLiteral("98755065159729779012");
    QTest::newRow("repeated digit") << QStringLiteral("1111111111");
}

void tst_BarcodePicture::interleaved2of5DigitsLookDrawnAtOnce()
{
    // The digits under the symbol are put together from single digits; they
    // must look as the whole text drawn at once in the text's box.
    QFETCH(QString, digits);
    const QByteArray modules = encodeWith(Interleaved2of5, digits.toLatin1().constData());
    const QImage picture = barCodeToQimageInterleaved2of5(modules.constData(), modules.size(),
                                                          digits)
                               .convertToFormat(QImage::Format_RGB32);
    // The bars end in the box's first row, above the digits.
    const QRect box(0, 60, picture.width(), 20);
    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(QColor(Qt::black));
        painter.drawText(box, Qt::AlignHCenter, digits);
    }
    int inked = 0;
    for (int y = box.top() + 1; y <= box.bottom(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int ours = qGray(picture.pixel(x, y));
            const int theirs = qGray(expected.pixel(x, y));
            // A grey difference of up to 24 per pixel is allowed. Anything larger counts as a
            // misplaced or missing digit.
            QVERIFY2(qAbs(ours - theirs) <= 24,
                     qPrintable(QStringLiteral("at %1,%2: %3 against %4")
                                    .arg(x).arg(y).arg(ours).arg(theirs)));
            inked += theirs < 128;
        }
    }
    // Requiring over 10 dark pixels per digit in the expected image keeps two blank bands from
    // passing.
    QVERIFY(inked > 10 * digits.size());
}

void tst_BarcodePicture::emptyTextAndUnknownKindsGiveNothing()
{
    // Every kind from 1 to 10 gives a null image for an empty text.
    for (int kind = 1; kind <= 10; ++kind)
        QVERIFY2(barcodePicture(QString(), kind, Qt::black).isNull(),
                 qPrintable(QString::number(kind)));
    // 11 and -1 are not kinds, so no picture is made.
    QVERIFY(barcodePicture(QStringLiteral("123"), 11, Qt::black).isNull());
    QVERIFY(barcodePicture(QStringLiteral("123"), -1, Qt::black).isNull());
    // EAN-13 of a text without digits shows nothing rather than a code of zeros.
    QVERIFY(barcodePicture(QStringLiteral("abc"), 5, Qt::black).isNull());
}

void tst_BarcodePicture::pictureSetsTheBarColour()
{
    // The colour is stored in the shared barColor before drawing, and column 0 of a Code 128
    // picture is a bar.
    const QImage red = barcodePicture(QStringLiteral("AB"), 2, Qt::red);
    QCOMPARE(barColor, QColor(Qt::red));
    QCOMPARE(QColor(red.pixel(0, 10)), QColor(Qt::red));
    // The colour is stored even though the empty text gives no picture.
    barcodePicture(QString(), 3, Qt::blue);
    QCOMPARE(barColor, QColor(Qt::blue));
}

void tst_BarcodePicture::qrCodeHasTenPixelsPerModuleAndNoQuietZone()
{
    // A few characters fit the smallest symbol, 21 modules a side.
    const QImage picture = barcodePicture(QStringLiteral("HELLO"), 0, Qt::black);
    // 21 modules at 10 pixels each give 210 pixels a side, with no margin.
    QCOMPARE(picture.size(), QSize(210, 210));
    QCOMPARE(picture, qrCodePicture(QStringLiteral("HELLO"), Qt::black));
    // The finder pattern starts at the very corner: its outer ring is 7
    // modules of dark, then a light module.
    QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::black));
    // Seven dark modules cover pixels 0 to 69, so pixel 70 falls in the light module after them.
    QCOMPARE(QColor(picture.pixel(69, 0)), QColor(Qt::black));
    QCOMPARE(QColor(picture.pixel(70, 0)), QColor(Qt::white));
    // Every module is a uniform 10 x 10 block.
    for (int y = 0; y < 210; y += 10) {
        for (int x = 0; x < 210; x += 10) {
            const QRgb module = picture.pixel(x, y);
            // The far corner and an inner pixel of each block must both equal its top-left pixel.
            QCOMPARE(picture.pixel(x + 9, y + 9), module);
            QCOMPARE(picture.pixel(x + 5, y + 3), module);
        }
    }
}

void tst_BarcodePicture::qrCodeReadsBackAsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral("MI-48213 Penny Black 1840");
    QTest::newRow("accents and euro") << QStringLiteral("Café Jönköping 12 €");
    // Nineteen characters repeated 20 times make 380, more than the smallest symbol holds.
    QTest::newRow("long") << QString(QStringLiteral("definitive airmail ")).repeated(20);
}

void tst_BarcodePicture::qrCodeReadsBackAsTheText()
{
    QFETCH(QString, text);
    const QList<QByteArray> read = decodedTexts(qrCodePicture(text, Qt::black));
    QCOMPARE(read.size(), 1);
    // The decoder returns bytes, which are read here as UTF-8, so the accented letters and the
    // euro sign must be carried as UTF-8.
    QCOMPARE(QString::fromUtf8(read.first()), text);
}

void tst_BarcodePicture::qrCodeTakesTheItemColour()
{
    const QImage picture = qrCodePicture(QStringLiteral("HELLO"), Qt::red);
    QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::red));
    for (int y = 0; y < picture.height(); y += 10) {
        for (int x = 0; x < picture.width(); x += 10) {
            const QColor c(picture.pixel(x, y));
            // Sampling one pixel per module, every module is either the item colour or white.
            QVERIFY(c == QColor(Qt::red) || c == QColor(Qt::white));
        }
    }
}

void tst_BarcodePicture::qrCodeOfATextTooLongIsNull()
{
    // Version 40 at level L holds 2953 bytes.
    QVERIFY(!qrCodePicture(QString(2953, QLatin1Char('x')), Qt::black).isNull());
    // One byte past that capacity gives a null image, and so does an empty text.
    QVERIFY(qrCodePicture(QString(2954, QLatin1Char('x')), Qt::black).isNull());
    QVERIFY(qrCodePicture(QString(), Qt::black).isNull());
}

QTEST_MAIN(tst_BarcodePicture)
#include "tst_barcodepicture.moc"
