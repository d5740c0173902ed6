#pragma once

#include <QString>

// Confines the script helper once its engine is made: it may gain no new
// privileges, and a system-call filter, bound to every thread of the
// process, lets it use only what running scripts and talking to the program
// need (memory, the descriptors it holds, time, futexes, its own end); every
// other call fails with EPERM, starting a thread or a process among them.
// Calls on descriptors name the ones they may use: reading the socket
// (socketFd), writing the socket and the standard output and errors, reading
// the memory figures (figuresFd, ScriptWatchdog::memoryFiguresDescriptor);
// memory is mapped anonymously only. Its files, the network and other
// processes are out of a script's reach even through a flaw of the engine.
// Empty when confined; otherwise why not (the kernel's reason the filter was
// refused), and the helper runs as it is.
QString confineScriptHelper(int socketFd, int figuresFd);

// Makes the helper read local times in the zone the program's own local
// times are in (the C library's: TZ, or else the rules /etc/localtime
// holds, whatever /etc/timezone names; UTC where a TZ is empty or the zone
// file it reads is missing, a folder or no zone file), once it may no longer
// open files: the engine looks the zone up again at every local time,
// which the filter refuses. The helper's own TZ is set to a name under
// which the engine and the C library both read that zone's rules, and they
// are read once now, so that later look-ups find them named and cached.
void pinSystemTimeZone();
