#include "barcodereader.h"
#include "barcodetables.h"
#include "barcodetesthelpers.h"
#include "code128.h"
#include "code93.h"

#include <QGuiApplication>
#include <QHash>
#include <QTest>

using namespace BarcodeReference;

// The images of the renderers: sizes, readable text, colours, and the module
// rows against an independent encoder; an independent decoder reads them back.
class tst_BarcodeImages : public QObject
{
    Q_OBJECT

private slots:
    void init() { barColor = Qt::black; }

    void tablesAreFilledOnceByTheFirstDrawing();
    void emptyFontStringsGiveAWhiteMargin_data();
    void emptyFontStringsGiveAWhiteMargin();
    void code128TextStandsUnderTheDataSymbols();
    void code93TextStandsUnderTheDataSymbols();
    void barsAndTextTakeTheItemColour();

    void code128ModulesMatchTheReference_data();
    void code128ModulesMatchTheReference();
    void code93ModulesMatchTheReference_data();
    void code93ModulesMatchTheReference();

    void longCode128TextIsDrawnWhole();
    void refusedTextsWouldHaveScannedAsSomethingElse_data();
    void refusedTextsWouldHaveScannedAsSomethingElse();
};

static QImage drawCode128b(const QByteArray &text)
{
    const QByteArray font = encodeWith(Code128b, text.constData());
    return font.isNull() ? QImage() : barCodeToQimageCode128(font.constData(), font.size());
}

static QImage drawCode93(const QByteArray &text)
{
    const QByteArray font = encodeWith(Code93, text.constData());
    return font.isNull() ? QImage() : barCodeToQimageCode93(font.constData(), font.size());
}

// Dark pixels of the text band (rows 131 to 149) in columns [from, to).
static int darkInTextBand(const QImage &image, int from, int to)
{
    int dark = 0;
    for (int y = 131; y < 150; ++y) {
        for (int x = qMax(from, 0); x < qMin(to, image.width()); ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return dark;
}

static bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

void tst_BarcodeImages::emptyFontStringsGiveAWhiteMargin_data()
{
    QTest::addColumn<int>("renderer");
    QTest::addColumn<QByteArray>("font");
    QTest::newRow("Code 128 empty") << 0 << QByteArray("");
    QTest::newRow("Code 128 unknown bytes") << 0 << bytesOf({ 1, 2, 150, 253 });
    QTest::newRow("Code 93 empty") << 1 << QByteArray("");
    QTest::newRow("Code 93 unknown bytes") << 1 << QByteArray("abc*\x01");
}

void tst_BarcodeImages::emptyFontStringsGiveAWhiteMargin()
{
    QFETCH(int, renderer);
    QFETCH(QByteArray, font);
    const QImage image = renderer == 0 ? barCodeToQimageCode128(font.constData(), font.size())
                                       : barCodeToQimageCode93(font.constData(), font.size());
    QCOMPARE(image.size(), QSize(5, 150));
    QVERIFY(allWhite(image));
}

void tst_BarcodeImages::code128TextStandsUnderTheDataSymbols()
{
    const QImage image = drawCode128b("ABC");
    QCOMPARE(image.size(), QSize(141, 150));
    // Symbol k covers the columns 22k to 22k + 21; its text the columns
    // 22(k + 1) - 15 to 22(k + 1) + 3.
    for (int k = 1; k <= 3; ++k)
        QVERIFY2(darkInTextBand(image, 22 * (k + 1) - 15, 22 * (k + 1) + 4) > 10,
                 qPrintable(QStringLiteral("no text under symbol %1").arg(k)));
    QCOMPARE(darkInTextBand(image, 0, 22 * 2 - 15), 0); // start
    QCOMPARE(darkInTextBand(image, 22 * 4 + 4, image.width()), 0); // check, stop
}

void tst_BarcodeImages::code93TextStandsUnderTheDataSymbols()
{
    const QImage image = drawCode93("TEST93");
    QCOMPARE(image.size(), QSize(187, 150));
    for (int k = 1; k <= 6; ++k)
        QVERIFY2(darkInTextBand(image, 18 * (k + 1) - 13, 18 * (k + 1) + 4) > 5,
                 qPrintable(QStringLiteral("no text under symbol %1").arg(k)));
    QCOMPARE(darkInTextBand(image, 0, 18 * 2 - 13), 0);
    QCOMPARE(darkInTextBand(image, 18 * 7 + 4, image.width()), 0);
}

void tst_BarcodeImages::tablesAreFilledOnceByTheFirstDrawing()
{
    // Run first in this process: no drawing has filled a table yet.
    QVERIFY(symbolMapCode93.isEmpty());
    QVERIFY(symbolMapCode128.isEmpty());
    drawCode93("A");
    QVERIFY(!symbolMapCode93.isEmpty());
    QCOMPARE(symbolMapCode128.size(), 129);

    // A refill would undo this change to the record of "A".
    barSymbolCode128 *a = nullptr;
    for (auto &record : symbolMapCode128) {
        if (record.fontChar == 'A')
            a = &record;
    }
    QVERIFY(a);
    const barSymbolCode128 saved = *a;
    std::fill(a->modules, a->modules + 11, char(1));
    const QImage image = drawCode128b("A");
    *a = saved;
    QCOMPARE(readModules(image, 60).mid(11, 11), QByteArray(11, '1'));
}

void tst_BarcodeImages::barsAndTextTakeTheItemColour()
{
    for (const QColor &colour : { QColor(Qt::red), QColor(Qt::blue) }) {
        barColor = colour;
        const QImage image = drawCode128b("HHH");
        QCOMPARE(QColor(image.pixel(0, 60)), colour); // first bar of the start symbol
        int tinted = 0;
        for (int y = 131; y < 150; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c == QColor(Qt::white))
                    continue;
                // Text pixels are the colour blended with white, nothing else.
                QVERIFY2(colour == QColor(Qt::red) ? c.red() == 255 && c.green() == c.blue()
                                                   : c.blue() == 255 && c.red() == c.green(),
                         qPrintable(c.name()));
                ++tinted;
            }
        }
        QVERIFY(tinted > 20);
    }
}

