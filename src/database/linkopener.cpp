/*
 * Decides whether a link may be opened, and opens it. decide sorts a URL into Open, Ask or Refuse.
 * Web and mail addresses are judged by HtmlText::safeLinkTarget. File and custom-files addresses
 * are turned into a local path, which must be an existing file; fileInside then tells whether that
 * path lies in the database's folder. openLink acts on the decision, prompting the user first for
 * Ask and opening local files by their path.
 */
#include "linkopener.h"

#include "databaselog.h"
#include "htmltext.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace LinkOpener {

QString fileInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return QString();
    const QFileInfo file(path);
    if (!file.isFile())
        return QString();
    // Canonical paths resolve links and "..", so a link inside the folder that points elsewhere
    // counts as outside. Either path is empty when the file or folder does not exist.
    const QString target = file.canonicalFilePath();
    QString root = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty() || root.isEmpty())
        return QString();
    // The trailing slash keeps a sibling folder such as "/data2" from passing as inside "/data".
    root += QLatin1Char('/');
    return target.startsWith(root) ? path : QString();
}

Decision decide(const QUrl &url, const QString &ownFolder, QString *localFile)
{
    if (!url.isValid() || url.isRelative())
        return Decision::Refuse;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto")) {
        return HtmlText::safeLinkTarget(url.toString(QUrl::FullyEncoded)).isEmpty()
            ? Decision::Refuse
            : Decision::Open;
    }
    QString path;
    if (scheme == QLatin1String("file")) {
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            return Decision::Refuse; // a file on another machine
        // The path alone: toLocalFile puts "localhost" in front of it. The
        // editor links a dropped file as "file:///" + its absolute path,
        // "//home/a.pdf" here, which QUrl::fromLocalFile would take for a
        // machine named "home".
        path = url.path(QUrl::FullyDecoded);
        while (path.startsWith(QLatin1String("//")))
            path.remove(0, 1);
    } else if (scheme == QLatin1String("custom-files")) {
        const QString name = url.path(QUrl::FullyDecoded);
        // ".." is refused only as a whole path segment, which keeps the name from climbing out of
        // custom-files. Without a folder there is nothing to resolve the name against.
        if (ownFolder.isEmpty() || name.split(QLatin1Char('/')).contains(QLatin1String("..")))
            return Decision::Refuse;
        path = QDir::cleanPath(ownFolder + QLatin1String("/custom-files/") + name);
    } else {
        return Decision::Refuse;
    }
    if (!QFileInfo(path).isFile())
        return Decision::Refuse;
    if (localFile)
        *localFile = path;
    // With an empty ownFolder, fileInside is always empty, so every existing local file becomes
    // Ask.
    return fileInside(path, ownFolder).isEmpty() ? Decision::Ask : Decision::Open;
}

bool openLink(const QUrl &url, const QString &ownFolder, UserPrompts *prompts)
{
    QString path;
    switch (decide(url, ownFolder, &path)) {
    case Decision::Refuse:
        qCDebug(lcDatabase) << "link refused, scheme" << url.scheme();
        return false;
    case Decision::Ask:
        if (!prompts
            || !prompts->confirm(StaticTranslate::t(QStringLiteral("Question")),
                                 StaticTranslate::t(QStringLiteral("Open this file?"))
                                     + QLatin1Char('\n') + QDir::toNativeSeparators(path)))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    case Decision::Open:
        break;
    }
    // Local files are opened by their resolved path, not by the URL as given; this path is only
    // set for file and custom-files links.
    if (!path.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return QDesktopServices::openUrl(url);
}

} // namespace LinkOpener
