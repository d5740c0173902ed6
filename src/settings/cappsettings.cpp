/*
 * Implements the application settings object. It builds the default folders and service addresses,
 * and it reads and writes the binary settings file. Loading copies the current values into a
 * StoredSettings, lets readStored fill it one position at a time from a QDataStream, and only then
 * hands it to applyStored. As a result, a foreign header leaves the object untouched, and a
 * damaged file applies only what was read before the damage. Saving runs the other way: storedFrom
 * takes a snapshot, and writeStored emits each position in the order readPositions expects,
 * through a QSaveFile that is committed only after the stream and the flush succeed. The database
 * list is rebuilt after each load with "/" separators and no duplicates, and addDatabase and
 * findDatabases keep it in that form.
 */
#include "cappsettings.h"
#include "settingslog.h"

#include "cappstyle.h"
#include "knpaths.h"
#include "marketplacelinks.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <functional>

namespace {

// Written first as a QString and compared by readStored; on a mismatch the whole file is ignored.
const char kHeader[] = "KNSET";
const char kSettingsFileName[] = "sknset.cfg";
const char kDocFolderName[] = "/Tavrin Kestrovanimbel Docs/";
// Set on both the reading and the writing stream so QString, QDateTime and double are encoded the
// same way in both directions; changing it changes the file format.
const int kStreamVersion = 12;

const char kDefaultUpdateServer[] = "https://update.tavrin-kestrovanimbel.com";
const char kDefaultWebSite[] = "https://www.tavrin-kestrovanimbel.com";
const char kDefaultMapService[] = "https://maps.google.com";
const char kDefaultColnectImages[] = "https://i.colnect.net";
const char kDefaultColnect[] = "https://colnect.com";
const char kDefaultAmazon[] = "https://www.amazon.com";
const char kDefaultWebSearchStart[] = "https://www.google.com";
const char kDefaultDropboxApi[] = "https://api.dropboxapi.com";
const char kDefaultDropboxContent[] = "https://content.dropboxapi.com";
const char kDefaultDropboxWeb[] = "https://www.dropbox.com";
#ifndef KN_DROPBOX_APP_KEY_DEFAULT
#define KN_DROPBOX_APP_KEY_DEFAULT ""
#endif

// A Dropbox address from the variable, when it is https or a loopback http
// address; the service's own otherwise.
QString dropboxAddressFromEnvironment(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty() || !CAppSettings::isSecureOrLoopback(QUrl(value)))
        return QString::fromLatin1(fallback);
    return value.endsWith(QLatin1Char('/')) ? value.chopped(1) : value;
}

