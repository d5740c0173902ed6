// Imports generated pictures into an image store and builds their
// thumbnails on the thread pool, printing pictures per second for each step.
//
// Usage: bench_images [count]   (default 1000 pictures of 1600 x 1200)

#include "cstorage.h"
#include "cthumbicontasks.h"
#include "knpaths.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPainter>
#include <QTextStream>

namespace {

QImage generatePicture(int index)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 180, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 91) % 360, 120, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(QPoint((index * 53 + i * 131) % 1600, (index * 29 + i * 97) % 1200),
                            40 + i * 10, 30 + i * 8);
    // Each picture differs, as in a real collection.
    painter.fillRect(QRect(index % 1500, (index * 7) % 1100, 100, 100), Qt::black);
    return image;
}

double perSecond(int count, qint64 ms)
{
    return ms > 0 ? count * 1000.0 / ms : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // One debug line per registered record would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 1000;

    TestSupport::KnHome home;
    if (!home.isValid())
        return 1;
    const QString sources = home.filePath(QStringLiteral("sources/"));
    const QString images = home.filePath(QStringLiteral("Bench/"));
    QDir().mkpath(sources);
    QDir().mkpath(images);

    QTextStream out(stdout);
    out << "generating " << count << " pictures of 1600x1200..." << Qt::endl;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = sources + QStringLiteral("p%1.jpg").arg(i);
        generatePicture(i).save(path, "JPG", 90);
        files.append(path);
    }

    CStorageSettings settings;
    settings.setDocFolder(images);
    settings.setCacheFolder(CStorage::thumbCacheFolder(
        KnPaths::dataFolder(), QStringLiteral("b3nch"), QStringLiteral("Bench")));
    QDir().mkpath(settings.getCacheFolder());
    CStorage store(nullptr, settings);

    QElapsedTimer timer;
    timer.start();
    QList<idNameImg> refs;
    for (const QString &file : qAsConst(files))
        refs.append(store.addImage(file));
    const qint64 importMs = timer.elapsed();

    timer.restart();
    {
        CThumbIconTasks tasks(&store);
        for (int i = 0; i < refs.size(); ++i) {
            LoadThumbIconArgs args;
            args.thumbId = i;
            args.vals = { refs.at(i) };
            args.imageSource = i;
            tasks.start(args);
        }
        tasks.waitForDone();
    }
    const qint64 thumbMs = timer.elapsed();

    int failed = 0;
    for (const idNameImg &ref : qAsConst(refs))
        failed += ref.id < 0 ? 1 : 0;
    out << "import:     " << count << " pictures in " << importMs << " ms, "
        << perSecond(count, importMs) << " pictures/s" << Qt::endl;
    out << "thumbnails: " << count << " pictures in " << thumbMs << " ms, "
        << perSecond(count, thumbMs) << " pictures/s (" << CThumbIconTasks::DefaultMaxInFlight
        << " tasks in flight)" << Qt::endl;
    out << "total:      " << perSecond(count, importMs + thumbMs) << " pictures/s" << Qt::endl;
    if (failed > 0)
        out << "failed imports: " << failed << Qt::endl;
    return failed > 0 ? 1 : 0;
}
