#include "store/PointStore.h"

#include "store/ChunkPool.h"
#include "store/PageFaulter.h"
#include "store/PointOrdering.h"

#include "Processors.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

std::size_t PointStore::bytesFor(std::int64_t count, unsigned width)
{
    const auto chunks = static_cast<std::size_t>(
        (std::max<std::int64_t>(count, 0) + chunkPoints - 1) >> chunkShift);
    return chunks * (chunkBytes + attributeBytes(width));
}

PointStore::PointStore(int capacity)
    : capacity_(std::max(capacity, 1)),
      chunksAhead_(chunksAhead()),
      aheadNow_(std::min(chunksAhead_, startChunksAhead))
{}

PointStore::~PointStore()
{
    clear();
    // The faulters have nothing in hand now; they end with the store.
    for (std::unique_ptr<PageFaulter> &faulter : faulters_)
        faulter.reset();
}

int PointStore::usedIn(std::size_t index) const
{
    return index + 1 < chunks_.size() ? chunkPoints
                                      : static_cast<int>(next_ - chunks_[index].points);
}

void PointStore::resumeAppending()
{
    const PointChunk &chunk = chunks_.back();
    const int used = usedIn(chunks_.size() - 1);
    chunkStart_ = chunk.points;
    countBefore_ = static_cast<int>(chunks_.size() - 1) * chunkPoints;
    next_ = chunk.points + used;
    const int room = std::min(chunkPoints, capacity_ - countBefore_);
    chunkEnd_ = chunk.points + room;
    if (used > readyMark)
        markAhead_ = false;
    width_ = chunk.width;
    mask_ = (std::uint64_t(1) << width_) - 1;
    // The group that holds the last point; a full one is packed again when the next point comes.
    const auto group = used == 0 ? 0 : static_cast<std::size_t>(used - 1) / groupPoints;
    const auto first = group * groupPoints;
    end_ = chunk.points + std::min(first + groupPoints, static_cast<std::size_t>(room));
    word_ = chunk.attributes + group * width_;
    packedSlots_ = 0;
    // What the words hold of the group, which widening or ordering may have moved.
    for (std::size_t i = first; i < static_cast<std::size_t>(used); ++i)
        staged_[i - first] = readPacked(chunk.attributes, width_, i);
}

bool PointStore::startNextGroup()
{
    if (next_ == chunkEnd_)
        return false;
    if (next_ != chunkStart_) {
        packStaged(groupPoints);
        word_ += width_;
        packedSlots_ = 0;
    }
    end_ = std::min(end_ + groupPoints, chunkEnd_);
    if (markAhead_ && next_ == chunkStart_ + readyMark) {
        markAhead_ = false;
        makeNextChunkReady();
    }
    return true;
}

bool PointStore::appendAtGroupEnd(float x, float y, std::uint32_t attribute)
{
    return startNextGroup() && tryAppendTaken(x, y, attribute);
}

template <class Stage>
int PointStore::appendGroups(const float *coordinates, int count, Stage &&stage)
{
    static_assert(sizeof(StoredPoint) == 2 * sizeof(float));
    int taken = 0;
    while (taken < count) {
        if (next_ == end_ && !startNextGroup())
            break;
        // As far as the group goes: its staged attributes are the slots from the point's on.
        const int length = std::min(count - taken, static_cast<int>(end_ - next_));
        const auto slot = static_cast<std::size_t>(next_ - chunkStart_) % groupPoints;
        if (inOrder_) [[unlikely]]
            keepOrderOf(coordinates + 2 * taken, length);
        // Written in place already, or to be copied.
        if (const float *from = coordinates + 2 * taken; from != reinterpret_cast<float *>(next_))
            std::memcpy(next_, from, sizeof(StoredPoint) * length);
        stage(staged_ + slot, taken, length);
        next_ += length;
        taken += length;
    }
    return taken;
}

int PointStore::appendTaken(const float *coordinates, const std::uint32_t *attributes, int count)
{
    return appendGroups(coordinates, count,
                        [attributes](std::uint32_t *slots, int from, int length) {
                            std::memcpy(slots, attributes + from, sizeof(std::uint32_t) * length);
                        });
}

void PointStore::packStaged(unsigned count) const
{
    if (packedSlots_ == 0) {
        packGroup(staged_, count, width_, word_);
        return;
    }
    // One bit a point, the first packedSlots_ in the word already.
    if (count <= packedSlots_)
        return;
    std::uint64_t bits = 0;
    for (unsigned i = packedSlots_; i < count; ++i)
        bits |= std::uint64_t(staged_[i]) << i;
    const std::uint64_t packed = (std::uint64_t(1) << packedSlots_) - 1;
    storePackedWord(*word_, (loadPackedWord(*word_) & packed) | bits);
}

namespace {

// Bits from .. from + count - 1 (count at most 64) of words of bits, as the low bits of a word.
std::uint64_t bitsAt(const std::uint64_t *words, int from, int count)
{
    const auto shift = static_cast<unsigned>(from & 63);
    std::uint64_t bits = words[from >> 6] >> shift;
    if (shift != 0 && shift + static_cast<unsigned>(count) > 64)
        bits |= words[(from >> 6) + 1] << (64 - shift);
    return count == 64 ? bits : bits & ((std::uint64_t(1) << count) - 1);
}

} // namespace

