// Tests of the software extended-precision model: a table of hand-checked results and a stored
// table of x87 results that run on every platform, and, where long double is the x87 80-bit
// type, a differential test against the hardware over a million operands per operation,
// comparing bit patterns, and a check that the stored table is what the hardware computes.
#include "platform/softreal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ios>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr uint64_t topbit = uint64_t(1) << 63;

softreal raw(bool neg, int32_t exp, uint64_t sig) {
    softreal r;
    r.neg = neg;
    r.exp = exp;
    r.sig = sig;
    return r;
}

softreal pow2(int32_t e) {
    return raw(false, e, topbit);
}

// The 80-bit encoding: sign and biased exponent, and the significand with its integer bit.
struct bits80 {
    uint16_t se = 0;
    uint64_t sig = 0;
    bool operator==(const bits80 &) const = default;
};

std::string show(bits80 b) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", unsigned(b.se),
                  static_cast<unsigned long long>(b.sig));
    return text;
}

bits80 softbits(softreal s) {
    uint16_t sign = s.neg ? 0x8000 : 0;
    if (s.kind != softreal::finite) return {uint16_t(sign | 0x7fff), s.sig};
    if (s.sig == 0) return {sign, 0};
    if (s.exp < -16382) {  // denormal: biased exponent 0, integer bit clear
        int shift = -16382 - s.exp;
        return {sign, shift > 63 ? 0 : s.sig >> shift};
    }
    return {uint16_t(sign | (s.exp + 16383)), s.sig};
}

std::string show(softreal s) {
    return show(softbits(s));
}

// Field-for-field equality, so that -0 differs from +0 and NaNs compare by payload.
bool identical(softreal a, softreal b) {
    return a.sig == b.sig && a.exp == b.exp && a.neg == b.neg && a.kind == b.kind;
}

