/*
 * Computes a run's points from the key and a counter alone, so no state passes between calls.
 * points() walks the range one row of generator words at a time, writing coordinates and class
 * bits, while countInside() checks n and leaves the counting to philox::countInside.
 * seedFromText() yields a seed or throws.
 */
#include "PhiloxStream.h"

#include "Exception.h"
#include "internal/PhiloxLanes.h"

#include <algorithm>
#include <charconv>

std::int32_t PhiloxStream::points(std::uint64_t run, std::int64_t first, int count, float *xy,
                                  std::uint64_t *insideBits) const
{
    // The loop only ever sets bits, so the words have to start at zero; a count of 65 clears two.
    if (insideBits != nullptr)
        std::fill_n(insideBits, (count + 63) / 64, 0);
    std::int32_t inside = 0;
    philox::Words words;
    const philox::Form form = philox::fastestForm();
    int done = 0;
    while (done < count) {
        const std::int64_t point = first + done;
        // From the row that holds the point: rows start at multiples of laneCount, as the
        // wide forms make them.
        const auto pair = static_cast<std::uint32_t>(point / 2);
        const std::uint32_t j0 = pair - pair % philox::laneCount;
        philox::rowWords(form, key_, run, j0, words);
        // Nonzero only in the first row, when the range starts inside it: each later pass begins
        // where a full row ended.
        const int offset = static_cast<int>(point - 2 * static_cast<std::int64_t>(j0));
        const int take = std::min(2 * philox::laneCount - offset, count - done);
        for (int i = 0; i < take; ++i) {
            const int p = offset + i;
            const int lane = p / 2;
            // A lane holds two points: p = 5 is lane 2, half 2, so words 2 and 3 give its x and y.
            const int half = 2 * (p % 2);
            const float x = philox::coordinate(words.w[half][lane]);
            const float y = philox::coordinate(words.w[half + 1][lane]);
            xy[2 * (done + i)] = x;
            xy[2 * (done + i) + 1] = y;
            const bool isInside = isInsideUnitCircle(x, y);
            inside += isInside;
            if (insideBits != nullptr && isInside)
                insideBits[(done + i) / 64] |= std::uint64_t(1) << ((done + i) % 64);
        }
        done += take;
    }
    return inside;
}

InsideCount PhiloxStream::countInside(std::uint64_t run, std::int32_t n,
                                      const std::atomic<bool> *stop) const
{
    if (n < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
    return philox::countInside(key_, run, n, stop);
}

std::uint64_t seedFromText(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    const std::string_view digits =
        first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
    // Signs and inner blanks fail the digit test; 18446744073709551616 passes it but overflows,
    // which `error` reports.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        error != std::errc() || end != digits.data() + digits.size())
        throw Exception("The seed must be a whole number from 0 to 18446744073709551615");
    return seed;
}
