#include "cdatafile.h"

#include "cstorage.h"
#include "dbfileformat.h"
#include "dbstream.h"

#include <QBuffer>
#include <QDataStream>
#include <QVarLengthArray>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using C = CDataFile;

// One record in the database file. The reader takes each value's type from
// the field definitions; every item of a type is read before it is stored, so
// a value that the record lacks does not shift the items that follow.

namespace {

// From this format on a record starts with its time and uid.
constexpr int timeAndUidVersion = 531;
// From this format an Image List entry holds the picture's name.
constexpr int imageNameVersion = 534;

// Fewest bytes one value of the type takes in the file.
qint64 minValueBytes(int type)
{
    switch (type) {
    case CDataFile::TypeNumber:
        return 8;
    case CDataFile::TypeInteger:
    case CDataFile::TypeDate:
    case CDataFile::TypeRating:
    case CDataFile::TypeUnnamed:
    case CDataFile::TypeTime:
    case CDataFile::TypeString:
    case CDataFile::TypeText:
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
    case CDataFile::TypeImageList:
    case CDataFile::TypeTags:
    case CDataFile::TypeAuthors:
        return 4;
    case CDataFile::TypeIcon:
        return 4 + 8;
    case CDataFile::TypeFormula:
        return 8 + 4 + 4 + 4 + 4;
    case CDataFile::TypeLocation:
        return 8 + 8;
    default:
        return 0;
    }
}

// The record's time and uid: QDateTime of stream version 12 (Julian day,
// milliseconds, UTC or local time flag) and qint64.
constexpr qint64 timeAndUidBytes = 4 + 4 + 1 + 8;

template<typename Entry> QList<Entry> makeList(const Entry *entries, int count)
{
    QList<Entry> list;
    list.reserve(count);
    for (int k = 0; k < count; ++k)
        list.append(entries[k]);
    return list;
}

// Reads through a QDataStream: loadDataLine on a caller's stream.
class StreamSource
{
public:
    explicit StreamSource(QDataStream &stream)
        : in(stream)
    {
    }
    bool ok() const { return DbStream::ok(in); }
    bool countFits(qint64 count, qint64 minEntryBytes)
    {
        return DbStream::countFits(in, count, minEntryBytes);
    }
    qint32 readInt32()
    {
        qint32 value = 0;
        in >> value;
        return value;
    }
    qint64 readInt64()
    {
        qint64 value = 0;
        in >> value;
        return value;
    }
    double readDouble()
    {
        double value = 0;
        in >> value;
        return value;
    }
    QDateTime readDateTime()
    {
        QDateTime value;
        in >> value;
        return value;
    }
    QString readText(int)
    {
        QString value;
        in >> value;
        return value;
    }
    QList<qint32> tagList(int, const qint32 *ids, int count)
    {
        return makeList(ids, count);
    }
    QList<QString> nameList(int, const QString *names, int count)
    {
        return makeList(names, count);
    }
private:
    QDataStream &in;
};

// Values that repeat from record to record (category names, formula
// scripts, picture names, a record's few tags or authors) are made once and
// shared between the records, which Qt's implicit sharing allows: a record
// that changes its value detaches from the others. A pool stops looking once
// it is full and its field's values turn out not to repeat, so unique titles
// cost one probe phase of a thousand values only.
template<typename Value> class RepeatPool
{
public:
    // False once the pool has found that its values do not repeat.
    bool active() const { return m_active; }

    // The value stored as key (its bytes in the file, or what stands for
    // them); make() makes it when the pool does not hold it.
    template<typename Make> Value value(std::string_view key, Make make)
    {
        if (!m_active)
            return make();
        ++m_lookups;
        // Most often the same as last time (a formula's script).
        if (m_last && m_last->bytes == key) {
            ++m_hits;
            return m_last->value;
        }
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            ++m_hits;
            m_last = &m_entries[found->second];
            return m_last->value;
        }
        const Value made = make();
        // A pool with room keeps looking: a few hundred values drawn at
        // random (picture names) repeat only after many records.
        if (m_entries.size() >= maxValues && m_hits * 2 < m_lookups) {
            m_active = false;
            m_last = nullptr;
            m_index = {};
            m_entries = {};
        } else if (m_entries.size() < maxValues) {
            m_entries.push_back({ std::string(key), made });
            m_last = &m_entries.back();
            m_index.emplace(std::string_view(m_last->bytes), m_entries.size() - 1);
        }
        return made;
    }

private:
    static constexpr std::size_t maxValues = 1024;
    struct Entry
    {
        std::string bytes;
        Value value;
    };
    // A deque: entries never move, so the index may point into them, and
    // a pool holds only what it has made.
    std::deque<Entry> m_entries;
    std::unordered_map<std::string_view, std::size_t> m_index;
    const Entry *m_last = nullptr;
    int m_lookups = 0;
    int m_hits = 0;
    bool m_active = true;
};

