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
                std::thread(&PointsWriter::formatLoop, std::ref(*formatter), std::move(own));
            formatters_.push_back(std::move(formatter)); // its room is there: this cannot throw
        }
    } catch (const std::system_error &) {
        // No threads then, as the started ones were dealt their blocks for this many: the run's
        // thread formats everything.
        stopFormatters();
        formatters_.clear();
        blocks_.resize(1);
    } catch (...) {
        // Out of memory with threads started: they end before the blocks they use go.
        stopFormatters();
        throw;
    }
}

PointsWriter::~PointsWriter() { stopFormatters(); }

void PointsWriter::stopFormatters()
{
    for (auto &formatter : formatters_) {
        {
            const std::lock_guard lock(formatter->mutex);
            formatter->stopping = true;
        }
        formatter->changed.notify_all();
        formatter->thread.join();
    }
}

unsigned PointsWriter::suitableFormatters()
{
    const unsigned cores = usableProcessors();
    // Formatting a point costs about one and a half times drawing it. Four formatters with two
    // blocks each keep the run going on two cores (1.5 to 1.7 times the run without points;
    // 2.3 to 2.8 with one formatter, 1.5 to 1.9 with six of one block each) and on eight (1.3 to
    // 1.6; 1.7 to 1.9 with six of one block), where more threads only add processor time in
    // handing blocks over. Since the run draws in blocks it is twice as fast, and with more
    // than eight cores eight formatters write 10,000,000 points in 35-38 ns a point against
    // 41-51 with four.
    return cores > 1 ? (cores > 8 ? 8 : 4) : 0;
}

bool PointsWriter::writeHeader() { return file_.writeBlock(header, sizeof header - 1); }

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
    std::unique_lock lock(formatter.mutex);
    for (std::size_t k = 0;; k = (k + 1) % blocks.size()) {
        Block &block = *blocks[k];
        formatter.changed.wait(
            lock, [&] { return formatter.stopping || block.state == Block::State::queued; });
        if (formatter.stopping)
            return;
        lock.unlock();
        format(block);
        lock.lock();
        block.state = Block::State::formatted;
        formatter.changed.notify_all();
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
        const std::lock_guard lock(formatter.mutex);
        block.state = Block::State::queued;
    }
    formatter.changed.notify_all();
    current_ = (current_ + 1) % blocks_.size();
    const bool written = drain(current_);
    blocks_[current_]->run = run_;
    blocks_[current_]->firstIndex = nextIndex_;
    return written;
}

bool PointsWriter::drain(std::size_t slot)
{
    Block &block = *blocks_[slot];
    Formatter &formatter = *formatters_[slot % formatters_.size()];
    bool wasFormatted = false;
    {
        // The state changes under the lock: the formatter reads it there, waiting for the block.
        std::unique_lock lock(formatter.mutex);
        formatter.changed.wait(lock, [&] { return block.state != Block::State::queued; });
        wasFormatted = block.state == Block::State::formatted;
        block.state = Block::State::free;
    }
    block.count = 0;
    return wasFormatted ? file_.writeBlock(block.text.data(), block.textSize) : !file_.failed();
}

bool PointsWriter::endRun()
{
    if (blocks_[current_]->count == 0 && formatters_.empty())
        return !file_.failed();
    if (formatters_.empty())
        return submit();
    bool written = true;
    if (blocks_[current_]->count > 0)
        written = submit();
    // The oldest block still out is the one after the current, the newest the one before it.
    for (std::size_t k = 0; k < blocks_.size(); ++k)
        written = drain((current_ + k) % blocks_.size()) && written;
    return written && !file_.failed();
}
