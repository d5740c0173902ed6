// Saving and opening a large collection through the database file, against
// SQLite reading the same rows.
//
// The realistic collection has a field of every type: texts, numbers, dates,
// categories, tags, a Formula reading two numbers, an Icon, Authors, a
// Location and a Time, with 1.5 picture references per item on a few hundred
// noisy photographs (JPEG) in the image folder. For each collection size the
// benchmark prints the median of several runs of:
// - save (to disk, synced);
// - open with a warm thumbnail cache (run in turn with SQLite's read of the
//   same rows, the median of the pairs' ratios printed), with a cold one, and
//   without an image store;
// - SQLite reading the same rows through its C API and through Qt's driver;
// - the formula-free plain collection (13 fields) without an image store,
//   against a bare decode of the same file (every text into a QString,
//   nothing else);
// - the first open of a fresh process (no image store), in turn with
//   SQLite's first read in a fresh process: the pages an open fills are all
//   new to its process there, as at the program's start;
// - the memory a process holds once it has opened the realistic collection
//   (and the open's background work has ended), and its peak, against the
//   file's size; held memory in all and without the pages of library code
//   (the script engine's among them) that the open was the first to run.
//
// With --distinct N every picture reference names a picture of its own, and
// the image folder holds N small pictures (at least one per reference), each
// with its own modification time: the open's cost in file look-ups shows.
// Cold opens start without the thumbnail cache and its index; the
// thumbnails are made afterwards, outside the timing. Between runs the
// background work of the last open ends and the disk settles.
//
// Usage: bench_dbfile [--runs N] [--sizes 10000,100000] [--million]
//        [--pictures N] [--distinct N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbstream.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"
#include "realisticsqlite.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThreadPool>
#include <QVariant>
#include <QtConcurrent>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include <unistd.h>

namespace {

using C = CDataFile;
using namespace RealisticCollection;

void writePictures(const CStorage &storage, int count, bool small)
{
    QDir().mkpath(storage.getNamebyID(1, true));
    QVector<int> ids;
    for (int id = 1; id <= count; ++id) {
        if (!QFileInfo::exists(storage.getNamebyID(id)))
            ids << id;
    }
    if (small) {
        // Many files: one small photograph's bytes, each file written on
        // its own and so with its own modification time.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TestSupport::noisyPhotograph(1, 160, 120).save(&buffer, "JPG", 88);
        QtConcurrent::blockingMap(ids, [&storage, &bytes](int id) {
            QFile file(storage.getNamebyID(id));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write picture %d", id);
        });
        return;
    }
    QtConcurrent::blockingMap(ids, [&storage](int id) {
        TestSupport::noisyPhotograph(id, 1024, 768).save(storage.getNamebyID(id), "JPG", 88);
    });
}

void removeFiles(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Processor time of the calling thread: steadier than the clock on a busy
// machine.
double threadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Median seconds of runs of job; prepare runs before each, untimed.
double timed(int runs, const std::function<void()> &job,
             const std::function<void()> &prepare = nullptr)
{
    QVector<double> times;
    for (int r = 0; r < runs; ++r) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        job();
        times << seconds(timer);
    }
    return median(times);
}

// Opens the file into a new database object (on the store when given).
std::unique_ptr<C> open(const QString &folder, const QString &path, CStorage *storage,
                        CAppSettings *settings, int expected)
{
    auto db = std::make_unique<C>(storage, settings, false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    QDataStream in(&file);
    const int result = db->load(in, folder, path, nullptr);
    if (result != 0 || db->doc.lines.size() != expected)
        qFatal("load failed: %d", result);
    return db;
}

// ---- Bare decode -------------------------------------------------------------

// The least a reader of the file can do: the header through QDataStream, then
// every record from memory with each text made into a QString that is kept
// (in texts), and nothing else. Returns the number of texts made.
qint64 bareDecode(const QString &path, QVector<QString> &kept)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    const uchar *bytes = file.map(0, size);
    if (!bytes)
        return -1;
    const QByteArray whole
        = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(size));
    QDataStream in(whole);
    in.setVersion(12);
    quint32 magicLength = 0;
    in >> magicLength;
    in.skipRawData(int(magicLength));
    qint32 version = 0, n = 0, fieldCount = 0;
    QString text;
    QImage icon;
    in >> version >> text >> text >> n >> text >> n >> n >> icon >> fieldCount;
    QStringList list;
    QList<QByteArray> cards;
    QMap<QString, QString> map;
    qint8 small = 0;
    QSize maxSize;
    bool flag = false;
    in >> list >> list >> cards >> map >> list >> n >> small >> text >> maxSize >> flag;
    QVector<qint32> types;
    for (int f = 0; f < fieldCount; ++f) {
        qint32 type = 0;
        QVector<QString> values;
        in >> type >> text >> text >> text >> values;
        for (int k = 0; k < 17; ++k) // lp to flags
            in >> n;
        in >> text >> map >> small;
        types << type;
    }
    qint32 forms = 0;
    in >> forms;
    for (int f = 0; f < forms; ++f) {
        QIcon formIcon;
        in >> text;
        DbStream::readIcon(in, formIcon);
    }
    qint32 records = 0;
    in >> records >> n;

