// What a user waits for when the program starts with a database: the
// program's own start path in a fresh process (main window, workspace, item
// preview, entry window and item commands as the program installs them) on
// the realistic collection handed over as the start file (its photographs
// on disk beside it and their thumbnails in the cache), from starting the
// process to the record grid filled, sorted and painted.
//
// The reference is the least that work could cost: a fresh process of the
// same executable that reads the same rows with SQLite's C API and paints a
// QTableView of 13 columns over a model that makes each text when asked.
// Program and reference run in turn (alternating pairs, each going first in
// every other pair), so that both see the same load on a shared machine;
// the benchmark prints the medians, the median of the pairs' ratios, the
// peak memory of both processes (the program's with its formulas' helper),
// the memory the open holds in the program (from its window shown to the
// filled grid) against the file's size, and the machine's load before and
// after.
//
// The program reads the file handed over at start while it builds its
// window, so in a timed child part of the open's memory is in use before the
// window shows. The memory the open holds is therefore measured in a third
// child after each pair, which hands the same file over once the window has
// shown: the open then runs whole after that point, as an open from the
// database page does, and ends with the same records in memory. It also
// prints what of that does not grow with the collection: the window's own
// buffer, made at its first paint during the open, and the files whose
// pages the open read first (the libraries of the code it runs first).
//
// Then, per size, the window after the grid is drawn: the longest time the
// GUI thread did not serve its event loop over a watch of some seconds (the
// preview's page, the thumbnails and whatever else the open leaves to run),
// on a start with a fresh data folder (no thumbnail cache) against a warm
// start, in alternating pairs. The same again on a collector's collection:
// a picture or more of its own per item (1.5 on average, 480 x 360 JPEG)
// on disk beside the file, with the time from the grid drawn until the
// first item's preview shows its picture. Last, the same collection with a
// formula in every item that runs to its limit: the longest stall with the
// open's box up while the formulas take their whole budget, against the
// collector's own start.
//
// Usage: bench_startup [--runs N] [--sizes 10000,100000] [--home DIR]
//        [--stall-runs N] [--watch SECONDS] [--stalls-only] [--no-collector]
// --home keeps the settings and the collections in DIR (made when missing,
// reused when there) instead of a temporary folder, so that a child can be
// run again by hand, under a profiler:
//   KN_HOME=DIR bench_startup --program "DIR/Docs/Start 10000.skn" 10000
// (--program-held for the child that measures the memory).
// With KN_BENCH_STARTUP_GRAB=FILE.png set, a program child saves a picture of
// its window with the grid filled and, shown in turn, each drop-down menu
// (FILE.menuN.png) and each ribbon page (FILE.pageN.png), to compare what two
// builds show.
// (offscreen unless QT_QPA_PLATFORM is set)

#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cpreviewview.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "ctab.h"
#include "cvirerezuz.h"
#include "dbfolderpaths.h"
#include "guistallwatch.h"
#include "kn.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"
#include "realisticrowsmodel.h"
#include "realisticsqlite.h"
#include "shellinstall.h"
#include "startup.h"
#include "testsupport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBackingStore>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

using RealisticCollection::Item;

// ---- Child: the program ------------------------------------------------------

KN *startupWindow = nullptr;
int startupItems = 0;
bool startupGridSeen = false;
QtMessageHandler startupPreviousHandler = nullptr;

// The stall child watches the event loop from the filled grid on, for this
// long, and reports the longest gap instead of ending at the grid.
GuiStallWatch *startupStallWatch = nullptr;
int startupWatchMs = 0;

// The time from the grid drawn until the preview first showed a picture
// file of the database (the first item's), -1 where it never did.
qint64 startupPreviewMs = -1;
QElapsedTimer startupSinceGrid;

// Asks the preview's page, every few milliseconds from the grid drawn on,
// whether a picture of the database shows (a file decoded by the page), and
// notes when one first does. One question at a time.
void startupWatchPreview()
{
    auto *poll = new QTimer(qApp);
    auto asking = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, [poll, asking] {
        if (*asking || !startupWindow)
            return;
        auto *view = startupWindow->workspace()->findChild<CPreviewView *>();
        if (!view || !view->page())
            return;
        *asking = true;
        view->page()->runJavaScript(
            QStringLiteral("Array.from(document.images).filter(i => i.src.startsWith('file:')"
                           " && i.complete && i.naturalWidth > 0).length"),
            77, [poll, asking](const QVariant &shown) {
                *asking = false;
                if (shown.toInt() > 0 && startupPreviewMs < 0) {
                    startupPreviewMs = startupSinceGrid.elapsed();
                    poll->stop();
                }
            });
    });
    poll->start(10);
}

