// The pixel effects of Edit Image on a 24-megapixel noisy photograph
// (6000 x 4000), each against a reference measured in the same run:
//
// - ColorAdj and BRCColorAdj against a plain pass over the same QImage that
//   looks the three colour bytes of each pixel up in a 256-entry table;
// - FlipH and FlipW against QImage::mirrored, Rotate90 against
//   QImage::transformed with a quarter turn;
// - HSVColorAdj against a QColor::getHsv / QColor::fromHsv round trip per
//   pixel (and its ratio to the table pass);
// - fromQImage and toQImage against a memcpy of the same bytes;
// - each colour operation on an 800 x 800 preview, in milliseconds;
// - the peak memory of one Edit Image run (open, one colour change, one
//   turn, OK), measured first, against the memory its buffers must take.
//
// Usage: bench_pixeleffects [runs=5]

#include "cappsettings.h"
#include "cimgadj.h"
#include "cimgadjwin.h"
#include "cipeffects.h"
#include "crawimage.h"
#include "noisyphotograph.h"
#include "testsupport.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSlider>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double peakMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Median milliseconds of job over runs.
double timed(int runs, const std::function<void()> &job)
{
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        job();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void report(const QString &what, double ms, const QString &reference, double referenceMs,
            double limit)
{
    const double ratio = ms / referenceMs;
    out() << what.leftJustified(14) << QString::number(ms, 'f', 1).rightJustified(8) << " ms   "
          << reference.leftJustified(22) << QString::number(referenceMs, 'f', 1).rightJustified(8)
          << " ms   ratio " << QString::number(ratio, 'f', 2);
    if (limit > 0)
        out() << (ratio <= limit ? "  (ok, limit " : "  (OVER limit ") << limit << ')';
    out() << '\n';
    out().flush();
}

QPushButton *button(QWidget *parent, const QString &text)
{
    const auto buttons = parent->findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// One Edit Image run as the image list editor makes it; returns the peak
// resident memory it added, in MB.
double editImageRun(CAppSettings *settings)
{
    const double before = peakMegabytes();
    QImage picture = TestSupport::noisyPhotograph(1, kWidth, kHeight);
    {
        CImgAdjWin win(nullptr, nullptr, settings);
        CImgAdj *content = win.m_pImgAdj;
        content->setImage(&picture);
        content->changePage(content->pageItem(0), content->pageItem(0));
        win.show();
        content->changePage(content->pageItem(3), content->pageItem(0));
        content->findChild<QSlider *>(QStringLiteral("Red"))->setValue(30);
        content->changePage(content->pageItem(1), content->pageItem(3));
        button(content, QStringLiteral("Rotate CW"))->click();
        button(content, QStringLiteral("Ok"))->click();
        const std::unique_ptr<QImage> handedBack(content->fullResult().toQImage());
        if (!handedBack || handedBack->size() != QSize(kHeight, kWidth))
            out() << "Edit Image run gave a wrong picture\n";
    }
    return peakMegabytes() - before;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = qMax(5, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    TestSupport::KnHome home;
    CAppSettings settings;

    // Memory first, while the process is still small.
    const double full = double(kWidth) * kHeight * 4 / (1024 * 1024);
    const double preview = 800.0 * 534 * 4 / (1024 * 1024);
    const double added = editImageRun(&settings);
    out() << "Edit Image run, peak memory added: " << QString::number(added, 'f', 1)
          << " MB; its pictures: the image handed in and two full buffers ("
          << QString::number(3 * full, 'f', 1) << " MB), the image handed back (a view of a"
          << " buffer, 0 MB), the previews (" << QString::number(3 * preview, 'f', 1) << " MB)\n\n";

    const QImage photo = TestSupport::noisyPhotograph(2, kWidth, kHeight);
    CRAWImage source;
    CRAWImage destination;
    source.fromQImage(&photo, false);
    destination.CopyFrom(&source);
    out() << kWidth << " x " << kHeight << ", median of " << runs << " runs\n";

    // The reference pass: three table look-ups per pixel of the QImage.
    uchar table[256];
    for (int k = 0; k < 256; ++k)
        table[k] = uchar(255 - k);
    QImage tableTarget(photo.size(), QImage::Format_ARGB32);
    const double tablePass = timed(runs, [&] {
        const qint64 count = qint64(photo.width()) * photo.height();
        const uchar *in = photo.constBits();
        uchar *target = tableTarget.bits();
        for (qint64 i = 0; i < count; ++i, in += 4, target += 4) {
            target[0] = table[in[0]];
            target[1] = table[in[1]];
            target[2] = table[in[2]];
            target[3] = in[3];
        }
    });
    report("ColorAdj",
           timed(runs, [&] { CIPEffects::ColorAdj(150, 80, 120, &source, &destination); }),
           "256-entry table pass", tablePass, 1.5);
    report("BRCColorAdj",
           timed(runs, [&] { CIPEffects::BRCColorAdj(30, 250, &source, &destination); }),
           "256-entry table pass", tablePass, 1.5);

    QImage mirrored;
    report("FlipH", timed(runs, [&] { CIPEffects::FlipH(&source, &destination); }),
           "QImage::mirrored(h)", timed(runs, [&] { mirrored = photo.mirrored(true, false); }),
           1.5);
    report("FlipW", timed(runs, [&] { CIPEffects::FlipW(&source, &destination); }),
           "QImage::mirrored(v)", timed(runs, [&] { mirrored = photo.mirrored(false, true); }),
           1.5);
    mirrored = QImage();
    CRAWImage turned;
    turned.CopyFrom(&source);
    QImage transformed;
    const double rotate = timed(runs, [&] { CIPEffects::Rotate90(&source, &turned, true); });
    report("Rotate90", rotate, "QImage::transformed",
           timed(runs, [&] { transformed = photo.transformed(QTransform().rotate(90)); }), 1.5);
    transformed = QImage();

    const int hsvRuns = qMax(5, runs / 2);
    const double hsv = median({ timed(
        hsvRuns, [&] { CIPEffects::HSVColorAdj(40, 120, 90, false, &source, &destination); }) });
    const double qcolor = timed(hsvRuns, [&] {
        const qint64 count = qint64(photo.width()) * photo.height();
        const QRgb *in = reinterpret_cast<const QRgb *>(photo.constBits());
        QRgb *target = reinterpret_cast<QRgb *>(tableTarget.bits());
        for (qint64 i = 0; i < count; ++i) {
            int h, s, v;
            QColor(in[i]).getHsv(&h, &s, &v);
            target[i]
                = QColor::fromHsv((h + 40) % 360, qMin(255, s * 120 / 100), v * 90 / 100).rgb();
        }
    });
    report("HSVColorAdj", hsv, "QColor HSV round trip", qcolor, 1.0);
    report("HSVColorAdj", hsv, "256-entry table pass", tablePass, 0);

    QByteArray copyTarget(int(source.size()), Qt::Uninitialized);
    const double copy = timed(
        runs, [&] { std::memcpy(copyTarget.data(), photo.constBits(), size_t(source.size())); });
    report("fromQImage", timed(runs, [&] { destination.fromQImage(&photo, false); }), "memcpy",
           copy, 1.5);
    report("toQImage",
           timed(runs,
                 [&] {
                     const std::unique_ptr<QImage> view(destination.toQImage());
                     if (!view)
                         out() << "no image\n";
                 }),
           "memcpy", copy, 1.5);

    // The preview: what a held slider recomputes on each step.
    const QImage small = photo.scaled(800, 533);
    CRAWImage previewSource, previewResult;
    previewSource.fromQImage(&small, false);
    previewResult.CopyFrom(&previewSource);
    out() << "\n800 x 533 preview (each under 30 ms keeps a held slider with the pointer)\n";
    const auto previewLine = [&](const QString &what, const std::function<void()> &job) {
        const double ms = timed(runs, job);
        out() << what.leftJustified(14) << QString::number(ms, 'f', 2).rightJustified(8) << " ms"
              << (ms < 30 ? "  (ok)" : "  (OVER 30 ms)") << '\n';
    };
    previewLine("ColorAdj",
                [&] { CIPEffects::ColorAdj(150, 80, 120, &previewSource, &previewResult); });
    previewLine("HSVColorAdj", [&] {
        CIPEffects::HSVColorAdj(40, 120, 90, true, &previewSource, &previewResult);
    });
    previewLine("BRCColorAdj",
                [&] { CIPEffects::BRCColorAdj(30, 250, &previewSource, &previewResult); });
    out() << '\n';
    out().flush();
    return 0;
}
