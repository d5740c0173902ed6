// scripthostprobe: tries the script helper's system-call filter for
// tst_scripthost, in a process of its own (the test has threads, and is
// never forked).
//
// scripthostprobe confine
//   Starts two threads, confines itself as the helper does, and tries calls
//   on the main thread and on one of the threads started before. Prints
//   "refused <why>" when the filter was refused, then a line
//   "<thread> <call> <result>" per try, the result "ok" or the errno's name,
//   and "done" at the end.
// scripthostprobe confine-refused
//   The same, with the idle thread under a filter of its own, which the
//   helper's filter cannot be put over for every thread: the filter is
//   refused.
// scripthostprobe under-filter program arguments...
//   Runs program under a filter of its own that refuses nothing (as a
//   container's default profile would have it): what it starts inherits it.

#include "scripthostsandbox.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <seccomp.h>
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
};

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
    if (fds.figures < 0 || fds.file < 0)
        return 2;
    const auto list = tries(fds);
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
    std::thread other([&] {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return go; });
        for (const auto &t : list)
            results.emplace_back(t.first, outcome(t.second()));
        go = false;
        wake.notify_all();
    });

    const QString refused = confineScriptHelper(fds.socket, fds.figures);
    if (!refused.isEmpty())
        std::printf("refused %s\n", qPrintable(refused));
    for (const auto &t : list)
        std::printf("main %s %s\n", t.first, outcome(t.second()));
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

int underFilter(char **program)
{
    if (!allowEverything()) {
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
        return underFilter(argv + 2);
    std::fprintf(
        stderr,
        "usage: scripthostprobe confine | confine-refused | under-filter program [arguments]\n");
    return 2;
}
