#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class KN;

// Program start-up, from the process environment to the event loop. main()
// is a thin caller of these, so that tests drive each step.
namespace Startup {

// The relaunch marker: a program started with it does not relaunch itself.
inline QString relaunchMarker()
{
    return QStringLiteral("--not_open_again=1");
}

// Sets QT_AUTO_SCREEN_SCALE_FACTOR, silences Qt's SSL warnings and ignores
// SIGXFSZ, so that a write over a file-size limit fails instead. Rules the
// user gave in QT_LOGGING_RULES are kept after the program's own, so the
// debug categories can still be switched on. Call before any Qt object.
void prepareEnvironment();

// The web engine refuses to start as root with its sandbox on, and takes the
// whole program with it. Started as root (isRoot) without
// QTWEBENGINE_DISABLE_SANDBOX, the program runs its web pages without the
// sandbox: the variable is set and a warning saying so goes to stderr. True
// when it did that. prepareEnvironment calls it with the effective user.
bool switchOffWebSandboxForRoot(bool isRoot);
// The warning written by switchOffWebSandboxForRoot.
QString rootSandboxWarning();

// The arguments with the start file taken out: a first argument (after the
// program path) that ends in ".skn", exactly in that case, becomes the start
// file and leaves the list; every other argument stays in order. A relative
// start file is made absolute against the current folder.
struct Arguments
{
    QString startFile;
    QStringList arguments;
};
Arguments takeStartFile(const QStringList &arguments);

// True when the settings file "sknset.cfg" exists in the folder.
bool isKnsettingsFileExist(const QString &folder);

// Whether a run that ended in full screen (saved width -7) asks for a
// relaunch: only when the marker is not among the arguments.
bool needsRelaunch(int savedWindowWidth, const QStringList &arguments);

// The arguments of the relaunched program: the start file first (so that it
// opens it) and the marker.
QStringList relaunchArguments(const QString &startFile);

// Starts the program anew with the given arguments; true when it started.
using RelaunchHook = std::function<bool(const QStringList &arguments)>;

// Loads the settings once and relaunches through the hook when the last run
// ended in full screen and the marker is absent. True when the hook started
// a new instance (this one then ends).
bool relaunchIfFullScreen(const QStringList &arguments, const QString &startFile,
                          const RelaunchHook &hook);

struct Options
{
    QString startFile;
    RelaunchHook relaunch;
    // Called with the main window once it is shown, before the event loop.
    std::function<void(KN *)> shown;
};

// Steps after the application object exists: the file-open filter, the
// relaunch check, the first-run agreement (before anything is written), the
// main window, early documents and the event loop. Returns the exit code; a
// rejected agreement returns 0 with nothing written and no window built.
int run(const Options &options);

} // namespace Startup
