/*
 * Copies the bundled parser files into the per-user local add-on folder when the local parser file
 * is absent. Each file is read whole, checked against its size and written atomically, and a
 * failure only skips that file.
 */
#include "parserfiles.h"

#include "dbfolderpaths.h"
#include "webimportlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ParserFiles {

bool copyResourceParsers(const QString &resourceParserFolder, const QString &localDataPath)
{
    const QString local = DbFolderPaths::localAddOnFolder(localDataPath);
    // Only the local parser file decides. When it exists, nothing is copied, even if other
    // resource files are missing locally.
    if (QFileInfo::exists(DbFolderPaths::localParserFile(localDataPath)))
        return true;
    const QDir source(resourceParserFolder);
    // A missing or empty resource folder leaves nothing to copy, which counts as success.
    if (!source.exists())
        return true;
    const QStringList names = source.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (names.isEmpty())
        return true;
    if (!QDir().mkpath(local)) {
        qCWarning(lcWebImport) << "cannot create the local add-on folder";
        return false;
    }
    bool ok = true;
    for (const QString &name : names) {
        const QString target = local + QLatin1Char('/') + name;
        // A file already in the local folder is kept, so a local copy is not overwritten.
        if (QFileInfo::exists(target))
            continue;
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) {
            qCWarning(lcWebImport) << "cannot read resource parser file" << name;
            ok = false;
            continue;
        }
        const QByteArray bytes = in.readAll();
        // Comparing the byte count with the file size catches a short read that raised no error.
        if (in.error() != QFileDevice::NoError || bytes.size() != in.size()) {
            qCWarning(lcWebImport) << "resource parser file read short" << name;
            ok = false;
            continue;
        }
        QSaveFile out(target);
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            qCWarning(lcWebImport) << "cannot write local parser file" << name;
            ok = false;
        }
    }
    return ok;
}

} // namespace ParserFiles