int PointStore::appendChosen(const float *coordinates, const std::uint64_t *flags, int firstFlag,
                             std::uint32_t whenSet, std::uint32_t whenClear, int count)
{
    if (width_ == 1 && (whenSet | whenClear) <= 1) {
        // One bit a point: a group's flags go to its word at once.
        const std::uint64_t clear = 0 - std::uint64_t(whenClear);
        const std::uint64_t differ = 0 - std::uint64_t(whenSet ^ whenClear);
        return appendGroups(coordinates, count, [&](std::uint32_t *slots, int from, int length) {
            const auto slot = static_cast<unsigned>(slots - staged_);
            // What was staged before goes to the word first.
            if (packedSlots_ != slot)
                packStaged(slot);
            const std::uint64_t bits = clear ^ (bitsAt(flags, firstFlag + from, length) & differ);
            const std::uint64_t before = (std::uint64_t(1) << slot) - 1;
            const std::uint64_t taken =
                length + slot >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (slot + length)) - 1;
            storePackedWord(*word_, (loadPackedWord(*word_) & before) | ((bits << slot) & taken));
            packedSlots_ = slot + static_cast<unsigned>(length);
        });
    }
    const std::uint32_t differ = whenSet ^ whenClear;
    return appendGroups(coordinates, count, [&](std::uint32_t *slots, int from, int length) {
        // Without a branch.
        for (int i = 0; i < length; ++i)
            slots[i] = whenClear ^
                (differ &
                 (0u - readPacked(flags, 1, static_cast<std::size_t>(firstFlag + from + i))));
    });
}

void PointStore::keepOrderOf(const float *coordinates, int count)
{
    const int first = this->count();
    for (int i = 0; i < count; ++i) {
        const float x = coordinates[2 * i];
        if (x < lastOrderedX_) {
            inOrder_ = false;
            ordered_ = first + i;
            return;
        }
        lastOrderedX_ = x;
    }
}

void PointStore::flushPending() const
{
    // The points of the group the last point belongs to; at a chunk's start there are none,
    // and its words may lie past the chunk's end.
    if (const auto used = next_ - chunkStart_; used != 0)
        packStaged(static_cast<unsigned>((used - 1) % groupPoints + 1));
}

bool PointStore::grow(std::uint32_t attribute)
{
    if (count() >= capacity_)
        return false;
    try {
        // Room for every chunk a store can have, at once: the table then never moves, so that
        // a reader on another thread may look up the chunks of points already added while
        // more are added.
        chunks_.reserve(maxChunks);
    } catch (const std::bad_alloc &) {
        return false;
    }
    const unsigned width = std::max(widest_, widthFor(attribute));
    flushPending();
    StoredPoint *points = takeReadyChunk();
    if (points == nullptr)
        points = ChunkPool::takeChunk(!chunks_.empty());
    if (points == nullptr)
        return false;
    std::uint64_t *attributes = nullptr;
    if (width != 0 && (attributes = ChunkPool::takeAttributes(width)) == nullptr) {
        ChunkPool::giveChunk(points, !chunks_.empty());
        return false;
    }
    chunks_.push_back({points, attributes, width});
    bytes_ += chunkBytes + attributeBytes(width);
    widest_ = width;
    next_ = points;
    // A chunk after this one can come.
    markAhead_ = static_cast<std::int64_t>(chunks_.size()) * chunkPoints < capacity_;
    resumeAppending();
    return true;
}

namespace {

// 0: from the CPU set.
std::atomic<unsigned> chunksAheadSetting{0};

// One core for the thread adding points and one for the thread drawing them ahead; each core
// beyond those can bring in a chunk of its own.
unsigned chunksAheadForCpuSet()
{
    const int spare = static_cast<int>(usableProcessors()) - 2;
    return static_cast<unsigned>(std::clamp(spare, 1, int(PointStore::maxChunksAhead)));
}

} // namespace

void PointStore::setChunksAhead(unsigned chunks)
{
    chunksAheadSetting = std::min(chunks, maxChunksAhead);
}

unsigned PointStore::chunksAhead()
{
    const unsigned set = chunksAheadSetting;
    static const unsigned fromCpuSet = chunksAheadForCpuSet();
    return set != 0 ? set : fromCpuSet;
}

// Only when the pool has no chunk for the next grow(), and only with memory to spare: else
// grow() takes its chunk as it would have. Never past the chunks the capacity needs.
void PointStore::makeNextChunkReady()
{
    const std::int64_t chunksForCapacity =
        (static_cast<std::int64_t>(capacity_) + chunkPoints - 1) / chunkPoints;
    while (readyCount_ < aheadNow_ &&
           static_cast<std::int64_t>(chunks_.size() + readyCount_) < chunksForCapacity) {
        StoredPoint *chunk = ChunkPool::takeChunkAhead();
        if (chunk == nullptr)
            return;
        const unsigned slot = (readyHead_ + readyCount_) % maxChunksAhead;
        std::unique_ptr<PageFaulter> &faulter = faulters_[slot];
        try {
            if (faulter == nullptr)
                faulter = std::make_unique<PageFaulter>();
        } catch (const std::system_error &) {
            // No thread to be had: the chunk waits for grow() unfaulted.
        } catch (const std::bad_alloc &) {}
        if (faulter != nullptr)
            faulter->fault(chunk, chunkBytes);
        ready_[slot] = chunk;
        ++readyCount_;
    }
}

