// CSV export and import of a large collection.
//
// The collection has texts (with quotes, delimiters and line breaks),
// numbers, dates, categories, tags, ratings, a location and a time. For each
// size the benchmark prints the median of several runs, in rows per second:
// - the export of every item (UTF-8 and UTF-16), against writing the same
//   bytes already encoded (the disk alone);
// - the import into an empty database of the same fields (thumbnail pass
//   included), against tokenising the decoded file alone;
// - both against Python's csv module reading (csv.reader into a list) and
//   writing (csv.writer, every field quoted) the same file, run as a child
//   process in the same run (skipped when python3 is missing);
// - the import of one Number cell of 2 MB of digits;
// - the import's own peak memory over a file of short rows (2,000,000 by
//   default), beyond what the records it adds keep, against the file's size
//   (target <= 4x), beside what Python's csv.reader takes to hold the same
//   rows. Each is measured in a child process of its own.
//
// Usage: bench_csv [--runs N] [--sizes 10000,100000] [--memory-rows N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "csvcommands.h"
#include "csvformat.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

#include <malloc.h>

namespace {

using C = CDataFile;

const struct
{
    C::EntryTypes type;
    const char *id;
} kFields[] = {
    { C::TypeString, "title" },        { C::TypeNumber, "price" }, { C::TypeInteger, "count" },
    { C::TypeDate, "bought" },         { C::TypeText, "notes" },   { C::TypeCategory, "country" },
    { C::TypeFixedCategory, "grade" }, { C::TypeTags, "tags" },    { C::TypeRating, "rating" },
    { C::TypeLocation, "place" },      { C::TypeTime, "time" }
};

void addHeader(CDataFile &db)
{
    for (const auto &field : kFields) {
        C::sdtype def;
        def.type = field.type;
        def.id = QString::fromLatin1(field.id);
        def.title = def.id.toUpper();
        if (field.type == C::TypeTags || field.type == C::TypeFixedCategory)
            def.values << QStringLiteral("Mint") << QStringLiteral("Used")
                       << QStringLiteral("Fine; very") << QStringLiteral("Proof");
        db.doc.docHeader.append(def);
    }
    db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

void fill(CDataFile &db, int count)
{
    static const QString countries[]
        = { QStringLiteral("France"), QStringLiteral("Brasil, Rio"), QStringLiteral("Österreich") };
    for (int i = 0; i < count; ++i) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        r->setStringValue(0, QStringLiteral("Item \"%1\" of the set").arg(i), C::TypeString,
                          QString());
        r->setDoubleValue(1, i * 0.25 - 100, QString());
        r->setIntValue(2, i % 1000, C::TypeInteger, QString());
        r->setIntValue(3, ((1990 + i % 30) << 16) | ((1 + i % 12) << 8) | (1 + i % 28), C::TypeDate,
                       QString());
        r->setStringValue(4, QStringLiteral("First line; second, part\r\nSecond line %1").arg(i),
                          C::TypeText, QString());
        r->setStringValue(5, countries[i % 3], C::TypeCategory, QString());
        r->setStringValue(6, QStringLiteral("Mint"), C::TypeFixedCategory, QString());
        r->setListIntValue(7, { i % 4, (i + 2) % 4 }, QString());
        r->setIntValue(8, i % 6, C::TypeRating, QString());
        r->setSdtLocation(9, -33.86 + (i % 100), 151.21 - (i % 50), QString());
        r->setIntValue(10, ((i % 24) << 16) | ((i % 60) << 8), C::TypeTime, QString());
        if (!db.doc.lines.append(r))
            qFatal("the item list refused a change");
    }
}

double medianMs(int runs, const std::function<void()> &setup, const std::function<void()> &work)
{
    QVector<double> times;
    for (int run = 0; run < runs; ++run) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Python's csv module on the file: the median milliseconds of runs of
// reading it into a list of rows ("read") or writing those rows to another
// file ("write"); -1 when Python cannot be run.
double pythonCsvMs(const QString &path, int runs, const char *mode)
{
    static const char script[] = R"(
import csv, sys, time
path, runs, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def read():
    with open(path, newline='', encoding='utf-8') as f:
        return list(csv.reader(f))
rows = read() if mode == 'write' else None
times = []
for _ in range(runs):
    start = time.perf_counter()
    if mode == 'read':
        read()
    else:
        with open(path + '.py.csv', 'w', newline='', encoding='utf-8') as f:
            csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\r\n').writerows(rows)
    times.append(time.perf_counter() - start)
times.sort()
print(times[len(times) // 2] * 1000)
)";
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return -1;
    QProcess child;
    child.start(python,
                { QStringLiteral("-c"), QString::fromLatin1(script), path, QString::number(runs),
                  QString::fromLatin1(mode) });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

QString ratioText(double ours, double reference)
{
    return reference > 0 ? QString::number(ours / reference, 'f', 2) + QLatin1Char('x')
                         : QStringLiteral("n/a");
}

void benchSize(int size, int runs, QTextStream &out)
{
    TestSupport::KnHome home;
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    addHeader(db);
    fill(db, size);
    // Items from the file, no image store: only the CSV work is measured.
    db.storage = nullptr;
    SilentPrompts prompts;
    const QString path = home.filePath(QStringLiteral("bench.csv"));
    out << "items: " << size << "\n";

    double utf8ExportMs = 0;
    for (const QString &codec : { QStringLiteral("UTF-8"), QStringLiteral("UTF-16") }) {
        CsvCommands commands(&db, &prompts);
        const double exportMs = medianMs(
            runs, nullptr, [&] { commands.exportAll(path, codec, QLatin1Char(','), nullptr); });
        if (codec == QLatin1String("UTF-8"))
            utf8ExportMs = exportMs;
        const QByteArray bytes = TestSupport::readFile(path);
        const double diskMs = medianMs(runs, nullptr, [&] {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        });
        out << QStringLiteral("  export %1: %2 ms, %3 rows/s; writing the bytes alone %4 ms "
                              "(ratio %5)\n")
                   .arg(codec, 8)
                   .arg(exportMs, 0, 'f', 1)
                   .arg(qRound64(size / (exportMs / 1000)))
                   .arg(diskMs, 0, 'f', 1)
                   .arg(exportMs / diskMs, 0, 'f', 1);
    }

    CsvCommands writer(&db, &prompts);
    writer.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(','), nullptr);
    std::unique_ptr<CDataFile> target;
    const double importMs = medianMs(
        runs,
        [&] {
            target.reset();
            target = std::make_unique<CDataFile>(&storage, &settings, false);
            addHeader(*target);
        },
        [&] {
            CsvCommands commands(target.get(), &prompts);
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral("Auto"), nullptr);
        });
    const int added = target->doc.lines.size();
    target.reset();
    const QByteArray file = TestSupport::readFile(path);
    const double tokenizeMs = medianMs(runs, nullptr, [&] {
        CsvFormat::tokenize(CsvFormat::decode(file, QStringLiteral("UTF-8")), QLatin1Char(','));
    });
    out << QStringLiteral("  import   UTF-8: %1 ms, %2 rows/s (%3 added); decoding and "
                          "tokenising alone %4 ms (ratio %5)\n")
               .arg(importMs, 0, 'f', 1)
               .arg(qRound64(size / (importMs / 1000)))
               .arg(added)
               .arg(tokenizeMs, 0, 'f', 1)
               .arg(importMs / tokenizeMs, 0, 'f', 1);
    const double pythonReadMs = pythonCsvMs(path, runs, "read");
    const double pythonWriteMs = pythonCsvMs(path, runs, "write");
    out << QStringLiteral("  Python csv.reader %1 ms: import / reader %2 (target <= 1.5x)\n")
               .arg(pythonReadMs, 0, 'f', 1)
               .arg(ratioText(importMs, pythonReadMs));
    out << QStringLiteral("  Python csv.writer %1 ms: UTF-8 export / writer %2 (target <= 1.2x)\n")
               .arg(pythonWriteMs, 0, 'f', 1)
               .arg(ratioText(utf8ExportMs, pythonWriteMs));
    out.flush();
}

// One Number cell of 2 MB of digits (with a decimal comma, so that the
// C-locale reading refuses it and the foreign-form reading runs).
void benchLongNumber(int runs, QTextStream &out)
{
    TestSupport::KnHome home;
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    const QString path = home.filePath(QStringLiteral("number.csv"));
    TestSupport::writeFile(path, "\"price\"\r\n\"\"\r\n\"" + QByteArray(2 << 20, '7') + ",5\"\r\n");
    SilentPrompts prompts;
    std::unique_ptr<CDataFile> target;
    const double ms = medianMs(
        runs,
        [&] {
            target.reset();
            target = std::make_unique<CDataFile>(&storage, &settings, false);
            addHeader(*target);
        },
        [&] {
            CsvCommands commands(target.get(), &prompts);
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral("Auto"), nullptr);
        });
    out << QStringLiteral("2 MB number cell: imported in %1 ms (target < 1000 ms)\n")
               .arg(ms, 0, 'f', 1);
    out.flush();
}

// ---- The import's own memory --------------------------------------------------

// The fields of the short rows: a text and an integer.
void addShortHeader(CDataFile &db)
{
    for (const auto &field :
         { std::make_pair(C::TypeString, "title"), std::make_pair(C::TypeInteger, "count") }) {
        C::sdtype def;
        def.type = field.first;
        def.id = QString::fromLatin1(field.second);
        def.title = def.id.toUpper();
        db.doc.docHeader.append(def);
    }
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

void writeShortRows(const QString &path, int rows)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("\"title\",\"count\"\r\n\"TITLE\",\"COUNT\"\r\n");
    QByteArray block;
    for (int i = 0; i < rows; ++i) {
        block += "\"i" + QByteArray::number(i % 1000) + "\",\"" + QByteArray::number(i % 97)
            + "\"\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

// Child mode: imports the file into an empty database and prints, in kB,
// "<RSS before> <peak RSS> <RSS after>", the last with freed memory handed
// back, so that it is what the records keep.
int importPeakChild(const QString &path)
{
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile target(&storage, &settings, false);
    addShortHeader(target);
    SilentPrompts prompts;
    malloc_trim(0);
    const qint64 before = statusKb("VmRSS:");
    {
        CsvCommands commands(&target, &prompts);
        commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), nullptr);
    }
    malloc_trim(0);
    QTextStream(stdout) << before << ' ' << statusKb("VmHWM:") << ' ' << statusKb("VmRSS:") << ' '
                        << target.doc.lines.size() << '\n';
    return 0;
}

// Python's csv.reader holding the rows of the file: the kB it added at its
// peak; -1 when Python cannot be run.
qint64 pythonHoldKb(const QString &path)
{
    static const char script[] = R"(
import csv, resource, sys
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - base)
)";
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return -1;
    QProcess child;
    child.start(python, { QStringLiteral("-c"), QString::fromLatin1(script), path });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 kb = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? kb : -1;
}

