#include "reportfilewriter.h"

#include "reportenginelog.h"
#include "safefile.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace ReportFileWriter {

bool write(const QString &path, const QByteArray &bytes, bool replaceExisting,
           const std::function<bool(const QString &)> &beforeReplace)
{
    if (path.isEmpty() || bytes.isEmpty())
        return false;
    const QFileInfo target(path);
    if (!replaceExisting && (target.exists() || target.isSymLink()))
        return false;
    const QString temp = path + QStringLiteral(".000");
    // A file or a link left at the temporary name is never written through:
    // a link would carry the new report into whatever file it names.
    const QFileInfo stale(temp);
    if (stale.isSymLink() || stale.isFile())
        QFile::remove(temp);
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The new file is on the disk before it takes the report's name, so a
    // power cut after the rename cannot leave a short file at the path.
    bool ok = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError && QFileInfo(temp).size() == bytes.size();
    if (ok && beforeReplace)
        ok = beforeReplace(temp);
    if (ok && !replaceExisting && QFileInfo(path).exists())
        ok = false;
    // One step: the path holds the old report or the new one, never less.
    if (ok)
        ok = SafeFile::replace(temp, path);
    if (!ok) {
        qCWarning(lcReportEngine) << "report not saved:" << QFileInfo(path).fileName();
        QFile::remove(temp);
    }
    return ok;
}

} // namespace ReportFileWriter
