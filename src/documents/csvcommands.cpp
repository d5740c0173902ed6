#include "csvcommands.h"

#include "cstorage.h"
#include "csvformat.h"
#include "documentslog.h"
#include "eventwaits.h"
#include "imagehelpers.h"
#include "parallelwork.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QString tr(const char *text)
{
    return StaticTranslate::t(QLatin1String(text));
}

// Reports a share of work to the sink only when the whole percent changes,
// so that a long run makes at most about a hundred repaint waits. With a
// serving interval it also reports once that much time has passed since the
// last report, so that the box serves its events however slow the steps.
class Throttle
{
public:
    explicit Throttle(ProgressSink *sink, int servingMs = 0)
        : m_sink(sink)
        , m_servingMs(servingMs)
    {
        m_sinceReport.start();
    }
    void set(double value)
    {
        m_value = value;
        if (!m_sink)
            return;
        if (int(value) == m_last && (m_servingMs <= 0 || !m_sinceReport.hasExpired(m_servingMs)))
            return;
        serve(value);
    }
    // Reports value now: the box repaints and serves its events.
    void serve(double value)
    {
        m_value = value;
        if (!m_sink)
            return;
        m_last = int(value);
        m_sink->setValue(value);
        m_sinceReport.restart();
    }
    int servingMs() const { return m_servingMs; }
    // The last value given.
    double value() const { return m_value; }

private:
    ProgressSink *m_sink;
    int m_servingMs;
    double m_value = 0;
    int m_last = -1;
    QElapsedTimer m_sinceReport;
};

// Serves pending events once 40 ms have passed since it last did, for
// passes over every picture name of a file, which have no bar of their own.
class EventPasses
{
public:
    void serveWhenDue()
    {
        if (m_clock.due())
            QCoreApplication::processEvents();
    }

private:
    ServingClock m_clock;
};

// Runs work aside as runServingEvents does, reporting value() to the box
// through bar after each turn, at each whole percent and at the bar's
// serving interval: long work in the background, the box and the window
// answering. Often enough to see each percent soon after it is passed.
void runServingTheBox(const std::function<void()> &work, Throttle *bar,
                      const std::function<double()> &value)
{
    runServingEvents(
        work, [bar, &value] { bar->set(value()); }, qBound(1, bar->servingMs() / 4, 10));
}

struct PictureCopyJob
{
    QString source;
    QString target;
};

// The export's picture copies on a worker thread of its own: copy() hands
// it one item's pictures and waits for them, reporting value to the box at
// the throttle's interval meanwhile, so that a slow disk holds up the
// export, not the window. One thread for the whole export: starting one
// per item costs more than a copy on a busy machine.
class PictureCopier
{
public:
    explicit PictureCopier(CsvCommands::PictureCopy copy)
        : m_copy(std::move(copy))
    {
    }
    ~PictureCopier()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    PictureCopier(const PictureCopier &) = delete;
    PictureCopier &operator=(const PictureCopier &) = delete;

    void copy(const QVector<PictureCopyJob> &jobs, Throttle *bar, double value)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_jobs = &jobs;
        m_busy = true;
        m_wake.notify_all();
        // Served through the box: the sink decides how its events are served.
        waitServingEvents(
            lock, m_done, [this] { return !m_busy; }, bar->servingMs(),
            [bar, value] { bar->serve(value); });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_busy || m_quit; });
            if (m_quit)
                return;
            const QVector<PictureCopyJob> &jobs = *m_jobs;
            lock.unlock();
            for (const PictureCopyJob &job : jobs) {
                // One already there is kept.
                if (!QFileInfo::exists(job.target))
                    m_copy(job.source, job.target);
            }
            lock.lock();
            m_busy = false;
            m_done.notify_all();
        }
    }

    CsvCommands::PictureCopy m_copy;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const QVector<PictureCopyJob> *m_jobs = nullptr;
    bool m_busy = false;
    bool m_quit = false;
};

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

} // namespace

CsvCommands::CsvCommands(CDataFile *db, UserPrompts *prompts)
    : m_db(db)
    , m_prompts(prompts)
{
}

