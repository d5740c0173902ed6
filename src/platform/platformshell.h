#pragma once

#include <QString>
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

// Where a downloaded update image went.
struct UpdateImageHandOver
{
    // True only when the new version was installed (the program should then
    // close); no installer for disk images exists here, so it stays false.
    bool installed = false;
    // The file the image is now, in the user's download folder; empty when
    // it could not be moved there (the image is then left where it was).
    QString location;
};

// Hands a downloaded update image over for installation. Nothing is run: the
// image is moved into the user's download folder under fileName (or, when
// that is taken, fileName with " (2)", " (3)" ... before its suffix), for the
// user to install by hand.
UpdateImageHandOver installUpdateImage(const QString &imagePath, const QString &fileName);

// True when a process of this user runs the executable at path: its
// /proc/<pid>/exe is that file, or, for a script, its interpreter runs it
// (the kernel then names the script as the second argument).
bool isExecutableRunning(const QString &path);

// Starts program detached with the arguments as a list; no shell sees them.
bool startDetached(const QString &program, const QStringList &arguments);

// Starts program with the arguments as a list, waits up to startWaitMs for it
// to start and up to finishWaitMs for it to finish, then ends it when it is
// still running. True when it started.
bool runBriefly(const QString &program, const QStringList &arguments, int startWaitMs,
                int finishWaitMs);

} // namespace PlatformShell
