#include "MemoryGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::size_t budget = 0;
std::size_t held = 0;

// "MemTotal:  24680656 kB" and "MemAvailable: ..." from /proc/meminfo, in bytes.
struct MemInfo {
    std::optional<std::size_t> total;
    std::optional<std::size_t> available;
};

MemInfo readMemInfo()
{
    MemInfo info;
    std::FILE *file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return info;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr && !(info.total && info.available)) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemTotal: %llu kB", &kib) == 1)
            info.total = static_cast<std::size_t>(kib) * 1024;
        else if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
            info.available = static_cast<std::size_t>(kib) * 1024;
    }
    std::fclose(file);
    return info;
}

std::optional<std::size_t> readNumber(const std::string &path)
{
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max")
        return std::nullopt;
    try {
        return static_cast<std::size_t>(std::stoull(word));
    } catch (...) {
        return std::nullopt;
    }
}

// The control group's limit less its usage: a container can be out of memory long before the
// machine is. Version 2 first, then version 1; both as seen from inside the process's own
// cgroup namespace, where its group is the root.
std::optional<std::size_t> cgroupHeadroom()
{
    struct Files {
        const char *limit;
        const char *usage;
    };
    static const Files candidates[] = {
        {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.usage_in_bytes"},
    };
    for (const Files &files : candidates) {
        const auto limit = readNumber(files.limit);
        if (!limit)
            continue;
        // Version 1 reports "no limit" as a huge number.
        if (*limit >= (std::size_t(1) << 60))
            return std::nullopt;
        const auto usage = readNumber(files.usage).value_or(0);
        return *limit > usage ? *limit - usage : 0;
    }
    return std::nullopt;
}

} // namespace

void MemoryGuard::SetBudget(std::size_t bytes) { budget = bytes; }

std::size_t MemoryGuard::Budget() { return budget; }

std::size_t MemoryGuard::HeldBytes() { return held; }

std::size_t MemoryGuard::Reserve(std::size_t totalBytes)
{
    return std::max<std::size_t>(std::size_t(256) << 20, totalBytes / 20);
}

std::optional<std::size_t> MemoryGuard::MachineHeadroom()
{
    const MemInfo info = readMemInfo();
    std::optional<std::size_t> headroom;
    if (info.available) {
        const std::size_t reserve = Reserve(info.total.value_or(*info.available));
        headroom = *info.available > reserve ? *info.available - reserve : 0;
    }
    if (const auto group = cgroupHeadroom()) {
        // The group's own limit gets a reserve too: its OOM killer is just as final.
        const std::size_t reserve = std::min(Reserve(0), *group / 2);
        const std::size_t groupRoom = *group - reserve;
        headroom = headroom ? std::min(*headroom, groupRoom) : groupRoom;
    }
    return headroom;
}

bool MemoryGuard::Take(std::size_t bytes)
{
    if (budget != 0 && (bytes > budget || held > budget - bytes))
        return false;
    if (const auto headroom = MachineHeadroom(); headroom && bytes > *headroom)
        return false;
    held += bytes;
    return true;
}

void MemoryGuard::Give(std::size_t bytes) { held -= std::min(bytes, held); }
