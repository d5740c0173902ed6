#include "scripthostsandbox.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString failure(const char *step, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(::strerrordesc_np(error)));
}

// Allows call only on the descriptors given, as its first argument.
int allowOn(scmp_filter_ctx filter, int call, std::initializer_list<int> descriptors)
{
    int failed = 0;
    for (const int fd : descriptors) {
        if (fd < 0)
            continue;
        failed += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                                     SCMP_A0_32(SCMP_CMP_EQ, scmp_datum_t(fd)))
            != 0;
    }
    return failed;
}

// Why a filter for every thread cannot be put on: the kernel's answer to
// the seccomp call asking for one without giving it, which is EFAULT where
// it would take one (as libseccomp asks it); otherwise the library's own
// error, given as the kernel's would be.
int filterRefusal(int libraryError)
{
    errno = 0;
    const long asked
        = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, nullptr);
    const int error = errno;
    if (asked != 0 && error != 0 && error != EFAULT)
        return error;
    return libraryError < 0 ? -libraryError : EOPNOTSUPP;
}

} // namespace

QString confineScriptHelper(int socketFd, int figuresFd)
{
    // Refused calls fail with EPERM; none of them is needed once the engine
    // is made.
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return QStringLiteral("seccomp_init failed");
    // Every thread, also those already running (the hang-up thread, the
    // watchdog's, any of Qt's): a thread left out could open files for a
    // flaw of the engine. A thread that cannot take the filter fails the
    // load. libseccomp takes this only where it found that the kernel does
    // (a filter of a parent's that refuses the seccomp call makes it find
    // that it does not): then the filter is not loaded at all, and the
    // kernel's answer says why, as a refused load's would.
    const int everyThread = ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    if (everyThread != 0) {
        ::seccomp_release(filter);
        return failure("seccomp_load", filterRefusal(everyThread));
    }
    // A refused load gives the kernel's own error.
    int failed = ::seccomp_attr_set(filter, SCMP_FLTATR_API_SYSRAWRC, 1) != 0;
    // Memory, time, futexes and the end; no open, socket, ioctl, clone or
    // exec. Memory with execute rights too: the engine compiles scripts.
    for (const int call : { SCMP_SYS(munmap),
                            SCMP_SYS(mprotect),
                            SCMP_SYS(mremap),
                            SCMP_SYS(madvise),
                            SCMP_SYS(brk),
                            SCMP_SYS(poll),
                            SCMP_SYS(ppoll),
                            SCMP_SYS(close),
                            SCMP_SYS(clock_gettime),
                            SCMP_SYS(clock_getres),
                            SCMP_SYS(gettimeofday),
                            SCMP_SYS(time),
                            SCMP_SYS(nanosleep),
                            SCMP_SYS(clock_nanosleep),
                            SCMP_SYS(futex),
                            SCMP_SYS(sched_yield),
                            SCMP_SYS(getpid),
                            SCMP_SYS(gettid),
                            SCMP_SYS(getrandom),
                            SCMP_SYS(rt_sigreturn),
                            SCMP_SYS(rt_sigprocmask),
                            SCMP_SYS(restart_syscall),
                            SCMP_SYS(exit),
                            SCMP_SYS(exit_group) }) {
        failed += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0;
    }
    // What a thread started just before the filter may still do as it
    // starts (register its restartable sequences and its list of robust
    // locks): the filter binds it from its first call.
    failed += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(rseq), 0) != 0;
    failed += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(set_robust_list), 0) != 0;
    // Mapped memory is anonymous: the shared page is mapped already.
    failed += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1,
                                 SCMP_A4_32(SCMP_CMP_EQ, scmp_datum_t(quint32(-1))))
        != 0;
    // The descriptors it holds, each for its use: the program's requests on
    // the socket, results to it and the log to the standard output and
    // errors, the memory figures read from their start.
    for (const int call :
         { SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(recvfrom), SCMP_SYS(recvmsg) })
        failed += allowOn(filter, call, { socketFd });
    for (const int call :
         { SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendto), SCMP_SYS(sendmsg) })
        failed += allowOn(filter, call, { socketFd, STDOUT_FILENO, STDERR_FILENO });
    failed += allowOn(filter, SCMP_SYS(pread64), { figuresFd });
    // A signal to itself only (abort).
    const scmp_datum_t self = scmp_datum_t(::getpid());
    failed += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                                 SCMP_A0(SCMP_CMP_EQ, self))
        != 0;
    failed
        += ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self))
        != 0;
    if (failed > 0) {
        ::seccomp_release(filter);
        return QStringLiteral("the filter could not be made (%1 of its rules)").arg(failed);
    }
    // Sets no-new-privileges first (the filter's default attribute).
    errno = 0;
    const int loaded = ::seccomp_load(filter);
    const int error = errno;
    ::seccomp_release(filter);
    if (loaded != 0) {
        // The kernel's error where the library passes it on; past it the
        // errno of its last call, which was the kernel's refusal.
        return failure("seccomp_load",
                       loaded < 0 && loaded != -ECANCELED ? -loaded : (error ? error : -loaded));
    }
    return QString();
}

