// Linked into the tests that run on a display in the AddressSanitizer build.
//
// The X11 platform plugin opens the display through the system's OpenGL
// library, which loads a DRI driver and unloads it again when the display
// closes, before the program exits. Blocks the driver keeps in its own
// globals then look unreferenced to the leak check, which runs at exit, and
// their stacks name no module. Marking the loaded drivers as never unloaded
// keeps their globals in view, so only real leaks are reported, with names.

#include <QCoreApplication>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

int keepIfDriver(struct dl_phdr_info *info, size_t, void *)
{
    const char *path = info->dlpi_name;
    if (path && std::strstr(path, "/dri/") && std::strstr(path, "_dri.so")) {
        // Already loaded: this only raises its count and marks it as staying.
        if (void *handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose(handle);
    }
    return 0;
}

// Runs as the application object goes, before the platform plugin closes the
// display.
void keepDriversLoaded()
{
    ::dl_iterate_phdr(keepIfDriver, nullptr);
}

void registerAtStart()
{
    qAddPostRoutine(keepDriversLoaded);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerAtStart)