QString CsvCommands::withCsvSuffix(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1String(".csv");
}

bool CsvCommands::copyPicture(const QString &source, const QString &target)
{
    QFile from;
    if (!openRegularFile(from, source))
        return false;
    // Written beside the target and renamed into place: a copy cut short
    // leaves no picture under the name, and a file of that name that came
    // meanwhile is not replaced. Not synced one by one: these are copies.
    QTemporaryFile to(target + QLatin1String(".XXXXXX"));
    if (!to.open())
        return false;
    QByteArray block;
    while (!(block = from.read(1 << 20)).isEmpty()) {
        if (to.write(block) != block.size())
            return false;
    }
    if (from.error() != QFileDevice::NoError || !to.flush())
        return false;
    to.setPermissions(QFileInfo(source).permissions());
    if (!to.rename(target))
        return false;
    to.setAutoRemove(false);
    return true;
}

// ---- Export -------------------------------------------------------------------

CsvCommands::ExportStatus CsvCommands::exportAll(const QString &path, const QString &codecName,
                                                 QChar delimiter, ProgressSink *progress)
{
    QVector<int> positions;
    const int count = m_db ? m_db->doc.lines.size() : 0;
    positions.reserve(count);
    for (int i = 0; i < count; ++i)
        positions.append(i);
    return writeFile(path, codecName, delimiter, positions, count, QLatin1Char('*'), progress);
}

CsvCommands::ExportStatus CsvCommands::exportRows(const QString &path, const QString &codecName,
                                                  QChar delimiter, const QVector<GridRow> &rows,
                                                  ProgressSink *progress)
{
    // -1 stands for a row that does not count: a step without a line.
    QVector<int> positions;
    positions.reserve(rows.size());
    const int count = m_db ? m_db->doc.lines.size() : 0;
    for (const GridRow &row : rows) {
        if (!row.counted) {
            positions.append(-1);
            continue;
        }
        const int position = m_db ? m_db->getIndex(row.recordId) : -1;
        if (position >= 0 && position < count)
            positions.append(position);
    }
    return writeFile(path, codecName, delimiter, positions, rows.size(), QChar(0x2605), progress);
}

CsvCommands::ExportStatus CsvCommands::writeFile(const QString &path, const QString &codecName,
                                                 QChar delimiter, const QVector<int> &positions,
                                                 int steps, QChar ratingChar,
                                                 ProgressSink *progress)
{
    const auto cantCreate = [this]() {
        if (m_prompts)
            m_prompts->showInfoMessageBox(tr("Error"), tr("Can't create file!"));
        return ExportStatus::CantCreate;
    };
    CsvFormat::Encoder encoder(codecName);
    if (!m_db || !encoder.isValid())
        return cantCreate();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return cantCreate();

    m_stop = false;
    if (progress)
        progress->begin(tr("Export") + QLatin1String("..."), 0, 100);
    Throttle bar(progress, servingInterval);
    bar.set(0);

    const QVector<CDataFile::sdtype> &header = m_db->doc.docHeader;
    QStringList ids;
    QStringList titles;
    for (const CDataFile::sdtype &def : header) {
        ids.append(def.id);
        titles.append(def.title);
    }
    qCDebug(lcDocuments) << "Export" << ids;
    file.write(encoder.encode(CsvFormat::csvLine(ids, delimiter)));
    file.write(encoder.encode(CsvFormat::csvLine(titles, delimiter)));

    const QString folder = folderOf(path);
    PictureCopier copier(m_copyPicture ? m_copyPicture : PictureCopy(&CsvCommands::copyPicture));
    QSet<int> copied;
    QList<int> imageIds;
    QVector<PictureCopyJob> copies;
    // Lines are gathered in one text and encoded a block at a time.
    constexpr int blockSize = 1 << 16;
    QString block;
    block.reserve(blockSize + 4096);
    const auto writeBlock = [&file, &encoder, &block]() {
        file.write(encoder.encode(block));
        block.resize(0);
    };
    bool stopped = false;
    const double step = steps > 0 ? 100.0 / steps : 0;
    double value = 0;
    for (const int position : positions) {
        if (position >= 0) {
            CDataFile::slinedata *record = m_db->doc.lines.at(position);
            imageIds.clear();
            for (int field = 0; field < header.size(); ++field) {
                if (field > 0)
                    block += delimiter;
                CsvFormat::appendQuotedField(
                    &block, CsvFormat::fieldText(*m_db, record, field, ratingChar, &imageIds));
            }
            block += QLatin1String("\r\n");
            if (block.size() >= blockSize)
                writeBlock();
            // Pictures go beside the file under their own names; one already
            // there is kept, and a copy that fails is not an error.
            copies.clear();
            for (const int id : qAsConst(imageIds)) {
                if (!m_db->storage || copied.contains(id))
                    continue;
                copied.insert(id);
                const QString source = m_db->storage->getNamebyID(id, false);
                copies.append({ source, folder + QFileInfo(source).fileName() });
            }
            if (!copies.isEmpty())
                copier.copy(copies, &bar, value);
        }
        if (m_stop || (progress && progress->wasCanceled())) {
            stopped = true;
            break;
        }
        value += step;
        bar.set(value);
    }
    writeBlock();
    if (progress)
        progress->end();
    if (!file.commit())
        return cantCreate();
    return stopped ? ExportStatus::Stopped : ExportStatus::Written;
}