class TextPool
{
public:
    QString text(quint32 byteCount, const char *bytes)
    {
        const auto make = [byteCount, bytes] {
            return DbStream::BufferReader::stringFromBytes(byteCount, bytes);
        };
        if (byteCount == 0xFFFFFFFFu || byteCount == 0 || !bytes)
            return make();
        return m_pool.value(std::string_view(bytes, byteCount), make);
    }

private:
    RepeatPool<QString> m_pool;
};

// The bytes that stand for a list's entries as a pool's key.
template<typename Entry> std::string_view entriesKey(const Entry *entries, int count)
{
    return std::string_view(reinterpret_cast<const char *>(entries),
                            sizeof(Entry) * std::size_t(qMax(0, count)));
}

// Reads from the file's bytes in memory while loading a whole database.
class BufferSource
{
public:
    BufferSource(DbStream::BufferReader &bufferReader, int fieldCount)
        : reader(bufferReader)
        , pools(fieldCount * textsPerField)
        , tagPools(fieldCount)
        , namePools(fieldCount)
    {
    }
    bool ok() const { return reader.ok(); }
    bool countFits(qint64 count, qint64 minEntryBytes)
    {
        return reader.countFits(count, minEntryBytes);
    }
    qint32 readInt32() { return reader.readInt32(); }
    qint64 readInt64() { return reader.readInt64(); }
    double readDouble() { return reader.readDouble(); }
    QDateTime readDateTime() { return reader.readDateTime(); }
    QString readText(int key)
    {
        quint32 byteCount = 0;
        const char *bytes = nullptr;
        if (!reader.readStringBytes(byteCount, bytes))
            return QString();
        return pools[key].text(byteCount, bytes);
    }
    // The tag list of field i holding ids, shared with the records before
    // that hold the same.
    QList<qint32> tagList(int i, const qint32 *ids, int count)
    {
        return tagPools[i].value(entriesKey(ids, count),
                                 [ids, count] { return makeList(ids, count); });
    }
    // The name list of field i holding names (from the text pool, so equal
    // names share their data while it is active; the pool's lists keep
    // that data alive, so an address stands for one name).
    QList<QString> nameList(int i, const QString *names, int count)
    {
        QVarLengthArray<const QChar *, 8> data;
        for (int k = 0; k < count; ++k)
            data.append(names[k].constData());
        return namePools[i].value(entriesKey(data.constData(), count),
                                  [names, count] { return makeList(names, count); });
    }
    // A Formula value holds the most texts of one field.
    static constexpr int textsPerField = 3;

private:
    DbStream::BufferReader &reader;
    std::vector<TextPool> pools;
    std::vector<RepeatPool<QList<qint32>>> tagPools;
    std::vector<RepeatPool<QList<QString>>> namePools;
};

// The key of the k-th text item of field i for the text pools.
int textKey(int i, int k)
{
    return i * BufferSource::textsPerField + k;
}

