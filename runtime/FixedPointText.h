// The exact fixed-point text of a binary floating-point value, the engine behind FloatToStrF:
// a small big-number engine of our own, since not every toolchain the runtime and the core go
// to has a floating-point std::to_chars (emscripten's C++ library has none), and it reads the
// significand 32 bits at a time, so it takes any width up to 128 bits: float's 24, double's
// 53, the 64 of x87's long double and the 113 of a binary128 long double.
#pragma once

#include <string>

// The text of a finite `value` above zero in fixed point, without sign, as FloatToStrF writes
// it: rounded once, to nearest with an exact half to the even digit, at the coarser of the
// `digits`-th decimal and the `precision`-th significant digit, the places beyond written as
// zeros. `precision` is 1 to 36 (enough to tell binary128 values apart), `digits` 0 to 100.
template <class Float>
std::string fixedPointText(Float value, int precision, int digits);

extern template std::string fixedPointText(float, int, int);
extern template std::string fixedPointText(double, int, int);
extern template std::string fixedPointText(long double, int, int);
// GCC's binary128 type, where glibc has the functions for it, as a long double of 113 bits.
#if defined(__SIZEOF_FLOAT128__) && defined(__GLIBC__)
#define FIXED_POINT_TEXT_HAS_FLOAT128 1
extern template std::string fixedPointText(__float128, int, int);
#endif
