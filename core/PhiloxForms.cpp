// The forms of Philox's count. The wide ones hold a row of counters in vector registers, each
// word of the counter in a register of its own, and make a round's products of 32 bits by 32 as
// two multiplications of the even and the odd lanes, the high and low halves blended back into
// place: Random123's round, lane by lane.
//
// Their test of a point is exact and so the same as isInsideUnitCircle's: a coordinate is
// a * 2^-24 for the odd whole number a = 2 floor(u / 2^8) + 1 - 2^24, so x^2 + y^2 <= 1 holds
// exactly when a^2 + b^2 <= 2^48, which 64-bit integers compute without rounding (and no point
// lies on the circle: a sum of two odd squares is 2 modulo 4). The odd number is
// (u xor 2^31) >> 7, shifted arithmetically, with its lowest bit set.
#include "internal/PhiloxLanes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace philox {

namespace {

// Whole rows in a function of their own: inlined into the loop of looks at the stop flag, the
// rounds took half as long again.
[[gnu::noinline]] std::int32_t rowsPortable(const Key &key, std::uint64_t run, std::int64_t first,
                                            std::int64_t end)
{
    return insideOfRows(key, run, first, end);
}

void rowWordsPortable(const Key &key, std::uint64_t run, std::uint32_t j0, Words &words)
{
    lanes(key, run, j0, words);
}

InsideCount countPortable(const Key &key, std::uint64_t run, std::int32_t n,
                          const std::atomic<bool> *stop)
{
    return countInsideLoop(key, run, n, stop, rowsPortable, rowWordsPortable);
}

#if defined(__x86_64__) && defined(__GNUC__)

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its flow analysis then reports as (maybe) used uninitialised, inside its own header, wherever
// they are inlined: up to the end of the file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

static_assert(laneCount == 16, "a row is one AVX-512 register, or two of AVX2, of each word");

constexpr long long circleLimit = 1LL << 48;

#define PHILOX_AVX512 gnu::target("avx512f,avx512vl,avx512bw,avx512dq,popcnt")

// The high and low halves of m * x, lane by lane.
[[PHILOX_AVX512, gnu::always_inline]] inline void mulHiLo512(__m512i x, __m512i m, __m512i &hi,
                                                             __m512i &lo)
{
    const __m512i even = _mm512_mul_epu32(x, m);
    const __m512i odd = _mm512_mul_epu32(_mm512_srli_epi64(x, 32), m);
    hi = _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(even, 32), odd);
    lo = _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

// The odd whole numbers of the coordinates of 16 words.
[[PHILOX_AVX512, gnu::always_inline]] inline __m512i odd512(__m512i u)
{
    const __m512i shifted = _mm512_srai_epi32(_mm512_xor_si512(u, _mm512_set1_epi32(INT32_MIN)), 7);
    return _mm512_or_si512(shifted, _mm512_set1_epi32(1));
}

// How many of the 16 points (x from u, y from v, lane by lane) are inside.
[[PHILOX_AVX512, gnu::always_inline]] inline int inside512(__m512i u, __m512i v)
{
    const __m512i a = odd512(u);
    const __m512i b = odd512(v);
    const __m512i aOdd = _mm512_srli_epi64(a, 32);
    const __m512i bOdd = _mm512_srli_epi64(b, 32);
    const __m512i even = _mm512_add_epi64(_mm512_mul_epi32(a, a), _mm512_mul_epi32(b, b));
    const __m512i odd =
        _mm512_add_epi64(_mm512_mul_epi32(aOdd, aOdd), _mm512_mul_epi32(bOdd, bOdd));
    const __m512i limit = _mm512_set1_epi64(circleLimit);
    return __builtin_popcount(_mm512_cmple_epi64_mask(even, limit)) +
        __builtin_popcount(_mm512_cmple_epi64_mask(odd, limit));
}

// The words of `r` rows from `row` on, word i of row k in x[i][k].
template <int r>
[[PHILOX_AVX512, gnu::always_inline]] inline void
rowRegisters512(const Key &key, std::uint64_t run, std::int64_t row, __m512i (&x)[4][r])
{
    const __m512i m0 = _mm512_set1_epi32(static_cast<int>(PHILOX_M4x32_0));
    const __m512i m1 = _mm512_set1_epi32(static_cast<int>(PHILOX_M4x32_1));
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i x0[r], x1[r], x2[r], x3[r];
    for (int i = 0; i < r; ++i) {
        const auto j0 = static_cast<std::uint32_t>((row + i) * laneCount);
        x0[i] = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(j0)), lane);
        x1[i] = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(run)));
        x2[i] = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(run >> 32)));
        x3[i] = _mm512_setzero_si512();
    }
    __m512i k0 = _mm512_set1_epi32(static_cast<int>(key[0]));
    __m512i k1 = _mm512_set1_epi32(static_cast<int>(key[1]));
    for (int round = 0; round < 10; ++round) {
        if (round > 0) {
            k0 = _mm512_add_epi32(k0, _mm512_set1_epi32(static_cast<int>(PHILOX_W32_0)));
            k1 = _mm512_add_epi32(k1, _mm512_set1_epi32(static_cast<int>(PHILOX_W32_1)));
        }
        for (int i = 0; i < r; ++i) {
            __m512i hi0, lo0, hi1, lo1;
            mulHiLo512(x0[i], m0, hi0, lo0);
            mulHiLo512(x2[i], m1, hi1, lo1);
            x0[i] = _mm512_ternarylogic_epi32(hi1, x1[i], k0, 0x96);
            x2[i] = _mm512_ternarylogic_epi32(hi0, x3[i], k1, 0x96);
            x1[i] = lo1;
            x3[i] = lo0;
        }
    }
    for (int i = 0; i < r; ++i) {
        x[0][i] = x0[i];
        x[1][i] = x1[i];
        x[2][i] = x2[i];
        x[3][i] = x3[i];
    }
}

