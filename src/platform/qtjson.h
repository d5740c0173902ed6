#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The JSON reader and writer of the program (RFC 8259, over QJsonDocument).
// Nothing else scans JSON text by hand.
namespace QtJson {

// Parses a JSON text. An object gives a QVariantMap, an array a
// QVariantList. ok (when given) tells whether the text was well-formed; a
// malformed text gives an invalid QVariant.
QVariant parse(const QString &json, bool *ok = nullptr);
QVariant parse(const QByteArray &json, bool *ok = nullptr);

// Writes a map, a list or a plain value as compact JSON in UTF-8. A value
// that has no JSON form gives an empty array; success (when given) says so.
QByteArray serialize(const QVariant &data, bool *success = nullptr);
QString serializeStr(const QVariant &data, bool *success = nullptr);

} // namespace QtJson
