// softreal: a software model of the x87 80-bit extended format (sign, 15-bit exponent, 64-bit
// significand with explicit integer bit). Every operation rounds its exact result once, to
// nearest with ties to even, exactly as x87 does with its precision control set to extended.
// Built on every platform; extreal.h selects it where long double is not the x87 type.
#pragma once

#include <cstdint>

struct softreal {
    // What the value is. Only `finite` uses exp; NaN keeps its payload in sig.
    enum : uint8_t { finite = 0, infinite = 1, nan = 2 };

    // A finite value is (-1)^neg * sig * 2^(exp - 63). Nonzero values are always kept
    // normalized (bit 63 of sig set), including the x87 denormals: those have exp below
    // -16382 and carry zeros in the low bits the 80-bit format cannot hold. Zero is sig == 0,
    // exp == 0, with its sign in neg. An infinity has sig == 1 << 63. A NaN holds its 80-bit
    // significand in sig (bit 62 set: always quiet); exp is 0 for both.
    uint64_t sig = 0;
    int32_t exp = 0;
    bool neg = false;
    uint8_t kind = finite;

    softreal() = default;
    softreal(int v);
    softreal(long v);
    softreal(long long v);
    softreal(double v);
};

softreal softadd(softreal a, softreal b);
softreal softsub(softreal a, softreal b);
softreal softmul(softreal a, softreal b);
softreal softdiv(softreal a, softreal b);
softreal softsqrt(softreal a);
double softtodouble(softreal a);
int64_t softtrunc(softreal a);
// -1, 0 or 1; unordered (NaN) compares as 2.
int softcompare(softreal a, softreal b);

inline softreal operator+(softreal a, softreal b) {
    return softadd(a, b);
}
inline softreal operator-(softreal a, softreal b) {
    return softsub(a, b);
}
inline softreal operator*(softreal a, softreal b) {
    return softmul(a, b);
}
inline softreal operator/(softreal a, softreal b) {
    return softdiv(a, b);
}
inline softreal operator-(softreal a) {
    a.neg = !a.neg;
    return a;
}
inline bool operator<(softreal a, softreal b) {
    return softcompare(a, b) == -1;
}
inline bool operator>(softreal a, softreal b) {
    return softcompare(a, b) == 1;
}
inline bool operator<=(softreal a, softreal b) {
    int c = softcompare(a, b);
    return c == -1 || c == 0;
}
inline bool operator>=(softreal a, softreal b) {
    int c = softcompare(a, b);
    return c == 1 || c == 0;
}
inline bool operator==(softreal a, softreal b) {
    return softcompare(a, b) == 0;
}
inline bool operator!=(softreal a, softreal b) {
    return softcompare(a, b) != 0;
}
