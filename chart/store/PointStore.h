// The points of a point series: x and y as singles, eight bytes, and apart from them each
// point's attribute (the number of its colour and label in the series' table), packed into as
// few bits as the attributes of its chunk need: none for one attribute, one for two, 17 for
// 70,000. A series of two colours thus takes 8.125 bytes a point; one of many colours or
// labels takes more, at most 12. A chunk's attributes are widened when a larger one comes.
// Points go into fixed-size chunks (PointChunk), so adding one never moves the others; the
// chunks are booked with MemoryGuard before they are taken. Points stand in the order they came
// until someone needs them in ascending order of x; then the unordered tail is sorted and
// merged in (PointOrdering). Cleared chunks wait in a pool shared by all stores (ChunkPool) for
// the points that usually follow. When the pool has none left, a thread of the store's own
// (PageFaulter) brings in the memory of the next chunk while the current one fills, so that the
// thread adding points does not wait for the system to supply fresh pages.
#pragma once

#include "store/ChunkPool.h"
#include "store/PackedAttributes.h"
#include "store/PointChunk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class PageFaulter;

class PointStore {
public:
    static constexpr int chunkShift = ::chunkShift;
    static constexpr int chunkPoints = ::chunkPoints;
    static constexpr std::size_t chunkBytes = ::chunkBytes;
    static constexpr std::size_t maxChunks = ::maxChunks;

    // The bits an attribute needs, and with them every smaller one.
    static unsigned widthFor(std::uint32_t attribute)
    {
        unsigned width = 0;
        while (width < 32 && (attribute >> width) != 0)
            ++width;
        return width;
    }
    // What a chunk's attributes take at a width.
    static constexpr std::size_t attributeBytes(unsigned width)
    {
        return chunkAttributeBytes(width);
    }
    // What `count` points take in chunks whose attributes are `width` bits wide.
    static std::size_t bytesFor(std::int64_t count, unsigned width);

    // The share of a chunk filled when the next one is made ready, if the pool has none: late
    // enough that a store which ends early in a chunk holds no chunk more than it needs, early
    // enough that the next chunk is ready when the current one is full.
    static constexpr int readyMark = chunkPoints / 2;

    // A store holds at most `capacity` points (a test may give fewer than the most).
    explicit PointStore(int capacity = std::numeric_limits<int>::max());
    ~PointStore();
    PointStore(const PointStore &) = delete;
    PointStore &operator=(const PointStore &) = delete;

    int count() const { return countBefore_ + static_cast<int>(next_ - chunkStart_); }

    // Adds a point when the current chunk has room and its attributes are wide enough for
    // this one; false when grow() or widen() must come first. The usual add is a handful of
    // instructions: it is most of what a run does besides drawing its random numbers.
    bool tryAppend(float x, float y, std::uint32_t attribute)
    {
        return attribute <= mask_ && tryAppendTaken(x, y, attribute);
    }
    // The same for an attribute of a point the store took since it was last cleared, which
    // always fits: attributes are widened, never narrowed. False when grow() must come first.
    bool tryAppendTaken(float x, float y, std::uint32_t attribute)
    {
        if (next_ == end_) [[unlikely]]
            return appendAtGroupEnd(x, y, attribute);
        StoredPoint *at = next_++;
        *at = StoredPoint{x, y};
        // The point's slot in its group, from its address: chunks are aligned to their size.
        *reinterpret_cast<std::uint32_t *>(reinterpret_cast<char *>(staged_) +
                                           ((reinterpret_cast<std::uintptr_t>(at) >> 1) &
                                            (groupPoints - 1) * sizeof(std::uint32_t))) = attribute;
        // Points that arrive in ascending x keep the store ordered at no cost.
        if (inOrder_) [[unlikely]]
            keepOrder(x);
        return true;
    }
    // Adds up to `count` points, x and y in turn, with attributes of points the store took
    // since it was last cleared: the same as tryAppendTaken for each in turn, but a group's
    // worth copied at once. Returns how many it took, fewer than `count` when grow() must come
    // first.
    // `coordinates` may be the place placeFor() gave for them.
    int appendTaken(const float *coordinates, const std::uint32_t *attributes, int count);
    // The same with attribute `whenSet` for the points whose flag is set and `whenClear` for the
    // others, the i-th point's flag bit (firstFlag + i) % 64 of flags[(firstFlag + i) / 64],
    // without an attribute a point to pass on: how a series of two kinds of point adds a block.
    int appendChosen(const float *coordinates, const std::uint64_t *flags, int firstFlag,
                     std::uint32_t whenSet, std::uint32_t whenClear, int count);
    // Where the next `count` points go, when the current chunk has room for them all: their
    // coordinates may be written there, x and y in turn, before appendTaken takes them from
    // there. Null when the chunk has less room. Nothing past the points added reads it.
    float *placeFor(int count)
    {
        return chunkEnd_ - next_ >= count ? reinterpret_cast<float *>(next_) : nullptr;
    }
    bool hasRoom() const { return next_ != chunkEnd_; }

