#include "stagerecord.h"

#include "reportslog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first line of a record of this form. The earlier form had none, and
// its lines held the folders as UTF-8 text.
const char stageRecordHead[] = "kn-export-stages 2";

QByteArray stageRecordField(const QString &folder)
{
    return QFile::encodeName(folder).toPercentEncoding("/");
}

QString stageRecordFolder(const QByteArray &field)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

} // namespace

namespace StageRecord {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QList<QStringList> read(const QString &record)
{
    QList<QStringList> entries;
    // Only a file of its own is the record, never one a link points at.
    const int fd = ::open(QFile::encodeName(record).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return entries;
    struct stat own;
    QFile file;
    if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return entries;
    }
    // A small file; anything longer is not this program's record.
    const QList<QByteArray> lines = file.read(1 << 20).split('\n');
    const bool encoded = lines.first() == stageRecordHead;
    for (const QByteArray &line : lines) {
        if (encoded) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 3 && fields.at(0).toInt() > 0)
                entries << QStringList { QString::fromLatin1(fields.at(0)),
                                         stageRecordFolder(fields.at(1)),
                                         stageRecordFolder(fields.at(2)) };
            continue;
        }
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields.at(0).toInt() > 0)
            entries << fields;
    }
    return entries;
}

void write(const QString &record, const QList<QStringList> &entries)
{
    const QByteArray native = QFile::encodeName(record);
    struct stat own;
    // A save follows a link at its name and writes where it points: what
    // is at the name and is no file of its own goes first (a folder stays,
    // and the record is not written).
    if (::lstat(native.constData(), &own) == 0 && !S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode))
        ::unlink(native.constData());
    if (entries.isEmpty()) {
        if (::lstat(native.constData(), &own) == 0 && S_ISREG(own.st_mode))
            ::unlink(native.constData());
        return;
    }
    QDir().mkpath(QFileInfo(record).absolutePath());
    QSaveFile file(record);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcReports) << "could not write" << record;
        return;
    }
    file.write(QByteArray(stageRecordHead) + '\n');
    for (const QStringList &entry : entries)
        file.write(entry.at(0).toLatin1() + '\t' + stageRecordField(entry.at(1)) + '\t'
                   + stageRecordField(entry.at(2)) + '\n');
    if (!file.commit())
        qCWarning(lcReports) << "could not write" << record;
}

} // namespace StageRecord
