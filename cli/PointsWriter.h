// The points file's pipeline: every point of every run, gathered in blocks of fixed size, so
// memory stays the same whatever the count; the lines of a block (PointLines) are made by
// formatting threads while the run goes on (formatting costs about one and a half times what
// drawing a point does), and a writing thread of its own writes the finished blocks in order,
// as many as are ready in one call, so that neither the run nor the formatting waits on the
// file unless the file is the slowest of the three. Without those threads the run's thread
// formats and writes.
#pragma once

#include "OutputFile.h"
#include "PointLines.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PointsWriter {
public:
    static constexpr char header[] = "run,index,x,y,inside\n";
    static constexpr std::size_t blockPoints = 16384;

    // Writes into `file` (which it does not close), with up to `formatters` threads (0: none).
    PointsWriter(OutputFile &file, unsigned formatters);
    ~PointsWriter();
    PointsWriter(const PointsWriter &) = delete;
    PointsWriter &operator=(const PointsWriter &) = delete;

    // How many formatting threads suit the cores this process may use.
    static unsigned suitableFormatters();

    // Each write below returns false, from then on, once the file could not be written: the
    // header, the points of a run numbered `run` (from 1), counted from 1, then the end of the
    // run, which writes out everything. With threads, a failure of the writing thread shows at
    // the next block handed on; the file is not touched by the caller's thread meanwhile.
    bool writeHeader();
    void beginRun(std::int32_t run);
    bool add(float x, float y, bool inside)
    {
        Block &block = *blocks_[current_];
        block.points[block.count++] = {x, y, inside};
        return block.count < blockPoints || submit();
    }
    // Adds points `added` to `count` - 1 of a run's block, whose coordinates are x and y in turn,
    // and moves `added` past those it took. A block filled on the way is handed on; when that
    // fails, it returns false with `added` at the point that filled it. The same as add() point
    // by point, with the block looked up once for as many points as fit in it.
    template <class IsInside>
    bool addPoints(const float *coordinates, int count, int &added, IsInside isInside)
    {
        while (added < count) {
            Block &block = *blocks_[current_];
            const int take = static_cast<int>(std::min<std::size_t>(
                blockPoints - block.count, static_cast<std::size_t>(count - added)));
            Point *to = block.points.data() + block.count;
            for (int k = 0, i = added; k < take; ++k, ++i)
                to[k] = {coordinates[2 * i], coordinates[2 * i + 1], isInside(i)};
            block.count += static_cast<std::size_t>(take);
            added += take;
            if (block.count == blockPoints && !submit()) {
                --added;
                return false;
            }
        }
        return true;
    }
    bool endRun();

private:
    using Point = PointLines::Point;
    struct Block {
        std::vector<Point> points = std::vector<Point>(blockPoints);
        std::size_t count = 0;
        std::int32_t run = 0;
        std::uint32_t firstIndex = 0;
        std::vector<char> text;
        std::size_t textSize = 0;
        // free: the run may fill it; queued: its formatter's; formatted: the writing thread's.
        enum class State { free, queued, formatted } state = State::free;
    };
    // Each formatting thread has blocksPerFormatter blocks, taken in turn: of F threads, thread i
    // formats blocks i, i + F, i + 2F, ... in that order, so the blocks come back in the order in
    // which they are written, and the run goes on filling blocks while a thread is slow to get
    // to its next one. The writing thread goes round all the blocks in the same order.
    struct Formatter {
        std::thread thread;
        std::condition_variable queued;
    };

    static void format(Block &block);
    static constexpr std::size_t blocksPerFormatter = 2;
    void formatLoop(Formatter &formatter, std::vector<Block *> blocks);
    void writeLoop();
    void stopThreads();
    bool submit();
    // Waits until the block in `slot` has been written (with threads).
    void waitFree(std::size_t slot);

    OutputFile &file_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::unique_ptr<Formatter>> formatters_;
    std::thread writer_;
    // Guards every block's state and `stopping_`.
    std::mutex mutex_;
    std::condition_variable formatted_;
    std::condition_variable freed_;
    bool stopping_ = false;
    // Set by the writing thread once a write failed; the file holds the reason.
    std::atomic<bool> failed_ = false;
    std::size_t current_ = 0;
    std::int32_t run_ = 0;
    std::uint32_t nextIndex_ = 1;
};
