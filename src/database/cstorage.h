#pragma once

#include "ccashthumbimages.h"
#include "cstorageimage32cell.h"
#include "cstoragesettings.h"
#include "idnameimg.h"
#include "loadthumbiconargs.h"
#include "thumbnametable.h"

#include <QByteArray>
#include <QCache>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CAppSettings;
class ProgressSink;
class QThreadPool;

// The image store of the open database. Each picture is a JPEG file
// "img" + 8 lower-case hex digits + ".jpg" in the database's image folder,
// named after its image id. The store imports pictures, maps ids to paths,
// serves full pictures (optionally through a small cache of cells) and keeps
// the thumbnail cache: one thumbnail file per picture in a per-database cache
// folder, the registered thumbnail files of each record position and a
// bounded table of decoded thumbnails.
//
// One store exists for the whole run. Everything runs on the GUI thread
// except loadThumbIconThread (thread pool), the background thumbnail jobs and
// the path functions they use. Locks: the file import holds a global import
// mutex; choosing and filling a cell holds a global cache mutex; the
// thumbnail name table and the job book-keeping are guarded by thumbMutex,
// which is never held while a picture is read, decoded, scaled or encoded.
// Order: the import mutex before the cache mutex, nothing taken under the
// cache mutex or under thumbMutex.
//
// Every decode is bounded: only regular files are read and a picture whose
// header claims more than MaxDecodePixels pixels is not decoded.
class CStorage : public QObject
{
    Q_OBJECT
public:
    CStorage(QObject *parent, const CStorageSettings &settings);
    ~CStorage() override;

    // The store's own copy of the settings; the database object points it at
    // a database's image and cache folders and copies its image settings in.
    CStorageSettings *getSettings() { return &settings; }
    const CStorageSettings *getSettings() const { return &settings; }

    // --- Pictures --------------------------------------------------------

    // The path of the picture of the id (the disk is not consulted); with
    // folderOnly, the image folder alone.
    QString getNamebyID(int id, bool folderOnly = false) const;
    // The absolute path of the first picture file from id on that does not
    // exist yet, named after the template's base name and suffix ("img.jpg");
    // id is set to it. An empty path, id unchanged, when no usable id is left.
    QString getUniqueNameID(const QString &templateName, int &id) const;

    // Imports a picture file: shrinks it to the maximum image size and writes
    // it as a new numbered JPEG. The result's name is the file's name; its id
    // is -1 when the file cannot be read or the picture cannot be written
    // (then no file is left behind and lastID is unchanged), and
    // importError() says why in words for the user.
    idNameImg addImage(const QString &path);
    // Imports picture files as addImage does, several at a time on the
    // thread pool. The pictures that can be stored get new ids in the order
    // of paths; result k is what addImage would give for paths[k], and
    // errors (when given) receives importError()'s text for each, empty for a
    // success. A picture whose file could not be written leaves its id
    // unused. The pictures are written and synced in groups, each counted
    // only once on disk. May run away from the store's thread (then the
    // decoded pictures are not put in the cells, and the settings are only
    // read: settleStoredSizeLimit).
    QVector<idNameImg> addImages(const QStringList &paths, QStringList *errors = nullptr);
    // Imports an image held in memory (the caller keeps it). The name is the
    // given one, or the new id in decimal. A null image gives id -1 and an
    // empty name.
    idNameImg addImage(const QImage *image, const QString &name);
    // Why the last import failed (translated, with the file's name); empty
    // after an import that succeeded.
    QString importError() const { return lastImportError; }
    // Takes back pictures imported by an operation that was cancelled: their
    // files are deleted, the cells holding them freed, and the next id is
    // set back to nextId (the getLastID() from before the operation).
    void withdrawImported(const QVector<int> &ids, int nextId);

    // The full picture of the id, owned by the store: valid until the next
    // import or cache miss (or until its cell is refilled). Use it at once;
    // never delete it. Null for ids below 0 and unreadable files.
    QImage *getImage(int id);

    // Puts the image into a cell under the id; the cell takes ownership.
    // Returns the cell's index, or -1 (id below 0 or no cells), in which case
    // the caller keeps the image.
    int addToCache(QImage *image, const idNameImg &ref);
    int addToCache(QImage *image, int id);

