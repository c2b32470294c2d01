/*
 * Stores small integers side by side in 64-bit words, so that one may lie across two words.
 * writePacked replaces a single value by reading, masking and storing back the words it touches,
 * while packGroup builds whole words from a staged array and overwrites what they held. Both go
 * through the relaxed atomic word helpers.
 */
#include "store/PackedAttributes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The value must fit in the width: it is not masked, so excess bits would spill into its
// neighbours. Load and store are separate steps, so two threads writing into one word could lose
// an update.
void writePacked(std::uint64_t *words, unsigned width, std::size_t position, std::uint32_t value)
{
    if (width == 0)
        return;
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    const std::size_t bit = position * width;
    const unsigned shift = bit & 63;
    std::uint64_t *word = words + (bit >> 6);
    storePackedWord(*word,
                    (loadPackedWord(*word) & ~(mask << shift)) | (std::uint64_t(value) << shift));
    // At width 17, position 3 starts at bit 51: the first word takes the low 13 bits, the next the
    // remaining 4.
    if (shift + width > 64) {
        const unsigned low = 64 - shift;
        storePackedWord(word[1],
                        (loadPackedWord(word[1]) & ~(mask >> low)) | (std::uint64_t(value) >> low));
    }
}

void packGroup(const std::uint32_t *staged, unsigned count, unsigned width, std::uint64_t *words)
{
    if (width == 0)
        return;
    std::uint64_t *word = words;
#if defined(__SSE2__)
    if (width == 1 && count == packGroupPoints) {
        // Two colours, the usual case: a whole group in sixteen vector loads.
        std::uint64_t bits = 0;
        const auto *vectors = reinterpret_cast<const __m128i *>(staged);
        for (unsigned part = 0; part < 4; ++part) {
            const __m128i low = _mm_packs_epi32(_mm_loadu_si128(vectors + 4 * part),
                                                _mm_loadu_si128(vectors + 4 * part + 1));
            const __m128i high = _mm_packs_epi32(_mm_loadu_si128(vectors + 4 * part + 2),
                                                 _mm_loadu_si128(vectors + 4 * part + 3));
            // Each attribute, 0 or 1, to the top bit of its byte.
            const __m128i bytes = _mm_slli_epi16(_mm_packs_epi16(low, high), 7);
            bits |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(bytes)))
                << (16 * part);
        }
        storePackedWord(*word, bits);
        return;
    }
#endif
    std::uint64_t bits = 0;
    unsigned filled = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t value = staged[i];
        bits |= value << filled;
        filled += width;
        if (filled >= 64) {
            storePackedWord(*word++, bits);
            filled -= 64;
            // The part of the value that did not fit opens the next word: at width 17 the fourth
            // value leaves 4 bits, value >> 13.
            bits = filled == 0 ? 0 : value >> (width - filled);
        }
    }
    // A partial group's last word gets zeros above its values; later words stay untouched.
    if (filled != 0)
        storePackedWord(*word, bits);
}