// ---- Import -------------------------------------------------------------------

QVector<int> CsvCommands::columnMap(const QStringList &header) const
{
    QVector<int> map;
    map.reserve(header.size());
    for (const QString &id : header)
        map.append(m_db ? m_db->indexByFieldID(id) : -1);
    return map;
}

QVector<CsvCommands::ImageCell>
CsvCommands::imageCells(const QString &path, const QString &codecName, QChar delimiter,
                        const QVector<int> &columnMap, const QString &baseFolder,
                        const std::function<void(double)> &scanned) const
{
    QVector<int> imageColumns;
    for (int column = 0; column < columnMap.size(); ++column) {
        const int field = columnMap.at(column);
        if (field >= 0 && m_db->doc.docHeader.at(field).type == CDataFile::TypeImageList)
            imageColumns.append(column);
    }
    QVector<ImageCell> cells;
    if (imageColumns.isEmpty())
        return cells;
    QFile file;
    if (!openRegularFile(file, path))
        return cells;
    const double size = double(qMax<qint64>(1, file.size()));
    CsvFormat::LineReader lines(&file, codecName);
    QString text;
    QVector<QStringRef> row;
    for (int line = 0; lines.next(&text); ++line) {
        if (scanned && line % 256 == 0)
            scanned(lines.bytesTaken() / size);
        if (line < 2)
            continue;
        CsvFormat::Reader(text, delimiter).next(&row);
        if (row.size() != columnMap.size())
            continue;
        for (const int column : qAsConst(imageColumns)) {
            ImageCell cell;
            cell.field = columnMap.at(column);
            cell.paths = CsvFormat::imagePaths(CsvFormat::cleanCell(row.at(column)), baseFolder);
            if (!cell.paths.isEmpty())
                cells.append(cell);
        }
    }
    if (scanned)
        scanned(1.0);
    return cells;
}

QStringList CsvCommands::outsideImagePaths(const QVector<ImageCell> &cells,
                                           const QString &baseFolder)
{
    // Only the names that an import tries. Each name is resolved on disk
    // once, several at a time, with events served between the groups: a
    // file naming many pictures on a slow disk must not freeze the box.
    struct Place
    {
        QString path;
        bool inside = false;
    };
    std::vector<Place> unknown;
    QSet<QString> queued;
    EventPasses passes;
    for (const ImageCell &cell : cells) {
        passes.serveWhenDue();
        for (int k = 0; k < cell.paths.size() && k < maxImportedImages; ++k) {
            const QString &path = cell.paths.at(k);
            if (!m_inside.contains(path) && !queued.contains(path)) {
                queued.insert(path);
                unknown.push_back({ path, false });
            }
        }
    }
    queued.clear();
    constexpr size_t group = 2048;
    for (size_t first = 0; first < unknown.size(); first += group) {
        std::vector<Place> places(
            std::make_move_iterator(unknown.begin() + first),
            std::make_move_iterator(unknown.begin() + std::min(unknown.size(), first + group)));
        forEachInParallel(places, [&baseFolder](Place &place) {
            place.inside = CsvFormat::isInsideFolder(place.path, baseFolder);
        });
        for (const Place &place : places)
            m_inside.insert(place.path, place.inside);
        QCoreApplication::processEvents();
    }
    QStringList outside;
    for (const ImageCell &cell : cells) {
        passes.serveWhenDue();
        for (int k = 0; k < cell.paths.size() && k < maxImportedImages; ++k) {
            const QString &path = cell.paths.at(k);
            if (!m_inside.value(path))
                outside.append(path);
        }
    }
    return outside;
}

