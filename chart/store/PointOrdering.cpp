/*
 * Sorts points that lie across several chunks by addressing them through a global index, with each
 * move carrying coordinates and attribute together. A full sort works in place by quicksort, with
 * a depth budget that hands bad cases to heapsort. Merging a tail sorts it first, copies it out,
 * then fills positions from the highest down.
 */
#include "store/PointOrdering.h"

#include "MemoryGuard.h"

#include <cstddef>
#include <memory>
#include <new>

void PointOrdering::sort(int from, int to)
{
    // Two levels for each halving of the range: 1000 points halve 9 times, giving a depth of 18.
    int depth = 0;
    for (int n = to - from; n > 1; n >>= 1)
        depth += 2;
    sortRange(from, to, depth);
}

bool PointOrdering::mergeTail(int ordered, int count)
{
    const int tail = count - ordered;
    const std::size_t bufferBytes = std::size_t(tail) * sizeof(Item);
    if (!MemoryGuard::take(bufferBytes))
        return false;
    std::unique_ptr<Item[]> buffer(new (std::nothrow) Item[static_cast<std::size_t>(tail)]);
    if (buffer == nullptr) {
        MemoryGuard::give(bufferBytes);
        return false;
    }
    // Sorting starts only once the buffer is there, so both early returns leave the points as they
    // were.
    sort(ordered, count);
    for (int i = 0; i < tail; ++i)
        buffer[static_cast<std::size_t>(i)] = item(ordered + i);

    int head = ordered - 1;
    int fromTail = tail - 1;
    int write = count - 1;
    // The gap between write and head equals the tail points still to place, so no unread head
    // point is overwritten. When the tail runs out, the rest of the head already stands where it
    // belongs. On equal x the tail's point goes in first, from the back, and so ends up after the
    // head's.
    while (fromTail >= 0) {
        const Item &candidate = buffer[static_cast<std::size_t>(fromTail)];
        if (head >= 0 && candidate.x < x(head))
            setItem(write--, item(head--));
        else
            setItem(write--, buffer[static_cast<std::size_t>(fromTail--)]);
    }
    MemoryGuard::give(bufferBytes);
    return true;
}

void PointOrdering::swap(int i, int j)
{
    const Item a = item(i);
    setItem(i, item(j));
    setItem(j, a);
}

void PointOrdering::sortRange(int from, int to, int depth)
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
        // Both scans stop at an x equal to the pivot, which keeps the parts balanced when many
        // points share one x.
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

void PointOrdering::insertionSort(int from, int to)
{
    for (int i = from + 1; i < to; ++i) {
        const Item moving = item(i);
        int j = i;
        for (; j > from && moving.x < x(j - 1); --j)
            setItem(j, item(j - 1));
        if (j != i)
            setItem(j, moving);
    }
}

void PointOrdering::heapSort(int from, int to)
{
    const int n = to - from;
    for (int root = n / 2 - 1; root >= 0; --root)
        siftDown(from, root, n);
    // The root holds the largest x left, so it goes to the end of the shrinking heap.
    for (int end = n - 1; end > 0; --end) {
        swap(from, from + end);
        siftDown(from, 0, end);
    }
}

// Heap positions count from base: with base 100, root 2 has its children at indexes 105 and 106.
void PointOrdering::siftDown(int base, int root, int n)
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
