// Extended-precision real arithmetic: a 64-bit significand, rounding to nearest with ties to
// even, as the x87 floating-point unit computes. The grid geometry and the ellipse walker
// evaluate every real expression in this arithmetic, because cell positions depend on it: in
// plain double arithmetic some grids land one pixel off and some ellipses lose cells.
//
// `extreal` is the type the rest of the program uses. Where the compiler's long double is the
// x87 80-bit type it is that type; otherwise (or when PIXOMAT_SOFT_EXTENDED is set) it is
// `softreal`, a software model that rounds every operation exactly as x87 does.
//
// Use only: construction from an integer or a double, + - * /, comparisons, extsqrt,
// todouble (round to the nearest double, ties to even) and exttrunc (toward zero).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "softreal.h"

#if !defined(PIXOMAT_SOFT_EXTENDED) && !(LDBL_MANT_DIG == 64)
#define PIXOMAT_SOFT_EXTENDED 1
#endif

// Fast-math, reassociation and reciprocals let the compiler reorder operations and drop the
// rounding of each, which is what this arithmetic must keep. gcc tells each of them by a
// predefined macro, clang only fast-math; the build also pins them off on the files that
// compute in this arithmetic.
#if defined(__FAST_MATH__) || defined(_M_FP_FAST) || defined(__ASSOCIATIVE_MATH__) || \
    defined(__RECIPROCAL_MATH__)
#error \
    "extended-precision arithmetic needs exact IEEE rounding: build without -ffast-math, -Ofast, -funsafe-math-optimizations, -fassociative-math or -freciprocal-math"
#endif

// Makes the native type's unit compute as it must (on x87: a 64-bit significand, rounding to
// nearest), called once at start-up. Returns false when it was set otherwise and had to be
// set; true when it was right or the software model is in use.
bool extprecision();

#if defined(PIXOMAT_SOFT_EXTENDED) && PIXOMAT_SOFT_EXTENDED
using extreal = softreal;
inline extreal extsqrt(extreal v) {
    return softsqrt(v);
}
inline double todouble(extreal v) {
    return softtodouble(v);
}
inline int64_t exttrunc(extreal v) {
    return softtrunc(v);
}
#else
using extreal = long double;
inline extreal extsqrt(extreal v) {
    return sqrtl(v);
}
inline double todouble(extreal v) {
    return static_cast<double>(v);
}
// Toward zero without changing the unit's rounding mode, which a plain conversion does twice and
// which stalls the unit each time: the conversion to the nearest integer is one off toward zero
// at most, and the comparisons that find it out are exact.
inline int64_t exttrunc(extreal v) {
    int64_t r;
    __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
    const extreal nearest = static_cast<extreal>(r);
    if (v >= 0 ? nearest > v : nearest < v) r += v >= 0 ? -1 : 1;
    return r;
}
#endif
