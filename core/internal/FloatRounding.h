// Rounding to single precision that really happens where the code says so.
// With x87 arithmetic (FLT_EVAL_METHOD 2) the compiler may keep a float in an 80-bit register,
// unrounded; passing it through memory forces the rounding. Everywhere else this is a plain cast.
#pragma once

#include <cfloat>

inline float roundToSingle(double value)
{
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
    volatile float stored = static_cast<float>(value);
    return stored;
#else
    return static_cast<float>(value);
#endif
}