// Unlike the Dropbox variant, the value is neither trimmed nor checked: any non-empty variable
// replaces the default exactly as written.
QString fromEnvironment(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// Only backslashes change; doubled slashes and a missing trailing slash are left to the callers.
QString withSlashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Everything the settings file holds, so that a file is read completely
// before any of it reaches the live object.
struct StoredSettings
{
    QString backupFolder;
    QString language;
    qint32 themeIndex = 0;
    bool savePosition = false;
    qint32 windowX = 0;
    qint32 windowY = 0;
    qint32 windowWidth = 0;
    qint32 windowHeight = 0;
    qint32 autosaveMinutes = 0;
    qint32 backupCount = 0;
    qint32 workspaceLayout = 0;
    qint32 splitterSizes[4] = {};
    qint32 startState = 0;
    QStringList databases;
    QDateTime lastUpdateCheck;
    qint32 updateCheckInterval = 0;
    QStringList reservedList;
    QList<QByteArray> reservedByteArrays;
    QByteArray reservedBytes;
    QMap<QString, QString> reservedMap;
    bool hideDatabasePath = false;
    QString dropboxToken;
    QString dropboxTokenSecret;
    double textScale = 0;
    qint8 copyFilesChoice = 0;
    double pageMargins[4] = {}; // left, right, top, bottom
    QString reservedText;
    qint32 pageMarginsVersion = 0;
    bool refreshPreviewLayouts = false;
};

// Taking the object's current values means positions that a shorter, older file lacks keep those
// values after loading. The theme index comes from the style when one exists, else 0.
StoredSettings storedFrom(const CAppSettings &s)
{
    StoredSettings v;
    v.backupFolder = s.backupFolder;
    v.language = s.language;
    v.themeIndex = s.style ? s.style->currentThemeIndex : 0;
    v.savePosition = s.savePosition;
    v.windowX = s.windowX;
    v.windowY = s.windowY;
    v.windowWidth = s.windowWidth;
    v.windowHeight = s.windowHeight;
    v.autosaveMinutes = s.autosaveMinutes;
    v.backupCount = s.backupCount;
    v.workspaceLayout = s.workspaceLayout;
    std::copy(std::begin(s.splitterSizes), std::end(s.splitterSizes), v.splitterSizes);
    v.startState = s.startState;
    v.databases = s.databases;
    v.lastUpdateCheck = s.lastUpdateCheck;
    v.updateCheckInterval = s.updateCheckInterval;
    v.reservedList = s.reservedList;
    v.reservedByteArrays = s.reservedByteArrays;
    v.reservedBytes = s.reservedBytes;
    v.reservedMap = s.reservedMap;
    v.hideDatabasePath = s.hideDatabasePath;
    v.dropboxToken = s.dropboxToken;
    v.dropboxTokenSecret = s.dropboxTokenSecret;
    v.textScale = s.textScale;
    v.copyFilesChoice = s.copyFilesChoice;
    v.pageMargins[0] = s.pageMarginLeft;
    v.pageMargins[1] = s.pageMarginRight;
    v.pageMargins[2] = s.pageMarginTop;
    v.pageMargins[3] = s.pageMarginBottom;
    v.reservedText = s.reservedText;
    v.pageMarginsVersion = s.pageMarginsVersion;
    v.refreshPreviewLayouts = s.refreshPreviewLayouts;
    return v;
}

// The database list is left to the caller, which rebuilds it in every case.
void applyStored(const StoredSettings &v, CAppSettings &s)
{
    s.backupFolder = v.backupFolder;
    s.language = v.language;
    s.savePosition = v.savePosition;
    s.windowX = v.windowX;
    s.windowY = v.windowY;
    s.windowWidth = v.windowWidth;
    s.windowHeight = v.windowHeight;
    s.autosaveMinutes = v.autosaveMinutes;
    s.backupCount = v.backupCount;
    s.workspaceLayout = v.workspaceLayout;
    std::copy(std::begin(v.splitterSizes), std::end(v.splitterSizes), s.splitterSizes);
    s.startState = v.startState;
    s.lastUpdateCheck = v.lastUpdateCheck;
    s.updateCheckInterval = v.updateCheckInterval;
    s.reservedList = v.reservedList;
    s.reservedByteArrays = v.reservedByteArrays;
    s.reservedBytes = v.reservedBytes;
    s.reservedMap = v.reservedMap;
    s.hideDatabasePath = v.hideDatabasePath;
    s.dropboxToken = v.dropboxToken;
    s.dropboxTokenSecret = v.dropboxTokenSecret;
    s.textScale = v.textScale;
    s.copyFilesChoice = v.copyFilesChoice;
    s.pageMarginLeft = v.pageMargins[0];
    s.pageMarginRight = v.pageMargins[1];
    s.pageMarginTop = v.pageMargins[2];
    s.pageMarginBottom = v.pageMargins[3];
    s.reservedText = v.reservedText;
    s.pageMarginsVersion = v.pageMarginsVersion;
    s.refreshPreviewLayouts = v.refreshPreviewLayouts;
}

// Rejects a count whose smallest possible size already exceeds what the device still holds. With
// 100 bytes left, a count of 1000 four-byte items needs 4000 and fails. Setting ReadCorruptData
// makes the caller's status check treat this like any other damage.
bool countFits(QDataStream &in, quint32 count, qint64 minItemBytes)
{
    if (qint64(count) * minItemBytes <= in.device()->bytesAvailable())
        return true;
    in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// Qt's own list reader reserves the stored count up front; a damaged count
// would then ask for gigabytes. Every item takes at least its 4-byte length.
// With keepPartial, the items read before damage stay in list.
template<typename T> void readList(QDataStream &in, QList<T> &list, bool keepPartial = false)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || !countFits(in, count, 4))
        return;
    QList<T> items;
    // The reservation is bounded, because countFits has already limited count to the bytes left
    // divided by four.
    items.reserve(int(count));
    for (quint32 n = 0; n < count; ++n) {
        T item;
        in >> item;
        // A failed item is not appended, so a partial list holds only items read whole.
        if (in.status() != QDataStream::Ok)
            break;
        items.append(item);
    }
    // Without keepPartial, a damaged list leaves the target exactly as it was.
    if (in.status() == QDataStream::Ok || keepPartial)
        list = items;
}

