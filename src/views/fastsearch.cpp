/*
 * Turns fast-search input into database state, without any widget. applySearchText stores the text
 * and writes one condition per searched field into the database's quick filter. readChoice,
 * choiceFromTicked and storeChoice move the chosen fields and operator between the caller's
 * template condition and two document properties. A field list is joined with "[,]" when written
 * and split on it when read back. The template is owned by the caller and updated in place.
 */
#include "fastsearch.h"

#include "filterelementvalue.h"

namespace FastSearch {

namespace {
const QString kSearched = QStringLiteral("searchedString");
const QString kIgnore = QStringLiteral("Ignore diaeresis");
const QString kFieldKey = QStringLiteral("fastSearchParam.fieldid");
const QString kOpKey = QStringLiteral("fastSearchParam.op");
const QString kListSeparator = QStringLiteral("[,]");
} // namespace

CDataFile::FILTERS_OP initialCondition()
{
    CDataFile::FILTERS_OP condition;
    condition.join = 1;
    condition.op = 3;
    condition.fieldIndex = 0;
    condition.caseSensitive = false;
    return condition;
}

bool ignoresDiacritics(const CDataFile &db)
{
    // Only emptiness is tested, so any stored text turns folding on, even text that is not a
    // number.
    return !db.doc.props.value(kIgnore).isEmpty();
}

void applySearchText(CDataFile &db, CDataFile::FILTERS_OP &condition, const QString &text)
{
    db.doc.props[kSearched] = text;
    if (text.isEmpty()) {
        // An empty text returns before the conditions are touched, so the previous quick-filter
        // ops stay in place.
        db.activeFilter = 0;
        return;
    }
    condition.value = text;
    // The folded form is always kept; the filter check uses it only while
    // searches ignore diacritics.
    setFilterElementValue(condition, text);

    QVector<CDataFile::FILTERS_OP> &ops = db.quickFilter.ops;
    ops.clear();
    // With no field list the template is copied once, with its subOps dropped. With a list, each
    // identifier gets its own condition carrying the template's join, operator, values and case
    // flag; two identifiers give two ops, each with its field index looked up by identifier.
    if (condition.texts.isEmpty()) {
        CDataFile::FILTERS_OP one = condition;
        one.subOps.clear();
        ops.append(one);
    } else {
        ops.reserve(condition.texts.size());
        for (const QString &id : condition.texts) {
            CDataFile::FILTERS_OP one;
            one.join = condition.join;
            one.op = condition.op;
            one.fieldIndex = db.indexByFieldID(id);
            one.value = condition.value;
            one.searchValue = condition.searchValue;
            one.caseSensitive = condition.caseSensitive;
            ops.append(one);
        }
    }
    db.activeFilter = 1;
}

Choice readChoice(CDataFile &db)
{
    Choice choice;
    const QString fields = db.doc.props.value(kFieldKey);
    // For example, "a[,]b" gives identifiers a and b, "3" gives index 3, and "x" or an absent key
    // gives index 0. A single identifier stored without the separator is read as a number.
    if (fields.contains(kListSeparator)) {
        choice.fieldIds = fields.split(kListSeparator);
    } else {
        bool ok = false;
        const int index = fields.toInt(&ok);
        choice.fieldIndex = ok ? index : 0;
    }
    choice.op = db.doc.props.value(kOpKey).toInt();
    return choice;
}

Choice choiceFromTicked(const CDataFile &db, const QStringList &ticked, int op)
{
    Choice choice;
    choice.op = op;
    if (ticked.size() == 1)
        choice.fieldIndex = qMax(0, db.indexByFieldID(ticked.first()));
    else if (ticked.size() > 1)
        choice.fieldIds = ticked;
    return choice;
}

void storeChoice(CDataFile &db, CDataFile::FILTERS_OP &condition, const Choice &choice)
{
    condition.fieldIndex = choice.fieldIndex;
    condition.texts = choice.fieldIds;
    condition.op = choice.op;
    // A list is written joined by "[,]" so that readChoice can tell it from a single index.
    // Without a list, the index is written as a number.
    db.doc.props[kFieldKey] = choice.fieldIds.isEmpty() ? QString::number(choice.fieldIndex)
                                                        : choice.fieldIds.join(kListSeparator);
    db.doc.props[kOpKey] = QString::number(choice.op);
}

bool isSearchableType(int type)
{
    switch (type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeDate:
    case CDataFile::TypeString:
    case CDataFile::TypeText:
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
    case CDataFile::TypeTags:
    case CDataFile::TypeRating:
    case CDataFile::TypeAuthors:
    case CDataFile::TypeFormula:
    case CDataFile::TypeLocation:
    case CDataFile::TypeTime:
        return true;
    default:
        return false;
    }
}

} // namespace FastSearch