// The open's "Loading database..." box: the longest time the GUI thread did
// not serve its event loop while the box was up, -1 where none came.
GuiStallWatch *startupBoxWatch = nullptr;
qint64 startupBoxStallMs = -1;

class LoadingBoxWatcher : public QObject
{
public:
    // Whether the box's stalls are watched (not in the timed child: the
    // watch's pings would cost the open time).
    bool watchBox = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        // The message of formulas stopped during the open is answered, as a
        // user would.
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (dialog && event->type() == QEvent::Show
            && dialog->windowTitle() == QLatin1String("Formula")) {
            QTimer::singleShot(0, dialog, &QDialog::accept);
            return false;
        }
        auto *box = qobject_cast<CProgressDialog *>(watched);
        if (!watchBox || !box || !box->m_pLabel
            || box->m_pLabel->text() != QLatin1String("Loading database..."))
            return false;
        if (event->type() == QEvent::Show) {
            if (!startupBoxWatch)
                startupBoxWatch = new GuiStallWatch(qApp, 5);
            startupBoxWatch->restart();
        } else if (event->type() == QEvent::Hide && startupBoxWatch) {
            startupBoxStallMs = qMax(startupBoxStallMs, startupBoxWatch->longestGapMs());
        }
        return false;
    }
};

// Resident memory when the program's window was shown, before the open, in
// all and of it the anonymous part (the heap, as against the pages of
// libraries and fonts read from their files); -1 where nothing opens.
qint64 startupShownKb = -1;
qint64 startupShownAnonymousKb = -1;

// The memory child (not timed) also tells which files' pages the open read
// first: the resident kB of each mapped file when the window was shown.
bool startupTellsPages = false;
QHash<QByteArray, qint64> startupShownFileKb;

// The resident kB of each mapped file (libraries, fonts), over its mappings.
QHash<QByteArray, qint64> residentFileKb()
{
    QHash<QByteArray, qint64> resident;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return resident;
    QByteArray file;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':')) {
            // A mapping: addresses, permissions, offset, device, inode, path.
            file = fields.mid(5).join(' ');
            if (file.startsWith('['))
                file.clear();
        } else if (!file.isEmpty() && fields.value(0) == "Rss:") {
            resident[file] += fields.value(1).toLongLong();
        }
    }
    return resident;
}

// The peak memory (kB) of this process's children: the formulas' helper
// process, whose memory counts with the program's.
qint64 childrenPeakKb()
{
    qint64 total = 0;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": the name may hold blanks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1) != self)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &entry : status.readAll().split('\n')) {
            if (entry.startsWith("VmHWM:"))
                total += entry.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

// Prints the peak memory (the program's and its helper's), the memory the
// open added since the window was shown, the anonymous part of that (0
// where nothing opens) and the size of the window's own buffer, all in kB,
// and ends the process at once: the parent has its time when the line
// arrives. The memory child first prints the files whose pages the open
// read most.
[[noreturn]] void startupReport()
{
    const qint64 held = startupShownKb < 0 ? 0 : statusKb("VmRSS:") - startupShownKb;
    const qint64 heldAnonymous
        = startupShownAnonymousKb < 0 ? 0 : statusKb("RssAnon:") - startupShownAnonymousKb;
    qint64 bufferKb = 0;
    if (startupWindow && startupWindow->backingStore()) {
        QBackingStore *store = startupWindow->backingStore();
        const QPaintDevice *device = store->paintDevice();
        bufferKb = qint64(store->size().width()) * store->size().height()
            * (device ? device->depth() : 32) / 8 / 1024;
    }
    if (startupTellsPages) {
        const QHash<QByteArray, qint64> now = residentFileKb();
        QVector<QPair<qint64, QByteArray>> read;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const qint64 added = it.value() - startupShownFileKb.value(it.key());
            if (added > 0)
                read.append({ added, it.key() });
        }
        std::sort(read.begin(), read.end(), std::greater<>());
        for (int i = 0; i < qMin(3, read.size()); ++i)
            std::printf("pages %lld %s\n", static_cast<long long>(read.at(i).first),
                        QFileInfo(QFile::decodeName(read.at(i).second))
                            .fileName()
                            .toLocal8Bit()
                            .constData());
    }
    std::printf("box %lld\n", static_cast<long long>(startupBoxStallMs));
    std::printf("grid %lld %lld %lld %lld\n",
                static_cast<long long>(statusKb("VmHWM:") + childrenPeakKb()),
                static_cast<long long>(held), static_cast<long long>(heldAnonymous),
                static_cast<long long>(bufferKb));
    std::fflush(stdout);
    std::_Exit(0);
}