    // Shrinks every "img*.jpg" picture of the folder that exceeds maxSize
    // (aspect kept), replacing each only after the shrunk copy has been
    // written. With appSettings, progress goes to its prompt interface.
    static void limitationImageSize(const QString &folder, const QSize &maxSize,
                                    CAppSettings *appSettings);
    // Shrinks every image file of the folder in place (format from the file
    // extension, default quality).
    void toMaxUpdateImage(const QString &folder, const QSize &maxSize);

    // Resets the ids and frees the cells for an emptied document. The
    // thumbnail state is cleared separately (clearThumbImage).
    void Clear();
    int getLastID() const { return lastID; }
    void setLastID(int id) { lastID = id; }
    // The store's cells, still owned by the store.
    QVector<CStorageImage32Cell *> getImage32Cells() const { return image32Cells; }
    // Replaces the cells with copies of the given ones (the caller keeps its
    // cells).
    void setImage32Cells(const QVector<CStorageImage32Cell *> &cells);

    // No effect.
    void updateImage(int id, const QImage *image);
    void deleteImage(int id);
    void Check();

    // --- Thumbnails ------------------------------------------------------

    // The thumbnail file of a picture: cacheFolder + "ij" + MD5(cacheFolder +
    // the picture's stamp, its modification time in milliseconds and its
    // size) + the id in 16 hex digits. A touched or replaced picture or a
    // renamed database therefore gets a new name. Thread-safe.
    QString genNamebyID(int id, long long uid = 0) const;
    // Writes the thumbnail file of the picture: each image as a JPEG at the
    // default quality, one after another; an empty list gives an empty file.
    // Written through a temporary name and renamed, without a sync: the
    // cache can be rebuilt, and a damaged file is detected and made again.
    void saveThumbIcon(const QList<QImage> &icons, long long uid, int id) const;
    // Registers the thumbnail files of the record at position thumbId (the
    // first previewImages pictures, in order), making missing thumbnails.
    // With updateOnly (the load) an existing file counts as present, and a
    // missing one is made later on the thread pool (see
    // finishThumbRegistration and thumbnailReady); otherwise its first image
    // must decode, and a missing one is made before the call returns.
    // delImg (GUI thread only) also drops the position's decoded thumbnails.
    // imageSource -1 may use a picture held in a cell (GUI thread only); any
    // other value reads the picture file. A picture that does not exist gets
    // no thumbnail file; one that cannot be read gets an empty file.
    void loadThumbIcon(int thumbId, const QList<QImage> &iconz, long long uid,
                       const QList<idNameImg> &vals, bool delImg, bool updateOnly, int imageSource = -1);
    // Thread-pool entry: loadThumbIcon without delImg and updateOnly.
    void loadThumbIconThread(LoadThumbIconArgs args);

