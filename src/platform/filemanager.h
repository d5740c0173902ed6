#pragma once

#include <QString>

// Showing files to the user in the desktop's file manager.
namespace FileManager {

// Opens the folder in the file manager. The path is handed to the desktop as
// a file URL, never through a shell or a command line, so no character of it
// can run anything. False when the folder does not exist or nothing could
// open it.
bool revealFolder(const QString &folder);

} // namespace FileManager