StoredPoint *PointStore::takeReadyChunk()
{
    if (readyCount_ == 0)
        return nullptr;
    const unsigned slot = readyHead_;
    StoredPoint *chunk = std::exchange(ready_[slot], nullptr);
    // The run caught up with the memory brought in: one more thread brings it in from now on.
    if (faulters_[slot] != nullptr && faulters_[slot]->wait() && aheadNow_ < chunksAhead_)
        ++aheadNow_;
    readyHead_ = (readyHead_ + 1) % maxChunksAhead;
    --readyCount_;
    return chunk;
}

bool PointStore::rewiden(std::size_t index, unsigned width)
{
    PointChunk &chunk = chunks_[index];
    if (chunk.width >= width)
        return true;
    flushPending();
    std::uint64_t *words = ChunkPool::takeAttributes(width);
    // The chunks made ready ahead of need may be just what is missing.
    while (words == nullptr) {
        StoredPoint *ready = takeReadyChunk();
        if (ready == nullptr)
            return false;
        ChunkPool::freeChunk(ready);
        words = ChunkPool::takeAttributes(width);
    }
    const int used = usedIn(index);
    for (int i = 0; i < used; ++i)
        writePacked(words, width, static_cast<std::size_t>(i),
                    readPacked(chunk.attributes, chunk.width, static_cast<std::size_t>(i)));
    ChunkPool::giveAttributes(chunk.attributes, chunk.width);
    bytes_ += attributeBytes(width) - attributeBytes(chunk.width);
    chunk.attributes = words;
    chunk.width = width;
    widest_ = std::max(widest_, width);
    if (index + 1 == chunks_.size())
        resumeAppending();
    return true;
}

bool PointStore::widen(std::uint32_t attribute)
{
    return !chunks_.empty() && rewiden(chunks_.size() - 1, widthFor(attribute));
}

void PointStore::clear()
{
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        ChunkPool::giveChunk(chunks_[i].points, i > 0);
        ChunkPool::giveAttributes(chunks_[i].attributes, chunks_[i].width);
    }
    chunks_.clear();
    while (StoredPoint *chunk = takeReadyChunk())
        ChunkPool::giveChunk(chunk, true);
    bytes_ = 0;
    next_ = end_ = chunkEnd_ = nullptr;
    markAhead_ = false;
    word_ = nullptr;
    packedSlots_ = 0;
    width_ = 0;
    mask_ = 0;
    widest_ = 0;
    chunkStart_ = nullptr;
    countBefore_ = 0;
    inOrder_ = true;
    ordered_ = 0;
    lastOrderedX_ = -std::numeric_limits<float>::infinity();
}

int PointStore::countMatching(const std::vector<char> &matches) const
{
    flushPending();
    int count = 0;
    for (std::size_t index = 0; index < chunks_.size(); ++index) {
        const PointChunk &chunk = chunks_[index];
        const int used = usedIn(index);
        if (chunk.width == 0) {
            count += matches[0] ? used : 0;
        } else if (chunk.width == 1) {
            // Two attributes: count the ones, a word at a time.
            int ones = 0;
            const auto words = static_cast<std::size_t>(used) / 64;
            for (std::size_t w = 0; w < words; ++w)
                ones += std::popcount(loadPackedWord(chunk.attributes[w]));
            if (const unsigned rest = static_cast<unsigned>(used) % 64; rest != 0)
                ones += std::popcount(loadPackedWord(chunk.attributes[words]) &
                                      ((std::uint64_t(1) << rest) - 1));
            // Bits are this wide only once a second attribute was stored.
            count += (matches[0] ? used - ones : 0) + (matches[1] ? ones : 0);
        } else {
            PackedAttributes attributes(chunk.attributes, chunk.width, 0);
            for (int i = 0; i < used; ++i)
                count += matches[attributes.next()];
        }
    }
    return count;
}

bool PointStore::order()
{
    if (inOrder_)
        return true;
    // Sorting reads and writes the words themselves.
    flushPending();
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (!rewiden(i, widest_))
            return false;
    // A short tail is merged in; a long one, or no room for the merge buffer, means sorting
    // everything in place.
    const int count = this->count();
    const int tail = count - ordered_;
    PointOrdering ordering(chunks_);
    if (ordered_ == 0 || tail > count / 4 || !ordering.mergeTail(ordered_, count))
        ordering.sort(0, count);
    inOrder_ = true;
    lastOrderedX_ = point(count - 1).x;
    // The word the next attribute goes into may hold others now.
    resumeAppending();
    return true;
}
