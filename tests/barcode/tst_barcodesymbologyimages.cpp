#include "barcodereader.h"
#include "barcodetables.h"
#include "barcodetesthelpers.h"
#include "codabar.h"
#include "code39.h"
#include "ean.h"
#include "interleaved2of5.h"
#include "msipostnet.h"

#include <QGuiApplication>
#include <QTest>

using namespace BarcodeReference;

// Images of EAN/UPC, MSI, Postnet, Codabar, Code 39 and Interleaved 2 of 5:
// sizes, module rows against an independent encoder, and an independent
// decoder reading them back.
class tst_BarcodeSymbologyImages : public QObject
{
    Q_OBJECT

private slots:
    void init() { barColor = Qt::black; }

    void imageSizes_data();
    void imageSizes();
    void upcAOutsideDigitsAreTallWithoutText();
    void code39BlankHasNoVisibleText();
    void interleaved2of5WritesTheTextDigits();

    void eanUpcModulesMatchTheReference_data();
    void eanUpcModulesMatchTheReference();
    void msiModulesMatchTheReference_data();
    void msiModulesMatchTheReference();
    void postnetBarsMatchTheReference_data();
    void postnetBarsMatchTheReference();
    void narrowWideMatchesTheReference_data();
    void narrowWideMatchesTheReference();

    void decoderReadsTheSymbolsBack_data();
    void decoderReadsTheSymbolsBack();
    void codabarStopIsReadAsB();
};

enum Kind { Ean13, Ean8, UpcA, Msi, PostnetCode, CodabarCode, Code39Code, I2of5 };

static QImage draw(int kind, const QByteArray &text)
{
    using Encoder = int (*)(const char *, char **, long &);
    static const Encoder encoders[]
        = { EAN13, EAN8, UPCa, MSI, Postnet, Codabar, Code39, Interleaved2of5 };
    const QByteArray font = encodeWith(encoders[kind], text.constData());
    if (font.isNull())
        return QImage();
    switch (kind) {
    case Ean13:
    case Ean8:
    case UpcA:
        return barEnaCodeToQimageEAN(font.constData(), font.size());
    case Msi:
        return barEnaCodeToQimageUNA(font.constData(), font.size());
    case PostnetCode:
        return barEnaCodeToQimagePostNet(font.constData(), font.size());
    case CodabarCode:
        return barCodeToQimageCodabar(font.constData(), font.size());
    case Code39Code:
        return barCodeToQimageCode39(font.constData(), font.size());
    default:
        return barCodeToQimageInterleaved2of5(font.constData(), font.size(),
                                              QString::fromLatin1(text));
    }
}

// Dark pixels in rows [top, bottom) and columns [from, to).
static int darkIn(const QImage &image, int top, int bottom, int from, int to)
{
    int dark = 0;
    for (int y = qMax(top, 0); y < qMin(bottom, image.height()); ++y) {
        for (int x = qMax(from, 0); x < qMin(to, image.width()); ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return dark;
}

void tst_BarcodeSymbologyImages::imageSizes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Postnet 5 digits")
        << int(PostnetCode) << QByteArray("12345") << QSize((2 + 6 * 5) * 6, 20);
    // Start 6 pixels, 8 digits of 24 with the check digit, stop 8, margin 5.
    QTest::newRow("MSI") << int(Msi) << QByteArray("1234567") << QSize(6 + 8 * 24 + 8 + 5, 150);
    QTest::newRow("Codabar 12-34") << int(CodabarCode) << QByteArray("12-34") << QSize(237, 150);
    QTest::newRow("Code 39 abc") << int(Code39Code) << QByteArray("abc") << QSize(145, 150);
    // "#" has no symbol: it takes no room.
    QTest::newRow("Code 39 A#B") << int(Code39Code) << QByteArray("A#B") << QSize(117, 150);
    QTest::newRow("I2of5 12345") << int(I2of5) << QByteArray("12345") << QSize(102, 80);
    // Readable digit 13, guards 3 + 5 + 3, 12 digits of 7, margin 5.
    QTest::newRow("EAN-13") << int(Ean13) << QByteArray("400638133393")
                            << QSize(2 * (13 + 11 + 84) + 5, 150);
    QTest::newRow("EAN-8") << int(Ean8) << QByteArray("1234567") << QSize(2 * (11 + 56) + 5, 150);
    QTest::newRow("UPC-A") << int(UpcA) << QByteArray("03600029145")
                           << QSize(2 * (13 + 95 + 13) + 5, 150);
}

void tst_BarcodeSymbologyImages::imageSizes()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(QSize, size);
    QCOMPARE(draw(kind, text).size(), size);
}