// Reads the items of one value of type t (field i) into value, which is of
// that type. Items are read whatever the value already holds, so a damaged
// count or text leaves the source failed; lists are appended to.
template<typename Source>
bool decodeValue(Source &src, C::SDT_ClassName *value, C::EntryTypes t, int i, int version,
                 bool foldText)
{
    switch (t) {
    case C::TypeNumber:
        static_cast<C::SDTNumber *>(value)->number = src.readDouble();
        break;
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeUnnamed:
    case C::TypeTime:
        static_cast<C::SDTInteger *>(value)->integer = src.readInt32();
        break;
    case C::TypeString:
    case C::TypeText: {
        auto *text = static_cast<C::SDTString *>(value);
        text->text = src.readText(textKey(i, 0));
        // A String's search form is always folded, a Text's only while a
        // diacritic-blind search is active. Folding waits for the first
        // search (SDTString::searchForm()).
        if (t == C::TypeString || foldText)
            text->foldLater();
        else
            text->setSearchForm(text->text);
        break;
    }
    case C::TypeCategory:
    case C::TypeFixedCategory:
        static_cast<C::SDTStringValue *>(value)->text = src.readText(textKey(i, 0));
        break;
    case C::TypeImageList: {
        const bool named = version >= imageNameVersion;
        const qint32 n = src.readInt32();
        if (!src.ok() || !src.countFits(n, named ? 8 : 4))
            return false;
        QList<idNameImg> &list = static_cast<C::SDTImageList *>(value)->imageList;
        list.reserve(list.size() + qMax(0, n));
        for (qint32 k = 0; k < n; ++k) {
            const qint32 imageId = src.readInt32();
            const QString name = named ? src.readText(textKey(i, 0)) : QString::number(imageId);
            if (!src.ok())
                return false;
            list.append(idNameImg(imageId, name));
        }
        break;
    }
    case C::TypeTags: {
        const qint32 n = src.readInt32();
        if (!src.ok() || !src.countFits(n, 4))
            return false;
        QVarLengthArray<qint32, 8> read;
        for (qint32 k = 0; k < n; ++k) {
            const qint32 tag = src.readInt32();
            if (!src.ok())
                return false;
            read.append(tag);
        }
        QList<qint32> &tags = static_cast<C::SDTCategorySet *>(value)->tagIds;
        if (tags.isEmpty()) {
            if (!read.isEmpty())
                tags = src.tagList(i, read.constData(), read.size());
        } else {
            for (const qint32 tag : read)
                tags.append(tag);
        }
        break;
    }
    case C::TypeAuthors: {
        const qint32 n = src.readInt32();
        if (!src.ok() || !src.countFits(n, 4))
            return false;
        QVarLengthArray<QString, 4> read;
        for (qint32 k = 0; k < n; ++k) {
            const QString name = src.readText(textKey(i, 0));
            if (!src.ok())
                return false;
            read.append(name);
        }
        QList<QString> &names = static_cast<C::SDTAuthors *>(value)->names;
        if (names.isEmpty()) {
            if (!read.isEmpty())
                names = src.nameList(i, read.constData(), read.size());
        } else {
            for (const QString &name : read)
                names.append(name);
        }
        break;
    }
    case C::TypeIcon: {
        auto *icon = static_cast<C::SDTIcon *>(value);
        icon->integer = src.readInt32();
        icon->iconUid = src.readInt64();
        icon->images.clear();
        break;
    }
    case C::TypeFormula: {
        auto *formula = static_cast<C::SDTFormula *>(value);
        formula->numberResult = src.readDouble();
        formula->textResult = QStringLiteral("");
        formula->textResult2 = src.readText(textKey(i, 0));
        formula->script = src.readText(textKey(i, 1));
        formula->reservedInt = src.readInt32();
        formula->setReservedText(src.readText(textKey(i, 2)));
        break;
    }
    case C::TypeLocation: {
        auto *location = static_cast<C::SDTLocation *>(value);
        location->latitude = src.readDouble();
        location->longitude = src.readDouble();
        break;
    }
    case C::TypeNone:
        break;
    }
    return src.ok();
}

// The first definition of type t after position after; once none is left,
// the end of the header (so that later calls find none either).
int nextFieldOfType(const QVector<C::sdtype> &header, int t, int after)
{
    for (int i = qMax(-1, after) + 1; i < header.size(); ++i) {
        if (header.at(i).type == t)
            return i;
    }
    return header.size();
}

// Whether a value of the type exists (newField makes one).
bool hasValueClass(int t)
{
    return t >= C::TypeNumber && t <= C::TypeTime && t != C::TypeNone;
}

} // namespace

