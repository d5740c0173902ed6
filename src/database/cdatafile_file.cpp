#include "cdatafile.h"
#include "databaselog.h"

#include "cappsettings.h"
#include "cstorage.h"
#include "dbfileformat.h"
#include "dbfolderpaths.h"
#include "dbstream.h"
#include "eventwaits.h"
#include "filterelementvalue.h"
#include "imagehelpers.h"
#include "knpaths.h"
#include "readaheadhook.h"
#include "safefile.h"
#include "scripthost.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

// The database file. The reader never trusts the file: every count is
// checked against the bytes that remain, the stream status after each part,
// and the whole file is read into a separate object before the open database
// is replaced, so a damaged file changes nothing.

namespace {

using namespace DbFileFormat;

// From these format versions on the file holds the item named.
enum GatedVersion : qint32 {
    filtersVersion = 512,
    gridVersion = 513, // row height, current template
    layoutPlaceVersion = 514, // layoutOrder, layoutRegion in definitions
    numberFormatVersion = 515,
    sortVersion = 516, // gridSort, catGroup; layoutStyle in definitions
    currencyFlagVersion = 518, // flags, text2 in definitions
    dateFormatVersion = 519,
    statSettingsVersion = 520,
    cardSettingsVersion = 521,
    cardsVersion = 528,
    propsVersion = 529,
    layoutTemplatesVersion = 530,
    previewImagesVersion = 531,
    statVersionVersion = 533,
    fieldPropsVersion = 534,
    maxImageSizeVersion = 535, // also colAlign in definitions
};

// Fewest bytes of a field definition (the items every version holds) and of
// an entry-form page (two empty strings).
constexpr qint64 minDefinitionBytes = 4 + 3 * 4 + 4 + 3 * 4 + 8 * 4 + 2 * 4;
constexpr qint64 minFormBytes = 4 + 4;
// A filter (name, condition count) and a condition (four ints, value, count).
constexpr qint64 minFilterBytes = 4 + 4;
constexpr qint64 minConditionBytes = 4 * 4 + 4 + 4;

const QString kSubversion = QStringLiteral("SUBVERSION");
const QString kPreviewQuality = QStringLiteral("PREVIEW_QUALITY");
const QString kTitleFieldName = QStringLiteral("TITLE_FIELD_NAME");

// The part of the header that the header peek reads too.
struct HeadBlock
{
    QString docName;
    QString cfuid;
    qint32 accessMode = 0;
    QString password;
    qint32 docType = 0;
    qint32 recordCount = 0;
    QImage icon;
};

// Magic and version: loadOk, loadNotDatabase or loadNewerVersion. A load
// refuses negative versions; the header peek has no lower limit.
int readFileStart(QDataStream &in, qint32 &version, bool peek = false)
{
    in.setVersion(streamVersion);
    qint32 length = 0;
    in >> length; // the magic's length; only the bytes count
    char bytes[magicLength];
    if (in.readRawData(bytes, magicLength) != magicLength
        || std::memcmp(bytes, magic(), magicLength) != 0)
        return loadNotDatabase;
    in >> version;
    if (!DbStream::ok(in))
        return loadNotDatabase;
    if (version > currentVersion)
        return loadNewerVersion;
    if (version < 0 && !peek)
        return loadNotDatabase;
    return loadOk;
}

// What a load does not set keeps its value, as it would after clearDoc: the
// open database's values go to the object the file is read into.
using LoadKept = std::tuple<QString, quint8, qint32, QString>;

LoadKept loadKept(const CDataFile::sdoc &doc)
{
    return { doc.dateFormat, doc.previewQuality, doc.titleField, doc.fileName };
}

void setKept(CDataFile::sdoc &to, const LoadKept &kept)
{
    std::tie(to.dateFormat, to.previewQuality, to.titleField, to.fileName) = kept;
}

void keepOnLoad(const CDataFile::sdoc &from, CDataFile::sdoc &to)
{
    setKept(to, loadKept(from));
}

// The layout that a file of the version is read in: versions before the
// oldest one known are read like it (a file that does not parse that way
// is refused by the reader's checks).
qint32 layoutVersion(qint32 version)
{
    return qMax(version, oldestVersion);
}

bool readHeadBlock(QDataStream &in, HeadBlock &head)
{
    in >> head.docName >> head.cfuid >> head.accessMode >> head.password >> head.docType
        >> head.recordCount;
    return DbStream::ok(in) && DbStream::readImage(in, head.icon);
}

bool readFieldDefinition(QDataStream &in, int version, CDataFile::sdtype &def)
{
    in >> def.type >> def.title >> def.id >> def.title2;
    if (!DbStream::ok(in) || !DbStream::readStringVector(in, def.values))
        return false;
    in >> def.lp >> def.addedFlag >> def.page;
    for (qint32 &pos : def.itemPos)
        in >> pos;
    for (qint32 &size : def.itemSize)
        in >> size;
    in >> def.colWidth >> def.listed;
    if (def.colWidth <= 0)
        def.colWidth = 32;
    def.layoutOrder = 100;
    def.layoutRegion = 0;
    if (version >= layoutPlaceVersion)
        in >> def.layoutOrder >> def.layoutRegion;
    def.layoutStyle = 0;
    if (version >= sortVersion)
        in >> def.layoutStyle;
    if (version >= currencyFlagVersion) {
        in >> def.flags >> def.text2;
    } else {
        const bool money = def.id == QLatin1String("price") || def.id == QLatin1String("value");
        def.flags = money ? 1 : 0;
        def.text2 = QLatin1String(""); // empty, and so written with length 0
    }
    def.props.clear();
    if (version >= fieldPropsVersion && !DbStream::readStringMap(in, def.props))
        return false;
    def.colAlign = 0;
    if (version >= maxImageSizeVersion)
        in >> def.colAlign;
    return DbStream::ok(in);
}

// Items 3 to 18: the header and the settings stored before the field
// definitions. statVersion is "0" unless the file holds one.
bool readHeaderItems(QDataStream &in, int version, CDataFile::sdoc &doc, qint32 &fieldCount)
{
    HeadBlock head;
    if (!readHeadBlock(in, head))
        return false;
    doc.docName = head.docName;
    doc.cfuid = head.cfuid;
    doc.accessMode = head.accessMode;
    doc.password = head.password;
    doc.docType = head.docType;
    doc.icon = head.icon;
    doc.statVersion = QStringLiteral("0");

    in >> fieldCount;
    bool ok = DbStream::ok(in);
    if (ok && version >= statSettingsVersion)
        ok = DbStream::readStringList(in, doc.statSettings);
    if (ok && version >= cardSettingsVersion)
        ok = DbStream::readStringList(in, doc.cardSettings);
    if (ok && version >= cardsVersion)
        ok = DbStream::readByteArrayList(in, doc.cards);
    if (ok && version >= propsVersion)
        ok = DbStream::readStringMap(in, doc.props);
    if (ok && version >= layoutTemplatesVersion) {
        ok = DbStream::readStringList(in, doc.layoutTemplates);
        in >> doc.curLayout;
    }
    if (ok && version >= previewImagesVersion)
        in >> doc.previewImages;
    if (ok && version >= statVersionVersion)
        in >> doc.statVersion;
    return ok && DbStream::ok(in);
}

// The field definitions. Each one's property map brings older files up to
// date: the maximum picture size of files before "SUBVERSION", and the
// thumbnail quality and title field (the last definition decides).
bool readDefinitions(QDataStream &in, int version, qint32 count, CDataFile::sdoc &doc)
{
    if (!DbStream::countFits(in, count, minDefinitionBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        CDataFile::sdtype def;
        if (!readFieldDefinition(in, version, def))
            return false;
        if (def.props.value(kSubversion) != QLatin1String("1"))
            doc.maxImageSize = squaredMaxImageSize(doc.maxImageSize);
        def.props.insert(kSubversion, QStringLiteral("1"));
        const int quality = def.props.value(kPreviewQuality).toInt();
        doc.previewQuality = quint8(quality >= 1 && quality <= 3 ? quality : 1);
        doc.titleField = def.props.value(kTitleFieldName).toInt();
        doc.docHeader.append(def);
    }
    return true;
}

// Icons that cannot be built on this thread go to iconsLater, by page.
bool readForms(QDataStream &in, CDataFile::sdoc &doc, QVector<QByteArray> &iconsLater)
{
    iconsLater.clear();
    qint32 count = 0;
    in >> count;
    if (!DbStream::ok(in) || !DbStream::countFits(in, count, minFormBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        QString name;
        QIcon icon;
        QByteArray later;
        in >> name;
        if (!DbStream::ok(in) || !DbStream::readIcon(in, icon, &later))
            return false;
        doc.forms.append(qMakePair(name, icon));
        if (!later.isEmpty()) {
            iconsLater.resize(i + 1);
            iconsLater[i] = later;
        }
    }
    return true;
}

// Items 28 to 35, each only when the version holds it.
bool readTrailer(QDataStream &in, int version, CDataFile::sdoc &doc)
{
    // Files without them have an empty (not null) template name and symbol.
    doc.curTempl = QLatin1String("");
    doc.curSymbol = QLatin1String("");
    if (version >= gridVersion)
        in >> doc.gridRowHeight >> doc.curTempl;
    if (version >= numberFormatVersion)
        in >> doc.numFormat >> doc.curPosition >> doc.curSymbol;
    if (version >= dateFormatVersion)
        in >> doc.dateFormat;
    if (version >= sortVersion)
        in >> doc.gridSort >> doc.catGroup;
    return DbStream::ok(in);
}

void writeFieldDefinition(QDataStream &out, const CDataFile::sdtype &def)
{
    out << qint32(def.type) << def.title << def.id << def.title2 << def.values << qint32(def.lp)
        << qint32(def.addedFlag) << qint32(def.page);
    for (qint32 pos : def.itemPos)
        out << pos;
    for (qint32 size : def.itemSize)
        out << size;
    out << qint32(def.colWidth) << qint32(def.listed) << qint32(def.layoutOrder)
        << qint32(def.layoutRegion) << qint32(def.layoutStyle) << qint32(def.flags) << def.text2
        << def.props << qint8(def.colAlign);
}

void writeCondition(QDataStream &out, const CDataFile::FILTERS_OP &op, bool withNested)
{
    out << qint32(op.join) << qint32(op.op) << qint32(op.fieldIndex)
        << qint32(op.caseSensitive ? 0 : 1) << op.value;
    // Nesting is one level deep: a nested condition always says 0.
    if (!withNested) {
        out << qint32(0);
        return;
    }
    out << qint32(op.subOps.size());
    for (const CDataFile::FILTERS_OP &sub : op.subOps)
        writeCondition(out, sub, false);
}

bool foldedSearch(const QMap<QString, QString> &props)
{
    return !props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !props.value(QStringLiteral("searchedString")).isEmpty();
}

bool readCondition(QDataStream &in, CDataFile::FILTERS_OP &op, bool fold, bool nestedAllowed)
{
    qint32 inverted = 0;
    qint32 nested = 0;
    in >> op.join >> op.op >> op.fieldIndex >> inverted >> op.value >> nested;
    if (!DbStream::ok(in))
        return false;
    op.caseSensitive = inverted == 0;
    // The folded form is always kept; the filter check decides which one
    // applies when it runs.
    setFilterElementValue(op, op.value);
    if (nested <= 0)
        return true;
    // The writer never nests deeper; a count here means a damaged file.
    if (!nestedAllowed || !DbStream::countFits(in, nested, minConditionBytes))
        return DbStream::fail(in);
    for (qint32 k = 0; k < nested; ++k) {
        CDataFile::FILTERS_OP sub;
        if (!readCondition(in, sub, fold, false))
            return false;
        op.subOps.append(sub);
    }
    return true;
}

// Compares without stopping at the first difference, so the time taken does
// not tell how much of a guessed password was right.
bool constantTimeEquals(const QString &a, const QString &b)
{
    const int n = qMax(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const ushort x = i < a.size() ? a.at(i).unicode() : 0;
        const ushort y = i < b.size() ? b.at(i).unicode() : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

// Folder of a file without the trailing "/".
QString withoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The picture names a load registers with the image store: per record those
// of the Image List field that goes with its last Icon field (the k-th Icon
// field with the k-th Image List field; each Icon field's registration
// replaces the record's names), at most cap of them; and the records that
// register any.
QPair<int, int> registeredPictureCount(const CDataFile::sdoc &doc, int cap)
{
    const QVector<CDataFile::sdtype> &header = doc.docHeader;
    int imageListField = -1;
    int lastPairedList = -1;
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).type != CDataFile::TypeIcon)
            continue;
        do
            ++imageListField;
        while (imageListField < header.size()
               && header.at(imageListField).type != CDataFile::TypeImageList);
        lastPairedList = imageListField < header.size() ? imageListField : -1;
    }
    if (lastPairedList < 0 || cap <= 0)
        return {};
    const QString &id = header.at(lastPairedList).id;
    int records = 0;
    qint64 pictures = 0;
    for (const CDataFile::slinedata *record : doc.lines) {
        const int registered = qMin(cap, record->getListIdNameImgSize(lastPairedList, id));
        records += registered > 0 ? 1 : 0;
        pictures += registered;
    }
    return { records, int(qMin<qint64>(pictures, std::numeric_limits<int>::max())) };
}

} // namespace

// ---- Saving -----------------------------------------------------------------

namespace {

CDataFile::FileStepHook &stepHook()
{
    static CDataFile::FileStepHook hook;
    return hook;
}

} // namespace

void CDataFile::setFileStepHook(FileStepHook hook)
{
    stepHook() = std::move(hook);
}

void CDataFile::fileStep(const QString &step)
{
    if (stepHook())
        stepHook()(step);
}

void CDataFile::pointStoreAt(const QString &folder, const QString &path)
{
    docFolder = folder;
    doc.fileName = DbFolderPaths::baseName(path);
    if (!storage)
        return;
    const QString imageFolder = folder + doc.fileName + QLatin1Char('/');
    const QString cacheFolder = settings
        ? CStorage::thumbCacheFolder(settings->getLocalDataPath(), doc.cfuid, doc.fileName)
        : QString();
    storage->getSettings()->setDocFolder(imageFolder);
    storage->getSettings()->setCacheFolder(cacheFolder);
    QDir().mkpath(imageFolder);
    // The cache lies in the per-user data folder, which only the user may
    // read; the image folder beside the database follows the umask.
    if (!cacheFolder.isEmpty())
        KnPaths::makePrivatePath(cacheFolder);
}

bool CDataFile::save(QDataStream &out, const QString &folder, const QString &path,
                     bool structureOnly, bool skipCacheCleanup)
{
    if (light || !doc.defLine) {
        qCWarning(lcDatabase) << "ERR a light database object cannot be saved";
        return false;
    }
    out.setVersion(streamVersion);
    pointStoreAt(folder, path);
    const qint32 itemCount = structureOnly ? 0 : doc.lines.size();

    out.writeBytes(magic(), magicLength);
    out << currentVersion << doc.docName << doc.cfuid << qint32(doc.accessMode) << doc.password
        << qint32(doc.docType) << itemCount << doc.icon << qint32(doc.docHeader.size());
    out << doc.statSettings << doc.cardSettings << doc.cards << doc.props << doc.layoutTemplates
        << qint32(doc.curLayout) << qint8(doc.previewImages) << doc.statVersion << doc.maxImageSize
        << maxImageSizeFlag;

    for (sdtype &def : doc.docHeader) {
        def.props.insert(kSubversion, QStringLiteral("1"));
        def.props.insert(kPreviewQuality, QString::number(doc.previewQuality));
        def.props.insert(kTitleFieldName, QString::number(doc.titleField));
        writeFieldDefinition(out, def);
    }
    out << qint32(doc.forms.size());
    for (const QPair<QString, QIcon> &form : qAsConst(doc.forms))
        out << form.first << form.second;

    const qint32 valueCount = itemCount > 0 ? doc.lines.first()->fieldsSize() : 0;
    out << itemCount << valueCount;
    saveDataLine(out, doc.defLine);
    if (!structureOnly) {
        for (slinedata *record : doc.lines)
            saveDataLine(out, record);
    }
    saveFilters(out);
    out << qint32(doc.gridRowHeight) << doc.curTempl << qint32(doc.numFormat)
        << qint32(doc.curPosition) << doc.curSymbol << doc.dateFormat << qint32(doc.gridSort)
        << qint32(doc.catGroup);

    const bool written = out.status() == QDataStream::Ok;
    if (written && !skipCacheCleanup)
        updateDB();
    return written;
}

bool CDataFile::saveToFile(const QString &path, bool structureOnly, bool skipCacheCleanup)
{
    const QFileInfo target(path);
    if (path.isEmpty() || (target.exists() && !target.isFile())) {
        qCWarning(lcDatabase) << "cannot save the database over" << path;
        return false;
    }
    const QString folder = target.absolutePath();
    const QString tmpPath = path + QLatin1String(".tmp");
    const QString previousPath = path + QLatin1String(".000");
    if (!QDir().mkpath(folder)) {
        qCWarning(lcDatabase) << "cannot create the folder" << folder;
        return false;
    }
    // A stale temporary file (or a link left in its place) is never written
    // through.
    if (QFileInfo(tmpPath).isSymLink() || QFileInfo(tmpPath).isFile())
        QFile::remove(tmpPath);

    QFile tmp(tmpPath);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcDatabase) << "cannot create" << tmpPath << tmp.errorString();
        return false;
    }
    QDataStream out(&tmp);
    bool written = save(out, folder + QLatin1Char('/'), path, structureOnly, true);
    written = written && tmp.flush() && ::fsync(tmp.handle()) == 0;
    tmp.close();
    written = written && tmp.error() == QFileDevice::NoError;
    if (!written) {
        qCWarning(lcDatabase) << "cannot write" << tmpPath << tmp.errorString();
        tmp.remove();
        return false;
    }
    fileStep(QStringLiteral("written"));

    // The path holds a whole database at every instant: the previous version
    // gets its second name ".000" while it still has the first, and then one
    // rename puts the new file in its place.
    if (target.exists()) {
        if (!SafeFile::keepSecondName(path, previousPath)) {
            qCWarning(lcDatabase) << "cannot keep the previous version of" << path;
            QFile::remove(tmpPath);
            return false;
        }
        fileStep(QStringLiteral("previous kept"));
    }
    if (!SafeFile::replace(tmpPath, path)) {
        qCWarning(lcDatabase) << "cannot replace" << path;
        QFile::remove(tmpPath);
        return false;
    }
    fileStep(QStringLiteral("replaced"));
    if (!skipCacheCleanup)
        updateDB();
    return true;
}

