// New databases from templates, against the plain work each must do anyway.
//
// 1. "Use existing DB as Template" on the realistic collection (100,000
//    items by default) with its photographs on disk (5,000 noisy JPEGs):
//    the chooser, the wizard and the workspace in a child process, from the
//    chooser's command until the new database is written and opened; the
//    reference copies the same database file and pictures with QFile::copy
//    in the same run. A second child opens the same database in the
//    workspace: its peak memory is what opening costs anyway, and the road's
//    peak above it should stay within the database file's size + 64 MB (the
//    template bytes are held once; pictures are copied file by file).
// 2. A gallery template of 200 pictures of about 300 KB from the 127.0.0.1
//    test server through the gallery dialog, from the link to the hand-over
//    to the new-collection command, against the same 201 GET requests made
//    one after another with a bare QNetworkAccessManager.
//
// Prints medians of --runs runs (at least 3) and the ratios.
//
// Usage: xvfb-run -a bench_templates [--runs N] [--items N] [--pictures N]
//        [--width W --height H] [--gallery N] [--gallery-kb K] [--gallery-only]
// (the workspace's entry form carries a web view, which needs a display;
// QTWEBENGINE_DISABLE_SANDBOX=1 when run as root)

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdbcreatormanagerwin.h"
#include "cdbcreatormanager.h"
#include "cloadtemplatedlg.h"
#include "cloadtemplatedlgwin.h"
#include "cnewfiledlg.h"
#include "cvirerezuz.h"
#include "dbfolderpaths.h"
#include "documentcommands.h"
#include "folderprompts.h"
#include "httptestserver.h"
#include "kn.h"
#include "modalhelpers.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"
#include "templatecommands.h"
#include "templateworkspace.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRunnable>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <cmath>
#include <cstdio>

namespace {

int option(const QStringList &args, const char *name, int fallback)
{
    const int at = args.indexOf(QString::fromLatin1(name));
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Starts the peak resident size (VmHWM) anew from the present size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString pictureName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 10, QLatin1Char('0'));
}

// The realistic collection at path with its pictures in its image folder:
// a few distinct photographs, encoded once, under every picture name.
void writeSource(const QString &path, int items, int pictures, int width, int height)
{
    CDataFile db(nullptr, nullptr, false);
    RealisticCollection::fillDatabase(db, RealisticCollection::generate(items, pictures), true);
    if (!db.saveToFile(path, false, true))
        qFatal("cannot write the database");
    const QString folder = DbFolderPaths::imageFolderOf(path);
    QDir().mkpath(folder);
    const int distinct = qMin(pictures, 16);
    QVector<QByteArray> encoded(distinct);
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (int i = 0; i < distinct; ++i) {
        pool.start(QRunnable::create([&encoded, i, width, height] {
            QBuffer buffer(&encoded[i]);
            buffer.open(QIODevice::WriteOnly);
            TestSupport::noisyPhotograph(i, width, height).save(&buffer, "JPG", 90);
        }));
    }
    pool.waitForDone();
    for (int id = 1; id <= pictures; ++id) {
        if (!TestSupport::writeFile(folder + QLatin1Char('/') + pictureName(id),
                                    encoded.at(id % distinct)))
            qFatal("cannot write a picture");
    }
}

// The reference: the database file and its pictures copied as they are.
double plainCopyMs(const QString &source, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(source, target))
        qFatal("cannot copy the database");
    const QString from = DbFolderPaths::imageFolderOf(source);
    const QString to = DbFolderPaths::imageFolderOf(target);
    QDir().mkpath(to);
    QDir folder(from);
    folder.setNameFilters({ QStringLiteral("*.jpg") });
    folder.setSorting(QDir::Name);
    for (const QString &name : folder.entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    return timer.nsecsElapsed() / 1e6;
}

int countPictures(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.jpg") }, QDir::Files).size();
}

