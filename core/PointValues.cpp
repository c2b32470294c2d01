#include "internal/PointLoop.h"

namespace point_loop {

std::int32_t runningBlockPortable(ShuffleTable &table, std::int32_t &seed, int count, Block &block)
{
    return runningBlock(table, seed, count, block);
}

#if defined(__x86_64__) && defined(__GNUC__)

// The same loop with AVX2's instructions. No FMA: a fused multiply-add could round differently
// from the product and the sum apart.
[[gnu::target("avx2")]] std::int32_t runningBlockAvx2(ShuffleTable &table, std::int32_t &seed,
                                                      int count, Block &block)
{
    return runningBlock(table, seed, count, block);
}

bool hasAvx2Form()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#else

std::int32_t runningBlockAvx2(ShuffleTable &table, std::int32_t &seed, int count, Block &block)
{
    return runningBlock(table, seed, count, block);
}

bool hasAvx2Form() { return false; }

#endif

std::int32_t fastBlock(ShuffleTable &table, std::int32_t &seed, int count, Block &block)
{
    static std::int32_t (*const form)(ShuffleTable &, std::int32_t &, int, Block &) =
        hasAvx2Form() ? runningBlockAvx2 : runningBlockPortable;
    return form(table, seed, count, block);
}

} // namespace point_loop