void CsvCommands::planPictures(const QVector<ImageCell> &cells, const QString &baseFolder)
{
    m_planned.clear();
    m_plannedNext = 0;
    m_pictureBatch = 0;
    if (!m_db->storage)
        return;
    // The steps of importImages: each cell's new record starts with the
    // template's pictures, and every name tried takes a place.
    EventPasses passes;
    for (const ImageCell &cell : cells) {
        passes.serveWhenDue();
        int tried = m_db->doc.defLine ? m_db->doc.defLine->getListIdNameImgSize(
                        cell.field, m_db->doc.docHeader.at(cell.field).id)
                                      : 0;
        for (const QString &path : cell.paths) {
            if (tried >= maxImportedImages)
                break;
            if (!m_outsideAllowed) {
                auto inside = m_inside.constFind(path);
                if (inside == m_inside.constEnd())
                    inside = m_inside.insert(path, CsvFormat::isInsideFolder(path, baseFolder));
                if (!inside.value())
                    continue;
            }
            ++tried;
            PlannedPicture planned;
            planned.path = path;
            m_planned.append(planned);
        }
    }
}

bool CsvCommands::takePlannedPicture(const QString &path, idNameImg *added, QString *failure)
{
    if (m_plannedNext >= m_planned.size() || m_planned.at(m_plannedNext).path != path)
        return false;
    if (!m_planned.at(m_plannedNext).imported) {
        // The next pictures, several per thread; a path that failed before
        // is not tried again. The batch grows while batches are quick and
        // shrinks when one is slow (a busy disk): large enough that the
        // disk's waits are shared by many, short enough that the lines
        // do not wait long for them.
        const int threads = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
        if (m_pictureBatch <= 0)
            m_pictureBatch = 4 * threads;
        const int end = qMin(m_planned.size(), m_plannedNext + m_pictureBatch);
        QStringList paths;
        QVector<int> positions;
        for (int k = m_plannedNext; k < end; ++k) {
            PlannedPicture &planned = m_planned[k];
            planned.imported = true;
            const auto known = m_failedPaths.constFind(planned.path);
            if (known != m_failedPaths.constEnd()) {
                planned.failure = known.value();
                continue;
            }
            paths.append(planned.path);
            positions.append(k);
        }
        QStringList failures;
        QVector<idNameImg> results;
        QElapsedTimer took;
        took.start();
        const auto importBatch = [&] { results = m_db->storage->addImages(paths, &failures); };
        if (m_whileImporting)
            m_whileImporting(importBatch);
        else
            importBatch();
        const qint64 ms = took.elapsed();
        if (ms < batchQuickMs && m_pictureBatch < 64 * threads)
            m_pictureBatch *= 2;
        else if (ms > batchSlowMs && m_pictureBatch > threads)
            m_pictureBatch /= 2;
        for (int k = 0; k < positions.size(); ++k) {
            PlannedPicture &planned = m_planned[positions.at(k)];
            planned.added = results.at(k);
            planned.failure = failures.at(k);
            if (planned.added.id < 0)
                m_failedPaths.insert(planned.path, planned.failure);
        }
        // Events are served between the batches too, whatever the box does,
        // outside the store's import lock, which an event could otherwise
        // ask for again.
        QCoreApplication::processEvents();
    }
    const PlannedPicture &planned = m_planned.at(m_plannedNext++);
    *added = planned.added;
    *failure = planned.failure;
    return true;
}