// The record views' line after a grid fill: "UpdateList N rows, ...". At the
// next turn of the event loop the open has sorted the grid; it is painted
// then, as the reference paints its table.
void startupWatchViews(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "kn.views") != 0 || type != QtDebugMsg) {
        if (startupPreviousHandler)
            startupPreviousHandler(type, context, text);
        return;
    }
    if (startupGridSeen)
        return;
    if (!text.startsWith(QStringLiteral("UpdateList %1 rows").arg(startupItems)))
        return;
    startupGridSeen = true;
    QTimer::singleShot(0, [] {
        if (startupWindow)
            startupWindow->workspace()->listWidget()->grid->viewport()->grab();
        if (startupStallWatch) {
            // From the grid on screen: the preview, the thumbnails and
            // whatever else the open left to run must let the window answer.
            startupStallWatch->restart();
            startupSinceGrid.start();
            startupWatchPreview();
            QTimer::singleShot(startupWatchMs, [] {
                std::printf("preview %lld\n", static_cast<long long>(startupPreviewMs));
                std::printf("stall %lld %lld %d\n",
                            static_cast<long long>(startupStallWatch->longestGapMs()),
                            static_cast<long long>(startupStallWatch->longestGapCpuMs()),
                            startupStallWatch->pings());
                startupReport();
            });
            return;
        }
        // The whole window as the user sees it, to compare two builds.
        const QByteArray picture = qgetenv("KN_BENCH_STARTUP_GRAB");
        if (startupWindow && !picture.isEmpty()) {
            const QString path = QFile::decodeName(picture);
            startupWindow->grab().save(path);
            // Each ribbon page, shown by its button on the left bar (the ribbon
            // alone: the status line below fades as it likes), before the menus:
            // a user opens a page's drop-down menu on the page.
            CVirerezuz *workspace = startupWindow->workspace();
            int page = 0;
            for (AweasomePushButton *button :
                 { workspace->m_pFileButton, workspace->m_pToolsButton, workspace->m_pSettingButton,
                   workspace->m_pHelpTabButton, workspace->m_pHomeButton }) {
                button->click();
                workspace->ribbon()->grab().save(path + QStringLiteral(".page%1.png").arg(page++));
            }
            // And each drop-down menu, shown in turn.
            int menu = 0;
            for (QWidget *widget : QApplication::allWidgets()) {
                auto *popup = qobject_cast<AweasomePopupMenuColumnar *>(widget);
                if (!popup)
                    continue;
                popup->show(true);
                popup->grab().save(path + QStringLiteral(".menu%1.png").arg(menu++));
                popup->close();
            }
        }
        startupReport();
    });
}

// With handedOverAtStart the file is the program's start file, as on the
// command line; otherwise it is handed over once the window has shown.
int programChild(int argc, char **argv, const QString &path, int items, bool handedOverAtStart,
                 int watchMs = 0)
{
    Startup::prepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    startupItems = items;
    if (watchMs > 0) {
        // A fresh data folder has no settings yet: those of a program that
        // has run once, so that no agreement is asked for.
        if (!QFileInfo::exists(getSettingsLocationFolder() + QStringLiteral("/sknset.cfg"))) {
            CAppSettings settings;
            settings.saveSettings();
        }
        startupWatchMs = watchMs;
        startupStallWatch = new GuiStallWatch(&app, 5);
    }
    LoadingBoxWatcher boxWatcher;
    boxWatcher.watchBox = watchMs > 0 || !handedOverAtStart;
    app.installEventFilter(&boxWatcher);
    QLoggingCategory::setFilterRules(QStringLiteral("kn.views.debug=true"));
    startupPreviousHandler = qInstallMessageHandler(startupWatchViews);
    Startup::Options options;
    if (handedOverAtStart)
        options.startFile = path;
    options.shown = [path, handedOverAtStart](KN *window) {
        startupWindow = window;
        ShellInstall::install(window);
        startupShownKb = statusKb("VmRSS:");
        startupShownAnonymousKb = statusKb("RssAnon:");
        startupTellsPages = !handedOverAtStart;
        if (startupTellsPages)
            startupShownFileKb = residentFileKb();
        if (!handedOverAtStart)
            window->workspace()->enqueueDocument(QUrl::fromLocalFile(path).toString());
    };
    QTimer::singleShot(120000, [] { qFatal("no filled grid after two minutes"); });
    Startup::run(options);
    return 1;
}

