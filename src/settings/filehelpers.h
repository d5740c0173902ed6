#pragma once

#include <QString>

// Small file, folder and path helpers used across the program. Unless a
// function says otherwise, failures (missing folders, unreadable files, failed
// copies or removals) are passed over silently. GUI thread only.

// A folder chosen in a folder dialog: unchanged when it exists, otherwise with
// a trailing "untitled/" (or else "untitled") cut off.
QString duCheckDir(const QString &path);

// The program's private temporary folder (per user, mode 0700), without a
// trailing "/". Computed on the first call and kept for the run.
QString getTmpPath();

// Removes every file and symbolic link directly inside the folder. Sub-folders
// stay with their contents; links are removed themselves, never followed.
void clearFolder(const QString &folder);
void clearTmpFolder(const QString &folder);

// Empties the temporary folder of files, or creates it when missing.
void clearTmpFolder();

// Always a null string; the documents folder in use is
// CAppSettings::getDefaultDocFolder.
QString getDefaultDocFolder(const QString &unused);

// Free and total bytes of the volume that holds the folder. False (outputs
// unchanged) when the folder does not exist.
bool getFreeTotalSpace(const QString &folder, double &freeSpace, double &totalSpace);

// getFreeTotalSpace for the temporary folder.
bool getFreeTmpTotalSpace(double &freeSpace, double &totalSpace);

// Developer aid: appends the text (Latin-1, no line end) to "deb.txt" in the
// current working folder.
void debug_out(const QString &text);
void debug_out(const char *text);

// Copies the files of source into target, then each sub-folder recursively.
// The target folder is created when missing (its parent must exist). Without
// overwrite, existing target files are kept. Hidden files are skipped, and a
// folder already being copied (a link loop, or the target inside the source)
// is not entered again.
void copyFolder(const QString &source, const QString &target, bool overwrite);

// The file's bytes up to the first zero byte, as UTF-8; empty when unreadable.
QString readStringFromFIle(const QString &path);

// Writes the text as UTF-8 (up to any zero character) through a temporary file
// that replaces the old one, so a failed write keeps the old file. False when
// the file exists and overwrite is false, or when the write fails.
bool saveStringToFile(const QString &text, const QString &path, bool overwrite);

// Diagnostic hooks of the report and parser code; they do nothing.
void debug(const QString &text);
void debug(int number);

// The program version as 0xMMmmpp (major, minor, patch).
int getKNVER();

// The login name: USER, or USERNAME when USER is empty; null when neither is set.
QString getUserName();

// The run-time resource folder ("kndata"), with a trailing "/".
QString getKnDataPath();

// The path of the program's executable, used to relaunch it.
QString getApplicationPath();