    const uchar *p = bytes + in.device()->pos();
    const uchar *end = bytes + size;
    qint64 texts = 0;
    const auto int32 = [&p]() {
        const qint32 v = qFromBigEndian<qint32>(p);
        p += 4;
        return v;
    };
    kept.reserve(records * 16);
    const auto string = [&p, &texts, &kept]() {
        const quint32 length = qFromBigEndian<quint32>(p);
        p += 4;
        if (length == 0xFFFFFFFFu)
            return;
        QString s(int(length / 2), Qt::Uninitialized);
        qFromBigEndian<quint16>(p, length / 2, s.data());
        p += length;
        ++texts;
        kept.append(s);
    };
    for (qint32 r = 0; r <= records && p < end; ++r) {
        p += 9 + 8; // time and uid
        for (qint32 type : qAsConst(types)) {
            switch (type) {
            case C::TypeNumber:
                p += 8;
                break;
            case C::TypeString:
            case C::TypeText:
            case C::TypeCategory:
            case C::TypeFixedCategory:
                string();
                break;
            case C::TypeImageList:
                for (qint32 k = int32(); k > 0; --k) {
                    p += 4;
                    string();
                }
                break;
            case C::TypeTags:
                p += 4 * qMax(0, int32());
                break;
            case C::TypeAuthors:
                for (qint32 k = int32(); k > 0; --k)
                    string();
                break;
            case C::TypeIcon:
                p += 12;
                break;
            case C::TypeFormula:
                p += 8;
                string();
                string();
                p += 4;
                string();
                break;
            case C::TypeLocation:
                p += 16;
                break;
            case C::TypeNone:
                break;
            default:
                p += 4;
                break;
            }
        }
    }
    return texts;
}

// ---- SQLite ------------------------------------------------------------------

qint64 sqliteRead(const QString &path)
{
    return sqliteReadItems(path).size();
}

