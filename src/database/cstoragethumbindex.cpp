// The thumbnail cache's check against the image folder and its index.
//
// The index, a file beside the cache folder, keeps for every picture of the
// image folder the stamp (modification time in milliseconds and size) and the
// name hash it had at the last check. A load registers every record from the
// index alone, without a file look-up per picture; the check then runs on the
// thread pool, renames the registrations of pictures that changed or
// vanished, makes the missing thumbnails, deletes stale cache files and
// writes the index again. The index only saves work: a missing or damaged one
// is rebuilt by the check, and every name it gives is checked.

#include "cstorage.h"
#include "cstoragethumbs_p.h"
#include "databaselog.h"

#include "imageidtext.h"
#include "safefile.h"
#include "threadhandover.h"
#include "userprompts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kThumbNameLength = 2 + 32 + 16;
// Temporary thumbnail files left by a killed run are removed by the cache
// check once they are this old.
constexpr qint64 kStaleTemporarySeconds = 3600;

// The index file: a header of the magic, the entry count and a zero word,
// then one entry per picture by rising id, then an FNV-1a hash of all that
// came before. Native byte order: the cache never leaves the machine.
constexpr char kIndexMagic[8] = { 'K', 'N', 'T', 'H', 'I', 'D', 'X', '1' };
constexpr int kHeaderSize = 16;
struct IndexEntry
{
    qint32 id;
    qint32 zero;
    qint64 modified;
    qint64 size;
    uchar digest[16];
};
static_assert(sizeof(IndexEntry) == 40, "index entries are 40 bytes");
// More pictures than an image folder can name.
constexpr quint64 kMaxIndexEntries = quint64(std::numeric_limits<int>::max()) / 8;