void readMap(QDataStream &in, QMap<QString, QString> &map)
{
    quint32 count = 0;
    in >> count;
    // Each entry is a key and a value, each with at least a 4-byte length, hence 8 bytes per
    // entry.
    if (in.status() != QDataStream::Ok || !countFits(in, count, 8))
        return;
    QMap<QString, QString> items;
    // Stops at the first failed read. Unlike readList there is no partial result, and with a
    // repeated key the later value replaces the earlier one.
    for (quint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
        QString key;
        QString value;
        in >> key >> value;
        items.insert(key, value);
    }
    if (in.status() == QDataStream::Ok)
        map = items;
}

// Positions 2 to 38, one at a time. Positions 2 to 20 are always there;
// each later one is read only while the file has bytes left, so older,
// shorter files keep the current values for the rest. At damage the reading
// stops: every position read whole before it stays, the damaged one keeps
// its current value, except the database list, which keeps the entries read
// whole before the damage. False when the file was damaged.
bool readPositions(QDataStream &in, StoredSettings &v)
{
    // Positions 2 and 37 are read into these locals and dropped; writeStored fills them with an
    // empty text and 0.
    QString reservedText;
    qint32 reservedNumber = 0;
    // Steps with an index below this are read even when the data has ended, so a file cut before
    // position 20 fails and counts as damaged.
    const int alwaysPresent = 19; // positions 2 to 20
    // Each step reads exactly one position. Their order is the file format and must match
    // writeStored step for step.
    const std::function<void()> steps[] = {
        [&] { in >> reservedText; },
        [&] { in >> v.backupFolder; },
        [&] { in >> v.language; },
        [&] { in >> v.themeIndex; },
        [&] { in >> v.savePosition; },
        [&] { in >> v.windowX; },
        [&] { in >> v.windowY; },
        [&] { in >> v.windowWidth; },
        [&] { in >> v.windowHeight; },
        [&] { in >> v.autosaveMinutes; },
        [&] { in >> v.backupCount; },
        [&] { in >> v.workspaceLayout; },
        [&] { in >> v.splitterSizes[0]; },
        [&] { in >> v.splitterSizes[1]; },
        [&] { in >> v.splitterSizes[2]; },
        [&] { in >> v.splitterSizes[3]; },
        [&] { in >> v.startState; },
        [&] { readList(in, v.databases, true); },
        [&] { in >> v.lastUpdateCheck; },
        [&] { in >> v.updateCheckInterval; },
        [&] { readList(in, v.reservedList); },
        [&] { readList(in, v.reservedByteArrays); },
        [&] { in >> v.reservedBytes; },
        [&] { readMap(in, v.reservedMap); },
        [&] { in >> v.hideDatabasePath; },
        [&] { in >> v.dropboxToken; },
        [&] { in >> v.dropboxTokenSecret; },
        [&] { in >> v.textScale; },
        [&] { in >> v.copyFilesChoice; },
        [&] { in >> v.pageMargins[0]; },
        [&] { in >> v.pageMargins[1]; },
        [&] { in >> v.pageMargins[2]; },
        [&] { in >> v.pageMargins[3]; },
        [&] { in >> v.reservedText; },
        [&] { in >> v.pageMarginsVersion; },
        [&] { in >> reservedNumber; },
        [&] { in >> v.refreshPreviewLayouts; },
    };
    int index = 0;
    for (const auto &step : steps) {
        // The end of data is checked only before optional steps. A file that ends after position
        // 30 stops cleanly before position 31 and returns true, so the margins and every later
        // value keep what v already held.
        if (index++ >= alwaysPresent && in.atEnd())
            break;
        // A copy of the whole struct is taken before each step, so a step that fails halfway can
        // be rolled back completely.
        const StoredSettings before = v;
        step();
        if (in.status() != QDataStream::Ok) {
            // Only the database list is taken from after the failed step. That way, entries
            // readList kept from a partial read survive while every other field returns to its
            // value before the step.
            const QStringList partialList = v.databases;
            v = before;
            v.databases = partialList;
            return false;
        }
    }
    return true;
}

