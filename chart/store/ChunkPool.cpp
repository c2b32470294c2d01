#include "store/ChunkPool.h"

#include "MemoryGuard.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

// Chunks that cleared stores gave back, by kind: with large pages and without. Booked with
// MemoryGuard all the time they wait. Never destroyed, so that a store that outlives the
// other statics can still give its chunks back.
std::vector<StoredPoint *> &largePagePool = *new std::vector<StoredPoint *>;
std::vector<StoredPoint *> &smallPagePool = *new std::vector<StoredPoint *>;

constexpr std::size_t largePage = std::size_t(2) << 20;
static_assert(chunkBytes % largePage == 0);
// Chunks are aligned to their size, which tells a point's place in its chunk from its address.
constexpr std::size_t chunkAlignment = chunkBytes;

// The attribute words of cleared chunks, with their widths, booked while they wait: asking
// the machine for its memory costs about 50 microseconds, once a chunk.
struct PooledAttributes {
    std::uint64_t *words;
    unsigned width;
};
std::vector<PooledAttributes> &attributePool = *new std::vector<PooledAttributes>;
std::size_t attributePoolBytes = 0;
constexpr std::size_t attributePoolLimit = ChunkPool::poolBytes / 8;

void freeAttributes(std::uint64_t *words, unsigned width)
{
    std::free(words);
    MemoryGuard::give(chunkAttributeBytes(width));
}

// A chunk's memory, aligned to its size, for a booking already made; null, and the booking given
// back, when the machine has not the memory after all. The chunk costs its own size in address
// space, as booked: twice the size is mapped for the alignment and what lies outside the chunk is
// unmapped at once (aligned_alloc keeps the whole mapped, and then a limit on the address space
// holds half the points it was booked for).
StoredPoint *allocateBooked(bool largePages)
{
    constexpr std::size_t mappedBytes = chunkBytes + chunkAlignment;
    void *memory =
        mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        MemoryGuard::give(chunkBytes);
        return nullptr;
    }
    char *const mapped = static_cast<char *>(memory);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(mapped);
    const std::size_t before = (chunkAlignment - address % chunkAlignment) % chunkAlignment;
    char *const chunk = mapped + before;
    if (before > 0)
        munmap(mapped, before);
    munmap(chunk + chunkBytes, mappedBytes - before - chunkBytes);
    if (largePages)
        madvise(chunk, chunkBytes, MADV_HUGEPAGE);
    return reinterpret_cast<StoredPoint *>(chunk);
}

} // namespace

StoredPoint *ChunkPool::takeChunk(bool largePages)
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
        release();
        if (!MemoryGuard::take(chunkBytes))
            return nullptr;
    }
    return allocateBooked(largePages);
}

void ChunkPool::giveChunk(StoredPoint *chunk, bool largePages)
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

StoredPoint *ChunkPool::takeChunkAhead()
{
    if (!largePagePool.empty() || !smallPagePool.empty())
        return nullptr;
    if (!MemoryGuard::take(chunkBytes))
        return nullptr;
    return allocateBooked(true);
}

void ChunkPool::freeChunk(StoredPoint *chunk)
{
    munmap(chunk, chunkBytes);
    MemoryGuard::give(chunkBytes);
}

std::uint64_t *ChunkPool::takeAttributes(unsigned width)
{
    const std::size_t bytes = chunkAttributeBytes(width);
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
        release();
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

void ChunkPool::giveAttributes(std::uint64_t *words, unsigned width)
{
    if (words == nullptr)
        return;
    const std::size_t bytes = chunkAttributeBytes(width);
    if (attributePoolBytes + bytes <= attributePoolLimit) {
        try {
            attributePool.push_back({words, width});
            attributePoolBytes += bytes;
            return;
        } catch (const std::bad_alloc &) {}
    }
    freeAttributes(words, width);
}

void ChunkPool::release()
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

std::size_t ChunkPool::pooledBytes()
{
    return (largePagePool.size() + smallPagePool.size()) * chunkBytes + attributePoolBytes;
}
