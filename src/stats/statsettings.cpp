/*
 * Converts statistics settings to and from the flat texts kept in the database header, and
 * supplies the built-in data sets. Each data set becomes its twelve members joined by "[,]", and
 * the data sets of one setting are joined by "[|]". The setting's name is placed in front of them,
 * separated by "[NAM]". write puts the current index first, and read reverses the process, turning
 * old field positions into identifiers and falling back to the Default setting. None of the
 * separators is escaped, which is why canBeStored refuses any text that contains one.
 */
#include "statsettings.h"

#include "statictranslate.h"

namespace {

// The function-local static is built once on first use, so the returned reference stays valid for
// the life of the program.
const QString &statNameSeparator()
{
    static const QString s = QStringLiteral("[NAM]");
    return s;
}

const QString &statItemSeparator()
{
    static const QString s = QStringLiteral("[|]");
    return s;
}

const QString &statValueSeparator()
{
    static const QString s = QStringLiteral("[,]");
    return s;
}

int statIntOf(const QString &text)
{
    return text.toInt(); // 0 when it is not a number
}

// An old-form field position as the identifier of that field.
QString statFieldAtPosition(const QString &text, const QStringList &fieldIds)
{
    // A text that is not a number, or a position outside fieldIds, gives an empty identifier,
    // meaning no field. For example, "3" with two identifiers gives an empty identifier.
    bool ok = false;
    const int position = text.toInt(&ok);
    return ok && position >= 0 && position < fieldIds.size() ? fieldIds.at(position) : QString();
}

QString statDataSetText(const itemStats &s)
{
    // The order here must match the indices read() uses: name at 0, kind at 1, group at 4, source
    // at 6, quantity at 7, script at 9 and sorting at 11, twelve values in all.
    const QStringList values = { s.name,
                                 QString::number(s.kind),
                                 QString::number(s.chartFlag),
                                 QString::number(s.color),
                                 s.groupField,
                                 QString::number(s.width),
                                 s.sourceField,
                                 s.quantityField,
                                 QString::number(s.outputFormat),
                                 s.script,
                                 QString::number(s.style),
                                 QString::number(s.sorting) };
    return values.join(statValueSeparator());
}

itemStats statCounter(int kind, int width)
{
    itemStats s;
    // The name is the label translated at creation time, so a template's name follows the language
    // in use when it was made.
    s.name = StaticTranslate::t(StatSettings::kindLabel(kind));
    s.kind = kind;
    s.width = width;
    return s;
}

} // namespace

bool itemStats::operator==(const itemStats &o) const
{
    // Every one of the twelve stored members takes part, so two data sets that differ only in,
    // say, sorting are unequal.
    return name == o.name && kind == o.kind && chartFlag == o.chartFlag && color == o.color
        && groupField == o.groupField && width == o.width && sourceField == o.sourceField
        && quantityField == o.quantityField && outputFormat == o.outputFormat && script == o.script
        && style == o.style && sorting == o.sorting;
}

