#include "timedwork.h"

#include "userwait.h"

#include <algorithm>
#include <vector>

namespace {

// The levels of the work under way on this thread, innermost last.
thread_local std::vector<int> workLevels;

} // namespace

void TimedWork::begin(int level)
{
    workLevels.push_back(level);
}

void TimedWork::end()
{
    if (!workLevels.empty())
        workLevels.pop_back();
}

bool TimedWork::clockRuns()
{
    // A wait deeper than a work's level pauses its clock. Work begun inside
    // a wait (a pass started from a box's loop) is paused only by a wait
    // begun after it.
    return !workLevels.empty()
        && UserWait::depth() <= *std::max_element(workLevels.cbegin(), workLevels.cend());
}