void CDataFile::saveFilters(QDataStream &out)
{
    out.setVersion(streamVersion);
    out << qint32(doc.filters.size());
    for (const sFilter &filter : qAsConst(doc.filters)) {
        out << filter.name << qint32(filter.ops.size());
        for (const FILTERS_OP &op : filter.ops)
            writeCondition(out, op, true);
    }
}

bool CDataFile::loadFilters(QDataStream &in)
{
    in.setVersion(streamVersion);
    qint32 count = 0;
    in >> count;
    if (!DbStream::ok(in) || !DbStream::countFits(in, count, minFilterBytes))
        return false;
    const bool fold = foldedSearch(doc.props);
    QVector<sFilter> read;
    for (qint32 f = 0; f < count; ++f) {
        sFilter filter;
        qint32 conditions = 0;
        in >> filter.name >> conditions;
        if (!DbStream::ok(in) || !DbStream::countFits(in, conditions, minConditionBytes))
            return false;
        for (qint32 c = 0; c < conditions; ++c) {
            FILTERS_OP op;
            if (!readCondition(in, op, fold, true))
                return false;
            filter.ops.append(op);
        }
        read.append(filter);
    }
    doc.filters = read;
    return true;
}

void CDataFile::updateDB()
{
    if (!storage)
        return;
    // An empty folder would make QDir list the working folder.
    const QString cacheFolder = storage->getSettings()->getCacheFolder();
    if (cacheFolder.isEmpty())
        return;
    QSet<qint32> ids;
    for (const slinedata *record : doc.lines) {
        for (int i = 0; i < doc.docHeader.size(); ++i) {
            const sdtype &def = doc.docHeader.at(i);
            if (def.type != TypeImageList)
                continue;
            for (const idNameImg &image : record->getListIdNameImg(i, def.id))
                ids.insert(image.id);
        }
    }
    QDir dir(cacheFolder);
    const QStringList names
        = dir.entryList(QStringList { QStringLiteral("i*") }, QDir::Files | QDir::NoSymLinks);
    for (const QString &name : names) {
        // Thumbnail names end in the picture id as 16 hex digits.
        const quint64 number = name.right(16).toULongLong(nullptr, 16);
        const qint32 id = qint32(quint32(number & 0xFFFFFFFFu));
        if (!ids.contains(id) || name.startsWith(QLatin1String("it")))
            dir.remove(name);
    }
}

