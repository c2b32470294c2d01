#include "PointsWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// The whole text of a points file written through a pipe by a writer with `formatters` threads.
struct Written {
    std::string text;
    bool ok = true;
};

// Writes `runs` runs of the given sizes, point i of a run at (i / 2^20, -i / 2^21), one point
// at a time or, as a run hands them on, in blocks of 100 (the last one shorter).
Written writePoints(unsigned formatters, std::initializer_list<std::size_t> runs,
                    bool inBlocks = false)
{
    std::FILE *file = std::tmpfile();
    Written written;
    {
        OutputFile output(dup(fileno(file)), true);
        {
            PointsWriter writer(output, formatters);
            written.ok = writer.writeHeader();
            std::int32_t run = 0;
            for (const std::size_t count : runs) {
                writer.beginRun(++run);
                if (!inBlocks) {
                    for (std::size_t i = 0; i < count; ++i)
                        written.ok = writer.add(static_cast<float>(i) / 0x1p20f,
                                                -static_cast<float>(i) / 0x1p21f, i % 3 == 0) &&
                            written.ok;
                }
                for (std::size_t first = 0; inBlocks && first < count; first += 100) {
                    const int length = static_cast<int>(std::min<std::size_t>(100, count - first));
                    float coordinates[200];
                    for (int k = 0; k < length; ++k) {
                        coordinates[2 * k] = static_cast<float>(first + k) / 0x1p20f;
                        coordinates[2 * k + 1] = -static_cast<float>(first + k) / 0x1p21f;
                    }
                    int added = 0;
                    written.ok =
                        writer.addPoints(coordinates, length, added,
                                         [first](int k) { return (first + k) % 3 == 0; }) &&
                        written.ok;
                    EXPECT_EQ(added, length);
                }
                written.ok = writer.endRun() && written.ok;
            }
        }
        written.ok = output.close() && written.ok;
    }
    std::rewind(file);
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        written.text.append(buffer, n);
    std::fclose(file);
    return written;
}

TEST(PointsWriter, WritesTheLinesInOrderWithOrWithoutThreads)
{
    const Written alone = writePoints(0, {3, 1});
    EXPECT_TRUE(alone.ok);
    const auto text = [](float value) {
        char chars[32];
        return std::string(chars, std::to_chars(chars, chars + sizeof chars, value).ptr);
    };
    EXPECT_EQ(alone.text,
              "run,index,x,y,inside\n"
              "1,1,0,-0,1\n"
              "1,2," +
                  text(0x1p-20f) + "," + text(-0x1p-21f) +
                  ",0\n"
                  "1,3," +
                  text(0x1p-19f) + "," + text(-0x1p-20f) +
                  ",0\n"
                  "2,1,0,-0,1\n");

    // Runs that end inside a block, on its end, and after several blocks (the index grows by
    // digits on the way): every thread count writes the same text.
    const std::size_t block = PointsWriter::blockPoints;
    const auto sizes = {block * 3 + 17, block, std::size_t{5}, block * 2};
    const Written reference = writePoints(0, sizes);
    EXPECT_TRUE(reference.ok);
    for (const unsigned formatters : {1u, 3u}) {
        const Written threaded = writePoints(formatters, sizes);
        EXPECT_TRUE(threaded.ok) << formatters;
        EXPECT_TRUE(threaded.text == reference.text) << formatters << " threads";
    }
    // Handed on in blocks, which straddle the writer's own: the same text.
    for (const unsigned formatters : {0u, 3u}) {
        const Written inBlocks = writePoints(formatters, sizes, true);
        EXPECT_TRUE(inBlocks.ok) << formatters;
        EXPECT_TRUE(inBlocks.text == reference.text) << formatters << " threads, in blocks";
    }
    const std::string lastOfFirstRun = "\n1," + std::to_string(block * 3 + 17) + ",";
    EXPECT_NE(reference.text.find(lastOfFirstRun), std::string::npos);
    EXPECT_NE(reference.text.find("\n2,1,0,-0,1\n"), std::string::npos);
    EXPECT_EQ(reference.text.find("\n1,0,"), std::string::npos) << "indices count from 1";
}

TEST(PointsWriter, AFullDiskIsReportedWithItsReason)
{
    for (const unsigned formatters : {0u, 2u}) {
        OutputFile output(open("/dev/full", O_WRONLY | O_CLOEXEC), true);
        PointsWriter writer(output, formatters);
        EXPECT_FALSE(writer.writeHeader()) << formatters;
        writer.beginRun(1);
        bool ok = true;
        for (std::size_t i = 0; i < PointsWriter::blockPoints * 4; ++i)
            ok = writer.add(0.5f, 0.5f, true) && ok;
        EXPECT_FALSE(ok) << formatters;
        EXPECT_FALSE(writer.endRun()) << formatters;
        EXPECT_EQ(output.reason(), "No space left on device") << formatters;
    }
    // In blocks: the block that fills the writer's own stops at the point that filled it.
    for (const unsigned formatters : {0u, 2u}) {
        OutputFile output(open("/dev/full", O_WRONLY | O_CLOEXEC), true);
        PointsWriter writer(output, formatters);
        EXPECT_FALSE(writer.writeHeader()) << formatters;
        writer.beginRun(1);
        const float coordinates[2 * 100] = {};
        const int fullBlocks = static_cast<int>(PointsWriter::blockPoints / 100);
        for (int b = 0; b < fullBlocks; ++b) {
            int added = 0;
            ASSERT_TRUE(writer.addPoints(coordinates, 100, added, [](int) { return true; }));
            ASSERT_EQ(added, 100);
        }
        int added = 0;
        EXPECT_FALSE(writer.addPoints(coordinates, 100, added, [](int) { return true; }))
            << formatters;
        EXPECT_EQ(added, static_cast<int>(PointsWriter::blockPoints) - 100 * fullBlocks - 1)
            << formatters;
        EXPECT_FALSE(writer.endRun()) << formatters;
    }
}

} // namespace
