#include "MemoryGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::size_t budgetBytes = 0;
std::size_t held = 0;

// The memory held back for a report, null while it is given back; whether it is to be held.
void *reportReserve = nullptr;
bool reportReserveWanted = false;

// A count of bytes the system tells, held to what a std::size_t can say (a 32-bit build on a
// machine of more memory).
std::size_t heldToSize(unsigned long long bytes)
{
    return static_cast<std::size_t>(
        std::min<unsigned long long>(bytes, std::numeric_limits<std::size_t>::max()));
}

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
            info.total = heldToSize(kib * 1024);
        else if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
            info.available = heldToSize(kib * 1024);
    }
    std::fclose(file);
    return info;
}

// "VmSize:  812344 kB" and "VmData: ..." of /proc/self/status, in bytes: what the process maps
// now, against its address-space and its data limits. Read into a buffer on the stack, with no
// allocation, since it is asked just when memory is short.
struct Mapped {
    std::optional<std::size_t> size;
    std::optional<std::size_t> data;
};

Mapped readMapped()
{
    Mapped mapped;
    const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return mapped;
    char text[8192];
    std::size_t length = 0;
    while (length + 1 < sizeof text) {
        const ssize_t got = ::read(file, text + length, sizeof text - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    ::close(file);
    text[length] = '\0';
    const auto field = [&text](const char *name) -> std::optional<std::size_t> {
        const char *at = std::strstr(text, name);
        unsigned long long kib = 0;
        if (at == nullptr || std::sscanf(at + std::strlen(name), " %llu kB", &kib) != 1)
            return std::nullopt;
        return heldToSize(kib * 1024);
    };
    mapped.size = field("\nVmSize:");
    mapped.data = field("\nVmData:");
    return mapped;
}

// The current soft limit, empty when there is none.
std::optional<std::size_t> softLimit(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return heldToSize(limit.rlim_cur);
}

// Whether the memory held for a report is in place, or need not be.
bool reportReserveInPlace() { return !reportReserveWanted || MemoryGuard::holdReportReserve(); }

std::optional<std::size_t> readNumber(const std::string &path)
{
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max")
        return std::nullopt;
    try {
        return heldToSize(std::stoull(word));
    } catch (...) {
        return std::nullopt;
    }
}

// Where a process's own group sits inside a hierarchy mounted at `mount`: the group's path as
// /proc/self/cgroup gives it may hold components above the mount's root (inside a container the
// mount shows the container's group as its root), so the longest tail of the path that exists
// below the mount is taken; the mount's root when none does.
std::filesystem::path ownGroupDirectory(const std::filesystem::path &mount,
                                        const std::string &groupPath, const char *limitFile)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < groupPath.size();) {
        const std::size_t slash = std::min(groupPath.find('/', at), groupPath.size());
        if (slash > at)
            parts.push_back(groupPath.substr(at, slash - at));
        at = slash + 1;
    }
    std::error_code error;
    for (std::size_t skip = 0; skip < parts.size(); ++skip) {
        std::filesystem::path candidate = mount;
        for (std::size_t i = skip; i < parts.size(); ++i)
            candidate /= parts[i];
        if (std::filesystem::exists(candidate / limitFile, error))
            return candidate;
    }
    return mount;
}

// The tightest room left by the limits of a group and of every group above it, up to the mount.
std::optional<std::size_t> roomUpTo(const std::filesystem::path &mount, std::filesystem::path group,
                                    const char *limitFile, const char *usageFile)
{
    std::optional<std::size_t> room;
    const auto top = mount.lexically_normal();
    for (;;) {
        // Version 1 reports "no limit" as a huge number, version 2 as "max".
        const auto limit = readNumber((group / limitFile).string());
        if (limit && std::uint64_t(*limit) < (std::uint64_t(1) << 60)) {
            const auto usage = readNumber((group / usageFile).string()).value_or(0);
            const std::size_t left = *limit > usage ? *limit - usage : 0;
            room = room ? std::min(*room, left) : left;
        }
        if (group.lexically_normal() == top || !group.has_parent_path() ||
            group.parent_path() == group)
            break;
        group = group.parent_path();
    }
    return room;
}

} // namespace

