// The process-wide memory policy: what the machine has, the reserve kept for it, and the limits
// of control groups, read from a made-up /proc/self/cgroup and /sys/fs/cgroup in a temporary
// folder (a container's own group, a group nested inside it, both versions).
#include "MemoryGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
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

} // namespace