enum class ReadResult { Ok, WrongHeader, Damaged };

ReadResult readStored(QDataStream &in, StoredSettings &v)
{
    QString header;
    in >> header;
    // Covers both a first string that cannot be read and one with a different text; either way,
    // nothing from the file is used.
    if (in.status() != QDataStream::Ok || header != QLatin1String(kHeader))
        return ReadResult::WrongHeader;
    return readPositions(in, v) ? ReadResult::Ok : ReadResult::Damaged;
}

// The file's texts are empty strings, never null ones (a null string is
// stored as 0xFFFFFFFF rather than as length 0).
QString nonNull(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

void writeStored(QDataStream &out, const StoredSettings &v)
{
    // Position 2 is always written as an empty text, matching the value that readPositions
    // discards.
    out << QString::fromLatin1(kHeader) << QString(QLatin1String("")) << nonNull(v.backupFolder)
        << nonNull(v.language) << v.themeIndex << v.savePosition;
    out << v.windowX << v.windowY << v.windowWidth << v.windowHeight;
    out << v.autosaveMinutes << v.backupCount << v.workspaceLayout;
    for (const qint32 size : v.splitterSizes)
        out << size;
    // Qt's list and map operators write a 32-bit count and then the items, the same layout that
    // readList and readMap read back.
    out << v.startState << v.databases << v.lastUpdateCheck;
    out << v.updateCheckInterval << v.reservedList << v.reservedByteArrays << v.reservedBytes
        << v.reservedMap << v.hideDatabasePath << nonNull(v.dropboxToken)
        << nonNull(v.dropboxTokenSecret) << v.textScale << v.copyFilesChoice;
    for (const double margin : v.pageMargins)
        out << margin;
    // Position 37 is always written as 0.
    out << nonNull(v.reservedText) << v.pageMarginsVersion << qint32(0) << v.refreshPreviewLayouts;
}

} // namespace

CAppSettings::CAppSettings(QObject *parent)
    : QObject(parent)
{
    // Must be set before loadLangsList and the style, which both build their paths from it.
    knDataPath = KnPaths::resourceFolder() + QLatin1Char('/');
    templatesPath = knDataPath + QStringLiteral("templates/");
    imagesPath = knDataPath + QStringLiteral("images/");
    loadLangsList();

    // Only a default; loadSettings replaces it with the stored folder when the file has one.
    backupFolder = getDefaultDocFolder(QString()) + QStringLiteral("Backup/");
    lastUpdateCheck = QDateTime::currentDateTime().addYears(-1);
    updateServerUrl = fromEnvironment("KN_UPDATE_SERVER_URL", kDefaultUpdateServer);
    webSiteUrl = fromEnvironment("KN_WEB_SITE_URL", kDefaultWebSite);
    mapServiceUrl = defaultMapServiceUrl();
    colnectImageUrl = defaultColnectImageUrl();
    colnectBaseUrl = defaultColnectUrl();
    amazonBaseUrl = fromEnvironment("KN_AMAZON_URL", kDefaultAmazon);
    webSearchStartUrl = fromEnvironment("KN_WEB_SEARCH_START_URL", kDefaultWebSearchStart);
    ebayBaseUrl = MarketplaceLinks::configuredBaseUrl(MarketplaceLinks::EBayCom);
    delcampeBaseUrl = MarketplaceLinks::configuredBaseUrl(MarketplaceLinks::Delcampe);
    dropboxApiUrl = defaultDropboxApiUrl();
    dropboxContentUrl = defaultDropboxContentUrl();
    dropboxWebUrl = defaultDropboxWebUrl();
    vondrelPath = qEnvironmentVariable("KN_VONDREL_PATH");

    // This list lasts only until loadSettings, which replaces the whole list with the file's
    // entries.
    findDatabases(getDefaultDocFolder(QString()));
    // Created last and owned; the destructor deletes it.
    style = new CAppStyle(knDataPath);
}

