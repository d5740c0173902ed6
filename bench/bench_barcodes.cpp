// Barcodes of a large collection: every item's catalogue code encoded and
// drawn per symbology (EAN-13 and UPC-A take generated article numbers, a
// fifth of the EAN-13 with a 5-digit add-on), against an independent encoder
// making the same symbol as a bitmap with readable text at the same module
// width, in the same run; and the QR pictures of the item titles against the
// QR encoder's encoding alone.
//
// Prints, per symbology, the median over the runs of the microseconds per
// symbol for our encoder plus renderer and for the reference, and their ratio
// (the target is at most 2, for QR codes 1.5). The one-time fill of the symbol
// tables is printed on its own.
//
// Usage: bench_barcodes [--runs N] [--items N]

#include "barcodepicture.h"
#include "barcodereader.h"
#include "barcodetables.h"
#include "codabar.h"
#include "code128.h"
#include "code39.h"
#include "code93.h"
#include "ean.h"
#include "interleaved2of5.h"
#include "msipostnet.h"
#include "realisticcollection.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTextStream>

#include <qrencode.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Encoder = int (*)(const char *, char **, long &);
using Renderer = QImage (*)(const char *, int);

using Transform = QByteArray (*)(const QByteArray &);

struct BenchSymbology
{
    const char *name;
    Encoder encode;
    Renderer render; // null: Interleaved 2 of 5, drawn with its text
    BarcodeReference::Symbology reference;
    bool articleNumbers; // EAN/UPC numbers instead of the catalogue codes
    Transform ours; // our text from the code
    Transform theirs; // the reference's text of the same symbol
};

QByteArray asIs(const QByteArray &code)
{
    return code;
}

QByteArray upperCased(const QByteArray &code)
{
    return code.toUpper();
}

QByteArray digitsOf(const QByteArray &code)
{
    QByteArray digits;
    for (char c : code) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return digits;
}

QByteArray codabarOf(const QByteArray &code)
{
    QByteArray kept;
    for (char c : code) {
        if ((c >= '0' && c <= '9') || std::strchr("$+-./:", c))
            kept += c;
    }
    return "A" + kept + "B";
}

// 12 digits and a 5-digit add-on: "123456789012+12345".
QByteArray eanWithAddOn(const QByteArray &number)
{
    return number.size() > 13 ? number.left(12) + '+' + number.mid(13) : number.left(12);
}

// The UPC-A number of an article number: its last 11 digits before the check.
QByteArray upcOf(const QByteArray &number)
{
    return number.mid(1, 11);
}

// Article numbers: 13 digits, every fifth followed by a 5-digit add-on.
QList<QByteArray> articleNumbers(int count)
{
    QRandomGenerator random(4711);
    QList<QByteArray> numbers;
    for (int i = 0; i < count; ++i) {
        QByteArray number = QByteArray::number(400000000000LL + random.bounded(99999999) * 997LL);
        number = number.left(12) + '0';
        if (i % 5 == 0)
            number += QByteArray::number(10000 + random.bounded(90000));
        numbers << number;
    }
    return numbers;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Median seconds over runs of job.
double timed(int runs, const std::function<void()> &job)
{
    QVector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        job();
        times << timer.nsecsElapsed() / 1e9;
    }
    return median(times);
}

void report(QTextStream &out, const char *name, double ours, double reference, int count)
{
    const double perSymbol = 1e6 / count;
    out << QStringLiteral("%1 %2 us/symbol, reference %3 us/symbol, ratio %4\n")
               .arg(QLatin1String(name), -22)
               .arg(ours * perSymbol, 8, 'f', 1)
               .arg(reference * perSymbol, 8, 'f', 1)
               .arg(ours / reference, 5, 'f', 2);
    out.flush();
}