void tst_BarcodeSymbologyImages::upcAOutsideDigitsAreTallWithoutText()
{
    const QImage image = draw(UpcA, "03600029145");
    // The first digit's symbol after the readable area (26 pixels) and the
    // guard (6): 14 pixels wide, bars down to row 140, no text below them.
    const int first = 26 + 6;
    QVERIFY(darkIn(image, 135, 141, first, first + 14) > 0);
    QCOMPARE(darkIn(image, 141, 150, first, first + 14), 0);
    // Its digit stands in the readable area on the left instead.
    QVERIFY(darkIn(image, 131, 150, 0, 26) > 10);
    // The last digit's symbol ends before the right guard and readable area.
    const int last = image.width() - 5 - 26 - 6 - 14;
    QVERIFY(darkIn(image, 135, 141, last, last + 14) > 0);
    QCOMPARE(darkIn(image, 141, 150, last, last + 14), 0);
    QVERIFY(darkIn(image, 131, 150, image.width() - 5 - 26, image.width()) > 10);
    // An ordinary digit's bars end at row 130 (its text starts 3 pixels in).
    QCOMPARE(darkIn(image, 131, 141, first + 16, first + 17), 0);
}

void tst_BarcodeSymbologyImages::code39BlankHasNoVisibleText()
{
    const QImage image = draw(Code39Code, "a b");
    // Characters are 24 pixels of modules and a 4-pixel gap; text boxes from
    // x - 18 to x + 2 after each character's modules.
    const int pitch = 28;
    QVERIFY(darkIn(image, 131, 150, pitch + 6, pitch + 26) > 10); // A
    QCOMPARE(darkIn(image, 131, 150, 2 * pitch + 6, 2 * pitch + 26), 0); // blank
    QVERIFY(darkIn(image, 131, 150, 3 * pitch + 6, 3 * pitch + 26) > 10); // B
}

void tst_BarcodeSymbologyImages::interleaved2of5WritesTheTextDigits()
{
    const QImage image = draw(I2of5, "12345");
    QCOMPARE(darkIn(image, 61, 80, 0, image.width()) > 20, true);
    QCOMPARE(darkIn(image, 0, 61, 100, 102), 0);
    // Five digits centred: the text is narrower than six digits would be.
    int left = image.width();
    int right = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (darkIn(image, 61, 80, x, x + 1) > 0) {
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    const int digitWidth = (right - left + 1) / 5;
    QVERIFY(digitWidth >= 6 && digitWidth <= 14);
    QVERIFY(qAbs((left + right) / 2 - image.width() / 2) <= 2);
}

// The module row without its leading white (readable areas), split into the
// main symbol of `main` modules and what follows it after its white gap.
static QPair<QByteArray, QByteArray> mainAndAddOn(const QByteArray &row, int main)
{
    QByteArray modules = row.mid(row.indexOf('1'));
    const QByteArray rest = modules.mid(main);
    return qMakePair(modules.left(main), rest.mid(qMax(rest.indexOf('1'), 0)));
}

void tst_BarcodeSymbologyImages::eanUpcModulesMatchTheReference_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<int>("mainModules");
    const QByteArray codes[] = { "400638133393", "012345678901", "123456789012", "590123412345",
                                 "978020137962", "871125300120", "629104150021" };
    for (const QByteArray &code : codes) {
        QTest::newRow(code.constData()) << int(Ean13) << code << code << 95;
        QTest::newRow(QByteArray(code + "+12").constData())
            << int(Ean13) << QByteArray(code + "12") << QByteArray(code + "+12") << 95;
        QTest::newRow(QByteArray(code + "+52495").constData())
            << int(Ean13) << QByteArray(code + "52495") << QByteArray(code + "+52495") << 95;
    }
    for (const char *code : { "1234567", "9638507", "0000000", "5512345" })
        QTest::newRow(code) << int(Ean8) << QByteArray(code) << QByteArray(code) << 67;
    for (const char *digits : { "03600029145", "72527273070", "12345678901" }) {
        const QByteArray code(digits);
        QTest::newRow(digits) << int(UpcA) << code << code << 95;
        QTest::newRow(QByteArray(code + "+13").constData())
            << int(UpcA) << QByteArray(code + "13") << QByteArray(code + "+13") << 95;
        QTest::newRow(QByteArray(code + "+90000").constData())
            << int(UpcA) << QByteArray(code + "90000") << QByteArray(code + "+90000") << 95;
    }
}

