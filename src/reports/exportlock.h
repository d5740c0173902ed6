#pragma once

#include "handleremoval.h"

#include <QString>

// The locks that keep this user's exports apart: each a file of its own
// (mode 0600) in a folder of the user's data folder (mode 0700), named by
// the device and inode of the folder it stands for. No other user can open
// one, so no other user can hold one; a lock held by another user on the
// folders themselves means nothing here. A lock goes with the descriptor
// holding it, and so with its process however that ends.
//
// Both are taken only as such: a link at the folder's name, or a folder
// of another user's or open to others, is set aside (renamed, never
// followed or emptied) and the folder made afresh in its place in one
// step; a lock is opened without following a link or waiting, and
// anything at its name but a plain file of the user's own (a link, a
// folder, a FIFO) is set aside and never waited on. Each is said in the
// log as a warning.
namespace ExportLock {

// What a lock stands for: a folder that exports are made in (a parent),
// or a stage of an export in progress.
enum class Kind { Parent, Stage };

// The folder of the lock files, made when missing or made afresh when it
// is not the user's own of mode 0700; empty when it cannot be made.
QString folder();

// The path of the lock file for the folder of that identity.
QString path(Kind kind, const HandleRemoval::Identity &of);

// A descriptor of the lock file for the folder of that identity, the file
// made when missing; -1 (errno set) when it cannot be opened. The caller
// locks it (flock) and closes it.
int open(Kind kind, const HandleRemoval::Identity &of);

// Holds the lock of the stage of that identity: the descriptor holding it,
// -1 when it could not be taken.
int hold(const HandleRemoval::Identity &stage);
// Lets go of a lock taken by hold() and removes its file.
void release(int fd, const HandleRemoval::Identity &stage);

enum class Held {
    None, // no export of this user's holds the stage or left its lock
    Left, // one held it and ended without letting go (killed)
    Yes, // a live export of this user's holds it
    Unknown, // the lock files cannot be read
};
// Whether an export of this user's holds the stage of that identity,
// asked without taking the lock.
Held held(const HandleRemoval::Identity &stage);

// Removes the lock file of a stage that no export holds.
void reap(const HandleRemoval::Identity &stage);

} // namespace ExportLock
