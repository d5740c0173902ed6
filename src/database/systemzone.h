#pragma once

#include <QByteArray>

// The zone file that a value of TZ names in the C library's forms for one
// (":/etc/localtime", ":/some/path", "/some/path"); empty for a zone given
// by its name or its rules, and for no TZ.
inline QByteArray zoneFileNamedBy(const QByteArray &tz)
{
    const QByteArray path = tz.startsWith(':') ? tz.mid(1) : tz;
    return path.startsWith('/') ? path : QByteArray();
}

// What tells the system's time zone apart from another it may change to
// while the program runs: TZ, and the zone file the program's local times
// follow (the one TZ names, or else /etc/localtime, with /etc/timezone),
// each as the link and as the file it leads to, by its place and times on
// disk. A few stat calls; no file is read.
QByteArray systemZoneIdentity();
