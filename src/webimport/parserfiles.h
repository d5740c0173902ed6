#pragma once

#include <QString>

// The local parser folder under the per-user data folder.
namespace ParserFiles {

// First start of a user (or after the local parser was removed): copies the
// files of the resource parser folder into the local add-on folder when the
// local parser file is missing. Each file is copied and checked; a file that
// fails is logged and left out, and the program runs on without a local
// parser. False when a file could not be copied.
bool copyResourceParsers(const QString &resourceParserFolder, const QString &localDataPath);

} // namespace ParserFiles
