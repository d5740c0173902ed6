#include "systemzone.h"

#include <cerrno>

#include <sys/stat.h>

namespace {

// The identity of what is at path: the link itself (follow false) or the
// file it leads to; a missing one by its error.
void appendFileIdentity(QByteArray *identity, const char *path, bool follow)
{
    struct stat data = {};
    const int got = follow ? ::stat(path, &data) : ::lstat(path, &data);
    const qint64 fields[]
        = { got == 0 ? 0 : errno,        qint64(data.st_dev),         qint64(data.st_ino),
            qint64(data.st_size),        qint64(data.st_mtim.tv_sec), qint64(data.st_mtim.tv_nsec),
            qint64(data.st_ctim.tv_sec), qint64(data.st_ctim.tv_nsec) };
    identity->append(reinterpret_cast<const char *>(fields), int(sizeof fields));
}

} // namespace

QByteArray systemZoneIdentity()
{
    QByteArray identity = qgetenv("TZ");
    if (!identity.isEmpty())
        return identity;
    appendFileIdentity(&identity, "/etc/localtime", false);
    appendFileIdentity(&identity, "/etc/localtime", true);
    appendFileIdentity(&identity, "/etc/timezone", true);
    return identity;
}
