#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/stat.h>
#include <vector>

// Removes a folder tree that this program made and marked, through handles
// rather than paths: the folder is opened once, relative to its parent's
// handle and without following a link at its name, its marker is read
// through that handle, and every entry under it is reached from the handle
// of the folder holding it, links never followed. Another user who can
// write beside the folder may rename it away and put a link or a folder of
// theirs at its name once the removal began: nothing is ever looked up by
// that name again, so nothing outside the folder goes.
//
// The whole tree is listed and checked before the first entry goes, and
// only what was listed is removed, each entry only while it is still the
// one listed. What appears in the folder afterwards stays, with the
// folders that hold it and the marker, so that the folder is still known
// as a marked one. Nothing on another file system (a mount inside the
// folder, also a bind mount of the same device) is entered or removed: it
// stays, with the folders holding it, and the log says so.
namespace HandleRemoval {

// Which folder a handle or a name stands for.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool known() const { return device != 0 || inode != 0; }
    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode;
    }
    static Identity of(const struct stat &status) { return { status.st_dev, status.st_ino }; }
};

// The folder to remove.
struct Folder
{
    QString path;
    // The marker at its top: a plain file of that name holding exactly
    // that text. It goes last.
    QString marker;
    QByteArray markerText;
    // When known, the folder the handle must be (for example the folder
    // that a swap moved to this name); another one at the name is left.
    Identity identity;
};

// One entry under the folder as listed, for the check.
struct Entry
{
    // From the folder, "/" first: "/items/item1.html"; the names' bytes as
    // the file system has them.
    QByteArray relative;
    struct stat status; // the entry's own, not a link's target
    QByteArray linkText; // what a symbolic link holds
};

enum class Result {
    Removed, // the folder is gone
    NotMarked, // nothing at the name, a link, no marker, not the folder expected
    Refused, // the check refused an entry; nothing was removed
    Left, // entries put in (or replaced) while it was removed stay
    Failed, // an entry could not be listed or removed
    Stopped, // stopping() answered true between two entries
};

struct Calls
{
    // Asked for every entry but the marker before anything goes; one false
    // keeps the whole folder. Empty: every entry may go.
    std::function<bool(const Entry &)> mayGo;
    // Called before each entry goes, with the number removed so far; the
    // marker is the last entry.
    std::function<void(int removed)> beforeEach;
    // Asked before each entry; true ends the removal there.
    std::function<bool()> stopping;
};

Result remove(const Folder &folder, const Calls &calls);

// The names in the folder held by fd as the file system has them (no "."
// or ".."), read through a description of their own so that the handle is
// left as it was; false when the folder could not be read.
bool readNames(int fd, std::vector<QByteArray> *names);

} // namespace HandleRemoval