std::optional<std::size_t> MemoryGuard::controlGroupHeadroom(const std::string &procSelfCgroup,
                                                             const std::string &sysFsCgroup)
{
    // Lines "0::/path" (version 2) and "N:memory,...:/path" (version 1).
    std::string unifiedPath;
    std::string memoryPath;
    bool unified = false;
    bool memory = false;
    std::ifstream in(procSelfCgroup);
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            unified = true;
            unifiedPath = path;
        }
        for (std::size_t at = 0; at <= controllers.size();) {
            const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
            if (controllers.compare(at, comma - at, "memory") == 0) {
                memory = true;
                memoryPath = path;
            }
            at = comma + 1;
        }
    }

    const std::filesystem::path root(sysFsCgroup);
    std::optional<std::size_t> room;
    const auto tighten = [&room](std::optional<std::size_t> more) {
        if (more)
            room = room ? std::min(*room, *more) : more;
    };
    if (memory) {
        const auto mount = root / "memory";
        tighten(roomUpTo(mount, ownGroupDirectory(mount, memoryPath, "memory.limit_in_bytes"),
                         "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
    if (unified) {
        tighten(roomUpTo(root, ownGroupDirectory(root, unifiedPath, "memory.max"), "memory.max",
                         "memory.current"));
    }
    return room;
}

void MemoryGuard::setBudget(std::size_t bytes) { budgetBytes = bytes; }

std::size_t MemoryGuard::budget() { return budgetBytes; }

std::size_t MemoryGuard::heldBytes() { return held; }

std::size_t MemoryGuard::reserve(std::size_t totalBytes)
{
    return std::max<std::size_t>(std::size_t(256) << 20, totalBytes / 20);
}

namespace {

// The machine's and the control groups' room, after their reserves.
std::optional<std::size_t> systemHeadroom()
{
    const MemInfo info = readMemInfo();
    std::optional<std::size_t> headroom;
    if (info.available) {
        const std::size_t kept = MemoryGuard::reserve(info.total.value_or(*info.available));
        headroom = *info.available > kept ? *info.available - kept : 0;
    }
    if (const auto group =
            MemoryGuard::controlGroupHeadroom("/proc/self/cgroup", "/sys/fs/cgroup")) {
        // The group's own limit gets a reserve too: its OOM killer is just as final.
        const std::size_t kept = std::min(MemoryGuard::reserve(0), *group / 2);
        const std::size_t groupRoom = *group - kept;
        headroom = headroom ? std::min(*headroom, groupRoom) : groupRoom;
    }
    return headroom;
}

std::optional<std::size_t> tighter(std::optional<std::size_t> a, std::optional<std::size_t> b)
{
    return a && b ? std::min(*a, *b) : a ? a : b;
}

} // namespace

namespace {

// What the address-space and data limits leave beyond the use, less what keptFor(limit) keeps.
template <class KeptFor>
std::optional<std::size_t> limitsRoom(KeptFor keptFor)
{
    const auto addressSpace = softLimit(RLIMIT_AS);
    const auto data = softLimit(RLIMIT_DATA);
    if (!addressSpace && !data)
        return std::nullopt;
    const Mapped mapped = readMapped();
    // None when the use cannot be read.
    const auto left = [&keptFor](std::optional<std::size_t> limit,
                                 std::optional<std::size_t> used) -> std::optional<std::size_t> {
        if (!limit)
            return std::nullopt;
        const std::size_t taken = used.value_or(*limit);
        const std::size_t kept = keptFor(*limit);
        return *limit > taken && *limit - taken > kept ? *limit - taken - kept : 0;
    };
    return tighter(left(addressSpace, mapped.size), left(data, mapped.data));
}

} // namespace

std::optional<std::size_t> MemoryGuard::limitsHeadroom()
{
    return limitsRoom([](std::size_t limit) { return reserve(limit); });
}

std::optional<std::size_t> MemoryGuard::machineHeadroom()
{
    return tighter(limitsHeadroom(), systemHeadroom());
}

bool MemoryGuard::holdReportReserve()
{
    reportReserveWanted = true;
    if (reportReserve != nullptr)
        return true;
    void *memory = mmap(nullptr, reportReserveBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    reportReserve = memory;
    return true;
}

void MemoryGuard::releaseReportReserve()
{
    if (reportReserve != nullptr)
        munmap(reportReserve, reportReserveBytes);
    reportReserve = nullptr;
}

bool MemoryGuard::lendReportReserve()
{
    releaseReportReserve();
    return std::exchange(reportReserveWanted, false);
}

bool MemoryGuard::reportReserveHeld() { return reportReserve != nullptr; }

bool MemoryGuard::take(std::size_t bytes)
{
    bool fits = false;
    try {
        fits = reportReserveInPlace() && wouldFit(bytes, 0);
    } catch (const std::bad_alloc &) {
        // Reading the system's figures needs a little memory; with none left, nothing fits.
    }
    if (!fits) {
        // The refusal is to be told, which takes memory too.
        releaseReportReserve();
        return false;
    }
    held += bytes;
    return true;
}

bool MemoryGuard::wouldFit(std::size_t bytes, std::size_t givenBack)
{
    givenBack = std::min(givenBack, held);
    const std::size_t stillHeld = held - givenBack;
    if (budgetBytes != 0 && (bytes > budgetBytes || stillHeld > budgetBytes - bytes))
        return false;
    // What is given back returns to the machine, or is used again for the new bytes. The limits
    // first: they are read without allocating, and when they leave no room the rest need not be.
    if (const auto headroom = limitsHeadroom(); headroom && bytes > *headroom + givenBack)
        return false;
    if (const auto headroom = systemHeadroom(); headroom && bytes > *headroom + givenBack)
        return false;
    return true;
}

bool MemoryGuard::takeSpare(std::size_t bytes)
{
    if (!reportReserveInPlace())
        return false;
    std::size_t room = budgetBytes != 0 ? budgetBytes - std::min(held, budgetBytes)
                                        : std::numeric_limits<std::size_t>::max();
    // Within the process's limits the reserve counts as room: it is there for the rest of the
    // program, painting among it, and a spare takes a quarter at most.
    if (const auto headroom = tighter(systemHeadroom(), limitsRoom([](std::size_t) { return 0; })))
        room = std::min(room, *headroom);
    if (bytes > room / 4)
        return false;
    held += bytes;
    return true;
}

void MemoryGuard::give(std::size_t bytes) { held -= std::min(bytes, held); }
