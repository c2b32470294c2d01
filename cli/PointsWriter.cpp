#include "PointsWriter.h"

#include "ShortestFloat.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <system_error>

namespace {

// The room for the longest line: two 10-digit numbers, two floats and the separators, and room
// for the copy of the whole line prefix.
constexpr std::size_t maxLineSize = 10 + 1 + 10 + 1 + shortestFloatRoom + 1 + shortestFloatRoom + 3;
static_assert(maxLineSize >= 32);

} // namespace

PointsWriter::PointsWriter(OutputFile &file, unsigned formatters) : file_(file)
{
    for (unsigned i = 0; i < std::max(formatters, 1u); ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->text.resize(blockPoints * maxLineSize);
    }
    for (unsigned i = 0; i < formatters; ++i) {
        auto formatter = std::make_unique<Formatter>();
        try {
            formatter->thread =
                std::thread(&PointsWriter::formatLoop, std::ref(*formatter), std::ref(*blocks_[i]));
        } catch (const std::system_error &) {
            break; // fewer threads, or none: the run's thread formats what they would have
        }
        formatters_.push_back(std::move(formatter));
    }
    blocks_.resize(std::max<std::size_t>(formatters_.size(), 1));
}

PointsWriter::~PointsWriter()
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
    // The cores this process may run on (a CPU set or taskset may give it fewer than the
    // machine has).
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    // Six formatters keep the run going on any number of cores but one: on two cores, one or two
    // formatters leave the run's core waiting for formatted blocks (4.3 and 2.5 times the run
    // without points, against 2.1 with six); more than six add nothing where cores are many.
    return cores > 1 ? 6 : 0;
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
    // "run,index," with the index counted up in place, digit by digit.
    char prefix[32] = {};
    char *end = std::to_chars(prefix, prefix + 11, block.run).ptr;
    *end++ = ',';
    char *const indexStart = end;
    end = std::to_chars(end, end + 11, block.firstIndex).ptr;
    *end++ = ',';

    char *out = block.text.data();
    for (std::size_t i = 0; i < block.count; ++i) {
        const Point &point = block.points[i];
        // The whole array, fixed in size, is quicker to copy than its used part.
        std::memcpy(out, prefix, sizeof prefix);
        out += end - prefix;
        out = writeShortestFloat(out, point.x);
        *out++ = ',';
        out = writeShortestFloat(out, point.y);
        out[0] = ',';
        out[1] = point.inside ? '1' : '0';
        out[2] = '\n';
        out += 3;

        char *digit = end - 2;
        while (digit >= indexStart && *digit == '9')
            *digit-- = '0';
        if (digit >= indexStart) {
            ++*digit;
        } else { // 99 became 00: one digit more
            *indexStart = '1';
            end[-1] = '0';
            *end++ = ',';
        }
    }
    block.textSize = static_cast<std::size_t>(out - block.text.data());
}

void PointsWriter::formatLoop(Formatter &formatter, Block &block)
{
    std::unique_lock lock(formatter.mutex);
    for (;;) {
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
    {
        const std::lock_guard lock(formatters_[current_]->mutex);
        block.state = Block::State::queued;
    }
    formatters_[current_]->changed.notify_all();
    current_ = (current_ + 1) % blocks_.size();
    const bool written = drain(current_);
    blocks_[current_]->run = run_;
    blocks_[current_]->firstIndex = nextIndex_;
    return written;
}

bool PointsWriter::drain(std::size_t slot)
{
    Block &block = *blocks_[slot];
    Formatter &formatter = *formatters_[slot];
    {
        std::unique_lock lock(formatter.mutex);
        formatter.changed.wait(lock, [&] { return block.state != Block::State::queued; });
    }
    const bool wasFormatted = block.state == Block::State::formatted;
    block.state = Block::State::free;
    block.count = 0;
    return !wasFormatted || file_.writeBlock(block.text.data(), block.textSize);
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
