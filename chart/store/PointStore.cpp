#include "store/PointStore.h"

#include "MemoryGuard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <sched.h>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Chunks that cleared stores gave back, by kind: with large pages and without. Booked with
// MemoryGuard all the time they wait. Never destroyed, so that a store that outlives the
// other statics can still give its chunks back.
std::vector<StoredPoint *> &largePagePool = *new std::vector<StoredPoint *>;
std::vector<StoredPoint *> &smallPagePool = *new std::vector<StoredPoint *>;

constexpr std::size_t largePage = std::size_t(2) << 20;
static_assert(PointStore::chunkBytes % largePage == 0);
// Chunks are aligned to their size, which tells a point's place in its chunk from its address.
constexpr std::size_t chunkAlignment = PointStore::chunkBytes;

// The attribute words of cleared chunks, with their widths, booked while they wait: asking
// the machine for its memory costs about 50 microseconds, once a chunk.
struct PooledAttributes {
    std::uint64_t *words;
    unsigned width;
};
std::vector<PooledAttributes> &attributePool = *new std::vector<PooledAttributes>;
std::size_t attributePoolBytes = 0;
constexpr std::size_t attributePoolLimit = PointStore::poolBytes / 8;

void freeChunk(StoredPoint *chunk)
{
    std::free(chunk);
    MemoryGuard::give(PointStore::chunkBytes);
}

void freeAttributes(std::uint64_t *words, unsigned width)
{
    std::free(words);
    MemoryGuard::give(PointStore::attributeBytes(width));
}

// Zeroed words for a chunk's attributes at a width, booked; null when they cannot be had.
std::uint64_t *takeAttributes(unsigned width)
{
    const std::size_t bytes = PointStore::attributeBytes(width);
    for (auto pooled = attributePool.rbegin(); pooled != attributePool.rend(); ++pooled)
        if (pooled->width == width) {
            std::uint64_t *words = pooled->words;
            attributePool.erase(std::next(pooled).base());
            attributePoolBytes -= bytes;
            std::memset(words, 0, bytes);
            return words;
        }
    if (!MemoryGuard::take(bytes)) {
        // What waits in the pools may be just what is missing.
        PointStore::releasePool();
        if (!MemoryGuard::take(bytes))
            return nullptr;
    }
    void *memory = std::calloc(bytes / sizeof(std::uint64_t), sizeof(std::uint64_t));
    if (memory == nullptr) {
        MemoryGuard::give(bytes);
        return nullptr;
    }
    return static_cast<std::uint64_t *>(memory);
}

void giveAttributes(std::uint64_t *words, unsigned width)
{
    if (words == nullptr)
        return;
    const std::size_t bytes = PointStore::attributeBytes(width);
    if (attributePoolBytes + bytes <= attributePoolLimit) {
        try {
            attributePool.push_back({words, width});
            attributePoolBytes += bytes;
            return;
        } catch (const std::bad_alloc &) {}
    }
    freeAttributes(words, width);
}

void writePacked(std::uint64_t *words, unsigned width, std::size_t position, std::uint32_t value)
{
    if (width == 0)
        return;
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    const std::size_t bit = position * width;
    const unsigned shift = bit & 63;
    std::uint64_t *word = words + (bit >> 6);
    storePackedWord(*word,
                    (loadPackedWord(*word) & ~(mask << shift)) | (std::uint64_t(value) << shift));
    if (shift + width > 64) {
        const unsigned low = 64 - shift;
        storePackedWord(word[1],
                        (loadPackedWord(word[1]) & ~(mask >> low)) | (std::uint64_t(value) >> low));
    }
}

} // namespace

// The store's thread that brings in the memory of a chunk made ready: the first write to each
// page has the system supply (and clear) it, which is most of what a fresh chunk costs. It
// writes nothing but the chunk it was handed, and is done with it before the store uses the
// chunk or frees it; the booking stays with the store's thread.
class PointStore::ChunkFaulter {
public:
    ChunkFaulter() : thread_([this] { work(); }) {}
    ~ChunkFaulter()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    ChunkFaulter(const ChunkFaulter &) = delete;
    ChunkFaulter &operator=(const ChunkFaulter &) = delete;

    // The chunk to bring in; the store touches it again only after wait().
    void fault(StoredPoint *chunk)
    {
        {
            const std::lock_guard lock(mutex_);
            chunk_ = chunk;
        }
        wake_.notify_all();
    }
    // Until the chunk handed over is in.
    void wait()
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return chunk_ == nullptr; });
    }