QString CAppSettings::defaultMapServiceUrl()
{
    return fromEnvironment("KN_MAP_SERVICE_URL", kDefaultMapService);
}

QString CAppSettings::defaultColnectImageUrl()
{
    return fromEnvironment("KN_COLNECT_IMAGE_URL", kDefaultColnectImages);
}

QString CAppSettings::defaultColnectUrl()
{
    return fromEnvironment("KN_COLNECT_URL", kDefaultColnect);
}

QString CAppSettings::defaultDropboxApiUrl()
{
    return dropboxAddressFromEnvironment("KN_DROPBOX_API_URL", kDefaultDropboxApi);
}

QString CAppSettings::defaultDropboxContentUrl()
{
    return dropboxAddressFromEnvironment("KN_DROPBOX_CONTENT_URL", kDefaultDropboxContent);
}

QString CAppSettings::defaultDropboxWebUrl()
{
    return dropboxAddressFromEnvironment("KN_DROPBOX_WEB_URL", kDefaultDropboxWeb);
}

QString CAppSettings::dropboxAppKey() const
{
    // Each source is trimmed, so a value made only of spaces counts as unset and falls through to
    // the next source.
    const QString fromVariable = qEnvironmentVariable("KN_DROPBOX_APP_KEY").trimmed();
    if (!fromVariable.isEmpty())
        return fromVariable;
    const QString fromMap = reservedMap.value(QStringLiteral("dropboxAppKey")).trimmed();
    if (!fromMap.isEmpty())
        return fromMap;
    return QString::fromUtf8(KN_DROPBOX_APP_KEY_DEFAULT).trimmed();
}

bool CAppSettings::isSecureOrLoopback(const QUrl &url)
{
    // Requiring a host rejects relative addresses and forms such as "https:foo".
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("::1")
        || (host.startsWith(QLatin1String("127.")) && host.count(QLatin1Char('.')) == 3);
}

CAppSettings::~CAppSettings()
{
    delete style;
}