    // Takes a new chunk, booked with MemoryGuard, with attributes as wide as the widest chunk's
    // and wide enough for `attribute`; false (and nothing changed) when the memory cannot be had.
    bool grow(std::uint32_t attribute);
    // Widens the current chunk's attributes for `attribute`, moving the ones it holds; false
    // (and nothing changed) when the memory cannot be had. Nothing may read the current chunk
    // meanwhile.
    bool widen(std::uint32_t attribute);

    // Empties the store. Its chunks, and one made ready, go to the pool, up to poolBytes, and
    // their attribute words, up to an eighth of that; the rest are freed.
    void clear();
    static constexpr std::size_t poolBytes = ChunkPool::poolBytes;
    // Frees the pooled chunks and attribute words.
    static void releasePool() { ChunkPool::release(); }
    // What the pooled chunks and attribute words take.
    static std::size_t pooledBytes() { return ChunkPool::pooledBytes(); }

    StoredPoint point(int index) const
    {
        return chunks_[static_cast<std::size_t>(index >> chunkShift)]
            .points[index & (chunkPoints - 1)];
    }
    std::uint32_t attribute(int index) const
    {
        flushPending();
        return packedAttribute(index);
    }

    // Writes the attributes added so far into the chunk's words: they are written a group of
    // points at a time while points are added, so a reader on another thread sees the points
    // of a count published after this. Only the thread adding points calls it.
    void flushPending() const;

    // How many points have an attribute `a` with matches[a] true; matches holds an entry for
    // every attribute the store holds.
    int countMatching(const std::vector<char> &matches) const;

    bool isOrdered() const { return inOrder_; }
    // Sorts the points by x (ties in no particular order). Every chunk's attributes are first
    // made as wide as the widest's, so that any point can go anywhere: false, and nothing
    // moved, when the memory for that cannot be had.
    bool order();

    // Calls visit(begin, end, attributes) for the contiguous runs that make up positions
    // from .. to-1, on the thread adding points.
    template <class Visit>
    void forEachRun(int from, int to, Visit &&visit) const
    {
        flushPending();
        forEachPublishedRun(from, to, std::forward<Visit>(visit));
    }
    // The same, safe on another thread while points are added past `to`, as long as the count
    // `to` was published to it after flushPending(): it reads nothing but the chunk table,
    // which never moves, and those points.
    template <class Visit>
    void forEachPublishedRun(int from, int to, Visit &&visit) const
    {
        while (from < to) {
            const PointChunk &chunk = chunks_[static_cast<std::size_t>(from >> chunkShift)];
            const int offset = from & (chunkPoints - 1);
            const int length = std::min(to - from, chunkPoints - offset);
            const StoredPoint *begin = chunk.points + offset;
            visit(
                begin, begin + length,
                PackedAttributes(chunk.attributes, chunk.width, static_cast<std::size_t>(offset)));
            from += length;
        }
    }

    // Bytes held in chunks, coordinates and attributes, and in the chunks made ready for the
    // points to come.
    std::size_t bytes() const { return bytes_ + readyCount_ * chunkBytes; }
    // Whether the next chunk was made ready ahead of need, and how many are (for tests).
    bool hasReadyChunk() const { return readyCount_ != 0; }
    int readyChunks() const { return static_cast<int>(readyCount_); }
    // How many it makes ready now (for tests and benchmarks).
    unsigned chunksAheadNow() const { return aheadNow_; }

