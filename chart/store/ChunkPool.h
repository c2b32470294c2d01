// Where point stores get their chunks and attribute words, and where cleared stores give them
// back: every piece is booked with MemoryGuard before it is taken and while it waits in the
// pool, which all stores of the process share, since fresh memory costs more to fill than the
// filling itself. The pool is emptied whenever memory runs short. Used on the thread that adds
// points.
#pragma once

#include "store/PointChunk.h"

#include <cstddef>
#include <cstdint>

class ChunkPool {
public:
    // What the pool keeps of chunks, at most; and of attribute words, an eighth of that.
    static constexpr std::size_t poolBytes = std::size_t(256) << 20;

    // A chunk, booked, from the pool when it has one; null when the memory cannot be had.
    // Large pages take a 512th of the page faults; not for a store's first chunk, which may
    // hold a handful of points and should not take a whole 2 MiB page for them.
    static StoredPoint *takeChunk(bool largePages);
    // A chunk for points still to come, booked, with large pages: only when the pool has none
    // for them and the memory is to spare, else null (and takeChunk is asked when they come).
    // Its pages are not yet brought in.
    static StoredPoint *takeChunkAhead();
    // A chunk back: into the pool up to poolBytes, freed beyond.
    static void giveChunk(StoredPoint *chunk, bool largePages);
    // A chunk freed at once, its booking given back.
    static void freeChunk(StoredPoint *chunk);

    // Zeroed words for a chunk's attributes at a width, booked; null when they cannot be had.
    static std::uint64_t *takeAttributes(unsigned width);
    // Words back (null for none): into the pool up to an eighth of poolBytes, freed beyond.
    static void giveAttributes(std::uint64_t *words, unsigned width);

    // Frees what the pool holds.
    static void release();
    // What the pooled chunks and attribute words take.
    static std::size_t pooledBytes();
};
