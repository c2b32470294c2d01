// Decides whether the chart's series may take more memory: within the budget a caller set,
// within what the machine (and the process's control group) actually has free, and within the
// process's own address-space and data limits, each less a reserve, so that a huge point count
// ends in an error message and never in the kernel's out-of-memory killer or a failed
// allocation. It can also hold memory back for reporting a failure. Standard C++, Linux /proc
// and /sys files and POSIX calls (getrlimit, mmap) only.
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

    // Books bytes more and returns true when they fit the budget, the machine's memory and the
    // process's limits; otherwise books nothing, gives back the memory held for a report (so that the refusal
    // can be told) and returns false.
    static bool take(std::size_t bytes);
    static void give(std::size_t bytes);
    // Books bytes for what can do without them (a cache that can always be painted again):
    // only when they take at most a quarter of the room left within the budget, the machine's
    // memory and the process's limits (there the reserve counts as room: it is kept for the
    // rest of the program, painting among it), so that a cache never costs the points the
    // memory they need;
    // otherwise books nothing and returns false. Given back with give.
    static bool takeSpare(std::size_t bytes);

    // Whether bytes more would fit the budget, the machine's memory and the limits once `givenBack` of
    // what is booked now is given back first (points about to be cleared); books nothing.
    static bool wouldFit(std::size_t bytes, std::size_t givenBack);

    // The memory this process can still use without pressing the machine or its own limits,
    // after the reserves; empty when the system does not tell.
    static std::optional<std::size_t> machineHeadroom();

    // The room the address-space and data limits (RLIMIT_AS, RLIMIT_DATA) leave beyond what the
    // process maps now (VmSize and VmData of /proc/self/status), each less a reserve for the
    // rest of the program (its threads' stacks, its windows); empty when neither is set.
    // Reads without allocating, so that it answers when nothing more can be had.
    static std::optional<std::size_t> limitsHeadroom();

    // Memory held back, mapped but never touched, so that a failure to get memory can still be
    // reported (an error box needs some): a program that shows its errors holds it from the
    // start. Once held, nothing is booked (take, takeSpare) unless it is held again first, so
    // the points never have the report's memory. Since it is untouched it costs address space
    // and the system's commitment, not resident memory.
    static constexpr std::size_t reportReserveBytes = std::size_t(64) << 20;
    static bool holdReportReserve();
    // Gives it back, for a report to use; held again by the next booking that can have it.
    static void releaseReportReserve();
    // Gives it back for as long as a report is shown (no booking meanwhile holds it again):
    // returns whether it was to be held, for holdReportReserve once the report is over.
    static bool lendReportReserve();
    static bool reportReserveHeld();

    // The room the memory limits of the process's control group and of every group above it
    // leave, from the process's entry in `procSelfCgroup` (/proc/self/cgroup) and the groups
    // mounted at `sysFsCgroup` (/sys/fs/cgroup); empty when no group sets a limit.
    static std::optional<std::size_t> controlGroupHeadroom(const std::string &procSelfCgroup,
                                                           const std::string &sysFsCgroup);

    // What stays untouched for the rest of the machine: a twentieth of its memory, at least
    // 256 MiB.
    static std::size_t reserve(std::size_t totalBytes);
};
