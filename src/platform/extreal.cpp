// The x87 unit's precision and rounding controls, which the native extended type relies on.
// Linux starts a program with a 64-bit significand and rounding to nearest, but a runtime or
// a library may leave the unit at 53 bits (as some systems start it) or round otherwise, and
// then grid cells and ellipses come out differently.
#include "platform/extreal.h"

#if !(defined(PIXOMAT_SOFT_EXTENDED) && PIXOMAT_SOFT_EXTENDED) && \
    (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)

bool extprecision() {
    // Precision control in bits 8 and 9 (3: 64 bits), rounding control in bits 10 and 11
    // (0: to nearest).
    constexpr uint16_t CONTROL = 0x0F00, WANTED = 0x0300;
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    if ((word & CONTROL) == WANTED) return true;
    word = static_cast<uint16_t>((word & ~CONTROL) | WANTED);
    __asm__ volatile("fldcw %0" : : "m"(word));
    return false;
}

#else

bool extprecision() {
    return true;
}

#endif
