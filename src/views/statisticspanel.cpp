/*
 * Holds one process-wide factory for statistics panels, and makes panels through it.
 */
#include "statisticspanel.h"

namespace {

StatisticsPanelFactory &factory()
{
    static StatisticsPanelFactory instance;
    return instance;
}

} // namespace

void setStatisticsPanelFactory(StatisticsPanelFactory f)
{
    factory() = std::move(f);
}

bool hasStatisticsPanelFactory()
{
    return bool(factory());
}

StatisticsPanel *makeStatisticsPanel(CDataFile *data, CAppSettings *settings, QWidget *parent)
{
    if (factory())
        if (StatisticsPanel *panel = factory()(data, settings, parent))
            return panel;
    // An unset factory, or one that returns null, yields a panel that draws nothing.
    return new EmptyStatisticsPanel(parent);
}