void tst_BarcodeSymbologyImages::eanUpcModulesMatchTheReference()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reference);
    QFETCH(int, mainModules);
    const auto ours = mainAndAddOn(readModules(draw(kind, text), 60), mainModules);
    const auto theirs
        = mainAndAddOn(referenceModules(kind == UpcA ? RefUpcA : RefEan, reference), mainModules);
    QVERIFY(!theirs.first.isEmpty());
    QCOMPARE(ours.first, theirs.first);
    QCOMPARE(ours.second, theirs.second);
}

void tst_BarcodeSymbologyImages::msiModulesMatchTheReference_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char *text : { "0", "9", "1234567", "80523", "9876543210123456789" })
        QTest::newRow(text) << QByteArray(text);
}

void tst_BarcodeSymbologyImages::msiModulesMatchTheReference()
{
    QFETCH(QByteArray, text);
    QCOMPARE(readModules(draw(Msi, text), 60), referenceModules(RefMsiMod10, text));
}

void tst_BarcodeSymbologyImages::postnetBarsMatchTheReference_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char *text : { "12345", "555551237", "0", "12345678901" })
        QTest::newRow(text) << QByteArray(text);
}

// Full and half bars: ours one per 6-pixel slot, the reference's one per two
// modules with a row of the tall tops above a row of all bars.
void tst_BarcodeSymbologyImages::postnetBarsMatchTheReference()
{
    QFETCH(QByteArray, text);
    const QImage image = draw(PostnetCode, text);
    QByteArray ours;
    for (int x = 0; x + 6 <= image.width(); x += 6) {
        const bool full = qGray(image.pixel(x + 2, 0)) < 128;
        const bool half
            = qGray(image.pixel(x + 2, 19)) < 128 && qGray(image.pixel(x + 2, 10)) < 128;
        QVERIFY(full || qGray(image.pixel(x + 2, 9)) >= 128);
        ours += full ? 'F' : half ? 'H' : '?';
    }
    const QByteArray tops = referenceModules(RefPostnet, text, 0);
    const QByteArray bars = referenceModules(RefPostnet, text, 1);
    QByteArray theirs;
    for (int x = 0; x < bars.size(); x += 2)
        theirs += bars.at(x) != '1' ? '?' : tops.at(x) == '1' ? 'F' : 'H';
    QCOMPARE(ours, theirs);
}

// Element widths of a module row, from its first bar.
static QVector<int> runsOf(const QByteArray &modules)
{
    QVector<int> runs;
    for (int i = 0; i < modules.size();) {
        int j = i;
        while (j < modules.size() && modules.at(j) == modules.at(i))
            ++j;
        runs << j - i;
        i = j;
    }
    return runs;
}

// Each character's elements read as narrow (N) or wide (W), characters of
// `elements` runs separated by one gap run (perChar 0: one character of all
// runs). Bars and spaces are judged against the narrowest of their own kind.
static QByteArray narrowWide(const QByteArray &modules, int elements)
{
    const QVector<int> runs = runsOf(modules);
    const int step = elements ? elements + 1 : runs.size();
    const int count = elements ? elements : runs.size();
    int narrow[2] = { 1000, 1000 };
    for (int c = 0; c < runs.size(); c += step) {
        for (int e = 0; e < count && c + e < runs.size(); ++e)
            narrow[e % 2] = qMin(narrow[e % 2], runs.at(c + e));
    }
    QByteArray out;
    for (int c = 0; c < runs.size(); c += step) {
        if (c)
            out += '|';
        for (int e = 0; e < count && c + e < runs.size(); ++e)
            out += runs.at(c + e) * 2 > narrow[e % 2] * 3 ? 'W' : 'N';
    }
    return out;
}

