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

// Makes the helper read local times in the system's time zone once it may no
// longer open files: the engine looks the zone up again at every local time
// (the link /etc/localtime, /etc/timezone, the zone's file), which the
// filter refuses. With TZ unset, or naming the system's zone file
// (":/etc/localtime", the C library's form for the system zone), it names
// the system zone in the helper's own TZ; with TZ naming another zone file,
// the zone that file is under a zoneinfo folder. It then reads the zone's
// data once, so that later look-ups find it named and cached.
void pinSystemTimeZone();