private:
    static constexpr std::size_t smallPage = 4096;

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return chunk_ != nullptr || stopping_; });
            if (chunk_ == nullptr)
                return;
            auto *bytes = reinterpret_cast<volatile unsigned char *>(chunk_);
            lock.unlock();
            for (std::size_t at = 0; at < chunkBytes; at += smallPage)
                bytes[at] = 0;
            lock.lock();
            chunk_ = nullptr;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    StoredPoint *chunk_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

// Sorts positions of a store by x in place: an introsort (quicksort, heapsort where the
// quicksort goes too deep, insertion sort for short ranges) that moves each point's
// coordinates and packed attribute together.
class PointOrdering {
public:
    explicit PointOrdering(PointStore &store) : store_(store) {}

    void sort(int from, int to)
    {
        int depth = 0;
        for (int n = to - from; n > 1; n >>= 1)
            depth += 2;
        sortRange(from, to, depth);
    }

private:
    float x(int i) const { return store_.point(i).x; }
    void swap(int i, int j)
    {
        const PointStore::Item a = store_.item(i);
        store_.setItem(i, store_.item(j));
        store_.setItem(j, a);
    }

    void sortRange(int from, int to, int depth)
    {
        while (to - from > 16) {
            if (depth-- == 0) {
                heapSort(from, to);
                return;
            }
            // The median of three moved to the front stands as the pivot, so that both parts
            // of Hoare's partition are never empty.
            const int middle = from + (to - from) / 2;
            const int last = to - 1;
            if (x(middle) < x(from))
                swap(middle, from);
            if (x(last) < x(from))
                swap(last, from);
            if (x(last) < x(middle))
                swap(last, middle);
            swap(from, middle);
            const float pivot = x(from);
            int i = from - 1;
            int j = to;
            for (;;) {
                do
                    ++i;
                while (x(i) < pivot);
                do
                    --j;
                while (pivot < x(j));
                if (i >= j)
                    break;
                swap(i, j);
            }
            // [from, j] holds no x above the pivot, [j + 1, to) none below it.
            if (j + 1 - from < to - j - 1) {
                sortRange(from, j + 1, depth);
                from = j + 1;
            } else {
                sortRange(j + 1, to, depth);
                to = j + 1;
            }
        }
        insertionSort(from, to);
    }

    void insertionSort(int from, int to)
    {
        for (int i = from + 1; i < to; ++i) {
            const PointStore::Item moving = store_.item(i);
            int j = i;
            for (; j > from && moving.x < x(j - 1); --j)
                store_.setItem(j, store_.item(j - 1));
            if (j != i)
                store_.setItem(j, moving);
        }
    }

    void heapSort(int from, int to)
    {
        const int n = to - from;
        for (int root = n / 2 - 1; root >= 0; --root)
            siftDown(from, root, n);
        for (int end = n - 1; end > 0; --end) {
            swap(from, from + end);
            siftDown(from, 0, end);
        }
    }

    void siftDown(int base, int root, int n)
    {
        for (;;) {
            int child = 2 * root + 1;
            if (child >= n)
                return;
            if (child + 1 < n && x(base + child) < x(base + child + 1))
                ++child;
            if (!(x(base + root) < x(base + child)))
                return;
            swap(base + root, base + child);
            root = child;
        }
    }

    PointStore &store_;
};

std::size_t PointStore::bytesFor(std::int64_t count, unsigned width)
{
    const auto chunks = static_cast<std::size_t>(
        (std::max<std::int64_t>(count, 0) + chunkPoints - 1) >> chunkShift);
    return chunks * (chunkBytes + attributeBytes(width));
}

PointStore::PointStore(int capacity) : capacity_(std::max(capacity, 1)), chunksAhead_(chunksAhead())
{}

PointStore::~PointStore()
{
    clear();
    // The faulters have nothing in hand now; they end with the store.
    for (std::unique_ptr<ChunkFaulter> &faulter : faulters_)
        faulter.reset();
}

void PointStore::releasePool()
{
    for (auto *pool : {&largePagePool, &smallPagePool}) {
        for (StoredPoint *chunk : *pool)
            freeChunk(chunk);
        pool->clear();
    }
    for (const PooledAttributes &pooled : attributePool)
        freeAttributes(pooled.words, pooled.width);
    attributePool.clear();
    attributePoolBytes = 0;
}

