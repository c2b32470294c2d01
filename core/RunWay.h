// The three ways an experiment's runs are drawn, and their names in files and on screen.
#pragma once

#include <optional>
#include <string_view>

enum class RunWay {
    // Philox with a seed: the runs independent of one another.
    independent,
    // The design's generator, every run restarting its sequence at 12323 (the main window's runs).
    restarting,
    // The design's generator with its sequence carried on from run to run.
    carriedOn,
};

// "independent", "restarting" or "carried_on": the name in files and on the command line.
std::string_view runWayKey(RunWay way);
// The way in words.
std::string_view runWayLabel(RunWay way);
// The way a name of runWayKey's stands for; none for any other text.
std::optional<RunWay> runWayFromKey(std::string_view key);
