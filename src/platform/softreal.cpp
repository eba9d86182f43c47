// The software model of x87 extended-precision arithmetic.
//
// A finite softreal is sig * 2^(exp - 63) with bit 63 of sig set (see softreal.h). Each
// operation computes its result exactly, or exactly enough, as a 128-bit significand m with bit
// 127 set and value m * 2^(exp - 127), then roundpack() rounds it once to 64 bits. The low 64
// bits of m hold the guard (round) bit at bit 63 and everything below it acts as the sticky
// bit; wherever an operation has to drop bits (alignment in addition, the remainder of a
// division or square root) it ORs them into bit 0 ("jamming"), which keeps the
// nearest/tie/exact decision the same as for the infinitely precise result. One rounding of
// the exact value is what x87 does with precision control set to extended, so the results are
// bit-identical.
//
// Range: the exponent of a normal 80-bit number lies in [-16382, 16383]. Results above
// overflow to infinity (round to nearest). Results below are rounded at the fixed precision of
// the x87 denormals (2^-16445 is the smallest), exactly as x87 does with the underflow
// exception masked; they are stored normalized with a smaller exp.
//
// Infinities follow IEEE 754. A NaN operand is returned, always quiet; of two NaNs x87 picks
// the one with the larger significand, the positive one if they are equal, and so does the
// model. An invalid operation (inf - inf, 0 * inf, 0 / 0, inf / inf, sqrt of a negative)
// gives the x87 default NaN: negative, significand 0xC000000000000000. softtrunc returns
// INT64_MIN for NaN and for values outside the int64 range, the x87 "integer indefinite".
//
// The 128-bit arithmetic is done on pairs of 64-bit words, so the model builds with any C++20
// compiler (no __int128, which MSVC lacks) and does not depend on the host's floating point
// except to read and write the bits of a double.
#include "softreal.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The bits of a double and back, through memcpy: some C++20 libraries lack std::bit_cast.
uint64_t doublebits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
double bitsdouble(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

constexpr int32_t emin = -16382;  // smallest normal exponent
constexpr int32_t emax = 16383;
constexpr uint64_t topbit = uint64_t(1) << 63;
constexpr uint64_t quietbit = uint64_t(1) << 62;

struct u128 {
    uint64_t hi, lo;
};

bool iszero(u128 x) {
    return (x.hi | x.lo) == 0;
}
bool less(u128 x, u128 y) {
    return x.hi < y.hi || (x.hi == y.hi && x.lo < y.lo);
}

u128 add(u128 x, u128 y) {
    uint64_t lo = x.lo + y.lo;
    return {x.hi + y.hi + (lo < x.lo), lo};
}

u128 sub(u128 x, u128 y) {
    return {x.hi - y.hi - (x.lo < y.lo), x.lo - y.lo};
}

u128 shl(u128 x, int n) {
    if (n == 0) return x;
    if (n >= 128) return {0, 0};
    if (n >= 64) return {x.lo << (n - 64), 0};
    return {(x.hi << n) | (x.lo >> (64 - n)), x.lo << n};
}

// Shifts right, ORing every bit shifted out into bit 0.
u128 shrjam(u128 x, int n) {
    if (n == 0) return x;
    if (n >= 128) return {0, iszero(x) ? 0u : 1u};
    if (n >= 64) {
        uint64_t lost = x.lo | (n > 64 ? x.hi << (128 - n) : 0);
        return {0, (x.hi >> (n - 64)) | (lost != 0)};
    }
    uint64_t lost = x.lo << (64 - n);
    return {x.hi >> n, ((x.hi << (64 - n)) | (x.lo >> n)) | (lost != 0)};
}

int clz128(u128 x) {
    return x.hi ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo);
}

// Full 64 x 64 -> 128-bit product from 32-bit halves.
u128 mul64(uint64_t a, uint64_t b) {
    uint64_t a0 = a & 0xffffffff, a1 = a >> 32, b0 = b & 0xffffffff, b1 = b >> 32;
    uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    uint64_t mid = (p00 >> 32) + (p01 & 0xffffffff) + (p10 & 0xffffffff);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffff)};
}