void CsvCommands::dropPlannedPictures()
{
    QVector<int> unused;
    for (int k = m_plannedNext; k < m_planned.size(); ++k) {
        if (m_planned.at(k).added.id >= 0)
            unused.append(m_planned.at(k).added.id);
    }
    if (!unused.isEmpty() && m_db->storage)
        m_db->storage->withdrawImported(unused, m_db->storage->getLastID());
    m_planned.clear();
    m_plannedNext = 0;
    m_inside.clear();
}

CsvCommands::ImportStatus CsvCommands::importFile(const QString &path, const QString &codecName,
                                                  const QString &delimiterData,
                                                  ProgressSink *progress)
{
    m_added = 0;
    if (m_db && !m_db->recordsMayChange())
        return ImportStatus::Refused;
    // Only a regular file: opening a FIFO would wait for a writer with the
    // window blocked and no box up.
    QFile file;
    if (!m_db || !openRegularFile(file, path)) {
        if (m_prompts)
            m_prompts->showInfoMessageBox(tr("Error"), tr("Can't open file!"));
        return ImportStatus::CantOpen;
    }
    if (file.size() < 1)
        return ImportStatus::EmptyFile;
    const QString baseFolder = folderOf(path);
    QChar delimiter = QLatin1Char(',');
    if (delimiterData == QLatin1String("Auto"))
        delimiter = CsvFormat::detectDelimiter(file.read(16375));
    else if (!delimiterData.isEmpty())
        delimiter = delimiterData.at(0);
    file.close();

    QVector<CDataFile::slinedata *> records;
    m_failures = PictureFailures();
    m_failedPaths.clear();
    const int firstPicture = m_db->storage ? m_db->storage->getLastID() : 0;
    readRecords(path, codecName, delimiter, baseFolder, &records, progress);
    m_failedPaths.clear();
    m_db->doc.lines.reserve(m_db->doc.lines.size() + records.size());
    // The list refuses while formulas run; then from the first record on,
    // as nothing in between lets them start.
    for (CDataFile::slinedata *record : qAsConst(records)) {
        if (!m_db->doc.lines.append(record))
            break;
        ++m_added;
    }
    if (m_added < records.size()) {
        // The refused records go, and the pictures stored for them.
        QVector<int> pictures;
        for (int k = m_added; k < records.size(); ++k) {
            pictures += m_db->picturesStoredFor(records.at(k), firstPicture);
            CDataFile::freeDataLine(records.at(k));
            delete records.at(k);
        }
        if (m_db->storage)
            m_db->storage->withdrawImported(
                pictures, m_added == 0 ? firstPicture : m_db->storage->getLastID());
        if (m_added == 0)
            return ImportStatus::Refused;
    }
    // Gone before the identifiers are drawn, which take their own room.
    records = QVector<CDataFile::slinedata *>();
    qCDebug(lcDocuments) << "CSV import added" << m_added << "lines";

    reportPictureFailures();
    if (m_prompts)
        m_prompts->showInfoMessageBox(tr("Import"),
                                      QString::number(m_added) + QLatin1Char(' ')
                                          + tr("items successfully imported"));
    m_db->modified = true;
    m_db->OnChectDBToUStaticID();
    return ImportStatus::Imported;
}

