/*
 * Counts a choice field's values across all records into (shown text, stored value, count) rows.
 * It also saves and restores each field's tag filter choice as text in the document's properties.
 * choiceText and restoreChoice share one format: one entry per header field in header order,
 * joined by "#". Each entry is "true" or "false", then "[|]", then encoded values joined by "[,]".
 */
#include "tagsfilter.h"

#include "tagvaluecodec.h"

#include <QSet>

#include <algorithm>

namespace TagsFilter {

namespace {
const QString kUncategorizedTag = QStringLiteral("Uncategorized");
const QString kEnabledKey = QStringLiteral("tagFilterEna");
const QString kChoiceKey = QStringLiteral("filterEnaAndVal");
const QString kFieldSeparator = QStringLiteral("#");
const QString kFlagSeparator = QStringLiteral("[|]");
const QString kValueSeparator = QStringLiteral("[,]");
} // namespace

bool isChoiceType(int type)
{
    return type == CDataFile::TypeCategory || type == CDataFile::TypeFixedCategory
        || type == CDataFile::TypeTags;
}

QVector<ValueRow> valueRows(CDataFile &db, int fieldIndex, const QString &emptyLabel)
{
    QVector<ValueRow> rows;
    // An out-of-range or non-choice field yields no rows.
    if (fieldIndex < 0 || fieldIndex >= db.doc.docHeader.size())
        return rows;
    const CDataFile::sdtype &def = db.doc.docHeader.at(fieldIndex);
    if (!isChoiceType(def.type))
        return rows;
    const auto type = CDataFile::EntryTypes(def.type);

    QStringList values;
    for (const QString &value : def.values)
        values << value;
    QVector<int> counts;
    int emptyCount = 0;
    if (type == CDataFile::TypeTags) {
        // A tag counts by its position in the value list.
        counts.fill(0, values.size());
        for (CDataFile::slinedata *record : db.doc.lines) {
            QList<int> ids = record->getListIntValue(fieldIndex, type, def.id);
            if (ids.isEmpty()) {
                ++emptyCount;
                continue;
            }
            // A tag repeated within one record counts once. For example, ids {3,1,3} become {1,3},
            // so each of those counts goes up by one.
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            for (const int id : ids) {
                // Ids outside the value list are skipped.
                if (id >= 0 && id < counts.size())
                    ++counts[id];
            }
        }
    } else {
        QHash<QString, int> byText;
        for (CDataFile::slinedata *record : db.doc.lines) {
            const QString text = record->getStringValue(fieldIndex, type, def.id);
            if (text.isEmpty())
                ++emptyCount;
            else
                ++byText[text];
        }
        // For a fixed category, only the listed values are counted, and texts outside the list are
        // dropped. A plain category adds the unlisted texts, then sorts the list and removes
        // duplicates.
        if (type == CDataFile::TypeCategory) {
            // Values the items use but the list lacks, sorted in with the rest.
            const QSet<QString> listed(values.begin(), values.end());
            for (auto it = byText.cbegin(); it != byText.cend(); ++it) {
                if (!listed.contains(it.key()))
                    values << it.key();
            }
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
        }
        for (const QString &value : values)
            counts << byText.value(value);
    }
    // Only values that some record uses get a row, in value list order.
    for (int i = 0; i < values.size(); ++i) {
        if (counts.at(i) > 0)
            rows.append({ values.at(i), values.at(i), counts.at(i) });
    }
    // Records with no value share one last row. It shows emptyLabel but is stored as
    // "Uncategorized".
    if (emptyCount > 0)
        rows.append({ emptyLabel, kUncategorizedTag, emptyCount });
    return rows;
}

QString encodeValue(const QString &value)
{
    return TagValueCodec::encodeValue(value);
}

QString decodeValue(const QString &stored)
{
    return TagValueCodec::decodeValue(stored);
}

QString choiceText(const CDataFile &db)
{
    QStringList entries;
    for (const CDataFile::sdtype &def : db.doc.docHeader) {
        QStringList values;
        for (const QString &value : def.tagsSelected)
            values << encodeValue(value);
        // For example, a field that is on with a and b selected gives "true[|]a[,]b". A field that
        // is off with nothing selected gives "false[|]".
        entries << (def.tagsOn ? QStringLiteral("true") : QStringLiteral("false")) + kFlagSeparator
                + values.join(kValueSeparator);
    }
    return entries.join(kFieldSeparator);
}

void storeChoice(CDataFile &db)
{
    db.doc.props[kEnabledKey]
        = db.doc.tagsFilterOn ? QStringLiteral("true") : QStringLiteral("false");
    db.doc.props[kChoiceKey] = choiceText(db);
}

void restoreChoice(CDataFile &db)
{
    // A missing key, or any text other than "true", turns the filter off.
    db.doc.tagsFilterOn = db.doc.props.value(kEnabledKey) == QLatin1String("true");
    const QStringList entries = db.doc.props.value(kChoiceKey).split(kFieldSeparator);
    // Every field is reset first. A field past the saved entries, or one whose entry lacks the
    // "[|]" separator, stays off with nothing selected.
    for (int i = 0; i < db.doc.docHeader.size(); ++i) {
        CDataFile::sdtype &def = db.doc.docHeader[i];
        def.tagsOn = false;
        def.tagsSelected.clear();
        if (i >= entries.size())
            continue;
        const int split = entries.at(i).indexOf(kFlagSeparator);
        if (split < 0)
            continue;
        def.tagsOn = entries.at(i).left(split) == QLatin1String("true");
        const QString values = entries.at(i).mid(split + kFlagSeparator.size());
        // An empty value part selects nothing. Splitting it would otherwise add one empty value.
        if (values.isEmpty())
            continue;
        for (const QString &value : values.split(kValueSeparator))
            def.tagsSelected << decodeValue(value);
    }
}

} // namespace TagsFilter
