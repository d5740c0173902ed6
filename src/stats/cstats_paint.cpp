#include "cstats.h"

#include <QPaintEvent>

void CStats::paintEvent(QPaintEvent *event)
{
    if (busy)
        return;
    StatisticsPanel::paintEvent(event);
}
