#pragma once

#include <QString>

// The chosen values of the tags filter are stored in one database property,
// joined by "#", "[|]" and "[,]". A value holding "%", "#", "[|]" or "[,]"
// is written with those as %25, %23, %5B|] and %5B,] so that it cannot break
// the list; other values are written as they are.
namespace TagValueCodec {

QString encodeValue(const QString &value);
// The inverse of encodeValue; a "%" not followed by one of its codes stays.
QString decodeValue(const QString &stored);

} // namespace TagValueCodec
