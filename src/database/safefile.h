#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// File steps that keep a path holding a whole file at every instant: a second
// name for a file that stays where it is, and a replacement by one rename.
namespace SafeFile {

// Gives the file at path the second name secondName (a hard link, or a copy
// where the file system refuses links), replacing what secondName held.
// The file at path is not touched. False when neither worked.
bool keepSecondName(const QString &path, const QString &secondName);

// Renames from over to in one step (the old file at to, if any, is replaced
// atomically) and makes the change durable. False when the rename failed.
bool replace(const QString &from, const QString &to);

// Renames from to to (a file or a folder; to must not exist) and makes the
// change durable in both folders. False when the rename failed.
bool move(const QString &from, const QString &to);

// Makes finished renames and removals in folder survive a power cut.
void syncFolder(const QString &folder);

// Writes everything of the file system holding path that is still only in
// memory, so that copies made there are whole on disk before a later step
// relies on them.
void syncFileSystemOf(const QString &path);

// A file for writeNewFiles: its path, where nothing lies yet, and its bytes;
// written tells afterwards whether it is whole on disk under that name.
struct NewFile
{
    QString path;
    QByteArray bytes;
    bool written = false;
};

// Writes new files together, each durable under its name when the call
// returns: each goes to a hidden sibling first and is sent to the disk at
// once; then all are synced, renamed to their paths, and their folders
// synced once. The waits of the disk are shared by the lot rather than paid
// per file. A file that could not be written whole leaves nothing behind.
// Works on several threads; files must not share a path.
void writeNewFiles(std::vector<NewFile> &files);

// The hidden sibling a new copy of path is built in (or the old one kept
// in) while it is being replaced: "." + file name + "." + purpose. No base
// name starts with ".", so it never passes for a database or a backup.
QString siblingWorkPath(const QString &path, const QString &purpose);

} // namespace SafeFile
