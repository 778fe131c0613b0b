// Floating-point helpers for results that must not depend on how the caller
// left the x87 unit.
//
// A Direct3D 7 device set up without DDSCL_FPUPRESERVE runs the x87 unit at
// 24-bit precision, and the host runtime calls us from that thread. The field
// of view conversions are defined in double precision, so they widen the
// precision for their few instructions and give the caller's control word back.
// The control word changes are volatile and clobber memory; a computation reads
// its inputs from memory inside the scope and leaves through ToSingle's volatile
// store, so the compiler cannot move it outside.
#pragma once
#include <cstdint>

namespace pellam {

class WidePrecision {
public:
    WidePrecision() {
#if defined(__i386__) && !defined(__SSE2_MATH__)
        __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
        // 64-bit significands (precision control 11), round to nearest
        // (rounding control 00); exception masks stay as the caller had them.
        const uint16_t wide = uint16_t((saved_ & ~0x0F00u) | 0x0300u);
        __asm__ volatile("fldcw %0" : : "m"(wide) : "memory");
#endif
    }
    ~WidePrecision() {
#if defined(__i386__) && !defined(__SSE2_MATH__)
        __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory");
#endif
    }
    WidePrecision(const WidePrecision&) = delete;
    WidePrecision& operator=(const WidePrecision&) = delete;

private:
    uint16_t saved_ = 0;
};

// Rounds to single precision now. The x87 unit keeps wider values in its
// registers, and a float result is handed back in one of them, so without the
// store the caller could see more digits than a float holds.
inline float ToSingle(double value) {
    volatile float single = static_cast<float>(value);
    return single;
}

}  // namespace pellam
