#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

// The rules of the update check and its announcements, apart from any
// network: how the server's reply reads, when a version is newer, when the
// automatic check is due and which announcement pages may open.
namespace UpdateRules {

// The fields of an update reply: the bytes up to the first NUL (or the end)
// as Latin-1 text, split at every ";" with empty fields kept. Field 0 is the
// latest version, field 1 is not read, fields 2 on are announcements.
QStringList replyFields(const QByteArray &body);

// A reply of fewer than two fields is no answer and changes nothing.
bool isAnswer(const QStringList &fields);

// True when the field is a hexadecimal packed version (0xMMmmpp written
// without prefix, 60104 for 6.1.4) that, compared unsigned, is above running.
// Anything that is not hexadecimal is not newer.
bool isNewerVersion(const QString &field, int running);

// The update intervals of the preferences.
enum Interval { Never = 0, Daily = 1, Weekly = 2, Monthly = 3 };

// True when the automatic check at start-up is due: the last check plus one
// day, 7 days or one calendar month (by the interval) lies before now.
// Never, and any unknown interval, is never due.
bool isCheckDue(int interval, const QDateTime &lastCheck, const QDateTime &now);

// One announcement entry of a reply: "#OPENWEB" (exactly), a code and a page
// address (may be empty), split at ","; more parts are ignored.
struct Announcement
{
    bool valid = false;
    QString code;
    QString address;
};
Announcement parseAnnouncement(const QString &entry);

// The settings-map key that marks an announcement as shown, and its value.
QString announcementKey(const QString &code);
QString shownMark();

// The page to open for an announcement address: only http and https pages
// with a host; an empty URL for anything else (local files, scripts, custom
// schemes), which then opens nothing.
QUrl openableAddress(const QString &address);

} // namespace UpdateRules
