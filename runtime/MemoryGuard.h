// Decides whether the chart's series may take more memory: within the budget a caller set,
// and within what the machine (and the process's control group) actually has free, less a
// reserve, so that a huge point count ends in an error message and never in the kernel's
// out-of-memory killer. Standard C++ and Linux /proc and /sys files only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class MemoryGuard {
public:
    // 0: no budget of our own; only the machine limits.
    static void setBudget(std::size_t bytes);
    static std::size_t budget();

    // What all series hold together, as booked through take and give.
    static std::size_t heldBytes();

    // Books bytes more and returns true when they fit the budget and the machine's memory;
    // otherwise books nothing and returns false.
    static bool take(std::size_t bytes);
    static void give(std::size_t bytes);
    // Books bytes for what can do without them (a cache that can always be painted again):
    // only when they take at most a quarter of the room left within the budget and the
    // machine's memory, so that a cache never costs the points the memory they need;
    // otherwise books nothing and returns false. Given back with give.
    static bool takeSpare(std::size_t bytes);

    // Whether bytes more would fit the budget and the machine's memory once `givenBack` of
    // what is booked now is given back first (points about to be cleared); books nothing.
    static bool wouldFit(std::size_t bytes, std::size_t givenBack);

    // The memory this process can still use without pressing the machine, after the reserve;
    // empty when the system does not tell.
    static std::optional<std::size_t> machineHeadroom();

    // The room the memory limits of the process's control group and of every group above it
    // leave, from the process's entry in `procSelfCgroup` (/proc/self/cgroup) and the groups
    // mounted at `sysFsCgroup` (/sys/fs/cgroup); empty when no group sets a limit.
    static std::optional<std::size_t> controlGroupHeadroom(const std::string &procSelfCgroup,
                                                           const std::string &sysFsCgroup);

    // What stays untouched for the rest of the machine: a twentieth of its memory, at least
    // 256 MiB.
    static std::size_t reserve(std::size_t totalBytes);
};
