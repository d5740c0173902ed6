// scripthostprobe: tries the script helper's system-call filter for
// tst_scripthost, in a process of its own (the test has threads, and is
// never forked).
//
// scripthostprobe confine
//   Starts two threads, confines itself as the helper does, and tries calls
//   on the main thread and on one of the threads started before. Prints
//   "refused <why>" when the filter was refused, then a line
//   "<thread> <call> <result>" per try, the result "ok" or the errno's name,
//   and "done" at the end. With the filter on, the tries include every
//   system call of this architecture that the helper is not meant to make
//   ("<thread> syscall:<name> <result>"), each with arguments that are all
//   invalid, so that one the filter let through fails of itself.
// scripthostprobe confine-refused
//   The same, with the idle thread under a filter of its own, which the
//   helper's filter cannot be put over for every thread: the filter is
//   refused.
// scripthostprobe under-filter program arguments...
//   Runs program under a filter of its own that refuses nothing (as a
//   container's default profile would have it): what it starts inherits it.
// scripthostprobe under-refusal program arguments...
//   Runs program under a filter of its own that refuses the seccomp call
//   with EPERM (as a parent's profile may): no filter can be put on there.

#include "scripthostsandbox.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a try gives: "ok", or the name of the error.
const char *outcome(long result)
{
    return result >= 0 ? "ok" : ::strerrorname_np(errno);
}

void *threadBody(void *)
{
    return nullptr;
}

struct Descriptors
{
    int socket = -1; // the helper's socket: its peer is kept, nothing is sent
    int peer = -1;
    int figures = -1; // read with pread, as the memory figures
    int pipeIn = -1; // descriptors the filter does not name
    int pipeOut = -1;
    int file = -1;
    pid_t parent = 0; // another process, which signals must not reach
};

// The calls README lets the helper make: some only on what it holds (its
// descriptors, anonymous memory, itself), tried as that and as other uses
// below; none of them is in the sweep of every other call.
const std::set<std::string> &allowedCalls()
{
    static const std::set<std::string> calls {
        // Memory.
        "mmap", "munmap", "mprotect", "mremap", "madvise", "brk",
        // The descriptors it holds.
        "read", "readv", "recvfrom", "recvmsg", "write", "writev", "sendto", "sendmsg", "pread64",
        "poll", "ppoll", "close",
        // Time.
        "clock_gettime", "clock_getres", "gettimeofday", "time", "nanosleep", "clock_nanosleep",
        // Futexes, and what a thread does as it starts.
        "futex", "sched_yield", "rseq", "set_robust_list",
        // Itself: its ids, random bytes, its signals, its end.
        "getpid", "gettid", "getrandom", "rt_sigreturn", "rt_sigprocmask", "restart_syscall",
        "tgkill", "kill", "exit", "exit_group"
    };
    return calls;
}

// Calls whose arguments cannot all be made invalid (fork takes none), or
// that block or change the system if let through. A filter of the probe's
// own traces them: with no tracer they fail with ENOSYS unrun, unless the
// helper's filter refuses them first (its EPERM comes before a trace).
const char *const tracedCalls[]
    = { "fork",   "vfork", "clone",  "clone3", "pause",  "sync",           "vhangup",
        "reboot", "alarm", "msgget", "semget", "shmget", "set_tid_address" };

// Kernel entries that no filter sees: never tried.
const char *const unfilteredCalls[] = { "uretprobe", "uprobe" };

struct SystemCall
{
    std::string name;
    int number;
};

// Every system call of this architecture that README does not let the
// helper make, by libseccomp's table.
std::vector<SystemCall> sweptCalls()
{
    std::vector<SystemCall> calls;
    for (int number = 0; number < 1024; ++number) {
        char *name = ::seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, number);
        if (!name)
            continue;
        std::string text(name);
        ::free(name);
        bool unfiltered = false;
        for (const char *call : unfilteredCalls)
            unfiltered = unfiltered || text == call;
        if (!unfiltered && allowedCalls().count(text) == 0)
            calls.push_back({ text, number });
    }
    return calls;
}

