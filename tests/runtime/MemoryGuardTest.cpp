// The process-wide memory policy: what the machine has, the reserve kept for it, the limits
// of control groups, read from a made-up /proc/self/cgroup and /sys/fs/cgroup in a temporary
// folder (a container's own group, a group nested inside it, both versions), the process's own
// address-space and data limits, and the memory held back for reporting a refusal.
#include "MemoryGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ControlGroups : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
            ("cgroups-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const fs::path &relative, const std::string &text)
    {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text << '\n';
    }
    std::optional<std::size_t> headroom()
    {
        return MemoryGuard::controlGroupHeadroom((root_ / "cgroup").string(),
                                                 (root_ / "sys").string());
    }

    fs::path root_;
};

TEST_F(ControlGroups, NoLimitAnywhere)
{
    write("cgroup", "0::/");
    write("sys/memory.max", "max");
    write("sys/memory.current", "1000");
    EXPECT_EQ(headroom(), std::nullopt);
}

TEST_F(ControlGroups, VersionTwoLimitOfTheNamespaceRoot)
{
    write("cgroup", "0::/");
    write("sys/memory.max", "1000000");
    write("sys/memory.current", "400000");
    EXPECT_EQ(headroom(), 600000u);
}

TEST_F(ControlGroups, VersionTwoGroupBelowTheRootWithTheTighterLimitAbove)
{
    // The process sits in app.slice/run; the slice above it has the tighter room.
    write("cgroup", "0::/user.slice/app.slice/run");
    write("sys/memory.max", "max");
    write("sys/user.slice/app.slice/memory.max", "5000000");
    write("sys/user.slice/app.slice/memory.current", "4500000");
    write("sys/user.slice/app.slice/run/memory.max", "3000000");
    write("sys/user.slice/app.slice/run/memory.current", "1000000");
    EXPECT_EQ(headroom(), 500000u);
}

TEST_F(ControlGroups, VersionOneGroupNestedInAContainerWhoseRootIsMounted)
{
    // /proc/self/cgroup names the container's group above the mount's root.
    write("cgroup", "9:name=systemd:/\n4:memory:/containers/abc/test\n0::/");
    write("sys/memory/memory.limit_in_bytes", "9223372036854771712");
    write("sys/memory/memory.usage_in_bytes", "5000000000");
    write("sys/memory/test/memory.limit_in_bytes", "838860800");
    write("sys/memory/test/memory.usage_in_bytes", "38860800");
    EXPECT_EQ(headroom(), 800000000u);
}

TEST_F(ControlGroups, VersionOneMemoryAmongOtherControllers)
{
    write("cgroup", "4:cpu,memory:/");
    write("sys/memory/memory.limit_in_bytes", "2000");
    write("sys/memory/memory.usage_in_bytes", "3000");
    EXPECT_EQ(headroom(), 0u) << "a group over its limit has no room";
}

TEST_F(ControlGroups, MissingFilesTellNothing)
{
    EXPECT_EQ(headroom(), std::nullopt);
    write("cgroup", "0::/a/b");
    EXPECT_EQ(headroom(), std::nullopt);
}

TEST(MemoryGuard, RefusesWhatTheMachineDoesNotHave)
{
    const auto headroom = MemoryGuard::machineHeadroom();
    ASSERT_TRUE(headroom.has_value());
    const std::size_t held = MemoryGuard::heldBytes();
    // More than the machine has free, and at least 2,000,000,000 points of twelve bytes (as
    // much as a 32-bit process can ask for).
    const auto twoBillionPoints = static_cast<std::size_t>(
        std::min<std::uint64_t>(24'000'000'000, std::numeric_limits<std::size_t>::max()));
    EXPECT_FALSE(MemoryGuard::take(std::max<std::size_t>(*headroom + 1, twoBillionPoints)));
    EXPECT_EQ(MemoryGuard::heldBytes(), held);
    EXPECT_TRUE(MemoryGuard::take(4096));
    EXPECT_EQ(MemoryGuard::heldBytes(), held + 4096);
    MemoryGuard::give(4096);
}

TEST(MemoryGuard, KeepsAReserveForTheMachine)
{
    EXPECT_EQ(MemoryGuard::reserve(std::size_t(1) << 30), std::size_t(256) << 20);
    // A size of 64 GiB exists only where sizes have 64 bits.
    if constexpr (sizeof(std::size_t) >= 8) {
        EXPECT_EQ(MemoryGuard::reserve(std::size_t(64) << 30), (std::size_t(64) << 30) / 20);
    }
}

struct LimitCase {
    const char *name;
    int resource;
    // What /proc/self/status calls the use the limit is held against.
    const char *use;
};

void PrintTo(const LimitCase &c, std::ostream *out) { *out << c.name; }

class ProcessLimit : public testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "a sanitizer maps terabytes of shadow memory, past any such limit";
#endif
        ASSERT_EQ(getrlimit(GetParam().resource, &saved_), 0);
    }
    void TearDown() override
    {
        if (saved_.rlim_max != 0)
            setrlimit(GetParam().resource, &saved_);
    }

    static std::size_t used(const char *name)
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(std::string(name) + ":"))
                return std::stoull(line.substr(line.find(':') + 1)) * 1024;
        return 0;
    }

    rlimit saved_{};
};