quint64 fnv1aMore(quint64 hash, const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        hash ^= uchar(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

quint64 fnv1a(const char *data, size_t size)
{
    return fnv1aMore(14695981039346656037ull, data, size);
}

int thumbHexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Whether a directory entry is a regular file (a link is not); info, when
// given, receives its status.
bool isRegularAt(int dirFd, const char *name, unsigned char type, struct stat *info)
{
    if (type != DT_REG && type != DT_UNKNOWN)
        return false;
    if (type == DT_REG && !info)
        return true;
    struct stat local;
    struct stat *target = info ? info : &local;
    return ::fstatat(dirFd, name, target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target->st_mode);
}

// Reads lower-case hex digits that fit a signed 32-bit int (as thumbnail
// names are written); false for anything else.
bool parseLowerHex(const char *text, int length, int &id)
{
    quint64 value = 0;
    for (int i = 0; i < length; ++i) {
        const int digit = thumbHexValue(text[i]);
        if (digit < 0)
            return false;
        value = value * 16 + quint64(digit);
        if (value > quint64(std::numeric_limits<int>::max()))
            return false;
    }
    id = int(value);
    return true;
}

// Whether name is the hidden file that a picture import writes a picture in
// before it gives it its name: "." + "img" + 8 hex digits + ".jpg.new-" +
// the importing process's id.
bool isPictureInWriting(const char *name)
{
    QByteArray target;
    if (SafeFile::newFileLeftBy(name, &target) == 0 || target.size() != 15
        || !target.startsWith("img") || !target.endsWith(".jpg"))
        return false;
    for (int i = 3; i < 11; ++i) {
        if (thumbHexValue(target.at(i)) < 0)
            return false;
    }
    return true;
}

// Removes the pictures in writing that processes gone left in the folder
// (open as folderFd): an import killed before it named them. Those of a
// running process stay, whoever runs it: another instance may be writing
// them. Only regular files go; a link is never followed.
void removeLeftPictures(int folderFd, const QString &folder, const std::vector<QByteArray> &names)
{
    std::map<pid_t, bool> running;
    int removed = 0;
    qint64 bytes = 0;
    for (const QByteArray &name : names) {
        const pid_t pid = SafeFile::newFileLeftBy(name.constData(), nullptr);
        auto known = running.find(pid);
        if (known == running.end())
            known = running.emplace(pid, SafeFile::processRuns(pid)).first;
        struct stat info;
        if (known->second || ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode) || ::unlinkat(folderFd, name.constData(), 0) != 0)
            continue;
        ++removed;
        bytes += qint64(info.st_size);
    }
    if (removed > 0)
        qCWarning(lcDatabase).nospace()
            << "removed " << removed << " unfinished pictures (" << bytes
            << " bytes) that imports which did not end left in " << folder;
}

// A growing array of plain values in room mapped from the system and
// unmapped when it goes: the check's passing tables then leave nothing
// behind in the heaps of the threads that made them.
template<typename T> class SystemArray
{
public:
    SystemArray() = default;
    SystemArray(const SystemArray &) = delete;
    SystemArray &operator=(const SystemArray &) = delete;
    ~SystemArray() { release(); }

    // False when the room cannot be had.
    bool push_back(const T &value)
    {
        if (m_size == m_capacity && !reserve(qMax<size_t>(4096, 2 * m_capacity)))
            return false;
        m_data[m_size++] = value;
        return true;
    }
    // Zero-filled values up to count.
    bool resize(size_t count)
    {
        if (count > m_capacity && !reserve(count))
            return false;
        if (count > m_size)
            std::memset(static_cast<void *>(m_data + m_size), 0, (count - m_size) * sizeof(T));
        m_size = count;
        return true;
    }
    void release()
    {
        if (m_data)
            ::munmap(m_data, m_capacity * sizeof(T));
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    T &operator[](size_t i) { return m_data[i]; }
    size_t size() const { return m_size; }

private:
    bool reserve(size_t count)
    {
        void *room = m_data
            ? ::mremap(m_data, m_capacity * sizeof(T), count * sizeof(T), MREMAP_MAYMOVE)
            : ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED)
            return false;
        m_data = static_cast<T *>(room);
        m_capacity = count;
        return true;
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Tells the store's thread which records the check renamed.
class CheckEndedEvent : public QEvent
{
public:
    CheckEndedEvent(QVector<int> renamed, quint64 checkGeneration)
        : QEvent(kind())
        , positions(std::move(renamed))
        , generation(checkGeneration)
    {
    }
    static QEvent::Type kind()
    {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }

    const QVector<int> positions;
    const quint64 generation;
};

} // namespace

QString CStorage::cacheKey() const
{
    std::lock_guard<std::mutex> lock(keyMutex);
    if (keyFolder != settings.cacheFolder || !keyCanonical) {
        keyFolder = settings.cacheFolder;
        keyCanonical = false;
        if (keyFolder.isEmpty()) {
            keyText.clear();
        } else {
            const QFileInfo folder(keyFolder);
            keyText = folder.canonicalFilePath();
            keyCanonical = !keyText.isEmpty();
            if (!keyCanonical)
                keyText = QDir::cleanPath(folder.absoluteFilePath());
            keyText += QLatin1Char('/');
        }
    }
    return keyText;
}

QString CStorage::thumbIndexPath(const QString &cacheFolder)
{
    QString folder = cacheFolder;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.isEmpty() ? QString() : folder + QStringLiteral(".index");
}

CStorage::LoadedIndex CStorage::readThumbIndex(const QString &cacheFolder)
{
    const QString path = thumbIndexPath(cacheFolder);
    QFile file(path);
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0
        || !S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size < kHeaderSize + 8 || (size - kHeaderSize - 8) % qint64(sizeof(IndexEntry)) != 0
        || quint64(size - kHeaderSize - 8) / sizeof(IndexEntry) > kMaxIndexEntries)
        return {};
    char header[kHeaderSize];
    if (file.read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, kIndexMagic, 8) != 0)
        return {};
    quint32 count = 0;
    std::memcpy(&count, header + 8, 4);
    if (quint64(count) * sizeof(IndexEntry) != quint64(size - kHeaderSize - 8))
        return {};
    quint64 hash = fnv1a(header, kHeaderSize);

    // The entries in pieces, the hash kept running; only what a load looks
    // up is kept.
    LoadedIndex index;
    index.ids.reserve(count);
    index.digests.reserve(count);
    constexpr quint32 kPiece = 64 * 1024 / sizeof(IndexEntry);
    std::vector<IndexEntry> piece(kPiece);
    qint32 previous = -1;
    for (quint32 done = 0; done < count;) {
        const quint32 n = qMin(kPiece, count - done);
        const qint64 bytes = qint64(n) * qint64(sizeof(IndexEntry));
        char *data = reinterpret_cast<char *>(piece.data());
        if (file.read(data, bytes) != bytes)
            return {};
        hash = fnv1aMore(hash, data, size_t(bytes));
        for (quint32 k = 0; k < n; ++k) {
            const IndexEntry &entry = piece[k];
            // Looked up by id: they must rise.
            if (entry.id <= previous)
                return {};
            previous = entry.id;
            index.ids.push_back(entry.id);
            std::array<uchar, 16> digest;
            std::memcpy(digest.data(), entry.digest, 16);
            index.digests.push_back(digest);
        }
        done += n;
    }
    quint64 stored = 0;
    if (file.read(reinterpret_cast<char *>(&stored), 8) != 8 || stored != hash) {
        qCDebug(lcDatabase) << "CStorage: damaged thumbnail index" << path;
        return {};
    }
    if (!index.ids.empty()) {
        index.firstId = index.ids.front();
        // Pictures are numbered from 1 on and seldom deleted: usually the
        // ids need not be kept.
        if (qint64(index.ids.back()) - index.firstId + 1 == qint64(index.ids.size()))
            std::vector<qint32>().swap(index.ids);
    }
    return index;
}

