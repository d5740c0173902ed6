// Progress boxes of long work on the GUI thread.
//
// 1. A long loop that reports each of 100,000 items to the progress dialog
//    with setValueWait, as the database and import loops do: the median of
//    several runs and its ratio to a reference run that only sets the value
//    (no event processing at all).
// 2. How long the window does not answer while a box is shown, for the CSV
//    export and import of 100,000 rows (the import's thumbnail pass
//    included): a 1 ms timer on the GUI thread notes when it runs, and the
//    longest gap between two runs while a box is up is the longest stall;
//    also the time from the start of the command to its box coming up. The
//    reference of each pair is the same timer over an idle event loop as
//    long as the work, which shows what the machine itself adds.
// 3. The CSV import of rows naming pictures (2.25 a row on average, two
//    thirds of them missing, the rest small JPEG files beside the file),
//    against the same import with the picture column empty plus a plain
//    loop that copies the pictures that exist: the ratio of the medians of
//    alternating pairs, and the longest stall with a box up.
//
// 4. The same longest stall for the CSV export of 100,000 rows whose first
//    2 % carry a picture each, copied beside the file: once with the copies
//    as the disk makes them, once with each copy taking N ms more, as on a
//    slow disk that syncs each small file.
//
// Usage: bench_progress [--runs N] [--rows N] [--copy-delay-ms N]
//                       [--picture-rows N] [--picture-runs N] [--pictures-only]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "csvcommands.h"
#include "progressdialogsink.h"
#include "testsupport.h"
#include "userprompts.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 5;

double runOnce(bool wait)
{
    CProgressDialog dialog(QStringLiteral("Saving database..."), QString(), 0, kItems);
    dialog.calcDecimalSpaces(kItems);
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= kItems; ++i) {
        if (wait)
            dialog.setValueWait(i);
        else
            dialog.setValue(double(i));
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    dialog.close();
    return ms;
}

using C = CDataFile;