softreal make(bool neg, int32_t exp, uint64_t sig, uint8_t kind) {
    softreal r;
    r.neg = neg;
    r.exp = exp;
    r.sig = sig;
    r.kind = kind;
    return r;
}

softreal zero(bool neg) {
    return make(neg, 0, 0, softreal::finite);
}
softreal infinity(bool neg) {
    return make(neg, 0, topbit, softreal::infinite);
}
softreal defaultnan() {
    return make(true, 0, topbit | quietbit, softreal::nan);
}

bool isnan(softreal a) {
    return a.kind == softreal::nan;
}
bool isinf(softreal a) {
    return a.kind == softreal::infinite;
}
bool iszero(softreal a) {
    return a.kind == softreal::finite && a.sig == 0;
}

// The NaN an operation with at least one NaN operand returns.
softreal pickn(softreal a, softreal b) {
    if (!isnan(b)) return a;
    if (!isnan(a)) return b;
    if (a.sig != b.sig) return b.sig > a.sig ? b : a;
    return a.neg ? b : a;  // equal payloads: x87 returns the positive one
}

// Rounds m * 2^(exp - 127), m.hi bit 63 set, to the nearest softreal, ties to even.
softreal roundpack(bool neg, int32_t exp, u128 m) {
    if (exp < emin) {
        // Below the normal range the 80-bit format keeps fewer significand bits: move the
        // rounding point up so that the result lands on the denormal grid.
        m = shrjam(m, exp < emin - 200 ? 200 : emin - exp);
        exp = emin;
    }
    uint64_t sig = m.hi;
    bool round = (m.lo & topbit) != 0;
    bool sticky = (m.lo << 1) != 0;
    if (round && (sticky || (sig & 1))) {
        sig++;
        if (sig == 0) {  // carried out of the significand: 2^64 = 2^63 one binade up
            sig = topbit;
            exp++;
        }
    }
    if (sig == 0) return zero(neg);
    if (exp > emax) return infinity(neg);
    int n = std::countl_zero(sig);  // nonzero only for a denormal
    return make(neg, exp - n, sig << n, softreal::finite);
}

softreal fromint64(int64_t v) {
    if (v == 0) return zero(false);
    // Negate in unsigned arithmetic so that INT64_MIN is fine.
    uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    int n = std::countl_zero(mag);
    return make(v < 0, 63 - n, mag << n, softreal::finite);
}

// a + b with b's sign flipped when negb; NaN operands are returned as they are.
softreal addsigned(softreal a, softreal b, bool negb) {
    if (isnan(a) || isnan(b)) return pickn(a, b);
    b.neg = b.neg != negb;
    if (isinf(a) || isinf(b)) {
        if (isinf(a) && isinf(b) && a.neg != b.neg) return defaultnan();
        return isinf(a) ? a : b;
    }
    if (iszero(a) && iszero(b)) return zero(a.neg && b.neg);
    if (iszero(a)) return b;
    if (iszero(b)) return a;
    if (b.exp > a.exp || (b.exp == a.exp && b.sig > a.sig)) {
        softreal t = a;
        a = b;
        b = t;
    }
    // Now |a| >= |b|. Within 128 bits b keeps all its bits for a shift up to 64; beyond that
    // the result lies within one binade of a, so the jammed sticky bit is enough.
    int64_t d = int64_t(a.exp) - b.exp;
    u128 x = {a.sig, 0};
    u128 y = shrjam({b.sig, 0}, d > 128 ? 128 : int(d));
    int32_t exp = a.exp;
    if (a.neg == b.neg) {
        u128 s = add(x, y);
        if (s.hi < x.hi) {  // carry out of bit 127
            s = shrjam(s, 1);
            s.hi |= topbit;
            exp++;
        }
        return roundpack(a.neg, exp, s);
    }
    u128 s = sub(x, y);
    if (iszero(s)) return zero(false);  // x - x is +0 when rounding to nearest
    int n = clz128(s);
    return roundpack(a.neg, exp - n, shl(s, n));
}

}  // namespace

