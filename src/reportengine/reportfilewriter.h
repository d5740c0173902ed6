#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a report file (".knr") so that its path holds a whole file at every
// instant: the bytes go to path + ".000" first, are synced to the disk, and
// then replace the file at path in one rename.
namespace ReportFileWriter {

// beforeReplace, when set, runs after the new file was written beside the
// old one and before it takes the path; false stops the write there. With
// replaceExisting false a file already at path is left alone and the write
// fails. False on any failure; the temporary file is then gone.
bool write(const QString &path, const QByteArray &bytes, bool replaceExisting = true,
           const std::function<bool(const QString &tempPath)> &beforeReplace = {});

} // namespace ReportFileWriter