// Child: the chooser's "Use existing DB as Template" on source into folder,
// with the wizard confirmed. Prints "<ms> <peak kB> <kB before> <items>
// <pictures>".
int roadChild(const QString &source, const QString &folder)
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TestSupport::FolderPrompts prompts;
    prompts.folder = folder;
    QDir().mkpath(folder);
    ws->settings()->setPrompts(&prompts);
    TemplateCommands::setDatabaseFileChooser(
        *ws, [&](QWidget *, const QString &, const QString &, const QString &) { return source; });
    ModalTest::whenModal(
        [&](QWidget *modal) {
            ModalTest::whenModal(
                [&](QWidget *wizardWindow) {
                    auto *wizard = wizardWindow->findChild<CNewFileDlg *>();
                    wizard->fileNameEdit->setText(QStringLiteral("copy"));
                    wizard->collectionNameEdit->setText(QStringLiteral("Copy"));
                    wizard->createButton->click();
                },
                [](QWidget *w) { return w->findChild<CNewFileDlg *>() != nullptr; });
            qobject_cast<CDBCreatorManagerWin *>(modal)->m_pContent->m_pDbButton->click();
        },
        [](QWidget *w) { return qobject_cast<CDBCreatorManagerWin *>(w) != nullptr; });
    window.show();
    QApplication::processEvents();
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    ws->slotCreatDBDialog();
    const double ms = timer.nsecsElapsed() / 1e6;
    const qint64 peak = statusKb("VmHWM:");
    const QString path = folder + QStringLiteral("/copy.skn/copy.skn");
    const int items = QFileInfo(ws->dataFile()->cFilePath + QLatin1Char('/')
                                + ws->dataFile()->cFileName)
                              .absoluteFilePath()
            == QFileInfo(path).absoluteFilePath()
        ? ws->dataFile()->doc.lines.size()
        : -1;
    std::printf("%.1f %lld %lld %d %d\n", ms, peak, before, items,
                countPictures(DbFolderPaths::imageFolderOf(path)));
    std::fflush(stdout);
    ws->dataFile()->modified = false;
    ws->settings()->setPrompts(nullptr);
    return 0;
}

// Child: the workspace opens path as the road's last step does. Prints
// "<ms> <peak kB> <kB before> <items>".
int openChild(const QString &path)
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    window.show();
    QApplication::processEvents();
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const QFileInfo info(path);
    ws->dataFile()->setCFilePath(info.absolutePath());
    ws->dataFile()->setCFileName(info.fileName());
    ws->OnOpenDoc(true);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%.1f %lld %lld %d\n", ms, statusKb("VmHWM:"), before,
                ws->dataFile()->doc.lines.size());
    std::fflush(stdout);
    ws->dataFile()->modified = false;
    ws->settings()->setPrompts(nullptr);
    return 0;
}

QStringList runChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("child failed: %s", qPrintable(arguments.join(QLatin1Char(' '))));
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    return QString::fromUtf8(lines.last()).split(QLatin1Char(' '));
}

// The gallery's hand-over, seen by a workspace that only records it.
class GalleryWorkspace : public TemplateWorkspace
{
public:
    explicit GalleryWorkspace(DocumentCommands *commands)
        : docs(commands)
    {
    }
    DocumentCommands *documents() override { return docs; }
    void openDocument() override { }
    void newDocument(bool) override
    {
        handedBytes = docs->templateBuffer().size();
        handedFiles = docs->templateFiles().size();
        docs->clearTemplate();
        if (handedOver)
            handedOver->quit();
    }
    void loadTemplate() override { }
    QString chooseDatabaseFile(QWidget *, const QString &, const QString &,
                               const QString &) override
    {
        return QString();
    }

    DocumentCommands *docs;
    qint64 handedBytes = 0;
    int handedFiles = 0;
    QEventLoop *handedOver = nullptr;
};

// The same requests, one after another, with a bare access manager.
double bareGetsMs(const QList<QUrl> &urls)
{
    QNetworkAccessManager network;
    QElapsedTimer timer;
    timer.start();
    for (const QUrl &url : urls) {
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (reply->error() != QNetworkReply::NoError || reply->readAll().isEmpty())
            qFatal("bare request failed");
        reply->deleteLater();
    }
    return timer.nsecsElapsed() / 1e6;
}