void benchSymbology(QTextStream &out, const BenchSymbology &symbology,
                    const QList<QByteArray> &codes, int runs)
{
    QList<QByteArray> texts;
    QList<QByteArray> references;
    for (const QByteArray &code : codes) {
        texts << symbology.ours(code);
        references << symbology.theirs(code);
    }
    qint64 pixels = 0;
    const double ours = timed(runs, [&] {
        for (const QByteArray &text : qAsConst(texts)) {
            char *font = nullptr;
            long length = 0;
            if (symbology.encode(text.constData(), &font, length) != 0)
                continue;
            pixels += symbology.render
                ? symbology.render(font, int(length)).width()
                : barCodeToQimageInterleaved2of5(font, int(length), QString::fromLatin1(text))
                      .width();
            delete[] font;
        }
    });
    const double reference = timed(runs, [&] {
        for (const QByteArray &text : qAsConst(references))
            pixels += BarcodeReference::referenceBitmap(symbology.reference, text);
    });
    report(out, symbology.name, ours, reference, texts.size());
    if (pixels < 0)
        out << "";
}

void benchQrCodes(QTextStream &out, const QStringList &titles, int runs)
{
    qint64 pixels = 0;
    const double ours = timed(runs, [&] {
        for (const QString &title : titles)
            pixels += qrCodePicture(title, Qt::black).width();
    });
    QList<QByteArray> bytes;
    for (const QString &title : titles)
        bytes << title.toLocal8Bit();
    const double reference = timed(runs, [&] {
        for (const QByteArray &text : qAsConst(bytes)) {
            QRcode *code = QRcode_encodeData(
                text.size(), reinterpret_cast<const unsigned char *>(text.constData()), 0,
                QR_ECLEVEL_L);
            pixels += code ? code->width : 0;
            QRcode_free(code);
        }
    });
    report(out, "QR code (titles)", ours, reference, titles.size());
    if (pixels < 0)
        out << "";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 5;
    int items = 100000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--items"))
            items = qMax(1, args.at(++i).toInt());
    }
    QTextStream out(stdout);

    QElapsedTimer fill;
    fill.start();
    initializeSymbolMap();
    out << "symbol tables filled once: " << fill.nsecsElapsed() / 1000 << " us\n";

    QList<QByteArray> codes;
    QStringList titles;
    const auto collection = RealisticCollection::generate(items, 500);
    for (const auto &item : collection) {
        codes << item.ident.toLatin1();
        titles << item.title;
    }
    const QList<QByteArray> numbers = articleNumbers(items);
    out << items << " catalogue codes and article numbers, median of " << runs << " runs\n";

    using namespace BarcodeReference;
    const BenchSymbology symbologies[] = {
        { "Code 128 (set B)", Code128b, barCodeToQimageCode128, RefCode128B, false, asIs, asIs },
        { "Code 93", Code93, barCodeToQimageCode93, RefCode93, false, upperCased, upperCased },
        { "EAN-13", EAN13, barEnaCodeToQimageEAN, RefEan, true, asIs, eanWithAddOn },
        { "UPC-A", UPCa, barEnaCodeToQimageEAN, RefUpcA, true, upcOf, upcOf },
        { "Code 39", Code39, barCodeToQimageCode39, RefCode39, false, asIs, upperCased },
        { "Codabar", Codabar, barCodeToQimageCodabar, RefCodabar, false, asIs, codabarOf },
        { "Interleaved 2 of 5", Interleaved2of5, nullptr, RefInterleaved2of5, false, asIs,
          digitsOf },
        { "MSI", MSI, barEnaCodeToQimageUNA, RefMsiMod10, false, asIs, digitsOf },
        { "Postnet", Postnet, barEnaCodeToQimagePostNet, RefPostnet, false, asIs, digitsOf },
    };
    for (const BenchSymbology &symbology : symbologies)
        benchSymbology(out, symbology, symbology.articleNumbers ? numbers : codes, runs);
    benchQrCodes(out, titles, runs);
    return 0;
}
