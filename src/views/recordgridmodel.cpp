#include "recordgridmodel.h"

#include "listfill.h"
#include "mytablewidgetitem.h"
#include "removedrecords.h"
#include "viewroles.h"

#include <QDate>
#include <QElapsedTimer>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Rows whose texts are kept: a screenful or two, direct-mapped by row.
constexpr int cachedRows = 256;

} // namespace

// One row's sort key in the kind MyTableWidgetItem orders by. Texts compare
// by text (a null key by the display text, a list by its first entry),
// numbers, integers and dates by number (an invalid date as -infinity, so it
// sorts first).
struct RecordGridModel::Key
{
    enum Kind : quint8 { Text, Number, Variant };
    double number = 0;
    QString text;
    QVariant variant; // a key of mixed kinds compares as MyTableWidgetItem does
    quint8 kind = Text;
    quint8 variantType = 0;
};

namespace {

using C = CDataFile;

enum class RankKind { None, Number, Text };

// The kind of key every cell of a column type has (ListFill::cell).
RankKind rankKindOf(int type)
{
    switch (type) {
    case C::TypeNumber:
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeTime:
        return RankKind::Number;
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
    case C::TypeTags:
    case C::TypeIcon:
    case C::TypeAuthors:
    case C::TypeLocation:
        return RankKind::Text;
    default:
        return RankKind::None;
    }
}

// The key ListFill::cell gives a record in one column, as a number or a text.
// Texts made of a list (tags) or of one name (people) are made once per
// distinct list or name and shared by the records that have it.
class RankKeyMaker
{
public:
    RankKeyMaker(C &db, const C::snames &column)
        : m_db(db)
        , m_column(column)
        , m_id(db.doc.getFieldName(column.fieldIndex))
    {
    }

