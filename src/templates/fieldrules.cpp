/*
 * Holds the widget-free checks and conversions behind the field properties dialog. Titles and
 * identifiers are cleaned and tested against the ids already in use. Value lists pass between
 * one-per-line text and vectors, and alignment keys map to list rows and Qt flags. The ready-made
 * stamp fields are built from the shared value lists.
 */
#include "fieldrules.h"

#include "stampvaluelists.h"

#include <QRegularExpression>

namespace FieldRules {

QString normaliseTitle(const QString &text)
{
    // simplified turns every run of white space, newlines included, into one blank and drops it at
    // both ends: "  Red\n  Stamp " gives "Red Stamp".
    return text.simplified().left(maxTitleLength);
}

IdCheck checkId(const QString &text, const QStringList &existing, QString *id)
{
    const QString lower = text.toLower();
    // Tested before the reduction: " +7 " is a number here, while "7.5" fails the pattern and is
    // caught below, since its reduction "75" holds digits only.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (integer.match(lower).hasMatch())
        return IdCheck::Number;
    QString kept;
    bool digitsOnly = true;
    for (const QChar c : lower) {
        // isDigit also accepts decimal digits of other scripts, not only 0 to 9. Every other
        // character, such as blanks, '_' and '-', is dropped, so "My-Field 2" becomes "myfield2".
        if (c.isDigit()) {
            kept.append(c);
        } else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            kept.append(c);
            digitsOnly = false;
        }
    }
    kept = kept.left(maxIdLength);
    if (kept.isEmpty())
        return IdCheck::Empty;
    if (digitsOnly)
        return IdCheck::Number;
    // existing is compared with the reduced, cut identifier, not with the typed text.
    if (existing.contains(kept))
        return IdCheck::Exists;
    if (id)
        *id = kept;
    return IdCheck::Ok;
}

QString idMessage(IdCheck check)
{
    switch (check) {
    case IdCheck::Number:
        return QStringLiteral("ID should not be a number!");
    case IdCheck::Empty:
        return QStringLiteral("Wrong ID!");
    case IdCheck::Exists:
        return QStringLiteral("ID already exists!");
    case IdCheck::Ok:
        break;
    }
    return QString();
}

QString numberedId(const QString &candidate, const QStringList &existing, const QString &current)
{
    // Example: with "custom1" taken and "custom2" free, the result is "custom2". Digits are
    // removed wherever they stand, so "a1b2" tries "ab2" first.
    if (!existing.contains(candidate))
        return candidate;
    QString stem;
    for (const QChar c : candidate) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            stem.append(c);
    }
    for (int n = 2; n <= 999; ++n) {
        const QString id = stem + QString::number(n);
        if (!existing.contains(id))
            return id;
    }
    return current;
}

QVector<QString> splitValues(const QString &text)
{
    QVector<QString> values;
    // Lines saved with CR LF keep a trailing "\r", which trimmed removes: "Red\r\nBlue\r\n" gives
    // Red and Blue, and joinValues writes that text back unchanged.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        values.append(line.trimmed());
    return values;
}

QString joinValues(const QVector<QString> &values)
{
    QString text;
    for (const QString &value : values)
        text += value + QStringLiteral("\r\n");
    return text;
}

int alignRow(const QString &value)
{
    // Matches are exact and case-sensitive. "none" falls through to 0, as unknown texts do, so
    // alignValue(alignRow(x)) gives "none" for them.
    if (value == QLatin1String("left"))
        return 1;
    if (value == QLatin1String("right"))
        return 2;
    if (value == QLatin1String("center"))
        return 3;
    return 0;
}

QString alignValue(int row)
{
    switch (row) {
    case 1:
        return QStringLiteral("left");
    case 2:
        return QStringLiteral("right");
    case 3:
        return QStringLiteral("center");
    default:
        return QStringLiteral("none");
    }
}

int alignFlags(const QString &value)
{
    static const int flags[] = { 0, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter };
    // alignRow only returns 0 to 3, so the index stays inside flags.
    return flags[alignRow(value)];
}

namespace {

CDataFile::sdtype entry(const char *label, const char *title, const char *id, int type,
                        const QVector<QString> &values = {}, int flags = 0)
{
    CDataFile::sdtype def;
    def.title2 = QString::fromLatin1(label);
    // A null title takes the list label, so most entries carry the same text twice; "Production
    // date" is listed under that label but titled "Date".
    def.title = title ? QString::fromLatin1(title) : def.title2;
    def.id = QString::fromLatin1(id);
    def.type = type;
    def.values = values;
    def.flags = flags;
    return def;
}

} // namespace

QVector<CDataFile::sdtype> predefinedStampFields()
{
    using C = CDataFile;
    using namespace StampValueLists;
    // Flags 1 on Price and Est.Value is the value the built-in stamp template sets on its currency
    // rows. The date list here runs from 1840 to 2019.
    return {
        entry("Catalogue", nullptr, "cat", C::TypeCategory, catalogues()),
        entry("Perforations", nullptr, "perfs", C::TypeCategory),
        entry("Denomination", nullptr, "denom", C::TypeString),
        entry("Material", nullptr, "media", C::TypeCategory, materials()),
        entry("Shape", nullptr, "shape", C::TypeCategory, shapes()),
        entry("Location", nullptr, "loct", C::TypeCategory),
        entry("Watermark", nullptr, "wtm", C::TypeCategory,
              { QStringLiteral("Absent"), QStringLiteral("Present") }),
        entry("Category", nullptr, "categ", C::TypeCategory, topics()),
        entry("Condition", nullptr, "condition", C::TypeCategory, conditions()),
        entry("Color", nullptr, "color", C::TypeCategory, colours()),
        entry("Qty Iss.", nullptr, "qtyi", C::TypeInteger),
        entry("Series", nullptr, "series", C::TypeCategory),
        entry("Country", nullptr, "country", C::TypeCategory, countries()),
        entry("Production date", "Date", "date", C::TypeCategory, years(1840, 2019)),
        entry("Code", nullptr, "id", C::TypeString),
        entry("Status", nullptr, "stat", C::TypeFixedCategory, statuses(true)),
        entry("Quantity", nullptr, "quantity", C::TypeInteger),
        entry("Price", nullptr, "price", C::TypeNumber, {}, 1),
        entry("Est.Value", nullptr, "value", C::TypeNumber, {}, 1),
        entry("My Rating", nullptr, "myrating", C::TypeRating),
        entry("Time", nullptr, "time", C::TypeTime),
        entry("Geo Location", nullptr, "gloc", C::TypeLocation),
        entry("Formula", nullptr, "formula", C::TypeFormula),
        entry("Notes", nullptr, "notes", C::TypeText),
        entry("Comments", nullptr, "comments", C::TypeText),
        entry("Links", nullptr, "links", C::TypeText),
        entry("Custom Field", "Custom field", "custom", C::TypeString),
    };
}

} // namespace FieldRules