// ---- Child: the reference ------------------------------------------------------

int referenceChild(int argc, char **argv, const QString &sqlPath, int items)
{
    QApplication app(argc, argv);
    const QVector<Item> rows = RealisticCollection::sqliteReadItems(sqlPath);
    if (rows.size() != items)
        qFatal("sqlite: %d rows", rows.size());
    RealisticCollection::RowsModel model(rows);
    QTableView view;
    view.setModel(&model);
    view.resize(1400, 900);
    view.show();
    view.viewport()->grab();
    startupReport();
}

// ---- Parent ----------------------------------------------------------------------

// The photographs the collections' items share, 1.5 references per item.
constexpr int startPictures = 500;

struct Run
{
    double ms = 0;
    // The stall child: the longest gap of the event loop after the grid.
    double stallMs = -1;
    // Of it, the processor time of the GUI thread.
    double stallCpuMs = -1;
    // The longest gap of the event loop with the open's box up; -1 where
    // it was not watched or never came.
    double boxStallMs = -1;
    // The stall child: from the grid drawn to the first item's picture in
    // the preview; -1 where none showed.
    double previewMs = -1;
    double peakMb = 0;
    double heldMb = 0;
    double heldAnonymousMb = 0;
    double bufferMb = 0;
    // The files whose pages the open read most: MB and name, most first.
    QVector<QPair<double, QString>> pagesRead;
};

// Starts this executable in the given mode and times it from the start to
// its report line.
Run timeChild(const QString &mode, const QString &path, int items, const QString &home = QString(),
              int watchMs = 0)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KN_HOME"), home);
        child.setProcessEnvironment(environment);
    }
    QStringList arguments { mode, path, QString::number(items) };
    if (watchMs > 0)
        arguments << QString::number(watchMs);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray output;
    Run run;
    while (child.waitForReadyRead(180000)) {
        output += child.readAllStandardOutput();
        const int at = output.indexOf("grid ");
        if (at >= 0 && output.indexOf('\n', at) > at) {
            run.ms = clock.nsecsElapsed() / 1e6;
            const QList<QByteArray> figures = output.mid(at + 5).trimmed().split(' ');
            run.peakMb = figures.value(0).toDouble() / 1024;
            run.heldMb = figures.value(1).toDouble() / 1024;
            run.heldAnonymousMb = figures.value(2).toDouble() / 1024;
            run.bufferMb = figures.value(3).toDouble() / 1024;
            for (const QByteArray &line : output.left(at).split('\n')) {
                const QString text = QString::fromLocal8Bit(line);
                if (text.startsWith(QLatin1String("stall "))) {
                    run.stallMs = text.section(QLatin1Char(' '), 1, 1).toDouble();
                    run.stallCpuMs = text.section(QLatin1Char(' '), 2, 2).toDouble();
                }
                if (text.startsWith(QLatin1String("preview ")))
                    run.previewMs = text.section(QLatin1Char(' '), 1, 1).toDouble();
                if (text.startsWith(QLatin1String("box ")))
                    run.boxStallMs = text.section(QLatin1Char(' '), 1, 1).toDouble();
                if (text.startsWith(QLatin1String("pages ")))
                    run.pagesRead.append({ text.section(QLatin1Char(' '), 1, 1).toDouble() / 1024,
                                           text.section(QLatin1Char(' '), 2) });
            }
            break;
        }
    }
    child.waitForFinished(60000);
    if (run.ms <= 0)
        qFatal("child %s gave no report", qPrintable(mode));
    return run;
}

// The pictures the items name (noisy photographs of the size), on disk in
// the image folder beside the file as a collector keeps them, and their
// thumbnails in the cache, as every open after the first finds them. Made
// once.
void preparePictures(const QString &path, int pictures, int width = 1024, int height = 768)
{
    CStorageSettings names;
    names.setDocFolder(QFileInfo(path).absolutePath() + QLatin1Char('/')
                       + DbFolderPaths::baseName(path) + QLatin1Char('/'));
    const CStorage store(nullptr, names);
    QDir().mkpath(store.getNamebyID(1, true));
    QVector<int> missing;
    for (int id = 1; id <= pictures; ++id) {
        if (!QFileInfo::exists(store.getNamebyID(id)))
            missing << id;
    }
    if (missing.isEmpty())
        return;
    QtConcurrent::blockingMap(missing, [&store, width, height](int id) {
        if (!TestSupport::noisyPhotograph(id, width, height).save(store.getNamebyID(id), "JPG", 88))
            qFatal("cannot write picture %d", id);
    });
    // An open makes the thumbnails in the background, as the program's first
    // open of the collection does.
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    if (db.loadFromFile(path) != 0)
        qFatal("cannot open %s", qPrintable(path));
    // The check's findings arrive as events and start the jobs they call for.
    for (int round = 0; round < 2; ++round) {
        storage.waitForThumbJobs();
        QCoreApplication::sendPostedEvents();
    }
}

