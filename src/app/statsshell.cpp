/*
 * Registers a factory that builds CStats as the preview's statistics panel, unless some factory is
 * already registered.
 */
#include "statsshell.h"

#include "cstats.h"
#include "statisticspanel.h"

namespace StatsShell {

void install()
{
    if (hasStatisticsPanelFactory())
        return;
    setStatisticsPanelFactory([](CDataFile *data, CAppSettings *settings, QWidget *parent) {
        return static_cast<StatisticsPanel *>(new CStats(data, settings, parent));
    });
}

} // namespace StatsShell
