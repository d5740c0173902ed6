#pragma once

#include <QString>

// Maps the folders the program works with onto this machine.
//
// The environment variable KN_HOME, when set, roots the data, documents and
// temporary folders in one place (tests and benchmarks point it at a
// temporary folder so that they never touch the real home folder).
// KN_RESOURCES overrides the resource folder.
//
// Every function returns an absolute path without a trailing "/".
namespace KnPaths {

// The per-user data folder: settings, thumbnail caches, user layouts.
QString dataFolder();

// The user's documents folder; the program keeps its own folder inside it.
QString documentsFolder();

// The user's download folder, where files fetched for the user (an update
// image) are handed over.
QString downloadFolder();

// The run-time resources ("kndata") installed beside the executable.
QString resourceFolder();

// A per-user temporary folder, created with mode 0700 when missing. When a
// folder of that name exists but belongs to someone else, is a symbolic link
// or is open to others, a fresh private folder is made instead.
QString tempFolder();

// Creates the folder path and every missing parent with mode 0700, as the
// base-directory rules ask for the per-user data folder; folders that exist
// keep their mode. True when path is a folder afterwards.
bool makePrivatePath(const QString &path);

// The path of the running executable, used to relaunch the program.
QString applicationFilePath();

} // namespace KnPaths