    // False when the record has no slot for the field.
    bool key(C::slinedata *record, double *number, QString *text)
    {
        const int f = m_column.fieldIndex;
        if (!record || f < 0 || f >= record->fieldsSize())
            return false;
        switch (m_column.type) {
        case C::TypeNumber:
            *number = record->getDoubleValue(f, C::TypeNumber, m_id);
            return true;
        case C::TypeInteger:
        case C::TypeDate:
        case C::TypeRating:
        case C::TypeTime:
            *number = record->getIntValue(f, C::EntryTypes(m_column.type), m_id);
            return true;
        case C::TypeString:
        case C::TypeText:
        case C::TypeCategory:
        case C::TypeFixedCategory:
            *text = record->getStringValue(f, C::EntryTypes(m_column.type), m_id);
            return true;
        case C::TypeTags:
            *text = tagsText(record->getListIntValue(f, C::TypeTags, m_id));
            return true;
        case C::TypeIcon:
            *text = m_empty;
            return true;
        case C::TypeAuthors:
            *text = authorsKey(record->getStringList(f, m_id));
            return true;
        case C::TypeLocation: {
            const C::SDTLocation location = record->getStdLocation(f, m_id);
            *text = locationText(location.latitude, location.longitude);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QString tagsText(const QList<int> &tags)
    {
        auto found = m_tagTexts.constFind(tags);
        if (found != m_tagTexts.constEnd())
            return found.value();
        QString text;
        for (const int tag : tags) {
            if (tag >= 0 && tag < m_column.values.size())
                text += m_column.values.at(tag) + QLatin1String("; ");
        }
        m_tagTexts.insert(tags, text);
        return text;
    }

    // The grid's text of a place (CDataFile::fieldToText), made once per
    // distinct place. Places are told apart by their bits: 0 and -0 have
    // texts of their own.
    QString locationText(double latitude, double longitude)
    {
        // Places that do not repeat (each item found on its own spot) are
        // not worth a table: after a first stretch with few repeats the
        // texts are made directly.
        if (!m_cacheLocations)
            return C::locationText(latitude, longitude);
        if (++m_locationLookups == 256 && m_locationHits * 2 < m_locationLookups) {
            m_cacheLocations = false;
            m_locationTexts.clear();
            return C::locationText(latitude, longitude);
        }
        QPair<quint64, quint64> bits;
        std::memcpy(&bits.first, &latitude, sizeof latitude);
        std::memcpy(&bits.second, &longitude, sizeof longitude);
        auto found = m_locationTexts.constFind(bits);
        if (found != m_locationTexts.constEnd()) {
            ++m_locationHits;
            return found.value();
        }
        const QString text = C::locationText(latitude, longitude);
        m_locationTexts.insert(bits, text);
        return text;
    }

    // Only the first name decides.
    QString authorsKey(const QList<QString> &names)
    {
        if (names.isEmpty())
            return ListFill::authorsSortKey(names).constFirst();
        auto found = m_authorKeys.constFind(names.constFirst());
        if (found != m_authorKeys.constEnd())
            return found.value();
        const QString key = ListFill::authorsSortKey(names).constFirst();
        m_authorKeys.insert(names.constFirst(), key);
        return key;
    }

    C &m_db;
    const C::snames &m_column;
    const QString m_id;
    const QString m_empty = QString(QLatin1String(""));
    QHash<QList<int>, QString> m_tagTexts;
    QHash<QString, QString> m_authorKeys;
    QHash<QPair<quint64, quint64>, QString> m_locationTexts;
    int m_locationLookups = 0;
    int m_locationHits = 0;
    bool m_cacheLocations = true;
};

} // namespace

// The keys of a column whose cells all have a key of one kind: numbers, or
// texts, each text replaced by its rank among the column's distinct texts, so
// that the sort compares numbers only. Kept by record index with what they
// were made from, so that they can be checked against the records after a
// refill.
struct RecordGridModel::RankKeys
{
    int column = -1;
    RankKind kind = RankKind::None;
    // The keys were made or checked for the current rows and no record
    // changed since.
    bool checked = false;
    int distinct = 0; // distinct texts: ranks are 0 .. distinct - 1
    std::vector<double> value; // the number, or the rank of the text
    std::vector<char> made;
    QVector<QString> texts; // the texts the ranks were made from

    void clear()
    {
        column = -1;
        kind = RankKind::None;
        checked = false;
        distinct = 0;
        value.clear();
        made.clear();
        texts.clear();
    }
};

RecordGridModel::RecordGridModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_keys(new QVector<Key>)
    , m_rankKeys(new RankKeys)
    , m_cache(cachedRows)
{
}

RecordGridModel::~RecordGridModel()
{
    delete m_keys;
    delete m_rankKeys;
}

void RecordGridModel::setDataFile(CDataFile *dataFile)
{
    beginResetModel();
    // The file shown before may be gone by now, so it is not asked to forget
    // this model: its listener only acts while that file is the one shown.
    if (dataFile) {
        dataFile->setRecordsRemovedListener(this, [this, dataFile](const QVector<int> &removed) {
            if (m_db == dataFile)
                recordsRemoved(removed);
        });
    }
    m_db = dataFile;
    m_rows.clear();
    m_backgrounds.clear();
    forgetKeys();
    endResetModel();
}

void RecordGridModel::setColumns(const QVector<CDataFile::snames> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_fieldIds.clear();
    m_alignments.clear();
    for (const CDataFile::snames &column : columns) {
        m_fieldIds.append(m_db ? m_db->doc.getFieldName(column.fieldIndex) : column.id);
        int align = 0;
        if (m_db && column.fieldIndex >= 0 && column.fieldIndex < m_db->doc.docHeader.size())
            align = ListFill::alignmentFlags(m_db->doc.docHeader.at(column.fieldIndex).colAlign);
        m_alignments.append(align);
    }
    forgetKeys();
    endResetModel();
}

void RecordGridModel::setReverseAuthors(bool reverse)
{
    if (m_reverseAuthors == reverse)
        return;
    m_reverseAuthors = reverse;
    recordsChanged();
}

void RecordGridModel::setRows(const QVector<int> &recordIndexes)
{
    beginResetModel();
    m_rows = recordIndexes;
    // The records may have changed in place since the keys were made: the
    // general keys are made again, the rank keys checked at the next sort.
    m_keys->clear();
    m_keyColumn = -1;
    m_sortedColumn = -1;
    m_rankKeys->checked = false;
    forgetCachedTexts();
    endResetModel();
}

void RecordGridModel::setRowRecord(int row, int recordIndex)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = recordIndex;
    forgetKeys();
    if (!m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, m_columns.size() - 1));
}

void RecordGridModel::recordsRemoved(const QVector<int> &removed)
{
    const RemovedRecords::Plan plan = RemovedRecords::plan(removed, m_rows);
    QHash<int, QVariant> backgrounds;
    for (auto it = m_backgrounds.cbegin(); it != m_backgrounds.cend(); ++it) {
        const int after = RemovedRecords::positionAfter(removed, it.key());
        if (after >= 0)
            backgrounds.insert(after, it.value());
    }
    m_backgrounds = backgrounds;
    forgetKeys();
    if (plan.reset) {
        beginResetModel();
        m_rows.clear();
        for (const int after : plan.after) {
            if (after >= 0)
                m_rows.append(after);
        }
        endResetModel();
        return;
    }
    // The rows that stay name their records before any row goes: a view
    // that paints in between shows none of them under another's row.
    m_rows = plan.after;
    for (const QPair<int, int> &run : plan.runs) {
        beginRemoveRows(QModelIndex(), run.first, run.second);
        m_rows.remove(run.first, run.second - run.first + 1);
        endRemoveRows();
    }
}

void RecordGridModel::recordChanged(int recordIndex)
{
    forgetKeys();
    if (m_columns.isEmpty())
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) == recordIndex)
            emit dataChanged(index(row, 0), index(row, m_columns.size() - 1));
    }
}