    // The decoded thumbnails of a record position, in picture order (GUI
    // thread only). Empty when the position has no registered names. A
    // thumbnail file that does not decode is made again once per run in the
    // background (thumbnailReady follows).
    QList<QImage> getThumbImage(int position);
    // The picture's thumbnail scaled to fit width x height, made and written
    // first when the thumbnail file does not decode; null when there is none.
    QImage getScaledThumbImage(int id, int unused, int width, int height);
    // The size of the stored picture, read from its file's header without
    // decoding it; invalid when the picture does not read (GUI thread only).
    QSize getImageFullSize(int id);
    // The picture for drawing on screen at drawnSize device pixels: its
    // thumbnail scaled to drawnSize when the thumbnail is at least that
    // large, else the picture decoded straight to drawnSize (the whole
    // picture when drawnSize is not smaller); null when nothing reads. Recent
    // results are kept, bounded, so repainting the same cards decodes
    // nothing; a touched or replaced picture is read again. Printing uses
    // getImage (GUI thread only).
    QImage getScreenImage(int id, const QSize &drawnSize);
    // The thumbnail file of the picture; with folderOnly, the cache folder.
    QString getNamePreviewbyID(int id, bool folderOnly = false) const;
    // The picture path that a thumbnail file belongs to (id 0 when the name
    // carries no readable id).
    QString getNamebyPreview(const QString &thumbPath) const;
    // Deletes every file of the cache folder that is not the current
    // thumbnail of a picture of the image folder, in one hashed pass. A
    // missing or unreadable image folder leaves the cache alone. Progress,
    // when given, moves over 0 to 10. What the pass learnt serves the
    // registrations (updateOnly) that follow, until finishThumbRegistration
    // or clearThumbImage; thumbnails found missing meanwhile are made only
    // after finishThumbRegistration (or the first getThumbImage).
    void syncThumbsFolderImage(ProgressSink *progress);
    // Begins the registrations of a load from the cache's index (kept beside
    // the cache folder): each picture the index names counts as having the
    // thumbnail it names, with no file look-up; any other picture as missing.
    // finishThumbRegistration then checks the image folder and the cache on
    // the thread pool: registrations of changed or vanished pictures are
    // renamed (announced through thumbnailReady), missing thumbnails made,
    // stale cache files deleted and the index written again. A missing or
    // damaged index is rebuilt by that check. The check also removes the
    // hidden files of pictures that a killed import was writing.
    void openThumbIndex();
    // A load about to register the names of this many records, with this
    // many pictures in all: the table takes the room at once.
    void reserveThumbRegistrations(int records, int pictures);
    // Ends the registrations of a load: forgets what the cache check learnt
    // and starts making the missing thumbnails on the thread pool (after an
    // openThumbIndex, starts the check first).
    void finishThumbRegistration();
    // Blocks until the background thumbnail jobs and cache checks started so
    // far have ended.
    void waitForThumbJobs();
    // Asks for the missing thumbnails of the pictures of the record at
    // position ahead of every other background thumbnail, and
    // returns at once; thumbnailReady(position) follows each one made. Never
    // makes a thumbnail on the calling thread (GUI thread only). True when
    // at least one is on its way.
    bool requestThumbnails(int position, const QList<idNameImg> &vals);
    // The pool the store's background work runs on (the thumbnail jobs, the
    // cache check and CThumbIconTasks): its own, never Qt's global pool, on
    // which Qt's smooth scaling on the GUI thread waits for its pieces. A
    // collection's thousands of thumbnails queued there held the window.
    QThreadPool *thumbnailPool() const { return thumbPool.get(); }
    // Pictures are still being written into the image folder (those of a
    // new database, copied while it opens); untilWritten blocks until they
    // are all in place. Until waitForPictures() has run it, the check that
    // ends a load and every thumbnail job wait, no thumbnail is made again,
    // and the readers of pictures on the store's thread (full pictures,
    // thumbnails made on the spot, the preview, a backup) call
    // waitForPictures() first: nothing reads a picture half written. The
    // load's registrations take the cache's index and read no picture.
    void awaitPictures(std::function<void()> untilWritten);
    // Runs the wait given to awaitPictures, then starts the check and the
    // thumbnails that waited. At once when nothing is awaited, or when
    // called away from the store's thread.
    void waitForPictures();
    // Thumbnail jobs wait while a hold lives, then start (GUI thread: the
    // hold is made and dropped there). For a short piece of work that
    // needs the processors more than the background thumbnails do.
    std::shared_ptr<void> holdThumbJobs();
    // Forgets all registered names and decoded thumbnails; background jobs
    // still queued are dropped and no longer reported.
    void clearThumbImage();
    // clearThumbImage, then deletes every visible file of the cache folder.
    void fullRemoveCahce();
    // Drops the names and decoded thumbnails of a deleted record; later
    // positions move down by one.
    void delImageId(int position);
    // Drops the names and decoded thumbnails of several deleted records at
    // once (positions ascending, no repeats); every other position moves
    // down by the number of deleted ones below it. One pass over the tables,
    // with the result of delImageId for each, from the last to the first.
    void delImageIds(const QVector<int> &positions);
    // Moves the names of every later position down by one; the moved names
    // replace those of the position itself.
    void updateFileNameHash(int position);
    // The thumbnail size: a square of side 128 + 128 x previewQuality for
    // quality 1 to 3, otherwise (-1, -1).
    QSize getImageSize() const;
    // The registered thumbnail files by record position, in picture order.
    QHash<int, QStringList> getThumbFileName() const;
    void setThumbFileName(const QHash<int, QStringList> &names);
    CCashThumbImages getCashThumbImages() const { return cashThumbImages; }
    void setCashThumbImages(const CCashThumbImages &table) { cashThumbImages = table; }

    // --- Cache folder ----------------------------------------------------