qint64 qtSqlRead(const QString &path)
{
    qint64 rows = 0;
    {
        QSqlDatabase sql
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        sql.setDatabaseName(path);
        if (!sql.open())
            qFatal("sqlite: %s", qPrintable(sql.lastError().text()));
        QSqlQuery select(sql);
        select.setForwardOnly(true);
        select.exec(QStringLiteral("SELECT * FROM items"));
        QVector<Item> read;
        while (select.next()) {
            Item item;
            item.title = select.value(1).toString();
            item.ident = select.value(2).toString();
            item.country = select.value(3).toString();
            item.date = select.value(4).toInt();
            item.series = select.value(5).toString();
            item.price = select.value(6).toDouble();
            item.value = select.value(7).toDouble();
            item.quantity = select.value(8).toInt();
            item.condition = select.value(9).toString();
            const QString topics = select.value(10).toString();
            for (const QStringRef &t : topics.splitRef(QLatin1Char(','), Qt::SkipEmptyParts))
                item.topics << t.toInt();
            item.rating = select.value(11).toInt();
            item.notes = select.value(12).toString();
            const QString images = select.value(13).toString();
            for (const QStringRef &p : images.splitRef(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int colon = p.indexOf(QLatin1Char(':'));
                item.images << idNameImg(p.left(colon).toInt(), p.mid(colon + 1).toString());
            }
            item.iconId = select.value(14).toInt();
            item.iconUid = select.value(15).toLongLong();
            item.twelve = select.value(16).toInt();
            const QString authors = select.value(17).toString();
            for (const QStringRef &a : authors.splitRef(QLatin1Char(';'), Qt::SkipEmptyParts))
                item.authors << a.toString();
            select.value(18).toString();
            item.latitude = select.value(19).toDouble();
            item.longitude = select.value(20).toDouble();
            item.time = select.value(21).toInt();
            read.append(item);
        }
        rows = read.size();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return rows;
}

// ---- Peak memory ---------------------------------------------------------------

// The background work an open starts (the thumbnail cache's check, the
// thumbnails it makes) ended and its reports delivered, as the program's
// event loop would.
void settle(CStorage &storage)
{
    storage.waitForThumbJobs();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Resident memory that no file backs: the heap, stacks and the script
// engine's own heap, but not the code of the libraries, which every process
// of the same libraries shares and the system can drop and read again.
qint64 privateKb()
{
    return statusKb("RssAnon:") + statusKb("RssShmem:");
}

// Child mode: opens the file, lets the open's background work end, and
// prints "<RSS before> <peak RSS> <RSS then> <private before> <private
// then>" in kB.
int peakChild(const QString &path, int expected, bool withStore)
{
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    const qint64 before = statusKb("VmRSS:");
    const qint64 privateBefore = privateKb();
    auto db = open(folder, path, withStore ? &storage : nullptr, &settings, expected);
    settle(storage);
    QTextStream(stdout) << before << ' ' << statusKb("VmHWM:") << ' ' << statusKb("VmRSS:") << ' '
                        << privateBefore << ' ' << privateKb() << '\n';
    return 0;
}

// Bytes a fresh process adds while it opens the collection: at the peak,
// and held once the open and its background work have ended, in all and
// without the pages of library code that the open first ran.
struct MemoryFigures
{
    qint64 peak = -1;
    qint64 held = -1;
    qint64 heldPrivate = -1;
};
MemoryFigures memoryBytes(const QString &path, int expected, bool withStore)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--peak"), path, QString::number(expected),
                  withStore ? QStringLiteral("store") : QStringLiteral("nostore") });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    MemoryFigures figures;
    figures.peak = (parts.value(1).toLongLong() - parts.value(0).toLongLong()) * 1024;
    figures.held = (parts.value(2).toLongLong() - parts.value(0).toLongLong()) * 1024;
    figures.heldPrivate = (parts.value(4).toLongLong() - parts.value(3).toLongLong()) * 1024;
    return figures;
}

// The median of each figure over runs fresh processes: what a child finds
// resident moves by a few hundred kilobytes from one process to the next.
MemoryFigures medianMemoryBytes(const QString &path, int expected, bool withStore, int runs)
{
    QVector<double> peaks;
    QVector<double> helds;
    QVector<double> privates;
    for (int r = 0; r < runs; ++r) {
        const MemoryFigures figures = memoryBytes(path, expected, withStore);
        if (figures.held < 0)
            return {};
        peaks << double(figures.peak);
        helds << double(figures.held);
        privates << double(figures.heldPrivate);
    }
    MemoryFigures figures;
    figures.peak = qint64(median(peaks));
    figures.held = qint64(median(helds));
    figures.heldPrivate = qint64(median(privates));
    return figures;
}

// The first open of a process, as the program's start makes it: nothing the
// open writes into has been used before, so every page it fills is new to
// the process (the opens above reuse what the last one freed). Against
// SQLite's read, also the first in a fresh process.
double firstOpenChild(const QString &path, int expected)
{
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    CAppSettings settings;
    QElapsedTimer timer;
    timer.start();
    auto db = open(folder, path, nullptr, &settings, expected);
    return seconds(timer);
}

double firstSqliteChild(const QString &path, int expected)
{
    QElapsedTimer timer;
    timer.start();
    if (sqliteRead(path) != expected)
        qFatal("sqlite read short");
    return seconds(timer);
}

