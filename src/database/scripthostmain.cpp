// knscripthost: runs the scripts of one ScriptHost of the program (see
// scripthost.h). Started by the program with the socket as descriptor 3 and
// the shared page as descriptor 4; ends with the program.

#include "scripthostsandbox.h"
#include "scripthostserver.h"
#include "scriptwatchdog.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <poll.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    qint64 parent = 0;
    qint64 memory = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--parent") == 0)
            parent = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--memory") == 0)
            memory = std::strtoll(argv[i + 1], nullptr, 10);
    }
    if (parent <= 0 || ::getppid() != pid_t(parent))
        return 2;
    // A crash here is an expected end of a script's run, not worth a core.
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Nothing of the program's but the socket and the page.
    ::close(0);
    ::close_range(5, ~0u, 0);

    void *page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, 4, 0);
    if (page == MAP_FAILED)
        return 3;
    ::close(4);

    // Ends with the program, also when it is killed, and when it drops this
    // helper: its end of the socket closes, whatever a script is doing here.
    // (A parent-death signal would follow the thread that started the
    // helper, which ends at once.)
    std::thread([] {
        pollfd hangUp { 3, POLLRDHUP, 0 };
        while (::poll(&hangUp, 1, -1) < 0 && errno == EINTR) { }
        ::_exit(0);
    }).detach();

    QCoreApplication app(argc, argv);
    // Dates read in the user's zone, which the filter hides from the engine.
    pinSystemTimeZone();
    ScriptHostServer server(3, static_cast<ScriptHostProtocol::Shared *>(page), memory);
    // From here on a script, or a flaw of the engine it reaches, can use
    // only what running scripts needs, on every thread.
    return server.serve(confineScriptHelper(3, ScriptWatchdog::memoryFiguresDescriptor()));
}
