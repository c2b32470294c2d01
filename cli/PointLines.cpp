#include "PointLines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// The shift that brings byte `i` of a 64-bit word, as stored in memory, to the lowest byte.
constexpr int byteShift(int i)
{
    return std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
}

// "run,index," of one line after the other. The index counts up in a word of its last (up to)
// eight digits, kept in a register; the run and the digits before those eight are a prepared
// prefix of 16 bytes, in two more, made again only when the index gains a digit or its last
// eight digits roll over. The loop keeps all of it in locals: a member the text's stores (char)
// might alias would be stored and loaded again for every line.
struct LineStart {
    std::uint64_t prefix[2];
    std::size_t prefixSize;
    std::uint64_t digits;
    int digitCount;
    std::uint32_t nextPrepare; // the index at which to prepare again
};

LineStart prepareLineStart(std::int32_t run, std::uint32_t index)
{
    char text[32] = {};
    char *end = std::to_chars(text, text + 11, run).ptr;
    *end++ = ',';
    const auto runSize = static_cast<std::size_t>(end - text);
    char *const indexEnd = std::to_chars(end, end + 10, index).ptr;
    const int indexSize = static_cast<int>(indexEnd - end);
    LineStart start{};
    start.digitCount = std::min(indexSize, 8);
    start.prefixSize = runSize + static_cast<std::size_t>(indexSize - start.digitCount);
    char prefix[16] = {};
    std::memcpy(prefix, text, start.prefixSize);
    std::memcpy(start.prefix, prefix, sizeof prefix);
    std::memcpy(&start.digits, indexEnd - start.digitCount,
                static_cast<std::size_t>(start.digitCount));
    // The next power of ten, or the next multiple of 10^8, whichever comes first; past the
    // largest index, never.
    std::uint64_t power = 10;
    while (power <= index)
        power *= 10;
    const std::uint64_t roll = (index / 100000000 + 1) * std::uint64_t{100000000};
    start.nextPrepare = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::min(power, roll), std::numeric_limits<std::uint32_t>::max()));
    return start;
}

} // namespace

char *PointLines::write(char *out, const Point *point, std::size_t count, std::int32_t run,
                        std::uint32_t index)
{
    const Point *const last = point + count;
    while (point != last) {
        const LineStart start = prepareLineStart(run, index);
        const std::uint64_t prefixLow = start.prefix[0];
        const std::uint64_t prefixHigh = start.prefix[1];
        const std::size_t prefixSize = start.prefixSize;
        const int digitCount = start.digitCount;
        const int lastShift = byteShift(digitCount - 1);
        std::uint64_t digits = start.digits;
        // Up to the next index that needs a new start, or the end of the block.
        const Point *const stretchEnd = point +
            std::min<std::size_t>(static_cast<std::size_t>(last - point),
                                  std::size_t{start.nextPrepare} - index);
        index += static_cast<std::uint32_t>(stretchEnd - point);
        for (; point != stretchEnd; ++point) {
            std::memcpy(out, &prefixLow, 8);
            std::memcpy(out + 8, &prefixHigh, 8);
            out += prefixSize;
            std::memcpy(out, &digits, 8);
            out += digitCount;
            *out++ = ',';
            out = writeShortestFloat(out, point->x);
            *out++ = ',';
            out = writeShortestFloat(out, point->y);
            out[0] = ',';
            out[1] = static_cast<char>('0' + point->inside);
            out[2] = '\n';
            out += 3;

            if (((digits >> lastShift) & 0xFF) != '9') {
                digits += std::uint64_t{1} << lastShift;
            } else {
                // Nines become zeros up to the digit that counts up; after the stretch's last
                // line there may be none, but then the digits are prepared again.
                int i = digitCount - 1;
                for (; i >= 0 && ((digits >> byteShift(i)) & 0xFF) == '9'; --i)
                    digits -= std::uint64_t{'9' - '0'} << byteShift(i);
                if (i >= 0)
                    digits += std::uint64_t{1} << byteShift(i);
            }
        }
    }
    return out;
}
