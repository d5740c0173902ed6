// Items from dropped pictures: the whole command (one item per file, the
// pictures stored, the thumbnails made on the pool in batches, the progress
// box) against the same work done directly in the same run: each file
// through CStorage::addImage, then every thumbnail on the pool. Both are
// timed per run; the medians and their ratio are printed.
//
// The pictures are noisy photographs of about 3000 x 2000 pixels written as
// JPEG files once before the runs (a few distinct pictures, each written
// under many names).
//
// Usage: bench_itemsfromimages [--runs 3] [--files 1000] [--width 3000]
//        [--height 2000]   (offscreen unless QT_QPA_PLATFORM is set)

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cthumbicontasks.h"
#include "itemsfromimages.h"
#include "knpaths.h"
#include "noisyphotograph.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>

namespace {

using DF = CDataFile;

// The number after name on the command line, or fallback.
int option(const QStringList &args, const char *name, int fallback)
{
    const int at = args.indexOf(QString::fromLatin1(name));
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

void removeFiles(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        QFile::remove(folder + name);
}

// A database with a title, an icon and an Image List field, its store
// pointed at a folder of its own.
void setUpDatabase(DF &db, const QString &folder)
{
    const struct
    {
        DF::EntryTypes type;
        const char *id;
    } fields[] = { { DF::TypeString, "title" },
                   { DF::TypeIcon, "thumb" },
                   { DF::TypeImageList, "images" } };
    for (const auto &f : fields) {
        DF::sdtype def;
        def.type = f.type;
        def.id = QString::fromLatin1(f.id);
        def.title = def.id;
        def.listed = 1;
        db.doc.docHeader.append(def);
    }
    db.construcDataLine(db.doc.defLine);
    db.setCFilePath(folder);
    db.setCFileName(QStringLiteral("bench.skn"));
    db.genLocalData();
    QDir().mkpath(folder);
    if (!db.saveToFile(folder + QStringLiteral("/bench.skn")))
        qFatal("cannot write the benchmark database");
}

// Forgets the items, the stored pictures and the thumbnails of a run.
void reset(DF &db, CStorage &store)
{
    for (DF::slinedata *record : db.doc.lines) {
        DF::freeDataLine(record);
        delete record;
    }
    if (!db.doc.lines.clear())
        qFatal("the item list refused a change");
    store.clearThumbImage();
    removeFiles(store.getSettings()->getDocFolder());
    removeFiles(store.getSettings()->getCacheFolder());
    store.setLastID(1);
}

QStringList writePictures(const QString &folder, int files, int width, int height)
{
    QDir().mkpath(folder);
    // A few distinct photographs, encoded once, under many names.
    const int distinct = qMin(files, 16);
    QVector<QByteArray> encoded(distinct);
    QThreadPool pool;
    for (int i = 0; i < distinct; ++i) {
        pool.start(QRunnable::create([&encoded, i, width, height] {
            QBuffer buffer(&encoded[i]);
            buffer.open(QIODevice::WriteOnly);
            TestSupport::noisyPhotograph(i, width, height).save(&buffer, "JPG", 90);
        }));
    }
    pool.waitForDone();
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path
            = folder + QStringLiteral("photo %1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!TestSupport::writeFile(path, encoded.at(i % distinct)))
            qFatal("cannot write a picture");
        paths << path;
    }
    return paths;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = qMax(1, option(args, "--runs", 3));
    const int files = qMax(1, option(args, "--files", 1000));
    const int width = qMax(16, option(args, "--width", 3000));
    const int height = qMax(16, option(args, "--height", 2000));
    QTextStream out(stdout);

    CAppSettings settings;
    out << "writing " << files << " noisy photographs of " << width << "x" << height << "..."
        << Qt::endl;
    const QStringList paths
        = writePictures(home.filePath(QStringLiteral("in/")), files, width, height);
    out << "  file size " << QFileInfo(paths.first()).size() / 1024 << " KB" << Qt::endl;

    CStorageSettings storeSettings;
    CStorage store(nullptr, storeSettings);
    DF db(&store, &settings, false);
    setUpDatabase(db, home.filePath(QStringLiteral("db")));
    QDir().mkpath(store.getSettings()->getCacheFolder());
    ItemsFromImages command(&db, &store, &settings, nullptr);

    QVector<double> commandMs, directMs;
    for (int run = 0; run < runs; ++run) {
        reset(db, store);
        QElapsedTimer timer;
        timer.start();
        const int made = command.run(paths);
        commandMs << timer.nsecsElapsed() / 1e6;
        if (made != files || !command.refusedFiles().isEmpty())
            qFatal("the command did not make every item");

        reset(db, store);
        timer.restart();
        QVector<idNameImg> stored;
        stored.reserve(files);
        for (const QString &path : paths)
            stored << store.addImage(path);
        {
            CThumbIconTasks tasks(&store, files);
            for (int i = 0; i < files; ++i) {
                LoadThumbIconArgs thumb;
                thumb.thumbId = i;
                thumb.vals = { stored.at(i) };
                tasks.start(thumb);
            }
            tasks.waitForDone();
        }
        directMs << timer.nsecsElapsed() / 1e6;
        out << "run " << run + 1 << ": command " << commandMs.last() << " ms, direct "
            << directMs.last() << " ms" << Qt::endl;
    }
    reset(db, store);

    const double commandMedian = median(commandMs);
    const double directMedian = median(directMs);
    out << "items from " << files << " pictures (median of " << runs << " runs, "
        << QThreadPool::globalInstance()->maxThreadCount() << " pool threads):" << Qt::endl;
    out << "  whole command:                         " << commandMedian << " ms" << Qt::endl;
    out << "  direct addImage + thumbnails on pool:  " << directMedian << " ms" << Qt::endl;
    out << "  ratio command / direct: " << (directMedian > 0 ? commandMedian / directMedian : 0)
        << " (target at most 1.3)" << Qt::endl;
    return 0;
}