void benchImportMemory(int rows, QTextStream &out)
{
    TestSupport::KnHome home;
    const QString path = home.filePath(QStringLiteral("short.csv"));
    writeShortRows(path, rows);
    const double fileMb = QFileInfo(path).size() / (1024.0 * 1024.0);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--import-peak"), path });
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        out << "import memory: the child failed\n";
        return;
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    const double before = parts.value(0).toLongLong() / 1024.0;
    const double peak = parts.value(1).toLongLong() / 1024.0;
    const double after = parts.value(2).toLongLong() / 1024.0;
    const double own = peak - after;
    const qint64 python = pythonHoldKb(path);
    out << QStringLiteral("import memory, %1 short rows (%2 added), file %3 MB: records keep "
                          "%4 MB; the import's own peak above them %5 MB = %6x the file "
                          "(target <= 4x); Python csv.reader holds the rows in %7; load %8\n")
               .arg(rows)
               .arg(QString::fromLatin1(parts.value(3)))
               .arg(fileMb, 0, 'f', 1)
               .arg(after - before, 0, 'f', 1)
               .arg(own, 0, 'f', 1)
               .arg(own / fileMb, 0, 'f', 2)
               .arg(python >= 0 ? QString::number(python / 1024.0, 'f', 1) + QStringLiteral(" MB")
                                : QStringLiteral("n/a"))
               .arg(benchLoadAverages());
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--import-peak") == 0)
        return importPeakChild(QString::fromLocal8Bit(argv[2]));
    int memoryRows = 2000000;
    int runs = 5;
    QList<int> sizes { 10000, 100000 };
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs")) {
            runs = qMax(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : args.at(i + 1).split(QLatin1Char(',')))
                sizes.append(size.toInt());
        } else if (args.at(i) == QLatin1String("--memory-rows")) {
            memoryRows = args.at(i + 1).toInt();
        }
    }
    QTextStream out(stdout);
    out << "CSV transfer, median of " << runs << " runs\n";
    for (const int size : qAsConst(sizes))
        benchSize(size, runs, out);
    benchLongNumber(runs, out);
    if (memoryRows > 0)
        benchImportMemory(memoryRows, out);
    return 0;
}
