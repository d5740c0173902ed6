#include "cdatafile.h"

#include "charfolding.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <array>
#include <cstring>
#include <memory>

// Record filters: the tag filter, the fast search and the named filters.

namespace {

using DF = CDataFile;

const QLatin1String uncategorized("Uncategorized");

// Searches ignore diacritics only while a fast-search text is present.
bool foldedSearchInForce(const DF::sdoc &doc)
{
    return !doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !doc.props.value(QStringLiteral("searchedString")).isEmpty();
}

double conditionNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0;
}

double conditionDate(const QString &text, const QString &pattern)
{
    const QDate date = QDate::fromString(text, pattern);
    if (!date.isValid())
        return 0;
    return double(date.year()) * 65536 + date.month() * 256 + date.day();
}

double conditionTime(const QString &text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return 0;
    return double(time.hour()) * 65536 + time.minute() * 256;
}

// The numbers that field idx of ld and the condition text stand for; false
// for the types that compare as text.
bool numericForms(const DF::sdoc &doc, const DF::slinedata *ld, int idx, const QString &text,
                  double &item, double &condition)
{
    if (idx >= doc.docHeader.size())
        return false;
    const DF::sdtype &def = doc.docHeader.at(idx);
    const auto t = DF::EntryTypes(def.type);
    switch (t) {
    case DF::TypeNumber:
    case DF::TypeFormula:
        item = ld->getDoubleValue(idx, t, def.id);
        condition = conditionNumber(text);
        return true;
    case DF::TypeInteger:
    case DF::TypeRating:
        item = ld->getIntValue(idx, t, def.id);
        condition = conditionNumber(text);
        return true;
    case DF::TypeDate:
        // The packed value is year * 65536 + month * 256 + day.
        item = ld->getIntValue(idx, t, def.id);
        condition = conditionDate(text, doc.dateFormat);
        return true;
    case DF::TypeTime:
        item = ld->getIntValue(idx, t, def.id);
        condition = conditionTime(text);
        return true;
    default:
        return false;
    }
}

bool compareNumbers(int op, double item, double condition)
{
    // NaN makes every comparison false but Not Equal, as IEEE has it.
    switch (op) {
    case 1:
        return item == condition;
    case 2:
        return item != condition;
    case 5:
        return item > condition;
    case 6:
        return item >= condition;
    case 7:
        return item < condition;
    case 8:
        return item <= condition;
    default:
        return true;
    }
}

bool compareTexts(int op, const QString &item, const QString &condition, Qt::CaseSensitivity cs)
{
    switch (op) {
    case 1:
        return QString::compare(item, condition, cs) == 0;
    case 2:
        return QString::compare(item, condition, cs) != 0;
    case 3:
        return item.contains(condition, cs);
    case 4:
        return !item.contains(condition, cs);
    case 5:
        return QString::compare(item, condition, cs) > 0;
    case 6:
        return QString::compare(item, condition, cs) >= 0;
    case 7:
        return QString::compare(item, condition, cs) < 0;
    case 8:
        return QString::compare(item, condition, cs) <= 0;
    case 9:
        return item.startsWith(condition, cs);
    case 10:
        return item.endsWith(condition, cs);
    default:
        return true;
    }
}

