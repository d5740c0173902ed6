#pragma once

#include <QString>
#include <QStringList>

// Path rules of database files, their image folders and backup folders.
// Pure text work except where a function says it looks at the disk.
namespace DbFolderPaths {

// The base name of a database file: its file name up to the first ".".
// "/x/coins.2019.skn" gives "coins".
QString baseName(const QString &dbPath);

// The image folder of a database file: the file's absolute folder + "/" +
// base name, without a trailing "/".
QString imageFolderOf(const QString &dbPath);

// The local add-on folder under the per-user data folder (parsers, preview
// layouts, thumbnail caches), without a trailing "/": localDataPath +
// "/TavrinKN".
QString localAddOnFolder(const QString &localDataPath);
// The local parser file in that folder: localAddOnFolder + "/parser.prs".
QString localParserFile(const QString &localDataPath);
// The parser file's name, "parser.prs".
QString parserFileName();

// The folder of the preview layout style files under the per-user data
// folder, ending with "/".
QString previewLayoutFolder(const QString &localDataPath);
// The style files ("*.html") of that folder, by name without regard to case.
// Reads the disk.
QStringList previewLayoutFiles(const QString &localDataPath);

// Backslashes become "/" and runs of "/" collapse to one.
QString normalizedSeparators(QString path);

// A name from a file or from outside reduced to a plain file name: its
// last path element ("/" and "\\" both separate), without leading dots.
QString plainFileName(const QString &name);

// The path without trailing "/" (the root "/" stays).
QString withoutTrailingSlash(QString path);

// Whether path is folder itself or lies inside it, by text after cleaning
// both ("." and ".." resolved, no trailing "/").
bool isSameOrInside(const QString &path, const QString &folder, Qt::CaseSensitivity cs);

// The absolute path with symbolic links resolved as far as the path exists;
// the missing rest is appended as written. Reads the disk.
QString resolvedPath(const QString &path);

// Whether one of the two folders is the other or lies inside it once links
// are resolved, so that emptying one would touch the other. Reads the disk.
bool foldersOverlap(const QString &a, const QString &b);

// Whether a name from outside may be used as one part of a path (or of an
// address) as it is: not empty, not starting with "." (so not "." or ".."),
// no "/" or "\\", no control characters (NUL, line breaks, DEL).
bool isPlainFileName(const QString &name);

// The stamp of a manual backup: seconds since 1970-01-01 UTC in lower-case
// hexadecimal without leading zeros.
QString backupStamp(qint64 secondsSinceEpoch);

// The name a backup of a database is restored under: the base name with a
// trailing "_" + stamp of a manual backup taken away. Only a suffix of at
// least eight hexadecimal digits counts as a stamp, so "my_coins" stays.
QString restoreName(const QString &backupBaseName);

} // namespace DbFolderPaths