softreal::softreal(int v) : softreal(static_cast<long long>(v)) {}
softreal::softreal(long v) : softreal(static_cast<long long>(v)) {}
softreal::softreal(long long v) {
    *this = fromint64(v);
}

softreal::softreal(double v) {
    uint64_t bits = doublebits(v);
    neg = (bits >> 63) != 0;
    int32_t field = int32_t((bits >> 52) & 0x7ff);
    uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    if (field == 0x7ff) {
        if (frac == 0) {
            kind = infinite;
            sig = topbit;
        } else {
            kind = nan;  // loading quiets a signalling NaN, as x87 does
            sig = topbit | quietbit | (frac << 11);
        }
        exp = 0;
    } else if (field == 0) {
        if (frac != 0) {  // a double denormal is a normal extended number
            int n = std::countl_zero(frac);
            sig = frac << n;
            exp = -1011 - n;
        }
    } else {
        sig = topbit | (frac << 11);
        exp = field - 1023;
    }
}

softreal softadd(softreal a, softreal b) {
    return addsigned(a, b, false);
}
softreal softsub(softreal a, softreal b) {
    return addsigned(a, b, true);
}

softreal softmul(softreal a, softreal b) {
    if (isnan(a) || isnan(b)) return pickn(a, b);
    bool neg = a.neg != b.neg;
    if (isinf(a) || isinf(b)) {
        if (iszero(a) || iszero(b)) return defaultnan();
        return infinity(neg);
    }
    if (iszero(a) || iszero(b)) return zero(neg);
    // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128): exact in 128
    // bits and at most one place from normalized.
    u128 p = mul64(a.sig, b.sig);
    int32_t exp = a.exp + b.exp + 1;
    if (!(p.hi & topbit)) {
        p = shl(p, 1);
        exp--;
    }
    return roundpack(neg, exp, p);
}

softreal softdiv(softreal a, softreal b) {
    if (isnan(a) || isnan(b)) return pickn(a, b);
    bool neg = a.neg != b.neg;
    if (isinf(a)) return isinf(b) ? defaultnan() : infinity(neg);
    if (isinf(b)) return zero(neg);
    if (iszero(b)) return iszero(a) ? defaultnan() : infinity(neg);
    if (iszero(a)) return zero(neg);
    // Restoring long division: 66 quotient bits of a.sig / b.sig (one integer bit, 65
    // fractional), so at least 65 significant bits, plus the remainder as the sticky bit. The
    // partial remainder stays below b.sig but needs a 65th bit while being doubled.
    uint64_t r = a.sig, d = b.sig;
    u128 q = {0, 0};
    for (int i = 0; i < 66; i++) {
        bool carry = false;
        if (i > 0) {
            carry = (r & topbit) != 0;
            r <<= 1;
        }
        q = shl(q, 1);
        if (carry || r >= d) {
            r -= d;
            q.lo |= 1;
        }
    }
    // q < 2^66 with bit 65 or bit 64 set: value = q * 2^(a.exp - b.exp - 65).
    int n = clz128(q);
    q = shl(q, n);
    q.lo |= (r != 0);
    return roundpack(neg, a.exp - b.exp + 62 - n, q);
}

