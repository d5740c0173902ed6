#pragma once

#include <QString>

// Confines the script helper once its engine is made: it may gain no new
// privileges, and a system-call filter lets it use only what running scripts
// and talking to the program need (memory, the descriptors it holds, time,
// futexes, its own end); every other call fails. Its files, the network and
// other processes are out of a script's reach even through a flaw of the
// engine. Empty when confined; otherwise why not (the system refused the
// filter), and the helper runs as it is.
QString confineScriptHelper();
