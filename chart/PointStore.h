// The points of a point series in twelve bytes each: x and y as singles and one attribute
// number (colour and label, kept by the series). Points go into fixed-size chunks, so adding
// one never moves the others; the chunks are booked with MemoryGuard before they are taken.
// Points stand in the order they came until someone needs them in ascending order of x;
// then the unordered tail is sorted and merged in. Cleared chunks wait in a pool shared by all
// stores for the points that usually follow, since fresh memory costs more to fill than the
// filling itself; the pool is emptied whenever memory runs short.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct StoredPoint {
    float x;
    float y;
    std::uint32_t attribute;
};
static_assert(sizeof(StoredPoint) == 12);

class PointStore {
public:
    // Chunks of 6 MiB: a whole number of the 2 MiB pages the system can map them with.
    static constexpr int chunkShift = 19;
    static constexpr int chunkPoints = 1 << chunkShift;
    static constexpr std::size_t chunkBytes = std::size_t(chunkPoints) * sizeof(StoredPoint);
    // Enough for the most points a store holds, std::numeric_limits<int>::max().
    static constexpr std::size_t maxChunks =
        (std::size_t(std::numeric_limits<int>::max()) >> chunkShift) + 1;

    PointStore() = default;
    ~PointStore();
    PointStore(const PointStore &) = delete;
    PointStore &operator=(const PointStore &) = delete;

    int count() const { return count_; }

    // Adds a point when the current chunk has room; false when grow() must come first.
    bool tryAppend(float x, float y, std::uint32_t attribute)
    {
        if (next_ == end_)
            return false;
        *next_++ = StoredPoint{x, y, attribute};
        // Points that arrive in ascending x keep the store ordered at no cost.
        if (ordered_ == count_ && !(x < lastOrderedX_)) {
            ++ordered_;
            lastOrderedX_ = x;
        }
        ++count_;
        return true;
    }

    // Takes a new chunk, booked with MemoryGuard; false (and nothing changed) when the memory
    // cannot be had.
    bool grow();

    // Empties the store. Its chunks go to the pool, up to poolBytes; the rest are freed.
    void clear();
    static constexpr std::size_t poolBytes = std::size_t(256) << 20;
    // Frees the pooled chunks.
    static void releasePool();

    const StoredPoint &operator[](int index) const
    {
        return chunks_[static_cast<std::size_t>(index >> chunkShift)][index & (chunkPoints - 1)];
    }

    bool isOrdered() const { return ordered_ == count_; }
    // Sorts the points by x (ties in no particular order).
    void order();

    // Calls visit(begin, end) for the contiguous runs that make up positions from .. to-1.
    // Safe on another thread while points are added past `to`: it reads nothing but the
    // chunk table, which never moves, and those points.
    template <class Visit>
    void forEachRun(int from, int to, Visit &&visit) const
    {
        while (from < to) {
            const int chunk = from >> chunkShift;
            const int offset = from & (chunkPoints - 1);
            const int length = std::min(to - from, chunkPoints - offset);
            const StoredPoint *begin = chunks_[static_cast<std::size_t>(chunk)] + offset;
            visit(begin, begin + length);
            from += length;
        }
    }

    // Bytes held in chunks.
    std::size_t bytes() const { return chunks_.size() * chunkBytes; }

private:
    StoredPoint &at(int index)
    {
        return chunks_[static_cast<std::size_t>(index >> chunkShift)][index & (chunkPoints - 1)];
    }
    void sortRange(int from, int to);
    bool mergeTail();

    static StoredPoint *obtainChunk(bool largePages);
    static void recycleChunk(StoredPoint *chunk, bool largePages);

    std::vector<StoredPoint *> chunks_;
    StoredPoint *next_ = nullptr;
    StoredPoint *end_ = nullptr;
    int count_ = 0;
    // Positions 0 .. ordered_-1 are known to be in ascending x; lastOrderedX_ is the last x.
    int ordered_ = 0;
    float lastOrderedX_ = -std::numeric_limits<float>::infinity();
};
