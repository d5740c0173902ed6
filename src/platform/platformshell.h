#pragma once

#include <QStringList>

// The few calls the program makes into the desktop it runs on.
namespace PlatformShell {

// Starts a new instance of the running executable, detached, with the given
// arguments passed as a list: no shell sees them, so no argument can run a
// command. Other instances are left alone. True when the process started.
bool relaunchProgram(const QStringList &arguments);

// Marks the window with the given native handle as able to go full screen.
// Window managers here offer that to every top-level window, so there is
// nothing to do.
void setFullScreenIcon(void *nativeHandle);

} // namespace PlatformShell