// The generated items saved as a database at path, their formulas computed.
void saveCollection(const QString &path, const QVector<Item> &generated)
{
    CAppSettings settings;
    CDataFile made(nullptr, &settings, false);
    RealisticCollection::fillDatabase(made, generated, true);
    for (int i = 0; i < made.doc.lines.size(); ++i)
        made.calcFormula(made.doc.lines.at(i), i);
    if (!made.saveToFile(path))
        qFatal("cannot save %s", qPrintable(path));
}

// The collection of the size, its SQLite copy and its pictures, made once.
void prepareCollection(const QString &folder, int items)
{
    const QString path = folder + QStringLiteral("/Start %1.skn").arg(items);
    const QString sqlPath = folder + QStringLiteral("/start%1.sqlite").arg(items);
    if (!QFileInfo::exists(path) || !QFileInfo::exists(sqlPath)) {
        const QVector<Item> generated = RealisticCollection::generate(items, startPictures);
        saveCollection(path, generated);
        RealisticCollection::sqliteWrite(sqlPath, generated);
    }
    preparePictures(path, startPictures);
}

// A collector's collection of the size: each item with pictures of its own
// (1.5 per item), 480 x 360 JPEG, made once. Its path.
QString prepareCollectorCollection(const QString &folder, int items)
{
    const QString path = folder + QStringLiteral("/Collector %1.skn").arg(items);
    const QVector<Item> generated = RealisticCollection::generate(items, 0, true);
    int pictures = 0;
    for (const Item &item : generated)
        pictures += item.images.size();
    if (!QFileInfo::exists(path))
        saveCollection(path, generated);
    preparePictures(path, pictures, 480, 360);
    return path;
}

