/*
 * Runs the statistics update. update resets the results and counters, then counts the chosen
 * records into the eight counters by status, quantity, price, value and images. It then walks the
 * current setting's data sets and builds a result for each chart or single value.
 * finishSingleValue turns each single value into its shown text, through valueText's number,
 * currency and time formats, and a logarithmic bar length. Script data sets can be deferred into a
 * queue that runPendingScript drains one at a time; the script budget stays set only while such
 * runs wait. Settings are read from and written back to the database header.
 */
#include "statsmodel.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cinterfacescriptdb.h"
#include "statictranslate.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <iterator>

// The settings, the update with its counters, and the texts of single
// values. The values of data sets and their cache are in
// cstats_values.cpp.

namespace {

using DF = CDataFile;

// A field of the record template by identifier, when it has the type.
int statsFieldOfType(const DF &db, const QString &id, int type)
{
    // Gives -1 both when the identifier is missing and when the field has another type, so callers
    // treat a wrongly typed field as absent.
    const int i = db.indexByFieldID(id);
    return i >= 0 && db.doc.docHeader.at(i).type == type ? i : -1;
}

bool statsStartsWith(const QString &text, const char *prefix)
{
    // Matches a prefix without regard to case, so a status that starts "on loan" counts as loaned.
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

StatsModel::StatsModel(CDataFile *data, CAppSettings *settings)
    : m_data(data)
    , m_appSettings(settings)
    , m_script(std::make_unique<CInterfaceScriptDB>(data))
{
    // There is one translated label per counter kind, from 0 through SumValuation, in kind order.
    for (int kind = 0; kind <= itemStats::SumValuation; ++kind)
        m_counterLabels.append(StaticTranslate::t(StatSettings::kindLabel(kind)));
    m_templates = StatSettings::templateDataSets();
}

StatsModel::~StatsModel() = default;

const QList<itemStats> *StatsModel::currentItems() const
{
    // The current index is never checked when it is set, so an index past the list gives null
    // rather than an entry.
    return m_current >= 0 && m_current < m_settings.size() ? &m_settings.at(m_current).items
                                                           : nullptr;
}

double StatsModel::counter(int kind) const
{
    // Any kind outside the eight counters reads as 0 rather than indexing past the array.
    return kind >= 0 && kind < 8 ? m_counters[kind] : 0.0;
}

QStringList StatsModel::settingNames() const
{
    QStringList names;
    for (const statSetting &setting : m_settings)
        names.append(setting.name);
    return names;
}

void StatsModel::loadItemsDiagram()
{
    if (!m_data)
        return;
    QStringList fieldIds;
    for (const DF::sdtype &def : m_data->doc.docHeader)
        fieldIds.append(def.id);
    // The field identifiers go in with the stored settings; when the read marks the settings for
    // saving, they are written back at once.
    StatSettings::ReadResult read
        = StatSettings::read(m_data->doc.statSettings, m_data->doc.statVersion, fieldIds);
    m_settings = read.settings;
    m_current = read.current;
    if (read.markedForSaving)
        saveItemsDiagram();
}

void StatsModel::saveItemsDiagram()
{
    if (!m_data)
        return;
    m_data->doc.statSettings = StatSettings::write(m_settings, m_current);
    // The version is stored beside the settings each time they are written.
    m_data->doc.statVersion = QStringLiteral("1");
}

void StatsModel::addNewSetting(const QString &name, int index)
{
    statSetting setting;
    setting.name = name;
    m_settings.append(setting);
    // The index is taken as given; if it does not name the appended setting, currentItems may
    // point elsewhere or give null.
    m_current = index;
}

QVector<int> StatsModel::itemsConsidered(const QList<int> &positions) const
{
    QVector<int> items;
    const int count = m_data ? m_data->doc.lines.size() : 0;
    // Positions out of range are dropped and duplicates are kept. A non-empty list that holds no
    // valid position gives an empty set, not all records.
    if (!positions.isEmpty()) {
        items.reserve(positions.size());
        for (const int p : positions)
            if (p >= 0 && p < count)
                items.append(p);
        return items;
    }
    items.resize(count);
    for (int i = 0; i < count; ++i)
        items[i] = i;
    return items;
}

// The positions of the update that runs, or all records outside one.
QVector<int> StatsModel::considered() const
{
    // m_items is valid only while update runs; outside it, every record is considered.
    return m_itemsKnown ? m_items : itemsConsidered({});
}

void StatsModel::update(const QList<int> &positions, bool deferScripts)
{
    m_results.clear();
    m_pending.clear();
    // Results and counters are zeroed before the null check, so with no data the panel sees an
    // empty, all-zero update.
    std::fill(std::begin(m_counters), std::end(m_counters), 0.0);
    if (!m_data)
        return;
    m_subsetRun = !positions.isEmpty();
    m_items = itemsConsidered(positions);
    m_itemsKnown = true;
    // A negative budget counts as 0. m_scriptMsLeft stays set past the update only while scripts
    // wait; otherwise it goes back to -1, meaning no update runs.
    m_scriptMsLeft = std::max(0, scriptBudgetMs);
    m_script->memoryLimitBytes = scriptMemoryBytes;
    countItems(m_items);
    computeDataSets(deferScripts);
    m_items.clear();
    m_itemsKnown = false;
    m_subsetRun = false;
    if (m_pending.isEmpty())
        m_scriptMsLeft = -1;
}

void StatsModel::runPendingScript()
{
    if (m_pending.isEmpty())
        return;
    PendingScript pending = m_pending.takeFirst();
    // The stored position may no longer exist if setResults replaced the results in between; then
    // the script is dropped.
    if (pending.result >= 0 && pending.result < m_results.size()) {
        listValDiag result = m_results.at(pending.result);
        // The subset flag of the update that queued the script is restored only for this run.
        m_subsetRun = pending.subset;
        calcCache(&pending.item, &result, true);
        m_subsetRun = false;
        finishSingleValue(pending.item, &result);
        m_results[pending.result] = result;
    }
    if (m_pending.isEmpty())
        m_scriptMsLeft = -1;
}

void StatsModel::countItems(const QVector<int> &items)
{
    const DF &db = *m_data;
    m_counters[itemStats::ItemsInDb] = items.size();
    // Each of these fields counts only with the expected type; the images field is taken whatever
    // its type.
    const int stat = statsFieldOfType(db, QStringLiteral("stat"), DF::TypeFixedCategory);
    const int quantity = statsFieldOfType(db, QStringLiteral("quantity"), DF::TypeInteger);
    const int images = db.indexByFieldID(QStringLiteral("images"));
    const int price = statsFieldOfType(db, QStringLiteral("price"), DF::TypeNumber);
    const int value = statsFieldOfType(db, QStringLiteral("value"), DF::TypeNumber);
    const QString statId = QStringLiteral("stat");
    const QString quantityId = QStringLiteral("quantity");
    const QString imagesId = images >= 0 ? db.doc.docHeader.at(images).id : QString();
    const QString priceId = QStringLiteral("price");
    const QString valueId = QStringLiteral("value");
    // The status texts repeat: each distinct text is turned back once.
    enum StatusClass { Loaned, Wanted, NotCounted, InCollection };
    QHash<QString, StatusClass> statusOf;
    double total[8] = {};
    for (const int position : items) {
        const DF::slinedata *ld = db.doc.lines.at(position);
        // A record without a quantity field counts as one piece.
        const double q
            = quantity >= 0 ? ld->getIntValue(quantity, DF::TypeInteger, quantityId) : 1.0;
        // Without a status field, every record counts once as in the collection.
        if (stat < 0) {
            total[itemStats::InCollection] += 1;
            total[itemStats::Quantity] += q;
        } else {
            const QString text = ld->getStringValue(stat, DF::TypeFixedCategory, statId);
            auto found = statusOf.constFind(text);
            if (found == statusOf.constEnd()) {
                const QString source = StaticTranslate::tb(text);
                StatusClass c = InCollection;
                if (statsStartsWith(source, "On loan"))
                    c = Loaned;
                else if (statsStartsWith(source, "Wanted"))
                    c = Wanted;
                else if (statsStartsWith(source, "Sold") || statsStartsWith(source, "Missed"))
                    c = NotCounted;
                found = statusOf.insert(text, c);
            }
            switch (found.value()) {
            // A loaned record counts once as loaned, and its pieces still count in the quantity.
            case Loaned:
                total[itemStats::Loaned] += 1;
                total[itemStats::Quantity] += q;
                break;
            // A wanted record adds neither pieces nor collection count.
            case Wanted:
                total[itemStats::Wanted] += 1;
                break;
            case NotCounted:
                break;
            case InCollection:
                // A record in the collection adds its pieces, not 1, so 2 records of quantity 3
                // give 6.
                total[itemStats::InCollection] += q;
                total[itemStats::Quantity] += q;
                break;
            }
        }
        // Price and value are weighted by quantity and summed for every record, sold and wanted
        // ones included. For example, quantity 3 at price 2.5 adds 7.5.
        if (price >= 0)
            total[itemStats::TotalPrice] += q * ld->getDoubleValue(price, DF::TypeNumber, priceId);
        if (value >= 0)
            total[itemStats::SumValuation]
                += q * ld->getDoubleValue(value, DF::TypeNumber, valueId);
        if (images >= 0)
            total[itemStats::TotalImages] += ld->getListIdNameImgSize(images, imagesId);
    }
    // Indexes 1 to 7 come from the totals; index 0 is not overwritten here.
    for (int k = 1; k < 8; ++k)
        m_counters[k] = total[k];
}

void StatsModel::computeDataSets(bool deferScripts)
{
    if (m_current < 0 || m_current >= m_settings.size())
        return;
    QList<itemStats> &items = m_settings[m_current].items;
    // Items whose chartFlag is neither 0 nor 1 add no result, so result positions can differ from
    // item positions.
    for (itemStats &item : items) {
        listValDiag result;
        result.chartFlag = item.chartFlag;
        result.kind = item.kind;
        result.name = item.name;
        result.color = item.color;
        result.width = item.width;
        result.style = item.style;
        result.sorting = item.sorting;
        if (item.chartFlag == 1) {
            calcCache(&item, &result, false);
            if (item.kind == itemStats::PieChart) {
                groupItemsCircle(result, pieGroups);
            } else {
                // sorting 0 to 3 picks one of these orders; any other value keeps the computed
                // order.
                static const decltype(&strCompareABC) orders[]
                    = { strCompareABC, strCompareCBA, strCompare123, strCompare321 };
                if (item.sorting >= 0 && item.sorting < 4)
                    std::sort(result.items.begin(), result.items.end(), orders[item.sorting]);
            }
            // Charts keep their groups, total and maximum; their single value and text are
            // cleared.
            result.value = 0;
            result.text.clear();
        } else if (item.chartFlag == 0) {
            // Only kinds from Summation to Script are computed; counter kinds read the counters in
            // finishSingleValue.
            if (item.kind >= itemStats::Summation && item.kind <= itemStats::Script) {
                const bool scripted
                    = item.kind == itemStats::Formula || item.kind == itemStats::Script;
                if (deferScripts && item.kind == itemStats::Script) {
                    repairGroupField(&item);
                    // A subset update never takes scripts from the cache. A placeholder result
                    // holds the data set's place, and its position is queued so runPendingScript
                    // can fill it.
                    if (m_subsetRun || !takeFromCache(item, &result)) {
                        m_pending.append(PendingScript { m_results.size(), item, m_subsetRun });
                        m_results.append(result);
                        continue;
                    }
                } else {
                    calcCache(&item, &result, scripted);
                }
            }
            finishSingleValue(item, &result);
        } else {
            continue;
        }
        m_results.append(result);
    }
}

void StatsModel::finishSingleValue(const itemStats &item, listValDiag *result) const
{
    double v = 0;
    QString text;
    if (item.kind >= itemStats::Summation && item.kind <= itemStats::Script) {
        const bool scripted = item.kind == itemStats::Formula || item.kind == itemStats::Script;
        v = result->value;
        // A formula or script that produced text shows that text, with a bar length of 0.
        if (scripted && !result->text.isEmpty()) {
            text = result->text;
            v = 0;
        } else if (std::isfinite(v)) {
            text = valueText(v, item.kind, item.outputFormat);
        } else {
            // An average over quantities summing to 0: nothing to show.
            v = 0;
        }
    } else if (item.kind >= 0 && item.kind <= itemStats::SumValuation) {
        // Counter kinds show the counter of the last count, not a computed value.
        v = m_counters[item.kind];
        text = valueText(v, item.kind, item.outputFormat);
    }
    result->text = text;
    result->value = barLength(v);
}

double StatsModel::barLength(double value)
{
    // A negative value or NaN gives no bar.
    if (!(value >= 0))
        return 0;
    // The length grows with the logarithm of the value. Values up to 1 give 0, and the length
    // reaches the 150 cap at about 1e10; for example, 100 gives about 30.
    const double length = std::log(value) * 6.5144;
    if (std::isnan(length))
        return 0;
    return std::clamp(length, 0.0, 150.0);
}

QString StatsModel::timeText(double value, int format)
{
    // For FormatHoursMinutes the value is multiplied by 60 before the seconds split below.
    if (format == itemStats::FormatHoursMinutes)
        value *= 60;
    if (std::isnan(value))
        return QString();
    // Seconds as a signed 64-bit number; far beyond any real sum it stops.
    const double limit = 9.2e18;
    // Clamping before the conversion keeps the double within qint64 range, so the negation below
    // cannot overflow. Each part is padded to two digits: 3725 gives "01:02:05", and -3725 gives
    // "-01:02:05".
    const qint64 whole = qint64(std::clamp(value, -limit, limit));
    const quint64 s = whole < 0 ? quint64(-whole) : quint64(whole);
    const auto part = [](quint64 n) {
        return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
    };
    QString text = (whole < 0 ? QStringLiteral("-") : QString()) + part(s / 3600) + QLatin1Char(':')
        + part((s % 3600) / 60);
    if (format == itemStats::FormatTime)
        text += QLatin1Char(':') + part(s % 60);
    return text;
}

QString StatsModel::currencyText(double value) const
{
    // m_data must not be null here.
    const DF::sdoc &doc = m_data->doc;
    QString text;
    // curPosition 1 puts the symbol before the number and 2 after it; any other value shows no
    // symbol.
    if (doc.curPosition == 1)
        text += doc.curSymbol;
    // numFormat 1 gives two decimals; otherwise the value is shown with 6 significant digits.
    text += doc.numFormat == 1 ? QString::number(value, 'f', 2) : QString::number(value, 'g', 6);
    if (doc.curPosition == 2)
        text += doc.curSymbol;
    return text;
}

QString StatsModel::valueText(double value, int kind, int outputFormat) const
{
    if (kind >= 0 && kind <= itemStats::SumValuation) {
        // Price and value counters are shown as currency only when the lowest flag bit of their
        // field is set.
        if (kind == itemStats::TotalPrice || kind == itemStats::SumValuation) {
            const int field = m_data->indexByFieldID(
                kind == itemStats::TotalPrice ? QStringLiteral("price") : QStringLiteral("value"));
            if (field >= 0 && (m_data->doc.docHeader.at(field).flags & 1))
                return currencyText(value);
        }
        return QString::number(value, 'g', 6);
    }
    switch (outputFormat) {
    // Summation keeps 11 significant digits. Other kinds get two decimals when their 6-digit text
    // has a point: 3.14159 gives "3.14", and 1234567.5 ("1.23457e+06") gives "1234567.50". A whole
    // value such as 42 stays "42".
    case itemStats::FormatNumber: {
        if (kind == itemStats::Summation)
            return QString::number(value, 'g', 11);
        const QString short6 = QString::number(value, 'g', 6);
        if (short6.indexOf(QLatin1Char('.')) > 0)
            return QString::number(value, 'f', 2);
        return QString::number(value, 'g', 11);
    }
    case itemStats::FormatCurrency:
        return currencyText(value);
    case itemStats::FormatTime:
    case itemStats::FormatHoursMinutes:
        return timeText(value, outputFormat);
    // Unknown formats show nothing.
    default:
        return QString();
    }
}
