#include "qdropboxjson.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

const QString kAnonArrayKey = QStringLiteral("_anonArray");

// A plain value as compact JSON (the writer's own form: integers in full,
// other numbers in their shortest form).
QString dropboxJsonValueText(const QJsonValue &value)
{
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
    return QDropboxJson::translateDay(date.dayOfWeek()) + QLatin1Char(' ')
        + QString::number(date.day()) + QLatin1Char(' ')
        + QDropboxJson::translateMonth(date.month()) + QLatin1Char(' ')
        + QString::number(date.year()) + QLatin1Char(' ')
        + time.time().toString(QStringLiteral("hh:mm:ss"));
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
    emptyList();
}

QDropboxJson &QDropboxJson::operator=(const QDropboxJson &other)
{
    if (this != &other)
        copyContent(other);
    return *this;
}

void QDropboxJson::copyContent(const QDropboxJson &other)
{
    // The same as parsing other's strContent: an empty document writes "",
    // which reads as invalid; an array comes back as an object.
    const QJsonObject object = other.toObject();
    emptyList();
    m_valid = !other.m_map.isEmpty();
    if (m_valid)
        setFromObject(object);
}

void QDropboxJson::parseString(const QString &text)
{
    emptyList();
    m_valid = true;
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
        m_anonymousArray = true;
        QJsonObject object;
        object.insert(kAnonArrayKey, document.array());
        setFromObject(object);
    } else {
        setFromObject(document.object());
    }
}

void QDropboxJson::setFromObject(const QJsonObject &object)
{
    emptyList();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        qdropboxjson_entry &e = m_map[it.key()];
        e.value = it.value();
        e.type = dropboxJsonTagOf(e.value);
    }
}

void QDropboxJson::setObjectContent(const QJsonObject &object)
{
    m_valid = true;
    setFromObject(object);
}

QJsonObject QDropboxJson::toObject() const
{
    QJsonObject object;
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
        const qdropboxjson_entry &e = it.value();
        object.insert(it.key(), e.json ? QJsonValue(e.json->toObject()) : e.value);
    }
    return object;
}

QJsonValue QDropboxJson::valueOf(const QString &key) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e)
        return QJsonValue(QJsonValue::Undefined);
    return e->json ? QJsonValue(e->json->toObject()) : e->value;
}

QString QDropboxJson::strContent() const
{
    if (m_map.isEmpty())
        return QString();
    QString text = QStringLiteral("{");
    bool first = true;
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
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
    return m_map.contains(key);
}

const qdropboxjson_entry *QDropboxJson::entry(const QString &key) const
{
    const auto it = m_map.constFind(key);
    return it == m_map.constEnd() ? nullptr : &it.value();
}

int QDropboxJson::type(const QString &key) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e)
        return KindUnclassified;
    switch (e->type) {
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
    const qdropboxjson_entry *e = entry(key);
    if (!e || (e->type != 'N' && !force))
        return 0;
    return entryText(*e).toInt(nullptr, 10);
}

quint64 QDropboxJson::getUInt(const QString &key, bool force) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e || (e->type != 'U' && !force))
        return 0;
    return entryText(*e).toULongLong(nullptr, 10);
}

double QDropboxJson::getDouble(const QString &key, bool force) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e || (e->type != 'F' && !force))
        return 0.0;
    return entryText(*e).toDouble();
}

bool QDropboxJson::getBool(const QString &key, bool force) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e || (e->type != 'B' && !force))
        return false;
    return entryText(*e) != QLatin1String("false");
}

QString QDropboxJson::getString(const QString &key, bool force) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e || (e->type != 'S' && !force))
        return QString();
    if (!e->json && e->value.isString())
        return e->value.toString();
    const QString text = entryText(*e);
    return text.mid(1, text.size() - 2);
}

QDateTime QDropboxJson::getTimestamp(const QString &key, bool force) const
{
    if (!force && type(key) != KindString)
        return QDateTime();
    const QString text = getString(key, force);
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    if (!time.isValid())
        return QDateTime();
    time.setTimeSpec(Qt::UTC);
    return time;
}

QStringList QDropboxJson::getArray(const QString &key, bool force) const
{
    const qdropboxjson_entry *e = entry(key);
    if (!e || (e->type != 'A' && !force) || e->json || !e->value.isArray())
        return QStringList();
    const QJsonArray array = e->value.toArray();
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
    const auto it = m_map.find(key);
    if (it == m_map.end() || it.value().type != 'J')
        return nullptr;
    qdropboxjson_entry &e = it.value();
    if (!e.json) {
        e.json = new QDropboxJson;
        e.json->m_valid = true;
        e.json->setFromObject(e.value.toObject());
    }
    return e.json;
}

void QDropboxJson::setValue(const QString &key, char newType, const QJsonValue &value)
{
    const auto it = m_map.find(key);
    if (it == m_map.end()) {
        qdropboxjson_entry &e = m_map[key];
        e.type = newType;
        e.value = value;
        return;
    }
    qdropboxjson_entry &e = it.value();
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
    setValue(key, 'U', QJsonValue(double(value)));
}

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
    const auto it = m_map.find(key);
    if (it != m_map.end() && it.value().type == 'J') {
        QDropboxJson *nested = getJson(key);
        *nested = value;
        return;
    }
    setValue(key, 'J', QJsonValue(value.toObject()));
}

int QDropboxJson::compare(const QDropboxJson &other) const
{
    if (m_map.size() != other.m_map.size())
        return 1;
    for (auto it = m_map.constBegin(); it != m_map.constEnd(); ++it) {
        const qdropboxjson_entry *theirs = other.entry(it.key());
        if (!theirs || theirs->type != it.value().type)
            return 1;
        if (it.value().type == 'J') {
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
    const QString text = rawText.trimmed();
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
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return 'A';
    text.toDouble(&ok);
    if (ok)
        return 'F';
    return '?';
}