void CAppSettings::loadSettings()
{
    const QString path = getLocalDataPath() + QLatin1Char('/') + QLatin1String(kSettingsFileName);
    QStringList storedDatabases;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Reached only when the file opens; otherwise firstRun keeps its current value.
        firstRun = false;
        StoredSettings stored = storedFrom(*this);
        // Unlike the other fields, these two start empty, so a file that lacks or breaks them
        // yields empty lists rather than the current ones.
        stored.reservedList.clear();
        stored.databases.clear();
        QDataStream in(&file);
        in.setVersion(kStreamVersion);
        const ReadResult result = readStored(in, stored);
        // With a foreign header nothing is applied, and storedDatabases stays empty.
        if (result == ReadResult::WrongHeader) {
            qCDebug(lcSettings) << "settings file has a foreign header:" << path;
        } else {
            if (result == ReadResult::Damaged)
                qCWarning(lcSettings) << "settings file is damaged; the values before the damage"
                                         " apply:"
                                      << path;
            // A damaged file still applies every value that was read before the damage.
            applyStored(stored, *this);
            storedDatabases = stored.databases;
            // A file with a margin version below 1 gets the default margins once. This includes a
            // short file without position 36, which keeps the member default 0. Those margins are
            // then 0.3 on the left, right and top and 1.0 at the bottom, and the version becomes
            // 1.
            if (pageMarginsVersion < 1) {
                pageMarginLeft = pageMarginRight = pageMarginTop = 0.3;
                pageMarginBottom = 1.0;
                pageMarginsVersion = 1;
            }
        }
    } else {
        // Without a file the margins are the defaults already; marking them
        // current keeps margins set in this first session from being reset
        // by the next start.
        pageMarginsVersion = 1;
    }

    // Runs in every case, so a stored "C:\Data\Backup" becomes "C:/Data/Backup/".
    backupFolder = withSlashes(backupFolder);
    if (!backupFolder.endsWith(QLatin1Char('/')))
        backupFolder += QLatin1Char('/');

    style->setGlobalStyle(0);
    // Every matching name calls setLang, so with duplicate names the last one wins. An unknown
    // language calls nothing.
    for (int i = 0; i < languageNames.size() && i < languageFiles.size(); ++i) {
        if (languageNames.at(i) == language)
            StaticTranslate::setLang(languageFiles.at(i));
    }

    // Replaces the whole list, including the paths the constructor's scan added. For example,
    // stored "a\b.skn" and "a/b.skn" end as the single entry "a/b.skn".
    databases.clear();
    for (const QString &entry : qAsConst(storedDatabases)) {
        const QString normalised = withSlashes(entry);
        if (!databases.contains(normalised))
            databases.append(normalised);
    }
}

bool CAppSettings::saveSettings()
{
    // Without a folder the file would land in the file-system root.
    const QString folder = getLocalDataPath();
    qCDebug(lcSettings) << "settings folder:" << folder;
    if (!QFileInfo(folder).isDir()) {
        // The folder holds the settings, tokens and thumbnail caches: it is
        // the user's own.
        if (!KnPaths::makePrivatePath(folder)) {
            qCWarning(lcSettings) << "cannot create the settings folder" << folder;
            return false;
        }
        // firstRun is set true when the folder had to be created or the file did not exist yet; it
        // is never set false here.
        firstRun = true;
    }
    const QString path = folder + QLatin1Char('/') + QLatin1String(kSettingsFileName);
    if (!QFileInfo::exists(path))
        firstRun = true;

    // QSaveFile writes to a temporary file, and the settings file is replaced only at commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcSettings) << "open file failed" << path << file.errorString();
        return false;
    }
    // Restricts the file to its owner before any data is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    // Everything is streamed before any status check; an error part way through is caught by the
    // check below.
    writeStored(out, storedFrom(*this));
    // QSaveFile::commit renames even when flushing its buffer failed (a full
    // disk), so the write is checked here first.
    if (out.status() != QDataStream::Ok || !file.flush() || file.error() != QFileDevice::NoError) {
        // Discards the temporary file, so the existing settings file stays untouched.
        file.cancelWriting();
        qCWarning(lcSettings) << "writing the settings file failed" << path;
        return false;
    }
    if (!file.commit()) {
        qCWarning(lcSettings) << "saving the settings file failed" << path << file.errorString();
        return false;
    }
    return true;
}

void CAppSettings::addDatabase(QString path, bool saveNow)
{
    path = withSlashes(path);
    // Duplicates are compared after the slash change and with case significant, so "A/x.skn" and
    // "a/x.skn" are both kept.
    if (databases.contains(path))
        return;
    databases.append(path);
    if (saveNow)
        saveSettings();
}

void CAppSettings::removeDatabase(const QString &path)
{
    // Compares exactly, without the slash change that addDatabase applies. A path with backslashes
    // matches no entry, yet the file is saved anyway.
    databases.removeOne(path);
    saveSettings();
}