    // A database id made safe for a folder name: kept when it holds only
    // ASCII letters and digits, otherwise replaced by its SHA-1 in hex.
    static QString safeCacheId(const QString &cfuid);
    // The thumbnail cache folder of a database, ending in "/":
    // localDataPath + "/TavrinKN/" + safeCacheId(cfuid) + baseName + ".cch/".
    static QString thumbCacheFolder(const QString &localDataPath, const QString &cfuid,
                                    const QString &baseName);

signals:
    void OutOfFreeSpace(QString mes);
    // A thumbnail of the record at position has been made in the background
    // (on the store's thread, after the file was written). Its decoded
    // thumbnails have been dropped, so the next getThumbImage reads it.
    void thumbnailReady(int position);

protected:
    // Background thumbnails report their arrival through events.
    void customEvent(QEvent *event) override;

private:
    // Largest picture file whose bytes an import copies as they are.
    static constexpr qint64 kMaxCopiedBytes = 256 * 1024 * 1024;
    // The maximum image size that imports apply: (-1, -1) stands for
    // 4096 x 4096; a width or height of 0 or below for no limit. Read under
    // the import lock.
    QSize storedSizeLimit() const;
    // An import met the size (-1, -1): the settings take 4096 x 4096 for
    // later imports, written on the store's thread only (at once there,
    // otherwise once no import runs). Called under the import lock.
    void settleStoredSizeLimit();
    void settleStoredSizeLimitLater();
    // Reads a picture that can be stored as it is: a whole JPEG within
    // maxSize (storedSizeLimit), when pictures are stored as JPEG. Gives its
    // bytes and its thumbnail; false otherwise.
    bool readStorableJpeg(const QString &path, const QSize &maxSize, QByteArray *bytes,
                          QImage *thumb) const;
    static QImage scaledToStoredSize(const QImage &image, const QSize &maxSize);
    bool writeStoredPicture(const QImage &image, const QString &path) const;
    idNameImg storeLoadBuffer(const QString &name, bool nameFromId);
    int fillCell(QImage *image, int id);
    QImage makeThumbnail(int id, int imageSource);
    void shiftNamesDown(int position);

    // A thumbnail to be made in the background; paths fixed when queued.
    struct ThumbJob
    {
        QString picture;
        QString thumb;
        QSize size;
        quint64 generation = 0;
    };
    // What the cache check learnt about a picture: whether it is a regular
    // file, the digest that the hash part of its thumbnail's name spells in
    // hex, and whether that file was in the cache.
    struct CheckedPicture
    {
        int id = 0;
        bool regular = false;
        bool present = false;
        uchar digest[16];
    };
    // A check of the cache in the background, with what it needs copied.
    // The index is the bytes of the index file as the load read them.
    struct CacheCheck
    {
        QString cacheFolder;
        QString docFolder;
        QString key;
        QSize size;
        quint64 generation = 0;
        uchar missingDigest[16];
        // The pictures of the load's records past the registered ones, by
        // rising id: their thumbnails are made when missing, though no
        // record lists them.
        std::vector<int> unregistered;
    };
    // What a load takes from the index: the name digest of every picture it
    // names, by id. The stamps stay in the file; the check that follows the
    // load reads the folder itself.
    struct LoadedIndex
    {
        qint32 firstId = 0;
        // By rising id; empty when they run from firstId without a gap.
        std::vector<qint32> ids;
        std::vector<std::array<uchar, 16>> digests;
        bool isEmpty() const { return digests.empty(); }
        bool find(int id, uchar *digest) const;
    };
    // The form of the cache folder that thumbnail names hash: its canonical
    // path, so that every spelling of the same folder gives the same names.
    QString cacheKey() const;
    static QString thumbIndexPath(const QString &cacheFolder);
    // The index file's digests when the file is whole (its entries sorted
    // by id); empty otherwise. Read in pieces: no copy of the file is held.
    static LoadedIndex readThumbIndex(const QString &cacheFolder);
    // Writes an index file through a temporary name, an entry at a time
    // (by rising id), in pieces: no copy of the whole index is held. commit
    // puts it in place; without a commit nothing is left behind.
    class IndexWriter
    {
    public:
        explicit IndexWriter(const QString &cacheFolder);
        ~IndexWriter();
        void append(int id, qint64 modified, qint64 size, const uchar *digest);
        bool commit();

