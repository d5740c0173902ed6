#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>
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

// Renames from to to (a file or a folder) where nothing lies yet, and makes
// the change durable in both folders. False when something lies at to or
// the rename failed. Where the file system cannot rename without replacing
// (see renameWithoutReplacing), a folder, and a file where it cannot link
// either, is renamed after a look that nothing lies at to: only what is
// made at to in between could be replaced (of folders, an empty one).
bool move(const QString &from, const QString &to);

// Gives the file from the name to where nothing lies yet, in one step
// (renameat2 with RENAME_NOREPLACE); where the file system cannot, by a hard
// link and the removal of from. False, with errno set and nothing at to
// touched, when something lies at to or neither way is open (EEXIST, or the
// link's error on a file system without hard links): a file system that
// offers neither is refused rather than risk replacing a file. Not durable
// by itself: sync the folder afterwards.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to);

// Makes finished renames and removals in folder survive a power cut.
void syncFolder(const QString &folder);

// Writes everything of the file system holding path that is still only in
// memory, so that copies made there are whole on disk before a later step
// relies on them.
void syncFileSystemOf(const QString &path);

// A file for writeNewFiles: its path, where nothing lies yet, and its bytes;
// written tells afterwards whether it is whole on disk under that name. A
// file already at the path stays as it is and the new one is not written.
struct NewFile
{
    QString path;
    QByteArray bytes;
    bool written = false;
};

// Writes new files together, each durable under its name when the call
// returns: each goes to a hidden sibling first and is sent to the disk at
// once; then all are synced, given their paths (renameWithoutReplacing),
// and their folders synced once. The waits of the disk are shared by the
// lot rather than paid per file. A file that could not be written whole
// leaves nothing behind. Works on several threads; files must not share a
// path. The hidden sibling is named with the purpose "new-" and the process
// id (siblingWorkPath): one that a killed process left behind is found by
// newFileLeftBy.
void writeNewFiles(std::vector<NewFile> &files);

// The hidden sibling a new copy of path is built in (or the old one kept
// in) while it is being replaced: "." + file name + "." + purpose. No base
// name starts with ".", so it never passes for a database or a backup.
QString siblingWorkPath(const QString &path, const QString &purpose);

// The id of the process whose writeNewFiles made the hidden sibling named
// name (a bare file name, "." + file name + ".new-" + the id in decimal)
// for the file named target; 0 when name is not such a sibling.
pid_t newFileLeftBy(const char *name, QByteArray *target);

// Whether the process pid runs on this machine (as this user or another).
bool processRuns(pid_t pid);

// The calls through which the steps above reach the disk. The default makes
// the system calls; a test installs its own to see the order of the syncs
// and renames, or to play a disk that fails them or a file system without
// some of them. Each returns what the system call does, with errno set.
class DiskCalls
{
public:
    virtual ~DiskCalls();
    virtual int fdatasync(int fd);
    // fsync of a folder.
    virtual int fsync(int fd);
    virtual int syncfs(int fd);
    // renameat2 in the current folder with RENAME_NOREPLACE.
    virtual int renameNoReplace(const char *from, const char *to);
    virtual int rename(const char *from, const char *to);
    virtual int link(const char *from, const char *to);
};

// Installs the calls of every file step of the process (nullptr: the
// system's) and returns the previous ones. Not while a file step runs.
DiskCalls *setDiskCalls(DiskCalls *calls);

} // namespace SafeFile