// Notes the longest time the GUI thread did not run its timers while a box
// was up.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
        m_clock.start();
    }
    void start()
    {
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
        m_active = true;
        m_timer.start();
    }
    void stop()
    {
        beat();
        m_active = false;
        m_timer.stop();
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    void beat()
    {
        if (!m_active)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    bool m_active = false;
};

// The real box, measured: the meter runs while a box is up, and the time
// from the command's start to its first box is kept.
class MeasuredSink : public ProgressSink
{
public:
    MeasuredSink(QWidget *window, StallMeter *meter)
        : m_box(window)
        , m_meter(meter)
    {
    }
    void startCommand()
    {
        m_command.start();
        m_firstBoxMs = -1;
    }
    void begin(const QString &label, int minimum, int maximum) override
    {
        if (m_firstBoxMs < 0)
            m_firstBoxMs = m_command.nsecsElapsed() / 1e6;
        m_label = label;
        m_box.begin(label, minimum, maximum);
        m_meter->start();
    }
    void setLabelText(const QString &label) override { m_box.setLabelText(label); }
    void setValue(double value) override { m_box.setValue(value); }
    void hideCancelButton() override { m_box.hideCancelButton(); }
    bool wasCanceled() const override { return m_box.wasCanceled(); }
    void end() override
    {
        m_meter->stop();
        m_longest = qMax(m_longest, m_meter->longestMs());
        m_perBox[m_label] = qMax(m_perBox.value(m_label), m_meter->longestMs());
        m_box.end();
    }
    double firstBoxMs() const { return m_firstBoxMs; }
    // The longest stall over the boxes since the last call.
    double takeLongest()
    {
        const double longest = m_longest;
        m_longest = 0;
        return longest;
    }

    // The longest stall of each box by its label, over every run.
    QMap<QString, double> perBox() const { return m_perBox; }

private:
    ProgressDialogSink m_box;
    QString m_label;
    QMap<QString, double> m_perBox;
    StallMeter *m_meter;
    QElapsedTimer m_command;
    double m_firstBoxMs = -1;
    double m_longest = 0;
};

void addHeader(CDataFile &db)
{
    const struct
    {
        C::EntryTypes type;
        const char *id;
    } fields[] = { { C::TypeString, "title" },     { C::TypeNumber, "price" },
                   { C::TypeDate, "bought" },      { C::TypeText, "notes" },
                   { C::TypeCategory, "country" }, { C::TypeImageList, "pictures" } };
    for (const auto &field : fields) {
        C::sdtype def;
        def.type = field.type;
        def.id = QString::fromLatin1(field.id);
        def.title = def.id.toUpper();
        db.doc.docHeader.append(def);
    }
    db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

void fill(CDataFile &db, int count)
{
    for (int i = 0; i < count; ++i) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        r->setStringValue(0, QStringLiteral("Item \"%1\" of the set").arg(i), C::TypeString,
                          QString());
        r->setDoubleValue(1, i * 0.25 - 100, QString());
        r->setIntValue(2, ((1990 + i % 30) << 16) | ((1 + i % 12) << 8) | (1 + i % 28), C::TypeDate,
                       QString());
        r->setStringValue(3, QStringLiteral("First line; second, part\r\nSecond line %1").arg(i),
                          C::TypeText, QString());
        r->setStringValue(4, QStringLiteral("Country %1").arg(i % 40), C::TypeCategory, QString());
        db.doc.lines.append(r);
    }
}

// Runs an idle event loop for ms with the meter on: the reference stall.
double idleStallMs(StallMeter *meter, double ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(1, int(ms)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    meter->start();
    loop.exec();
    meter->stop();
    return meter->longestMs();
}

void benchStalls(int rows, int runs, QTextStream &out)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    StallMeter meter;
    MeasuredSink sink(&window, &meter);
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile source(&storage, &settings, false);
    addHeader(source);
    fill(source, rows);
    source.storage = nullptr;
    SilentPrompts prompts;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("rows.csv"));

    QVector<double> exportStall, exportFirst, exportRef, importStall, importFirst, importRef;
    for (int run = 0; run < runs; ++run) {
        CsvCommands writer(&source, &prompts);
        sink.startCommand();
        QElapsedTimer took;
        took.start();
        writer.exportAll(file, QStringLiteral("UTF-8"), QLatin1Char(','), &sink);
        double ms = took.nsecsElapsed() / 1e6;
        exportStall << sink.takeLongest();
        exportFirst << sink.firstBoxMs();
        exportRef << idleStallMs(&meter, ms);

        CDataFile target(&storage, &settings, false);
        addHeader(target);
        CsvCommands reader(&target, &prompts);
        sink.startCommand();
        took.restart();
        reader.importFile(file, QStringLiteral("UTF-8"), QStringLiteral("Auto"), &sink);
        ms = took.nsecsElapsed() / 1e6;
        importStall << sink.takeLongest();
        importFirst << sink.firstBoxMs();
        importRef << idleStallMs(&meter, ms);
        if (target.doc.lines.size() != rows)
            out << "  (import added " << target.doc.lines.size() << " of " << rows << ")\n";
    }
    const auto line = [&out](const char *what, const QVector<double> &stall,
                             const QVector<double> &first, const QVector<double> &reference) {
        out << QStringLiteral("%1: longest stall with the box up %2 ms (idle reference %3 ms); "
                              "box up %4 ms after the start\n")
                   .arg(QLatin1String(what))
                   .arg(median(stall), 0, 'f', 1)
                   .arg(median(reference), 0, 'f', 1)
                   .arg(median(first), 0, 'f', 1);
    };
    out << "CSV, " << rows << " rows, median of " << runs << " alternating pairs\n";
    line("  export", exportStall, exportFirst, exportRef);
    line("  import", importStall, importFirst, importRef);
    const QMap<QString, double> boxes = sink.perBox();
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        out << QStringLiteral("  box \"%1\": longest stall over the runs %2 ms\n")
                   .arg(it.key())
                   .arg(it.value(), 0, 'f', 1);
}