void RecordGridModel::recordsChanged()
{
    forgetKeys();
    if (!m_rows.isEmpty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, m_columns.size() - 1));
}

void RecordGridModel::forgetKeys()
{
    m_keys->clear();
    m_keyColumn = -1;
    m_sortedColumn = -1;
    m_rankKeys->clear();
    forgetCachedTexts();
}

void RecordGridModel::forgetCachedTexts()
{
    for (CachedRow &cached : m_cache)
        cached.recordIndex = -1;
}

// ---- Rows and cells ---------------------------------------------------------

CDataFile::slinedata *RecordGridModel::recordOfRow(int row) const
{
    if (!m_db || row < 0 || row >= m_rows.size())
        return nullptr;
    const int recordIndex = m_rows.at(row);
    if (recordIndex < 0 || recordIndex >= m_db->doc.lines.size())
        return nullptr;
    return m_db->doc.lines.at(recordIndex);
}

int RecordGridModel::recordIndexOfRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1;
}

bool RecordGridModel::hasCell(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    const CDataFile::slinedata *record = recordOfRow(row);
    return record && m_columns.at(column).fieldIndex < record->fieldsSize();
}

bool RecordGridModel::recordIdOfRow(int row, int *id) const
{
    if (!hasCell(row, 0))
        return false;
    *id = recordOfRow(row)->id;
    return true;
}

int RecordGridModel::rowOfRecordId(int id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        int rowId = 0;
        if (recordIdOfRow(row, &rowId) && rowId == id)
            return row;
    }
    return -1;
}

QString RecordGridModel::fieldIdOf(int column) const
{
    return m_fieldIds.value(column);
}

