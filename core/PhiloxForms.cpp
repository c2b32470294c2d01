#include "internal/PhiloxLanes.h"

namespace philox {

namespace {

InsideCount countPortable(const Key &key, std::uint64_t run, std::int32_t n,
                          const std::atomic<bool> *stop)
{
    return countInsideLoop(key, run, n, stop);
}

#if defined(__x86_64__) && defined(__GNUC__)

// No FMA in either: the sums of squares are of products exact in double, but a fused form is
// not what the portable one computes, and the same bits are the point.
[[gnu::target("avx2,no-fma")]] InsideCount countAvx2(const Key &key, std::uint64_t run,
                                                     std::int32_t n, const std::atomic<bool> *stop)
{
    return countInsideLoop(key, run, n, stop);
}

[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq,no-fma,prefer-vector-width=512")]] InsideCount
countAvx512(const Key &key, std::uint64_t run, std::int32_t n, const std::atomic<bool> *stop)
{
    return countInsideLoop(key, run, n, stop);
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
        return __builtin_cpu_supports("avx2");
    case Form::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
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
