// Barcodes of a large collection: every item's catalogue code encoded and
// drawn per symbology, against an independent encoder making the same symbol
// as a bitmap with readable text at the same module width, in the same run.
//
// Prints, per symbology, the median over the runs of the microseconds per
// symbol for our encoder plus renderer and for the reference, and their ratio
// (the target is at most 2). The one-time fill of the symbol tables is printed
// on its own.
//
// Usage: bench_barcodes [--runs N] [--items N]

#include "barcodereader.h"
#include "barcodetables.h"
#include "code128.h"
#include "code93.h"
#include "realisticcollection.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

using Encoder = int (*)(const char *, char **, long &);
using Renderer = QImage (*)(const char *, int);

struct Symbology
{
    const char *name;
    Encoder encode;
    Renderer render;
    BarcodeReference::Symbology reference;
    // The texts of this symbology made from the collection's codes.
    std::function<QList<QByteArray>(const QList<QByteArray> &)> texts;
};

QList<QByteArray> asIs(const QList<QByteArray> &codes)
{
    return codes;
}

QList<QByteArray> upperCased(const QList<QByteArray> &codes)
{
    QList<QByteArray> out;
    out.reserve(codes.size());
    for (const QByteArray &code : codes)
        out << code.toUpper();
    return out;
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

void benchSymbology(QTextStream &out, const Symbology &symbology, const QList<QByteArray> &codes,
                    int runs)
{
    const QList<QByteArray> texts = symbology.texts(codes);
    qint64 pixels = 0;
    const double ours = timed(runs, [&] {
        for (const QByteArray &text : texts) {
            char *font = nullptr;
            long length = 0;
            if (symbology.encode(text.constData(), &font, length) != 0)
                continue;
            pixels += symbology.render(font, int(length)).width();
            delete[] font;
        }
    });
    const double reference = timed(runs, [&] {
        for (const QByteArray &text : texts)
            pixels += BarcodeReference::referenceBitmap(symbology.reference, text);
    });
    const double perSymbol = 1e6 / texts.size();
    out << QStringLiteral("%1 %2 us/symbol, reference %3 us/symbol, ratio %4\n")
               .arg(QLatin1String(symbology.name), -22)
               .arg(ours * perSymbol, 8, 'f', 1)
               .arg(reference * perSymbol, 8, 'f', 1)
               .arg(ours / reference, 5, 'f', 2);
    out.flush();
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
    const auto collection = RealisticCollection::generate(items, 500);
    for (const auto &item : collection)
        codes << item.ident.toLatin1();
    out << items << " catalogue codes, median of " << runs << " runs\n";

    const Symbology symbologies[] = {
        { "Code 128 (set B)", Code128b, barCodeToQimageCode128, BarcodeReference::RefCode128B,
          asIs },
        { "Code 93", Code93, barCodeToQimageCode93, BarcodeReference::RefCode93, upperCased },
    };
    for (const Symbology &symbology : symbologies)
        benchSymbology(out, symbology, codes, runs);
    return 0;
}
