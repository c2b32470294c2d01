/*
 * Maps each way of drawing runs to its key and label, and a key back to its way.
 */
#include "RunWay.h"

std::string_view runWayKey(RunWay way)
{
    switch (way) {
    case RunWay::independent:
        return "independent";
    case RunWay::carriedOn:
        return "carried_on";
    // Leaves the switch for the return below, which also serves any value outside the enumerators.
    case RunWay::restarting:
        break;
    }
    return "restarting";
}

std::string_view runWayLabel(RunWay way)
{
    switch (way) {
    case RunWay::independent:
        return "independent (Philox4x32-10 with a seed)";
    case RunWay::carriedOn:
        return "carried on (the sequence continued from run to run)";
    case RunWay::restarting:
        break;
    }
    return "restarting at 12323, as the main window's runs";
}

std::optional<RunWay> runWayFromKey(std::string_view key)
{
    // Matching is exact, and a way missing from this list would never be found.
    for (const RunWay way : {RunWay::independent, RunWay::restarting, RunWay::carriedOn})
        if (key == runWayKey(way))
            return way;
    return std::nullopt;
}
