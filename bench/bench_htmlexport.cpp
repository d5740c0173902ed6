// The HTML export of the realistic collection (every field type, one noisy
// photograph per item, a warm thumbnail cache) shown in a record grid, with
// the built-in layout and with a stored layout that has a resource folder,
// against a reference that does the same file work in a plain loop: each
// thumbnail read, scaled to 80 x 80 and written as JPEG, the same index
// text written, each item page filled by plain replacement and written
// plainly (no sync, no rename), each picture copied. Each size runs with the
// items' pictures and without them.
//
// Usage: bench_htmlexport [--sizes 10000,100000] [--runs N] [--layout default|stored]
//                         [--pictures with|without] [--photo WxH] [--reexport]
//                         [--pauses] [--keep FOLDER]
// --photo sets the size of the noisy photographs (1024x768 by default);
// without pictures none are written.
// --reexport times the export call into an existing export of the same
// items, with its pictures on disk, until it returns, against the first
// export of the same items into a new folder. The earlier export that the
// new one replaces is removed after the call, between the runs.
// --pauses prints, instead of the pairs, the longest time the GUI thread
// did not answer while the real progress box was shown: for an export that
// finishes over an earlier one and for one cancelled half way.
// --keep writes one export (the first size, layout and pictures chosen) into
// FOLDER and ends: for comparing the output of two builds.

#include "reportbench.h"

#include "benchstats.h"
#include "cdatagrid.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "dbfolderpaths.h"
#include "htmlexport.h"
#include "pdflistreport.h"
#include "recordgridmodel.h"
#include "reportprogressbox.h"
#include "scriptedreportprompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

using namespace ReportBench;

