#include "platformshell.h"

#include "knpaths.h"

#include <QProcess>

namespace PlatformShell {

bool relaunchProgram(const QStringList &arguments)
{
    const QString program = KnPaths::applicationFilePath();
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

void setFullScreenIcon(void *) { }

} // namespace PlatformShell
