// The image list editor with 36 noisy 12-megapixel JPEG photographs in a
// database's image folder:
//
// 1. a load of a record holding the 36 references (thumbnails from the
//    cache, as the entry form loads a record);
// 2. a reorder (a thumbnail dropped at another place), which must cost at
//    most 1.2x that load;
// 3. adding the 36 files through the batch, which must cost at most 1.3x
//    decoding the same files with QImageReader and saving them as JPEG at
//    the store's quality.
//
// Each figure is the median of several runs, with its reference measured in
// the same run.
//
// Usage: bench_imagelist [runs=5]

#include "cappsettings.h"
#include "cdatafile.h"
#include "celistwidget.h"
#include "cimagemanager.h"
#include "cstorage.h"
#include "noisyphotograph.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int Pictures = 36;
constexpr int Width = 4000;
constexpr int Height = 3000;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void line(const QString &what, double ms, const QString &reference, double referenceMs,
          double limit)
{
    const double ratio = ms / referenceMs;
    out() << what.leftJustified(22) << QString::number(ms, 'f', 1).rightJustified(9) << " ms   "
          << reference.leftJustified(30) << QString::number(referenceMs, 'f', 1).rightJustified(9)
          << " ms   ratio " << QString::number(ratio, 'f', 2)
          << (ratio <= limit ? "  (ok, limit " : "  (OVER limit ") << limit << ")\n";
    out().flush();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = qMax(3, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    TestSupport::KnHome home;
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    const QString imageFolder = home.filePath(QStringLiteral("db/coins/"));
    const QString sourceFolder = home.filePath(QStringLiteral("photos/"));
    QDir().mkpath(imageFolder);
    QDir().mkpath(sourceFolder);
    storage.getSettings()->setDocFolder(imageFolder);
    storage.getSettings()->setCacheFolder(home.filePath(QStringLiteral("cache/")));
    QDir().mkpath(storage.getSettings()->getCacheFolder());

    out() << "Writing " << Pictures << " noisy " << Width << " x " << Height << " photographs...\n";
    out().flush();
    QStringList files;
    for (int i = 0; i < Pictures; ++i) {
        const QString path = sourceFolder + QStringLiteral("photo%1.jpg").arg(i);
        TestSupport::noisyPhotograph(i, Width, Height).save(path, "JPG", 90);
        files.append(path);
    }
    const int quality = storage.getSettings()->imageFormats[0].quality;

    // The store's pictures for the record, added once.
    QList<idNameImg> references;
    {
        CImageManager editor(nullptr, nullptr, Pictures, &storage, &settings, nullptr, 1.0);
        editor.addFiles(files);
        references = editor.imageList;
    }

    QVector<double> load, reorder, add, reference;
    for (int run = 0; run < runs; ++run) {
        CImageManager editor(nullptr, nullptr, Pictures, &storage, &settings, nullptr, 1.0);
        editor.dataFile = &db;
        QElapsedTimer timer;
        timer.start();
        editor.clearAll();
        for (const idNameImg &entry : qAsConst(references))
            editor.addImage(entry);
        load.append(timer.nsecsElapsed() / 1e6);

        // A thumbnail dropped at another place, as the list's own drop does.
        CEListWidget *list = editor.thumbnailList();
        list->setCurrentRow(3);
        emit list->itemPressed(list->item(3));
        timer.restart();
        list->insertItem(30, list->item(3)->clone());
        delete new QObject(list);
        QCoreApplication::processEvents();
        reorder.append(timer.nsecsElapsed() / 1e6);
        if (editor.imageList.size() != Pictures)
            out() << "reorder lost a picture\n";

        CImageManager adder(nullptr, nullptr, Pictures, &storage, &settings, nullptr, 1.0);
        timer.restart();
        adder.addFiles(files);
        add.append(timer.nsecsElapsed() / 1e6);

        const QString target = home.filePath(QStringLiteral("reference.jpg"));
        timer.restart();
        for (const QString &path : qAsConst(files)) {
            QImageReader reader(path);
            const QImage image = reader.read();
            QImageWriter writer(target, "jpg");
            writer.setQuality(quality);
            writer.write(image);
        }
        reference.append(timer.nsecsElapsed() / 1e6);
        out() << "run " << run + 1 << " of " << runs << " done\n";
        out().flush();
    }
    out() << "\n"
          << Pictures << " pictures of " << Width << " x " << Height << ", median of " << runs
          << " runs\n";
    line(QStringLiteral("reorder"), median(reorder), QStringLiteral("load by reference"),
         median(load), 1.2);
    line(QStringLiteral("add through the batch"), median(add),
         QStringLiteral("QImageReader + JPEG save"), median(reference), 1.3);
    return 0;
}
