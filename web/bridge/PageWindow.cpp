/*
 * Collects a run's points in a fixed stage and passes them to the page's script in batches, so
 * that calls out of WebAssembly stay few. Points come in through addPoint or addClassifiedPoints;
 * they go out when the stage lacks room, when enough time has passed at an event pass, or before a
 * result line. setProgressMax must come first in a run, since it resets the stage and the clock.
 */
#include "bridge/PageWindow.h"

#include "EstimationRun.h"

#include <emscripten.h>

#include <array>
#include <cstring>

// The worker's hooks on the module; each copies what it is given before it returns.
EM_JS(void, pageRunStarts, (std::int32_t points), { Module["onRunStart"](points); });
// The shift by 2 turns a byte address into an index of 4-byte floats. Both subarrays are views of
// the stage itself, which the next points overwrite.
EM_JS(void, pagePoints,
      (const float *coordinates, const std::uint8_t *inside, int count, std::int32_t position), {
          Module["onPoints"](HEAPF32.subarray(coordinates >> 2, (coordinates >> 2) + 2 * count),
                             HEAPU8.subarray(inside, inside + count), position);
      });
EM_JS(void, pageResultLine, (const char *line), { Module["onResultLine"](UTF8ToString(line)); });
EM_JS(void, pageResult, (std::int32_t points, std::int32_t inside),
      { Module["onResult"](points, inside); });

namespace {

// For each byte of bits, the eight flag bytes it stands for, the lowest bit first.
const std::array<std::uint64_t, 256> &byteFlags()
{
    // Byte 5 has bits 0 and 2 set, so its entry is 0x10001, which lies in little-endian memory as
    // 1, 0, 1 and five zeros.
    static const std::array<std::uint64_t, 256> table = [] {
        std::array<std::uint64_t, 256> flags{};
        for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                flags[byte] |= std::uint64_t((byte >> bit) & 1) << (8 * bit);
        return flags;
    }();
    return table;
}

} // namespace

PageWindow::PageWindow()
    : coordinates_(2 * static_cast<std::size_t>(stagingCapacity)), inside_(stagingCapacity)
{}

void PageWindow::setProgressMax(std::int32_t maximum)
{
    // Points still staged from an earlier run are dropped here, not handed over.
    staged_ = 0;
    position_ = 0;
    passesUnread_ = 0;
    lastHandover_ = emscripten_get_now();
    if (!quiet_)
        pageRunStarts(maximum);
}

void PageWindow::processMessages()
{
    if (++passesUnread_ < passesPerClockReading)
        return;
    passesUnread_ = 0;
    if (staged_ > 0 && emscripten_get_now() - lastHandover_ >= handoverInterval)
        handOver();
}

void PageWindow::handOver()
{
    if (!quiet_)
        pagePoints(coordinates_.data(), inside_.data(), staged_, position_);
    staged_ = 0;
    lastHandover_ = emscripten_get_now();
}

float *PageWindow::placeForPoints(int count)
{
    // `count` may be at most stagingCapacity: even an emptied stage holds no more.
    if (staged_ + count > stagingCapacity)
        handOver();
    return coordinates_.data() + 2 * static_cast<std::size_t>(staged_);
}

void PageWindow::addPoint(double x, double y, const std::string &, TColor colour)
{
    if (staged_ == stagingCapacity)
        handOver();
    coordinates_[2 * staged_] = static_cast<float>(x);
    coordinates_[2 * staged_ + 1] = static_cast<float>(y);
    inside_[staged_] = colour == insideColour;
    ++staged_;
    ++pointTotal_;
}

void PageWindow::addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits, int,
                                     int count, int &added)
{
    // This comes before `flags` is computed, because it may hand over and set staged_ back to 0.
    float *place = placeForPoints(count - added);
    // A run writes its coordinates where placeForPoints said; other callers hand their own.
    if (coordinates + 2 * added != place) {
        for (int i = added; i < count; ++i, place += 2) {
            place[0] = coordinates[2 * i];
            place[1] = coordinates[2 * i + 1];
        }
    }
    // Shifted so that flags[i] takes the batch's own index: with 300 staged and 100 added,
    // flags[100] is slot 300.
    std::uint8_t *flags = inside_.data() + staged_ - added;
    int i = added;
    // Whole bytes of bits at once, eight flags a table entry.
    for (; i % 8 != 0 && i < count; ++i)
        flags[i] = static_cast<std::uint8_t>(insideBit(insideBits, i));
    for (; i + 8 <= count; i += 8) {
        // As i is a multiple of 8 here, the byte never straddles two words: i = 72 reads bits 8 to
        // 15 of word 1.
        const auto byte = static_cast<std::uint8_t>(insideBits[i >> 6] >> (i & 63));
        std::memcpy(flags + i, &byteFlags()[byte], 8);
    }
    for (; i < count; ++i)
        flags[i] = static_cast<std::uint8_t>(insideBit(insideBits, i));
    staged_ += count - added;
    pointTotal_ += count - added;
    added = count;
}

void PageWindow::appendResultLine(const std::string &line)
{
    // The page thus has the points staged so far before the line that follows them.
    if (staged_ > 0)
        handOver();
    if (!quiet_)
        pageResultLine(line.c_str());
}

void PageWindow::appendResult(const RunResult &result)
{
    if (!quiet_)
        pageResult(result.points, result.inside);
}