bool CStorage::LoadedIndex::find(int id, uchar *digest) const
{
    if (digests.empty())
        return false;
    size_t at = 0;
    if (ids.empty()) {
        const qint64 offset = qint64(id) - firstId;
        if (offset < 0 || quint64(offset) >= digests.size())
            return false;
        at = size_t(offset);
    } else {
        const auto found = std::lower_bound(ids.cbegin(), ids.cend(), qint32(id));
        if (found == ids.cend() || *found != id)
            return false;
        at = size_t(found - ids.cbegin());
    }
    std::memcpy(digest, digests[at].data(), 16);
    return true;
}

CStorage::IndexWriter::IndexWriter(const QString &cacheFolder)
    : m_path(thumbIndexPath(cacheFolder))
{
    if (m_path.isEmpty())
        return;
    static std::atomic<quint64> counter { 0 };
    m_temporary = m_path + QStringLiteral(".tmp") + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(counter++);
    m_file.setFileName(m_temporary);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        m_temporary.clear();
        return;
    }
    m_ok = true;
    m_piece.reserve(64 * 1024);
    // The count is put in at the end.
    m_piece.append(kIndexMagic, 8);
    m_piece.append(QByteArray(8, '\0'));
}

CStorage::IndexWriter::~IndexWriter()
{
    if (m_temporary.isEmpty())
        return;
    m_file.close();
    QFile::remove(m_temporary);
}

void CStorage::IndexWriter::append(int id, qint64 modified, qint64 size, const uchar *digest)
{
    if (!m_ok)
        return;
    IndexEntry entry;
    entry.id = id;
    entry.zero = 0;
    entry.modified = modified;
    entry.size = size;
    std::memcpy(entry.digest, digest, 16);
    m_piece.append(reinterpret_cast<const char *>(&entry), sizeof entry);
    ++m_count;
    if (m_piece.size() >= 64 * 1024 - int(sizeof entry))
        flush();
}

void CStorage::IndexWriter::flush()
{
    m_ok = m_ok && m_file.write(m_piece) == m_piece.size();
    m_piece.resize(0);
}

