/*
 * Holds a parsed JSON reply and gives typed access to its members. parseString and
 * setObjectContent keep the object whole in m_pendingObject, and reads by key (peek, valueOf,
 * hasKey) answer from it directly. Only the calls that need the map (entry, strContent, getJson,
 * the setters, compare) turn it into tagged entries through ensureMap. Each entry caches its
 * compact JSON text, and typed reads convert either the JSON number itself or that text. Object
 * members become owned nested documents on first getJson, and toObject and valueOf fold them back
 * into plain JSON.
 */
#include "qdropboxjson.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

// The key under which a top-level array is kept, so an array reply reads as an object with one
// member.
const QString kAnonArrayKey = QStringLiteral("_anonArray");

// A plain value as compact JSON (the writer's own form: integers in full,
// other numbers in their shortest form).
QString dropboxJsonValueText(const QJsonValue &value)
{
    // Worked: 3.0 gives "3", 0.5 gives "0.5", and 1e20 gives "1e+20" because it is past the
    // integer limit.
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
    case QJsonValue::Array:
    case QJsonValue::Object: {
        // The value is wrapped in a one-element array because a document root must be an array or
        // an object; dropping the first and last characters removes the brackets, so the string
        // a"b comes out as "a\"b" with its quotes and escape.
        const QByteArray wrapped =
            QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    default:
        return QStringLiteral("null");
    }
}

// The tag of a value read from JSON, the same as interpretType of its text.
char dropboxJsonTagOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return 'S';
    case QJsonValue::Bool:
        return 'B';
    case QJsonValue::Array:
        return 'A';
    case QJsonValue::Object:
        return 'J';
    // Example: 7 gives 'N'; 3000000000 gives 'U', being above the int range but within 32 unsigned
    // bits; -3000000000 and 2.5 give 'F'. Null and undefined fall to '?'.
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d) {
            if (d >= -2147483648.0 && d <= 2147483647.0)
                return 'N';
            if (d >= 0 && d <= 4294967295.0)
                return 'U';
        }
        return 'F';
    }
    default:
        return '?';
    }
}

