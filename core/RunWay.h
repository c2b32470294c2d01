// The three ways an experiment's runs are drawn, and their names in files and on screen.
#pragma once

#include <cstdint>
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

// How many points of one carried-on sequence stay independent of the ones before: the design's
// generator has period 2^31 - 2, two draws a point, and 16807^((2^31 - 2) / 2) = -1 modulo
// 2^31 - 1, so the second half of the period's states are the first half's negated and its
// points mirror the first half's: (2^31 - 2) / 4 points, about 5.4e8.
inline constexpr std::int64_t carriedOnIndependentPoints = (std::int64_t(2147483647) - 1) / 4;