// One gallery download of link; the time from the link to the hand-over.
double galleryMs(CDataFile *db, CAppSettings *settings, DocumentCommands *commands,
                 const QUrl &link, int pictures)
{
    GalleryWorkspace workspace(commands);
    auto *window = new CLoadTemplateDlgWin(db, settings, &workspace, nullptr);
    // The link is clicked on the shown gallery page.
    bool shown = false;
    QObject::connect(window->m_pContent->m_pView, &QWebEngineView::loadFinished,
                     [&shown, window](bool ok) {
                         shown = ok && window->m_pContent->m_pView->url() == window->m_pContent->gallery;
                     });
    window->show();
    QElapsedTimer wait;
    wait.start();
    while (!shown && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QElapsedTimer timer;
    timer.start();
    // Waited for as the program waits, in an event loop that sleeps until
    // something happens (processEvents with a time limit never sleeps).
    QEventLoop handedOver;
    workspace.handedOver = &handedOver;
    QTimer::singleShot(120000, &handedOver, &QEventLoop::quit);
    window->m_pContent->loadPage(link);
    if (workspace.handedFiles == 0)
        handedOver.exec();
    workspace.handedOver = nullptr;
    const double ms = timer.nsecsElapsed() / 1e6;
    if (workspace.handedFiles != pictures || workspace.handedBytes <= 0)
        qFatal("gallery download incomplete");
    delete window;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.value(1) == QLatin1String("--road") || args.value(1) == QLatin1String("--open")) {
        QApplication app(argc, argv);
        return args.value(1) == QLatin1String("--road") ? roadChild(args.value(2), args.value(3))
                                                        : openChild(args.value(2));
    }

    TestSupport::KnHome home;
    QApplication app(argc, argv);
    {
        CAppSettings settings;
        settings.saveSettings();
    }
    QTextStream out(stdout);
    const int runs = qMax(3, option(args, "--runs", 3));
    const int items = qMax(1, option(args, "--items", 100000));
    const int pictures = qMax(1, option(args, "--pictures", 5000));
    const int width = qMax(16, option(args, "--width", 800));
    const int height = qMax(16, option(args, "--height", 600));
    const int galleryPictures = qMax(1, option(args, "--gallery", 200));
    const int galleryKb = qMax(1, option(args, "--gallery-kb", 300));

    QTemporaryDir work;
    const bool galleryOnly = args.contains(QStringLiteral("--gallery-only"));
    // 1. An existing database as template.
    if (!galleryOnly) {
    const QString source = work.filePath(QStringLiteral("src/Bench.skn"));
    QElapsedTimer setup;
    setup.start();
    writeSource(source, items, pictures, width, height);
    const qint64 fileBytes = QFileInfo(source).size();
    qint64 pictureBytes = 0;
    for (const QFileInfo &info : QDir(DbFolderPaths::imageFolderOf(source)).entryInfoList(QDir::Files))
        pictureBytes += info.size();
    out << "collection: " << items << " items, " << fileBytes / 1048576.0 << " MB; " << pictures
        << " pictures of " << width << " x " << height << ", " << pictureBytes / 1048576.0
        << " MB (made in " << setup.elapsed() / 1000.0 << " s)" << Qt::endl;

    QVector<double> copyMs, roadMs, roadPeakMb, openPeakMb, openMs;
    for (int run = 0; run < runs; ++run) {
        const QString copyPath = work.filePath(QStringLiteral("copy/Bench.skn"));
        const QString newFolder = work.filePath(QStringLiteral("new%1").arg(run));
        // Alternate the order so that neither side always finds the cache
        // warmed by the other.
        const auto reference = [&] { copyMs.append(plainCopyMs(source, copyPath)); };
        const auto road = [&] {
            const QStringList r = runChild({ QStringLiteral("--road"), source, newFolder });
            if (r.value(3).toInt() != items || r.value(4).toInt() != pictures)
                qFatal("the new database is not whole: %s", qPrintable(r.join(QLatin1Char(' '))));
            roadMs.append(r.value(0).toDouble());
            roadPeakMb.append((r.value(1).toLongLong()) / 1024.0);
        };
        if (run % 2) {
            road();
            reference();
        } else {
            reference();
            road();
        }
        const QStringList o = runChild({ QStringLiteral("--open"), copyPath });
        if (o.value(3).toInt() != items)
            qFatal("the copy does not open");
        openMs.append(o.value(0).toDouble());
        openPeakMb.append(o.value(1).toLongLong() / 1024.0);
        QDir(work.filePath(QStringLiteral("copy"))).removeRecursively();
        QDir(newFolder).removeRecursively();
        out << "  run " << run + 1 << ": road " << roadMs.last() << " ms, plain copy "
            << copyMs.last() << " ms; peak " << roadPeakMb.last() << " MB, opening alone "
            << openPeakMb.last() << " MB" << Qt::endl;
    }
    const double road = median(roadMs);
    const double copy = median(copyMs);
    const double fileMb = fileBytes / 1048576.0;
    const double extraMb = median(roadPeakMb) - median(openPeakMb);
    out << "existing database as template (median of " << runs << "): " << road
        << " ms, plain copy " << copy << " ms, ratio " << road / copy << " (target at most 1.3)"
        << Qt::endl;
    out << "  opening the same database in the workspace alone: " << median(openMs) << " ms"
        << Qt::endl;
    out << "  peak memory " << median(roadPeakMb) << " MB, opening alone " << median(openPeakMb)
        << " MB: " << extraMb << " MB above opening, file " << fileMb << " MB (target at most "
        << fileMb + 64 << " MB)" << Qt::endl;
    }

    // 2. A gallery template.
    HttpTestServer server;
    if (!server.start())
        qFatal("no test server");
    QByteArray photo;
    {
        // A noisy photograph of about the asked size.
        int side = 320;
        for (int k = 0; k < 8; ++k) {
            photo.clear();
            QBuffer buffer(&photo);
            buffer.open(QIODevice::WriteOnly);
            TestSupport::noisyPhotograph(k, side, side * 3 / 4).save(&buffer, "JPG", 90);
            const double kb = photo.size() / 1024.0;
            if (qAbs(kb - galleryKb) < galleryKb * 0.05)
                break;
            side = int(side * std::sqrt(galleryKb / kb));
        }
    }
    server.setBody("/skntemplates/", "<html><body>gallery</body></html>");
    QStringList paths;
    QList<QUrl> urls;
    for (int i = 1; i <= galleryPictures; ++i) {
        const QString path = QStringLiteral("g/img%1.jpg").arg(i, 8, 10, QLatin1Char('0'));
        QByteArray body = photo;
        body[body.size() - 3] = char(i); // each its own bytes
        server.setBody("/skntemplates/" + path.toUtf8(), body, "image/jpeg");
        paths << path;
        urls << server.url(QStringLiteral("/skntemplates/") + path);
    }
    // A template of its own size: a small collection of the same kind.
    const QString small = work.filePath(QStringLiteral("gallery/G.skn"));
    {
        CDataFile smallDb(nullptr, nullptr, false);
        RealisticCollection::fillDatabase(
            smallDb, RealisticCollection::generate(galleryPictures, galleryPictures), true);
        if (!smallDb.saveToFile(small, false, true))
            qFatal("cannot write the gallery template");
    }
    const QByteArray templateBytes = TestSupport::readFile(small);
    server.setBody("/skntemplates/g.skn", templateBytes, "application/octet-stream");
    urls << server.url(QStringLiteral("/skntemplates/g.skn"));
    const QUrl link(server.url(QStringLiteral("/skntemplates/g.skn")).toString()
                    + QLatin1Char('?') + paths.join(QLatin1Char(',')));

    CAppSettings settings;
    settings.webSiteUrl = server.url(QStringLiteral("/")).toString();
    TestSupport::FolderPrompts prompts;
    settings.setPrompts(&prompts);
    CDataFile db(nullptr, &settings, false);
    DocumentCommands commands(&db, &settings, nullptr, nullptr);
    QVector<double> galleryRuns, bareRuns;
    for (int run = 0; run < runs; ++run) {
        if (run % 2) {
            galleryRuns.append(galleryMs(&db, &settings, &commands, link, galleryPictures));
            bareRuns.append(bareGetsMs(urls));
        } else {
            bareRuns.append(bareGetsMs(urls));
            galleryRuns.append(galleryMs(&db, &settings, &commands, link, galleryPictures));
        }
    }
    if (!prompts.messages.isEmpty())
        qFatal("gallery: %s", qPrintable(prompts.messages.join(QLatin1Char('|'))));
    out << "gallery template of " << galleryPictures << " pictures of " << photo.size() / 1024
        << " KB and a " << templateBytes.size() / 1024 << " KB template (median of " << runs
        << "): " << median(galleryRuns) << " ms, bare requests " << median(bareRuns)
        << " ms, ratio " << median(galleryRuns) / median(bareRuns) << " (target at most 1.2)"
        << Qt::endl;
    settings.setPrompts(nullptr);
    return 0;
}