static void addTexts(const QList<QByteArray> &texts)
{
    QTest::addColumn<QByteArray>("text");
    for (const QByteArray &text : texts)
        QTest::newRow(text.constData()) << text;
}

void tst_BarcodeImages::code128ModulesMatchTheReference_data()
{
    addTexts({ "A", "Hello World", "MI-48213", "0123456789", "a~b~c", "{|}!\"#$%&'()*+,-./",
               "The quick brown fox jumps over it", "  two  spaces  ",
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN" });
}

void tst_BarcodeImages::code128ModulesMatchTheReference()
{
    QFETCH(QByteArray, text);
    const QImage image = drawCode128b(text);
    QCOMPARE(readModules(image, 65), referenceModules(RefCode128B, text));
    QCOMPARE(decodedTexts(image), QList<QByteArray>({ text }));
}

void tst_BarcodeImages::code93ModulesMatchTheReference_data()
{
    addTexts({ "A", "TEST93", "MI-48213", "HELLO WORLD", "$%/+.-", "0123456789",
               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.$", "A32" });
}

void tst_BarcodeImages::code93ModulesMatchTheReference()
{
    QFETCH(QByteArray, text);
    const QImage image = drawCode93(text.toLower());
    QCOMPARE(readModules(image, 65), referenceModules(RefCode93, text));
    QCOMPARE(decodedTexts(image), QList<QByteArray>({ text }));
}

static QByteArray longText(int size)
{
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i * 7919 % 1000) + char('A' + i % 26);
    text.truncate(size);
    return text;
}

// Reads a set-B module row symbol by symbol with the reference encoder's
// patterns: start B, the data, a check that matches, the stop.
static QByteArray readCode128b(const QByteArray &modules)
{
    QHash<QByteArray, int> values;
    for (int c = 32; c < 127; ++c)
        values.insert(referenceModules(RefCode128B, QByteArray(1, char(c))).mid(11, 11), c - 32);
    const QByteArray start = referenceModules(RefCode128B, "A").left(11);
    const QByteArray stop = referenceModules(RefCode128B, "A").right(13);
    if (modules.size() % 11 != 2 || !modules.startsWith(start) || !modules.endsWith(stop))
        return QByteArray();
    QByteArray text;
    int sum = 104;
    const int count = modules.size() / 11 - 2; // data and check
    for (int k = 1; k <= count; ++k) {
        const QByteArray symbol = modules.mid(11 * k, 11);
        int value = values.value(symbol, -1);
        if (value < 0) // check values beyond the printable range
            return QByteArray();
        if (k == count)
            return sum % 103 == value ? text : QByteArray();
        sum += k * value;
        text += char(value + 32);
    }
    return QByteArray();
}

void tst_BarcodeImages::longCode128TextIsDrawnWhole()
{
    // The longest the decoder reads (it stops at 256 characters), already
    // past the old 5000-pixel canvas.
    const QByteArray scanned = longText(250);
    const QImage scannedImage = drawCode128b(scanned);
    QCOMPARE(scannedImage.width(), (252 * 11 + 13) * 2 + 5);
    QCOMPARE(decodedTexts(scannedImage), QList<QByteArray>({ scanned }));

    // The last character chosen so that the check value has a printable
    // character in set B, which the reference can draw.
    QByteArray text = longText(500);
    for (char last = 'A'; last <= 'Z'; ++last) {
        text[499] = last;
        int sum = 104;
        for (int i = 0; i < text.size(); ++i)
            sum += (i + 1) * (text.at(i) - 32);
        if (sum % 103 < 95)
            break;
    }
    const QImage image = drawCode128b(text);
    QCOMPARE(image.width(), (502 * 11 + 13) * 2 + 5);
    QCOMPARE(readCode128b(readModules(image, 65)), text);
    QVERIFY(drawCode128b(longText(509)).isNull());
}

void tst_BarcodeImages::refusedTextsWouldHaveScannedAsSomethingElse_data()
{
    addTexts({ QStringLiteral("Café").toUtf8(), "A\tB",
               "AB\xCE"
               "CD" });
}

// These texts are refused (result 1, no picture). Drawn the way a set-B
// encoder that copies every byte would draw them, they scan as another text or
// not at all: that is the label the item must not print.
void tst_BarcodeImages::refusedTextsWouldHaveScannedAsSomethingElse()
{
    QFETCH(QByteArray, text);
    QVERIFY(encodeWith(Code128b, text.constData()).isNull());

    int sum = 104;
    QByteArray font(1, char(204));
    for (int i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text.at(i));
        sum += (i + 1) * (c < 135 ? c - 32 : c - 100);
        font += c == ' ' ? char(194) : char(c);
    }
    sum %= 103;
    font += char(sum == 0 ? 194 : sum <= 94 ? sum + 32 : sum + 100);
    font += char(206);
    const QImage copied = barCodeToQimageCode128(font.constData(), font.size());
    QVERIFY(!decodedTexts(copied).contains(text));
}

QTEST_MAIN(tst_BarcodeImages)
#include "tst_barcodeimages.moc"