// A limit 1 GiB above what the process maps now leaves that less the reserve for the rest of
// the program: more is refused up front, less is booked.
TEST_P(ProcessLimit, LeavesItsRoomLessTheReserve)
{
    constexpr std::size_t gib = std::size_t(1) << 30;
    const std::size_t inUse = used(GetParam().use);
    ASSERT_GT(inUse, 0u);
    const rlimit limit{static_cast<rlim_t>(inUse + gib), saved_.rlim_max};
    ASSERT_EQ(setrlimit(GetParam().resource, &limit), 0);

    const auto room = MemoryGuard::limitsHeadroom();
    ASSERT_TRUE(room.has_value());
    const std::size_t expected = gib - MemoryGuard::reserve(inUse + gib);
    // What the process maps may grow a little meanwhile, never shrink below what it was.
    EXPECT_LE(*room, expected);
    EXPECT_GT(*room, expected - (std::size_t(32) << 20));
    EXPECT_LE(MemoryGuard::machineHeadroom().value_or(0), *room);

    const std::size_t held = MemoryGuard::heldBytes();
    EXPECT_FALSE(MemoryGuard::wouldFit(gib, 0));
    EXPECT_FALSE(MemoryGuard::take(expected + 1));
    EXPECT_EQ(MemoryGuard::heldBytes(), held);
    EXPECT_TRUE(MemoryGuard::take(std::size_t(64) << 20));
    MemoryGuard::give(std::size_t(64) << 20);
}

TEST_P(ProcessLimit, NoneSetTellsNothing)
{
    const rlimit none{RLIM_INFINITY, saved_.rlim_max};
    if (saved_.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "the limit cannot be lifted here";
    ASSERT_EQ(setrlimit(GetParam().resource, &none), 0);
    rlimit other{};
    const int otherResource = GetParam().resource == RLIMIT_AS ? RLIMIT_DATA : RLIMIT_AS;
    ASSERT_EQ(getrlimit(otherResource, &other), 0);
    if (other.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "the other limit is set";
    EXPECT_EQ(MemoryGuard::limitsHeadroom(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(MemoryGuard, ProcessLimit,
                         testing::Values(LimitCase{"AddressSpace", RLIMIT_AS, "VmSize"},
                                         LimitCase{"Data", RLIMIT_DATA, "VmData"}),
                         [](const testing::TestParamInfo<LimitCase> &info) {
                             return info.param.name;
                         });

// A refusal gives back the memory held for reporting it; the next booking holds it again
// first, except while it is lent to a report that is being shown.
TEST(MemoryGuard, HoldsMemoryBackForReportingARefusal)
{
    ASSERT_TRUE(MemoryGuard::holdReportReserve());
    EXPECT_TRUE(MemoryGuard::reportReserveHeld());
    const std::size_t held = MemoryGuard::heldBytes();
    MemoryGuard::setBudget(held + 4096);

    EXPECT_FALSE(MemoryGuard::take(8192));
    EXPECT_FALSE(MemoryGuard::reportReserveHeld()) << "given back for the report";
    EXPECT_TRUE(MemoryGuard::take(4096));
    EXPECT_TRUE(MemoryGuard::reportReserveHeld()) << "held again before anything is booked";
    MemoryGuard::give(4096);

    EXPECT_TRUE(MemoryGuard::lendReportReserve());
    EXPECT_FALSE(MemoryGuard::reportReserveHeld());
    EXPECT_TRUE(MemoryGuard::take(4096));
    EXPECT_FALSE(MemoryGuard::reportReserveHeld()) << "taken back while the report is shown";
    MemoryGuard::give(4096);
    EXPECT_FALSE(MemoryGuard::lendReportReserve()) << "it was lent already";
    EXPECT_TRUE(MemoryGuard::holdReportReserve());
    EXPECT_TRUE(MemoryGuard::reportReserveHeld());

    MemoryGuard::setBudget(0);
    MemoryGuard::lendReportReserve();
    EXPECT_EQ(MemoryGuard::heldBytes(), held);
}

} // namespace