void CsvCommands::readRecords(const QString &path, const QString &codecName, QChar delimiter,
                              const QString &baseFolder, QVector<CDataFile::slinedata *> *records,
                              ProgressSink *progress)
{
    // The box is on screen before the file is read: the pass over the
    // pictures the lines name takes the first part of the bar, the lines
    // the rest.
    if (progress) {
        progress->begin(tr("File load..."), 0, 100);
        progress->hideCancelButton();
    }
    // Lines naming many pictures take their time: the box is served by the
    // clock as well as by the percent.
    Throttle bar(progress, 50);
    bar.set(0);
    QFile file;
    if (!openRegularFile(file, path)) {
        if (progress)
            progress->end();
        return;
    }
    const qint64 fileSize = file.size();
    CsvFormat::LineReader lines(&file, codecName);
    // The cells of the next line, which holds them.
    QString line;
    QVector<QStringRef> cells;
    const auto nextLine = [&]() {
        cells.clear();
        if (!lines.next(&line))
            return false;
        CsvFormat::Reader(line, delimiter).next(&cells);
        return true;
    };
    QStringList header;
    if (nextLine()) {
        for (const QStringRef &cell : qAsConst(cells))
            header.append(cell.toString().remove(QLatin1Char('"')));
    }
    const QVector<int> map = columnMap(header);
    prepareColumns(map, true);
    // Line 2 holds the titles, which are not read.
    nextLine();

    constexpr double scanShare = 20.0;
    double start = 0.0;
    const QVector<ImageCell> pictures
        = imageCells(path, codecName, delimiter, map, baseFolder, [&](double done) {
              start = scanShare;
              bar.set(scanShare * done);
          });
    // One question for the whole file, before anything is added.
    const QStringList outside = outsideImagePaths(pictures, baseFolder);
    m_outsideAllowed
        = !outside.isEmpty() && m_prompts && m_prompts->confirmOutsideImages(baseFolder, outside);
    planPictures(pictures, baseFolder);
    // The pictures are imported on other threads while the box is served.
    m_whileImporting = [&bar](const std::function<void()> &work) {
        runServingTheBox(work, &bar, [&bar] { return bar.value(); });
    };
    const auto importingEnds = qScopeGuard([this] { m_whileImporting = nullptr; });

    const double size = double(qMax<qint64>(1, fileSize));
    while (nextLine()) {
        if (CDataFile::slinedata *record = importCSVCells(cells, map, baseFolder))
            records->append(record);
        bar.set(start + (100.0 - start) * lines.bytesTaken() / size);
    }
    bar.set(100);
    dropPlannedPictures();
    if (progress)
        progress->end();
}

CsvCommands::PictureFailures CsvCommands::takePictureFailures()
{
    PictureFailures taken = m_failures;
    m_failures = PictureFailures();
    return taken;
}

