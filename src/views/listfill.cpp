/*
 * Supplies the record list's pieces. PickMatcher tells whether a record fits a value picked for
 * one field, and rowPasses adds the database filter. cell turns a record's field into shown text
 * and a typed sort key, while alignmentFlags and visualOrder turn stored column settings into Qt
 * alignment and on-screen column order. PickMatcher computes its tag matches once in the
 * constructor, so matches only does look-ups per record.
 */
#include "listfill.h"

#include "categorygroups.h"

#include <algorithm>

namespace ListFill {

namespace {

using C = CDataFile;

// A name split into its words after collapsing white space.
QStringList nameParts(const QString &name)
{
    // simplified trims and collapses white space, so "  A   B  C " splits into three words. An
    // empty name gives one empty word.
    return name.simplified().split(QLatin1Char(' '));
}

// "Last First Middle...": the last word first, then the others in order.
// Two and three words give part 2 + part 1 and part 3 + part 1 + part 2; a
// longer name keeps every word too, since a word left out of the cell would
// be lost to the reader.
QString lastNameFirst(const QStringList &parts)
{
    if (parts.size() < 2)
        return parts.value(0);
    QStringList reordered;
    reordered.reserve(parts.size());
    reordered << parts.constLast();
    for (int i = 0; i + 1 < parts.size(); ++i)
        reordered << parts.at(i);
    return reordered.join(QLatin1Char(' '));
}

} // namespace

// ---- Pick -------------------------------------------------------------------

PickMatcher::PickMatcher(const CDataFile &db, int field, const QString &value)
    : m_field(field)
    , m_value(value)
{
    // A negative field means no pick, and matches then lets every record through.
    if (m_field < 0)
        return;
    if (m_field < db.doc.docHeader.size()) {
        const C::sdtype &def = db.doc.docHeader.at(m_field);
        m_type = def.type;
        m_id = def.id;
        if (m_type == C::TypeTags) {
            // Each tag index of the field gets a flag saying whether its match key equals the
            // picked value.
            m_tagMatches.resize(def.values.size());
            for (int t = 0; t < def.values.size(); ++t)
                m_tagMatches[t] = CategoryGroups::matchKey(def.values.at(t)) == m_value;
        }
    }
}

bool PickMatcher::matches(CDataFile &db, CDataFile::slinedata *record) const
{
    if (m_field < 0)
        return true;
    if (!record)
        return false;
    switch (m_type) {
    case C::TypeTags: {
        bool tagged = false;
        // A record matches at its first picked tag. Out-of-range tags count as absent, so a record
        // holding only such tags matches an empty pick, just like an untagged one.
        for (const int tag : record->getListIntValue(m_field, C::TypeTags, m_id)) {
            if (tag < 0 || tag >= m_tagMatches.size())
                continue;
            if (m_tagMatches.at(tag))
                return true;
            tagged = true;
        }
        return !tagged && m_value.isEmpty();
    }
    case C::TypeCategory:
    case C::TypeFixedCategory:
        return record->getStringValue(m_field, C::EntryTypes(m_type), m_id) == m_value;
    default:
        return db.fieldToText(record, m_field, false, false) == m_value;
    }
}

bool rowPasses(CDataFile &db, CDataFile::slinedata *record, const PickMatcher &pick)
{
    // The database filter runs first, and && skips the pick test for a record it rejects.
    return db.checkFilter(record) && pick.matches(db, record);
}

// ---- Cells ------------------------------------------------------------------

QString authorsText(const QList<QString> &names, bool reverse)
{
    QStringList shown;
    shown.reserve(names.size());
    for (const QString &name : names)
        shown << (reverse ? lastNameFirst(nameParts(name)) : name);
    // Reversed, ["A B", "C D"] gives "B A; D C".
    return shown.join(QLatin1String("; ")).simplified();
}

QStringList authorsSortKey(const QList<QString> &names)
{
    if (names.isEmpty())
        return { QStringLiteral(" ") };
    const QStringList parts = nameParts(names.constFirst());
    if (parts.size() < 2)
        return { parts.value(0) };
    // Only the first author makes the key: "A B C" gives "C A", without the middle word.
    return { parts.constLast() + QLatin1Char(' ') + parts.constFirst() };
}

Cell cell(CDataFile &db, CDataFile::slinedata *record, const CDataFile::snames &column,
          bool reverseAuthors, bool withText)
{
    Cell result;
    const int f = column.fieldIndex;
    // No record, or a field the record lacks, returns the default Cell.
    if (!record || f < 0 || f >= record->fieldsSize())
        return result;
    const QString id = db.doc.getFieldName(f);
    auto formatted
        = [&]() { return withText ? db.fieldToText(record, f, true, false) : QString(); };

    switch (column.type) {
    case C::TypeNumber:
        result.text = formatted();
        result.sortKey = record->getDoubleValue(f, C::TypeNumber, id);
        break;
    case C::TypeInteger:
        result.text = formatted();
        result.sortKey = record->getIntValue(f, C::TypeInteger, id);
        break;
    case C::TypeDate: {
        // The year sits above bit 16, the month in bits 8 to 15 and the day in bits 0 to 7, so the
        // packed integer sorts in date order.
        const int packed = record->getIntValue(f, C::TypeDate, id);
        if (withText)
            result.text = C::dateToString(packed >> 16, (packed >> 8) & 255, packed & 255,
                                          db.doc.dateFormat);
        result.sortKey = packed;
        break;
    }
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
        result.text = record->getStringValue(f, C::EntryTypes(column.type), id);
        result.sortKey = result.text;
        break;
    case C::TypeTags:
        // Each valid tag adds its label and "; ", and out-of-range indexes are skipped. The sort
        // key is the same text.
        for (const int tag : record->getListIntValue(f, C::TypeTags, id)) {
            if (tag >= 0 && tag < column.values.size())
                result.text += column.values.at(tag) + QLatin1String("; ");
        }
        result.sortKey = result.text;
        break;
    case C::TypeRating: {
        const int stars = record->getIntValue(f, C::TypeRating, id);
        // One star (U+2605) per point. A negative rating shows no stars but still sorts by its
        // value.
        if (withText)
            result.text = QString(std::max(stars, 0), QChar(0x2605));
        result.sortKey = stars;
        break;
    }
    case C::TypeIcon:
        // Icon cells have no text, and their equal empty keys leave them unordered among
        // themselves.
        result.sortKey = QString(QLatin1String(""));
        break;
    case C::TypeAuthors: {
        const QList<QString> names = record->getStringList(f, id);
        if (withText)
            result.text = authorsText(names, reverseAuthors);
        result.sortKey = authorsSortKey(names);
        break;
    }
    case C::TypeFormula: {
        result.text = formatted();
        const QString first = record->getFormulaStringValue(f, id);
        if (!first.isEmpty())
            result.sortKey = first;
        else
            result.sortKey = record->getDoubleValue(f, C::TypeFormula, id);
        break;
    }
    case C::TypeLocation:
        // The location text is made even when withText is false, since it is also the sort key.
        result.text = db.fieldToText(record, f, true, false);
        result.sortKey = result.text;
        break;
    case C::TypeTime:
        result.text = formatted();
        result.sortKey = record->getIntValue(f, C::TypeTime, id);
        break;
    default:
        break;
    }
    return result;
}

int alignmentFlags(int code)
{
    // Codes 0, 1 and 2 are left, centre and right, each centred vertically. Any other code gives
    // no flags.
    switch (code) {
    case 0:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case 1:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case 2:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return 0;
    }
}

QVector<int> visualOrder(const QVector<CDataFile::snames> &columns)
{
    QVector<int> order(columns.size());
    QVector<int> places;
    QVector<int> visible;
    for (int k = 0; k < columns.size(); ++k) {
        order[k] = k;
        // Columns with lp 0 keep their own slot. The others are reordered among their own slots by
        // ascending lp, keeping ties in place. For example, lp {3, 0, 1} gives places {0, 2},
        // visible sorted to {2, 0}, and order {2, 1, 0}.
        if (columns.at(k).lp != 0) {
            places << k;
            visible << k;
        }
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [&columns](int a, int b) { return columns.at(a).lp < columns.at(b).lp; });
    for (int i = 0; i < places.size(); ++i)
        order[places.at(i)] = visible.at(i);
    return order;
}

} // namespace ListFill
