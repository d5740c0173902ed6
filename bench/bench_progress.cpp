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
//    thirds of them missing, the rest 480x360 JPEG files beside the file)
//    through the workspace's import command in the program's main window,
//    every pass and the thumbnails included, against a plain program doing
//    the same durable work: the same rows with the picture column empty,
//    through the same command, plus a plain loop on one thread that copies
//    the present pictures, makes their thumbnails and syncs it all once.
//    The medians of alternating pairs and their ratio, and the longest stall
//    with a box up. The files lie in the temporary folder: run it with
//    TMPDIR on the disk to measure (the cost of a small file's write and
//    sync there is printed first).
//
// 4. The same longest stall for the CSV export of 100,000 rows whose first
//    2 % carry a picture each, copied beside the file: once with the copies
//    as the disk makes them, once with each copy taking N ms more, as on a
//    slow disk that syncs each small file.
//
// Usage: bench_progress [--runs N] [--rows N] [--copy-delay-ms N]
//                       [--picture-rows N] [--picture-runs N] [--pictures-only]

#include "aweasomeaction.h"
#include "benchstats.h"
#include "cappsettings.h"
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"
#include "cdatafile.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "csvcommands.h"
#include "ctab.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "progressdialogsink.h"
#include "safefile.h"
#include "shellinstall.h"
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
#include <QImageReader>
#include <QMap>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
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

// Notes the longest time the GUI thread did not run its timers while it
// runs, and the longest of those that began or ended with a progress box on
// screen.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { beat(); });
        m_clock.start();
        qApp->installEventFilter(this);
    }
    void start()
    {
        m_longest = m_longestBoxed = 0;
        m_last = m_clock.nsecsElapsed();
        m_boxedAtLast = boxUp();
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
    double longestBoxedMs() const { return m_longestBoxed / 1e6; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
            && qobject_cast<CProgressDialog *>(object))
            beat();
        return false;
    }

private:
    static bool boxUp()
    {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (qobject_cast<CProgressDialog *>(widget) && widget->isVisible())
                return true;
        }
        return false;
    }
    void beat()
    {
        if (!m_active)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        const bool boxed = boxUp();
        m_longest = qMax(m_longest, now - m_last);
        if (boxed || m_boxedAtLast)
            m_longestBoxed = qMax(m_longestBoxed, now - m_last);
        m_last = now;
        m_boxedAtLast = boxed;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestBoxed = 0;
    bool m_boxedAtLast = false;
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
        if (!db.doc.lines.append(r))
            qFatal("the item list refused a change");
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
    title.title = QStringLiteral("Title");
    C::sdtype pictures;
    pictures.type = C::TypeImageList;
    pictures.id = QStringLiteral("pictures");
    pictures.title = QStringLiteral("Pictures");
    db.doc.docHeader << title << pictures;
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
}

// What writing a small file and syncing it costs in folder: the median of
// 40 pictures written through a hidden name, synced and renamed.
double smallFileSyncMs(const QString &folder, const QByteArray &bytes)
{
    QVector<double> took;
    for (int k = 0; k < 40; ++k) {
        const QString path = folder + QStringLiteral("/sync%1.jpg").arg(k);
        QElapsedTimer timer;
        timer.start();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qFatal("cannot write in %s", qPrintable(folder));
        took << timer.nsecsElapsed() / 1e6;
        QFile::remove(path);
    }
    return median(took);
}

// Answers the import's windows as a user would: OK on the options, and
// each message (the pictures not found, the count) closed as it comes.
class ImportAnswers : public QObject
{
public:
    ImportAnswers()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<CProgressDialog *>(modal))
                return;
            if (auto *options = qobject_cast<CCSVTransferDlgWin *>(modal))
                options->content()->OnOk();
            else
                modal->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The program's main window with everything the shell installs, as main()
// builds it.
struct Workspace
{
    std::unique_ptr<KN> window;
    CVirerezuz *ws = nullptr;