    private:
        void flush();
        QString m_path;
        QString m_temporary;
        QFile m_file;
        QByteArray m_piece;
        quint32 m_count = 0;
        bool m_ok = false;
    };
    // The pictures of the folder by id with their hashes, their entries
    // appended to the index (when given); false when the folder cannot be
    // read. The same listing removes the pictures in writing that imports
    // of processes no longer running left in the folder.
    static bool scanPictures(const QString &docFolder, const QString &key,
                             std::vector<CheckedPicture> *pictures, IndexWriter *index);
    // Marks the pictures whose thumbnail is in the cache and deletes every
    // other cache file older than startedMs (every one with 0).
    static bool sweepCache(const QString &cacheFolder, std::vector<CheckedPicture> &pictures,
                           ProgressSink *progress, qint64 startedMs);
    // The check of the folders the store points at now; started at once or
    // later (startCacheCheck).
    std::shared_ptr<CacheCheck> makeCacheCheck();
    void startCacheCheck(std::shared_ptr<CacheCheck> check);
    void runCacheCheck(CacheCheck &check);
    void renameRegistrations(const CacheCheck &check, const std::vector<CheckedPicture> &pictures);
    bool cacheCheckEvent(QEvent *event);
    // urgent: started at once, ahead of the queued ones, held back by
    // nothing but the pictures awaited.
    void queueThumbJob(int id, const QString &thumb, int position, bool urgent = false);
    void startThumbJobLocked(const ThumbJob &job, int priority = 0);
    void runThumbJob(const ThumbJob &job);
    void thumbJobEnded(const QString &thumb, quint64 generation, bool made);
    void startDeferredThumbJobs();
    // What the load's registrations know of the picture: false when the
    // picture is not in the image folder.
    bool checkedPicture(int id, CheckedPicture *picture) const;

    // std::mutex rather than QMutex: the thread sanitizer cannot see the
    // hand-over inside a contended QMutex, since Qt is not built with it.
    mutable std::mutex thumbMutex;
    int lastID = 1;
    QString lastImportError;
    // The registered thumbnail names by record position (under
    // thumbMutex).
    ThumbNameTable thumbFileName;
    // Under thumbMutex: thumbnails being made in the background and the
    // record positions waiting for each; jobs held back while a load
    // registers; jobs queued or running; the generation that clearThumbImage
    // raises to drop what is still queued.
    QHash<QString, QVector<int>> pendingThumbs;
    // Under thumbMutex: the thumbnails a job is making or has made and not
    // yet reported, so that an urgent job and a queued one for the same
    // thumbnail make it once.
    QSet<QString> claimedThumbs;
    QVector<ThumbJob> deferredJobs;
    bool deferJobs = false;
    // Under thumbMutex: awaitPictures() holds every job back, and so does
    // each hold of holdThumbJobs().
    bool picturesAwaited = false;
    int jobHolds = 0;
    // Under thumbMutex: raised whenever records' positions move down.
    quint64 positionShifts = 0;
    // Store's thread only: the wait of awaitPictures, and the check of a
    // load that ended meanwhile (made then: the store may be pointed at
    // other folders before the wait ends).
    std::function<void()> untilPicturesWritten;
    std::shared_ptr<CacheCheck> awaitedCheck;
    int runningJobs = 0;
    quint64 thumbGeneration = 0;
    std::condition_variable jobsEnded;
    // GUI thread only: the cache check's findings by picture id (valid for
    // the load's registrations): those of a check made in place, or the
    // index file's digests; the thumbnail name of a missing picture minus its
    // id, and the thumbnails already made again after they did not decode.
    std::vector<CheckedPicture> checkedPictures; // sorted by id
    LoadedIndex checkedIndex;
    bool checkValid = false;
    bool checkRequested = false;
    // GUI thread only: the pictures a load named past the registered ones,
    // for the check that follows it.
    std::vector<int> unregisteredPictures;
    mutable std::mutex keyMutex;
    mutable QString keyFolder;
    mutable QString keyText;
    mutable bool keyCanonical = false;
    uchar checkedMissingDigest[16];
    QSet<QString> remadeThumbs;
    CCashThumbImages cashThumbImages;
    // getScreenImage's decoded pictures and getImageFullSize's sizes, keyed
    // by thumbnail name (it changes with the picture's stamp); cost in KiB.
    QCache<QString, QImage> screenImages { 16 * 1024 };
    QCache<QString, QSize> fullSizes { 8192 };
    QVector<CStorageImage32Cell *> image32Cells;
    CStorageSettings settings;
    QImage loadBuffer;
    // Last, so that it goes first: its threads have ended before anything
    // they use.
    std::unique_ptr<QThreadPool> thumbPool;
};
