#include "PointsWriter.h"

#include "ShortestFloat.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>

namespace {

// The longest line's text: "run,index," (11 + 11), two floats of 15 characters and ",",
// then ",i\n"; and the room that writing one line takes, with what its writes may use beyond
// its text (16 bytes of prefix and 8 of digits at the start), which the block's last line needs.
constexpr std::size_t maxLineText = 11 + 11 + 15 + 1 + 15 + 3;
constexpr std::size_t maxLineSize = 16 + 8 + 1 + shortestFloatRoom + 1 + shortestFloatRoom + 3;

// The shift that brings byte `i` of a 64-bit word, as stored in memory, to the lowest byte.
constexpr int byteShift(int i)
{
    return std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
}

// "run,index," of one line after the other. The index counts up in a word of its last (up to)
// eight digits, kept in a register; the run and the digits before those eight are a prepared
// prefix of 16 bytes, in two more, made again only when the index gains a digit or its last
// eight digits roll over. The loop keeps all of it in locals: a member the text's stores (char)
// might alias would be stored and loaded again for every line.
struct LineStart {
    std::uint64_t prefix[2];
    std::size_t prefixSize;
    std::uint64_t digits;
    int digitCount;
    std::uint32_t nextPrepare; // the index at which to prepare again
};

LineStart prepareLineStart(std::int32_t run, std::uint32_t index)
{
    char text[32] = {};
    char *end = std::to_chars(text, text + 11, run).ptr;
    *end++ = ',';
    const auto runSize = static_cast<std::size_t>(end - text);
    char *const indexEnd = std::to_chars(end, end + 10, index).ptr;
    const int indexSize = static_cast<int>(indexEnd - end);
    LineStart start{};
    start.digitCount = std::min(indexSize, 8);
    start.prefixSize = runSize + static_cast<std::size_t>(indexSize - start.digitCount);
    char prefix[16] = {};
    std::memcpy(prefix, text, start.prefixSize);
    std::memcpy(start.prefix, prefix, sizeof prefix);
    std::memcpy(&start.digits, indexEnd - start.digitCount,
                static_cast<std::size_t>(start.digitCount));
    // The next power of ten, or the next multiple of 10^8, whichever comes first; past the
    // largest index, never.
    std::uint64_t power = 10;
    while (power <= index)
        power *= 10;
    const std::uint64_t roll = (index / 100000000 + 1) * std::uint64_t{100000000};
    start.nextPrepare = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::min(power, roll), std::numeric_limits<std::uint32_t>::max()));
    return start;
}

} // namespace

PointsWriter::PointsWriter(OutputFile &file, unsigned formatters) : file_(file)
{
    const std::size_t blockCount =
        formatters == 0 ? 1 : std::size_t{formatters} * blocksPerFormatter;
    for (std::size_t i = 0; i < blockCount; ++i) {
        blocks_.push_back(std::make_unique<Block>());
        blocks_.back()->text.resize(blockPoints * maxLineText + maxLineSize);
    }
    for (unsigned i = 0; i < formatters; ++i) {
        std::vector<Block *> own;
        for (std::size_t j = i; j < blockCount; j += formatters)
            own.push_back(blocks_[j].get());
        auto formatter = std::make_unique<Formatter>();
        try {
            formatter->thread =
                std::thread(&PointsWriter::formatLoop, std::ref(*formatter), std::move(own));
        } catch (const std::system_error &) {
            // No threads then, as the started ones were dealt their blocks for this many: the
            // run's thread formats everything.
            stopFormatters();
            formatters_.clear();
            blocks_.resize(1);
            return;
        }
        formatters_.push_back(std::move(formatter));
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
    // The cores this process may run on (a CPU set or taskset may give it fewer than the
    // machine has).
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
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

const std::size_t PointsWriter::lineRoom = maxLineSize;

void PointsWriter::format(Block &block)
{
    const char *const end = formatLines(block.text.data(), block.points.data(), block.count,
                                        block.run, block.firstIndex);
    block.textSize = static_cast<std::size_t>(end - block.text.data());
}

char *PointsWriter::formatLines(char *out, const Point *point, std::size_t count, std::int32_t run,
                                std::uint32_t index)
{
    const Point *const last = point + count;
    while (point != last) {
        const LineStart start = prepareLineStart(run, index);
        const std::uint64_t prefixLow = start.prefix[0];
        const std::uint64_t prefixHigh = start.prefix[1];
        const std::size_t prefixSize = start.prefixSize;
        const int digitCount = start.digitCount;
        const int lastShift = byteShift(digitCount - 1);
        std::uint64_t digits = start.digits;
        // Up to the next index that needs a new start, or the end of the block.
        const Point *const stretchEnd = point +
            std::min<std::size_t>(static_cast<std::size_t>(last - point),
                                  std::size_t{start.nextPrepare} - index);
        index += static_cast<std::uint32_t>(stretchEnd - point);
        for (; point != stretchEnd; ++point) {
            std::memcpy(out, &prefixLow, 8);
            std::memcpy(out + 8, &prefixHigh, 8);
            out += prefixSize;
            std::memcpy(out, &digits, 8);
            out += digitCount;
            *out++ = ',';
            out = writeShortestFloat(out, point->x);
            *out++ = ',';
            out = writeShortestFloat(out, point->y);
            out[0] = ',';
            out[1] = static_cast<char>('0' + point->inside);
            out[2] = '\n';
            out += 3;

            if (((digits >> lastShift) & 0xFF) != '9') {
                digits += std::uint64_t{1} << lastShift;
            } else {
                // Nines become zeros up to the digit that counts up; after the stretch's last
                // line there may be none, but then the digits are prepared again.
                int i = digitCount - 1;
                for (; i >= 0 && ((digits >> byteShift(i)) & 0xFF) == '9'; --i)
                    digits -= std::uint64_t{'9' - '0'} << byteShift(i);
                if (i >= 0)
                    digits += std::uint64_t{1} << byteShift(i);
            }
        }
    }
    return out;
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
    {
        std::unique_lock lock(formatter.mutex);
        formatter.changed.wait(lock, [&] { return block.state != Block::State::queued; });
    }
    const bool wasFormatted = block.state == Block::State::formatted;
    block.state = Block::State::free;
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