// The text test of a condition: the condition side is folded while a search
// ignores diacritics, so the item side must be as well (an unfolded "Köln" in
// a Category field would never equal the folded condition made from the same
// word).
bool compareElementText(const DF::sFormulaElement &el, QString itemText, bool folded)
{
    if (folded)
        replaceModifiedCharacters(itemText, QString());
    return compareTexts(el.op, itemText, folded ? el.searchValue : el.value,
                        el.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Folds result r with m by join code; codes outside 1..4 leave r.
bool joinResult(int join, bool r, bool m)
{
    switch (join) {
    case 1:
        return r || m;
    case 2:
        return r || !m;
    case 3:
        return r && m;
    case 4:
        return r && !m;
    default:
        return r;
    }
}

bool passesCategoryTagFilter(DF &db, DF::slinedata *ld, int idx)
{
    const DF::sdtype &def = db.doc.docHeader.at(idx);
    const QString text = db.fieldToText(ld, idx, false, false);
    return def.tagsSelected.contains(text)
        || (text.isEmpty() && def.tagsSelected.contains(uncategorized));
}

bool passesTagsTagFilter(const DF::sdtype &def, const DF::slinedata *ld, int idx)
{
    const QList<int> tagIds = ld->getListIntValue(idx, DF::TypeTags, def.id);
    for (const QString &selected : def.tagsSelected) {
        if (selected == uncategorized && tagIds.isEmpty())
            return true;
        const int position = def.values.indexOf(selected);
        if (position >= 0 && tagIds.contains(position))
            return true;
    }
    return false;
}

// ---- Text tests without copies -------------------------------------------
//
// A condition that checks many items compares the item texts where they lie,
// one UTF-16 code unit at a time through a table: case folding for
// case-insensitive tests (what QString does for units outside the surrogate
// range), look-alike folding for texts that have no stored search form, or
// both. The condition's own text goes through the same table once.

using FoldTable = std::array<char16_t, 0x10000>;

struct FoldTables
{
    FoldTable caseFold; // QChar::toCaseFolded, surrogates unchanged
    FoldTable lookAlike; // replaceModifiedCharacters
    FoldTable lookAlikeCase; // caseFold after lookAlike

    FoldTables()
    {
        QString all(0x10000, Qt::Uninitialized);
        for (int c = 0; c < 0x10000; ++c) {
            const bool surrogate = c >= 0xD800 && c < 0xE000;
            caseFold[c] = surrogate ? char16_t(c) : char16_t(QChar::toCaseFolded(uint(c)));
            all[c] = QChar(ushort(c));
        }
        replaceModifiedCharacters(all, QString());
        for (int c = 0; c < 0x10000; ++c) {
            lookAlike[c] = all.at(c).unicode();
            lookAlikeCase[c] = caseFold[lookAlike[c]];
        }
    }
};

const FoldTables &foldTables()
{
    static const FoldTables tables;
    return tables;
}

bool hasSurrogate(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// The operators a table test answers.
bool tableOperator(int op)
{
    return op == 1 || op == 2 || op == 3 || op == 4 || op == 9 || op == 10;
}

bool unitsEqual(const QChar *text, const char16_t *needle, int n, const FoldTable *table)
{
    if (!table) {
        for (int k = 0; k < n; ++k) {
            if (text[k].unicode() != needle[k])
                return false;
        }
        return true;
    }
    for (int k = 0; k < n; ++k) {
        if ((*table)[text[k].unicode()] != needle[k])
            return false;
    }
    return true;
}

bool tableContains(const QChar *text, int size, const char16_t *needle, int n,
                   const FoldTable *table)
{
    const char16_t first = needle[0];
    const int last = size - n;
    for (int i = 0; i <= last; ++i) {
        const char16_t c = table ? (*table)[text[i].unicode()] : text[i].unicode();
        if (c == first && unitsEqual(text + i + 1, needle + 1, n - 1, table))
            return true;
    }
    return false;
}

// Operators 1, 2, 3, 4, 9 and 10 over size units of text and a non-empty
// needle that has been put through the table.
bool tableCompare(int op, const QChar *units, int size, const QVector<char16_t> &needle,
                  const FoldTable *table)
{
    const int n = needle.size();
    switch (op) {
    case 1:
        return size == n && unitsEqual(units, needle.constData(), n, table);
    case 2:
        return !(size == n && unitsEqual(units, needle.constData(), n, table));
    case 3:
        return tableContains(units, size, needle.constData(), n, table);
    case 4:
        return !tableContains(units, size, needle.constData(), n, table);
    case 9:
        return size >= n && unitsEqual(units, needle.constData(), n, table);
    case 10:
        return size >= n && unitsEqual(units + size - n, needle.constData(), n, table);
    default:
        return true;
    }
}

bool tableCompare(int op, const QString &text, const QVector<char16_t> &needle,
                  const FoldTable *table)
{
    return tableCompare(op, text.constData(), text.size(), needle, table);
}

// The value of field idx: the one in slot idx when it fits (the usual case),
// else what getFieldExt finds.
const DF::SDT_ClassName *slotValue(const DF::slinedata *ld, int idx, qint32 type, const QString &id)
{
    const DF::SDT_ClassName *value = ld->getField(idx);
    if (value && value->type() == type) {
        // The name a value keeps is nearly always the definition's own text.
        const QString &name = value->getFieldName();
        if (id.isEmpty() || name.isSharedWith(id) || name == id)
            return value;
    }
    return ld->getFieldExt(idx, DF::EntryTypes(type), id);
}

quint64 keyBits(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

namespace FilterPlanning {

// Units of a text held elsewhere; null stands for a null QString.
struct TextRef
{
    const QChar *units = nullptr;
    int size = 0;
    bool null = true;

    // A QString over the units, valid as long as they are.
    QString raw() const
    {
        if (null)
            return QString();
        if (size == 0)
            return QString(QLatin1String(""));
        return QString::fromRawData(units, size);
    }
};

// The search texts of one field: what fieldToText gives for each item, by
// record id, all in one buffer. Each entry keeps the value it was made from;
// an item whose value differs at the next check gets its text made again.
// The field-wide state that the texts depend on (type, identifier, date
// pattern, surname-first order) is fixed: the cache makes a new object when
// it changes.
class FieldTexts
{
public:
    FieldTexts(qint32 type, const QString &id, const QString &dateFormat, bool surnameFirst)
        : m_type(type)
        , m_id(id)
        , m_dateFormat(dateFormat)
        , m_surnameFirst(surnameFirst)
    {
    }

    static bool isCached(qint32 type)
    {
        switch (type) {
        case DF::TypeNumber:
        case DF::TypeInteger:
        case DF::TypeDate:
        case DF::TypeRating:
        case DF::TypeTime:
        case DF::TypeFormula:
        case DF::TypeLocation:
        case DF::TypeAuthors:
            return true;
        default:
            return false;
        }
    }

    bool fits(qint32 type, const QString &id, const QString &dateFormat, bool surnameFirst) const
    {
        return type == m_type && id == m_id && (type != DF::TypeDate || dateFormat == m_dateFormat)
            && (type != DF::TypeAuthors || surnameFirst == m_surnameFirst);
    }

    // The text of field idx (an index within ld's slots) of ld, as
    // fieldToText(ld, idx, false, false) gives it. The units stay valid
    // until the next call.
    TextRef text(CDataFile &db, DF::slinedata *ld, int idx);

private:
    struct Entry
    {
        quint64 key = 0;
        qint32 start = -1; // -1: no text yet
        qint32 size = -1; // -1: a null text
    };

    TextRef refOf(const Entry &e) const
    {
        return { m_units.constData() + e.start, qMax(e.size, 0), e.size < 0 };
    }
    TextRef remember(Entry &e, const QString &text);
    void compact();

    qint32 m_type;
    QString m_id;
    QString m_dateFormat;
    bool m_surnameFirst;
    QVector<Entry> m_entries; // by record id
    QVector<quint64> m_secondKeys; // Location: the longitude
    QVector<QList<QString>> m_names; // Authors: the names
    QString m_units;
    int m_unusedUnits = 0;
    QString m_scratch; // the text of an item whose record id is out of range
};

TextRef FieldTexts::text(CDataFile &db, DF::slinedata *ld, int idx)
{
    static const QString emptyText(QLatin1String(""));
    if (ld->isFieldNull(idx))
        return {};
    const DF::SDT_ClassName *value = slotValue(ld, idx, m_type, m_id);
    quint64 key = 0;
    quint64 second = 0;
    switch (m_type) {
    case DF::TypeNumber:
        key = keyBits(value ? static_cast<const DF::SDTNumber *>(value)->number : 0.0);
        break;
    case DF::TypeFormula:
        if (value) {
            auto *formula = static_cast<const DF::SDTFormula *>(value);
            // A text result is shown as it is.
            if (!formula->textResult.isEmpty())
                return { formula->textResult.constData(), formula->textResult.size(), false };
            key = keyBits(formula->numberResult);
        } else {
            key = keyBits(0.0);
        }
        break;
    case DF::TypeLocation:
        if (value) {
            key = keyBits(static_cast<const DF::SDTLocation *>(value)->latitude);
            second = keyBits(static_cast<const DF::SDTLocation *>(value)->longitude);
        } else {
            key = second = keyBits(0.0);
        }
        break;
    case DF::TypeAuthors:
        break;
    default: // the Integer family
        key = quint32(value ? static_cast<const DF::SDTInteger *>(value)->integer : 0);
        break;
    }

    const int recordId = ld->id;
    if (recordId < 0 || recordId >= db.doc.lines.size() * 4 + 65536) {
        m_scratch = db.fieldToText(ld, idx, false, false);
        return { m_scratch.constData(), m_scratch.size(), m_scratch.isNull() };
    }
    if (recordId >= m_entries.size()) {
        const int size = qMax(recordId + 1, db.doc.lines.size());
        m_entries.resize(size);
        if (m_type == DF::TypeLocation)
            m_secondKeys.resize(size);
        if (m_type == DF::TypeAuthors)
            m_names.resize(size);
    }
    Entry &e = m_entries[recordId];
    static const QList<QString> noNames;
    const QList<QString> &names = m_type == DF::TypeAuthors && value
        ? static_cast<const DF::SDTAuthors *>(value)->names
        : noNames;
    if (e.start >= 0 && e.key == key
        && (m_type != DF::TypeLocation || m_secondKeys.at(recordId) == second)
        && (m_type != DF::TypeAuthors || m_names.at(recordId) == names))
        return refOf(e);

    e.key = key;
    if (m_type == DF::TypeLocation)
        m_secondKeys[recordId] = second;
    if (m_type == DF::TypeAuthors)
        m_names[recordId] = names;
    return remember(e, db.fieldToText(ld, idx, false, false));
}

TextRef FieldTexts::remember(Entry &e, const QString &text)
{
    if (e.start >= 0)
        m_unusedUnits += qMax(e.size, 0);
    if (m_unusedUnits > 4096 && m_unusedUnits * 2 > m_units.size()) {
        e.start = -1;
        compact();
    }
    e.start = m_units.size();
    e.size = text.isNull() ? -1 : text.size();
    m_units += text;
    return refOf(e);
}

// Drops the units of texts that were made again.
void FieldTexts::compact()
{
    QString units;
    units.reserve(m_units.size() - m_unusedUnits);
    for (Entry &e : m_entries) {
        if (e.start < 0)
            continue;
        const int start = units.size();
        units.append(m_units.constData() + e.start, qMax(e.size, 0));
        e.start = start;
    }
    m_units = units;
    m_unusedUnits = 0;
}

// One condition with everything that does not depend on the item worked
// out once: the texts it was made from are held, so that a changed condition
// cannot come back with the same text storage and pass for the old one.
struct PlannedCondition
{
    qint32 join = 0;
    qint32 op = 0;
    qint32 fieldIndex = 0;
    bool caseSensitive = false;
    QString value;
    QString searchValue;
    qint32 fieldType = -1; // of the definition at fieldIndex; -1 past the end
    QString fieldId;

    bool numeric = false; // compared as numbers
    double number = 0; // the condition's number
    bool byTable = false; // the text test goes through tableCompare
    const FoldTable *table = nullptr; // item units go through it; null: as they are
    QVector<char16_t> needle; // the condition text through the case table
    std::shared_ptr<FieldTexts> texts; // the field's search texts; null: not kept
    QVector<PlannedCondition> members;
};

} // namespace FilterPlanning

namespace {

using FilterPlanning::PlannedCondition;

bool isNumericType(qint32 type)
{
    switch (type) {
    case DF::TypeNumber:
    case DF::TypeInteger:
    case DF::TypeDate:
    case DF::TypeRating:
    case DF::TypeFormula:
    case DF::TypeTime:
        return true;
    default:
        return false;
    }
}

bool numericOperator(int op)
{
    return op == 1 || op == 2 || (op >= 5 && op <= 8);
}

PlannedCondition planCondition(const DF::FILTERS_OP &op, const DF::sdoc &doc, bool folded)
{
    PlannedCondition p;
    p.join = op.join;
    p.op = op.op;
    p.fieldIndex = op.fieldIndex;
    p.caseSensitive = op.caseSensitive;
    p.value = op.value;
    p.searchValue = op.searchValue;
    if (op.fieldIndex >= 0 && op.fieldIndex < doc.docHeader.size()) {
        p.fieldType = doc.docHeader.at(op.fieldIndex).type;
        p.fieldId = doc.docHeader.at(op.fieldIndex).id;
    }
    for (const DF::FILTERS_OP &member : op.subOps)
        p.members.append(planCondition(member, doc, folded));

    const QString &text = folded ? op.searchValue : op.value;
    if (numericOperator(op.op) && isNumericType(p.fieldType)) {
        p.numeric = true;
        if (p.fieldType == DF::TypeDate)
            p.number = conditionDate(text, doc.dateFormat);
        else if (p.fieldType == DF::TypeTime)
            p.number = conditionTime(text);
        else
            p.number = conditionNumber(text);
        return p;
    }
    // Empty texts and texts with surrogates keep the general test, whose
    // corner cases (null texts, case folding across a surrogate pair) the
    // tables do not follow.
    if (!tableOperator(op.op) || text.isEmpty() || hasSurrogate(text))
        return p;
    const FoldTables &tables = foldTables();
    p.byTable = true;
    if (folded)
        p.table = op.caseSensitive ? &tables.lookAlike : &tables.lookAlikeCase;
    else
        p.table = op.caseSensitive ? nullptr : &tables.caseFold;
    p.needle.reserve(text.size());
    for (const QChar c : text)
        p.needle.append(op.caseSensitive ? c.unicode() : tables.caseFold[c.unicode()]);
    return p;
}

bool sameCondition(const PlannedCondition &p, const DF::FILTERS_OP &op,
                   const QVector<DF::sdtype> &header)
{
    if (p.join != op.join || p.op != op.op || p.fieldIndex != op.fieldIndex
        || p.caseSensitive != op.caseSensitive || !p.value.isSharedWith(op.value)
        || !p.searchValue.isSharedWith(op.searchValue) || p.members.size() != op.subOps.size())
        return false;
    if (op.fieldIndex >= 0 && op.fieldIndex < header.size()) {
        const DF::sdtype &def = header.at(op.fieldIndex);
        if (def.type != p.fieldType || !def.id.isSharedWith(p.fieldId))
            return false;
    } else if (p.fieldType != -1) {
        return false;
    }
    for (int k = 0; k < p.members.size(); ++k) {
        if (!sameCondition(p.members.at(k), op.subOps.at(k), header))
            return false;
    }
    return true;
}

// The text of a String, Text, Category or Fixed Category field where it lies;
// null for other types.
const QString *storedText(const DF::slinedata *ld, int idx, qint32 type, const QString &id,
                          bool folded)
{
    static const QString empty;
    switch (type) {
    case DF::TypeString:
    case DF::TypeText: {
        if (ld->isFieldNull(idx))
            return &empty;
        auto *value = static_cast<const DF::SDTString *>(slotValue(ld, idx, type, id));
        if (!value)
            return &empty;
        return folded ? &value->searchForm() : &value->text;
    }
    case DF::TypeCategory:
    case DF::TypeFixedCategory: {
        if (ld->isFieldNull(idx))
            return &empty;
        auto *value = static_cast<const DF::SDTStringValue *>(slotValue(ld, idx, type, id));
        return value ? &value->text : &empty;
    }
    default:
        return nullptr;
    }
}

double itemNumber(const DF::slinedata *ld, int idx, qint32 type, const QString &id)
{
    const auto t = DF::EntryTypes(type);
    if (type == DF::TypeNumber || type == DF::TypeFormula)
        return ld->getDoubleValue(idx, t, id);
    return ld->getIntValue(idx, t, id);
}

} // namespace

struct CDataFile::SearchTexts
{
    QVector<std::shared_ptr<FilterPlanning::FieldTexts>> byField;

    // The texts of field idx for the database as it is now.
    std::shared_ptr<FilterPlanning::FieldTexts> field(const sdoc &doc, int idx)
    {
        using FilterPlanning::FieldTexts;
        if (idx < 0 || idx >= doc.docHeader.size()
            || !FieldTexts::isCached(doc.docHeader.at(idx).type))
            return nullptr;
        if (byField.size() <= idx)
            byField.resize(doc.docHeader.size());
        const sdtype &def = doc.docHeader.at(idx);
        const bool surnameFirst
            = doc.props.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
        std::shared_ptr<FieldTexts> &texts = byField[idx];
        if (!texts || !texts->fits(def.type, def.id, doc.dateFormat, surnameFirst))
            texts = std::make_shared<FieldTexts>(def.type, def.id, doc.dateFormat, surnameFirst);
        return texts;
    }
};

struct CDataFile::FilterPlan
{
    const sFilter *filter = nullptr;
    // A copy shares the database's property map until either is written to,
    // which tells that "Ignore diaeresis" or "searchedString" may have changed.
    QMap<QString, QString> props;
    QString dateFormat;
    bool folded = false;
    QVector<PlannedCondition> ops;

    FilterPlan(CDataFile &db, const sFilter *f)
        : filter(f)
        , props(db.doc.props)
        , dateFormat(db.doc.dateFormat)
        , folded(foldedSearchInForce(db.doc))
    {
        if (!db.m_searchTexts)
            db.m_searchTexts = std::make_shared<SearchTexts>();
        for (const FILTERS_OP &op : f->ops) {
            ops.append(planCondition(op, db.doc, folded));
            attachTexts(ops.last(), db);
        }
    }

    // The plan lives only while the field definitions, the date pattern and
    // the properties stay as they were (fits), so the texts it holds stay
    // those of the database.
    static void attachTexts(PlannedCondition &p, CDataFile &db)
    {
        if (!p.numeric)
            p.texts = db.m_searchTexts->field(db.doc, p.fieldIndex);
        for (PlannedCondition &member : p.members)
            attachTexts(member, db);
    }

    bool fits(const CDataFile &db, const sFilter *f) const
    {
        if (f != filter || !props.isSharedWith(db.doc.props)
            || !dateFormat.isSharedWith(db.doc.dateFormat) || ops.size() != f->ops.size())
            return false;
        for (int k = 0; k < ops.size(); ++k) {
            if (!sameCondition(ops.at(k), f->ops.at(k), db.doc.docHeader))
                return false;
        }
        return true;
    }

    bool test(CDataFile &db, const PlannedCondition &p, const sFormulaElement &el,
              slinedata *ld) const
    {
        const int idx = p.fieldIndex;
        if (idx < 0 || idx >= ld->fieldsSize())
            return false;
        if (p.numeric)
            return compareNumbers(p.op, itemNumber(ld, idx, p.fieldType, p.fieldId), p.number);
        if (p.texts) {
            const FilterPlanning::TextRef text = p.texts->text(db, ld, idx);
            if (p.byTable)
                return tableCompare(p.op, text.units, text.size, p.needle, p.table);
            return compareElementText(el, text.raw(), folded);
        }
        if (!p.byTable)
            return db.checkFElement(&el, ld);
        if (const QString *text = storedText(ld, idx, p.fieldType, p.fieldId, folded))
            return tableCompare(p.op, *text, p.needle, p.table);
        if (p.fieldType == TypeTags)
            return tableCompare(p.op, tagsText(db, ld, idx, p.fieldId), p.needle, p.table);
        return tableCompare(p.op, db.fieldToText(ld, idx, false, true), p.needle, p.table);
    }

    // The display text of a Tags field (each tag name followed by "; "),
    // made in a buffer that keeps its room from item to item.
    const QString &tagsText(const CDataFile &db, const slinedata *ld, int idx,
                            const QString &id) const
    {
        scratch.resize(0);
        if (ld->isFieldNull(idx))
            return scratch;
        auto *tags = static_cast<const SDTCategorySet *>(slotValue(ld, idx, TypeTags, id));
        if (!tags)
            return scratch;
        const QVector<QString> &names = db.doc.docHeader.at(idx).values;
        for (const qint32 tagId : tags->tagIds) {
            if (tagId >= 0 && tagId < names.size()) {
                scratch += names.at(tagId);
                scratch += QLatin1String("; ");
            }
        }
        return scratch;
    }

    mutable QString scratch;
};

bool CDataFile::checkFElement(const sFormulaElement *el, slinedata *ld)
{
    if (!el || !ld || el->fieldIndex < 0 || el->fieldIndex >= ld->fieldsSize())
        return false;
    const int idx = el->fieldIndex;
    const bool folded = foldedSearchInForce(doc);
    const QString &conditionText = folded ? el->searchValue : el->value;

    const int op = el->op;
    double itemNumber = 0;
    double conditionNum = 0;
    const bool byNumber = op == 1 || op == 2 || (op >= 5 && op <= 8);
    if (byNumber && numericForms(doc, ld, idx, conditionText, itemNumber, conditionNum))
        return compareNumbers(op, itemNumber, conditionNum);

    return compareElementText(*el, fieldToText(ld, idx, false, true), folded);
}

bool CDataFile::checkFilter(slinedata *ld, sFilter *filter)
{
    if (!ld || !filter || filter->ops.isEmpty())
        return true;
    if (!m_filterPlan || !m_filterPlan->fits(*this, filter))
        m_filterPlan = std::make_shared<FilterPlan>(*this, filter);
    const FilterPlan &plan = *m_filterPlan;
    QVector<FILTERS_OP> &ops = filter->ops;
    // A group reads its joins strictly from left to right.
    for (int i = 0; i < ops.size(); ++i) {
        FILTERS_OP &op = ops[i];
        const PlannedCondition &p = plan.ops.at(i);
        if (op.subOps.isEmpty()) {
            op.result = plan.test(*this, p, op, ld);
            continue;
        }
        bool r = false;
        for (int k = 0; k < op.subOps.size(); ++k) {
            FILTERS_OP &member = op.subOps[k];
            member.result = plan.test(*this, p.members.at(k), member, ld);
            r = k == 0 ? member.result : joinResult(member.join, r, member.result);
        }
        op.result = r;
    }
    // At the top level AND binds tighter than OR: the conditions form OR
    // terms, and AND folds into the last term.
    bool earlierTermTrue = false;
    bool lastTerm = ops.constFirst().result;
    for (int k = 1; k < ops.size(); ++k) {
        const FILTERS_OP &op = ops.at(k);
        switch (op.join) {
        case 1:
        case 2:
            earlierTermTrue = earlierTermTrue || lastTerm;
            lastTerm = op.join == 1 ? op.result : !op.result;
            break;
        case 3:
        case 4:
            lastTerm = joinResult(op.join, lastTerm, op.result);
            break;
        default:
            break;
        }
    }
    const bool result = earlierTermTrue || lastTerm;
    return ops.constFirst().join == 6 ? !result : result;
}

bool CDataFile::checkFilter(slinedata *ld)
{
    if (ld && doc.tagsFilterOn) {
        for (int i = 0; i < doc.docHeader.size(); ++i) {
            const sdtype &def = doc.docHeader.at(i);
            if (!def.tagsOn)
                continue;
            bool passes = true;
            if (def.type == TypeCategory || def.type == TypeFixedCategory)
                passes = passesCategoryTagFilter(*this, ld, i);
            else if (def.type == TypeTags)
                passes = passesTagsTagFilter(def, ld, i);
            if (!passes)
                return false;
        }
    }
    if (activeFilter <= 0)
        return true;
    if (activeFilter == 1)
        return checkFilter(ld, &quickFilter);
    const int position = activeFilter - 2;
    if (position >= doc.filters.size())
        return true;
    return checkFilter(ld, &doc.filters[position]);
}