const char *const kDropboxDayNames[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
const char *const kDropboxMonthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

QString dropboxTimestampText(const QDateTime &time)
{
    const QDate date = time.date();
    // The parts are joined by spaces in this order: short English day, day of month without
    // padding, short English month, year, then hh:mm:ss. The date is used as the QDateTime holds
    // it, with no conversion to UTC.
    return QDropboxJson::translateDay(date.dayOfWeek()) + QLatin1Char(' ')
        + QString::number(date.day()) + QLatin1Char(' ')
        + QDropboxJson::translateMonth(date.month()) + QLatin1Char(' ')
        + QString::number(date.year()) + QLatin1Char(' ')
        + time.time().toString(QStringLiteral("hh:mm:ss"));
}

// "yyyy-MM-ddThh:mm:ssZ" as UTC; an invalid time for any other text.
QDateTime dropboxParseTimestamp(const QString &text)
{
    static const char pattern[] = "dddd-dd-ddTdd:dd:ddZ";
    // The length is tested first so the loop below can index all 20 characters.
    if (text.size() != 20)
        return QDateTime();
    for (int i = 0; i < 20; ++i) {
        const QChar c = text.at(i);
        // Positions marked 'd' accept only ASCII digits, and every other position must equal the
        // pattern character exactly, so a lower-case t or z, fractional seconds or a zone offset
        // is rejected.
        if (pattern[i] == 'd' ? !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                              : c != QLatin1Char(pattern[i]))
            return QDateTime();
    }
    const auto number = [&text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + (text.at(i).unicode() - '0');
        return value;
    };
    // Digits that pass the pattern need not form a date: a month field of 13 or an hour of 24
    // makes QDate or QTime invalid, and then the result is invalid.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QDropboxJson::QDropboxJson(QObject *parent)
    : QObject(parent)
{
}

QDropboxJson::QDropboxJson(const QString &text, QObject *parent)
    : QObject(parent)
{
    parseString(text);
}

QDropboxJson::QDropboxJson(const QDropboxJson &other)
    : QObject(other.parent())
{
    copyContent(other);
}

QDropboxJson::~QDropboxJson()
{
    // Frees the nested documents the entries own.
    emptyList();
}

QDropboxJson &QDropboxJson::operator=(const QDropboxJson &other)
{
    // The self check is needed because copyContent empties this document before it takes the
    // other's members.
    if (this != &other)
        copyContent(other);
    return *this;
}

void QDropboxJson::copyContent(const QDropboxJson &other)
{
    // The same as parsing other's strContent: an empty document writes "",
    // which reads as invalid; an array comes back as an object.
    if (other.m_pending) {
        // The object is taken before emptyList clears this document's pending state; the copy
        // stays pending, so its map is also built only when needed.
        const QJsonObject object = other.m_pendingObject;
        emptyList();
        m_valid = !object.isEmpty();
        m_pendingObject = object;
        m_pending = m_valid;
        return;
    }
    if (other.m_map.isEmpty()) {
        emptyList();
        m_valid = false;
        return;
    }
    // Members as read (no nested document made, every tag the one of its
    // value) are shared as they are; anything else is rebuilt.
    other.ensureMap();
    // Example: after setString on a member tagged 'N', the tag no longer matches the 'S' of its
    // value, so the copy is rebuilt and that member comes out tagged 'S'.
    bool asRead = true;
    for (auto it = other.m_map.constBegin(); asRead && it != other.m_map.constEnd(); ++it)
        asRead = !it.value().json && it.value().type == dropboxJsonTagOf(it.value().value);
    if (asRead) {
        emptyList();
        // The map is only shared when no entry holds a nested document, because copying the map
        // also copies the json pointers, which both documents would then free.
        m_map = other.m_map;
        m_valid = true;
        return;
    }
    // toObject folds nested documents into objects, and setFromObject then tags every member anew
    // from its value.
    const QJsonObject object = other.toObject();
    emptyList();
    m_valid = true;
    setFromObject(object);
}

void QDropboxJson::parseString(const QString &text)
{
    emptyList();
    m_valid = true;
    // Only the very first character is checked, so text with leading whitespace such as " {}" is
    // invalid even though it is well-formed JSON.
    const bool isObject = text.startsWith(QLatin1Char('{'));
    const bool isArray = text.startsWith(QLatin1Char('['));
    if (!isObject && !isArray) {
        m_valid = false;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        m_valid = false;
        return;
    }
    if (document.isArray()) {
        // The array becomes the only member, under kAnonArrayKey, which getArray() without a key
        // reads.
        m_anonymousArray = true;
        QJsonObject object;
        object.insert(kAnonArrayKey, document.array());
        m_pendingObject = object;
    } else {
        m_pendingObject = document.object();
    }
    // An empty object "{}" still leaves the document valid here, unlike a copy of such a document.
    m_pending = true;
}

void QDropboxJson::setFromObject(const QJsonObject &object)
{
    // emptyList also drops any pending object; m_valid is left as the caller set it.
    emptyList();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        qdropboxjson_entry &e = m_map[it.key()];
        e.value = it.value();
        e.type = dropboxJsonTagOf(e.value);
    }
}

void QDropboxJson::setObjectContent(const QJsonObject &object)
{
    emptyList();
    m_valid = true;
    m_pendingObject = object;
    m_pending = true;
}

void QDropboxJson::ensureMap() const
{
    if (!m_pending)
        return;
    // m_pending is cleared and the object taken out before setFromObject runs, because its
    // emptyList would discard the pending object. The const_cast is needed because setFromObject
    // is not const, although every member it touches is mutable.
    m_pending = false;
    const QJsonObject object = m_pendingObject;
    m_pendingObject = QJsonObject();
    const_cast<QDropboxJson *>(this)->setFromObject(object);
}

bool QDropboxJson::peek(const QString &key, char *type, QJsonValue *value,
                        const qdropboxjson_entry **found) const
{
    *found = nullptr;
    // While pending, the tag is computed from the value on each call and found stays null, so
    // textOf writes the value itself and nothing is cached.
    if (m_pending) {
        *value = m_pendingObject.value(key);
        if (value->isUndefined())
            return false;
        *type = dropboxJsonTagOf(*value);
        return true;
    }
    // The pointer points into m_map and is usable only until the map changes.
    const qdropboxjson_entry *e = entry(key);
    if (!e)
        return false;
    *found = e;
    *type = e->type;
    *value = e->value;
    return true;
}

QString QDropboxJson::textOf(const QJsonValue &value, const qdropboxjson_entry *found) const
{
    return found ? entryText(*found) : dropboxJsonValueText(value);
}

QJsonObject QDropboxJson::toObject() const
{
    // A pending object is returned as it is, so a document that was never read member by member
    // costs no conversion.
    if (m_pending)
        return m_pendingObject;
    QJsonObject object;
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
        const qdropboxjson_entry &e = it.value();
        // A nested document replaces the stored value, so edits made through getJson show up here.
        object.insert(it.key(), e.json ? QJsonValue(e.json->toObject()) : e.value);
    }
    return object;
}