QString RecordGridModel::cellText(int row, int column) const
{
    CachedRow &cached = m_cache[row % cachedRows];
    const int recordIndex = m_rows.at(row);
    if (cached.recordIndex != recordIndex || cached.texts.size() != m_columns.size()) {
        cached.recordIndex = recordIndex;
        cached.texts = QVector<QString>(m_columns.size());
        cached.made = QVector<bool>(m_columns.size(), false);
    }
    if (!cached.made.at(column)) {
        cached.texts[column]
            = ListFill::cell(*m_db, recordOfRow(row), m_columns.at(column), m_reverseAuthors).text;
        cached.made[column] = true;
    }
    return cached.texts.at(column);
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    // Every cell of a row shows its record, the cells beyond its slots too.
    if (role == ViewRoles::ShownItem && index.isValid()) {
        const CDataFile::slinedata *record = recordOfRow(index.row());
        return record ? QVariant(int(record->id)) : QVariant();
    }
    if (!index.isValid() || !hasCell(index.row(), index.column()))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case ViewRoles::Text:
        return cellText(row, column);
    case ViewRoles::Alignment:
        return m_alignments.at(column) != 0 ? QVariant(m_alignments.at(column)) : QVariant();
    case ViewRoles::SortKey:
        return ListFill::cell(*m_db, recordOfRow(row), m_columns.at(column), m_reverseAuthors)
            .sortKey;
    case ViewRoles::FieldId:
        return fieldIdOf(column);
    case ViewRoles::Background:
        return column == 0 ? m_backgrounds.value(m_rows.at(row)) : QVariant();
    case ViewRoles::RecordId:
        if (column == 0)
            return int(recordOfRow(row)->id);
        return QVariant();

    default:
        return QVariant();
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::UserRole)
        return m_columns.at(section).fieldIndex;
    return QVariant();
}

bool RecordGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != ViewRoles::Background || index.column() != 0
        || !hasCell(index.row(), index.column()))
        return false;
    m_backgrounds.insert(m_rows.at(index.row()), value);
    emit dataChanged(index, this->index(index.row(), m_columns.size() - 1), { role });
    return true;
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !hasCell(index.row(), index.column()))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---- Sorting ----------------------------------------------------------------

void RecordGridModel::makeKeys(int column)
{
    if (m_keyColumn == column)
        return;
    m_keys->clear();
    m_keys->resize(m_db->doc.lines.size());
    const CDataFile::snames &entry = m_columns.at(column);
    int firstType = -1;
    m_mixedKeys = false;
    // The display text decides for a null key or a key of another type.
    const auto textDecides = [](int type) {
        return type == QMetaType::UnknownType
            || (type != QMetaType::QString && type != QMetaType::Double && type != QMetaType::Int
                && type != QMetaType::QDate && type != QMetaType::QStringList);
    };
    for (const int recordIndex : qAsConst(m_rows)) {
        if (recordIndex < 0 || recordIndex >= m_keys->size())
            continue;
        CDataFile::slinedata *record = m_db->doc.lines.at(recordIndex);
        Key &key = (*m_keys)[recordIndex];
        ListFill::Cell cell;
        if (entry.fieldIndex < record->fieldsSize())
            cell = ListFill::cell(*m_db, record, entry, m_reverseAuthors, false);
        const int type = cell.sortKey.userType();
        key.variantType = quint8(textDecides(type) ? QMetaType::UnknownType : type);
        if (firstType < 0)
            firstType = key.variantType;
        else if (firstType != key.variantType)
            m_mixedKeys = true;
        key.variant = cell.sortKey;
        switch (type) {
        case QMetaType::QString:
            key.text = cell.sortKey.toString();
            break;
        case QMetaType::QStringList: {
            const QStringList list = cell.sortKey.toStringList();
            key.text = list.isEmpty() ? QString() : list.constFirst();
            break;
        }
        case QMetaType::Double:
        case QMetaType::Int:
            key.kind = Key::Number;
            key.number = cell.sortKey.toDouble();
            break;
        case QMetaType::QDate: {
            const QDate date = cell.sortKey.toDate();
            key.kind = Key::Number;
            key.number = date.isValid() ? double(date.toJulianDay())
                                        : -std::numeric_limits<double>::infinity();
            break;
        }
        default:
            key.text = cell.text;
            break;
        }
    }
    m_nanKeys = false;
    for (const Key &key : qAsConst(*m_keys)) {
        if (key.kind == Key::Number && std::isnan(key.number))
            m_nanKeys = true;
    }
    if (m_mixedKeys) {
        for (const int recordIndex : qAsConst(m_rows)) {
            if (recordIndex >= 0 && recordIndex < m_keys->size())
                (*m_keys)[recordIndex].kind = Key::Variant;
        }
    } else {
        for (Key &key : *m_keys)
            key.variant = QVariant();
    }
    m_keyColumn = column;
}