// How many of the points of `r` rows from `row` on are inside.
template <int r>
[[PHILOX_AVX512, gnu::always_inline]] inline std::int32_t
someRows512(const Key &key, std::uint64_t run, std::int64_t row)
{
    __m512i x[4][r];
    rowRegisters512<r>(key, run, row, x);
    std::int32_t inside = 0;
    for (int i = 0; i < r; ++i)
        inside += inside512(x[0][i], x[1][i]) + inside512(x[2][i], x[3][i]);
    return inside;
}

[[PHILOX_AVX512]] void rowWords512(const Key &key, std::uint64_t run, std::uint32_t j0,
                                   Words &words)
{
    __m512i x[4][1];
    rowRegisters512<1>(key, run, j0 / laneCount, x);
    for (int i = 0; i < 4; ++i)
        _mm512_storeu_si512(words.w[i], x[i][0]);
}

// Two rows at once, so that the processor has two chains of rounds to interleave.
[[PHILOX_AVX512]] std::int32_t rows512(const Key &key, std::uint64_t run, std::int64_t first,
                                       std::int64_t end)
{
    std::int32_t inside = 0;
    std::int64_t row = first;
    for (; end - row >= 2; row += 2)
        inside += someRows512<2>(key, run, row);
    if (row < end)
        inside += someRows512<1>(key, run, row);
    return inside;
}

#define PHILOX_AVX2 gnu::target("avx2,popcnt")

[[PHILOX_AVX2, gnu::always_inline]] inline void mulHiLo256(__m256i x, __m256i m, __m256i &hi,
                                                           __m256i &lo)
{
    const __m256i even = _mm256_mul_epu32(x, m);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), m);
    hi = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    lo = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

[[PHILOX_AVX2, gnu::always_inline]] inline __m256i odd256(__m256i u)
{
    const __m256i shifted = _mm256_srai_epi32(_mm256_xor_si256(u, _mm256_set1_epi32(INT32_MIN)), 7);
    return _mm256_or_si256(shifted, _mm256_set1_epi32(1));
}

// How many of the 8 points are inside.
[[PHILOX_AVX2, gnu::always_inline]] inline int inside256(__m256i u, __m256i v)
{
    const __m256i a = odd256(u);
    const __m256i b = odd256(v);
    const __m256i aOdd = _mm256_srli_epi64(a, 32);
    const __m256i bOdd = _mm256_srli_epi64(b, 32);
    const __m256i even = _mm256_add_epi64(_mm256_mul_epi32(a, a), _mm256_mul_epi32(b, b));
    const __m256i odd =
        _mm256_add_epi64(_mm256_mul_epi32(aOdd, aOdd), _mm256_mul_epi32(bOdd, bOdd));
    const __m256i limit = _mm256_set1_epi64x(circleLimit);
    const int outside = __builtin_popcount(static_cast<unsigned>(_mm256_movemask_pd(
                            _mm256_castsi256_pd(_mm256_cmpgt_epi64(even, limit))))) +
        __builtin_popcount(static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(odd, limit)))));
    return 8 - outside;
}

