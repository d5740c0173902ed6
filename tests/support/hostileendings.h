#pragma once

#include "scripthost.h"
#include "scriptwatchdog.h"

#include <QString>
#include <QStringList>

// How a run of a hostile script ended, for the tables of such scripts whose
// rows say which endings each may have:
// - "stopped": the stopped message (interrupted at its limit, or its helper
//   ended there);
// - "memory": the memory ceiling's message;
// - "out of memory": the engine failed to allocate (the address-space
//   limit), or its helper died;
// - "engine error": an error of the engine's own (its stack's, say);
// - "result": no error.
namespace HostileEndings {

// The ending of a run that gave text (its error's, when isError), under the
// run's time limit and its helper's memory limit.
inline QString of(bool isError, const QString &text, int limitMs, qint64 memoryLimitBytes)
{
    if (!isError)
        return QStringLiteral("result");
    if (text == QLatin1String("Error: ") + ScriptWatchdog::stoppedMessage(limitMs))
        return QStringLiteral("stopped");
    if (text
        == QLatin1String("RangeError: ") + ScriptWatchdog::tooMuchMemoryMessage(memoryLimitBytes))
        return QStringLiteral("memory");
    if (text == ScriptHost::helperEndedMessage())
        return QStringLiteral("out of memory");
    return QStringLiteral("engine error");
}

// The endings rows name most.
inline QStringList stopped()
{
    return { QStringLiteral("stopped") };
}
// One native step: stopped at the limit, unless it runs into the address
// space first.
inline QStringList oneStep()
{
    return { QStringLiteral("stopped"), QStringLiteral("out of memory") };
}
inline QStringList anyError()
{
    return { QStringLiteral("engine error"), QStringLiteral("stopped"), QStringLiteral("memory"),
             QStringLiteral("out of memory") };
}
inline QStringList mayFinish()
{
    return anyError() << QStringLiteral("result");
}

} // namespace HostileEndings