std::size_t PointStore::pooledBytes()
{
    return (largePagePool.size() + smallPagePool.size()) * chunkBytes + attributePoolBytes;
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
    if (!MemoryGuard::take(chunkBytes)) {
        // What waits in the pool may be just what is missing.
        releasePool();
        if (!MemoryGuard::take(chunkBytes))
            return nullptr;
    }
    void *memory = std::aligned_alloc(chunkAlignment, chunkBytes);
    if (memory == nullptr) {
        MemoryGuard::give(chunkBytes);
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

int PointStore::usedIn(std::size_t index) const
{
    return index + 1 < chunks_.size() ? chunkPoints
                                      : static_cast<int>(next_ - chunks_[index].points);
}

void PointStore::resumeAppending()
{
    const Chunk &chunk = chunks_.back();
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
    // What the words hold of the group, which widening or ordering may have moved.
    for (std::size_t i = first; i < static_cast<std::size_t>(used); ++i)
        staged_[i - first] = readPacked(chunk.attributes, width_, i);
}

bool PointStore::appendAtGroupEnd(float x, float y, std::uint32_t attribute)
{
    if (next_ == chunkEnd_)
        return false;
    if (next_ == end_) {
        if (next_ != chunkStart_) {
            packStaged(groupPoints);
            word_ += width_;
        }
        end_ = std::min(end_ + groupPoints, chunkEnd_);
        if (markAhead_ && next_ == chunkStart_ + readyMark) {
            markAhead_ = false;
            makeNextChunkReady();
        }
    }
    return tryAppendTaken(x, y, attribute);
}

void PointStore::flushPending() const
{
    // The points of the group the last point belongs to; at a chunk's start there are none,
    // and its words may lie past the chunk's end.
    if (const auto used = next_ - chunkStart_; used != 0)
        packStaged(static_cast<unsigned>((used - 1) % groupPoints + 1));
}

void PointStore::packStaged(unsigned count) const
{
    if (width_ == 0)
        return;
    std::uint64_t *word = word_;
#if defined(__SSE2__)
    if (width_ == 1 && count == groupPoints) {
        // Two colours, the usual case: a whole group in sixteen vector loads.
        std::uint64_t bits = 0;
        const auto *staged = reinterpret_cast<const __m128i *>(staged_);
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i low = _mm_packs_epi32(_mm_loadu_si128(staged + 4 * part),
                                                _mm_loadu_si128(staged + 4 * part + 1));
            const __m128i high = _mm_packs_epi32(_mm_loadu_si128(staged + 4 * part + 2),
                                                 _mm_loadu_si128(staged + 4 * part + 3));
            // Each attribute, 0 or 1, to the top bit of its byte.
            const __m128i bytes = _mm_slli_epi16(_mm_packs_epi16(low, high), 7);
            bits |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(bytes)))
                << (16 * part);
        }
        storePackedWord(*word, bits);
        return;
    }