// ---- Loading ----------------------------------------------------------------

namespace {

bool hasFormulaFields(const QVector<CDataFile::sdtype> &header)
{
    return std::any_of(header.cbegin(), header.cend(), [](const CDataFile::sdtype &def) {
        return def.type == CDataFile::TypeFormula;
    });
}

} // namespace

int CDataFile::load(QDataStream &in, const QString &folder, const QString &path,
                    ProgressSink *progress)
{
    // An event served while the formulas wait must not free their records.
    if (formulasRunning() && !light) {
        qCWarning(lcDatabase) << "not loaded while the formulas run:" << path;
        return loadWhileFormulasRun;
    }
    in.setVersion(streamVersion);
    if (progress)
        progress->setValue(0);
    qint32 version = 0;
    const int start = readFileStart(in, version);
    if (start != loadOk) {
        qCWarning(lcDatabase) << "not a readable database file:" << path << "result" << start;
        return start;
    }

    CDataFile staged(nullptr, settings, light);
    // The formulas' helper starts while the records are read.
    if (!light)
        staged.m_formulaFieldsRead = [this] { scriptHost()->prepare(); };
    keepOnLoad(doc, staged.doc);
    if (light) {
        // A light object is not cleared: what its file lacks stays.
        staged.doc.props = doc.props;
        staged.doc.layoutTemplates = doc.layoutTemplates;
    }
    QSize storedMaxImageSize(-1, -1);
    if (staged.readDatabase(in, layoutVersion(version), storedMaxImageSize) != loadOk) {
        qCWarning(lcDatabase) << "damaged database file:" << path;
        return loadNotDatabase;
    }
    if (!commitLoaded(staged, version, folder, path, progress, storedMaxImageSize))
        return loadWhileFormulasRun;
    return loadOk;
}

