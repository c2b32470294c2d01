// Points' attributes packed into 64-bit words at a width of 0 .. 32 bits a point: reading one,
// reading a run one after the other, writing one, and packing a group of 64 staged as they
// came. The point store keeps its chunks' attributes so.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Packed attributes are read and written as whole 64-bit words, relaxed atomic: a drawer on
// another thread reads the words of points already published while the word that also holds
// the next points is being written.
inline std::uint64_t loadPackedWord(const std::uint64_t &word)
{
    return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t &>(word))
        .load(std::memory_order_relaxed);
}

inline void storePackedWord(std::uint64_t &word, std::uint64_t value)
{
    std::atomic_ref<std::uint64_t>(word).store(value, std::memory_order_relaxed);
}

// The attribute at `position` of words that hold `width` bits (0 .. 32) a position.
inline std::uint32_t readPacked(const std::uint64_t *words, unsigned width, std::size_t position)
{
    if (width == 0)
        return 0;
    const std::size_t bit = position * width;
    const unsigned shift = bit & 63;
    const std::uint64_t *word = words + (bit >> 6);
    std::uint64_t value = loadPackedWord(*word) >> shift;
    if (shift + width > 64)
        value |= loadPackedWord(word[1]) << (64 - shift);
    return static_cast<std::uint32_t>(value & ((std::uint64_t(1) << width) - 1));
}

// The attributes of a contiguous run of stored points: by offset from the run's first point,
// or one after the other from the first, which costs a shift a point.
class PackedAttributes {
public:
    PackedAttributes(const std::uint64_t *words, unsigned width, std::size_t first)
        : words_(words), width_(width), first_(first), mask_((std::uint64_t(1) << width) - 1)
    {
        if (width == 0) {
            // Never runs out: every attribute is 0.
            available_ = 64;
            return;
        }
        const std::size_t bit = first * width;
        next_ = words + (bit >> 6);
        if (const unsigned shift = bit & 63; shift != 0) {
            current_ = loadPackedWord(*next_++) >> shift;
            available_ = 64 - shift;
        }
    }

    std::uint32_t operator[](std::size_t offset) const
    {
        return readPacked(words_, width_, first_ + offset);
    }

    // The attribute of the next point, starting with the run's first.
    std::uint32_t next()
    {
        if (available_ >= width_) [[likely]] {
            const auto value = static_cast<std::uint32_t>(current_ & mask_);
            current_ >>= width_;
            available_ -= width_;
            return value;
        }
        const std::uint64_t word = loadPackedWord(*next_++);
        const auto value = static_cast<std::uint32_t>((current_ | (word << available_)) & mask_);
        const unsigned taken = width_ - available_;
        current_ = word >> taken;
        available_ = 64 - taken;
        return value;
    }

private:
    const std::uint64_t *words_;
    unsigned width_;
    std::size_t first_;
    std::uint64_t mask_;
    // Reading one after the other: the bits of `current_` not yet read, `available_` of them,
    // and the word that comes next.
    const std::uint64_t *next_ = nullptr;
    std::uint64_t current_ = 0;
    unsigned available_ = 0;
};

// Writes the attribute at `position` of words that hold `width` bits a position.
void writePacked(std::uint64_t *words, unsigned width, std::size_t position, std::uint32_t value);

// Attributes are packed a group at a time: a group's packed attributes are `width` whole words.
constexpr unsigned packGroupPoints = 64;
// Packs the first `count` of a group's attributes, staged one a slot, into the group's words
// from `words` on.
void packGroup(const std::uint32_t *staged, unsigned count, unsigned width, std::uint64_t *words);