QJsonValue QDropboxJson::valueOf(const QString &key) const
{
    if (m_pending)
        return m_pendingObject.value(key);
    const qdropboxjson_entry *e = entry(key);
    if (!e)
        return QJsonValue(QJsonValue::Undefined);
    return e->json ? QJsonValue(e->json->toObject()) : e->value;
}

QString QDropboxJson::strContent() const
{
    // Unlike the typed reads, writing the text builds the map, and the entry texts made here stay
    // cached.
    ensureMap();
    if (m_map.isEmpty())
        return QString();
    QString text = QStringLiteral("{");
    bool first = true;
    // QMap iterates in key order, so {"b":1,"a":true} is written {"a": true, "b": 1} whatever the
    // order in the reply.
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        // The key goes through the value writer, so it gets quotes and escapes like any string.
        text += dropboxJsonValueText(QJsonValue(it.key())) + QStringLiteral(": ")
            + entryText(it.value());
    }
    text += QLatin1Char('}');
    return text;
}

QString QDropboxJson::entryText(const qdropboxjson_entry &e) const
{
    if (e.json) {
        // An empty nested document still writes a value, so the text reads back.
        const QString nested = e.json->strContent();
        return nested.isEmpty() ? QStringLiteral("{}") : nested;
    }
    // setValue clears this cache when the value changes. A nested document's text is never cached,
    // because it can change through getJson.
    if (!e.hasText) {
        e.text = dropboxJsonValueText(e.value);
        e.hasText = true;
    }
    return e.text;
}

void QDropboxJson::clear()
{
    emptyList();
}

void QDropboxJson::emptyList()
{
    m_pending = false;
    m_pendingObject = QJsonObject();
    // Each nested document made by getJson is freed here, so pointers that getJson returned must
    // not be used afterwards.
    for (auto it = m_map.begin(); it != m_map.end(); ++it)
        delete it.value().json;
    m_map.clear();
}

bool QDropboxJson::isValid() const
{
    return m_valid;
}

bool QDropboxJson::isAnonymousArray() const
{
    return m_anonymousArray;
}

bool QDropboxJson::hasKey(const QString &key) const
{
    // hasKey never builds the map.
    if (m_pending)
        return m_pendingObject.contains(key);
    return m_map.contains(key);
}

const qdropboxjson_entry *QDropboxJson::entry(const QString &key) const
{
    ensureMap();
    const auto it = m_map.constFind(key);
    return it == m_map.constEnd() ? nullptr : &it.value();
}

int QDropboxJson::type(const QString &key) const
{
    char tag = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    if (!peek(key, &tag, &value, &e))
        return KindUnclassified;
    switch (tag) {
    case 'N':
        return KindNumber;
    case 'S':
        return KindString;
    case 'J':
        return KindDocument;
    case 'A':
        return KindArray;
    case 'F':
        return KindFloat;
    case 'B':
        return KindBool;
    case 'U':
        return KindUnsigned;
    default:
        return KindUnclassified;
    }
}

qint64 QDropboxJson::getInt(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    // Without force, only a member tagged 'N' is read; a missing member gives 0 even with force.
    if (!peek(key, &type, &value, &e) || (type != 'N' && !force))
        return 0;
    if (!(e && e->json) && value.isDouble()) {
        // What the text's conversion to a 32-bit int gives, without the text.
        const double d = value.toDouble();
        // Worked: 42 gives 42; 2.5 and 3000000000 give 0, since neither converts to a 32-bit int.
        return std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0 ? qint64(d) : 0;
    }
    // Other members go through their text: a forced string "12" has a text that includes its
    // quotes, which toInt rejects, giving 0.
    return textOf(value, e).toInt(nullptr, 10);
}