int CDataFile::readDatabase(QDataStream &in, int version, QSize &storedMaxImageSize)
{
    qint32 fieldCount = 0;
    if (!readHeaderItems(in, version, doc, fieldCount))
        return loadNotDatabase;
    if (light)
        return loadOk;

    doc.maxImageSize = QSize(-1, -1);
    maxImageSizeFlag = false;
    if (version >= maxImageSizeVersion)
        in >> doc.maxImageSize >> maxImageSizeFlag;
    storedMaxImageSize = doc.maxImageSize;
    if (!readDefinitions(in, version, fieldCount, doc) || !readForms(in, doc, m_formIconsLater))
        return loadNotDatabase;
    if (m_formulaFieldsRead && hasFormulaFields(doc.docHeader))
        m_formulaFieldsRead();

    qint32 recordCount = 0;
    qint32 valueCount = 0; // informational only
    in >> recordCount >> valueCount;
    construcDataLine(doc.defLine);
    if (!DbStream::ok(in) || !readDataLineValues(in, doc.defLine, version))
        return loadNotDatabase;
    if (!DbStream::countFits(in, recordCount, minDataLineBytes(version)))
        return loadNotDatabase;
    doc.lines.reserve(qMax(0, recordCount));
    if (!readDataLines(in, recordCount, version))
        return loadNotDatabase;

    if (version >= filtersVersion && !loadFilters(in))
        return loadNotDatabase;
    if (!readTrailer(in, version, doc))
        return loadNotDatabase;
    if (version <= gridVersion) {
        for (sdtype &def : doc.docHeader)
            oldLayoutPlace(def.id, def.layoutOrder, def.layoutRegion);
    }
    return loadOk;
}