::testing::AssertionResult same(softreal got, softreal want) {
    if (identical(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got) << " (exp " << got.exp << "), want "
                                         << show(want) << " (exp " << want.exp << ")";
}

uint64_t dbits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

[[maybe_unused]] double bitsd(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TEST(softrealtest, arithmeticGivesTheWorkedResults) {
    softreal one(1), two(2), three(3), seven(7), ten(10), zero(0);
    softreal inf = softreal(1) / zero;
    struct {
        const char *what;
        softreal got, want;
    } cases[] = {
        // 0.25 / 2.25 = 1/9 is rounded down, the two multiplications by 1.5 are rounded again,
        // and the result is one ulp below 0.25: significand all ones in the 2^-3 binade.
        {"(0.25 / 2.25) * 1.5 * 1.5", softreal(0.25) / softreal(2.25) * softreal(1.5) * 1.5,
         raw(false, -3, ~uint64_t(0))},
        {"0.25 - 2^-66", softreal(0.25) - softreal(std::ldexp(1.0, -66)),
         raw(false, -3, ~uint64_t(0))},
        // 440/7 = 111110.110110110...: 64 bits end in 110 1, the rest 10110... rounds up.
        {"440 / 7", softreal(440) / seven, raw(false, 5, 0xfb6db6db6db6db6e)},
        {"-440 / 7", softreal(-440) / seven, raw(true, 5, 0xfb6db6db6db6db6e)},
        // 1/3 = 0.0101...: after 64 significant bits 1010...10 comes 1010..., round up.
        {"1 / 3", one / three, raw(false, -2, 0xaaaaaaaaaaaaaaab)},
        {"2 / 3", two / three, raw(false, -1, 0xaaaaaaaaaaaaaaab)},
        {"1 / 10", one / ten, raw(false, -4, 0xcccccccccccccccd)},
        {"7 / 2", seven / two, raw(false, 1, 0xe000000000000000)},
        // sqrt 2 = 1.0110101000001001111...; the bit after the first 64 is 0: rounds down.
        {"sqrt 2", softsqrt(two), raw(false, 0, 0xb504f333f9de6484)},
        {"sqrt 49", softsqrt(softreal(49)), raw(false, 2, 0xe000000000000000)},
        {"sqrt 2^-66", softsqrt(pow2(-66)), pow2(-33)},
        {"sqrt 2^-65", softsqrt(pow2(-65)), raw(false, -33, 0xb504f333f9de6484)},
        {"1.5 * 1.5", softreal(1.5) * softreal(1.5), raw(false, 1, 0x9000000000000000)},
        // Ties: 1 + 2^-64 is halfway to the next value and goes to the even 1; 1 + 3 * 2^-64
        // goes up to 1 + 2^-62.
        {"1 + 2^-64", one + pow2(-64), one},
        {"1 + 3 * 2^-64", one + raw(false, -63, 0xc000000000000000), raw(false, 0, topbit | 2)},
        {"1 + 2^-63", one + pow2(-63), raw(false, 0, topbit | 1)},
        {"1 - 2^-64", one - pow2(-64), raw(false, -1, ~uint64_t(0))},
        {"1 - 2^-65 ties to even 1", one - pow2(-65), one},
        {"(1 + 2^-63) - 1", (one + pow2(-63)) - one, pow2(-63)},
        {"huge + tiny", pow2(1000) + pow2(-1000), pow2(1000)},
        {"huge - tiny", pow2(1000) - pow2(-1000), pow2(1000)},
        // Just past a tie, only the sticky bit tells which way to go.
        {"1 + 2^-64 + 2^-127", one + raw(false, -64, topbit | 1), raw(false, 0, topbit | 1)},
        {"1 - 2^-65 - 2^-128", one - raw(false, -65, topbit | 1), raw(false, -1, ~uint64_t(0))},
        {"int64 max", softreal(INT64_MAX), raw(false, 62, (~uint64_t(0)) << 1)},
        {"int64 min", softreal(INT64_MIN), raw(true, 63, topbit)},
        {"long -1", softreal(-1L), raw(true, 0, topbit)},
        {"double denormal", softreal(std::ldexp(1.0, -1074)), pow2(-1074)},
        {"double 0.1", softreal(0.1), raw(false, -4, 0xccccccccccccd000)},
        // Signs of zero.
        {"x - x", three - three, zero},
        {"-x + x", -three + three, zero},
        {"-0 + -0", -zero + -zero, -zero},
        {"-0 - 0", -zero - zero, -zero},
        {"-0 + 0", -zero + zero, zero},
        {"0 * -5", zero * softreal(-5), -zero},
        {"-0 / 5", -zero / softreal(5), -zero},
        {"sqrt -0", softsqrt(-zero), -zero},
        {"double -0", softreal(-0.0), -zero},
        // Range: overflow to infinity, gradual underflow on the denormal grid.
        {"overflow", pow2(16383) * two, inf},
        {"largest", raw(false, 16383, ~uint64_t(0)) * one, raw(false, 16383, ~uint64_t(0))},
        {"min normal / 2", pow2(-16382) / two, pow2(-16383)},
        {"smallest denormal", pow2(-16382) * pow2(-63), pow2(-16445)},
        {"half the smallest ties to 0", pow2(-16445) / two, zero},
        {"3/4 of the smallest rounds up", pow2(-16445) * softreal(0.75), pow2(-16445)},
        {"denormal keeps fewer bits", raw(false, -16400, ~uint64_t(0)) * one, pow2(-16399)},
        {"underflow to -0", -pow2(-16000) * pow2(-16000), -zero},
        // Infinities.
        {"1 / 0", one / zero, inf},
        {"-1 / 0", -one / zero, -inf},
        {"1 / -0", one / -zero, -inf},
        {"inf + 1", inf + one, inf},
        {"1 / inf", one / inf, zero},
        {"-inf * 2", -inf * two, -inf},
        {"sqrt inf", softsqrt(inf), inf},
    };
    for (const auto &c : cases) EXPECT_TRUE(same(c.got, c.want)) << c.what;

    // Invalid operations give the default NaN; a NaN operand comes through as it is.
    softreal indefinite = raw(true, 0, 0xc000000000000000);
    indefinite.kind = softreal::nan;
    softreal n(std::nan(""));
    struct {
        const char *what;
        softreal got, want;
    } nans[] = {
        {"0 / 0", zero / zero, indefinite},
        {"inf - inf", inf - inf, indefinite},
        {"inf * 0", inf * zero, indefinite},
        {"inf / inf", inf / inf, indefinite},
        {"sqrt -1", softsqrt(-one), indefinite},
        {"sqrt -inf", softsqrt(-inf), indefinite},
        {"NaN + 1", n + one, n},
        {"1 - NaN", one - n, n},
        {"1 * NaN", one * n, n},
        {"sqrt NaN", softsqrt(n), n},
    };
    for (const auto &c : nans) EXPECT_TRUE(same(c.got, c.want)) << c.what;
}

TEST(softrealtest, conversionsGiveTheWorkedResults) {
    softreal one(1), zero(0), inf = one / zero;
    struct {
        const char *what;
        double got, want;
    } doubles[] = {
        {"1/3", softtodouble(one / softreal(3)), 1.0 / 3.0},
        {"0.25 - 2^-66", softtodouble(softreal(0.25) - softreal(std::ldexp(1.0, -66))), 0.25},
        {"1 + 2^-53 ties to even", softtodouble(one + pow2(-53)), 1.0},
        {"1 + 3 * 2^-53 ties to even", softtodouble(raw(false, 0, topbit | 0xc00)),
         1.0 + std::ldexp(1.0, -51)},
        {"1 + 2^-53 + 2^-63", softtodouble(raw(false, 0, topbit | 0x401)),
         1.0 + std::ldexp(1.0, -52)},
        // Double rounding: the exact 1 + 2^-53 + 2^-80 is first rounded to 1 + 2^-53 in
        // extended, which then ties to 1 instead of rounding up.
        {"double rounding", softtodouble(one + pow2(-53) + pow2(-80)), 1.0},
        {"-0", softtodouble(-zero), -0.0},
        {"largest double", softtodouble(raw(false, 1023, ~uint64_t(0) << 11)), DBL_MAX},
        {"rounds up past the largest", softtodouble(raw(false, 1023, ~uint64_t(0))), HUGE_VAL},
        {"beyond double range", softtodouble(pow2(2000)), HUGE_VAL},
        {"-inf", softtodouble(-inf), -HUGE_VAL},
        {"double denormal", softtodouble(raw(false, -1070, topbit | 1)), std::ldexp(1.0, -1070)},
        // In units of the smallest double denormal: 1.5 and 3.5 tie up, 2.5 ties down.
        {"1.5 units", softtodouble(raw(false, -1074, 0xc000000000000000)), std::ldexp(1.0, -1073)},
        {"2.5 units", softtodouble(raw(false, -1073, 0xa000000000000000)), std::ldexp(1.0, -1073)},
        {"3.5 units", softtodouble(raw(false, -1073, 0xe000000000000000)), std::ldexp(1.0, -1072)},
        {"half the smallest ties to 0", softtodouble(pow2(-1075)), 0.0},
        {"just above half the smallest", softtodouble(raw(false, -1075, topbit | 1)),
         std::ldexp(1.0, -1074)},
        {"rounds up to the smallest normal", softtodouble(raw(false, -1023, ~uint64_t(0))),
         DBL_MIN},
        {"far below", softtodouble(-pow2(-16000)), -0.0},
    };
    for (const auto &c : doubles) EXPECT_EQ(dbits(c.got), dbits(c.want)) << c.what;
    EXPECT_TRUE(std::isnan(softtodouble(zero / zero)));

    for (double d : {0.1, -2.5, 1e300, -1e-310, std::ldexp(1.0, -1074), DBL_MAX, HUGE_VAL})
        EXPECT_EQ(dbits(softtodouble(softreal(d))), dbits(d)) << "round trip of " << d;

    struct {
        const char *what;
        int64_t got, want;
    } truncs[] = {
        {"2.5", softtrunc(softreal(2.5)), 2},
        {"-2.5", softtrunc(softreal(-2.5)), -2},
        {"-0.75", softtrunc(softreal(-0.75)), 0},
        {"440 / 7", softtrunc(softreal(440) / softreal(7)), 62},
        {"1 - 2^-64", softtrunc(one - pow2(-64)), 0},
        {"largest below 2^63", softtrunc(raw(false, 62, ~uint64_t(0))), INT64_MAX},
        {"-2^63", softtrunc(softreal(INT64_MIN)), INT64_MIN},
        {"2^63 is out of range", softtrunc(pow2(63)), INT64_MIN},
        {"infinity", softtrunc(inf), INT64_MIN},
        {"NaN", softtrunc(zero / zero), INT64_MIN},
    };
    for (const auto &c : truncs) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(softrealtest, comparisonsGiveTheWorkedResults) {
    softreal one(1), two(2), zero(0), inf = one / zero, nan = zero / zero;
    softreal above = one + pow2(-63);
    struct {
        softreal a, b;
        int want;
    } cases[] = {
        {one, two, -1},    {two, one, 1},           {one, one, 0},    {one, above, -1},
        {-one, -above, 1}, {zero, -zero, 0},        {-zero, one, -1}, {-one, zero, -1},
        {-two, -one, -1},  {pow2(-16440), zero, 1}, {inf, two, 1},    {-inf, -two, -1},
        {inf, inf, 0},     {-inf, inf, -1},         {nan, one, 2},    {one, nan, 2},
        {nan, nan, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(softcompare(c.a, c.b), c.want) << show(c.a) << " vs " << show(c.b);
        EXPECT_EQ(c.a < c.b, c.want == -1);
        EXPECT_EQ(c.a > c.b, c.want == 1);
        EXPECT_EQ(c.a == c.b, c.want == 0);
        EXPECT_EQ(c.a != c.b, c.want != 0);
        EXPECT_EQ(c.a <= c.b, c.want == -1 || c.want == 0);
        EXPECT_EQ(c.a >= c.b, c.want == 0 || c.want == 1);
    }
}

// The 80-bit encoding as the model holds it.
softreal softof(bits80 b) {
    softreal s;
    s.neg = (b.se & 0x8000) != 0;
    int field = b.se & 0x7fff;
    if (field == 0x7fff) {
        s.kind = (b.sig << 1) == 0 ? softreal::infinite : softreal::nan;
        s.sig = b.sig;
    } else if (b.sig != 0) {
        int n = std::countl_zero(b.sig);
        s.sig = b.sig << n;
        s.exp = (field == 0 ? -16382 : field - 16383) - n;
    }
    return s;
}

// The stored table of x87 results (x87results.txt): one operation a line, "op a [b] result",
// numbers in the 80-bit encoding as sign-and-exponent:significand in hex, a double result as
// its 64 bits in hex, an integer one in decimal. It was written by this x87 unit through the
// DISABLED_write test below, so that platforms without x87 check the model against it too.
struct tableline {
    std::string op;
    bits80 a, b;
    std::string result;
};

bool parsebits(const std::string &text, bits80 &b) {
    unsigned se;
    unsigned long long sig;
    char colon;
    std::istringstream in(text);
    if (!(in >> std::hex >> se >> colon >> sig) || colon != ':' || se > 0xffff) return false;
    b = {uint16_t(se), sig};
    return true;
}

bool binaryop(const std::string &op) {
    return op == "add" || op == "sub" || op == "mul" || op == "div" || op == "compare";
}

std::vector<tableline> readtable() {
    std::ifstream in(PIXOMAT_X87_TABLE);
    std::vector<tableline> lines;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream words(text);
        tableline l;
        std::string a, b;
        words >> l.op >> a;
        if (binaryop(l.op)) words >> b;
        words >> l.result;
        bool good =
            parsebits(a, l.a) && (!binaryop(l.op) || parsebits(b, l.b)) && !l.result.empty();
        EXPECT_TRUE(good) << "x87results.txt: " << text;
        if (good) lines.push_back(l);
    }
    return lines;
}

std::string hexdouble(double d) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(dbits(d)));
    return text;
}

// The model's result for a line, written as the table writes it.
std::string softresult(const tableline &l) {
    softreal a = softof(l.a), b = softof(l.b);
    if (l.op == "add") return show(softbits(softadd(a, b)));
    if (l.op == "sub") return show(softbits(softsub(a, b)));
    if (l.op == "mul") return show(softbits(softmul(a, b)));
    if (l.op == "div") return show(softbits(softdiv(a, b)));
    if (l.op == "sqrt") return show(softbits(softsqrt(a)));
    if (l.op == "todouble") return hexdouble(softtodouble(a));
    if (l.op == "trunc") return std::to_string(softtrunc(a));
    if (l.op == "compare") return std::to_string(softcompare(a, b));
    return "unknown operation " + l.op;
}

// Results are compared as the model holds them, so that one value has one spelling.
bool sameresult(const tableline &l, const std::string &got) {
    bits80 want, have;
    if (parsebits(l.result, want) && parsebits(got, have))
        return identical(softof(want), softof(have));
    return got == l.result;
}

TEST(softrealtable, modelGivesTheStoredX87Results) {
    std::vector<tableline> lines = readtable();
    std::map<std::string, int> perop;
    int failures = 0;
    for (const tableline &l : lines) {
        ++perop[l.op];
        std::string got = softresult(l);
        if (!sameresult(l, got) && failures++ < 8)
            ADD_FAILURE() << l.op << " " << show(l.a) << " " << show(l.b) << ": got " << got
                          << ", want " << l.result;
    }
    EXPECT_EQ(failures, 0);
    for (const char *op : {"add", "sub", "mul", "div", "sqrt", "todouble", "trunc", "compare"})
        EXPECT_GE(perop[op], 200) << op << " lines in x87results.txt";
}

#if LDBL_MANT_DIG == 64

// The number of operands each operation is checked on. An unoptimized build with
// AddressSanitizer runs the model some twenty times slower, so it checks a quarter as many.
#if defined(__SANITIZE_ADDRESS__)
#define SOFTREALTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOFTREALTEST_ASAN 1
#endif
#endif
#if defined(SOFTREALTEST_ASAN) && !defined(__OPTIMIZE__)
constexpr int count = 1 << 18;
#else
constexpr int count = 1 << 20;
#endif

// The in-memory layout of the x87 type: significand in the first eight bytes, sign and
// exponent in the next two (little-endian), padding after.
bits80 nativebits(long double v) {
    bits80 b;
    std::memcpy(&b.sig, &v, 8);
    std::memcpy(&b.se, reinterpret_cast<const unsigned char *>(&v) + 8, 2);
    return b;
}

long double native(bits80 b) {
    long double v = 0;
    std::memcpy(&v, &b.sig, 8);
    std::memcpy(reinterpret_cast<unsigned char *>(&v) + 8, &b.se, 2);
    return v;
}

std::string show(long double v) {
    return show(nativebits(v));
}

long double native(bool neg, int32_t exp, uint64_t sig) {
    return native(softbits(raw(neg, exp, sig)));
}

// Operands from several distributions, each aimed at a different part of the rounding.
class operands {
   public:
    explicit operands(uint64_t seed) : rng(seed) {}

    uint64_t bits() { return rng(); }
    int range(int lo, int hi) { return lo + int(rng() % uint64_t(int64_t(hi) - lo + 1)); }
    bool coin() { return rng() & 1; }

    // A random significand in the binades 2^lo .. 2^hi, either sign.
    long double wide(int lo, int hi) { return native(coin(), range(lo, hi), rng() | topbit); }

    // The kinds of numbers the program computes: integers, quotients of small integers,
    // halves, squares and square roots.
    long double small() {
        long double v;
        switch (range(0, 4)) {
            case 0:
                v = range(1, 5000);
                break;
            case 1:
                v = static_cast<long double>(range(1, 500)) / range(1, 500);
                break;
            case 2:
                v = static_cast<long double>(range(-10000, 10000)) / 2;
                break;
            case 3:
                v = static_cast<long double>(range(1, 3000)) * range(1, 3000);
                break;
            default:
                v = std::sqrt(static_cast<long double>(range(1, 100000)));
                break;
        }
        return coin() ? -v : v;
    }

    // Near the ends of the exponent range, denormals included.
    long double edge() {
        switch (range(0, 2)) {
            case 0:
                return wide(16250, 16383);
            case 1:
                return wide(-16382, -16250);
            default:
                return native(bits80{uint16_t(coin() ? 0x8000 : 0), rng() >> range(1, 63)});
        }
    }

    // A significand with one to three bits set, the lowest bit often among them. Sums,
    // differences and products of these land on ties, next to ties (where only a bit far
    // below decides) and on binade boundaries.
    long double sparse(int exp) {
        uint64_t sig = topbit | (coin() ? 1 : 0);
        for (int k = range(0, 2); k > 0; k--) sig |= uint64_t(1) << range(0, 62);
        return native(coin(), exp, sig);
    }

    long double special() {
        switch (range(0, 6)) {
            case 0:
                return coin() ? -0.0L : 0.0L;
            case 1:
                return coin() ? -HUGE_VALL : HUGE_VALL;
            case 2:  // a quiet NaN, often with one of a few payloads so that two are equal
                return native(
                    bits80{uint16_t(coin() ? 0xffff : 0x7fff),
                           topbit | (uint64_t(1) << 62) | (coin() ? rng() >> 2 : rng() & 3)});
            case 3:
                return coin() ? LDBL_MAX : -LDBL_MAX;
            case 4:
                return coin() ? LDBL_MIN : LDBL_TRUE_MIN;
            case 5:
                return edge();
            default:
                return small();
        }
    }

    std::pair<long double, long double> pair() {
        switch (range(0, 10)) {
            case 0:
                return {wide(-16000, 16000), wide(-16000, 16000)};
            case 1: {  // exponents within 70 of each other
                int e = range(-300, 300);
                return {wide(e, e), wide(e - 70, e + 70)};
            }
            case 2: {  // close values: cancellation
                long double a = wide(-100, 100);
                int shift = range(-1, 60);
                uint64_t delta = shift < 0 ? 0 : rng() >> shift;
                bits80 b = nativebits(a);
                b.sig = coin() ? b.sig + delta : b.sig - delta;
                if (!(b.sig & topbit)) b.sig = topbit | (b.sig >> 1);  // wrapped: keep it normal
                if (coin()) b.se ^= 1;                                 // the neighbouring binade
                return {a, coin() ? native(b) : -native(b)};
            }
            case 3:
                return {small(), small()};
            case 4: {  // vastly different magnitudes: all of one operand is sticky
                int e = range(-2000, 2000);
                long double a = wide(e, e), b = wide(e - range(60, 400), e - 60);
                return coin() ? std::pair{a, b} : std::pair{b, a};
            }
            case 5: {  // sum or difference exactly halfway between two neighbours
                int e = range(-500, 500), d = range(1, 63);
                uint64_t low = (rng() << d) | (uint64_t(1) << (d - 1)) | topbit;
                return {wide(e, e), native(coin(), e - d, low)};
            }
            case 6: {  // products of two odd 33-bit integers below 2^32.5: exact ties
                uint64_t x = (uint64_t(0x100000000) + (rng() % 0x6a09e667)) | 1;
                uint64_t y = (uint64_t(0x100000000) + (rng() % 0x6a09e667)) | 1;
                int e = range(-1000, 1000);
                return {native(coin(), 32 + e, x << 31), native(coin(), 32 - e, y << 31)};
            }
            case 7:
                return {edge(), edge()};
            case 8:
                return {edge(), wide(-100, 100)};
            case 9: {
                if (coin()) {  // alignment shifts up to beyond the 128 bits kept
                    int e = range(-300, 300);
                    return {sparse(e), sparse(e - range(0, 140))};
                }
                // products and quotients that round on the denormal grid
                return {sparse(range(-16445, -16250)), sparse(range(-70, 70))};
            }
            default:
                return {special(), coin() ? special() : wide(-50, 50)};
        }
    }

    long double single() {
        switch (range(0, 3)) {
            case 0:
                return pair().first;
            case 1:
                return small();
            case 2: {  // exact squares of integers up to 2^32 at random exponents
                uint64_t k = rng() >> 32;
                return std::ldexp(static_cast<long double>(k) * k, range(-4000, 4000));
            }
            default:
                return wide(-16445, 16383);
        }
    }

   private:
    std::mt19937_64 rng;
};

// Counts disagreements between the model and the hardware, showing the first few.
struct tally {
    const char *op;
    int checked = 0, failures = 0;
    bool seen[5] = {};  // result classes: zero, denormal, normal, infinity, NaN

    template <class real>
    void see(real v) {
        int c = std::fpclassify(v);
        seen[c == FP_ZERO        ? 0
             : c == FP_SUBNORMAL ? 1
             : c == FP_NORMAL    ? 2
             : c == FP_INFINITE  ? 3
                                 : 4] = true;
    }
    // Counts one comparison; the caller describes a failure only if this returns true.
    bool failed(bool ok) {
        checked++;
        return !ok && failures++ < 8;
    }
    void finish(const char *classes) {
        EXPECT_EQ(failures, 0) << op;
        EXPECT_EQ(checked, count) << op;
        const char *names[5] = {"zero", "denormal", "normal", "infinity", "NaN"};
        for (int c = 0; c < 5; c++) {
            if (classes[c] == '+') {
                EXPECT_TRUE(seen[c]) << op << " never produced a " << names[c] << " result";
            }
        }
    }
};

struct binop {
    const char *name;
    softreal (*soft)(softreal, softreal);
    long double (*hard)(long double, long double);
};

TEST(softrealdifferential, arithmeticAgreesWithTheHardware) {
    binop ops[] = {
        {"add", softadd, [](long double a, long double b) { return a + b; }},
        {"sub", softsub, [](long double a, long double b) { return a - b; }},
        {"mul", softmul, [](long double a, long double b) { return a * b; }},
        {"div", softdiv, [](long double a, long double b) { return a / b; }},
    };
    for (const binop &op : ops) {
        operands gen(0x5eed0001);
        tally t{op.name};
        for (int i = 0; i < count; i++) {
            auto [a, b] = gen.pair();
            long double want = op.hard(a, b);
            t.see(want);
            softreal got = op.soft(softof(nativebits(a)), softof(nativebits(b)));
            if (t.failed(identical(got, softof(nativebits(want)))))
                ADD_FAILURE() << t.op << " " << show(a) << ", " << show(b) << ": got " << show(got)
                              << ", want " << show(want);
        }
        t.finish("+++++");
    }
}

TEST(softrealdifferential, sqrtAgreesWithTheHardware) {
    operands gen(0x5eed0002);
    tally t{"sqrt"};
    for (int i = 0; i < count; i++) {
        long double a = gen.single();
        if (gen.range(0, 15) != 0) a = std::fabs(a);
        long double want = std::sqrt(a);
        t.see(want);
        softreal got = softsqrt(softof(nativebits(a)));
        if (t.failed(identical(got, softof(nativebits(want)))))
            ADD_FAILURE() << "sqrt " << show(a) << ": got " << show(got) << ", want " << show(want);
    }
    t.finish("+.+++");
}

TEST(softrealdifferential, toDoubleAgreesWithTheHardware) {
    operands gen(0x5eed0003);
    tally t{"todouble"};
    for (int i = 0; i < count; i++) {
        long double a;
        if (gen.coin()) {
            a = gen.single();
        } else {
            // Around the ends of the double range: the 11 bits below a double's 53 on or
            // next to a tie, or ones down to a random bit and zeros below, which ties or
            // carries into the next binade wherever the rounding point of a denormal falls.
            const uint64_t tails[] = {0x400, 0x3ff, 0x401, 0, 0x7ff};
            uint64_t sig = gen.coin() ? gen.bits() : ~uint64_t(0) << gen.range(0, 40);
            if (gen.coin()) sig = (sig & ~uint64_t(0x7ff)) | tails[gen.range(0, 4)];
            sig |= topbit;
            int e = gen.coin() ? gen.range(-1080, -1015) : gen.range(1015, 1030);
            if (gen.range(0, 3) == 0) e = gen.range(-1100, 1100);
            a = native(gen.coin(), e, sig);
        }
        double want = static_cast<double>(a);
        t.see(want);
        double got = softtodouble(softof(nativebits(a)));
        if (t.failed(dbits(got) == dbits(want)))
            ADD_FAILURE() << "todouble " << show(a) << std::hexfloat << ": got " << got << ", want "
                          << want;
    }
    t.finish("+++++");
}

TEST(softrealdifferential, fromNumbersAgreesWithTheHardware) {
    operands gen(0x5eed0006);
    tally doubles{"from double"}, ints{"from int64"};
    for (int i = 0; i < count; i++) {
        // Random bits cover every class; a chosen exponent field makes zeros, denormals,
        // infinities and NaNs (signalling ones too) frequent.
        uint64_t bits = gen.bits();
        const uint64_t fields[] = {0, 0x7ff, 1, 0x3ff};
        if (gen.coin()) bits = (bits & ~(uint64_t(0x7ff) << 52)) | fields[gen.range(0, 3)] << 52;
        if (gen.range(0, 7) == 0) bits &= ~((uint64_t(1) << 52) - 1);
        double d = bitsd(bits);
        long double want = d;
        doubles.see(want);
        softreal got = softreal(d);
        if (doubles.failed(identical(got, softof(nativebits(want)))))
            ADD_FAILURE() << "from double " << std::hexfloat << d << ": got " << show(got)
                          << ", want " << show(want);

        int64_t v = int64_t(gen.bits() >> gen.range(0, 63));
        if (gen.coin()) v = v == 0 ? INT64_MIN : -v;
        long double wantv = static_cast<long double>(v);
        ints.see(wantv);
        got = softreal(static_cast<long long>(v));
        if (ints.failed(identical(got, softof(nativebits(wantv)))))
            ADD_FAILURE() << "from int64 " << v << ": got " << show(got) << ", want "
                          << show(wantv);
    }
    doubles.finish("+.+++");
    ints.finish("+.+..");
}

TEST(softrealdifferential, truncAgreesWithTheHardware) {
    operands gen(0x5eed0004);
    tally t{"trunc"};
    for (int i = 0; i < count; i++) {
        long double a;
        switch (gen.range(0, 3)) {
            case 0:
                a = gen.wide(-3, 62);
                break;
            case 1:
                a = gen.small();
                break;
            case 2:
                a = static_cast<long double>(gen.range(-1 << 30, 1 << 30)) / 2;
                break;
            default:
                a = gen.coin() ? -0x1p63L : gen.wide(-200, 62);
                break;
        }
        int64_t want = static_cast<int64_t>(a);
        int64_t got = softtrunc(softof(nativebits(a)));
        if (t.failed(got == want))
            ADD_FAILURE() << "trunc " << show(a) << ": got " << got << ", want " << want;
    }
    t.finish(".....");
}

TEST(softrealdifferential, compareAgreesWithTheHardware) {
    operands gen(0x5eed0005);
    tally t{"compare"};
    for (int i = 0; i < count; i++) {
        auto [a, b] = gen.pair();
        switch (gen.range(0, 4)) {
            case 0:
                b = a;
                break;
            case 1:
                b = -a;
                break;
            case 2:
                b = std::nextafter(a, gen.coin() ? HUGE_VALL : -HUGE_VALL);
                break;
            default:
                break;
        }
        int want = a < b ? -1 : a == b ? 0 : a > b ? 1 : 2;
        int got = softcompare(softof(nativebits(a)), softof(nativebits(b)));
        if (t.failed(got == want))
            ADD_FAILURE() << "compare " << show(a) << ", " << show(b) << ": got " << got
                          << ", want " << want;
    }
    t.finish(".....");
}

// What this x87 unit computes for a line.
std::string hardresult(const tableline &l) {
    long double a = native(l.a), b = native(l.b);
    if (l.op == "add") return show(a + b);
    if (l.op == "sub") return show(a - b);
    if (l.op == "mul") return show(a * b);
    if (l.op == "div") return show(a / b);
    if (l.op == "sqrt") return show(std::sqrt(a));
    if (l.op == "todouble") return hexdouble(static_cast<double>(a));
    if (l.op == "trunc") return std::to_string(static_cast<int64_t>(a));
    if (l.op == "compare") return std::to_string(a < b ? -1 : a == b ? 0 : a > b ? 1 : 2);
    return "unknown operation " + l.op;
}

TEST(softrealtable, storedResultsAreThisX87s) {
    int failures = 0;
    for (const tableline &l : readtable()) {
        std::string got = hardresult(l);
        if (!sameresult(l, got) && failures++ < 8)
            ADD_FAILURE() << l.op << " " << show(l.a) << " " << show(l.b) << ": x87 gives " << got
                          << ", the table " << l.result;
    }
    EXPECT_EQ(failures, 0);
}

// Writes the table anew to the file PIXOMAT_X87_TABLE_OUT names:
// PIXOMAT_X87_TABLE_OUT=tests/x87results.txt softreal_test --gtest_also_run_disabled_tests
// --gtest_filter=softrealtable.DISABLED_write
TEST(softrealtable, DISABLED_write) {
    const char *path = std::getenv("PIXOMAT_X87_TABLE_OUT");
    ASSERT_TRUE(path && *path) << "PIXOMAT_X87_TABLE_OUT must name the file";
    std::ofstream out(path);
    out << "# x87 results for the software model's test on platforms without x87: op a [b] "
           "result\n";
    operands gen(0x5eed0100);
    constexpr int PER_OP = 250;
    for (const char *op : {"add", "sub", "mul", "div", "sqrt", "todouble", "trunc", "compare"}) {
        for (int i = 0; i < PER_OP; i++) {
            tableline l{op, {}, {}, ""};
            if (binaryop(op)) {
                auto [a, b] = gen.pair();
                l.a = nativebits(a);
                l.b = nativebits(b);
            } else {
                long double a = gen.single();
                if (l.op == "sqrt" && gen.range(0, 15) != 0) a = std::fabs(a);
                // In the int64 range: outside it a conversion is undefined in C++.
                if (l.op == "trunc") a = gen.coin() ? gen.wide(-3, 62) : gen.small();
                l.a = nativebits(a);
            }
            out << l.op << " " << show(l.a);
            if (binaryop(op)) out << " " << show(l.b);
            out << " " << hardresult(l) << "\n";
        }
    }
    ASSERT_TRUE(out.good());
}

#else

TEST(softrealdifferential, arithmeticAgreesWithTheHardware) {
    GTEST_SKIP() << "long double is not the x87 80-bit type here";
}

#endif

}  // namespace