void CDataFile::saveDataLine(QDataStream &out, slinedata *record)
{
    if (!record)
        return;
    out << record->time << qint64(record->uid);
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sdtype &def = doc.docHeader.at(i);
        const EntryTypes t = EntryTypes(def.type);
        const QString &id = def.id;
        switch (t) {
        case TypeNumber:
            out << record->getDoubleValue(i, t, id);
            break;
        case TypeInteger:
        case TypeDate:
        case TypeRating:
        case TypeUnnamed:
        case TypeTime:
            out << qint32(record->getIntValue(i, t, id));
            break;
        case TypeString:
        case TypeText:
        case TypeCategory:
        case TypeFixedCategory:
            out << record->getStringValue(i, t, id);
            break;
        case TypeImageList: {
            const QList<idNameImg> images = record->getListIdNameImg(i, id);
            out << qint32(images.size());
            for (const idNameImg &image : images)
                out << qint32(image.id) << image.name;
            break;
        }
        case TypeTags: {
            const QList<int> tags = record->getListIntValue(i, t, id);
            out << qint32(tags.size());
            for (int tag : tags)
                out << qint32(tag);
            break;
        }
        case TypeAuthors: {
            const QList<QString> names = record->getStringList(i, id);
            out << qint32(names.size());
            for (const QString &name : names)
                out << name;
            break;
        }
        case TypeIcon:
            out << qint32(record->getIntValue(i, t, id))
                << qint64(record->getSdtIcon(i, id).iconUid);
            break;
        case TypeFormula: {
            const SDTFormula formula = record->getSdtFormula(i, id);
            out << formula.numberResult << formula.textResult2 << formula.script
                << qint32(formula.reservedInt) << formula.reservedText();
            break;
        }
        case TypeLocation: {
            const SDTLocation location = record->getStdLocation(i, id);
            out << location.latitude << location.longitude;
            break;
        }
        case TypeNone:
            break;
        }
    }
}

bool CDataFile::loadDataLine(QDataStream &in, slinedata *record, int version, int formulaIndex,
                             int thumbId)
{
    if (!readDataLineValues(in, record, version))
        return false;
    finishLoadedLine(record, formulaIndex, thumbId);
    return true;
}

qint64 CDataFile::minDataLineBytes(int version) const
{
    qint64 bytes = version >= timeAndUidVersion ? timeAndUidBytes : 0;
    for (const sdtype &def : doc.docHeader)
        bytes += minValueBytes(def.type);
    return bytes;
}

bool CDataFile::readDataLineValues(QDataStream &in, slinedata *record, int version)
{
    if (!record)
        return false;
    in.setVersion(DbFileFormat::streamVersion);
    StreamSource src(in);
    record->uid = 0;
    if (version >= timeAndUidVersion) {
        const QDateTime time = src.readDateTime();
        const qint64 uid = src.readInt64();
        if (!src.ok())
            return false;
        record->time = time;
        record->uid = uid;
    }
    const bool foldText = foldsTextSearchForms();
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sdtype &def = doc.docHeader.at(i);
        const EntryTypes t = EntryTypes(def.type);
        if (!hasValueClass(t))
            continue;
        // Every item is read even when the record lacks the value, so that
        // the items after it are read at the right place.
        SDT_ClassName *value = record->getFieldExt(i, t, def.id);
        FieldPtr scratch;
        if (!value) {
            scratch.reset(newField(t, def.id));
            value = scratch.get();
        }
        if (!decodeValue(src, value, t, i, version, foldText))
            return false;
    }
    return true;
}

bool CDataFile::foldsTextSearchForms() const
{
    // value() so that the lookup adds no empty keys.
    return !doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !doc.props.value(QStringLiteral("searchedString")).isEmpty();
}