bool CDataFile::commitLoaded(CDataFile &staged, int version, const QString &folder,
                             const QString &path, ProgressSink *progress,
                             const QSize &storedMaxImageSize, std::unique_ptr<ScriptHost> host)
{
    if (light) {
        oldVersion = version < currentVersion;
        doc.docName = staged.doc.docName;
        doc.cfuid = staged.doc.cfuid;
        doc.accessMode = staged.doc.accessMode;
        doc.password = staged.doc.password;
        doc.docType = staged.doc.docType;
        doc.icon = staged.doc.icon;
        doc.statSettings = staged.doc.statSettings;
        doc.cardSettings = staged.doc.cardSettings;
        doc.cards = staged.doc.cards;
        doc.props = staged.doc.props;
        doc.layoutTemplates = staged.doc.layoutTemplates;
        doc.curLayout = staged.doc.curLayout;
        doc.previewImages = staged.doc.previewImages;
        doc.statVersion = staged.doc.statVersion;
        return true;
    }

    // The new helper goes on where the host it replaces is: after helpers
    // that ended at once, the runs fail at once until a start is tried
    // again, and the helper it started is not used.
    const bool newHost = host != nullptr;
    std::unique_ptr<ScriptHost> replaced;
    if (newHost) {
        if (m_scriptHost)
            host->continueRowOf(*m_scriptHost);
        replaced = std::exchange(m_scriptHost, std::move(host));
    }
    // A helper for the formulas, when they have none waiting yet, starts
    // while the records are finished.
    const bool formulas = hasFormulaFields(staged.doc.docHeader);
    if (formulas)
        scriptHost()->prepare();
    if (!clearDoc()) {
        qCWarning(lcDatabase) << "not loaded while the formulas run:" << path;
        if (newHost)
            m_scriptHost = std::move(replaced);
        return false;
    }
    replaced.reset();
    oldVersion = version < currentVersion;
    // The template record object stays the same for the whole run; only its
    // values come from the file.
    slinedata *keptTemplate = doc.defLine;
    qSwap(doc, staged.doc);
    slinedata *loadedTemplate = doc.defLine;
    doc.defLine = keptTemplate;
    staged.doc.defLine = loadedTemplate;
    keptTemplate->setFields(loadedTemplate->getFields());
    loadedTemplate->clearFields();
    keptTemplate->id = loadedTemplate->id;
    keptTemplate->uid = loadedTemplate->uid;
    keptTemplate->time = loadedTemplate->time;
    keptTemplate->flag = loadedTemplate->flag;
    maxImageSizeFlag = staged.maxImageSizeFlag;
    for (int i = 0; i < staged.m_formIconsLater.size() && i < doc.forms.size(); ++i) {
        if (!staged.m_formIconsLater.at(i).isEmpty())
            doc.forms[i].second = DbStream::iconFromBytes(staged.m_formIconsLater.at(i));
    }

    pointStoreAt(folder, path);
    qCDebug(lcDatabase) << " doc.fileName : " << doc.fileName;
    cFilePath = withoutTrailingSlash(folder);
    cFileName = QFileInfo(path).fileName();
    if (storage) {
        CStorageSettings *store = storage->getSettings();
        store->previewImages = doc.previewImages;
        // The store keeps the size as stored, before the square conversion.
        store->maxImageSize = storedMaxImageSize;
        if (!doc.docHeader.isEmpty()) {
            store->previewQuality = doc.previewQuality;
            store->titleField = doc.titleField;
        }
    }

    // The formulas of the whole load share one time budget.
    const FormulaPass formulaPass(this);
    finishLoadedLine(doc.defLine, 0, 0, false);
    if (storage) {
        storage->clearThumbImage();
        if (!folder.isEmpty() && !path.isEmpty())
            storage->openThumbIndex();
    }
    const int count = doc.lines.size();
    if (storage) {
        const QPair<int, int> registered
            = registeredPictureCount(doc, storage->getSettings()->previewImages);
        storage->reserveThumbRegistrations(registered.first, registered.second);
    }
    // With Formula fields, the records' formulas take the second half of
    // the bar, in one batch after the records.
    const int steps = formulas ? 2 * count : count;
    int shown = 1;
    const auto showStep = [&](int step) {
        if (!progress || steps <= 0)
            return;
        const int value = int(((98 * qint64(step)) / steps + 1) * 0.9 + 10);
        // The sink serves the window's events by the clock.
        if (value != shown) {
            shown = value;
            progress->setValue(value);
        }
    };
    for (int i = 0; i < count; ++i) {
        finishLoadedLine(doc.lines.at(i), i, i, false);
        showStep(i);
    }
    if (formulas) {
        // The template record first, at position 0, then every item.
        int next = -1;
        calcFormulas(
            [&](FormulaItem *item) {
                if (next >= count)
                    return false;
                item->ld = next < 0 ? doc.defLine : doc.lines.at(next);
                item->id = qMax(0, next);
                ++next;
                return true;
            },
            [&](int items) { showStep(count + qMax(0, items - 2)); });
    }
    // The records are in: thumbnails found missing are made from now on, in
    // the background.
    if (storage)
        storage->finishThumbRegistration();
    genLocalData();
    return true;
}