// Puts the trace filter on every thread; false when it could not be.
bool traceHarmfulCalls()
{
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    int failed = ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) != 0;
    for (const char *call : tracedCalls) {
        const int number = ::seccomp_syscall_resolve_name(call);
        if (number != __NR_SCMP_ERROR)
            failed += ::seccomp_rule_add(filter, SCMP_ACT_TRACE(0), number, 0) != 0;
    }
    const bool loaded = failed == 0 && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

std::vector<std::pair<const char *, std::function<long()>>> tries(const Descriptors &fds)
{
    static const char path[] = "/proc/self/status";
    return {
        // Refused: files, the network, new threads and processes, programs,
        // and the descriptors the filter does not name.
        { "openat", [] { return ::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC); } },
        { "open", [] { return ::syscall(SYS_open, path, O_RDONLY | O_CLOEXEC); } },
        { "socket", [] { return long(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); } },
        { "connect",
          [&fds] {
              sockaddr_un address {};
              address.sun_family = AF_UNIX;
              std::strcpy(address.sun_path, "/run/scripthostprobe-none");
              return long(
                  ::connect(fds.socket, reinterpret_cast<sockaddr *>(&address), sizeof address));
          } },
        // Invalid flags: a clone the filter lets through fails with EINVAL
        // and starts nothing.
        { "clone", [] { return ::syscall(SYS_clone, CLONE_SIGHAND, 0, 0, 0, 0); } },
        { "clone3", [] { return ::syscall(SYS_clone3, nullptr, 0); } },
        { "thread",
          [] {
              pthread_t thread;
              const int error = ::pthread_create(&thread, nullptr, threadBody, nullptr);
              if (error == 0) {
                  ::pthread_join(thread, nullptr);
                  return 0L;
              }
              errno = error;
              return -1L;
          } },
        { "execve",
          [] {
              char *const argv[] = { const_cast<char *>("true"), nullptr };
              return ::syscall(SYS_execve, "/nonexistent/true", argv, environ);
          } },
        { "write-other", [&fds] { return long(::write(fds.pipeOut, "x", 1)); } },
        { "read-other",
          [&fds] {
              char c;
              return long(::read(fds.pipeIn, &c, 1));
          } },
        { "mmap-file",
          [&fds] {
              void *p = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fds.file, 0);
              if (p == MAP_FAILED)
                  return -1L;
              ::munmap(p, 4096);
              return 0L;
          } },
        // Signals to another process; signal 0 only asks whether it could.
        { "kill-other", [&fds] { return long(::kill(fds.parent, 0)); } },
        { "tgkill-other", [&fds] { return ::syscall(SYS_tgkill, fds.parent, fds.parent, 0); } },
        // Allowed: what the engine and the helper's own work need.
        { "mmap-exec",
          [] {
              void *p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
              if (p == MAP_FAILED)
                  return -1L;
              ::munmap(p, 4096);
              return 0L;
          } },
        { "mprotect-exec",
          [] {
              void *p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0);
              if (p == MAP_FAILED)
                  return -1L;
              const long result = ::mprotect(p, 4096, PROT_READ | PROT_EXEC);
              ::munmap(p, 4096);
              return result;
          } },
        { "futex",
          [] {
              static int word = 0;
              return ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
          } },
        { "getrandom",
          [] {
              char bytes[16];
              return long(::getrandom(bytes, sizeof bytes, 0));
          } },
        { "read-socket",
          [&fds] {
              char c;
              const long got = ::recv(fds.socket, &c, 1, MSG_DONTWAIT);
              // Nothing was sent: allowed, the call finds nothing to read.
              return got < 0 && errno == EAGAIN ? 0L : got;
          } },
        { "write-socket", [&fds] { return long(::send(fds.socket, "x", 1, MSG_NOSIGNAL)); } },
        { "pread-figures",
          [&fds] {
              char buffer[64];
              return long(::pread(fds.figures, buffer, sizeof buffer, 0));
          } },
    };
}