namespace StatSettings {

QString kindLabel(int kind)
{
    static const char *const labels[] = {
        "Items in DB", "Total Images", "Quantity",       "In collection", "Loaned",
        "Wanted",      "Total Price",  "Sum. Valuation", "Pie Chart",     "Line Chart",
        "Bar Chart",   "Summation",    "Average",        "Formula",       "Script",
    };
    // A kind outside 0 to 14, such as -1 or 15, gives an empty label.
    if (kind < 0 || kind >= int(sizeof labels / sizeof *labels))
        return QString();
    return QString::fromLatin1(labels[kind]);
}

int chartFlagOfKind(int kind)
{
    // For example, kind 9 (LineChart) gives 1, and kind 11 (Summation) gives 0.
    return kind >= itemStats::PieChart && kind <= itemStats::BarChart ? 1 : 0;
}

QStringList styleNames(int kind)
{
    switch (kind) {
    case itemStats::PieChart:
        return { QStringLiteral("2D"), QStringLiteral("3D"), QStringLiteral("Toroid") };
    case itemStats::LineChart:
        return { QStringLiteral("2D"), QStringLiteral("3D"), QStringLiteral("2D Filled") };
    case itemStats::BarChart:
        return { QStringLiteral("2D"), QStringLiteral("3D") };
    default:
        return { QStringLiteral("2D"), QStringLiteral("3D"), QStringLiteral("2D-lines"),
                 QStringLiteral("3D-lines") };
    }
}

QList<itemStats> templateDataSets()
{
    QList<itemStats> list;
    // Kinds 0 to 14 give fifteen templates of width 30, one per kind.
    for (int kind = 0; kind <= itemStats::Script; ++kind) {
        itemStats s = statCounter(kind, 30);
        s.chartFlag = chartFlagOfKind(kind);
        if (kind == itemStats::Script)
            s.script = QStringLiteral("var i = 0; \n"
                                      "var result = 0; \n"
                                      "for (i = 0; i < db_total; i++) result += i; \n"
                                      "DB.outRes(result);");
        list.append(s);
    }
    return list;
}

statSetting defaultSetting()
{
    statSetting setting;
    setting.name = StaticTranslate::t(QStringLiteral("Default"));
    // Only kinds 0 to 7, the counters, go into Default, each with width 15.
    for (int kind = 0; kind <= itemStats::SumValuation; ++kind)
        setting.items.append(statCounter(kind, 15));
    return setting;
}

QStringList separators()
{
    return { statValueSeparator(), statItemSeparator(), statNameSeparator() };
}

bool canBeStored(const QString &text)
{
    for (const QString &separator : separators())
        if (text.contains(separator))
            return false;
    return true;
}

QStringList write(const QList<statSetting> &settings, int current)
{
    QStringList strings;
    for (const statSetting &setting : settings) {
        // The index is added only before the first setting, so an empty settings list writes
        // nothing at all, not even the index.
        if (strings.isEmpty())
            strings.append(QString::number(current));
        QStringList items;
        for (const itemStats &s : setting.items)
            items.append(statDataSetText(s));
        strings.append(setting.name + statNameSeparator() + items.join(statItemSeparator()));
    }
    return strings;
}

ReadResult read(const QStringList &strings, const QString &statVersion, const QStringList &fieldIds)
{
    ReadResult result;
    // A version that is not a number reads as 0, so it counts as the old form.
    const bool oldForm = statVersion.toInt() < 1;
    // Entry 0 holds the current index, and the settings begin at entry 1.
    if (!strings.isEmpty())
        result.current = statIntOf(strings.first());
    for (int e = 1; e < strings.size(); ++e) {
        const QStringList parts = strings.at(e).split(statNameSeparator());
        // An entry without "[NAM]" is skipped. Any text after a second "[NAM]" is ignored, because
        // only parts 0 and 1 are used.
        if (parts.size() < 2)
            continue;
        statSetting setting;
        setting.name = parts.at(0);
        for (const QString &piece : parts.at(1).split(statItemSeparator())) {
            const QStringList v = piece.split(statValueSeparator());
            // A piece that does not have exactly twelve values ends this setting's data sets, but
            // the ones already read are kept and the setting is still added. "name[NAM]" therefore
            // gives a setting with no data sets.
            if (v.size() != 12)
                break;
            itemStats s;
            s.name = v.at(0);
            s.kind = statIntOf(v.at(1));
            s.chartFlag = statIntOf(v.at(2));
            s.color = statIntOf(v.at(3));
            s.width = statIntOf(v.at(5));
            s.outputFormat = statIntOf(v.at(8));
            s.script = v.at(9);
            s.style = statIntOf(v.at(10));
            s.sorting = statIntOf(v.at(11));
            // Marking for saving happens only once a data set has actually been read in the old
            // form.
            if (oldForm) {
                s.groupField = statFieldAtPosition(v.at(4), fieldIds);
                s.sourceField = statFieldAtPosition(v.at(6), fieldIds);
                s.quantityField = statFieldAtPosition(v.at(7), fieldIds);
                result.markedForSaving = true;
            } else {
                s.groupField = v.at(4);
                s.sourceField = v.at(6);
                s.quantityField = v.at(7);
            }
            setting.items.append(s);
        }
        result.settings.append(setting);
    }
    if (result.settings.isEmpty()) {
        result.settings.append(defaultSetting());
        result.current = 0;
        result.markedForSaving = true;
    }
    // For example, an index of 5 with two settings, or a first entry that is not a number, gives
    // 0.
    if (result.current < 0 || result.current >= result.settings.size())
        result.current = 0;
    return result;
}

} // namespace StatSettings
