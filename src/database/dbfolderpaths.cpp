/*
 * Builds the program's paths by concatenating strings and cleans names from outside: normalising
 * separators, stripping trailing slashes, checking containment after QDir::cleanPath, and undoing
 * backupStamp's underscore suffix. Only resolvedPath, foldersOverlap and previewLayoutFiles touch
 * the disk.
 */
#include "dbfolderpaths.h"

#include <QDir>
#include <QFileInfo>

namespace DbFolderPaths {

QString localAddOnFolder(const QString &localDataPath)
{
    return localDataPath + QLatin1String("/TavrinKN");
}

QString parserFileName()
{
    return QStringLiteral("parser.prs");
}

QString localParserFile(const QString &localDataPath)
{
    return localAddOnFolder(localDataPath) + QLatin1Char('/') + parserFileName();
}

QString previewLayoutFolder(const QString &localDataPath)
{
    return localAddOnFolder(localDataPath) + QLatin1String("/templatePreview3.skn/");
}

QStringList previewLayoutFiles(const QString &localDataPath)
{
    return QDir(previewLayoutFolder(localDataPath))
        .entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString baseName(const QString &dbPath)
{
    // section(.., 0, 0) keeps the text before the first dot, so a file name starting with "."
    // yields an empty base name.
    return QFileInfo(dbPath).fileName().section(QLatin1Char('.'), 0, 0);
}

QString imageFolderOf(const QString &dbPath)
{
    return QFileInfo(dbPath).absolutePath() + QLatin1Char('/') + baseName(dbPath);
}

QString normalizedSeparators(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One pass turns "////" into "//" only, hence the loop runs until no pair is left.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

QString plainFileName(const QString &name)
{
    QString plain = normalizedSeparators(name).section(QLatin1Char('/'), -1);
    while (plain.startsWith(QLatin1Char('.')))
        plain.remove(0, 1);
    return plain;
}

QString withoutTrailingSlash(QString path)
{
    // The size() > 1 test keeps a lone "/" as the root.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isSameOrInside(const QString &path, const QString &folder, Qt::CaseSensitivity cs)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString child = QDir::cleanPath(path);
    const QString parent = QDir::cleanPath(folder);
    if (child.compare(parent, cs) == 0)
        return true;
    // The slash after the folder stops "/a/bc" from counting as inside "/a/b".
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    return child.startsWith(prefix, cs);
}

QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Walk up to the deepest part that exists; canonicalFilePath is empty
    // for anything missing.
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            break;
        // For "/x/new/f" where only "/x" exists, rest gathers "/new/f" and existing shrinks to
        // "/x"; rest is then appended to the canonical path of "/x".
        rest.prepend(existing.mid(cut));
        existing.truncate(cut);
    }
    // Reached when no prefix resolves; the cleaned absolute path is returned with no links
    // resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool foldersOverlap(const QString &a, const QString &b)
{
    const QString ra = resolvedPath(a);
    const QString rb = resolvedPath(b);
    return isSameOrInside(ra, rb, Qt::CaseSensitive) || isSameOrInside(rb, ra, Qt::CaseSensitive);
}

QString backupStamp(qint64 secondsSinceEpoch)
{
    return QString::number(secondsSinceEpoch, 16);
}

QString restoreName(const QString &backupBaseName)
{
    // The last underscore is used, so "my_coins_6a1b2c3d" gives "my_coins".
    const int cut = backupBaseName.lastIndexOf(QLatin1Char('_'));
    if (cut < 0)
        return backupBaseName;
    const QString stamp = backupBaseName.mid(cut + 1);
    // Fewer than eight characters is not taken as a stamp. backupStamp gives at least eight hex
    // digits for any time from 0x10000000 seconds on.
    if (stamp.size() < 8)
        return backupBaseName;
    for (const QChar c : stamp) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (!hex)
            return backupBaseName;
    }
    return backupBaseName.left(cut);
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        // Rejects code units below 0x20 and 0x7f; every other character, including non-ASCII ones,
        // passes.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace DbFolderPaths