void tst_BarcodeSymbologyImages::narrowWideMatchesTheReference_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<int>("elements");
    for (const char *text :
         { "ABC", "CODE 39", "MI-48213", "$/+%.", "0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ" })
        QTest::newRow(text) << int(Code39Code) << QByteArray(text) << QByteArray(text) << 9;
    for (const char *text : { "12-34", "0123456789", "$+-./:", "48213" })
        QTest::newRow(text) << int(CodabarCode) << QByteArray(text) << "A" + QByteArray(text) + "B"
                            << 7;
    for (const char *text : { "12345", "0123456789", "98", "48213" })
        QTest::newRow(text) << int(I2of5) << QByteArray(text) << QByteArray(text) << 0;
}

void tst_BarcodeSymbologyImages::narrowWideMatchesTheReference()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reference);
    QFETCH(int, elements);
    const Symbology symbology = kind == Code39Code ? RefCode39
        : kind == CodabarCode                      ? RefCodabar
                                                   : RefInterleaved2of5;
    const QByteArray theirs = referenceModules(symbology, reference);
    QVERIFY(!theirs.isEmpty());
    QCOMPARE(narrowWide(readModules(draw(kind, text), 60), elements), narrowWide(theirs, elements));
}

void tst_BarcodeSymbologyImages::decoderReadsTheSymbolsBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("read");
    QTest::newRow("EAN-13") << int(Ean13) << QByteArray("400638133393")
                            << QList<QByteArray> { "4006381333931" };
    QTest::newRow("EAN-13 add-on 2") << int(Ean13) << QByteArray("40063813339312")
                                     << QList<QByteArray> { "4006381333931", "12" };
    QTest::newRow("EAN-13 add-on 5") << int(Ean13) << QByteArray("40063813339352495")
                                     << QList<QByteArray> { "4006381333931", "52495" };
    QTest::newRow("EAN-8") << int(Ean8) << QByteArray("1234567")
                           << QList<QByteArray> { "12345670" };
    QTest::newRow("UPC-A") << int(UpcA) << QByteArray("03600029145")
                           << QList<QByteArray> { "036000291452" };
    QTest::newRow("Code 39") << int(Code39Code) << QByteArray("mi-48213")
                             << QList<QByteArray> { "MI-48213" };
    // A "*" is left out instead of ending the symbol after "A".
    QTest::newRow("Code 39 with *")
        << int(Code39Code) << QByteArray("A*B") << QList<QByteArray> { "AB" };
    QTest::newRow("Codabar") << int(CodabarCode) << QByteArray("12-34")
                             << QList<QByteArray> { "A12-34B" };
    QTest::newRow("I2of5") << int(I2of5) << QByteArray("12345") << QList<QByteArray> { "012345" };
}

void tst_BarcodeSymbologyImages::decoderReadsTheSymbolsBack()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, read);
    const QImage image = draw(kind, text);
    QList<QByteArray> texts = decodedTexts(image);
    // Add-ons come back as a part of the main symbol's text or on their own.
    if (read.size() == 2 && texts.size() == 1)
        texts = { texts.first().left(read.first().size()), texts.first().mid(read.first().size()) };
    std::sort(texts.begin(), texts.end());
    std::sort(read.begin(), read.end());
    QCOMPARE(texts, read);
}

// The stop character of every Codabar label: a reader reports it as B, the
// character the symbol ends in, not as C.
void tst_BarcodeSymbologyImages::codabarStopIsReadAsB()
{
    const auto found = decode(draw(CodabarCode, "40156"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().data, QByteArray("A40156B"));
}

QTEST_MAIN(tst_BarcodeSymbologyImages)
#include "tst_barcodesymbologyimages.moc"