    // The most chunks a store makes ready ahead of need, each brought in by a thread of its
    // own: more than one where the process may use cores to spare, since one thread supplying
    // fresh pages is slower than a run fills them. A store begins with up to startChunksAhead
    // and takes one more each time the run had to wait for the oldest to be brought in, up to
    // this, so that as many threads bring in memory as the run needs to keep up. Taken by stores
    // made after it is set; 0 (the default) counts the cores of the process's CPU set.
    static constexpr unsigned maxChunksAhead = 16;
    static constexpr unsigned startChunksAhead = 3;
    static void setChunksAhead(unsigned chunks);
    static unsigned chunksAhead();

private:
    // Attributes are kept as they come for a group of 64 points, whose packed attributes are
    // `width` whole words, and packed when the group is full or flushed: packing with every
    // point costs more than a nanosecond a point.
    static constexpr unsigned groupPoints = packGroupPoints;
    static_assert(chunkPoints % groupPoints == 0 && readyMark % groupPoints == 0);
    // Packs the staged attributes of the group's first `count` points into its words.
    void packStaged(unsigned count) const;
    // At the end of a group: packs the group, has the next chunk made ready at the ready mark
    // and starts the next group; false at the chunk's end.
    bool startNextGroup();
    // The same, and adds the point.
    bool appendAtGroupEnd(float x, float y, std::uint32_t attribute);
    void keepOrder(float x)
    {
        if (x < lastOrderedX_) {
            inOrder_ = false;
            ordered_ = count() - 1;
        } else {
            lastOrderedX_ = x;
        }
    }
    // Appends up to `count` points, a group's worth at a time, the attributes of each stretch
    // staged by stage(slots, from, length); returns how many it took.
    template <class Stage>
    int appendGroups(const float *coordinates, int count, Stage &&stage);
    // keepOrder for `count` points, x and y in turn, about to follow the last one.
    void keepOrderOf(const float *coordinates, int count);
    // As stored in the words, without what is pending.
    std::uint32_t packedAttribute(int index) const
    {
        const PointChunk &chunk = chunks_[static_cast<std::size_t>(index >> chunkShift)];
        return readPacked(chunk.attributes, chunk.width,
                          static_cast<std::size_t>(index & (chunkPoints - 1)));
    }
    // Makes chunk `index` hold `width` bits an attribute; false when the memory cannot be had.
    bool rewiden(std::size_t index, unsigned width);
    int usedIn(std::size_t index) const;
    // Points the appending state at the last chunk.
    void resumeAppending();
    // Tops the chunks made ready up to aheadNow_, as far as the capacity and the memory go.
    void makeNextChunkReady();
    // Waits until the oldest chunk made ready is, and hands it over; null when there is none.
    StoredPoint *takeReadyChunk();

    std::vector<PointChunk> chunks_;
    std::size_t bytes_ = 0;
    // Appending into the last chunk, which starts at `chunkStart_` after `countBefore_` points:
    // where the next point goes, where the group of points it belongs to ends (the group
    // starts groupPoints before; the last group of a store's last chunk may be shorter), where
    // the chunk's room ends (short of its end in the last chunk, so that the store holds no
    // more than capacity_), and whether the ready mark is still to come. The attributes,
    // `width_` bits each, of the group are staged, one a slot, and go to the words from
    // `word_` on.
    int capacity_;
    StoredPoint *chunkStart_ = nullptr;
    int countBefore_ = 0;
    StoredPoint *next_ = nullptr;
    StoredPoint *end_ = nullptr;
    StoredPoint *chunkEnd_ = nullptr;
    bool markAhead_ = false;
    std::uint64_t *word_ = nullptr;
    unsigned width_ = 0;
    std::uint64_t mask_ = 0;
    std::uint32_t staged_[groupPoints] = {};
    // At a width of one bit, the group's first slots whose attributes went to its word at
    // once, not staged (appendChosen's): the staged ones are packed after them.
    unsigned packedSlots_ = 0;
    // The widest attributes of any chunk.
    unsigned widest_ = 0;
    // Whether every point is in ascending x, the last x being lastOrderedX_; if not, the first
    // ordered_ are.
    bool inOrder_ = true;
    int ordered_ = 0;
    float lastOrderedX_ = -std::numeric_limits<float>::infinity();
    // The next chunks, booked, oldest first from readyHead_, while their faulters bring in
    // their memory or once they have; slot i is brought in by faulters_[i]. Up to aheadNow_ are
    // made ready, which grows up to chunksAhead_.
    unsigned chunksAhead_;
    unsigned aheadNow_;
    std::array<StoredPoint *, maxChunksAhead> ready_{};
    unsigned readyHead_ = 0;
    unsigned readyCount_ = 0;
    std::array<std::unique_ptr<PageFaulter>, maxChunksAhead> faulters_;
};
