#include "PointLoop.h"

namespace point_loop {

void makeValuesPortable(Block &block) { valuesOf(block); }

#if defined(__x86_64__) && defined(__GNUC__)

// The same loop, four doubles a vector instead of two. No FMA: a fused multiply-add could
// round differently from the product and the sum apart.
[[gnu::target("avx2")]] void makeValuesAvx2(Block &block) { valuesOf(block); }

bool hasAvx2Values()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#else

void makeValuesAvx2(Block &block) { valuesOf(block); }

bool hasAvx2Values() { return false; }

#endif

void makeValues(Block &block)
{
    static void (*const form)(Block &) = hasAvx2Values() ? makeValuesAvx2 : makeValuesPortable;
    form(block);
}

} // namespace point_loop