quint64 QDropboxJson::getUInt(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    if (!peek(key, &type, &value, &e) || (type != 'U' && !force))
        return 0;
    if (!(e && e->json) && value.isDouble()) {
        const double d = value.toDouble();
        // Example: 5000000000 gives 5000000000, while -1, 2.5 and any value from 9e18 up give 0.
        return std::floor(d) == d && d >= 0 && d < 9.0e18 ? quint64(d) : 0;
    }
    return textOf(value, e).toULongLong(nullptr, 10);
}

double QDropboxJson::getDouble(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    if (!peek(key, &type, &value, &e) || (type != 'F' && !force))
        return 0.0;
    return textOf(value, e).toDouble();
}

bool QDropboxJson::getBool(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    if (!peek(key, &type, &value, &e) || (type != 'B' && !force))
        return false;
    // Any text other than exactly "false" counts as true, so a forced read of the number 0 gives
    // true.
    return textOf(value, e) != QLatin1String("false");
}

QString QDropboxJson::getString(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    if (!peek(key, &type, &value, &e) || (type != 'S' && !force))
        return QString();
    // A string value is returned as stored, already unescaped by the reader.
    if (!(e && e->json) && value.isString())
        return value.toString();
    const QString text = textOf(value, e);
    // For other members read with force, the first and last characters of their text are dropped,
    // so an object's text loses its braces.
    return text.mid(1, text.size() - 2);
}

QDateTime QDropboxJson::getTimestamp(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    // The tag is checked here with the same force that getString uses below, so an unforced read
    // of a non-string member returns an invalid time.
    if (!peek(key, &type, &value, &e) || (type != 'S' && !force))
        return QDateTime();
    return dropboxParseTimestamp(getString(key, force));
}

QStringList QDropboxJson::getArray(const QString &key, bool force) const
{
    char type = '?';
    QJsonValue value;
    const qdropboxjson_entry *e = nullptr;
    // A member holding a nested document is left out even with force, and force never turns a
    // non-array into elements, because value.isArray() must still hold.
    if (!peek(key, &type, &value, &e) || (type != 'A' && !force) || (e && e->json)
        || !value.isArray())
        return QStringList();
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(element.isString() ? element.toString() : dropboxJsonValueText(element));
    return list;
}

QStringList QDropboxJson::getArray() const
{
    if (!m_anonymousArray)
        return QStringList();
    return getArray(kAnonArrayKey);
}

QDropboxJson *QDropboxJson::getJson(const QString &key)
{
    ensureMap();
    const auto it = m_map.find(key);
    // The nested document is made once, from the stored value, and belongs to the entry; setValue
    // on the same key or emptyList deletes it.
    if (it == m_map.end() || it.value().type != 'J')
        return nullptr;
    qdropboxjson_entry &e = it.value();
    if (!e.json) {
        e.json = new QDropboxJson;
        // It is marked valid directly because it is filled from an object rather than parsed from
        // text, and it has no parent.
        e.json->m_valid = true;
        e.json->setFromObject(e.value.toObject());
    }
    return e.json;
}

void QDropboxJson::setValue(const QString &key, char newType, const QJsonValue &value)
{
    ensureMap();
    const auto it = m_map.find(key);
    if (it == m_map.end()) {
        // A new member gets the write's tag and starts with no cached text and no nested document.
        qdropboxjson_entry &e = m_map[key];
        e.type = newType;
        e.value = value;
        return;
    }
    qdropboxjson_entry &e = it.value();
    // An existing member keeps its tag, so setInt on a member tagged 'S' stores a number that
    // type() still reports as KindString. Its nested document and cached text are dropped because
    // both describe the old value.
    delete e.json;
    e.json = nullptr;
    e.value = value;
    e.hasText = false;
}

void QDropboxJson::setInt(const QString &key, qint64 value)
{
    setValue(key, 'N', QJsonValue(value));
}