namespace {

// Where the engine reads a zone by its name (and the C library too, unless
// TZDIR names another folder).
const QLatin1String zoneFolder("/usr/share/zoneinfo");

// Far more than any zone file holds.
constexpr qint64 maxZoneFileBytes = qint64(1) << 20;

// The zone file that a value of TZ names in the C library's forms for one
// (":/etc/localtime", ":/some/path", "/some/path"); empty for a zone given
// by its name or its rules.
QString zoneFileNamedBy(const QByteArray &tz)
{
    const QByteArray path = tz.startsWith(':') ? tz.mid(1) : tz;
    return path.startsWith('/') ? QFile::decodeName(path) : QString();
}

// The bytes of the zone file at path; empty when what is there is none (it
// is missing, a folder, or holds no zone), as the C library finds it.
QByteArray zoneFileBytes(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.read(maxZoneFileBytes + 1);
    return bytes.startsWith("TZif") && bytes.size() <= maxZoneFileBytes ? bytes : QByteArray();
}

// The names of the zone that path is, or leads to through links, under a
// zoneinfo folder.
QList<QByteArray> zoneNamesOnTheWay(const QString &path)
{
    QList<QByteArray> names;
    const QLatin1String folder("/zoneinfo/");
    for (const QString &place : { path, QFileInfo(path).canonicalFilePath() }) {
        const int at = place.indexOf(folder);
        if (at >= 0)
            names.append(place.mid(at + folder.size()).toUtf8());
    }
    return names;
}

// What TZ becomes in the helper for the zone file at path, the one the
// program's C library reads: a name under which the engine and the C
// library both read that file's rules once, and no file again. The first of
// names whose file in the zoneinfo folder is the same file or holds the
// same bytes; else the file by its way from that folder (a name such as
// "../../../etc/localtime", which both read as the file). UTC where path
// holds no zone file, as the C library reads it. Empty when the engine
// cannot read the file.
QByteArray zonePin(const QString &path, const QList<QByteArray> &names)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QByteArray bytes = file.isEmpty() ? QByteArray() : zoneFileBytes(file);
    if (bytes.isEmpty())
        return QByteArrayLiteral("UTC");
    for (const QByteArray &name : names) {
        if (name.isEmpty() || name.startsWith('/') || name.contains(".."))
            continue;
        const QString named = zoneFolder + QLatin1Char('/') + QFile::decodeName(name);
        if ((QFileInfo(named).canonicalFilePath() == file || zoneFileBytes(named) == bytes)
            && QTimeZone(name).isValid())
            return name;
    }
    const QString folder = QDir(zoneFolder).canonicalPath();
    if (folder.isEmpty())
        return QByteArray();
    const QByteArray way = QFile::encodeName(QDir(folder).relativeFilePath(file));
    if (!QTimeZone(way).isValid())
        return QByteArray();
    // The C library finds it from the same folder.
    qunsetenv("TZDIR");
    return way;
}

} // namespace

void pinSystemTimeZone()
{
    const bool set = qEnvironmentVariableIsSet("TZ");
    const QByteArray tz = qgetenv("TZ");
    const QString file = zoneFileNamedBy(tz);
    // The engine looks the system's zone up again at every local time (the
    // link /etc/localtime, /etc/timezone, the zone's file), which the filter
    // refuses, and reads a zone file that TZ names as a zone of that name,
    // in no zone folder; the C library reads the system's zone again
    // whenever /etc/localtime changes, also refused. Both are given the zone
    // by a name they read once. The system's file named in TZ
    // (":/etc/localtime") is read as an unset TZ.
    const bool systemFile = !file.isEmpty()
        && (QDir::cleanPath(file) == QLatin1String("/etc/localtime")
            || QFileInfo(file).canonicalFilePath() == QLatin1String("/etc/localtime"));
    QByteArray pin;
    if (set && tz.isEmpty()) {
        // The C library reads an empty TZ as UTC.
        pin = QByteArrayLiteral("UTC");
    } else if (!set || systemFile) {
        // The zone whose rules /etc/localtime holds, as the C library reads
        // it: named by the link it is, or by /etc/timezone (as the engine
        // names it) only where that zone's file holds the same rules.
        qunsetenv("TZ");
        const QString system = QStringLiteral("/etc/localtime");
        pin = zonePin(system, zoneNamesOnTheWay(system) << QTimeZone::systemTimeZoneId());
        // Else the C library's form, read once; the engine takes it as
        // the system zone it finds under the filter.
        if (pin.isEmpty())
            pin = QByteArrayLiteral(":/etc/localtime");
    } else if (!file.isEmpty()) {
        pin = zonePin(file, zoneNamesOnTheWay(file));
    }
    if (!pin.isEmpty())
        qputenv("TZ", pin);
    ::tzset();
    // The zone's data is read now and cached under its name.
    QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc());
}