namespace {

// The first four UTF-16 units of a text, packed so that comparing two
// prefixes orders as comparing the texts does wherever they differ (a missing
// unit counts as 0, which is never more than any unit); equal prefixes leave
// the decision to the whole texts.
quint64 textPrefix(const QString &text)
{
    quint64 prefix = 0;
    for (int i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < text.size() ? text.at(i).unicode() : 0u);
    return prefix;
}

// Four UTF-16 units of a text from depth on, packed as textPrefix does, with
// how many units the text has from depth on (5 for more than four): equal
// units and fewer of them make a text that is a prefix of the other.
struct TextSlice
{
    quint64 units = 0;
    quint8 rest = 0;
    int index = 0;

    bool operator<(const TextSlice &other) const
    {
        return units != other.units ? units < other.units : rest < other.rest;
    }
    bool sameStart(const TextSlice &other) const
    {
        return units == other.units && rest == other.rest;
    }
};

void sliceAt(const QString &text, int depth, TextSlice *slice)
{
    const int size = text.size();
    const QChar *data = text.constData();
    quint64 units = 0;
    for (int i = depth; i < depth + 4; ++i)
        units = (units << 16) | (i < size ? data[i].unicode() : 0u);
    slice->units = units;
    slice->rest = quint8(std::min(std::max(size - depth, 0), 5));
}

// Sorts slices of texts by their texts: by four units at a time,
// reading further units only within runs that share every unit so far, so
// that texts with long common beginnings are not compared from the start
// again and again.
void sortSlices(const QVector<QString> &texts, TextSlice *first, TextSlice *last, int depth)
{
    for (;;) {
        std::sort(first, last);
        TextSlice *deeper = nullptr;
        for (TextSlice *run = first; run != last;) {
            TextSlice *end = run + 1;
            while (end != last && end->sameStart(*run))
                ++end;
            // Texts that share these units and go on are sorted by the
            // next ones; equal texts end in one run.
            if (end - run > 1 && run->rest == 5) {
                for (TextSlice *slice = run; slice != end; ++slice)
                    sliceAt(texts.at(slice->index), depth + 4, slice);
                if (end == last && run == first) {
                    deeper = first; // the whole range: loop instead of recursing
                } else {
                    sortSlices(texts, run, end, depth + 4);
                }
            }
            run = end;
        }
        if (!deeper)
            return;
        depth += 4;
    }
}

} // namespace

QVector<int> RecordGridModel::sortedPositions(Qt::SortOrder order, bool reversible) const
{
    QVector<int> positions(m_rows.size());
    for (int i = 0; i < positions.size(); ++i)
        positions[i] = i;
    // The keys in row order, with the prefixes of text keys, so that most
    // comparisons read two neighbouring numbers rather than two texts on the
    // heap.
    static const Key none;
    std::vector<const Key *> keyAt(size_t(m_rows.size()));
    std::vector<quint64> prefixAt(size_t(m_rows.size()));
    for (int position = 0; position < m_rows.size(); ++position) {
        const int recordIndex = m_rows.at(position);
        const Key *key
            = recordIndex >= 0 && recordIndex < m_keys->size() ? &m_keys->at(recordIndex) : &none;
        keyAt[size_t(position)] = key;
        if (key->kind == Key::Text)
            prefixAt[size_t(position)] = textPrefix(key->text);
    }
    const auto less = [&keyAt, &prefixAt](int a, int b) {
        const Key &x = *keyAt[size_t(a)];
        const Key &y = *keyAt[size_t(b)];
        if (x.kind == Key::Number && y.kind == Key::Number)
            return x.number < y.number;
        if (x.kind == Key::Variant || y.kind == Key::Variant)
            return MyTableWidgetItem::lessThan(x.variant, x.text, y.variant, y.text);
        if (x.kind == Key::Text && y.kind == Key::Text
            && prefixAt[size_t(a)] != prefixAt[size_t(b)])
            return prefixAt[size_t(a)] < prefixAt[size_t(b)];
        return x.text < y.text;
    };
    if (reversible) {
        // The rows are in the other order of these keys: the runs of equal
        // keys change places and each keeps its order, which is what a
        // stable sort of them gives.
        QVector<int> reversed;
        reversed.reserve(positions.size());
        for (int end = positions.size(); end > 0;) {
            int start = end - 1;
            while (start > 0 && !less(start - 1, end - 1) && !less(end - 1, start - 1))
                --start;
            for (int k = start; k < end; ++k)
                reversed.append(k);
            end = start;
        }
        return reversed;
    }
    if (order == Qt::AscendingOrder)
        std::stable_sort(positions.begin(), positions.end(), less);
    else
        std::stable_sort(positions.begin(), positions.end(),
                         [&less](int a, int b) { return less(b, a); });
    return positions;
}