void benchSize(QTextStream &out, const QString &folder, int items, int runs)
{
    const QString path = folder + QStringLiteral("/Start %1.skn").arg(items);
    const QString sqlPath = folder + QStringLiteral("/start%1.sqlite").arg(items);
    prepareCollection(folder, items);
    out << "\n== " << items << " items, file " << QFileInfo(path).size() / 1048576.0
        << " MB; load before: " << benchLoadAverages() << '\n';
    out.flush();

    // One of each first: the files and the executable in the page cache.
    timeChild(QStringLiteral("--program"), path, items);
    timeChild(QStringLiteral("--reference"), sqlPath, items);
    QVector<double> program, reference, ratios, programPeak, referencePeak, programHeld,
        programHeldAnonymous, programBuffer, heldBoxStall;
    QVector<QPair<double, QString>> pagesRead;
    for (int r = 0; r < runs; ++r) {
        // Which goes first alternates from pair to pair, so that neither
        // always runs right after the memory child, nor on the same beat of
        // a shared host that slows down on a period of its own.
        const bool programFirst = r % 2 == 0;
        const Run first = programFirst ? timeChild(QStringLiteral("--program"), path, items)
                                       : timeChild(QStringLiteral("--reference"), sqlPath, items);
        const Run second = programFirst ? timeChild(QStringLiteral("--reference"), sqlPath, items)
                                        : timeChild(QStringLiteral("--program"), path, items);
        const Run &p = programFirst ? first : second;
        const Run &q = programFirst ? second : first;
        const Run held = timeChild(QStringLiteral("--program-held"), path, items);
        program << p.ms;
        reference << q.ms;
        ratios << p.ms / q.ms;
        programPeak << p.peakMb;
        programHeld << held.heldMb;
        programHeldAnonymous << held.heldAnonymousMb;
        programBuffer << held.bufferMb;
        heldBoxStall << held.boxStallMs;
        pagesRead = held.pagesRead;
        referencePeak << q.peakMb;
        out << QStringLiteral("  pair %1: program %2 ms, reference %3 ms, ratio %4\n")
                   .arg(r + 1)
                   .arg(p.ms, 0, 'f', 0)
                   .arg(q.ms, 0, 'f', 0)
                   .arg(p.ms / q.ms, 0, 'f', 2);
        out.flush();
    }
    const double target = items >= 100000 ? 1.3 : 1.1;
    out << QStringLiteral("start to a filled, sorted grid: program %1 ms, reference (SQLite read "
                          "and a plain table view) %2 ms; median of the pairs' ratios %3 "
                          "(target at most %4)\n")
               .arg(median(program), 0, 'f', 0)
               .arg(median(reference), 0, 'f', 0)
               .arg(median(ratios), 0, 'f', 2)
               .arg(target, 0, 'f', 1);
    out << QStringLiteral("peak memory: program %1 MB (target at most 300 MB at 100,000), "
                          "reference %2 MB\n")
               .arg(median(programPeak), 0, 'f', 0)
               .arg(median(referencePeak), 0, 'f', 0);
    const double fileMb = QFileInfo(path).size() / 1048576.0;
    out << QStringLiteral("memory the open holds (from the window shown to the filled grid, "
                          "the file handed over once the window has shown): "
                          "%1 MB, %2x the file (target at most 2.5x at 10,000)\n")
               .arg(median(programHeld), 0, 'f', 1)
               .arg(median(programHeld) / fileMb, 0, 'f', 2);
    const double anonymous = median(programHeldAnonymous);
    out << QStringLiteral("  of which anonymous (the heap) %1 MB, %2x the file; pages of libraries "
                          "and fonts first read %3 MB\n")
               .arg(anonymous, 0, 'f', 1)
               .arg(anonymous / fileMb, 0, 'f', 2)
               .arg(median(programHeld) - anonymous, 0, 'f', 1);
    // What does not grow with the collection: the window's buffer, made at
    // its first paint (during the open), and the code the open runs first.
    out << QStringLiteral("  the window's own buffer, made at its first paint during the open, "
                          "%1 MB of the heap\n")
               .arg(median(programBuffer), 0, 'f', 1);
    if (!pagesRead.isEmpty()) {
        QStringList files;
        for (const auto &page : qAsConst(pagesRead))
            files << QStringLiteral("%1 %2 MB").arg(page.second).arg(page.first, 0, 'f', 1);
        out << QStringLiteral("  the files whose pages the open read most (last run): %1\n")
                   .arg(files.join(QStringLiteral(", ")));
    }
    out << QStringLiteral("longest stall with the open's box up, the file handed over once the "
                          "window has shown (read on the open's own thread): %1 ms (target: "
                          "none over 250 ms)\n")
               .arg(median(heldBoxStall), 0, 'f', 0);
    out << "load after: " << benchLoadAverages() << '\n';
    out.flush();
}

