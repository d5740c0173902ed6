/*
 * Turns image ids into fixed-width hexadecimal text and back, and builds the stamp text that names
 * a picture file's state in a thumbnail's name. The path form reads the file's time and size with
 * stat and passes them to the value form. Both forms give missingStamp when the file cannot be
 * read or a value is negative.
 */
#include "imageidtext.h"

#include <QFile>

#include <limits>

#include <sys/stat.h>

namespace ImageIdText {

QString hex(int id, int digits)
{
    // Casting to quint32 first writes -1 as ffffffff rather than with a minus sign.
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
        // Checked after every digit, so a long run of digits is refused before the 64-bit total
        // can overflow. For example, 80000000 is 2147483648, one more than the int maximum, so it
        // is refused.
        if (value > quint64(std::numeric_limits<int>::max()))
            return false;
    }
    id = int(value);
    return true;
}

QString missingStamp()
{
    return QStringLiteral("4294967295");
}

QString pictureStamp(qint64 modifiedMs, qint64 size)
{
    if (modifiedMs < 0 || size < 0)
        return missingStamp();
    return QString::number(modifiedMs) + QLatin1Char('-') + QString::number(size);
}

QString pictureStamp(const QString &path)
{
    // stat() rather than QFileInfo::lastModified: the latter goes through
    // local time, and so through the C library's time-zone state, on every
    // call from every thumbnail task.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return missingStamp();
    // Milliseconds come from the seconds plus the nanoseconds divided down. For example, 5 s and
    // 250000000 ns give 5250.
    return pictureStamp(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                        qint64(info.st_size));
}

} // namespace ImageIdText
