/*
 * Builds one record from a run's shown lines: the inside count and area lines fill the run's
 * Gathering, and the error line completes it.
 */
#include "RunRecords.h"

#include "EstimationRun.h"

#include <string_view>

namespace {

// The text after `prefix` when `line` starts with it.
bool takeAfter(std::string_view prefix, const std::string &line, std::string &rest)
{
    if (!std::string_view(line).starts_with(prefix))
        return false;
    rest = line.substr(prefix.size());
    return true;
}

} // namespace

void RunRecords::lineShown(Gathering &run, const std::string &line)
{
    std::string errorPercent;
    // A line that does not match leaves its target untouched, so an area line keeps the inside
    // count.
    if (takeAfter(insideCountPrefix, line, run.inside) || takeAfter(areaPrefix, line, run.area))
        return;
    if (takeAfter(errorPrefix, line, errorPercent)) {
        runs_.push_back(
            {run.points, std::move(run.inside), std::move(run.area), std::move(errorPercent)});
        run = Gathering{};
    }
}