void addPictureHeader(CDataFile &db)
{
    C::sdtype title;
    title.type = C::TypeString;
    title.id = QStringLiteral("title");
    C::sdtype pictures;
    pictures.type = C::TypeImageList;
    pictures.id = QStringLiteral("pictures");
    db.doc.docHeader << title << pictures;
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

void emptyFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

int picturesOf(const CDataFile &db)
{
    int count = 0;
    for (C::slinedata *record : db.doc.lines)
        count += record->getListIdNameImgSize(1, QString());
    return count;
}

void benchPictures(int rows, int runs, QTextStream &out)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    StallMeter meter;
    MeasuredSink sink(&window, &meter);
    CAppSettings settings;
    SilentPrompts prompts;
    QTemporaryDir folder;
    const QString csvFolder = folder.filePath(QStringLiteral("csv/"));
    const QString images = folder.filePath(QStringLiteral("db/images/"));
    const QString cache = folder.filePath(QStringLiteral("db/cache/"));
    const QString copies = folder.filePath(QStringLiteral("copies/"));
    QDir().mkpath(csvFolder + QStringLiteral("pics"));
    CStorageSettings storageSettings;
    storageSettings.setDocFolder(images);
    storageSettings.setCacheFolder(cache);
    CStorage storage(nullptr, storageSettings);

    QImage image(48, 36, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, (x + y) * 3));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
    }
    const QByteArray head = "\"title\",\"pictures\"\r\n\"\",\"\"\r\n";
    QByteArray withPictures = head;
    QByteArray withoutPictures = head;
    QStringList present;
    int picture = 0;
    for (int row = 0; row < rows; ++row) {
        const QByteArray title = "\"item " + QByteArray::number(row) + "\",\"";
        QByteArray cell;
        for (int k = row % 4 == 0 ? 3 : 2; k > 0; --k, ++picture) {
            const QString name = QStringLiteral("pics/p%1.jpg").arg(picture);
            cell += name.toUtf8() + (k > 1 ? "\n" : "");
            if (picture % 3 == 0) {
                QFile file(csvFolder + name);
                if (file.open(QIODevice::WriteOnly))
                    file.write(jpeg);
                present << csvFolder + name;
            }
        }
        withPictures += title + cell + "\"\r\n";
        withoutPictures += title + "\"\r\n";
    }
    const QString picturesFile = csvFolder + QStringLiteral("pictures.csv");
    const QString plainFile = csvFolder + QStringLiteral("plain.csv");
    for (const auto &file :
         { qMakePair(picturesFile, withPictures), qMakePair(plainFile, withoutPictures) }) {
        QFile csv(file.first);
        if (csv.open(QIODevice::WriteOnly))
            csv.write(file.second);
    }

    const auto freshStore = [&] {
        emptyFolder(images);
        emptyFolder(cache);
        emptyFolder(copies);
        storage.Clear();
        storage.clearThumbImage();
    };
    QVector<double> importMs, referenceMs, ratios, importStall, referenceStall;
    for (int run = 0; run < runs; ++run) {
        freshStore();
        {
            CDataFile target(&storage, &settings, false);
            addPictureHeader(target);
            CsvCommands reader(&target, &prompts);
            sink.startCommand();
            QElapsedTimer took;
            took.start();
            reader.importFile(picturesFile, QStringLiteral("UTF-8"), QStringLiteral(","), &sink);
            importMs << took.nsecsElapsed() / 1e6;
            importStall << sink.takeLongest();
            if (target.doc.lines.size() != rows || picturesOf(target) != present.size())
                out << "  (import added " << target.doc.lines.size() << " rows and "
                    << picturesOf(target) << " pictures of " << present.size() << ")\n";
        }
        freshStore();
        {
            CDataFile target(&storage, &settings, false);
            addPictureHeader(target);
            CsvCommands reader(&target, &prompts);
            sink.startCommand();
            QElapsedTimer took;
            took.start();
            reader.importFile(plainFile, QStringLiteral("UTF-8"), QStringLiteral(","), &sink);
            int id = 1;
            for (const QString &source : qAsConst(present))
                QFile::copy(source,
                            copies
                                + QStringLiteral("img%1.jpg").arg(id++, 8, 16, QLatin1Char('0')));
            referenceMs << took.nsecsElapsed() / 1e6;
            referenceStall << sink.takeLongest();
        }
        ratios << importMs.last() / qMax(1e-3, referenceMs.last());
    }
    freshStore();
    out << "CSV import of " << rows << " rows naming " << picture << " pictures (" << present.size()
        << " present), median of " << runs << " alternating pairs\n";
    out << QStringLiteral("  import: %1 ms, longest stall with a box up %2 ms\n")
               .arg(median(importMs), 0, 'f', 1)
               .arg(median(importStall), 0, 'f', 1);
    out << QStringLiteral("  reference (picture column empty, then the present pictures "
                          "copied): %1 ms, longest stall %2 ms\n")
               .arg(median(referenceMs), 0, 'f', 1)
               .arg(median(referenceStall), 0, 'f', 1);
    out << QStringLiteral("  ratio: %1 (median of the pairs' ratios %2)\n")
               .arg(median(importMs) / qMax(1e-3, median(referenceMs)), 0, 'f', 2)
               .arg(median(ratios), 0, 'f', 2);
    const QMap<QString, double> boxes = sink.perBox();
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        out << QStringLiteral("  box \"%1\": longest stall over the runs %2 ms\n")
                   .arg(it.key())
                   .arg(it.value(), 0, 'f', 1);
}