    Workspace()
    {
        window = std::make_unique<KN>();
        window->resize(1280, 820);
        window->show();
        QTest::qWaitForWindowExposed(window.get());
        ShellInstall::install(window.get());
        ws = window->workspace();
    }
    // Opens the collection at path as the open command does.
    bool open(const QString &path)
    {
        ws->dataFile()->modified = false;
        ws->listenUPDParam(QUrl::fromLocalFile(path).toString());
        ws->OnOpenDoc(true);
        return ws->dataFile()->cFileName == QFileInfo(path).fileName();
    }
    // The ribbon's import of file, timed; the meter runs meanwhile.
    double import(const QString &file, StallMeter *meter)
    {
        ws->setCsvFileChoosers(nullptr,
                               [file](QWidget *, const QString &, const QString &,
                                      const QString &) -> QString { return file; });
        ImportAnswers answers;
        QElapsedTimer took;
        took.start();
        meter->start();
        ws->ribbon()->m_pImportCsvAction->trigger();
        meter->stop();
        return took.nsecsElapsed() / 1e6;
    }
};

// The durable work of the picture import done plainly, on one thread: each
// present picture read and written under a stored picture's name, its
// thumbnail decoded at the thumbnail size, encoded and written to the
// cache, then everything synced to the disk at once.
double plainPictureWork(const QStringList &present, const QString &images, const QString &cache,
                        const QSize &thumbSize)
{
    QElapsedTimer took;
    took.start();
    int id = 1;
    for (const QString &source : present) {
        QFile from(source);
        if (!from.open(QIODevice::ReadOnly))
            qFatal("picture not read");
        const QByteArray bytes = from.readAll();
        const QString name = QStringLiteral("img%1.jpg").arg(id++, 8, 16, QLatin1Char('0'));
        QFile to(images + name);
        if (!to.open(QIODevice::WriteOnly) || to.write(bytes) != bytes.size())
            qFatal("picture not written");
        to.close();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(reader.size().scaled(thumbSize, Qt::KeepAspectRatio));
        const QImage thumb = reader.read();
        if (thumb.isNull() || !thumb.save(cache + name, "JPG"))
            qFatal("thumbnail not made");
    }
    SafeFile::syncFileSystemOf(images);
    return took.nsecsElapsed() / 1e6;
}

int picturesOf(const CDataFile &db)
{
    const int field = db.indexByFieldID(QStringLiteral("pictures"));
    int count = 0;
    for (C::slinedata *record : db.doc.lines)
        count += record->getListIdNameImgSize(field, QString());
    return count;
}