void QDropboxJson::setUInt(const QString &key, quint64 value)
{
    // The value is stored as a double, and a new member is tagged 'U' regardless of size. For
    // example, setUInt of 5 is tagged 'U' though its value alone would tag 'N', so a later copy
    // rebuilds and retags it.
    setValue(key, 'U', QJsonValue(double(value)));
}

// Example: 3.14159265 is rounded to 3.14159 before it is stored.
void QDropboxJson::setDouble(const QString &key, double value)
{
    // Six significant digits, as written.
    setValue(key, 'F', QJsonValue(QString::number(value, 'g', 6).toDouble()));
}

void QDropboxJson::setBool(const QString &key, bool value)
{
    setValue(key, 'B', QJsonValue(value));
}

void QDropboxJson::setString(const QString &key, const QString &value)
{
    setValue(key, 'S', QJsonValue(value));
}

void QDropboxJson::setTimestamp(const QString &key, const QDateTime &value)
{
    setValue(key, 'S', QJsonValue(dropboxTimestampText(value)));
}

void QDropboxJson::setJson(const QString &key, const QDropboxJson &value)
{
    ensureMap();
    const auto it = m_map.find(key);
    // An existing object member is updated through its nested document, so pointers from getJson
    // stay valid; a member with another tag keeps that tag under setValue and so does not become
    // an object member.
    if (it != m_map.end() && it.value().type == 'J') {
        QDropboxJson *nested = getJson(key);
        *nested = value;
        return;
    }
    setValue(key, 'J', QJsonValue(value.toObject()));
}

int QDropboxJson::compare(const QDropboxJson &other) const
{
    ensureMap();
    other.ensureMap();
    // Any outcome other than a full match is 1; no ordering is given.
    if (m_map.size() != other.m_map.size())
        return 1;
    // Both maps have the same size, so finding every key of this document in the other proves the
    // key sets are equal.
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
        const qdropboxjson_entry *theirs = other.entry(it.key());
        if (!theirs || theirs->type != it.value().type)
            return 1;
        if (it.value().type == 'J') {
            // Object members are compared as JSON values, so nested documents count by content
            // rather than by how their text is written.
            if (valueOf(it.key()) != other.valueOf(it.key()))
                return 1;
        } else if (entryText(it.value()).compare(other.entryText(*theirs), Qt::CaseSensitive)
                   != 0) {
            return 1;
        }
    }
    return 0;
}

QString QDropboxJson::translateDay(int day)
{
    if (day < 1 || day > 7)
        return QStringLiteral("<unknown>");
    // day is 1-based with Monday first, as QDate::dayOfWeek gives it.
    return QString::fromLatin1(kDropboxDayNames[day - 1]);
}

QString QDropboxJson::translateMonth(int month)
{
    if (month < 1 || month > 12)
        return QStringLiteral("<unknown>");
    return QString::fromLatin1(kDropboxMonthNames[month - 1]);
}

QString QDropboxJson::translateDay(const QString &day)
{
    for (int n = 1; n <= 7; ++n) {
        if (day == QLatin1String(kDropboxDayNames[n - 1]))
            return QLocale().dayName(n, QLocale::ShortFormat);
    }
    return QStringLiteral("<unknown>");
}

QString QDropboxJson::translateMonth(const QString &month)
{
    for (int n = 1; n <= 12; ++n) {
        if (month == QLatin1String(kDropboxMonthNames[n - 1]))
            return QLocale().monthName(n, QLocale::ShortFormat);
    }
    return QStringLiteral("<unknown>");
}

char QDropboxJson::interpretType(const QString &rawText)
{
    // Examples after trimming: " -5 " gives 'N', "4294967295" gives 'U', "4294967296" and "1.5"
    // give 'F', and "null" or an object's text gives '?'.
    const QString text = rawText.trimmed();
    // A lone quote character is too short to count as a string.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return 'S';
    bool ok = false;
    text.toInt(&ok, 10);
    if (ok)
        return 'N';
    text.toUInt(&ok, 10);
    if (ok)
        return 'U';
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return 'B';
    // Only the brackets at both ends are checked, not what lies between them.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return 'A';
    text.toDouble(&ok);
    if (ok)
        return 'F';
    return '?';
}
