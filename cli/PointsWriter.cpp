#include "PointsWriter.h"

#include "Processors.h"

#include <functional>
#include <system_error>

PointsWriter::PointsWriter(OutputFile &file, unsigned formatters) : file_(file)
{
    const std::size_t blockCount =
        formatters == 0 ? 1 : std::size_t{formatters} * blocksPerFormatter;
    for (std::size_t i = 0; i < blockCount; ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->text.resize(blockPoints * PointLines::maxLineText + PointLines::lineRoom);
    }
    formatters_.reserve(formatters);
    try {
        for (unsigned i = 0; i < formatters; ++i) {
            std::vector<Block *> own;
            for (std::size_t j = i; j < blockCount; j += formatters)
                own.push_back(blocks_[j].get());
            auto formatter = std::make_unique<Formatter>();
            formatter->thread =
                std::thread(&PointsWriter::formatLoop, this, std::ref(*formatter), std::move(own));
            formatters_.push_back(std::move(formatter)); // its room is there: this cannot throw
        }
        if (formatters > 0)
            writer_ = std::thread(&PointsWriter::writeLoop, this);
    } catch (const std::system_error &) {
        // No threads then, as the started ones were dealt their blocks for this many: the run's
        // thread formats and writes everything.
        stopThreads();
        formatters_.clear();
        blocks_.resize(1);
    } catch (...) {
        // Out of memory with threads started: they end before the blocks they use go.
        stopThreads();
        throw;
    }
}

PointsWriter::~PointsWriter() { stopThreads(); }

void PointsWriter::stopThreads()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (auto &formatter : formatters_) {
        formatter->queued.notify_all();
        formatter->thread.join();
    }
    formatted_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

unsigned PointsWriter::suitableFormatters()
{
    const unsigned cores = usableProcessors();
    // Formatting a point costs more than drawing it. Four formatters with two blocks each keep
    // the run going on two cores and on eight, where more threads only add processor time in
    // handing blocks over; with more than eight cores eight formatters keep up better than four.
    // bench/cli (BM_PointsOverRun) times the run with and without the points file; its notes
    // give the figures these counts were chosen by.
    return cores > 1 ? (cores > 8 ? 8 : 4) : 0;
}

bool PointsWriter::writeHeader()
{
    const bool written = file_.writeBlock(header, sizeof header - 1);
    if (!written)
        failed_.store(true, std::memory_order_relaxed);
    return written;
}

void PointsWriter::beginRun(std::int32_t run)
{
    run_ = run;
    nextIndex_ = 1;
    Block &block = *blocks_[current_];
    block.run = run_;
    block.firstIndex = nextIndex_;
}

void PointsWriter::format(Block &block)
{
    const char *const end = PointLines::write(block.text.data(), block.points.data(), block.count,
                                              block.run, block.firstIndex);
    block.textSize = static_cast<std::size_t>(end - block.text.data());
}

void PointsWriter::formatLoop(Formatter &formatter, std::vector<Block *> blocks)
{
    std::unique_lock lock(mutex_);
    for (std::size_t k = 0;; k = (k + 1) % blocks.size()) {
        Block &block = *blocks[k];
        formatter.queued.wait(lock,
                              [&] { return stopping_ || block.state == Block::State::queued; });
        if (stopping_)
            return;
        lock.unlock();
        format(block);
        lock.lock();
        block.state = Block::State::formatted;
        formatted_.notify_one();
    }
}

void PointsWriter::writeLoop()
{
    // The blocks ready in order are written in one call, up to this many bytes, so that a slow
    // file gets fewer and larger writes.
    constexpr std::size_t mostBytes = std::size_t{8} << 20;
    std::vector<const char *> starts;
    std::vector<std::size_t> sizes;
    std::unique_lock lock(mutex_);
    for (std::size_t next = 0;;) {
        formatted_.wait(
            lock, [&] { return stopping_ || blocks_[next]->state == Block::State::formatted; });
        if (stopping_)
            return;
        std::size_t taken = 0;
        std::size_t bytes = 0;
        for (std::size_t k = next; taken < blocks_.size() && bytes < mostBytes;
             k = (k + 1) % blocks_.size(), ++taken) {
            const Block &block = *blocks_[k];
            if (block.state != Block::State::formatted)
                break;
            bytes += block.textSize;
        }
        lock.unlock();
        bool written = !failed_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < taken && written; ++i) {
            const Block &block = *blocks_[(next + i) % blocks_.size()];
            written = file_.writeBlock(block.text.data(), block.textSize);
        }
        if (!written)
            failed_.store(true, std::memory_order_relaxed);
        lock.lock();
        for (std::size_t i = 0; i < taken; ++i) {
            Block &block = *blocks_[next];
            block.state = Block::State::free;
            block.count = 0;
            next = (next + 1) % blocks_.size();
        }
        freed_.notify_all();
    }
}

bool PointsWriter::submit()
{
    Block &block = *blocks_[current_];
    nextIndex_ += static_cast<std::uint32_t>(block.count);
    if (formatters_.empty()) {
        format(block);
        block.count = 0;
        block.firstIndex = nextIndex_;
        return file_.writeBlock(block.text.data(), block.textSize);
    }
    Formatter &formatter = *formatters_[current_ % formatters_.size()];
    {
        const std::lock_guard lock(mutex_);
        block.state = Block::State::queued;
    }
    formatter.queued.notify_one();
    current_ = (current_ + 1) % blocks_.size();
    waitFree(current_);
    blocks_[current_]->run = run_;
    blocks_[current_]->firstIndex = nextIndex_;
    return !failed_.load(std::memory_order_relaxed);
}

void PointsWriter::waitFree(std::size_t slot)
{
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return blocks_[slot]->state == Block::State::free; });
}

bool PointsWriter::endRun()
{
    if (formatters_.empty())
        return blocks_[current_]->count == 0 ? !file_.failed() : submit();
    bool written = true;
    if (blocks_[current_]->count > 0)
        written = submit();
    // Everything handed on is written once every block is free again; the writing thread's
    // writes are seen here through the lock.
    for (std::size_t k = 0; k < blocks_.size(); ++k)
        waitFree(k);
    return written && !failed_.load(std::memory_order_relaxed) && !file_.failed();
}
