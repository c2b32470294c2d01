// Puts the points of a store's chunks in ascending order of x, in place: an introsort
// (quicksort, heapsort where the quicksort goes too deep, insertion sort for short ranges) that
// moves each point's coordinates and packed attribute together, and a merge of a sorted tail
// into the ordered head. Our own, not std::sort: a point's attribute is a few bits inside words
// it shares with its neighbours, so it has no address, and no iterator std::sort could permute
// reaches it; sorting a copy of the points with their attributes would take 12 bytes a point
// beside the store's 8.125 or so, where the merge buffer needs them only for the tail.
#pragma once

#include "store/PackedAttributes.h"
#include "store/PointChunk.h"

#include <cstdint>
#include <vector>

class PointOrdering {
public:
    // The chunks' attributes must all be of one width, so that any point can go anywhere.
    explicit PointOrdering(std::vector<PointChunk> &chunks) : chunks_(chunks) {}

    // Sorts positions from .. to-1 by x (ties in no particular order).
    void sort(int from, int to);
    // Sorts the tail, positions ordered .. count-1, and merges it into the ordered head from
    // the back, with a buffer (booked with MemoryGuard) the size of the tail only. False, and
    // nothing moved, when that buffer cannot be had.
    bool mergeTail(int ordered, int count);

private:
    // A point with its attribute, as ordering moves it.
    struct Item {
        float x;
        float y;
        std::uint32_t attribute;
    };

    float x(int index) const { return chunk(index).points[offset(index)].x; }
    Item item(int index) const
    {
        const PointChunk &c = chunk(index);
        const StoredPoint p = c.points[offset(index)];
        return {p.x, p.y, readPacked(c.attributes, c.width, offset(index))};
    }
    void setItem(int index, const Item &item)
    {
        PointChunk &c = chunk(index);
        c.points[offset(index)] = {item.x, item.y};
        writePacked(c.attributes, c.width, offset(index), item.attribute);
    }
    const PointChunk &chunk(int index) const
    {
        return chunks_[static_cast<std::size_t>(index >> chunkShift)];
    }
    PointChunk &chunk(int index) { return chunks_[static_cast<std::size_t>(index >> chunkShift)]; }
    static std::size_t offset(int index)
    {
        return static_cast<std::size_t>(index & (chunkPoints - 1));
    }

    void swap(int i, int j);
    void sortRange(int from, int to, int depth);
    void insertionSort(int from, int to);
    void heapSort(int from, int to);
    void siftDown(int base, int root, int n);

    std::vector<PointChunk> &chunks_;
};
