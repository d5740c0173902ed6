#pragma once

#include <QByteArray>

// What tells the time zone the program's local times are in apart from
// another it may change to while the program runs. The C library reads the
// zone TZ gives once (again only when TZ changes), and without TZ the
// system's, again whenever /etc/localtime changes: the identity is TZ, and
// without it /etc/localtime as a link and as the file it leads to, and
// /etc/timezone, each by its place and times on disk. A few stat calls; no
// file is read.
QByteArray systemZoneIdentity();