// The first share of the rows gets a picture of its own in the image store.
void addPictures(CDataFile &db, CStorage &storage, const QString &folder, double share)
{
    const int pictured = int(db.doc.lines.size() * share);
    QImage image(64, 48, QImage::Format_RGB32);
    for (int i = 0; i < pictured; ++i) {
        image.fill(qRgb(i % 256, (i / 256) % 256, 128));
        const QString source = folder + QStringLiteral("/p%1.png").arg(i);
        if (!image.save(source))
            qFatal("picture not written");
        const idNameImg added = storage.addImage(source);
        if (added.id < 0)
            qFatal("picture not stored");
        db.doc.lines.at(i)->setListIdNameImg(5, { idNameImg(added.id, QStringLiteral("p")) },
                                             QString());
    }
}

void benchPictureExport(int rows, int runs, int delayMs, QTextStream &out)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    StallMeter meter;
    MeasuredSink sink(&window, &meter);
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile source(&storage, &settings, false);
    addHeader(source);
    fill(source, rows);
    QTemporaryDir folder;
    const QString dbPath = folder.filePath(QStringLiteral("db/items.skn"));
    QDir().mkpath(folder.filePath(QStringLiteral("db")));
    QDir().mkpath(folder.filePath(QStringLiteral("src")));
    if (!source.saveToFile(dbPath, false, true))
        qFatal("database not written");
    source.setCFilePath(QFileInfo(dbPath).absolutePath());
    source.setCFileName(QFileInfo(dbPath).fileName());
    addPictures(source, storage, folder.filePath(QStringLiteral("src")), 0.02);
    SilentPrompts prompts;

    const auto exportOnce = [&](int delay, int run, double *took) {
        const QString target = folder.filePath(QStringLiteral("out%1-%2").arg(delay).arg(run));
        QDir().mkpath(target);
        CsvCommands writer(&source, &prompts);
        if (delay > 0) {
            writer.setPictureCopy([delay](const QString &from, const QString &to) {
                const bool copied = CsvCommands::copyPicture(from, to);
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                return copied;
            });
        }
        sink.startCommand();
        QElapsedTimer timer;
        timer.start();
        writer.exportAll(target + QStringLiteral("/rows.csv"), QStringLiteral("UTF-8"),
                         QLatin1Char(','), &sink);
        *took = timer.nsecsElapsed() / 1e6;
        return sink.takeLongest();
    };
    out << "CSV export, " << rows << " rows, the first 2 % with a picture each, median of "
        << runs << " alternating pairs\n";
    for (const int delay : { 0, delayMs }) {
        QVector<double> stall, reference, total;
        for (int run = 0; run < runs; ++run) {
            double took = 0;
            stall << exportOnce(delay, run, &took);
            total << took;
            reference << idleStallMs(&meter, took);
        }
        out << QStringLiteral("  %1: longest stall with the box up %2 ms (idle reference %3 ms); "
                              "export %4 ms\n")
                   .arg(delay > 0 ? QStringLiteral("each copy %1 ms slower").arg(delay)
                                  : QStringLiteral("copies as the disk makes them"))
                   .arg(median(stall), 0, 'f', 1)
                   .arg(median(reference), 0, 'f', 1)
                   .arg(median(total), 0, 'f', 1);
        out.flush();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int csvRuns = benchOption(args, QStringLiteral("--runs"), 3);
    const int csvRows = benchOption(args, QStringLiteral("--rows"), 100000);
    out << "load average: " << benchLoadAverages() << "\n";
    if (args.contains(QStringLiteral("--pictures-only"))) {
        benchPictures(benchOption(args, QStringLiteral("--picture-rows"), 100000),
                      benchOption(args, QStringLiteral("--picture-runs"), 3), out);
        out << "load average: " << benchLoadAverages() << "\n";
        return 0;
    }

    runOnce(true); // warm-up
    QVector<double> waited, reference;
    for (int run = 0; run < kRuns; ++run) {
        waited << runOnce(true);
        reference << runOnce(false);
    }
    const double w = median(waited);
    const double r = median(reference);
    out << "setValueWait once per item, " << kItems << " items: median "
        << QString::number(w, 'f', 1) << " ms over " << kRuns << " runs\n";
    out << "reference, setValue only: median " << QString::number(r, 'f', 1) << " ms\n";
    out << "ratio: " << QString::number(r > 0 ? w / r : 0.0, 'f', 2) << "\n";
    out.flush();
    benchStalls(csvRows, csvRuns, out);
    benchPictureExport(csvRows, csvRuns, benchOption(args, QStringLiteral("--copy-delay-ms"), 5),
                       out);
    out.flush();
    benchPictures(benchOption(args, QStringLiteral("--picture-rows"), 100000),
                  benchOption(args, QStringLiteral("--picture-runs"), 3), out);
    out << "load average: " << benchLoadAverages() << "\n";
    return 0;
}