bool CStorage::IndexWriter::commit()
{
    if (!m_ok)
        return false;
    flush();
    // The header's count, then the hash over all that came before, read
    // back in pieces.
    m_ok = m_ok && m_file.seek(8) && m_file.write(reinterpret_cast<const char *>(&m_count), 4) == 4
        && m_file.flush() && m_file.seek(0);
    quint64 hash = 14695981039346656037ull;
    char piece[64 * 1024];
    for (qint64 n = 0; m_ok && (n = m_file.read(piece, sizeof piece)) != 0;) {
        if (n < 0)
            m_ok = false;
        else
            hash = fnv1aMore(hash, piece, size_t(n));
    }
    m_ok = m_ok && m_file.write(reinterpret_cast<const char *>(&hash), 8) == 8;
    m_file.close();
    // Through the temporary name and a rename, without a sync: a lost or
    // damaged index is rebuilt by the next check.
    if (!m_ok || m_file.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(m_temporary).constData(),
                       QFile::encodeName(m_path).constData())
            != 0) {
        qCDebug(lcDatabase) << "CStorage: cannot write thumbnail index" << m_path;
        return false;
    }
    m_temporary.clear();
    return true;
}

bool CStorage::scanPictures(const QString &docFolder, const QString &key,
                            std::vector<CheckedPicture> *pictures, IndexWriter *index)
{
    pictures->clear();
    DIR *pictureDir = ::opendir(QFile::encodeName(docFolder).constData());
    if (!pictureDir)
        return false;
    // The pictures by id: the names that getNamebyID gives. The ids first,
    // so that the pictures take no more room than they need. The same
    // listing finds what killed imports left.
    SystemArray<int> ids;
    std::vector<QByteArray> leftPictures;
    while (const dirent *entry = ::readdir(pictureDir)) {
        const char *name = entry->d_name;
        if (name[0] == '.') {
            if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
                && isPictureInWriting(name))
                leftPictures.emplace_back(name);
            continue;
        }
        if (std::strlen(name) != 15 || std::strncmp(name, "img", 3) != 0
            || std::strcmp(name + 11, ".jpg") != 0
            || (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN))
            continue;
        int id = 0;
        if (parseLowerHex(name + 3, 8, id) && !ids.push_back(id)) {
            ::closedir(pictureDir);
            return false;
        }
    }
    removeLeftPictures(::dirfd(pictureDir), docFolder, leftPictures);
    std::vector<QByteArray>().swap(leftPictures);
    std::sort(ids.begin(), ids.end());
    pictures->resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        (*pictures)[i].id = ids[i];
    ids.release();

    // Each picture's stamp and the hash part of its thumbnail's name. A
    // stat per picture dominates, so large folders are shared out between
    // threads (plain threads: they end before the caller goes on). Done in
    // runs of pictures whose stamps go to the index before the next run, so
    // that no stamp is kept.
    struct Stamp
    {
        qint64 modified;
        qint64 size;
    };
    constexpr size_t kRun = 32 * 1024;
    SystemArray<Stamp> stamps;
    if (!stamps.resize(qMin(kRun, pictures->size()))) {
        ::closedir(pictureDir);
        return false;
    }
    const QByteArray keyBytes = key.toUtf8();
    const int pictureFd = ::dirfd(pictureDir);
    const auto hashRange = [pictures, &stamps, &keyBytes, pictureFd](size_t first, size_t begin,
                                                                     size_t end) {
        QCryptographicHash md5(QCryptographicHash::Md5);
        char name[16];
        for (size_t i = begin; i < end; ++i) {
            CheckedPicture &picture = (*pictures)[i];
            std::snprintf(name, sizeof name, "img%08x.jpg", unsigned(picture.id));
            struct stat info;
            // Links followed, as genNamebyID and the picture readers do.
            if (::fstatat(pictureFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            Stamp &stamp = stamps[i - first];
            stamp.modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
            stamp.size = qint64(info.st_size);
            picture.regular = true;
            md5.reset();
            md5.addData(keyBytes);
            md5.addData(ImageIdText::pictureStamp(stamp.modified, stamp.size).toLatin1());
            std::memcpy(picture.digest, md5.result().constData(), 16);
        }
    };
    for (size_t first = 0; first < pictures->size(); first += kRun) {
        const size_t count = qMin(kRun, pictures->size() - first);
        const size_t threads
            = count < 4096 ? 1 : qBound<size_t>(1, std::thread::hardware_concurrency(), 8);
        const size_t chunk = (count + threads - 1) / threads;
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(hashRange, first, first + qMin(t * chunk, count),
                                 first + qMin((t + 1) * chunk, count));
        hashRange(first, first, first + qMin(chunk, count));
        for (std::thread &worker : workers)
            worker.join();
        if (!index)
            continue;
        for (size_t i = first; i < first + count; ++i) {
            const CheckedPicture &picture = (*pictures)[i];
            if (picture.regular)
                index->append(picture.id, stamps[i - first].modified, stamps[i - first].size,
                              picture.digest);
        }
    }
    ::closedir(pictureDir);
    return true;
}

bool CStorage::sweepCache(const QString &cacheFolder, std::vector<CheckedPicture> &pictures,
                          ProgressSink *progress, qint64 startedMs)
{
    DIR *cacheDir = ::opendir(QFile::encodeName(cacheFolder).constData());
    if (!cacheDir)
        return false;
    // One pass over the cache: a file stays when it is the expected thumbnail
    // of its picture ("ij" + hash + id in 16 hex digits).
    // Thumbnails of pictures the check has not seen may belong to pictures
    // added since it began: those are kept while younger than startedMs.
    std::vector<QByteArray> stale;
    std::vector<QByteArray> unseen;
    const int cacheFd = ::dirfd(cacheDir);
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(cacheDir)) {
        const char *name = entry->d_name;
        if (name[0] == '.') {
            // A temporary file of a writer that was killed.
            struct stat info;
            if (std::strncmp(name, ".ij", 3) == 0 && std::strstr(name, ".tmp")
                && isRegularAt(cacheFd, name, DT_UNKNOWN, &info)
                && now - info.st_mtime > kStaleTemporarySeconds)
                ::unlinkat(cacheFd, name, 0);
            continue;
        }
        if (!isRegularAt(cacheFd, name, entry->d_type, nullptr))
            continue;
        int id = 0;
        if (std::strlen(name) == size_t(kThumbNameLength) && name[0] == 'i' && name[1] == 'j'
            && parseLowerHex(name + 34, 16, id)) {
            const auto found = std::lower_bound(
                pictures.begin(), pictures.end(), id,
                [](const CheckedPicture &picture, int wanted) { return picture.id < wanted; });
            const bool seen = found != pictures.end() && found->id == id && found->regular;
            char hash[32];
            if (seen)
                ThumbFiles::toHex(found->digest, hash);
            if (seen && std::memcmp(hash, name + 2, 32) == 0) {
                found->present = true;
                continue;
            }
            if (!seen && startedMs > 0) {
                unseen.emplace_back(name);
                continue;
            }
        }
        stale.emplace_back(name);
    }
    for (const QByteArray &name : unseen) {
        struct stat info;
        if (::fstatat(cacheFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000 < startedMs)
            stale.push_back(name);
    }
    for (size_t k = 0; k < stale.size(); ++k) {
        ::unlinkat(cacheFd, stale[k].constData(), 0);
        if (progress && k % 256 == 0)
            progress->setValue(k * (100.0 / stale.size()) * 0.05 + 5);
    }
    ::closedir(cacheDir);
    return true;
}

bool CStorage::checkedPicture(int id, CheckedPicture *picture) const
{
    if (!checkedIndex.isEmpty()) {
        if (!checkedIndex.find(id, picture->digest))
            return false;
        picture->id = id;
        picture->regular = true;
        picture->present = true;
        return true;
    }
    const auto found
        = std::lower_bound(checkedPictures.begin(), checkedPictures.end(), id,
                           [](const CheckedPicture &p, int wanted) { return p.id < wanted; });
    if (found == checkedPictures.end() || found->id != id || !found->regular)
        return false;
    *picture = *found;
    return true;
}

void CStorage::syncThumbsFolderImage(ProgressSink *progress)
{
    std::vector<CheckedPicture>().swap(checkedPictures);
    checkedIndex = LoadedIndex();
    checkValid = false;
    checkRequested = false;
    std::vector<int>().swap(unregisteredPictures);
    // An unset folder would make QDir list the working folder.
    if (settings.cacheFolder.isEmpty() || settings.docFolder.isEmpty())
        return;
    // A missing or unreachable image folder (an unmounted disk, a folder
    // renamed behind our back) says nothing about the pictures: the cache is
    // left as it is rather than emptied.
    const QString key = cacheKey();
    std::vector<CheckedPicture> pictures;
    IndexWriter index(settings.cacheFolder);
    if (!scanPictures(settings.docFolder, key, &pictures, &index))
        return;
    if (progress)
        progress->setValue(5);
    if (!sweepCache(settings.cacheFolder, pictures, progress, 0))
        return;
    if (progress)
        progress->setValue(10);
    index.commit();
    checkedPictures.swap(pictures);
    ThumbFiles::thumbDigest(key, ImageIdText::missingStamp(), checkedMissingDigest);
    checkValid = true;
    std::lock_guard<std::mutex> lock(thumbMutex);
    deferJobs = true;
}

void CStorage::openThumbIndex()
{
    std::vector<CheckedPicture>().swap(checkedPictures);
    checkedIndex = LoadedIndex();
    checkValid = false;
    checkRequested = false;
    std::vector<int>().swap(unregisteredPictures);
    if (settings.cacheFolder.isEmpty() || settings.docFolder.isEmpty())
        return;
    // Every picture the index names counts as having its thumbnail; the
    // check that follows the load corrects what changed since.
    checkedIndex = readThumbIndex(settings.cacheFolder);
    ThumbFiles::thumbDigest(cacheKey(), ImageIdText::missingStamp(), checkedMissingDigest);
    checkValid = true;
    checkRequested = true;
    std::lock_guard<std::mutex> lock(thumbMutex);
    deferJobs = true;
}

std::shared_ptr<CStorage::CacheCheck> CStorage::makeCacheCheck()
{
    auto check = std::make_shared<CacheCheck>();
    check->cacheFolder = settings.cacheFolder;
    check->docFolder = settings.docFolder;
    check->key = cacheKey();
    check->size = getImageSize();
    std::memcpy(check->missingDigest, checkedMissingDigest, 16);
    std::lock_guard<std::mutex> lock(thumbMutex);
    check->generation = thumbGeneration;
    return check;
}

void CStorage::startCacheCheck(std::shared_ptr<CacheCheck> check)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    ++runningJobs;
    ThumbFiles::startOnPool(thumbPool.get(), [this, check] { runCacheCheck(*check); });
}