softreal softsqrt(softreal a) {
    if (isnan(a)) return a;
    if (iszero(a)) return a;  // sqrt(-0) is -0
    if (a.neg) return defaultnan();
    if (isinf(a)) return a;
    // a = f * 2^e with f = sig / 2^63 in [1, 2) and e = exp; for odd e use f = sig / 2^62 in
    // [2, 4) and e - 1. The root is then sqrt(f) * 2^(e / 2) with sqrt(f) in [1, 2). Compute
    // its 65 leading bits R = floor(sqrt(f * 2^128)) digit by digit: the radicand
    // N = sig * 2^65 (or 2^66) is consumed two bits at a time from bit 129 down, the
    // remainder N - R^2 stays below 2R + 1 < 2^66, and its being nonzero is the sticky bit.
    int32_t half = a.exp >> 1;  // arithmetic shift: floor
    int shift = (a.exp & 1) ? 66 : 65;
    u128 root = {0, 0}, rem = {0, 0};
    for (int pos = 128; pos >= 0; pos -= 2) {
        // Bits pos+1 and pos of N are bits pos+1-shift and pos-shift of sig.
        int lowbit = pos - shift;
        uint64_t pair;
        if (lowbit >= 0) {
            pair = (a.sig >> lowbit) & 3;
        } else if (lowbit == -1) {
            pair = (a.sig << 1) & 2;
        } else {
            pair = 0;
        }
        rem = shl(rem, 2);
        rem.lo |= pair;
        u128 trial = shl(root, 2);
        trial.lo |= 1;
        root = shl(root, 1);
        if (!less(rem, trial)) {
            rem = sub(rem, trial);
            root.lo |= 1;
        }
    }
    // root is in [2^64, 2^65): value = root * 2^(half - 64).
    u128 m = shl(root, 63);
    m.lo |= !iszero(rem);
    return roundpack(false, half, m);
}

double softtodouble(softreal a) {
    uint64_t sign = uint64_t(a.neg) << 63;
    if (isnan(a)) {
        // The top 52 fraction bits carry over, as x87 stores a NaN to a double.
        return bitsdouble(sign | (uint64_t(0x7ff) << 52) | ((a.sig & ~topbit) >> 11) |
                          (uint64_t(1) << 51));
    }
    if (isinf(a)) return bitsdouble(sign | (uint64_t(0x7ff) << 52));
    if (a.sig == 0) return bitsdouble(sign);
    // Keep 53 bits, or fewer where the result is a double denormal (below 2^-1022), and round
    // the rest away once, to nearest even.
    int32_t drop = 11;
    if (a.exp < -1022) drop += -1022 - a.exp;
    if (drop > 64) return bitsdouble(sign);  // below half the smallest denormal
    uint64_t kept = drop == 64 ? 0 : a.sig >> drop;
    bool round = ((a.sig >> (drop - 1)) & 1) != 0;
    bool sticky = (a.sig << (65 - drop)) != 0;
    if (round && (sticky || (kept & 1))) kept++;
    if (a.exp < -1022) {
        // kept <= 2^52; rounding up to 2^52 gives the smallest normal, whose bits these are.
        return bitsdouble(sign | kept);
    }
    int32_t exp = a.exp;
    if (kept >> 53) {
        kept >>= 1;
        exp++;
    }
    if (exp > 1023) return bitsdouble(sign | (uint64_t(0x7ff) << 52));
    return bitsdouble(sign | (uint64_t(exp + 1023) << 52) | (kept & ((uint64_t(1) << 52) - 1)));
}

int64_t softtrunc(softreal a) {
    if (a.kind != softreal::finite || a.exp >= 63) return INT64_MIN;  // -2^63 itself included
    if (a.sig == 0 || a.exp < 0) return 0;
    uint64_t mag = a.sig >> (63 - a.exp);
    return a.neg ? -int64_t(mag) : int64_t(mag);
}

int softcompare(softreal a, softreal b) {
    if (isnan(a) || isnan(b)) return 2;
    if (iszero(a) && iszero(b)) return 0;
    if (a.neg != b.neg) return a.neg ? -1 : 1;
    // Same sign: order the magnitudes, an infinity above every finite value.
    auto key = [](softreal v) {
        return v.kind == softreal::infinite ? INT32_MAX : v.sig == 0 ? INT32_MIN : v.exp;
    };
    int mag = 0;
    if (key(a) != key(b)) {
        mag = key(a) < key(b) ? -1 : 1;
    } else if (a.sig != b.sig) {
        mag = a.sig < b.sig ? -1 : 1;
    }
    return a.neg ? -mag : mag;
}
