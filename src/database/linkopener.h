#pragma once

#include <QString>

class QUrl;
class UserPrompts;

// The one rule for links that an embedded page, the item preview or a
// clicked thumbnail hands to the desktop's opener:
// - http, https and ftp addresses with a host and mailto addresses open;
// - a local file (a file: URL, or a "custom-files:" reference into the
//   database's attached files) opens when it is an existing regular file
//   inside the database's own folder (its image folder, which holds
//   "custom-files/"), links followed;
// - an existing file elsewhere opens only after the user confirms its path
//   through the prompt interface (declined when there is none);
// - anything else (javascript:, data:, qrc:, unknown schemes, missing files)
//   never opens.
namespace LinkOpener {

enum class Decision {
    Open, // hand it to the desktop's opener
    Ask, // a local file outside the database's folder: ask first
    Refuse, // never open
};

// The decision for url; ownFolder is the database's image folder (may be
// empty: then every local file is asked about). localFile, when given,
// receives the file's path for the two file outcomes.
Decision decide(const QUrl &url, const QString &ownFolder, QString *localFile = nullptr);

// The path of an existing regular file that lies inside folder once links
// are resolved; empty otherwise.
QString fileInside(const QString &path, const QString &folder);

// Applies decide: opens with QDesktopServices::openUrl, asks through prompts
// first when the decision says so. True when the link was handed on.
bool openLink(const QUrl &url, const QString &ownFolder, UserPrompts *prompts);

} // namespace LinkOpener
