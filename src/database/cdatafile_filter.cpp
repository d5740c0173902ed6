#include "cdatafile.h"

#include "charfolding.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <array>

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

// Operators 1, 2, 3, 4, 9 and 10 over a text and a non-empty needle that has
// been put through the table.
bool tableCompare(int op, const QString &text, const QVector<char16_t> &needle,
                  const FoldTable *table)
{
    const QChar *units = text.constData();
    const int size = text.size();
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

} // namespace

namespace FilterPlanning {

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

// The value of field idx: the one in slot idx when it fits (the usual case),
// else what getFieldExt finds.
const DF::SDT_ClassName *slotValue(const DF::slinedata *ld, int idx, qint32 type, const QString &id)
{
    const DF::SDT_ClassName *value = ld->getFields().at(idx);
    if (value && value->type() == type && (id.isEmpty() || value->getFieldName() == id))
        return value;
    return ld->getFieldExt(idx, DF::EntryTypes(type), id);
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

struct CDataFile::FilterPlan
{
    const sFilter *filter = nullptr;
    // A copy shares the database's property map until either is written to,
    // which tells that "Ignore diaeresis" or "searchedString" may have changed.
    QMap<QString, QString> props;
    QString dateFormat;
    bool folded = false;
    QVector<PlannedCondition> ops;

    FilterPlan(const CDataFile &db, const sFilter *f)
        : filter(f)
        , props(db.doc.props)
        , dateFormat(db.doc.dateFormat)
        , folded(foldedSearchInForce(db.doc))
    {
        for (const FILTERS_OP &op : f->ops)
            ops.append(planCondition(op, db.doc, folded));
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
        if (!p.byTable)
            return db.checkFElement(&el, ld);
        if (const QString *text = storedText(ld, idx, p.fieldType, p.fieldId, folded))
            return tableCompare(p.op, *text, p.needle, p.table);
        if (p.fieldType == TypeTags)
            return tableCompare(p.op, tagsText(db, ld, idx, p.fieldId), p.needle, p.table);
        if (p.fieldType == TypeAuthors && !ld->isFieldNull(idx)) {
            auto *authors
                = static_cast<const SDTAuthors *>(slotValue(ld, idx, p.fieldType, p.fieldId));
            if (!authors || authors->names.isEmpty())
                return tableCompare(p.op, QString(), p.needle, p.table);
        }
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

    QString itemText = fieldToText(ld, idx, false, true);
    // The condition side is folded in this mode, so the item side must be as
    // well: an unfolded "Köln" in a Category field would never equal the
    // folded condition made from the same word.
    if (folded)
        replaceModifiedCharacters(itemText, QString());
    return compareTexts(op, itemText, conditionText,
                        el->caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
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