void CAppSettings::findDatabases(QString folder)
{
    // A folder that already ends with either separator is used as it stands.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    const QDir dir(folder);
    // Folders are listed too, because a database may sit inside a folder named like a database
    // file. Linked entries are skipped.
    const QStringList entries
        = dir.entryList({ QStringLiteral("*.skn") }, QDir::Files | QDir::Dirs | QDir::NoSymLinks,
                        QDir::Name | QDir::IgnoreCase);
    // A database kept in a folder of its own name first, then the database
    // files of the folder itself; only paths that name a file, so that a
    // first run lists no entry that cannot be opened.
    const auto addFile = [this](const QString &path) {
        if (QFileInfo(path).isFile())
            addDatabase(path, false);
    };
    // For a folder "F/" holding "x.skn", "F/x.skn/x.skn" is tried first and "F/x.skn" later. Every
    // nested path comes before every plain one, each group in case-insensitive name order.
    for (const QString &entry : entries)
        addFile(folder + entry + QLatin1Char('/') + entry);
    for (const QString &entry : entries)
        addFile(folder + entry);
}

void CAppSettings::loadLangsList()
{
    const QString listPath = knDataPath + QStringLiteral("languages/lang.cfg");
    qCDebug(lcSettings) << "path lang: " + listPath;
    QFile file(listPath);
    // Returns before clearing, so an unreadable list leaves both lists unchanged.
    if (!file.open(QIODevice::ReadOnly))
        return;
    languageNames.clear();
    languageFiles.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        // Only lines with exactly one comma are used. "Name,name.qm" adds an entry, "Name" or
        // "a,b,c" is skipped, and ",x" gives an empty name.
        const QStringList parts = in.readLine().split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (parts.size() != 2)
            continue;
        // The list is the program's own resource: its lines are used as
        // they stand.
        languageNames.append(parts.at(0));
        languageFiles.append(knDataPath + QStringLiteral("languages/") + parts.at(1));
    }
}

QString CAppSettings::getLocalDataPath()
{
    // Filled on first use; afterwards the stored value is returned, even if the location would now
    // be different.
    if (localDataPath.isEmpty())
        initLocalDataPath();
    return localDataPath;
}

void CAppSettings::initLocalDataPath()
{
    localDataPath = getSettingsLocationFolder();
}

QString CAppSettings::getDefaultDocFolder(const QString &)
{
    return KnPaths::documentsFolder() + QLatin1String(kDocFolderName);
}

bool CAppSettings::getDefaultFolder(QString &folder)
{
    // Always succeeds; folder is overwritten whatever it held.
    folder = getDefaultDocFolder(QString());
    return true;
}

QString CAppSettings::getUPDURL()
{
    // The base address is used as it stands, so a trailing "/" on it would give "//" in the
    // result.
    return updateServerUrl + QStringLiteral("/sknupd2.php");
}

QString CAppSettings::getDOWNLOAD_UPDATE_URL()
{
    return webSiteUrl + QStringLiteral("/files/TavrinVarozoKNSetup.dmg");
}

bool CAppSettings::isFileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

void CAppSettings::removeFileIfExist(const QString &path)
{
    if (isFileExists(path))
        QFile::remove(path);
}

UserPrompts *CAppSettings::prompts() const
{
    // The fallback member is mutable so that this const method can return a non-const pointer to
    // it.
    if (m_prompts)
        return m_prompts;
    return &m_silentPrompts;
}

void CAppSettings::setPrompts(UserPrompts *prompts)
{
    m_prompts = prompts;
}

void CAppSettings::prepareStr(char *buffer, unsigned int length, char *key, unsigned int keyLength)
{
    StringScrambler::rc4(buffer, length, key, keyLength);
}

bool CAppSettings::eString(QString &text, const QString &key) const
{
    text = StringScrambler::scramble(text, key, scramblerKey);
    return true;
}

bool CAppSettings::dString(QString &text, const QString &key) const
{
    // Copied first, so the scrambled input and the output written into text are separate strings.
    const QString scrambled = text;
    return StringScrambler::unscramble(scrambled, key, scramblerKey, text);
}

QString getSettingsLocationFolder()
{
    // Each call asks KnPaths again, unlike getLocalDataPath, which keeps its first result.
    return KnPaths::dataFolder() + QLatin1Char('/');
}

void *allowDBAccess(const QString &)
{
    // Always null; stopDBAccess accepts that null handle and does nothing with it.
    return nullptr;
}

void stopDBAccess(void *) { }
