/*
 * Escapes single tag values for the joined filter property and turns them back: encodeValue
 * returns a value without "%", "#", "[|]" or "[,]" as it is, and decodeValue reads the stored text
 * left to right, turning each %25, %23 and %5B into its character.
 */
#include "tagvaluecodec.h"

namespace TagValueCodec {

QString encodeValue(const QString &value)
{
    if (!value.contains(QLatin1Char('%')) && !value.contains(QLatin1Char('#'))
        && !value.contains(QLatin1String("[|]")) && !value.contains(QLatin1String("[,]")))
        return value;
    QString out = value;
    // "%" goes first: were it replaced after "#", the "%" of each new %23 would become %2523.
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('#'), QLatin1String("%23"));
    out.replace(QLatin1String("[|]"), QStringLiteral("%5B|]"));
    out.replace(QLatin1String("[,]"), QStringLiteral("%5B,]"));
    return out;
}

QString decodeValue(const QString &stored)
{
    if (!stored.contains(QLatin1Char('%')))
        return stored;
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        // Near the end midRef gives fewer than two characters, so "a%2" stays "a%2".
        const QStringRef code = stored.midRef(i + 1, 2);
        if (stored.at(i) == QLatin1Char('%') && code.size() == 2) {
            if (code == QLatin1String("25")) {
                out += QLatin1Char('%');
            } else if (code == QLatin1String("23")) {
                out += QLatin1Char('#');
            } else if (code == QLatin1String("5B")) {
                out += QLatin1Char('[');
            } else {
                out += stored.at(i);
                continue;
            }
            i += 2;
            continue;
        }
        out += stored.at(i);
    }
    return out;
}

} // namespace TagValueCodec
