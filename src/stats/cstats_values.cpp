/*
 * Computes the values that statistics items show over the records that considered() yields:
 * per-group sums for charts, weighted sums or averages of a numeric field, and the summed or
 * joined results of formulas and scripts. calcCache is the entry point. It repairs the item's
 * grouping field, then looks for a cached result, then dispatches by chart flag and kind. It
 * stores the new result unless a subset run is active or the update's budget cut a script short.
 * clearCache drops entries after data changes, and groupItemsCircle folds the smallest pie slices
 * into one "Other" slice.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cinterfacescriptdb.h"
#include "scriptwatchdog.h"
#include "statictranslate.h"
#include "statsmodel.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <set>

// The values of data sets: groupings, sums and averages, formulas and
// scripts, the cache that keeps them, and the gathering of small pie slices.

namespace {

using DF = CDataFile;

// The field types that calcDiagram can group by and that repairGroupField falls back to:
// categories, fixed categories and tags.
bool statsIsGroupType(int type)
{
    return type == DF::TypeCategory || type == DF::TypeFixedCategory || type == DF::TypeTags;
}

// The value of a source or quantity field of one record, by the field's
// type: numbers, integers, formula results and times in seconds.
double statsTypedValue(const DF::slinedata *ld, int i, int type, const QString &id)
{
    switch (type) {
    case DF::TypeNumber:
        return ld->getDoubleValue(i, DF::TypeNumber, id);
    case DF::TypeInteger:
        return ld->getIntValue(i, DF::TypeInteger, id);
    case DF::TypeFormula:
        return ld->getDoubleValue(i, DF::TypeFormula, id);
    case DF::TypeTime: {
        // A time is packed with hours above bit 16, minutes in bits 8 to 15 and seconds in the low
        // byte, so 2 h 30 min 15 s is 2<<16 | 30<<8 | 15 and yields 7200 + 1800 + 15 = 9015
        // seconds.
        const qint32 packed = ld->getIntValue(i, DF::TypeTime, id);
        return double(packed >> 16) * 3600 + double((packed >> 8) & 255) * 60
            + double(packed & 255);
    }
    // Any other type adds nothing as a source and weighs 0 as a quantity.
    default:
        return 0;
    }
}

} // namespace

// Orderings for std::sort over chart slices: by label ascending or descending, or by value
// ascending or descending; groupItemsCircle uses the descending value order.
bool strCompareABC(const itemSet &a, const itemSet &b)
{
    return a.label < b.label;
}

bool strCompareCBA(const itemSet &a, const itemSet &b)
{
    return b.label < a.label;
}

bool strCompare123(const itemSet &a, const itemSet &b)
{
    return a.value < b.value;
}

bool strCompare321(const itemSet &a, const itemSet &b)
{
    return a.value > b.value;
}

// A grouping field that names an existing field is kept. An empty or unknown one is replaced by
// the first categorical or tag field of the header, and is left unchanged when the header has
// none.
void StatsModel::repairGroupField(itemStats *item) const
{
    const QVector<DF::sdtype> &header = m_data->doc.docHeader;
    if (!item->groupField.isEmpty() && m_data->indexByFieldID(item->groupField) >= 0)
        return;
    for (const DF::sdtype &def : header) {
        if (statsIsGroupType(def.type)) {
            item->groupField = def.id;
            return;
        }
    }
}

bool StatsModel::takeFromCache(const itemStats &item, listValDiag *result) const
{
    // Returns on the first entry that matches. A chart matches any cached chart with the same
    // grouping and quantity fields, whatever its kind, format or script, because calcDiagram reads
    // only those two fields.
    for (const CacheEntry &e : m_cache) {
        const bool same = e.groupField == item.groupField && e.sourceField == item.sourceField
            && e.quantityField == item.quantityField && e.outputFormat == item.outputFormat
            && e.chartFlag == item.chartFlag && e.kind == item.kind && e.script == item.script;
        const bool sameGrouping = e.groupField == item.groupField && e.chartFlag == 1
            && item.chartFlag == 1 && e.quantityField == item.quantityField;
        if (!same && !sameGrouping)
            continue;
        // Only the fields that this kind fills are copied; the rest of result stays as the caller
        // passed it.
        if (item.chartFlag == 1) {
            result->items = e.items;
            result->total = e.total;
            result->maximum = e.maximum;
        } else if (item.kind == itemStats::Summation || item.kind == itemStats::Average) {
            result->value = e.value;
        } else if (item.kind == itemStats::Formula || item.kind == itemStats::Script) {
            result->value = e.value;
            result->text = e.text;
        }
        return true;
    }
    return false;
}

void StatsModel::calcCache(itemStats *item, listValDiag *result, bool textIfNotConvertible)
{
    // The repair comes first, so the lookup, the calculation and the stored entry all use the same
    // grouping field.
    repairGroupField(item);
    // Values over a chosen subset are neither taken from nor kept in the
    // cache, which holds values over all records.
    if (!m_subsetRun && takeFromCache(*item, result))
        return;

    if (item->chartFlag == 1) {
        calcDiagram(item->groupField, item->quantityField, &result->items, result->total,
                    result->maximum);
    } else if (item->kind == itemStats::Summation || item->kind == itemStats::Average) {
        calcProduction(item->sourceField, item->quantityField, result->value,
                       item->kind == itemStats::Average);
    } else if (item->kind == itemStats::Formula) {
        calcFormula(*item, result, textIfNotConvertible);
    } else if (item->kind == itemStats::Script) {
        // A script that was not run, or that the update's budget cut short,
        // is tried again by the next update.
        if (!calcScript(*item, result))
            return;
    } else {
        // Other kinds have no value here: result stays untouched and nothing is cached.
        return;
    }
    if (m_subsetRun)
        return;
    // The entry copies every key field and every result field, whichever ones the kind filled, so
    // takeFromCache can restore any of them.
    CacheEntry e;
    e.groupField = item->groupField;
    e.sourceField = item->sourceField;
    e.quantityField = item->quantityField;
    e.outputFormat = item->outputFormat;
    e.chartFlag = item->chartFlag;
    e.kind = item->kind;
    e.script = item->script;
    e.value = result->value;
    e.text = result->text;
    e.items = result->items;
    e.total = result->total;
    e.maximum = result->maximum;
    m_cache.append(e);
}

void StatsModel::calcFormula(const itemStats &item, listValDiag *result, bool textIfNotConvertible)
{
    Q_UNUSED(textIfNotConvertible)
    const QVector<int> &items = considered();
    const int count = items.size();
    bool error = false;
    bool tooLong = false;
    double value = 0;
    QString accumulated;
    CDataFile::FormulaPass pass(m_data);
    int next = 0;
    // One batch: the items' runs go to the formulas' helper ahead of their
    // results. The first error or a text too long ends it: no run after it
    // runs.
    m_data->runScriptOver(
        item.script, count,
        [&](CDataFile::FormulaItem *formulaItem) {
            // The feeder hands out one considered record per call and returns false once all of
            // them have been handed out.
            if (next >= count)
                return false;
            const int position = items.at(next++);
            formulaItem->ld = m_data->doc.lines.at(position);
            formulaItem->id = position;
            return true;
        },
        [&](const CDataFile::FormulaItem &, const CDataFile::ScriptRunResult &run) {
            if (run.tooLong) {
                tooLong = true;
                return false;
            }
            // A failed run or a NaN number sets the error, which zeroes the value but keeps any
            // text joined before it.
            if (run.failed || (!run.textMode && std::isnan(run.number))) {
                error = true;
                return false;
            }
            if (run.textMode) {
                if (!run.text.isEmpty()) {
                    // The check is against the room left. For example, with a limit of 100 and 90
                    // characters already joined, a run of 11 characters is refused.
                    if (run.text.size() > maxTextChars - accumulated.size()) {
                        tooLong = true;
                        return false;
                    }
                    accumulated += run.text;
                }
                return true;
            }
            value += run.number;
            return true;
        },
        true);
    if (tooLong) {
        result->value = 0;
        result->text = tooLongMessage(maxTextChars);
        return;
    }
    result->value = error ? 0 : value;
    result->text = accumulated;
}

bool StatsModel::calcScript(const itemStats &item, listValDiag *result)
{
    // The script's own timeout is saved and put back after the run, so a shorter budget limit
    // applies to this run only.
    const int ownLimit = m_script->timeoutMs;
    int limit = ownLimit;
    // Within an update the scripts share its budget; a script that finds
    // it spent is not run.
    if (m_scriptMsLeft >= 0) {
        if (m_scriptMsLeft == 0) {
            result->value = 0;
            // As the watchdog's error reads when it stops a run.
            result->text
                = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(scriptBudgetMs);
            return false;
        }
        // With a budget active, the run gets the smaller of its own timeout and what is left: an
        // own timeout of 500 ms with 200 ms left allows 200 ms. A negative m_scriptMsLeft skips
        // this, and only the script's own timeout applies.
        limit = int(std::min<qint64>(limit, m_scriptMsLeft));
    }
    bool error = false;
    QString text;
    QElapsedTimer clock;
    clock.start();
    m_script->timeoutMs = limit;
    const double value = m_script->runScript(item.script, error, &text);
    m_script->timeoutMs = ownLimit;
    bool keep = true;
    if (m_scriptMsLeft >= 0) {
        // A run that the budget cut short spent all of it.
        const bool cut = m_script->lastRunStopped() && limit < ownLimit;
        // Otherwise the elapsed time is charged, clamped at 0. A stop when the limit equals the
        // script's own timeout is not a cut, so its error result is kept and cached.
        m_scriptMsLeft = cut ? 0 : std::max<qint64>(0, m_scriptMsLeft - clock.elapsed());
        keep = !cut;
    }
    // An over-long result still returns keep, so it is cached unless the budget cut the run.
    if (text.size() > maxTextChars || m_script->lastResultTooLong()) {
        result->value = 0;
        result->text = tooLongMessage(maxTextChars);
        return keep;
    }
    result->value = error ? 0 : value;
    result->text = text;
    return keep;
}

QString StatsModel::tooLongMessage(int maxTextChars)
{
    return QStringLiteral("the result is longer than %1 characters").arg(maxTextChars);
}

void StatsModel::calcDiagram(const QString &groupField, const QString &quantityField,
                             QList<itemSet> *items, double &total, double &maximum)
{
    // Both totals start at 0, so an unknown or non-grouping field yields no slices and zero
    // totals.
    total = 0;
    maximum = 0;
    const int g = m_data->indexByFieldID(groupField);
    if (g < 0)
        return;
    const DF::sdtype &group = m_data->doc.docHeader.at(g);
    if (!statsIsGroupType(group.type))
        return;
    const int q = m_data->indexByFieldID(quantityField);
    const int qType = q >= 0 ? m_data->doc.docHeader.at(q).type : -1;
    const QString qId = q >= 0 ? m_data->doc.docHeader.at(q).id : QString();
    const QVector<int> &positions = considered();
    // Without a quantity field each record weighs 1, so the slices count records.
    const auto weight = [&](const DF::slinedata *ld) {
        return q >= 0 ? statsTypedValue(ld, q, qType, qId) : 1.0;
    };
    const QString uncategorized = StaticTranslate::t(QStringLiteral("Uncategorized"));

    QStringList labels;
    QVector<double> sums;
    if (group.type == DF::TypeTags) {
        // Each stored tag is read as an index into this label list, whose last entry is the
        // appended "Uncategorized".
        labels = QStringList(group.values.begin(), group.values.end());
        labels.append(uncategorized);
        const int n = labels.size();
        sums.fill(0, n);
        // Groups whose label turns back to "Uncategorized" also take the
        // items without tags.
        QVector<int> emptyGroups;
        for (int i = 0; i < n; ++i)
            if (StaticTranslate::tb(labels.at(i)) == QLatin1String("Uncategorized"))
                emptyGroups.append(i);
        std::vector<char> seen(size_t(n), 0);
        for (const int position : positions) {
            const DF::slinedata *ld = m_data->doc.lines.at(position);
            const QList<int> tags = ld->getListIntValue(g, DF::TypeTags, group.id);
            const double w = weight(ld);
            // seen is reset for each record, so a record that lists the same tag twice adds its
            // weight to that slice only once; tags outside 0 to n-1 are ignored.
            std::fill(seen.begin(), seen.end(), 0);
            for (const int t : tags) {
                if (t >= 0 && t < n && !seen[size_t(t)]) {
                    seen[size_t(t)] = 1;
                    sums[t] += w;
                }
            }
            if (tags.isEmpty())
                for (const int i : emptyGroups)
                    if (!seen[size_t(i)])
                        sums[i] += w;
        }
    } else {
        // One pass: the sum per distinct text, then the labels look their
        // match text up.
        const auto type = DF::EntryTypes(group.type);
        QHash<QString, double> byText;
        for (const int position : positions) {
            const DF::slinedata *ld = m_data->doc.lines.at(position);
            // Records with an empty text land under the empty key, which the "Uncategorized"
            // labels read back.
            byText[ld->getStringValue(g, type, group.id)] += weight(ld);
        }
        // Free categories list the defined values merged with every non-empty text found,
        // deduplicated and sorted by QString ordering. Fixed categories list only their defined
        // values, so texts outside those values are dropped.
        if (group.type == DF::TypeCategory) {
            std::set<QString> sorted(group.values.begin(), group.values.end());
            for (auto it = byText.constBegin(); it != byText.constEnd(); ++it)
                if (!it.key().isEmpty())
                    sorted.insert(it.key());
            for (const QString &label : sorted)
                labels.append(label);
        } else {
            labels = QStringList(group.values.begin(), group.values.end());
        }
        labels.append(uncategorized);
        for (const QString &label : qAsConst(labels)) {
            const bool empty = StaticTranslate::tb(label) == QLatin1String("Uncategorized");
            sums.append(byText.value(empty ? QString() : label));
        }
    }
    for (int i = 0; i < labels.size(); ++i) {
        const double sum = sums.at(i);
        // Zero, negative and NaN sums all fail sum > 0, so they are left out of the slices and the
        // totals.
        if (!(sum > 0))
            continue;
        items->append(itemSet { labels.at(i), sum });
        total += sum;
        maximum = std::max(maximum, sum);
    }
}

void StatsModel::calcProduction(const QString &sourceField, const QString &quantityField,
                                double &value, bool average)
{
    const int s = m_data->indexByFieldID(sourceField);
    const int q = m_data->indexByFieldID(quantityField);
    const int sType = s >= 0 ? m_data->doc.docHeader.at(s).type : -1;
    const int qType = q >= 0 ? m_data->doc.docHeader.at(q).type : -1;
    const QString sId = s >= 0 ? m_data->doc.docHeader.at(s).id : QString();
    const QString qId = q >= 0 ? m_data->doc.docHeader.at(q).id : QString();
    const QVector<int> &positions = considered();
    double sum = 0;
    double weight = 0;
    for (const int position : positions) {
        const DF::slinedata *ld = m_data->doc.lines.at(position);
        const double a = s >= 0 ? statsTypedValue(ld, s, sType, sId) : 0.0;
        const double b = q >= 0 ? statsTypedValue(ld, q, qType, qId) : 1.0;
        // With a quantity the result is a weighted sum, and the average divides by the total
        // quantity. For example, values 10 and 20 with quantities 1 and 3 give 70, and 70 / 4 =
        // 17.5. Without a quantity each weight is 1, giving a plain sum or mean.
        sum += a * b;
        weight += b;
    }
    value = average ? sum / weight : sum;
}

void StatsModel::groupItemsCircle(listValDiag &result, int n) const
{
    // The slot count shrinks as the text scale grows. At n = 6 and scale 1.5, k = 4, so the 3
    // largest slices stay and the rest are summed into an "Other" slice placed first. A scale of 0
    // or below counts as 1.
    const double scale = m_appSettings ? m_appSettings->textScale : 1.0;
    const int k = int(n / (scale > 0 ? scale : 1.0));
    std::sort(result.items.begin(), result.items.end(), strCompare321);
    // kept is k - 1 clamped to the range 0 to the item count, leaving room for "Other". That slice
    // is added even when nothing was folded, with value 0.
    const int kept = std::max(0, std::min(k - 1, int(result.items.size())));
    double other = 0;
    for (int i = kept; i < result.items.size(); ++i)
        other += result.items.at(i).value;
    result.items = result.items.mid(0, kept);
    result.items.prepend(itemSet { StaticTranslate::t(QStringLiteral("Other")), other });
}

void StatsModel::clearCache(bool all)
{
    // A full clear happens on request, without data, or below largeDatabaseRecords records. Larger
    // databases keep chart, formula and script entries and drop only the sum and average ones.
    if (all || !m_data || m_data->doc.lines.size() < largeDatabaseRecords) {
        m_cache.clear();
        return;
    }
    m_cache.erase(std::remove_if(m_cache.begin(), m_cache.end(),
                                 [](const CacheEntry &e) {
                                     return e.chartFlag != 1 && e.kind != itemStats::Formula
                                         && e.kind != itemStats::Script;
                                 }),
                  m_cache.end());
}