// ---- Reading ahead -------------------------------------------------------------

namespace {

std::function<void()> &readAheadStartHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &readAheadReadHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

class CDataFile::ReadAhead
{
    // Which file a path names, and its state: equal only for the same file,
    // neither written nor replaced in between.
    struct FileIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified {};
        timespec changed {};

        static FileIdentity of(const struct stat &st)
        {
            return { st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim };
        }

        bool operator==(const FileIdentity &other) const
        {
            return device == other.device && inode == other.inode && size == other.size
                && modified.tv_sec == other.modified.tv_sec
                && modified.tv_nsec == other.modified.tv_nsec
                && changed.tv_sec == other.changed.tv_sec
                && changed.tv_nsec == other.changed.tv_nsec;
        }
    };

    // The file, counting the bytes read for the thread that waits.
    class CountingFile : public QFile
    {
    public:
        explicit CountingFile(std::atomic<qint64> &taken)
            : m_taken(taken)
        {
        }

    protected:
        qint64 readData(char *data, qint64 maxSize) override
        {
            const qint64 read = QFile::readData(data, maxSize);
            if (read > 0)
                m_taken.fetch_add(read, std::memory_order_relaxed);
            return read;
        }

    private:
        std::atomic<qint64> &m_taken;
    };

public:
    // Throws std::system_error when no thread can be made. The read starts
    // from what a load keeps of kept's database, or of a fresh one.
    explicit ReadAhead(const QString &path, const CDataFile *kept = nullptr)
        : m_path(path)
        , m_kept(kept ? std::optional<LoadKept>(loadKept(kept->doc)) : std::nullopt)
    {
        if (readAheadStartHook())
            readAheadStartHook()();
        m_thread = std::thread([this, hook = readAheadReadHook()] {
            if (hook)
                hook();
            read();
            std::lock_guard<std::mutex> lock(m_doneMutex);
            m_done = true;
            m_doneChanged.notify_all();
        });
    }

    ~ReadAhead() { wait(); }

    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // The staged object with everything read, when the read was whole and
    // path names the file read, unchanged; null otherwise. Waits for the
    // read. Only once.
    std::unique_ptr<CDataFile> take(const QString &path, const CDataFile &into)
    {
        wait();
        std::unique_ptr<CDataFile> staged = std::move(m_staged);
        if (!staged || m_result != loadOk)
            return nullptr;
        struct stat now;
        if (::stat(QFile::encodeName(path).constData(), &now) != 0
            || !(FileIdentity::of(now) == m_identity))
            return nullptr;
        // The read started from a fresh object's values of what a load keeps.
        if (loadKept(into.doc) != m_started)
            return nullptr;
        return staged;
    }

    // The helper host started for the formulas of the database read, once
    // the read was taken; null when none was started.
    std::unique_ptr<ScriptHost> takeHost() { return std::move(m_host); }

