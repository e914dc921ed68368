/*
 * Maps a status text to Running or Stopped by exact match; every other text, including unknown or
 * empty, maps to Other.
 */
#include "home/logic/bus_cli/DashboardStatusState.h"

#include "home/data/bus_cli/StackConstants.h"

ServiceRunState serviceRunStateOf(const QString &status)
{
    if (status == Stack::running)
        return ServiceRunState::Running;
    if (status == Stack::stopped)
        return ServiceRunState::Stopped;
    return ServiceRunState::Other;
}