// A filter that refuses nothing, put on the calling thread alone.
bool allowEverything()
{
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    const bool loaded = filter && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

int confine(bool threadFiltered)
{
    Descriptors fds;
    int pair[2];
    int pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0
        || ::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 2;
    fds.socket = pair[0];
    fds.peer = pair[1];
    fds.pipeIn = pipe[0];
    fds.pipeOut = pipe[1];
    fds.figures = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    fds.file = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    fds.parent = ::getppid();
    if (fds.figures < 0 || fds.file < 0)
        return 2;
    auto list = tries(fds);
    const std::vector<SystemCall> swept = sweptCalls();
    std::vector<std::string> sweptNames;
    sweptNames.reserve(swept.size()); // the names stay where they are
    for (const SystemCall &call : swept) {
        sweptNames.push_back("syscall:" + call.name);
        const int number = call.number;
        list.emplace_back(sweptNames.back().c_str(),
                          [number] { return ::syscall(number, -1L, -1L, -1L, -1L, -1L, -1L); });
    }
    // Standard output is set up before the filter.
    std::printf("probe\n");
    std::fflush(stdout);

    // Threads that run before the filter is put on, as the helper's do: one
    // idle, one that makes the tries when told.
    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    bool over = false;
    std::vector<std::pair<const char *, const char *>> results;
    bool idleReady = false;
    std::thread idle([&] {
        const bool filtered = threadFiltered && allowEverything();
        std::unique_lock<std::mutex> lock(mutex);
        idleReady = true;
        if (threadFiltered && !filtered)
            std::printf("the thread's own filter was refused\n");
        wake.notify_all();
        wake.wait(lock, [&] { return over; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return idleReady; });
    }
    // Tried only under the helper's filter: nothing of the sweep runs
    // unfiltered.
    std::size_t tried = list.size();
    std::thread other([&] {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return go; });
        for (std::size_t i = 0; i < tried; ++i)
            results.emplace_back(list[i].first, outcome(list[i].second()));
        go = false;
        wake.notify_all();
    });

    // The harmful calls traced on every thread before the helper's filter
    // is put over them (not where a thread has a filter of its own).
    const bool traced = !threadFiltered && traceHarmfulCalls();
    if (!threadFiltered && !traced)
        std::printf("the trace filter was refused\n");
    const QString refused = confineScriptHelper(fds.socket, fds.figures);
    if (!refused.isEmpty())
        std::printf("refused %s\n", qPrintable(refused));
    if (!refused.isEmpty() || !traced)
        tried = list.size() - sweptNames.size();
    for (std::size_t i = 0; i < tried; ++i)
        std::printf("main %s %s\n", list[i].first, outcome(list[i].second()));
    {
        std::unique_lock<std::mutex> lock(mutex);
        go = true;
        wake.notify_all();
        wake.wait(lock, [&] { return !go; });
        over = true;
        wake.notify_all();
    }
    other.join();
    idle.join();
    for (const auto &r : results)
        std::printf("other %s %s\n", r.first, r.second);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

// A filter that refuses the seccomp call with EPERM and nothing else.
bool refuseFilters()
{
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    const bool loaded = filter
        && ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0) == 0
        && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

int underFilter(char **program, bool refusing)
{
    if (!(refusing ? refuseFilters() : allowEverything())) {
        std::fprintf(stderr, "scripthostprobe: the filter was refused\n");
        return 2;
    }
    ::execvp(program[0], program);
    std::fprintf(stderr, "scripthostprobe: %s: %s\n", program[0], std::strerror(errno));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "confine") == 0)
        return confine(false);
    if (argc == 2 && std::strcmp(argv[1], "confine-refused") == 0)
        return confine(true);
    if (argc > 2 && std::strcmp(argv[1], "under-filter") == 0)
        return underFilter(argv + 2, false);
    if (argc > 2 && std::strcmp(argv[1], "under-refusal") == 0)
        return underFilter(argv + 2, true);
    std::fprintf(stderr,
                 "usage: scripthostprobe confine | confine-refused"
                 " | under-filter program [arguments] | under-refusal program [arguments]\n");
    return 2;
}