// ---- Rank keys ----------------------------------------------------------------

bool RecordGridModel::rankKeysReady(int column)
{
    RankKeys &keys = *m_rankKeys;
    if (rankKindOf(m_columns.at(column).type) == RankKind::None) {
        keys.clear();
        return false;
    }
    if (keys.column == column && (keys.checked || rankKeysStillValid(column))) {
        keys.checked = true;
        return true;
    }
    if (makeRankKeys(column))
        return true;
    keys.clear();
    return false;
}

bool RecordGridModel::makeRankKeys(int column)
{
    RankKeys &keys = *m_rankKeys;
    keys.clear();
    const CDataFile::snames &entry = m_columns.at(column);
    const RankKind kind = rankKindOf(entry.type);
    const int records = m_db->doc.lines.size();
    keys.value.assign(size_t(records), 0);
    keys.made.assign(size_t(records), 0);
    RankKeyMaker maker(*m_db, entry);
    double number = 0;
    QString text;
    if (kind == RankKind::Number) {
        for (const int recordIndex : qAsConst(m_rows)) {
            if (recordIndex < 0 || recordIndex >= records)
                return false;
            if (!maker.key(m_db->doc.lines.at(recordIndex), &number, &text) || std::isnan(number))
                return false;
            keys.value[size_t(recordIndex)] = number;
            keys.made[size_t(recordIndex)] = 1;
        }
    } else {
        // The rows' texts sorted by their units, then ranked: equal texts
        // take one rank.
        keys.texts.resize(records);
        std::vector<TextSlice> slices;
        slices.reserve(size_t(m_rows.size()));
        for (const int recordIndex : qAsConst(m_rows)) {
            if (recordIndex < 0 || recordIndex >= records || keys.made[size_t(recordIndex)])
                return false;
            if (!maker.key(m_db->doc.lines.at(recordIndex), &number, &text))
                return false;
            keys.texts[recordIndex] = text;
            keys.made[size_t(recordIndex)] = 1;
            TextSlice slice;
            slice.index = recordIndex;
            sliceAt(text, 0, &slice);
            slices.push_back(slice);
        }
        if (!slices.empty())
            sortSlices(keys.texts, slices.data(), slices.data() + slices.size(), 0);
        int rank = -1;
        const QString *previous = nullptr;
        for (const TextSlice &slice : slices) {
            const QString &current = keys.texts.at(slice.index);
            if (!previous || current != *previous)
                ++rank;
            keys.value[size_t(slice.index)] = rank;
            previous = &current;
        }
        keys.distinct = rank + 1;
    }
    keys.column = column;
    keys.kind = kind;
    keys.checked = true;
    return true;
}

bool RecordGridModel::rankKeysStillValid(int column) const
{
    const RankKeys &keys = *m_rankKeys;
    const int records = m_db->doc.lines.size();
    if (keys.value.size() != size_t(records))
        return false;
    RankKeyMaker maker(*m_db, m_columns.at(column));
    double number = 0;
    QString text;
    for (const int recordIndex : qAsConst(m_rows)) {
        if (recordIndex < 0 || recordIndex >= records || !keys.made[size_t(recordIndex)]
            || !maker.key(m_db->doc.lines.at(recordIndex), &number, &text))
            return false;
        if (keys.kind == RankKind::Number ? !(number == keys.value[size_t(recordIndex)])
                                          : text != keys.texts.at(recordIndex))
            return false;
    }
    return true;
}

