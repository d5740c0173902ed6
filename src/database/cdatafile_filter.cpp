#include "cdatafile.h"

#include "charfolding.h"

#include <QDate>
#include <QLocale>
#include <QTime>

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

} // namespace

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
    QVector<FILTERS_OP> &ops = filter->ops;
    for (FILTERS_OP &op : ops) {
        for (FILTERS_OP &member : op.subOps)
            member.result = checkFElement(&member, ld);
    }
    // A group reads its joins strictly from left to right.
    for (FILTERS_OP &op : ops) {
        if (op.subOps.isEmpty()) {
            op.result = checkFElement(&op, ld);
            continue;
        }
        bool r = op.subOps.constFirst().result;
        for (int k = 1; k < op.subOps.size(); ++k)
            r = joinResult(op.subOps.at(k).join, r, op.subOps.at(k).result);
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
