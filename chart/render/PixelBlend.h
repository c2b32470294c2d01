// Writing a marker's pixels into 32-bit pictures: runs of whole pixels set to a colour, and
// pixels along a marker's edge blended with what lies beneath by the share the marker covers,
// one at a time or four at once. Inline, since they are what stamping a marker costs.
#pragma once

#include <QRgb>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sets n pixels from d on to colour. Short runs, as markers have, take a few stores that may
// overlap rather than one per pixel.
inline void fillRun(QRgb *d, int n, QRgb colour)
{
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
        for (int i = 0; i < n - 4; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 4), four);
        return;
    }
    if (n >= 2) {
        const __m128i two = _mm_set1_epi32(static_cast<int>(colour));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), two);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + n - 2), two);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        d[i] = colour;
}

// colour over d, covering `coverage` 255ths of the pixel; on opaque pixels and premultiplied
// ones alike, for an opaque colour.
inline QRgb blendPixel(QRgb d, QRgb colour, std::uint32_t coverage)
{
    const std::uint32_t rest = 255 - coverage;
    auto mix = [](std::uint32_t t) {
        return ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    };
    const std::uint32_t rb = mix((colour & 0x00FF00FFu) * coverage + (d & 0x00FF00FFu) * rest);
    const std::uint32_t ag =
        mix(((colour >> 8) & 0x00FF00FFu) * coverage + ((d >> 8) & 0x00FF00FFu) * rest);
    return rb | (ag << 8);
}

#if defined(__SSE2__)
// The same for four pixels from d on, each covered as the blend says: source is the colour's
// channels as 16-bit numbers, twice.
template <class Chunk>
inline void blendFour(QRgb *d, __m128i source, const Chunk &chunk)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
    const __m128i *coverage = reinterpret_cast<const __m128i *>(chunk.coverage);
    const __m128i *rest = reinterpret_cast<const __m128i *>(chunk.rest);
    auto mix = [&](__m128i below, int half) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(source, _mm_load_si128(coverage + half)),
                                  _mm_mullo_epi16(below, _mm_load_si128(rest + half)));
        // t / 255, rounded, as blendPixel does it.
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80));
        return _mm_srli_epi16(t, 8);
    };
    const __m128i low = mix(_mm_unpacklo_epi8(under, zero), 0);
    const __m128i high = mix(_mm_unpackhi_epi8(under, zero), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(low, high));
}
#endif
