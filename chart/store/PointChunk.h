// The unit a point store is made of: a chunk of points' coordinates, and beside it the words
// that hold its points' attributes packed. Shared by the store, its pool and its ordering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

struct StoredPoint {
    float x;
    float y;
};
static_assert(sizeof(StoredPoint) == 8);

// Chunks of 2 MiB of coordinates: one of the large pages the system can map them with.
constexpr int chunkShift = 18;
constexpr int chunkPoints = 1 << chunkShift;
constexpr std::size_t chunkBytes = std::size_t(chunkPoints) * sizeof(StoredPoint);
// Enough for the most points a store holds, std::numeric_limits<int>::max().
constexpr std::size_t maxChunks = (std::size_t(std::numeric_limits<int>::max()) >> chunkShift) + 1;

// What a chunk's attributes take at a width.
constexpr std::size_t chunkAttributeBytes(unsigned width)
{
    return std::size_t(chunkPoints) / 8 * width;
}

struct PointChunk {
    StoredPoint *points;
    std::uint64_t *attributes; // null while width is 0
    unsigned width;
};
