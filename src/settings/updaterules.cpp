/*
 * Holds the update check's rules with no network or settings access: splitting the server's reply,
 * comparing versions, deciding when the automatic check is due, and vetting announcement entries
 * and the pages they name.
 */
#include "updaterules.h"

namespace UpdateRules {

QStringList replyFields(const QByteArray &body)
{
    const int end = body.indexOf('\0');
    // Example: "60105;;a" gives three fields, the middle one empty.
    const QByteArray text = end < 0 ? body : body.left(end);
    return QString::fromLatin1(text).split(QLatin1Char(';'));
}

bool isAnswer(const QStringList &fields)
{
    return fields.size() >= 2;
}

bool isNewerVersion(const QString &field, int running)
{
    bool ok = false;
    const int latest = field.toInt(&ok, 16);
    // Example: field "60105" reads as 0x60105 and is newer than a running 0x60104. Both sides are
    // compared unsigned, so a negative value counts as very large.
    return ok && quint32(latest) > quint32(running);
}

bool isCheckDue(int interval, const QDateTime &lastCheck, const QDateTime &now)
{
    QDateTime next;
    switch (interval) {
    case Daily:
        next = lastCheck.addDays(1);
        break;
    case Weekly:
        next = lastCheck.addDays(7);
        break;
    case Monthly:
        next = lastCheck.addMonths(1);
        break;
    default:
        // Unknown intervals return here, before the validity test, so they are never due, even
        // when the last check cannot be read.
        return false;
    }
    // A last check that cannot be read counts as long ago.
    if (!lastCheck.isValid())
        return true;
    // Strictly before: a check made exactly one interval after the last one is not yet due.
    return next < now;
}

Announcement parseAnnouncement(const QString &entry)
{
    Announcement announcement;
    if (entry.isEmpty())
        return announcement;
    const QStringList parts = entry.split(QLatin1Char(','));
    // Example: "#OPENWEB,7," is valid, with code "7" and an empty address; "#OPENWEB,7" has only
    // two parts and is invalid.
    if (parts.size() < 3 || parts.at(0) != QLatin1String("#OPENWEB"))
        return announcement;
    announcement.valid = true;
    announcement.code = parts.at(1);
    announcement.address = parts.at(2);
    return announcement;
}

QString announcementKey(const QString &code)
{
    return QStringLiteral("#OPENWEB_CODE_") + code;
}

QString shownMark()
{
    return QStringLiteral("showing");
}

QUrl openableAddress(const QString &address)
{
    if (address.isEmpty())
        return QUrl();
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Parsing is tolerant, but the host and scheme tests still turn away file addresses and every
    // scheme other than http and https.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace UpdateRules