namespace {

// A stored layout "Bench.html" with a style sheet and a picture in its
// resource folder, showing the fields in its regions as the built-in
// template does.
void writeStoredLayout(const QString &localData)
{
    const QString folder = DbFolderPaths::previewLayoutFolder(localData);
    QDir().mkpath(folder + QStringLiteral("Bench"));
    QFile css(folder + QStringLiteral("Bench/style.css"));
    if (css.open(QIODevice::WriteOnly))
        css.write("body { font-family: sans-serif; }\n");
    QImage back(64, 64, QImage::Format_RGB32);
    back.fill(Qt::lightGray);
    back.save(folder + QStringLiteral("Bench/back.png"));
    QFile html(folder + QStringLiteral("Bench.html"));
    if (html.open(QIODevice::WriteOnly))
        html.write("<html><head><link rel=\"stylesheet\" href=\"Bench/style.css\" /></head>"
                   "<body background=\"Bench/back.png\"><div>%%POS0%%</div>"
                   "<div>%%POS1%%</div><div>%%POS2%%</div><div>%%POS3%%</div>"
                   "<div>%%POS4%%</div><div>%%POS5%%</div></body></html>");
}

// Noisy photographs of the given size for the image ids 1 to count.
void writePhotographs(CStorage &storage, int count, QSize size)
{
    QDir().mkpath(storage.getNamebyID(1, true));
    QVector<int> ids;
    for (int id = 1; id <= count; ++id)
        ids << id;
    CStorage *store = &storage;
    QtConcurrent::blockingMap(ids, [store, size](int id) {
        TestSupport::noisyPhotograph(id, size.width(), size.height())
            .save(store->getNamebyID(id), "JPG", 88);
    });
}

// Milliseconds of runs runs of a job and of its reference, the two taking
// turns at going first so that neither always meets the caches the other
// left.
Paired alternatingPairs(int runs, const std::function<void()> &job,
                        const std::function<void()> &reference,
                        const std::function<void()> &settle)
{
    Paired result;
    for (int r = 0; r < runs; ++r) {
        for (const bool jobTurn : { r % 2 == 0, r % 2 != 0 }) {
            settle();
            QElapsedTimer timer;
            timer.start();
            if (jobTurn) {
                job();
                result.job << ms(timer);
            } else {
                reference();
                result.reference << ms(timer);
            }
        }
    }
    return result;
}

// The prompts of the program's export with its real progress box.
class BoxPrompts : public ScriptedReportPrompts
{
public:
    explicit BoxPrompts(CAppSettings *settings) : box(settings) {}
    ProgressSink *progress(QWidget *parent) override
    {
        box.setParentWindow(parent);
        return &box;
    }
    ReportProgressBox box;
};

// Writes text as UTF-8 as a plain loop would: no sync, no rename.
void writePlain(const QString &path, const QString &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// The reference: the same file work in a plain loop.
void referenceExport(const QString &folder, CDataFile &db, CStorage &storage,
                     const QString &templateText, const QString &indexText)
{
    const QString images = folder + QStringLiteral("/items/images/");
    QDir().mkpath(images);
    const int count = db.doc.lines.size();
    for (int p = 0; p < count; ++p) {
        const QList<QImage> thumbs = storage.getThumbImage(p);
        for (int j = 0; j < thumbs.size(); ++j)
            ListReport::scaledThumbnail(thumbs.at(j))
                .save(images + HtmlExport::thumbnailFileName(p, j), "JPG");
    }
    writePlain(folder + QStringLiteral("/index.html"), indexText);
    const int pictures = db.indexByFieldID(QStringLiteral("images"));
    for (int p = 0; p < count; ++p) {
        CDataFile::slinedata *record = db.doc.lines.at(p);
        QString page = templateText;
        for (int f = 0; f < db.doc.docHeader.size(); ++f) {
            const QString marker = QStringLiteral("%%%VAR") + db.doc.docHeader.at(f).id;
            if (page.contains(marker))
                page.replace(marker, db.fieldToText(record, f, true, false));
        }
        writePlain(folder + QStringLiteral("/items/item") + QString::number(record->id)
                       + QStringLiteral(".html"),
                   page);
        for (const idNameImg &picture :
             record->getListIdNameImg(pictures, QStringLiteral("images"))) {
            const QString source = storage.getNamebyID(picture.id);
            const QString target = images + QFileInfo(source).fileName();
            if (!QFileInfo::exists(target))
                QFile::copy(source, target);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QVector<int> sizes = sizesOption(args, { 10000 });
    const int runs = runsOption(args, 3);
    // "--layout default" or "--layout stored" measures that layout alone.
    const int layoutAt = args.indexOf(QStringLiteral("--layout"));
    const QString onlyLayout = layoutAt > 0 ? args.value(layoutAt + 1) : QString();
    const int picturesAt = args.indexOf(QStringLiteral("--pictures"));
    const QString onlyPictures = picturesAt > 0 ? args.value(picturesAt + 1) : QString();
    const int keepAt = args.indexOf(QStringLiteral("--keep"));
    const QString keep = keepAt > 0 ? args.value(keepAt + 1) : QString();
    const int photoAt = args.indexOf(QStringLiteral("--photo"));
    const QStringList photo = photoAt > 0 ? args.value(photoAt + 1).split(QLatin1Char('x'))
                                          : QStringList();
    const QSize photoSize = photo.size() == 2 ? QSize(photo.at(0).toInt(), photo.at(1).toInt())
                                              : QSize(1024, 768);
    const bool reexport = args.contains(QStringLiteral("--reexport"));
    const bool pauses = args.contains(QStringLiteral("--pauses"));
    const bool anyPictures = onlyPictures != QLatin1String("without");
    QTextStream out(stdout);
    QTemporaryDir dir;
    for (const int count : qAsConst(sizes)) {
        const QString folder = dir.filePath(QStringLiteral("c%1/").arg(count));
        Collection col;
        col.build(folder, count, 0);
        // One photograph per item, none when the pictures are off.
        if (anyPictures)
            writePhotographs(*col.storage, count, photoSize);
        CDataFile *db = col.db.get();
        db->setCFilePath(dir.filePath(QStringLiteral("c%1").arg(count)));
        db->setCFileName(QStringLiteral("Bench.skn"));
        const int images = db->indexByFieldID(QStringLiteral("images"));
        for (int i = 0; i < db->doc.lines.size(); ++i) {
            CDataFile::slinedata *record = db->doc.lines.at(i);
            record->id = i + 1;
            record->setListIdNameImg(images, { idNameImg(i + 1, QStringLiteral("photo")) },
                                     QStringLiteral("images"));
        }
        db->doc.lines.reindex();
        db->doc.docHeader[13].id = QStringLiteral("thumb");
        db->genLocalData();
        col.warmThumbnails(count);
        writeStoredLayout(col.settings->getLocalDataPath());

        C::FILTERS_OP search;
        QWidget workspace;
        CListWidget list(col.storage.get(), col.settings.get(), db, &search, &workspace);
        RecordGridModel *model = list.grid->gridModel();
        model->setDataFile(db);
        model->setColumns(db->columns);
        QVector<int> rows(count);
        for (int row = 0; row < count; ++row)
            rows[row] = row;
        model->setRows(rows);

        for (const bool pictures : { true, false }) {
            if (!onlyPictures.isEmpty() && (onlyPictures == QLatin1String("with")) != pictures)
                continue;
            for (int i = 0; i < db->doc.lines.size(); ++i) {
                db->doc.lines.at(i)->setListIdNameImg(
                    images,
                    pictures ? QList<idNameImg> { idNameImg(i + 1, QStringLiteral("photo")) }
                             : QList<idNameImg>(),
                    QStringLiteral("images"));
            }
            for (const QString &layoutName :
                 { QStringLiteral("default"), QStringLiteral("Bench.html") }) {
                const bool stored = layoutName != QLatin1String("default");
                if (!onlyLayout.isEmpty() && (onlyLayout == QLatin1String("stored")) != stored)
                    continue;
                qDeleteAll(db->layouts);
                db->layouts.clear();
                db->layouts.append(new CDataFile::layoutType(benchLayout(layoutName)));
                db->doc.curLayout = 0;
                const QString loadBefore = benchLoadAverages();
                CItemPreview preview(db, col.settings.get());
                preview.OnTemplateChange();
                int run = 0;
                QString indexText;
                // One export into target through prompts, as the program
                // runs it.
                const auto exportWith = [&](const QString &target, ScriptedReportPrompts &prompts,
                                            std::function<bool()> stop) {
                    QDir().mkpath(target);
                    prompts.folderAnswers = QStringList { target };
                    HtmlExportRun::Context context;
                    context.grid = list.grid;
                    context.db = db;
                    context.settings = col.settings.get();
                    context.storage = col.storage.get();
                    context.prompts = &prompts;
                    context.window = &workspace;
                    context.templateText = preview.templateText();
                    context.stopRequested = std::move(stop);
                    return HtmlExportRun::run(context);
                };
                const auto exportInto = [&](const QString &target) {
                    ScriptedReportPrompts prompts;
                    return exportWith(target, prompts, nullptr);
                };
                if (!keep.isEmpty())
                    return exportInto(keep) ? 0 : 1;
                if (pauses) {
                    // The longest gap between the ticks of a 10 ms timer on
                    // the GUI thread, while the box is shown.
                    const QString target = dir.filePath(QStringLiteral("paused"));
                    exportInto(target);
                    QElapsedTimer sinceTick;
                    double longest = 0;
                    // The box's value where the longest pause ended: where
                    // in the run it was.
                    int longestAt = -1;
                    ReportProgressBox *shown = nullptr;
                    QTimer ticker;
                    ticker.setInterval(10);
                    // Only gaps that begin with the box on screen count:
                    // making and first painting the box is not a pause of
                    // a shown box.
                    bool wasShown = false;
                    QObject::connect(&ticker, &QTimer::timeout, [&] {
                        if (wasShown && ms(sinceTick) > longest) {
                            longest = ms(sinceTick);
                            longestAt = shown && shown->dialog() ? shown->dialog()->value() : -1;
                        }
                        wasShown = shown && shown->dialog() && shown->dialog()->isVisible();
                        sinceTick.restart();
                    });
                    double whole = 0;
                    for (const bool cancel : { false, true }) {
                        BoxPrompts prompts(col.settings.get());
                        shown = &prompts.box;
                        QElapsedTimer clock;
                        clock.start();
                        longest = 0;
                        wasShown = false;
                        sinceTick.start();
                        ticker.start();
                        exportWith(target, prompts, [&] { return cancel && ms(clock) > whole / 2; });
                        ticker.stop();
                        shown = nullptr;
                        if (!cancel)
                            whole = ms(clock);
                        out << count << " items, " << (pictures ? "with" : "without")
                            << " pictures, " << layoutName << " layout, "
                            << (cancel ? "cancelled half way" : "over an earlier export")
                            << ": " << ms(clock) << " ms, longest GUI pause " << longest
                            << " ms (target at most 1000), ending at " << longestAt
                            << "% (-1: box closed); load " << benchLoadAverages()
                            << "\n";
                        out.flush();
                    }
                    QDir(target).removeRecursively();
                    continue;
                }
                if (reexport) {
                    // The earlier export, untimed.
                    const QString target = dir.filePath(QStringLiteral("job"));
                    const QString first = dir.filePath(QStringLiteral("first"));
                    exportInto(target);
                    const Paired t = alternatingPairs(
                        runs, [&] { exportInto(target); }, [&] { exportInto(first); },
                        // The copies replaced are removed, and the first
                        // export's folder, before each run.
                        [&] {
                            StagedFolder::waitForRemovals();
                            QDir(first).removeRecursively();
                            ::sync();
                        });
                    StagedFolder::waitForRemovals();
                    out << count << " items, " << (pictures ? "with" : "without") << " pictures, "
                        << layoutName << " layout: re-export median " << median(t.job)
                        << " ms, first export " << median(t.reference) << " ms, ratio "
                        << median(t.job) / median(t.reference) << " (target at most 1.5); load "
                        << loadBefore << " before, " << benchLoadAverages() << " after\n";
                    out.flush();
                    QDir(target).removeRecursively();
                    QDir(first).removeRecursively();
                    continue;
                }
                const Paired t = alternatingPairs(
                    runs,
                    [&] {
                        const QString target = dir.filePath(QStringLiteral("job%1").arg(++run));
                        exportInto(target);
                        QFile index(target + QStringLiteral("/index.html"));
                        if (index.open(QIODevice::ReadOnly))
                            indexText = QString::fromUtf8(index.readAll());
                    },
                    [&] {
                        referenceExport(dir.filePath(QStringLiteral("ref%1").arg(run)), *db,
                                        *col.storage, preview.templateText(), indexText);
                    },
                    // Each side starts with the other's output removed and
                    // written back: both write a copy of every picture, which
                    // would otherwise fill the disk at the larger sizes and keep
                    // whichever runs next waiting for the disk on the other's
                    // behalf.
                    [&] {
                        const QStringList outputs
                            = QDir(dir.path())
                                  .entryList({ QStringLiteral("job*"), QStringLiteral("ref*") },
                                             QDir::Dirs);
                        for (const QString &output : outputs)
                            QDir(dir.filePath(output)).removeRecursively();
                        ::sync();
                    });
                out << count << " items, " << (pictures ? "with" : "without") << " pictures, "
                    << layoutName << " layout: export median " << median(t.job)
                    << " ms, plain-write reference " << median(t.reference) << " ms, ratio "
                    << median(t.job) / median(t.reference) << " (target at most 1.5); load "
                    << loadBefore << " before, " << benchLoadAverages() << " after\n";
                out.flush();
            }
        }
        out << "  peak memory " << statusKb("VmHWM:") / 1024 << " MB\n";
    }
    return 0;
}