void CStorage::runCacheCheck(CacheCheck &check)
{
    std::vector<CheckedPicture> pictures;
    // An unreachable image folder or cache says nothing: all stays as it is.
    // File systems with stamps of a second's precision: a file written in
    // the second the check began is kept as well.
    const qint64 startedMs = (QDateTime::currentMSecsSinceEpoch() / 1000 - 1) * 1000;
    IndexWriter index(check.cacheFolder);
    const bool scanned = scanPictures(check.docFolder, check.key, &pictures, &index);
    if (scanned && sweepCache(check.cacheFolder, pictures, nullptr, startedMs)) {
        index.commit();
        renameRegistrations(check, pictures);
    }
    std::vector<CheckedPicture>().swap(pictures);
    std::lock_guard<std::mutex> lock(thumbMutex);
    --runningJobs;
    jobsEnded.notify_all();
}

void CStorage::renameRegistrations(const CacheCheck &check,
                                   const std::vector<CheckedPicture> &pictures)
{
    // The lock is held for the table's own walk and then for groups of
    // announcements: the window paints thumbnails under it, and a fresh
    // cache lacks one a picture.
    struct Missing
    {
        ThumbNameTable::Ref ref;
        int position;
    };
    std::vector<Missing> missing;
    QVector<int> renamed;
    quint64 shifts;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        if (check.generation != thumbGeneration)
            return;
        shifts = positionShifts;
        thumbFileName.forEach([&](int position, ThumbNameTable::Ref &ref) {
            if (thumbFileName.isWhole(ref) || thumbFileName.text(ref) != check.cacheFolder)
                return;
            const auto found = std::lower_bound(
                pictures.begin(), pictures.end(), ref.id,
                [](const CheckedPicture &p, int wanted) { return p.id < wanted; });
            const bool exists = found != pictures.end() && found->id == ref.id && found->regular;
            const uchar *digest = exists ? found->digest : check.missingDigest;
            const bool changed = std::memcmp(ref.digest, digest, 16) != 0;
            if (changed)
                std::memcpy(ref.digest, digest, 16);
            // Its folder is the cache folder: the name is made without the
            // lock.
            if (exists && !found->present)
                missing.push_back({ ref, position });
            else if (changed)
                renamed.append(position);
        });
    }
    // Pictures of the records past those they list: made when missing,
    // announced to no record.
    for (const int id : check.unregistered) {
        const auto found
            = std::lower_bound(pictures.begin(), pictures.end(), id,
                               [](const CheckedPicture &p, int wanted) { return p.id < wanted; });
        if (found == pictures.end() || found->id != id || !found->regular || found->present)
            continue;
        Missing make;
        make.ref.id = id;
        std::memcpy(make.ref.digest, found->digest, 16);
        make.position = -1;
        missing.push_back(make);
    }
    QVector<ThumbJob> jobs;
    jobs.reserve(int(missing.size()));
    for (const Missing &make : missing) {
        ThumbJob job;
        job.picture = check.docFolder + QStringLiteral("img") + ImageIdText::hex(make.ref.id, 8)
            + QStringLiteral(".jpg");
        job.thumb = ThumbNameTable::name(check.cacheFolder, make.ref);
        job.size = check.size;
        job.generation = check.generation;
        jobs.append(job);
    }
    // Thumbnails to make are announced when they arrive: to the records
    // found above, unless records were deleted meanwhile (then to those
    // that ask again).
    constexpr int group = 256;
    for (int first = 0; first < jobs.size(); first += group) {
        std::lock_guard<std::mutex> lock(thumbMutex);
        if (check.generation != thumbGeneration)
            return;
        const bool samePositions = positionShifts == shifts;
        for (int k = first; k < qMin(first + group, jobs.size()); ++k) {
            const ThumbJob &job = jobs.at(k);
            const int position = samePositions ? missing[size_t(k)].position : -1;
            auto pending = pendingThumbs.find(job.thumb);
            if (pending != pendingThumbs.end()) {
                if (position >= 0 && !pending->contains(position))
                    pending->append(position);
                continue;
            }
            pendingThumbs.insert(job.thumb,
                                 position >= 0 ? QVector<int> { position } : QVector<int>());
            if (deferJobs || picturesAwaited || jobHolds > 0)
                deferredJobs.append(job);
            else
                startThumbJobLocked(job);
        }
    }
    if (renamed.isEmpty())
        return;
    std::sort(renamed.begin(), renamed.end());
    renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
    auto *ended = new CheckEndedEvent(renamed, check.generation);
    KN_HANDOVER_RELEASE(ended);
    QCoreApplication::postEvent(this, ended);
}

bool CStorage::cacheCheckEvent(QEvent *event)
{
    if (event->type() != CheckEndedEvent::kind())
        return false;
    const auto *ended = static_cast<const CheckEndedEvent *>(event);
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        if (ended->generation != thumbGeneration)
            return true;
    }
    // The records' pictures changed or vanished: their decoded thumbnails
    // go, and the views ask again.
    for (const int position : ended->positions)
        cashThumbImages.delImageId(position, false);
    for (const int position : ended->positions)
        emit thumbnailReady(position);
    return true;
}
