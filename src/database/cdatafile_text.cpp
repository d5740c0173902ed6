/*
 * Turns record values into text for display and for plain export, formats dates, times and
 * locations, files persons, decodes backslash-u escapes and gives records identifiers. fieldToText
 * chooses a form by the column definition in doc.docHeader and reads currency, number and search
 * options from doc. getStringValueAnyType instead goes by the stored value's own type code and
 * answers NO_VALUE when nothing can be read. addPerson keeps doc.persons in last-name order and
 * returns an existing spelling when it finds one. OnChectDBToUStaticID gives every record whose
 * uid is 0 a fresh identifier from StaticIdGenerator.
 */
#include "cdatafile.h"
#include "databaselog.h"
#include "identifierset.h"
#include "staticidgenerator.h"

#include "cappsettings.h"
#include "charfolding.h"
#include "locationlink.h"

#include <QDate>
#include <QDebug>
#include <QRandomGenerator>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

// Field values as display text and plain text; dates, person names, escape
// decoding and record identifiers.

namespace {

// getStringValueAnyType returns this for a bad index, a null field, an empty image list or a type
// it does not handle.
const QString kNoValue = QStringLiteral("NO_VALUE");

// Surname first: the last word, then the other words in their order. Names
// of one word stay as stored.
QString surnameFirst(const QString &name)
{
    // simplified() collapses runs of blanks, so "Anna  Maria Berg" becomes "Berg Anna Maria". A
    // one-word name is returned as passed, unsimplified.
    QStringList words = name.simplified().split(QLatin1Char(' '));
    if (words.size() < 2)
        return name;
    const QString surname = words.takeLast();
    return surname + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

QString joinAuthors(const QList<QString> &names, bool surnameFirstOn)
{
    QString text;
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += QLatin1String("; ");
        text += surnameFirstOn ? surnameFirst(names.at(i)) : names.at(i);
    }
    // The final simplified() trims the whole text. For example, ["Ann Berg", "Bo Ek"] with surname
    // first gives "Berg Ann; Ek Bo".
    return text.simplified();
}

// Packed values hold the high part from bit 16 up, with the sign kept by the shift, and one byte
// each for the middle and low parts. For a time, (14 << 16) | (5 << 8) | 30 reads as 14, 5, 30.
int packedHigh(qint32 packed)
{
    return packed >> 16;
}

int packedMiddle(qint32 packed)
{
    return (packed >> 8) & 0xFF;
}

int packedLow(qint32 packed)
{
    return packed & 0xFF;
}

QString datePart(qint64 value, int width)
{
    // Zero is written as "-". A negative value keeps its sign ahead of the padded digits: -7 at
    // width 2 gives "-07", and 5 at width 4 gives "0005".
    if (value == 0)
        return QStringLiteral("-");
    const QString digits
        = QString::number(std::llabs(value)).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at pos as a code, or -1.
int fourHexDigits(const QString &text, int pos)
{
    // Fewer than four characters left, or any non-hex digit, gives -1, so the caller keeps the
    // escape as written.
    if (pos + 4 > text.size())
        return -1;
    int code = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hexValue(text.at(pos + k));
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

// The currency form: the symbol before or after the number, or the number
// alone, without a blank between them.
QString currencyText(const CDataFile::sdoc &doc, const QString &number)
{
    // curPosition 1 puts the symbol first and 2 puts it last; any other value shows the number
    // alone.
    if (doc.curPosition == 1)
        return doc.curSymbol + number;
    if (doc.curPosition == 2)
        return number + doc.curSymbol;
    return number;
}

QString numberText(const CDataFile::sdoc &doc, double value)
{
    // numFormat 1 fixes two decimals, so 3.14159 gives "3.14"; otherwise six significant digits
    // give "3.14159".
    return doc.numFormat == 1 ? QString::number(value, 'f', 2) : QString::number(value, 'g', 6);
}

// A name with no first name is the last name alone, never " Berg" or
// "Berg, ", so that the same person reads the same however it is found.
QString firstLast(const QString &firstName, const QString &lastName)
{
    return QString(firstName + QLatin1Char(' ') + lastName).simplified();
}

QString lastCommaFirst(const QString &lastName, const QString &firstName,
                       const QLatin1String &separator)
{
    // A first name of blanks alone counts as empty, so only the last name is returned.
    if (firstName.trimmed().isEmpty())
        return lastName.simplified();
    return QString(lastName + separator + firstName).simplified();
}

} // namespace

// ---- Display text -----------------------------------------------------------

QString CDataFile::fieldToText(slinedata *ld, int idx, bool numberFormat, bool searchForm)
{
    // A null record, an index outside the record, a null field or an index beyond the header each
    // give an empty string; all but the index check also log.
    if (!ld) {
        qCWarning(lcDatabase) << "ERR 132165132321 ld == NULL";
        return QString();
    }
    if (idx < 0 || idx >= ld->fieldsSize())
        return QString();
    if (ld->isFieldNull(idx)) {
        qCWarning(lcDatabase) << "ERR 9879877676 ld->isFieldNull(idx) ";
        return QString();
    }
    if (idx >= doc.docHeader.size()) {
        qCWarning(lcDatabase) << "ERR 95144 doc.docHeader.size() <= idx";
        return QString();
    }
    // Authors come surname first only when the property is exactly "true".
    const bool surnameFirstOn
        = doc.props.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
    const sdtype &def = doc.docHeader.at(idx);
    const QString &id = def.id;
    // Currency form needs both the caller's numberFormat and bit 0 of the definition's flags.
    const bool asCurrency = numberFormat && (def.flags & 1);

    switch (def.type) {
    case TypeNumber: {
        const double value = ld->getDoubleValue(idx, TypeNumber, id);
        return asCurrency ? currencyText(doc, numberText(doc, value))
                          : QString::number(value, 'g', 6);
    }
    case TypeInteger: {
        const QString value = QString::number(ld->getIntValue(idx, TypeInteger, id));
        return asCurrency ? currencyText(doc, value) : value;
    }
    case TypeDate: {
        const qint32 packed = ld->getIntValue(idx, TypeDate, id);
        const QDate date(packedHigh(packed), packedMiddle(packed), packedLow(packed));
        // A packed value that is no valid date, such as month 0, gives an empty string rather than
        // a malformed one.
        return date.isValid() ? date.toString(doc.dateFormat) : QString();
    }
    case TypeString:
    case TypeText: {
        const EntryTypes t = EntryTypes(def.type);
        // Folding applies only for a search form while both the "Ignore diaeresis" and
        // "searchedString" properties are non-empty.
        const bool searchMode = searchForm
            && !doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
            && !doc.props.value(QStringLiteral("searchedString")).isEmpty();
        if (!searchMode)
            return ld->getStringValue(idx, t, id);
        // The folded copy is written back through setStringValueNoModified, so this call changes
        // the record as well as returning text.
        QString folded = ld->getStringValueNoModified(idx, t, id);
        replaceModifiedCharacters(folded, QString());
        ld->setStringValueNoModified(idx, folded, t, id);
        return folded;
    }
    case TypeCategory:
    case TypeFixedCategory:
        return ld->getStringValue(idx, EntryTypes(def.type), id);
    case TypeTags: {
        QString text;
        for (const int tagId : ld->getListIntValue(idx, TypeTags, id)) {
            // Tag ids outside the definition's values are skipped. Every kept name ends with "; ",
            // the last too, giving for example "red; blue; ".
            if (tagId >= 0 && tagId < def.values.size())
                text += def.values.at(tagId) + QLatin1String("; ");
        }
        return text;
    }
    case TypeRating: {
        const int stars = ld->getIntValue(idx, TypeRating, id);
        // One U+2605 star per point; zero or a negative rating gives an empty string.
        return stars > 0 ? QString(stars, QChar(0x2605)) : QString();
    }
    case TypeAuthors:
        return joinAuthors(ld->getStringList(idx, id), surnameFirstOn);
    case TypeFormula: {
        const SDTFormula formula = ld->getSdtFormula(idx, id);
        // In currency form the number result is shown even when a text result exists.
        if (asCurrency)
            return currencyText(doc, numberText(doc, formula.numberResult));
        if (!formula.textResult.isEmpty())
            return formula.textResult;
        return QString::number(formula.numberResult, 'g', 6);
    }
    case TypeLocation: {
        const SDTLocation location = ld->getStdLocation(idx, id);
        return locationText(location.latitude, location.longitude);
    }
    case TypeTime: {
        const qint32 packed = ld->getIntValue(idx, TypeTime, id);
        const QTime time(packedHigh(packed), packedMiddle(packed), packedLow(packed));
        // Seconds are dropped. An invalid time, such as hour 25, gives an empty string.
        return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
    }
    default:
        return QString();
    }
}

// ---- Plain text by the value's own type ------------------------------------

QString CDataFile::slinedata::getStringValueAnyType(int i, CDataFile *db, bool firstSlotFallback)
{
    // With firstSlotFallback, an out-of-range index reads slot 0 if the record has one; without
    // it, the answer is NO_VALUE.
    if (i < 0) {
        if (!firstSlotFallback)
            return kNoValue;
        i = 0;
    }
    if (i >= fieldsSize()) {
        if (!firstSlotFallback || fieldsSize() < 1)
            return kNoValue;
        i = 0;
    }
    const SDT_ClassName *value = getField(i);
    if (!value)
        return kNoValue;

    switch (value->type()) {
    case TypeNumber:
        return QString::number(static_cast<const SDTNumber *>(value)->number, 'g', 6);
    case TypeInteger:
    // These are printed as the raw stored integer; a Time shows its packed number, not hours and
    // minutes.
    case TypeRating:
    case TypeUnnamed:
    case TypeTime:
        return QString::number(static_cast<const SDTInteger *>(value)->integer);
    case TypeDate: {
        const qint32 packed = static_cast<const SDTInteger *>(value)->integer;
        return dateToString(packedHigh(packed), packedMiddle(packed), packedLow(packed),
                            db ? db->doc.dateFormat : QString());
    }
    case TypeString:
    case TypeText:
    case TypeCategory:
    case TypeFixedCategory:
        return static_cast<const SDTStringValue *>(value)->text;
    case TypeImageList: {
        const QList<idNameImg> &images = static_cast<const SDTImageList *>(value)->imageList;
        if (images.isEmpty())
            return kNoValue;
        QStringList names;
        for (const idNameImg &image : images)
            names.append(image.name);
        return names.join(QLatin1String(", "));
    }
    case TypeFormula: {
        const auto *formula = static_cast<const SDTFormula *>(value);
        return formula->textResult.isEmpty() ? QString::number(formula->numberResult, 'g', 6)
                                             : formula->textResult;
    }
    case TypeLocation: {
        const auto *location = static_cast<const SDTLocation *>(value);
        // The link is built with the map service from db's settings when both exist, else with the
        // application default.
        const QString service = db && db->settings ? db->settings->mapServiceUrl
                                                   : CAppSettings::defaultMapServiceUrl();
        return locationMapLink(service, location->latitude, location->longitude);
    }
    default:
        return kNoValue;
    }
}

// ---- Dates, persons, escapes --------------------------------------------------

namespace {

// Appends value as QString::number(value, 'g', 6) writes it. A grid sort
// makes one text per row, and Qt's number formatting is several times slower
// than the standard library's, which writes the same digits except where the
// value lies exactly halfway (Qt rounds those away from zero, the standard
// library to even): a value whose seventh digit is 5, zeros, infinities and
// NaN are left to Qt.
void appendSixDigits(QString &text, double value)
{
    if (std::isfinite(value) && value != 0.0) {
        char seven[40];
        // Precision 6 in scientific form writes seven significant digits as "d.dddddd", so
        // first[7] is the seventh digit once any sign is skipped.
        const std::to_chars_result probe
            = std::to_chars(seven, seven + sizeof seven, value, std::chars_format::scientific, 6);
        const char *first = seven + (seven[0] == '-' ? 1 : 0);
        char digits[40];
        // A failed probe or a seventh digit of 5 yields a failed result, which sends the value to
        // Qt below.
        const std::to_chars_result written = probe.ec == std::errc() && first[7] != '5'
            ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6)
            : std::to_chars_result { digits, std::errc::value_too_large };
        if (written.ec == std::errc()) {
            text += QLatin1String(digits, int(written.ptr - digits));
            return;
        }
    }
    text += QString::number(value, 'g', 6);
}

} // namespace

QString CDataFile::locationText(double latitude, double longitude)
{
    QString text;
    // Two six-digit numbers and "; " usually fit, so the text grows once. For example, 59.3293 and
    // 18.0686 give "59.3293; 18.0686".
    text.reserve(32);
    appendSixDigits(text, latitude);
    text += QLatin1String("; ");
    appendSixDigits(text, longitude);
    return text;
}

QString CDataFile::dateToString(int year, int month, int day, const QString &pattern)
{
    // A list writes many dates of one pattern: its parts are split once.
    thread_local QString lastPattern;
    thread_local QStringList lastParts;
    // The cache is per thread, so no lock is needed. Patterns are upper-cased, so "dd/mm/yyyy"
    // works, and any pattern that does not split into three parts becomes year/month/day.
    if (lastParts.isEmpty() || pattern != lastPattern) {
        lastParts = pattern.toUpper().split(QLatin1Char('/'));
        if (lastParts.size() != 3)
            lastParts = QStringList { QStringLiteral("YYYY"), QStringLiteral("MM"),
                                      QStringLiteral("DD") };
        lastPattern = pattern;
    }
    const QStringList &parts = lastParts;
    QString text;
    for (int k = 0; k < parts.size(); ++k) {
        const QString &part = parts.at(k);
        // Parts not two or four characters long are skipped; a part of that length that names no
        // field adds a separator but no digits.
        if (part.size() != 4 && part.size() != 2)
            continue;
        if (k > 0)
            text += QLatin1Char('/');
        if (part == QLatin1String("YYYY"))
            text += datePart(year, 4);
        else if (part == QLatin1String("MM"))
            text += datePart(month, 2);
        else if (part == QLatin1String("DD"))
            text += datePart(day, 2);
    }
    return text;
}

QString CDataFile::addPerson(const QString &name)
{
    // With a comma, the text before the first comma is the last name and the text after it the
    // first name; anything after a second comma is dropped. "Berg, Anna" and "Anna Berg" both give
    // last name Berg and first name Anna.
    const QStringList commaParts = name.split(QLatin1Char(','));
    const bool withComma = commaParts.size() > 1;
    QString firstName;
    QString lastName;
    if (withComma) {
        lastName = commaParts.at(0).simplified();
        firstName = commaParts.at(1).simplified();
    } else {
        QStringList words = name.simplified().split(QLatin1Char(' '));
        lastName = words.takeLast();
        firstName = words.join(QLatin1Char(' '));
    }
    // Nothing to file: a blank entry would match nothing and sort first.
    if (firstName.isEmpty() && lastName.isEmpty())
        return QString();
    const QString firstForm = firstLast(firstName, lastName);
    const QString secondForm = lastCommaFirst(lastName, firstName, QLatin1String(","));

    // Three checks, all case-insensitive, run in order per person: first-last form, stored full
    // name, then last-comma-first. The first hit returns the stored spelling, not the input.
    for (const sPerson &person : qAsConst(doc.persons)) {
        const QString stored = firstLast(person.firstName, person.lastName);
        if (stored.compare(firstForm, Qt::CaseInsensitive) == 0)
            return stored;
        if (person.fullName.compare(firstForm, Qt::CaseInsensitive) == 0)
            return person.fullName;
        const QString storedReversed
            = lastCommaFirst(person.lastName, person.firstName, QLatin1String(","));
        if (storedReversed.compare(secondForm, Qt::CaseInsensitive) == 0)
            return lastCommaFirst(person.lastName, person.firstName, QLatin1String(", "));
    }

    sPerson person;
    person.firstName = firstName;
    person.lastName = lastName;
    int position = doc.persons.size();
    // The new person goes before the first stored one whose "last,first" key sorts higher, so an
    // ordered list stays ordered.
    for (int k = 0; k < doc.persons.size(); ++k) {
        const sPerson &other = doc.persons.at(k);
        const QString key = lastCommaFirst(other.lastName, other.firstName, QLatin1String(","));
        if (key.compare(secondForm, Qt::CaseInsensitive) > 0) {
            position = k;
            break;
        }
    }
    doc.persons.insert(position, person);

    // The answer keeps the input's style: comma form in, "Last, First" out.
    return withComma ? lastCommaFirst(lastName, firstName, QLatin1String(", "))
                     : firstLast(firstName, lastName);
}

QString CDataFile::utf16ToString(const QString &text)
{
    // One pass from left to right: a decoded backslash never starts another
    // escape, and an escape without four hexadecimal digits stays as written.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()
            && text.at(i + 1) == QLatin1Char('u')) {
            const int code = fourHexDigits(text, i + 2);
            if (code >= 0) {
                out += QChar(ushort(code));
                i += 5;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// ---- Record identifiers -------------------------------------------------------

qint64 CDataFile::OnGenerateStaticID(int multiplier)
{
    // A multiplier of zero or below becomes 2.
    const quint32 m = multiplier > 0 ? quint32(multiplier) : 2u;
    QRandomGenerator *random = QRandomGenerator::global();
    const quint32 a = random->generate() & 0x7FFFFFFFu;
    const quint32 b = random->generate() & 0x7FFFFFFFu;
    const quint32 c = random->generate() & 0x7FFFFFFFu;
    // The product wraps in 32 bits and is read as signed, so the offset lies
    // within +-2^31 of the clock.
    const qint32 offset = qint32(a * b * c * m);
    return QDateTime::currentMSecsSinceEpoch() + qint64(offset);
}

namespace {

StaticIdGenerator::Generator &staticIdSource()
{
    // Empty until set() stores a generator; next() then uses it in place of the clock-based draw.
    static StaticIdGenerator::Generator source;
    return source;
}

} // namespace

void StaticIdGenerator::set(Generator generator)
{
    staticIdSource() = std::move(generator);
}

qint64 StaticIdGenerator::next()
{
    return staticIdSource() ? staticIdSource()() : CDataFile::OnGenerateStaticID(2);
}

void CDataFile::OnChectDBToUStaticID()
{
    // As a rule every item has its identifier (a loaded file gives them
    // all): then nothing is to be drawn and no set is needed.
    const auto lacksIdentifier = [](const slinedata *record) {
        return record && record->uid == 0;
    };
    if (std::none_of(doc.lines.begin(), doc.lines.end(), lacksIdentifier))
        return;
    // One pass with a set of the identifiers in use; a candidate that is
    // taken, or 0 (which means "none"), is drawn again. Each item puts one
    // identifier into the set at most.
    IdentifierSet used(doc.lines.size());
    for (const slinedata *record : doc.lines) {
        if (record && record->uid != 0)
            used.insert(record->uid);
    }
    // Null records are skipped. Inserting each new candidate before moving on keeps two records
    // from drawing the same identifier.
    for (int k = doc.lines.size() - 1; k >= 0; --k) {
        slinedata *record = doc.lines.at(k);
        if (!record || record->uid != 0)
            continue;
        qint64 candidate = 0;
        do {
            candidate = StaticIdGenerator::next();
        } while (candidate == 0 || used.contains(candidate));
        used.insert(candidate);
        record->uid = candidate;
    }
}

// ---- File location -------------------------------------------------------------

QString CDataFile::getCFilePath() const
{
    return cFilePath;
}

void CDataFile::setCFilePath(const QString &path)
{
    cFilePath = path;
}

QString CDataFile::getCFileName() const
{
    return cFileName;
}

void CDataFile::setCFileName(const QString &name)
{
    cFileName = name;
}
