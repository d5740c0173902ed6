/*
 * Wraps the process and file operations the program asks of the operating system. These are
 * relaunching itself, starting or briefly running other programs, moving a downloaded update image
 * into the download folder, and checking whether an executable is running by scanning /proc.
 * Programs are started through QProcess with argument lists, with no shell in between. Folder
 * locations come from KnPaths.
 */
#include "platformshell.h"

#include "knpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace PlatformShell {

bool relaunchProgram(const QStringList &arguments)
{
    // An empty path, which happens when there is no application object, makes the relaunch fail
    // rather than start nothing.
    const QString program = KnPaths::applicationFilePath();
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

void setFullScreenIcon(void *) { }

namespace {

QString freeDownloadName(const QString &folder, const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    // Only the last suffix counts. So "kn-update.tar.gz" splits into "kn-update.tar" and ".gz",
    // and when the name is taken the next candidate is "kn-update.tar (2).gz".
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = folder + QLatin1Char('/') + fileName;
    // exists() follows links and reports false for a broken one, so isSymLink is checked too; a
    // dangling link is treated as a taken name and never written through.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + QLatin1Char('/') + base + QStringLiteral(" (%1)").arg(n) + suffix;
    return candidate;
}

QString canonicalExecutable(const QString &path)
{
    // Links and dot segments are resolved, so two names for one file compare equal; the result is
    // empty when the file does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

} // namespace

UpdateImageHandOver installUpdateImage(const QString &imagePath, const QString &fileName)
{
    UpdateImageHandOver result;
    // Only the last path component of fileName is kept, so folders in it cannot place the file
    // elsewhere; names starting with "." are refused.
    const QString plainName = QFileInfo(fileName).fileName();
    if (plainName.isEmpty() || plainName.startsWith(QLatin1Char('.')))
        return result;
    const QString folder = KnPaths::downloadFolder();
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(folder))
        return result;
    const QString target = freeDownloadName(folder, plainName);
    // A rename within one file system; QFile copies and removes otherwise.
    if (!QFile::rename(imagePath, target))
        return result;
    // Owner read and write, group and others read only: mode 0644.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    result.location = target;
    return result;
}

bool isExecutableRunning(const QString &path)
{
    const QString wanted = canonicalExecutable(path);
    if (wanted.isEmpty())
        return false;
    // Only numeric entries of /proc are processes; the toInt check below skips the others.
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        bool isPid = false;
        processes.fileName().toInt(&isPid);
        if (!isPid)
            continue;
        // A process's exe entry links to its running binary, so comparing canonical paths matches
        // the executable under any name.
        if (QFileInfo(folder + QStringLiteral("/exe")).canonicalFilePath() == wanted)
            return true;
        QFile commandLine(folder + QStringLiteral("/cmdline"));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        // cmdline holds the arguments separated by NUL bytes, and at most 64 KiB of it is read.
        // Element 1 is the first argument after the program, the script path when an interpreter
        // runs a script.
        const QList<QByteArray> arguments = commandLine.read(64 * 1024).split('\0');
        if (arguments.size() > 1 && !arguments.at(1).isEmpty()
            && canonicalExecutable(QFile::decodeName(arguments.at(1))) == wanted)
            return true;
    }
    return false;
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

bool runBriefly(const QString &program, const QStringList &arguments, int startWaitMs,
                int finishWaitMs)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // ForwardedChannels sends the child's output to this process's own stdout and stderr instead
    // of buffering it.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(startWaitMs))
        return false;
    // On a timeout the process is killed and given up to one more second to end; the result is
    // still true because it started.
    if (!process.waitForFinished(finishWaitMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return true;
}

} // namespace PlatformShell
