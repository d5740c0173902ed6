#include "imageidtext.h"

#include <QDateTime>
#include <QFileInfo>

#include <limits>

namespace ImageIdText {

QString hex(int id, int digits)
{
    return QStringLiteral("%1").arg(quint32(id), digits, 16, QLatin1Char('0'));
}

bool parseHex(const QString &text, int &id)
{
    if (text.isEmpty())
        return false;
    quint64 value = 0;
    for (const QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 128     ? c.unicode() - '0'
            : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
            : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                               : -1;
        if (digit < 0)
            return false;
        value = value * 16 + quint64(digit);
        if (value > quint64(std::numeric_limits<int>::max()))
            return false;
    }
    id = int(value);
    return true;
}

QString modificationTime(const QFileInfo &picture)
{
    qint64 seconds = -1;
    if (picture.exists())
        seconds = picture.lastModified().toSecsSinceEpoch();
    if (seconds < 0 || seconds >= qint64(0xFFFFFFFFLL))
        seconds = qint64(0xFFFFFFFFLL);
    return QString::number(quint64(seconds));
}

} // namespace ImageIdText