    qint32 version() const { return m_version; }
    QSize storedMaxImageSize() const { return m_storedMaxImageSize; }

    // The share of the file read so far, 0 to 1.
    double share() const
    {
        const qint64 size = m_size.load(std::memory_order_relaxed);
        if (size <= 0)
            return 0.0;
        return qMin(1.0, double(m_taken.load(std::memory_order_relaxed)) / double(size));
    }

    // Waits for the read while the calling thread's events are served, in
    // turns of at most sliceMs: on the GUI thread the window keeps
    // answering (the progress box paints, timers fire) while a large file
    // is still being read. Before each turn the box, when given, shows the
    // share read on its bar up to readShare.
    void waitServingEvents(int sliceMs, ProgressSink *progress = nullptr, double readShare = 0)
    {
        std::unique_lock<std::mutex> lock(m_doneMutex);
        ::waitServingEvents(
            lock, m_doneChanged, [this] { return m_done; }, sliceMs,
            [this, sliceMs, progress, readShare] {
                if (progress)
                    progress->setValue(readShare * share());
                QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
            });
    }

private:
    void read()
    {
        CountingFile file(m_taken);
        if (!openRegularFile(file, m_path))
            return;
        struct stat st;
        if (::fstat(file.handle(), &st) != 0)
            return;
        m_identity = FileIdentity::of(st);
        m_size.store(st.st_size, std::memory_order_relaxed);
        QDataStream in(&file);
        m_result = readFileStart(in, m_version);
        if (m_result != loadOk)
            return;
        m_staged = std::make_unique<CDataFile>(nullptr, nullptr, false);
        // The formulas' helper starts as soon as the header shows Formula
        // fields, while the records are read and the window is built; the
        // database it is taken over by gets it with the records.
        m_staged->m_formulaFieldsRead = [this] {
            m_host = std::make_unique<ScriptHost>();
            m_host->prepare();
        };
        if (m_kept)
            setKept(m_staged->doc, *m_kept);
        m_started = loadKept(m_staged->doc);
        m_result = m_staged->readDatabase(in, layoutVersion(m_version), m_storedMaxImageSize);
        if (m_result != loadOk)
            m_staged.reset();
    }

    const QString m_path;
    const std::optional<LoadKept> m_kept;
    // The file's size and the bytes read of it, while it is read.
    std::atomic<qint64> m_size { 0 };
    std::atomic<qint64> m_taken { 0 };
    // Set by the reading thread, read after it has been joined.
    int m_result = loadNotDatabase;
    qint32 m_version = 0;
    QSize m_storedMaxImageSize { -1, -1 };
    FileIdentity m_identity;
    LoadKept m_started;
    std::unique_ptr<CDataFile> m_staged;
    std::unique_ptr<ScriptHost> m_host; // started for the staged database's formulas
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    bool m_done = false; // under m_doneMutex
    std::thread m_thread; // started once the rest is made
};

std::shared_ptr<CDataFile::ReadAhead> CDataFile::startReadAhead(const QString &path)
{
    return startReadAhead(path, nullptr);
}

std::shared_ptr<CDataFile::ReadAhead> CDataFile::startReadAhead(const QString &path,
                                                                const CDataFile *kept)
{
    // Null where no thread can be made: the open then reads the file itself.
    try {
        return std::make_shared<ReadAhead>(path, kept);
    } catch (const std::system_error &error) {
        qCWarning(lcDatabase) << "no thread to read ahead:" << error.what();
        return nullptr;
    }
}

void ReadAheadHook::set(std::function<void()> hook)
{
    readAheadStartHook() = std::move(hook);
}

void ReadAheadHook::setOnReadingThread(std::function<void()> hook)
{
    readAheadReadHook() = std::move(hook);
}

void CDataFile::waitForReadAhead(ReadAhead &read)
{
    read.wait();
}

void CDataFile::offerReadAhead(std::shared_ptr<ReadAhead> read)
{
    m_readAhead = std::move(read);
}

int CDataFile::loadFromFile(const QString &path, ProgressSink *progress)
{
    if (formulasRunning() && !light) {
        qCWarning(lcDatabase) << "not loaded while the formulas run:" << path;
        return loadWhileFormulasRun;
    }
    std::shared_ptr<ReadAhead> ahead = std::move(m_readAhead);
    settleAndTell(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink() && !recoverMissingFile(path))
        return loadNotDatabase;
    const QCoreApplication *app = QCoreApplication::instance();
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    // With its box up on the GUI thread, an open reads the file on a thread
    // of its own too, so that the box keeps answering through the read.
    if (!ahead && !light && progress && onGuiThread)
        ahead = startReadAhead(path, this);
    if (ahead && !light) {
        // Shown while the read ends, as a read of the load's own would be.
        if (progress)
            progress->setValue(0);
        // The start file is read while the window comes up; what is left of
        // the read (seconds for a large collection) is waited for with the
        // window answering, the first tenth of the bar showing the share
        // read. Elsewhere the wait simply blocks.
        if (onGuiThread)
            ahead->waitServingEvents(10, progress, 10);
        if (const std::unique_ptr<CDataFile> staged = ahead->take(path, *this)) {
            qCDebug(lcDatabase) << "read ahead taken over:" << path;
            // Its helper is fresh: what the formulas of the database open
            // until now kept goes with the helper replaced, and the helper
            // it started is not used after helpers that ended at once.
            if (!commitLoaded(*staged, ahead->version(), info.absolutePath() + QLatin1Char('/'),
                              path, progress, ahead->storedMaxImageSize(), ahead->takeHost()))
                return loadWhileFormulasRun;
            return loadOk;
        }
    }
    // Only a regular file: a FIFO or a device under the name would block the
    // open or the first read for good.
    QFile file;
    if (!openRegularFile(file, path)) {
        qCWarning(lcDatabase) << "cannot open" << path << "as a regular file";
        return loadNotDatabase;
    }
    QDataStream in(&file);
    return load(in, info.absolutePath() + QLatin1Char('/'), path, progress);
}