// A row as two registers of 8 counters each: word i of its half k in x[i][k].
[[PHILOX_AVX2, gnu::always_inline]] inline void
rowRegisters256(const Key &key, std::uint64_t run, std::int64_t row, __m256i (&x)[4][2])
{
    const __m256i m0 = _mm256_set1_epi32(static_cast<int>(PHILOX_M4x32_0));
    const __m256i m1 = _mm256_set1_epi32(static_cast<int>(PHILOX_M4x32_1));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < 2; ++i) {
        const auto j0 = static_cast<std::uint32_t>(row * laneCount + 8 * i);
        x[0][i] = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(j0)), lane);
        x[1][i] = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(run)));
        x[2][i] = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(run >> 32)));
        x[3][i] = _mm256_setzero_si256();
    }
    __m256i k0 = _mm256_set1_epi32(static_cast<int>(key[0]));
    __m256i k1 = _mm256_set1_epi32(static_cast<int>(key[1]));
    for (int round = 0; round < 10; ++round) {
        if (round > 0) {
            k0 = _mm256_add_epi32(k0, _mm256_set1_epi32(static_cast<int>(PHILOX_W32_0)));
            k1 = _mm256_add_epi32(k1, _mm256_set1_epi32(static_cast<int>(PHILOX_W32_1)));
        }
        for (int i = 0; i < 2; ++i) {
            __m256i hi0, lo0, hi1, lo1;
            mulHiLo256(x[0][i], m0, hi0, lo0);
            mulHiLo256(x[2][i], m1, hi1, lo1);
            x[0][i] = _mm256_xor_si256(_mm256_xor_si256(hi1, x[1][i]), k0);
            x[2][i] = _mm256_xor_si256(_mm256_xor_si256(hi0, x[3][i]), k1);
            x[1][i] = lo1;
            x[3][i] = lo0;
        }
    }
}

[[PHILOX_AVX2]] std::int32_t rows256(const Key &key, std::uint64_t run, std::int64_t first,
                                     std::int64_t end)
{
    std::int32_t inside = 0;
    for (std::int64_t row = first; row < end; ++row) {
        __m256i x[4][2];
        rowRegisters256(key, run, row, x);
        for (int i = 0; i < 2; ++i)
            inside += inside256(x[0][i], x[1][i]) + inside256(x[2][i], x[3][i]);
    }
    return inside;
}

[[PHILOX_AVX2]] void rowWords256(const Key &key, std::uint64_t run, std::uint32_t j0, Words &words)
{
    __m256i x[4][2];
    rowRegisters256(key, run, j0 / laneCount, x);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(words.w[i] + 8 * k), x[i][k]);
}

[[PHILOX_AVX2]] InsideCount countAvx2(const Key &key, std::uint64_t run, std::int32_t n,
                                      const std::atomic<bool> *stop)
{
    return countInsideLoop(key, run, n, stop, rows256, rowWords256);
}

[[PHILOX_AVX512]] InsideCount countAvx512(const Key &key, std::uint64_t run, std::int32_t n,
                                          const std::atomic<bool> *stop)
{
    return countInsideLoop(key, run, n, stop, rows512, rowWords512);
}

#endif

} // namespace

bool hasForm(Form form)
{
    switch (form) {
    case Form::portable:
        return true;
#if defined(__x86_64__) && defined(__GNUC__)
    case Form::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case Form::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("popcnt");
#else
    case Form::avx2:
    case Form::avx512:
        return false;
#endif
    }
    return false;
}

Form fastestForm()
{
    static const Form form = hasForm(Form::avx512) ? Form::avx512
        : hasForm(Form::avx2)                      ? Form::avx2
                                                   : Form::portable;
    return form;
}

void rowWords(Form form, const Key &key, std::uint64_t run, std::uint32_t j0, Words &words)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (form == Form::avx512 && hasForm(Form::avx512))
        return rowWords512(key, run, j0, words);
    if (form == Form::avx2 && hasForm(Form::avx2))
        return rowWords256(key, run, j0, words);
#else
    (void)form;
#endif
    lanes(key, run, j0, words);
}

InsideCount countInside(Form form, const Key &key, std::uint64_t run, std::int32_t n,
                        const std::atomic<bool> *stop)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (form == Form::avx512 && hasForm(Form::avx512))
        return countAvx512(key, run, n, stop);
    if (form == Form::avx2 && hasForm(Form::avx2))
        return countAvx2(key, run, n, stop);
#else
    (void)form;
#endif
    return countPortable(key, run, n, stop);
}

} // namespace philox
