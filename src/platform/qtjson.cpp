/*
 * Converts between JSON text and QVariant trees through QJsonDocument. parse yields maps or lists,
 * and serialize writes compact UTF-8 for containers and for single plain values.
 */
#include "qtjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace QtJson {

QVariant parse(const QByteArray &json, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A null document counts as a failure even when no parse error is reported.
    const bool parsed = error.error == QJsonParseError::NoError && !document.isNull();
    if (ok)
        *ok = parsed;
    if (!parsed)
        return QVariant();
    // A valid document holds either an object or an array, so anything that is not an object is
    // read as an array.
    return document.isObject() ? QVariant(document.object().toVariantMap())
                               : QVariant(document.array().toVariantList());
}

QVariant parse(const QString &json, bool *ok)
{
    return parse(json.toUtf8(), ok);
}

QByteArray serialize(const QVariant &data, bool *success)
{
    const QJsonValue value = QJsonValue::fromVariant(data);
    bool done = true;
    QByteArray text;
    if (value.isObject()) {
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else if (value.isUndefined() || (value.isNull() && data.isValid() && !data.isNull())) {
        done = false;
    } else {
        // A plain value: written as the one element of an array, brackets cut.
        const QByteArray wrapped = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
        // For example 42 becomes "[42]", and cutting the first and last byte leaves "42".
        text = wrapped.mid(1, wrapped.size() - 2);
    }
    if (success)
        *success = done;
    return text;
}

QString serializeStr(const QVariant &data, bool *success)
{
    return QString::fromUtf8(serialize(data, success));
}

} // namespace QtJson