// Seconds a fresh child process reports for what (--first-open or
// --first-sqlite) on path.
double freshProcessSeconds(const QString &what, const QString &path, int expected)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { what, path, QString::number(expected) });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("%s child failed", qPrintable(what));
    return child.readAllStandardOutput().trimmed().toDouble();
}

// ---- One collection size -------------------------------------------------------

struct Options
{
    int runs = 5;
    int pictures = 300;
    int distinct = 0; // pictures of the distinct-picture case; 0 for none
    int profileOpens = 0; // only warm opens, this many, for a profiler
    QString home; // kept folder instead of a temporary one
    QVector<int> sizes { 10000, 100000 };
};

// Saves the realistic collection once (kept under a kept home) and times
// warm opens with the image store, one after another, for a profiler to
// watch; nothing else runs.
void profileOpens(QTextStream &out, const QString &root, int count, const Options &options)
{
    const QString folder = root + QStringLiteral("/Docs/");
    const QString path = folder + QStringLiteral("Bench.skn");
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    const bool distinct = options.distinct > 0;
    if (!QFileInfo::exists(path)) {
        const QVector<Item> items = generate(count, options.pictures, distinct);
        C db(&storage, &settings, false);
        fillDatabase(db, items, true);
        for (int i = 0; i < db.doc.lines.size(); ++i)
            db.calcFormula(db.doc.lines.at(i), i);
        if (!db.saveToFile(path))
            qFatal("save failed");
        int references = 0;
        for (const Item &item : items)
            references += item.images.size();
        writePictures(storage, distinct ? qMax(options.distinct, references) : options.pictures,
                      distinct);
    }
    auto wait = [&storage] { settle(storage); };
    open(folder, path, &storage, &settings, count).reset();
    wait();
    std::unique_ptr<C> held;
    for (int r = 0; r < options.profileOpens; ++r) {
        held.reset();
        wait();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuSeconds();
        held = open(folder, path, &storage, &settings, count);
        out << "warm open " << seconds(timer) << " s, " << threadCpuSeconds() - cpuBefore
            << " s of the thread's processor time\n";
        out.flush();
    }
    held.reset();
    wait();
}