// The window after the grid is drawn, on a start with a fresh data folder
// (no thumbnail cache, no settings but the defaults) against a warm start
// (the cache made by earlier starts), in alternating pairs: the longest time
// the GUI thread did not serve its event loop over the watch.
void benchStalls(QTextStream &out, const QString &path, const QString &what, int items, int runs,
                 int watchMs)
{
    out << "\n== " << items << " items" << what << ": the longest stall of the window over "
        << watchMs << " ms after the grid is drawn; load before: " << benchLoadAverages() << '\n';
    out.flush();
    const QString warmHome = qEnvironmentVariable("KN_HOME");
    // The warm home's cache is whole before the first pair.
    timeChild(QStringLiteral("--program-stall"), path, items, warmHome, watchMs);
    QVector<double> fresh, warm, differences, freshCpu, warmCpu, boxStalls, freshPreview,
        warmPreview;
    for (int r = 0; r < runs; ++r) {
        QTemporaryDir freshHome;
        if (!freshHome.isValid())
            qFatal("cannot make a fresh data folder");
        const bool freshFirst = r % 2 == 0;
        const auto runFresh = [&] {
            return timeChild(QStringLiteral("--program-stall"), path, items, freshHome.path(),
                             watchMs);
        };
        const auto runWarm = [&] {
            return timeChild(QStringLiteral("--program-stall"), path, items, warmHome, watchMs);
        };
        const Run first = freshFirst ? runFresh() : runWarm();
        const Run second = freshFirst ? runWarm() : runFresh();
        const Run &f = freshFirst ? first : second;
        const Run &w = freshFirst ? second : first;
        fresh << f.stallMs;
        warm << w.stallMs;
        freshCpu << f.stallCpuMs;
        warmCpu << w.stallCpuMs;
        differences << f.stallMs - w.stallMs;
        boxStalls << f.boxStallMs << w.boxStallMs;
        freshPreview << f.previewMs;
        warmPreview << w.previewMs;
        out << QStringLiteral("  pair %1: fresh data folder %2 ms (%3 ms of it the GUI thread's "
                              "processor time), warm %4 ms (%5 ms); with the open's box up "
                              "%6 and %7 ms; the first item's picture after %8 and %9 ms "
                              "(load %10)\n")
                   .arg(r + 1)
                   .arg(f.stallMs, 0, 'f', 0)
                   .arg(f.stallCpuMs, 0, 'f', 0)
                   .arg(w.stallMs, 0, 'f', 0)
                   .arg(w.stallCpuMs, 0, 'f', 0)
                   .arg(f.boxStallMs, 0, 'f', 0)
                   .arg(w.boxStallMs, 0, 'f', 0)
                   .arg(f.previewMs, 0, 'f', 0)
                   .arg(w.previewMs, 0, 'f', 0)
                   .arg(benchLoadAverages());
        out.flush();
    }
    out << QStringLiteral("longest stall after the grid is drawn: fresh data folder %1 ms, warm "
                          "start (reference) %2 ms; median of the pairs' differences %3 ms "
                          "(target: no stall over 250 ms)\n")
               .arg(median(fresh), 0, 'f', 0)
               .arg(median(warm), 0, 'f', 0)
               .arg(median(differences), 0, 'f', 0);
    out << QStringLiteral("  of which the GUI thread's own processor time: fresh %1 ms, warm %2 ms "
                          "(the rest it waited: for a processor on a busy machine, the display, "
                          "a lock)\n")
               .arg(median(freshCpu), 0, 'f', 0)
               .arg(median(warmCpu), 0, 'f', 0);
    out << QStringLiteral("the first item's picture in the preview, from the grid drawn: fresh "
                          "data folder %1 ms, warm %2 ms (-1: none showed within the watch; the "
                          "preview comes after the open's 300 ms run of events)\n")
               .arg(median(freshPreview), 0, 'f', 0)
               .arg(median(warmPreview), 0, 'f', 0);
    out << QStringLiteral("longest stall with the open's box up (the start file): %1 ms, at most "
                          "%2 ms (target: none over 250 ms)\n")
               .arg(median(boxStalls), 0, 'f', 0)
               .arg(*std::max_element(boxStalls.cbegin(), boxStalls.cend()), 0, 'f', 0);
    out << "load after: " << benchLoadAverages() << '\n';
    out.flush();
}