#endif
    std::uint64_t bits = 0;
    unsigned filled = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t value = staged_[i];
        bits |= value << filled;
        filled += width_;
        if (filled >= 64) {
            storePackedWord(*word++, bits);
            filled -= 64;
            bits = filled == 0 ? 0 : value >> (width_ - filled);
        }
    }
    if (filled != 0)
        storePackedWord(*word, bits);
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
        points = obtainChunk(!chunks_.empty());
    if (points == nullptr)
        return false;
    std::uint64_t *attributes = nullptr;
    if (width != 0 && (attributes = takeAttributes(width)) == nullptr) {
        recycleChunk(points, !chunks_.empty());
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

// One chunk for the thread adding points and one for the thread drawing them ahead; each core
// beyond those can bring in a chunk of its own.
unsigned chunksAheadForCpuSet()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    const int spare = CPU_COUNT(&cpus) - 2;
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
// grow() takes its chunk as it would have.
void PointStore::makeNextChunkReady()
{
    if (!largePagePool.empty() || !smallPagePool.empty())
        return;
    const std::int64_t chunksForCapacity =
        (static_cast<std::int64_t>(capacity_) + chunkPoints - 1) / chunkPoints;
    while (readyCount_ < chunksAhead_ &&
           static_cast<std::int64_t>(chunks_.size() + readyCount_) < chunksForCapacity) {
        if (!MemoryGuard::take(chunkBytes))
            return;
        void *memory = std::aligned_alloc(chunkAlignment, chunkBytes);
        if (memory == nullptr) {
            MemoryGuard::give(chunkBytes);
            return;
        }
        madvise(memory, chunkBytes, MADV_HUGEPAGE);
        auto *chunk = static_cast<StoredPoint *>(memory);
        const unsigned slot = (readyHead_ + readyCount_) % chunksAhead_;
        std::unique_ptr<ChunkFaulter> &faulter = faulters_[slot];
        try {
            if (faulter == nullptr)
                faulter = std::make_unique<ChunkFaulter>();
        } catch (const std::system_error &) {
            // No thread to be had: the chunk waits for grow() unfaulted.
        } catch (const std::bad_alloc &) {}
        if (faulter != nullptr)
            faulter->fault(chunk);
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
    if (faulters_[slot] != nullptr)
        faulters_[slot]->wait();
    readyHead_ = (readyHead_ + 1) % chunksAhead_;
    --readyCount_;
    return chunk;
}

bool PointStore::rewiden(std::size_t index, unsigned width)
{
    Chunk &chunk = chunks_[index];
    if (chunk.width >= width)
        return true;
    flushPending();
    std::uint64_t *words = takeAttributes(width);
    // The chunks made ready ahead of need may be just what is missing.
    while (words == nullptr) {
        StoredPoint *ready = takeReadyChunk();
        if (ready == nullptr)
            return false;
        freeChunk(ready);
        words = takeAttributes(width);
    }
    const int used = usedIn(index);
    for (int i = 0; i < used; ++i)
        writePacked(words, width, static_cast<std::size_t>(i),
                    readPacked(chunk.attributes, chunk.width, static_cast<std::size_t>(i)));
    giveAttributes(chunk.attributes, chunk.width);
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
        recycleChunk(chunks_[i].points, i > 0);
        giveAttributes(chunks_[i].attributes, chunks_[i].width);
    }
    chunks_.clear();
    while (StoredPoint *chunk = takeReadyChunk())
        recycleChunk(chunk, true);
    bytes_ = 0;
    next_ = end_ = chunkEnd_ = nullptr;
    markAhead_ = false;
    word_ = nullptr;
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
        const Chunk &chunk = chunks_[index];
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

PointStore::Item PointStore::item(int index) const
{
    const StoredPoint p = point(index);
    return {p.x, p.y, packedAttribute(index)};
}

void PointStore::setItem(int index, const Item &item)
{
    Chunk &chunk = chunks_[static_cast<std::size_t>(index >> chunkShift)];
    const auto offset = static_cast<std::size_t>(index & (chunkPoints - 1));
    chunk.points[offset] = {item.x, item.y};
    writePacked(chunk.attributes, chunk.width, offset, item.attribute);
}

void PointStore::sortRange(int from, int to) { PointOrdering(*this).sort(from, to); }

// Sorts the tail and merges it into the ordered head from the back, with a buffer the size of
// the tail only. False when that buffer cannot be had.
bool PointStore::mergeTail()
{
    const int count = this->count();
    const int tail = count - ordered_;
    const std::size_t bufferBytes = std::size_t(tail) * sizeof(Item);
    if (!MemoryGuard::take(bufferBytes))
        return false;
    std::unique_ptr<Item[]> buffer(new (std::nothrow) Item[static_cast<std::size_t>(tail)]);
    if (buffer == nullptr) {
        MemoryGuard::give(bufferBytes);
        return false;
    }
    sortRange(ordered_, count);
    for (int i = 0; i < tail; ++i)
        buffer[static_cast<std::size_t>(i)] = item(ordered_ + i);

    int head = ordered_ - 1;
    int fromTail = tail - 1;
    int write = count - 1;
    while (fromTail >= 0) {
        const Item &candidate = buffer[static_cast<std::size_t>(fromTail)];
        if (head >= 0 && candidate.x < point(head).x)
            setItem(write--, item(head--));
        else
            setItem(write--, buffer[static_cast<std::size_t>(fromTail--)]);
    }
    MemoryGuard::give(bufferBytes);
    return true;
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
    if (ordered_ == 0 || tail > count / 4 || !mergeTail())
        sortRange(0, count);
    inOrder_ = true;
    lastOrderedX_ = point(count - 1).x;
    // The word the next attribute goes into may hold others now.
    resumeAppending();
    return true;
}