void benchSize(QTextStream &out, const QString &root, int count, const Options &options)
{
    const QString folder = root + QStringLiteral("/Docs/");
    const QString path = folder + QStringLiteral("Bench.skn");
    const QString plainPath = folder + QStringLiteral("Plain.skn");
    const QString sqlPath = folder + QStringLiteral("bench.sqlite");
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    const bool distinct = options.distinct > 0;
    const QVector<Item> items = generate(count, options.pictures, distinct);
    int references = 0;
    for (const Item &item : items)
        references += item.images.size();
    const int pictures = distinct ? qMax(options.distinct, references) : options.pictures;
    const int runs = options.runs;

    // Save.
    double saveTime = 0;
    {
        C db(&storage, &settings, false);
        fillDatabase(db, items, true);
        // Results as the program would save them.
        for (int i = 0; i < db.doc.lines.size(); ++i)
            db.calcFormula(db.doc.lines.at(i), i);
        saveTime = timed(runs, [&] {
            if (!db.saveToFile(path))
                qFatal("save failed");
        });
    }
    const double fileMb = QFileInfo(path).size() / (1024.0 * 1024.0);
    writePictures(storage, pictures, distinct);

    // The SQLite reference holds the same rows.
    sqliteWrite(sqlPath, items);
    const double sqlMb = QFileInfo(sqlPath).size() / (1024.0 * 1024.0);

    // Opens: warm cache, cold cache, no image store. The warm open alternates
    // with SQLite's read of the same rows, so that both see the same load on
    // a shared machine: the median of the pairs' ratios is the figure.
    auto wait = [&storage] { settle(storage); };
    open(folder, path, &storage, &settings, count).reset();
    wait();
    std::unique_ptr<C> held;
    QVector<double> warmTimes;
    QVector<double> pairedSql;
    QVector<double> warmRatios;
    for (int r = 0; r < runs; ++r) {
        held.reset();
        wait();
        ::sync();
        QElapsedTimer timer;
        timer.start();
        held = open(folder, path, &storage, &settings, count);
        const double openTime = seconds(timer);
        held.reset();
        wait();
        ::sync();
        timer.restart();
        if (sqliteRead(sqlPath) != count)
            qFatal("sqlite read short");
        const double readTime = seconds(timer);
        warmTimes << openTime;
        pairedSql << readTime;
        warmRatios << openTime / readTime;
    }
    const double warm = median(warmTimes);
    const double warmRatio = median(warmRatios);
    const QString cacheFolder = storage.getSettings()->getCacheFolder();
    const QString cacheIndex = cacheFolder.left(cacheFolder.size() - 1) + QStringLiteral(".index");
    const double cold = timed(
        runs, [&] { held = open(folder, path, &storage, &settings, count); },
        [&] {
            held.reset();
            // As the next open would at its start: the thumbnails the last
            // run queued are dropped, not waited for.
            storage.clearThumbImage();
            wait();
            removeFiles(cacheFolder);
            QFile::remove(cacheIndex);
            // The thumbnails the last run made and the files just removed
            // reach the disk before the next run, not during it.
            ::sync();
        });
    held.reset();
    wait();
    // Leave a warm cache behind for the next size.
    open(folder, path, &storage, &settings, count).reset();
    wait();
    const double bare = timed(
        runs, [&] { held = open(folder, path, nullptr, &settings, count); }, [&] { held.reset(); });
    held.reset();

    // SQLite reading the same rows.
    const double sqlC = timed(runs, [&] {
        if (sqliteRead(sqlPath) != count)
            qFatal("sqlite read short");
    });
    const double sqlQt = timed(runs, [&] {
        if (qtSqlRead(sqlPath) != count)
            qFatal("Qt sqlite read short");
    });

    // The formula-free plain collection against a bare decode.
    {
        C plain(nullptr, &settings, false);
        fillDatabase(plain, items, false);
        if (!plain.saveToFile(plainPath))
            qFatal("save failed");
    }
    const double plainMb = QFileInfo(plainPath).size() / (1024.0 * 1024.0);
    const double plainLoad = timed(
        runs, [&] { held = open(folder, plainPath, nullptr, &settings, count); },
        [&] { held.reset(); });
    held.reset();
    QVector<QString> texts;
    const double bareDecodeTime = timed(
        runs,
        [&] {
            if (bareDecode(plainPath, texts) <= 0)
                qFatal("bare decode failed");
        },
        [&] { texts = QVector<QString>(); });

    // First opens in fresh processes, in turn with SQLite's first read.
    QVector<double> firstOpens;
    QVector<double> firstReads;
    QVector<double> firstRatios;
    for (int r = 0; r < runs; ++r) {
        firstOpens << freshProcessSeconds(QStringLiteral("--first-open"), path, count);
        firstReads << freshProcessSeconds(QStringLiteral("--first-sqlite"), sqlPath, count);
        firstRatios << firstOpens.last() / firstReads.last();
    }

    // Memory of a process holding the collection.
    const qint64 fileBytes = QFileInfo(path).size();
    const MemoryFigures records = medianMemoryBytes(path, count, false, runs);
    const MemoryFigures store = medianMemoryBytes(path, count, true, runs);

    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    out << "\n== " << count << " items, " << references << " picture references to " << pictures
        << (distinct ? " distinct small pictures" : " shared photographs") << ": realistic file "
        << fileMb << " MB, plain file " << plainMb << " MB, SQLite file " << sqlMb
        << " MB; medians of " << runs << " runs; load " << benchLoadAverages() << "\n";
    out << "save (to disk, synced):            " << saveTime << " s, " << fileMb / saveTime
        << " MB/s\n";
    out << "open, warm thumbnail cache:        " << warm << " s, " << qRound(count / warm)
        << " items/s\n";
    out << "open, cold thumbnail cache:        " << cold << " s\n";
    out << "open, no image store:              " << bare << " s\n";
    out << "SQLite C API read of the same rows: " << sqlC << " s\n";
    out << "SQLite through Qt's driver:        " << sqlQt << " s\n";
    out << "  warm open / SQLite C API:        " << warmRatio
        << "x, median of pairs run in turn (target <= 1.3x); SQLite in the pairs "
        << median(pairedSql) << " s\n";
    out << "  cold open / SQLite C API:        " << cold / sqlC << "x (target <= 1.5x)\n";
    out << "  open without store / SQLite C:   " << bare / sqlC << "x\n";
    out << "  warm open / Qt driver:           " << warm / sqlQt << "x\n";
    out << "first open of a process, no store: " << median(firstOpens) << " s; SQLite's first read "
        << median(firstReads) << " s; " << median(firstRatios)
        << "x, median of pairs run in turn\n";
    out << "plain (formula-free) open:         " << plainLoad << " s\n";
    out << "bare decode of the plain file:     " << bareDecodeTime << " s\n";
    out << "  plain open / bare decode:        " << plainLoad / bareDecodeTime
        << "x (target <= 2x)\n";
    const auto memory = [&out, fileBytes](const char *what, const MemoryFigures &figures) {
        out << what << figures.held / (1024.0 * 1024.0) << " MB held = "
            << double(figures.held) / fileBytes << "x the file (target <= 2.5x); without library code "
            << figures.heldPrivate / (1024.0 * 1024.0)
            << " MB = " << double(figures.heldPrivate) / fileBytes << "x; peak "
            << figures.peak / (1024.0 * 1024.0) << " MB = " << double(figures.peak) / fileBytes
            << "x\n";
    };
    memory("memory, no image store:            ", records);
    memory("memory with the image store:       ", store);
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--peak"))
        return peakChild(args.value(2), args.value(3).toInt(),
                         args.value(4) == QLatin1String("store"));
    if (args.value(1) == QLatin1String("--first-open")
        || args.value(1) == QLatin1String("--first-sqlite")) {
        const double taken = args.value(1) == QLatin1String("--first-open")
            ? firstOpenChild(args.value(2), args.value(3).toInt())
            : firstSqliteChild(args.value(2), args.value(3).toInt());
        QTextStream(stdout) << QString::number(taken, 'g', 9) << '\n';
        return 0;
    }

    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("--runs") && i + 1 < args.size()) {
            options.runs = qMax(1, args.at(++i).toInt());
        } else if (arg == QLatin1String("--pictures") && i + 1 < args.size()) {
            options.pictures = qMax(1, args.at(++i).toInt());
        } else if (arg == QLatin1String("--sizes") && i + 1 < args.size()) {
            options.sizes.clear();
            for (const QString &size : args.at(++i).split(QLatin1Char(',')))
                options.sizes << qMax(1, size.toInt());
        } else if (arg == QLatin1String("--distinct") && i + 1 < args.size()) {
            options.distinct = qMax(1, args.at(++i).toInt());
        } else if (arg == QLatin1String("--profile-opens") && i + 1 < args.size()) {
            options.profileOpens = qMax(1, args.at(++i).toInt());
        } else if (arg == QLatin1String("--home") && i + 1 < args.size()) {
            options.home = args.at(++i);
        } else if (arg == QLatin1String("--million")) {
            options.sizes << 1000000;
        } else {
            QTextStream(stderr) << "usage: bench_dbfile [--runs N] [--sizes 10000,100000] "
                                   "[--million] [--pictures N] [--distinct N]\n";
            return 2;
        }
    }

    TestSupport::KnHome temporaryHome;
    QString root = temporaryHome.path();
    if (!options.home.isEmpty()) {
        root = QDir(options.home).absolutePath();
        QDir().mkpath(root);
        qputenv("KN_HOME", QFile::encodeName(root));
    }
    QTextStream out(stdout);
    if (options.profileOpens > 0) {
        for (int count : qAsConst(options.sizes))
            profileOpens(out, root + QStringLiteral("/n") + QString::number(count), count, options);
        return 0;
    }
    if (options.distinct > 0)
        out << "pictures: one per reference, at least " << options.distinct
            << " small noisy JPEG photographs of 160x120\n";
    else
        out << "pictures: " << options.pictures << " noisy JPEG photographs of 1024x768\n";
    for (int count : qAsConst(options.sizes))
        benchSize(out, root, count, options);
    return 0;
}
