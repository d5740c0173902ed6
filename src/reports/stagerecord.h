#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QMutex;

// The record of the exports in progress that StagedFolder keeps: a small
// file with one entry per stage, { pid, target, stage }. The file names the
// form it is written in and holds each folder's bytes percent-encoded, so
// any name the file system allows (a line end or a tab too) is kept as it
// is; a record of the earlier form, one tab-separated line per stage in
// UTF-8, is still read.
namespace StageRecord {

// Held (by this process's threads) only to read and write the record,
// never while files are removed.
QMutex &lock();
// The entries of record; none when there is none, or when what is at its
// name is no file of its own.
QList<QStringList> read(const QString &record);
// Writes the entries to record (none: the record goes); a link at its name
// is not followed.
void write(const QString &record, const QList<QStringList> &entries);

} // namespace StageRecord