bool CDataFile::isWholeDatabaseFile(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    QDataStream in(&file);
    qint32 version = 0;
    if (readFileStart(in, version) != loadOk)
        return false;
    CDataFile staged(nullptr, nullptr, false);
    QSize storedMaxImageSize;
    return staged.readDatabase(in, layoutVersion(version), storedMaxImageSize) == loadOk;
}

bool CDataFile::recoverMissingFile(const QString &path)
{
    // What an interrupted save or restore can leave beside the file.
    const QStringList siblings = { path + QStringLiteral(".tmp"), path + QStringLiteral(".000"),
                                   SafeFile::siblingWorkPath(path, QStringLiteral("restoring")),
                                   SafeFile::siblingWorkPath(path, QStringLiteral("replaced")) };
    QList<QFileInfo> found;
    for (const QString &sibling : siblings) {
        const QFileInfo info(sibling);
        if (info.isFile())
            found.append(info);
    }
    if (found.isEmpty())
        return false;
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() > b.lastModified();
    });
    for (const QFileInfo &candidate : qAsConst(found)) {
        if (!isWholeDatabaseFile(candidate.filePath()))
            continue;
        if (!userPrompts()->offerRecoveredDatabase(path, candidate.filePath(),
                                                   candidate.lastModified()))
            return false;
        if (!SafeFile::keepSecondName(candidate.filePath(), path)) {
            qCWarning(lcDatabase) << "cannot put" << candidate.filePath() << "in place of" << path;
            return false;
        }
        return true;
    }
    userPrompts()->showInfoMessageBox(
        StaticTranslate::t(QStringLiteral("Error")),
        StaticTranslate::t(QStringLiteral("The database file is missing, and the copies left "
                                          "beside it are damaged:"))
            + QLatin1Char('\n') + QDir::toNativeSeparators(path));
    return false;
}

// ---- Header peek and password -------------------------------------------------

bool CDataFile::loadDBPreview(const QString &path, sDBFile &preview, const QString &defaultIcon,
                              const QByteArray *bytes)
{
    preview.lastModified = QFileInfo(path).lastModified();
    QFile file;
    QBuffer buffer;
    QIODevice *device = nullptr;
    if (bytes) {
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    } else {
        if (!openRegularFile(file, path))
            return false;
        device = &file;
    }
    QDataStream in(device);
    qint32 version = 0;
    HeadBlock head;
    if (readFileStart(in, version, true) != loadOk || !readHeadBlock(in, head))
        return false;
    preview.path = path;
    preview.docName = head.docName;
    preview.cfuid = head.cfuid;
    preview.accessMode = head.accessMode;
    preview.password = head.password;
    preview.docType = head.docType;
    preview.lineCount = head.recordCount;
    preview.icon = head.icon;
    if (preview.icon.isNull() && !defaultIcon.isEmpty())
        preview.icon.load(defaultIcon);
    return true;
}

bool CDataFile::isStorablePassword(const QString &password)
{
    return StringScrambler::storableText(password) == password;
}

bool CDataFile::setPassword(const QString &password)
{
    if (isDocEmpty())
        return false;
    if (password.isEmpty()) {
        doc.accessMode = 0;
        doc.password = QLatin1String("");
        return true;
    }
    // The stored form keeps one byte per character: any other character
    // would be stored as "?", and every password of the same length made
    // of such characters would then open the database.
    if (!isStorablePassword(password)) {
        userPrompts()->showInfoMessageBox(
            StaticTranslate::t(QStringLiteral("Error")),
            StaticTranslate::t(QStringLiteral(
                "The password can only hold the letters of Western European languages, "
                "digits and common signs. Please choose another password.")));
        return false;
    }
    doc.accessMode = 1;
    if (settings) {
        QString scrambled = password;
        settings->eString(scrambled, password);
        doc.password = scrambled;
    } else {
        doc.password = StringScrambler::scramble(password, password,
                                                 StringScrambler::ScramblerKey::builtIn());
    }
    return true;
}

bool CDataFile::checkPassword(const QString &entered, const QString &stored)
{
    QString scrambled = stored;
    if (stored.isEmpty()) {
        if (doc.accessMode == 0 || doc.password.isEmpty())
            return true;
        scrambled = doc.password;
    } else if (entered.isEmpty()) {
        return false;
    }
    QString plain;
    bool unscrambled = false;
    if (settings) {
        plain = scrambled;
        unscrambled = settings->dString(plain, entered);
    } else {
        unscrambled = StringScrambler::unscramble(scrambled, entered,
                                                  StringScrambler::ScramblerKey::builtIn(), plain);
    }
    // New passwords hold Latin-1 only. Files locked earlier with characters
    // outside it stored them as "?": an entry holding such characters is
    // compared in that stored form, so that those files still open.
    const bool same = constantTimeEquals(plain, StringScrambler::storableText(entered));
    return unscrambled && same;
}