void CsvCommands::reportPictureFailures()
{
    const PictureFailures failures = takePictureFailures();
    if (failures.count == 0 || !m_prompts)
        return;
    QString text = tr("Pictures that could not be imported:") + QLatin1Char(' ')
        + QString::number(failures.count);
    for (const QString &line : failures.lines)
        text += QLatin1Char('\n') + line;
    if (failures.count > failures.lines.size())
        text += QStringLiteral("\n...");
    // The names come from the file: shown as plain text, never as markup.
    m_prompts->showInfoMessageBox(QCoreApplication::applicationName(),
                                  Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

CDataFile::slinedata *CsvCommands::importCSVLine(const QStringList &line,
                                                 const QVector<int> &columnMap,
                                                 const QString &baseFolder)
{
    QVector<QStringRef> cells;
    cells.reserve(line.size());
    for (const QString &cell : line)
        cells.append(QStringRef(&cell));
    return importCSVCells(cells, columnMap, baseFolder);
}

CDataFile::slinedata *CsvCommands::importCSVCells(const QVector<QStringRef> &line,
                                                  const QVector<int> &columnMap,
                                                  const QString &baseFolder)
{
    if (!m_db || line.isEmpty() || line.size() != columnMap.size())
        return nullptr;
    auto *record = new CDataFile::slinedata;
    m_db->construcDataLine(record);
    if (m_db->doc.defLine)
        m_db->copyDataLine(m_db->doc.defLine, record, nullptr);
    m_foldText = !m_db->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
    prepareColumns(columnMap, false);
    for (int column = 0; column < line.size(); ++column) {
        const ColumnReader &reader = m_columns.at(column);
        if (reader.field < 0)
            continue;
        setFieldFromCell(record, reader, CsvFormat::cleanCell(line.at(column)), baseFolder);
    }
    return record;
}

void CsvCommands::prepareColumns(const QVector<int> &columnMap, bool force)
{
    const QVector<CDataFile::sdtype> &header = m_db->doc.docHeader;
    if (!force && columnMap == m_columnsMap && m_columns.size() == columnMap.size()
        && m_columnsDateFormat == m_db->doc.dateFormat)
        return;
    m_columnsMap = columnMap;
    m_columnsDateFormat = m_db->doc.dateFormat;
    m_dateReader = std::make_unique<CsvFormat::DateReader>(m_db->doc.dateFormat);
    m_columns.clear();
    m_columns.reserve(columnMap.size());
    for (const int field : columnMap) {
        ColumnReader reader;
        if (field >= 0 && field < header.size()) {
            const CDataFile::sdtype &def = header.at(field);
            reader.field = field;
            reader.type = CDataFile::EntryTypes(def.type);
            reader.id = def.id;
            if (reader.type == CDataFile::TypeTags)
                reader.tags = std::make_shared<CsvFormat::TagMatcher>(def.values);
        }
        m_columns.append(reader);
    }
}

void CsvCommands::setFieldFromCell(CDataFile::slinedata *record, const ColumnReader &column,
                                   const QString &cell, const QString &baseFolder)
{
    using C = CDataFile;
    const int field = column.field;
    const QString &id = column.id;
    const C::EntryTypes type = column.type;
    // Icon and type 12 act whatever the cell holds; every other type keeps
    // its default for an empty cell.
    if (type == C::TypeIcon) {
        C::SDTIcon icon = record->getSdtIcon(field, id);
        icon.integer = 0;
        record->setSdtIcon(field, icon, id);
        return;
    }
    if (type == C::TypeUnnamed) {
        record->setIntValue(field, -1, C::TypeUnnamed, id);
        return;
    }
    // The export writes a rating of 0 as an empty field, so that is what an
    // empty Rating cell reads as.
    if (type == C::TypeRating && cell.isEmpty()) {
        record->setRatingIntValue(field, 0, id);
        return;
    }
    if (cell.isEmpty())
        return;

    switch (type) {
    case C::TypeNumber: {
        double number = 0;
        if (CsvFormat::parseNumber(cell, &number))
            record->setDoubleValue(field, number, id);
        break;
    }
    case C::TypeInteger: {
        int number = 0;
        if (CsvFormat::parseInteger(cell, &number))
            record->setIntValue(field, number, C::TypeInteger, id);
        break;
    }
    case C::TypeDate: {
        qint32 packed = 0;
        if (m_dateReader->read(cell, &packed))
            record->setDateIntValue(field, packed, id);
        break;
    }
    case C::TypeString:
    case C::TypeText:
        record->setStringValue(field, cell, type, id);
        if (m_foldText)
            record->setTextValueNoModified(field, cell, type, id);
        else
            record->setStringValueNoModified(field, cell, type, id);
        break;
    case C::TypeImageList:
        importImages(record, field, cell, baseFolder);
        break;
    case C::TypeCategory:
        record->setCategoryStringValue(field, cell, id);
        break;
    case C::TypeFixedCategory:
        record->setFixedCategoryStringValue(field, cell, id);
        break;
    case C::TypeTags:
        for (const int tag : column.tags->match(cell))
            record->appendListIntValue(field, tag, id);
        break;
    case C::TypeRating: {
        int stars = 0;
        if (CsvFormat::parseRating(cell, &stars))
            record->setRatingIntValue(field, stars, id);
        break;
    }
    case C::TypeLocation: {
        double latitude = 0;
        double longitude = 0;
        if (CsvFormat::parseLocation(cell, &latitude, &longitude))
            record->setSdtLocation(field, latitude, longitude, id);
        break;
    }
    case C::TypeTime: {
        qint32 packed = 0;
        if (CsvFormat::parseTime(cell, &packed))
            record->setTimeIntValue(field, packed, id);
        break;
    }
    default:
        // None, Authors and Formula are not read.
        break;
    }
}

void CsvCommands::importImages(CDataFile::slinedata *record, int field, const QString &cell,
                               const QString &baseFolder)
{
    CStorage *storage = m_db->storage;
    if (!storage)
        return;
    const QString &id = m_db->doc.docHeader.at(field).id;
    // Every name tried takes a place, whether or not its picture loads: a
    // cell naming a missing picture thousands of times costs fifty tries.
    int tried = record->getListIdNameImgSize(field, id);
    for (const QString &path : CsvFormat::imagePaths(cell, baseFolder)) {
        if (tried >= maxImportedImages)
            break;
        if (!m_outsideAllowed) {
            // Known for the names of a whole file, which were looked at once.
            const auto known = m_inside.constFind(path);
            if (known == m_inside.constEnd() ? !CsvFormat::isInsideFolder(path, baseFolder)
                                             : !known.value())
                continue;
        }
        ++tried;
        idNameImg added(-1, QString());
        QString failure;
        if (!takePlannedPicture(path, &added, &failure)) {
            const auto known = m_failedPaths.constFind(path);
            if (known != m_failedPaths.constEnd()) {
                failure = known.value();
            } else {
                added = storage->addImage(path);
                if (added.id < 0)
                    failure = m_failedPaths.insert(path, storage->importError()).value();
            }
        }
        if (added.id < 0) {
            ++m_failures.count;
            if (m_failures.lines.size() < listedFailures && !m_failures.lines.contains(failure))
                m_failures.lines.append(failure);
            continue;
        }
        const QString name = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
        record->appendListIdNameImg(field, idNameImg(added.id, name), id);
    }

    const QList<idNameImg> images = record->getListIdNameImg(field, id);
    const QVector<CDataFile::sdtype> &header = m_db->doc.docHeader;
    if (images.isEmpty() || header.size() < 2 || header.at(1).type != CDataFile::TypeIcon)
        return;
    const QString &iconId = header.at(1).id;
    const CDataFile::SDTIcon current = record->getSdtIcon(1, iconId);
    record->setSdtIcon(
        1, CDataFile::SDTIcon(images.first().id, newIconUid(), current.images, iconId), iconId);
}

qint64 CsvCommands::newIconUid()
{
    const qint64 random = QRandomGenerator::global()->bounded(RAND_MAX);
    return QDateTime::currentMSecsSinceEpoch() + random * (qint64(1) << 24);
}

void CsvCommands::rebuildThumbnails(CDataFile *db, bool newUid, ProgressSink *progress)
{
    if (!db || !db->storage) {
        qCWarning(lcDocuments) << "ERR rebuildThumbnails: database or image store == NULL";
        return;
    }
    CStorage *storage = db->storage;
    const int iconField = db->indexByFieldType(CDataFile::TypeIcon);
    const int imageField = db->indexByFieldType(CDataFile::TypeImageList);
    if (progress) {
        progress->begin(tr("Updating Icons...") + QLatin1String("..."), 0, 101);
        progress->hideCancelButton();
    }
    storage->clearThumbImage();
    // Pictures still being copied in are whole before anything reads them.
    storage->waitForPictures();
    Throttle bar(progress, servingInterval);
    bar.set(0);
    // What each record's thumbnails come from, taken here: the window reads
    // the records while the box is served.
    struct Registration
    {
        int position = 0;
        QList<QImage> icons;
        qint64 uid = 0;
        QList<idNameImg> pictures;
    };
    const int count = db->doc.lines.size();
    std::vector<Registration> registrations;
    registrations.reserve(size_t(count));
    const QString none;
    for (int i = 0; i < count; ++i) {
        CDataFile::slinedata *record = db->doc.lines.at(i);
        if (newUid && iconField >= 0)
            record->setIconUid(iconField, newIconUid(), none);
        const CDataFile::SDTIcon icon = record->getSdtIcon(iconField, none);
        registrations.push_back(
            { i, icon.images, icon.iconUid,
              imageField >= 0 ? record->getListIdNameImg(imageField, none) : QList<idNameImg>() });
        bar.set(0);
    }
    // The thumbnails are read or made on several threads, away from the
    // window's.
    std::atomic<int> done { 0 };
    runServingTheBox(
        [&] {
            forEachInParallel(registrations, [storage, &done](Registration &registration) {
                storage->loadThumbIcon(registration.position, registration.icons, registration.uid,
                                       registration.pictures, false, false, -1);
                ++done;
            });
        },
        &bar, [&done, count] { return count > 0 ? 100.0 * done.load() / count : 0.0; });
    if (progress) {
        progress->setValue(100);
        progress->end();
    }
}
