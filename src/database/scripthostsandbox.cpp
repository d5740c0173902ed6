#include "scripthostsandbox.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <seccomp.h>
#include <unistd.h>

namespace {

QString failure(const char *step, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(::strerrordesc_np(error)));
}

} // namespace

QString confineScriptHelper()
{
    // Refused calls fail with EPERM; none of them is needed once the engine
    // is made.
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return QStringLiteral("seccomp_init failed");
    // Memory, the descriptors already open (the socket, the shared page's
    // mapping, the memory figures, the standard output and errors), time,
    // futexes and the end. No open, socket, ioctl, clone or exec.
    int failed = 0;
    for (const int call :
         { SCMP_SYS(mmap),           SCMP_SYS(munmap),          SCMP_SYS(mprotect),
           SCMP_SYS(mremap),         SCMP_SYS(madvise),         SCMP_SYS(brk),
           SCMP_SYS(read),           SCMP_SYS(write),           SCMP_SYS(readv),
           SCMP_SYS(writev),         SCMP_SYS(pread64),         SCMP_SYS(recvfrom),
           SCMP_SYS(recvmsg),        SCMP_SYS(sendto),          SCMP_SYS(sendmsg),
           SCMP_SYS(poll),           SCMP_SYS(ppoll),           SCMP_SYS(close),
           SCMP_SYS(clock_gettime),  SCMP_SYS(clock_getres),    SCMP_SYS(gettimeofday),
           SCMP_SYS(time),           SCMP_SYS(nanosleep),       SCMP_SYS(clock_nanosleep),
           SCMP_SYS(futex),          SCMP_SYS(sched_yield),     SCMP_SYS(getpid),
           SCMP_SYS(gettid),         SCMP_SYS(getrandom),       SCMP_SYS(rt_sigreturn),
           SCMP_SYS(rt_sigprocmask), SCMP_SYS(restart_syscall), SCMP_SYS(exit),
           SCMP_SYS(exit_group) }) {
        if (::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0)
            ++failed;
    }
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
        return QStringLiteral("seccomp_rule_add failed for %1 calls").arg(failed);
    }
    // Sets no-new-privileges first (the filter's default attribute).
    const int loaded = ::seccomp_load(filter);
    ::seccomp_release(filter);
    if (loaded != 0)
        return failure("seccomp_load", -loaded);
    return QString();
}