QVector<int> RecordGridModel::rankSortedPositions(Qt::SortOrder order, bool reversible) const
{
    const RankKeys &keys = *m_rankKeys;
    const int n = m_rows.size();
    // Every row has a record with a key (rankKeysReady).
    std::vector<double> keyAt(static_cast<size_t>(n));
    for (int position = 0; position < n; ++position)
        keyAt[size_t(position)] = keys.value[size_t(m_rows.at(position))];
    QVector<int> positions(n);
    if (reversible) {
        // The rows are in the other order of these keys: the runs of equal
        // keys change places and each keeps its order.
        int out = 0;
        for (int end = n; end > 0;) {
            int start = end - 1;
            while (start > 0 && keyAt[size_t(start - 1)] == keyAt[size_t(end - 1)])
                --start;
            for (int k = start; k < end; ++k)
                positions[out++] = k;
            end = start;
        }
        return positions;
    }
    if (keys.kind == RankKind::Text) {
        // Ranks are small integers: one counting pass, rows of equal rank
        // in the order they had.
        std::vector<int> start(size_t(keys.distinct), 0);
        for (const double rank : keyAt)
            ++start[size_t(rank)];
        int sum = 0;
        const auto place = [&start, &sum](size_t rank) {
            const int count = start[rank];
            start[rank] = sum;
            sum += count;
        };
        if (order == Qt::AscendingOrder) {
            for (size_t rank = 0; rank < start.size(); ++rank)
                place(rank);
        } else {
            for (size_t rank = start.size(); rank-- > 0;)
                place(rank);
        }
        for (int position = 0; position < n; ++position)
            positions[start[size_t(keyAt[size_t(position)])]++] = position;
        return positions;
    }
    for (int i = 0; i < n; ++i)
        positions[i] = i;
    // Ties by position: the order a stable sort gives.
    if (order == Qt::AscendingOrder)
        std::sort(positions.begin(), positions.end(), [&keyAt](int a, int b) {
            const double x = keyAt[size_t(a)];
            const double y = keyAt[size_t(b)];
            return x < y || (!(y < x) && a < b);
        });
    else
        std::sort(positions.begin(), positions.end(), [&keyAt](int a, int b) {
            const double x = keyAt[size_t(a)];
            const double y = keyAt[size_t(b)];
            return y < x || (!(x < y) && a < b);
        });
    return positions;
}

void RecordGridModel::sort(int column, Qt::SortOrder order)
{
    if (!m_db || column < 0 || column >= m_columns.size())
        return;
    // A stable sort of rows already in this order leaves them as they are.
    if (m_sortedColumn == column && m_sortedOrder == order)
        return;
    QElapsedTimer timer;
    timer.start();
    QVector<int> positions;
    if (rankKeysReady(column)) {
        // Rows sorted the other way by these keys are turned round.
        positions = rankSortedPositions(order, m_sortedColumn == column);
    } else {
        makeKeys(column);
        // Rows sorted the other way by keys that order strictly (no NaN, no
        // keys of mixed kinds) are turned round rather than sorted again.
        const bool reversible = m_sortedColumn == column && !m_mixedKeys && !m_nanKeys;
        positions = sortedPositions(order, reversible);
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> newRowOf(positions.size());
    QVector<int> rows(positions.size());
    for (int newRow = 0; newRow < positions.size(); ++newRow) {
        newRowOf[positions.at(newRow)] = newRow;
        rows[newRow] = m_rows.at(positions.at(newRow));
    }
    m_rows = rows;
    for (CachedRow &cached : m_cache)
        cached.recordIndex = -1;
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(index.row() < newRowOf.size()
                      ? createIndex(newRowOf.at(index.row()), index.column())
                      : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    m_sortedColumn = column;
    m_sortedOrder = order;
    m_lastSortMs = timer.elapsed();
}