bool CDataFile::readDataLines(QDataStream &in, qint32 count, int version)
{
    QIODevice *device = in.device();
    if (!device || !DbStream::ok(in))
        return false;
    if (device->isSequential()) {
        // Nothing can be put back on a pipe after reading ahead: item by item.
        for (qint32 n = 0; n < count; ++n) {
            auto *record = new slinedata;
            construcDataLine(record);
            if (!doc.lines.append(record)) {
                freeDataLine(record);
                delete record;
                return false;
            }
            if (!readDataLineValues(in, record, version))
                return false;
        }
        return true;
    }

    // A buffer's bytes are read where they lie; a file through a window.
    const qint64 start = device->pos();
    auto *buffer = qobject_cast<QBuffer *>(device);
    std::unique_ptr<DbStream::BufferReader> reader;
    if (buffer)
        reader = std::make_unique<DbStream::BufferReader>(buffer->data().constData() + start,
                                                          buffer->data().size() - start);
    else
        reader = std::make_unique<DbStream::BufferReader>(device);

    const bool ok = readDataLines(*reader, count, version);
    // The filters and settings after the items are read through the stream.
    const bool placed = buffer ? device->seek(start + reader->consumed()) : reader->syncDevice();
    if (!ok || !placed) {
        DbStream::fail(in);
        return false;
    }
    return true;
}

bool CDataFile::readDataLines(DbStream::BufferReader &reader, qint32 count, int version)
{
    const int fieldCount = doc.docHeader.size();
    BufferSource src(reader, fieldCount);
    const bool foldText = foldsTextSearchForms();
    const bool timed = version >= timeAndUidVersion;
    // Records of older files carry no time: they get the time of loading,
    // read once for all of them.
    const QDateTime loadTime = QDateTime::currentDateTimeUtc();
    // The values are made here straight from the file: each slot gets the
    // value of its definition's type and identifier, as construcDataLine
    // would make it, already holding what the file says.
    QVector<EntryTypes> types(fieldCount);
    for (int i = 0; i < fieldCount; ++i)
        types[i] = EntryTypes(doc.docHeader.at(i).type);

    CDataFileValueArena arena;
    const CDataFileValueArena::ReferenceScope references(&arena);
    // One block for the records, their slots and their values; the picture
    // references and whatever does not fit go into the arena's next blocks.
    std::size_t recordBytes = CDataFileValueArena::recordBytes(fieldCount);
    for (const EntryTypes t : qAsConst(types))
        recordBytes += CDataFileValueArena::valueBytes(t);
    arena.reserve(recordBytes * std::size_t(qMax(0, count)));
    for (qint32 n = 0; n < count; ++n) {
        slinedata *record = arena.newRecord();
        // The id first: a listed record's id change would be counted.
        record->id = doc.nextId++;
        if (!doc.lines.append(record)) {
            delete record;
            return false;
        }
        if (timed) {
            record->time = reader.readDateTime();
            record->uid = reader.readInt64();
        } else {
            record->time = loadTime;
        }
        // The record owns what was made, also when the file ends inside it.
        record->reserveFields(fieldCount, &arena);
        bool ok = reader.ok();
        for (int i = 0; i < fieldCount && ok; ++i) {
            const EntryTypes t = types.at(i);
            SDT_ClassName *value = arena.newField(t, doc.docHeader.at(i).id);
            record->appendField(value);
            if (value)
                ok = decodeValue(src, value, t, i, version, foldText);
        }
        if (!ok)
            return false;
    }
    return reader.ok();
}

void CDataFile::finishLoadedLine(slinedata *record, int formulaIndex, int thumbId, bool formulas)
{
    if (!record)
        return;
    if (storage) {
        // After all values: an Image List field may follow its Icon field.
        // The k-th Icon field goes with the k-th Image List field. The
        // store reads only the pictures (the icon's images and uid are not
        // its to keep), so the list is lent, not copied.
        static const QList<idNameImg> noPictures;
        static const QList<QImage> noIcons;
        int imageListField = -1;
        for (int i = 0; i < doc.docHeader.size(); ++i) {
            if (doc.docHeader.at(i).type != TypeIcon)
                continue;
            imageListField = nextFieldOfType(doc.docHeader, TypeImageList, imageListField);
            const auto *list = imageListField < doc.docHeader.size()
                ? static_cast<const SDTImageList *>(record->getFieldExt(
                    imageListField, TypeImageList, doc.docHeader.at(imageListField).id))
                : nullptr;
            storage->loadThumbIcon(thumbId, noIcons, 0, list ? list->imageList : noPictures,
                                   false, true, -1);
        }
    }
    if (formulas)
        calcFormula(record, formulaIndex);
}
