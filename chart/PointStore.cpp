#include "PointStore.h"

#include "MemoryGuard.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace {

// A random-access iterator over chunked positions, so that std::sort can work in place.
class ChunkIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = StoredPoint;
    using difference_type = std::ptrdiff_t;
    using pointer = StoredPoint *;
    using reference = StoredPoint &;

    ChunkIterator() = default;
    ChunkIterator(StoredPoint *const *chunks, difference_type index)
        : chunks_(chunks), index_(index)
    {}

    reference operator*() const
    {
        return chunks_[index_ >> PointStore::chunkShift][index_ & (PointStore::chunkPoints - 1)];
    }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    ChunkIterator &operator++()
    {
        ++index_;
        return *this;
    }
    ChunkIterator operator++(int)
    {
        ChunkIterator old = *this;
        ++index_;
        return old;
    }
    ChunkIterator &operator--()
    {
        --index_;
        return *this;
    }
    ChunkIterator operator--(int)
    {
        ChunkIterator old = *this;
        --index_;
        return old;
    }
    ChunkIterator &operator+=(difference_type n)
    {
        index_ += n;
        return *this;
    }
    ChunkIterator &operator-=(difference_type n)
    {
        index_ -= n;
        return *this;
    }
    friend ChunkIterator operator+(ChunkIterator it, difference_type n) { return it += n; }
    friend ChunkIterator operator+(difference_type n, ChunkIterator it) { return it += n; }
    friend ChunkIterator operator-(ChunkIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const ChunkIterator &a, const ChunkIterator &b)
    {
        return a.index_ - b.index_;
    }
    friend auto operator<=>(const ChunkIterator &a, const ChunkIterator &b)
    {
        return a.index_ <=> b.index_;
    }
    friend bool operator==(const ChunkIterator &a, const ChunkIterator &b)
    {
        return a.index_ == b.index_;
    }

private:
    StoredPoint *const *chunks_ = nullptr;
    difference_type index_ = 0;
};

bool byX(const StoredPoint &a, const StoredPoint &b) { return a.x < b.x; }

} // namespace

namespace {

// Chunks that cleared stores gave back, by kind: with large pages and without. Booked with
// MemoryGuard all the time they wait. Never destroyed, so that a store that outlives the
// other statics can still give its chunks back.
std::vector<StoredPoint *> &largePagePool = *new std::vector<StoredPoint *>;
std::vector<StoredPoint *> &smallPagePool = *new std::vector<StoredPoint *>;

constexpr std::size_t largePage = std::size_t(2) << 20;
static_assert(PointStore::chunkBytes % largePage == 0);

void freeChunk(StoredPoint *chunk)
{
    std::free(chunk);
    MemoryGuard::Give(PointStore::chunkBytes);
}

} // namespace

PointStore::~PointStore() { clear(); }

void PointStore::releasePool()
{
    for (auto *pool : {&largePagePool, &smallPagePool}) {
        for (StoredPoint *chunk : *pool)
            freeChunk(chunk);
        pool->clear();
    }
}

// Large pages take a 512th of the page faults; not for a store's first chunk, which may hold
// a handful of points and should not take a whole 2 MiB page for them.
StoredPoint *PointStore::obtainChunk(bool largePages)
{
    for (auto *pool : largePages ? std::array{&largePagePool, &smallPagePool}
                                 : std::array{&smallPagePool, &largePagePool})
        if (!pool->empty()) {
            StoredPoint *chunk = pool->back();
            pool->pop_back();
            return chunk;
        }
    if (!MemoryGuard::Take(chunkBytes)) {
        // What waits in the pool may be just what is missing.
        releasePool();
        if (!MemoryGuard::Take(chunkBytes))
            return nullptr;
    }
    void *memory = std::aligned_alloc(largePage, chunkBytes);
    if (memory == nullptr) {
        MemoryGuard::Give(chunkBytes);
        return nullptr;
    }
    if (largePages)
        madvise(memory, chunkBytes, MADV_HUGEPAGE);
    return static_cast<StoredPoint *>(memory);
}

void PointStore::recycleChunk(StoredPoint *chunk, bool largePages)
{
    if ((largePagePool.size() + smallPagePool.size() + 1) * chunkBytes > poolBytes) {
        freeChunk(chunk);
        return;
    }
    try {
        (largePages ? largePagePool : smallPagePool).push_back(chunk);
    } catch (const std::bad_alloc &) {
        freeChunk(chunk);
    }
}

bool PointStore::grow()
{
    try {
        // Room for every chunk a store can have, at once: the table then never moves, so that
        // a reader on another thread may look up the chunks of points already added while
        // more are added.
        chunks_.reserve(maxChunks);
    } catch (const std::bad_alloc &) {
        return false;
    }
    StoredPoint *chunk = obtainChunk(!chunks_.empty());
    if (chunk == nullptr)
        return false;
    chunks_.push_back(chunk);
    next_ = chunk;
    end_ = next_ + chunkPoints;
    return true;
}

void PointStore::clear()
{
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        recycleChunk(chunks_[i], i > 0);
    chunks_.clear();
    next_ = end_ = nullptr;
    count_ = 0;
    ordered_ = 0;
    lastOrderedX_ = -std::numeric_limits<float>::infinity();
}

void PointStore::sortRange(int from, int to)
{
    std::sort(ChunkIterator(chunks_.data(), from), ChunkIterator(chunks_.data(), to), byX);
}

// Sorts the tail and merges it into the ordered head from the back, with a buffer the size of
// the tail only. False when that buffer cannot be had.
bool PointStore::mergeTail()
{
    const int tail = count_ - ordered_;
    const std::size_t bufferBytes = std::size_t(tail) * sizeof(StoredPoint);
    if (!MemoryGuard::Take(bufferBytes))
        return false;
    std::unique_ptr<StoredPoint[]> buffer(new (std::nothrow)
                                              StoredPoint[static_cast<std::size_t>(tail)]);
    if (buffer == nullptr) {
        MemoryGuard::Give(bufferBytes);
        return false;
    }
    sortRange(ordered_, count_);
    for (int i = 0; i < tail; ++i)
        buffer[static_cast<std::size_t>(i)] = at(ordered_ + i);

    int head = ordered_ - 1;
    int fromTail = tail - 1;
    int write = count_ - 1;
    while (fromTail >= 0) {
        const StoredPoint &candidate = buffer[static_cast<std::size_t>(fromTail)];
        if (head >= 0 && candidate.x < at(head).x)
            at(write--) = at(head--);
        else
            at(write--) = buffer[static_cast<std::size_t>(fromTail--)];
    }
    MemoryGuard::Give(bufferBytes);
    return true;
}

void PointStore::order()
{
    if (ordered_ == count_)
        return;
    // A short tail is merged in; a long one, or no room for the merge buffer, means sorting
    // everything in place.
    const int tail = count_ - ordered_;
    if (ordered_ == 0 || tail > count_ / 4 || !mergeTail())
        sortRange(0, count_);
    ordered_ = count_;
    lastOrderedX_ = at(count_ - 1).x;
}