// The import of rows naming pictures through the workspace's command, as the
// user runs it (every pass, its thumbnails included), against a plain
// program doing the same durable work: the same rows imported with an empty
// picture column, plus the present pictures copied, their thumbnails made,
// and all synced. Everything lies in the temporary folder ($TMPDIR): put it
// on the disk to be measured.
void benchPictures(int rows, int runs, QTextStream &out)
{
    Workspace shell;
    StallMeter meter;
    QTemporaryDir folder;
    const QString csvFolder = folder.filePath(QStringLiteral("csv/"));
    QDir().mkpath(csvFolder + QStringLiteral("pics"));

    // A 480x360 photograph-like picture: gradients with grain.
    QImage image(480, 360, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(grain.bounded(24));
            image.setPixel(x, y,
                           qRgb((x / 2 + noise) % 256, (y / 2 + noise) % 256, (x + y) / 4 % 256));
        }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
    }
    out << "disk of " << QDir::tempPath() << ": writing and syncing a " << jpeg.size() / 1024
        << " KB picture takes " << QString::number(smallFileSyncMs(folder.path(), jpeg), 'f', 2)
        << " ms (median of 40)\n";
    out.flush();

    const QByteArray head = "\"title\",\"pictures\"\r\n\"Title\",\"Pictures\"\r\n";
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
                if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                    qFatal("source picture not written");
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
        if (!csv.open(QIODevice::WriteOnly) || csv.write(file.second) != file.second.size())
            qFatal("CSV file not written");
    }
    SafeFile::syncFileSystemOf(csvFolder);

    // Each import goes into an empty collection of its own.
    int opened = 0;
    const auto openEmpty = [&]() {
        const QString dbFolder = folder.filePath(QStringLiteral("db%1/").arg(++opened));
        QDir().mkpath(dbFolder);
        CDataFile source(nullptr, nullptr, false);
        source.doc.cfuid = QStringLiteral("bench%1").arg(opened);
        source.doc.docName = source.doc.cfuid;
        addPictureHeader(source);
        const QString path = dbFolder + source.doc.cfuid + QStringLiteral(".skn");
        if (!source.saveToFile(path, false, true) || !shell.open(path))
            qFatal("collection not opened");
        return dbFolder;
    };
    const auto forget = [&](const QString &dbFolder) {
        const QString cache = shell.ws->storage()->getNamePreviewbyID(0, true);
        shell.ws->dataFile()->modified = false;
        QDir(dbFolder).removeRecursively();
        QDir(cache).removeRecursively();
    };

    QVector<double> importMs, rowsMs, plainMs, referenceMs, ratios, stall, boxStall, refStall,
        idleStall;
    for (int run = 0; run < runs; ++run) {
        const auto measureImport = [&]() {
            const QString dbFolder = openEmpty();
            importMs << shell.import(picturesFile, &meter);
            stall << meter.longestMs();
            boxStall << meter.longestBoxedMs();
            // What the machine itself adds: an idle loop as long as the
            // import (at most a minute).
            QEventLoop idle;
            QTimer::singleShot(int(qMin(60000.0, importMs.last())), Qt::PreciseTimer, &idle,
                               &QEventLoop::quit);
            meter.start();
            idle.exec();
            meter.stop();
            idleStall << meter.longestMs();
            CDataFile *db = shell.ws->dataFile();
            if (db->doc.lines.size() != rows || picturesOf(*db) != present.size())
                out << "  (import added " << db->doc.lines.size() << " rows and " << picturesOf(*db)
                    << " pictures of " << present.size() << ")\n";
            forget(dbFolder);
        };
        const auto measureReference = [&]() {
            const QString dbFolder = openEmpty();
            rowsMs << shell.import(plainFile, &meter);
            refStall << meter.longestBoxedMs();
            CStorage *storage = shell.ws->storage();
            const QString images = storage->getNamebyID(0, true);
            const QString cache = storage->getNamePreviewbyID(0, true);
            QDir().mkpath(images);
            QDir().mkpath(cache);
            plainMs << plainPictureWork(present, images, cache, storage->getImageSize());
            referenceMs << rowsMs.last() + plainMs.last();
            forget(dbFolder);
        };
        // Alternating which goes first, so that a drift of the machine
        // weighs on both.
        if (run % 2 == 0) {
            measureImport();
            measureReference();
        } else {
            measureReference();
            measureImport();
        }
        ratios << importMs.last() / qMax(1e-3, referenceMs.last());
        out << QStringLiteral("  pair %1: import %2 ms, reference %3 ms (rows %4 + pictures %5)\n")
                   .arg(run + 1)
                   .arg(importMs.last(), 0, 'f', 0)
                   .arg(referenceMs.last(), 0, 'f', 0)
                   .arg(rowsMs.last(), 0, 'f', 0)
                   .arg(plainMs.last(), 0, 'f', 0);
        out.flush();
    }
    out << "CSV import through the workspace's command of " << rows << " rows naming " << picture
        << " pictures (" << present.size() << " present, 480x360 JPEG), median of " << runs
        << " alternating pairs\n";
    out << QStringLiteral("  import: %1 ms; longest stall with a box up %2 ms, over the whole "
                          "command %3 ms (an idle loop as long: %4 ms)\n")
               .arg(median(importMs), 0, 'f', 1)
               .arg(median(boxStall), 0, 'f', 1)
               .arg(median(stall), 0, 'f', 1)
               .arg(median(idleStall), 0, 'f', 1);
    out << QStringLiteral("  reference: %1 ms (the rows with the picture column empty, through "
                          "the same command, %2 ms; the pictures copied, their thumbnails made "
                          "and all synced, on one thread, %3 ms); longest stall of its import "
                          "%4 ms\n")
               .arg(median(referenceMs), 0, 'f', 1)
               .arg(median(rowsMs), 0, 'f', 1)
               .arg(median(plainMs), 0, 'f', 1)
               .arg(median(refStall), 0, 'f', 1);
    out << QStringLiteral("  ratio: %1 (median of the pairs' ratios %2)\n")
               .arg(median(importMs) / qMax(1e-3, median(referenceMs)), 0, 'f', 2)
               .arg(median(ratios), 0, 'f', 2);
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
    // The main window's web views, when run as root.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
