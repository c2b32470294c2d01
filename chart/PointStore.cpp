#include "PointStore.h"

#include "MemoryGuard.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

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
    ChunkIterator(StoredPoint *const *chunks, difference_type index) : chunks_(chunks), index_(index) {}

    reference operator*() const
    {
        return chunks_[index_ >> PointStore::chunkShift][index_ & (PointStore::chunkPoints - 1)];
    }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    ChunkIterator &operator++() { ++index_; return *this; }
    ChunkIterator operator++(int) { ChunkIterator old = *this; ++index_; return old; }
    ChunkIterator &operator--() { --index_; return *this; }
    ChunkIterator operator--(int) { ChunkIterator old = *this; --index_; return old; }
    ChunkIterator &operator+=(difference_type n) { index_ += n; return *this; }
    ChunkIterator &operator-=(difference_type n) { index_ -= n; return *this; }
    friend ChunkIterator operator+(ChunkIterator it, difference_type n) { return it += n; }
    friend ChunkIterator operator+(difference_type n, ChunkIterator it) { return it += n; }
    friend ChunkIterator operator-(ChunkIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const ChunkIterator &a, const ChunkIterator &b) { return a.index_ - b.index_; }
    friend auto operator<=>(const ChunkIterator &a, const ChunkIterator &b) { return a.index_ <=> b.index_; }
    friend bool operator==(const ChunkIterator &a, const ChunkIterator &b) { return a.index_ == b.index_; }

private:
    StoredPoint *const *chunks_ = nullptr;
    difference_type index_ = 0;
};

bool byX(const StoredPoint &a, const StoredPoint &b) { return a.x < b.x; }

} // namespace

PointStore::~PointStore() { clear(); }

bool PointStore::grow()
{
    if (!MemoryGuard::Take(chunkBytes))
        return false;
    std::unique_ptr<StoredPoint[]> chunk(new (std::nothrow) StoredPoint[chunkPoints]);
    if (chunk == nullptr) {
        MemoryGuard::Give(chunkBytes);
        return false;
    }
    try {
        chunks_.push_back(chunk.get());
    } catch (const std::bad_alloc &) {
        MemoryGuard::Give(chunkBytes);
        return false;
    }
    next_ = chunk.release();
    end_ = next_ + chunkPoints;
    return true;
}

void PointStore::clear()
{
    for (StoredPoint *chunk : chunks_)
        delete[] chunk;
    MemoryGuard::Give(bytes());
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
    std::unique_ptr<StoredPoint[]> buffer(new (std::nothrow) StoredPoint[static_cast<std::size_t>(tail)]);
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