// A start whose every formula runs to its limit (a file someone sent, with
// "while (true) {}" for each item's Formula field): the collector's
// collection of the size, its pictures shared (its image folder is the
// collector's), with that formula in every item. The open's formula pass
// takes its whole budget, and the window must answer all the while, its
// box painting and moving as during any other open. Against the same start
// of the collector's own collection, in alternating pairs: the longest stall
// with the box up, and the time to the grid (the budget bounds it).
void benchRunawayFormulas(QTextStream &out, const QString &collectorPath, int items, int runs)
{
    const QString path
        = QFileInfo(collectorPath).absolutePath() + QStringLiteral("/Runaway %1.skn").arg(items);
    if (!QFileInfo::exists(path)) {
        CAppSettings settings;
        CDataFile made(nullptr, &settings, false);
        if (made.loadFromFile(collectorPath) != 0)
            qFatal("cannot open %s", qPrintable(collectorPath));
        const int field = made.indexByFieldType(CDataFile::TypeFormula);
        const QString id = made.doc.docHeader.at(field).id;
        for (CDataFile::slinedata *item : qAsConst(made.doc.lines))
            item->setFormulaValue(field, QStringLiteral("while (true) {}"), id);
        if (!made.saveToFile(path))
            qFatal("cannot save %s", qPrintable(path));
        QFile::link(DbFolderPaths::imageFolderOf(collectorPath),
                    DbFolderPaths::imageFolderOf(path));
    }
    out << "\n== " << items << " items of a collector whose formulas run to their limit, as the "
        << "start file, against the collector's own start; load before: " << benchLoadAverages()
        << '\n';
    out.flush();
    const QString home = qEnvironmentVariable("KN_HOME");
    QVector<double> runawayStalls, plainStalls, runawayStarts, plainStarts, ratios;
    for (int r = 0; r < runs; ++r) {
        const auto runaway
            = [&] { return timeChild(QStringLiteral("--program-stall"), path, items, home, 1000); };
        const auto plain = [&] {
            return timeChild(QStringLiteral("--program-stall"), collectorPath, items, home, 1000);
        };
        const bool runawayFirst = r % 2 == 0;
        const Run first = runawayFirst ? runaway() : plain();
        const Run second = runawayFirst ? plain() : runaway();
        const Run &a = runawayFirst ? first : second;
        const Run &b = runawayFirst ? second : first;
        runawayStalls << a.boxStallMs;
        plainStalls << b.boxStallMs;
        runawayStarts << a.ms;
        plainStarts << b.ms;
        ratios << (b.boxStallMs > 0 ? a.boxStallMs / b.boxStallMs : 0);
        out << QStringLiteral("  pair %1: longest stall with the open's box up %2 ms (the "
                              "collector's own start %3 ms), the grid after %4 ms (%5 ms)\n")
                   .arg(r + 1)
                   .arg(a.boxStallMs, 0, 'f', 0)
                   .arg(b.boxStallMs, 0, 'f', 0)
                   .arg(a.ms, 0, 'f', 0)
                   .arg(b.ms, 0, 'f', 0);
        out.flush();
    }
    out << QStringLiteral("longest stall with the open's box up while formulas run to their "
                          "limit: %1 ms, at most %2 ms (target: none over 250 ms); the collector's "
                          "own start %3 ms; median of the pairs' ratios %4. Start to the grid "
                          "%5 ms against %6 ms (the formulas' budget: %7 ms)\n")
               .arg(median(runawayStalls), 0, 'f', 0)
               .arg(*std::max_element(runawayStalls.cbegin(), runawayStalls.cend()), 0, 'f', 0)
               .arg(median(plainStalls), 0, 'f', 0)
               .arg(median(ratios), 0, 'f', 2)
               .arg(median(runawayStarts), 0, 'f', 0)
               .arg(median(plainStarts), 0, 'f', 0)
               .arg(CDataFile::defaultFormulaPassBudgetMs);
    out << "load after: " << benchLoadAverages() << '\n';
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && qstrcmp(argv[1], "--program") == 0)
        return programChild(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]), true);
    if (argc >= 4 && qstrcmp(argv[1], "--program-held") == 0)
        return programChild(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]), false);
    if (argc >= 5 && qstrcmp(argv[1], "--program-stall") == 0)
        return programChild(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]), true,
                            qMax(1, atoi(argv[4])));
    if (argc >= 4 && qstrcmp(argv[1], "--reference") == 0)
        return referenceChild(argc, argv, QString::fromLocal8Bit(argv[2]), atoi(argv[3]));

    QCoreApplication app(argc, argv);
    int runs = 5;
    QVector<int> sizes { 10000, 100000 };
    QString homeFolder;
    const QStringList args = app.arguments();
    const int stallRuns = qMax(1, benchOption(args, QStringLiteral("--stall-runs"), runs));
    const int watchMs = qMax(1, benchOption(args, QStringLiteral("--watch"), 15)) * 1000;
    const bool stallsOnly = args.contains(QStringLiteral("--stalls-only"));
    const bool collector = !args.contains(QStringLiteral("--no-collector"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs")) {
            runs = qMax(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : args.at(i + 1).split(QLatin1Char(',')))
                sizes << qMax(1, size.toInt());
        } else if (args.at(i) == QLatin1String("--home")) {
            homeFolder = QDir(args.at(i + 1)).absolutePath();
        }
    }
    // The children share this home: the settings file is there, so no
    // agreement is asked for.
    TestSupport::KnHome home;
    if (!homeFolder.isEmpty()) {
        QDir().mkpath(homeFolder);
        qputenv("KN_HOME", QFile::encodeName(homeFolder));
    }
    {
        CAppSettings settings;
        settings.saveSettings();
    }
    QTextStream out(stdout);
    out << "Start to a usable grid, the program against SQLite and a plain table view, " << runs
        << " alternating pairs per size\n";
    const QString folder
        = (homeFolder.isEmpty() ? home.path() : homeFolder) + QStringLiteral("/Docs");
    QDir().mkpath(folder);
    for (const int items : qAsConst(sizes)) {
        if (!stallsOnly)
            benchSize(out, folder, items, runs);
        else
            prepareCollection(folder, items);
        benchStalls(out, folder + QStringLiteral("/Start %1.skn").arg(items),
                    QStringLiteral(" (500 photographs shared)"), items, stallRuns, watchMs);
        if (collector) {
            const QString collectorPath = prepareCollectorCollection(folder, items);
            benchStalls(out, collectorPath,
                        QStringLiteral(" of a collector (pictures of their own, 1.5 per item)"),
                        items, stallRuns, watchMs);
            benchRunawayFormulas(out, collectorPath, items, stallRuns);
        }
    }
    return 0;
}
