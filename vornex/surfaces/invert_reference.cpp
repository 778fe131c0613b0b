// Compiled with -msse2 -mfpmath=sse (see CMakeLists.txt): the reference must
// not depend on the x87 unit's precision control, which InvertMatrix sets
// itself.
#include "invert_reference.h"

#include <cfloat>

#if !defined(__SSE2_MATH__) || FLT_EVAL_METHOD != 0
#error "the reference inverse is computed with SSE2 doubles"
#endif

namespace vx::testing {

// The sum is grouped left to right because floating-point addition is not associative, so swapping
// arguments can change the last bit. Negation comes last, so three zero products give -0.0f.
float NegatedSum(double first, double second, double third) {
    return static_cast<float>(-((first + second) + third));
}

void ReferenceInverse(const float* in, float* out) {
    // Indices are 1-based and row-major, so a(4, 1) reads in[12]; widening to double makes a
    // product of two elements exact.
    auto a = [in](int row, int column) -> double { return in[(row - 1) * 4 + (column - 1)]; };
    const double det = (a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) -
                        a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1))) +
                       a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
    // A zero determinant is not rejected: it gives an infinity here, and infinite or NaN elements
    // below.
    const double inv = 1.0 / det;
    // Results collect here because `a` still reads `in` below, so `out` may be the same array.
    // Elements 3, 7 and 11 stay zero whatever the input holds.
    float q[16] = {};
    q[0] = static_cast<float>((a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) * inv);
    q[1] = static_cast<float>(-(a(1, 2) * a(3, 3) - a(1, 3) * a(3, 2)) * inv);
    q[2] = static_cast<float>((a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2)) * inv);
    q[4] = static_cast<float>(-(a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) * inv);
    q[5] = static_cast<float>((a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1)) * inv);
    q[6] = static_cast<float>(-(a(1, 1) * a(2, 3) - a(1, 3) * a(2, 1)) * inv);
    q[8] = static_cast<float>((a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1)) * inv);
    q[9] = static_cast<float>(-(a(1, 1) * a(3, 2) - a(1, 2) * a(3, 1)) * inv);
    q[10] = static_cast<float>((a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) * inv);
    q[15] = 1.0f;
    auto s = [&q](int row, int column) -> double { return q[(row - 1) * 4 + (column - 1)]; };
    // With scales 2, 4, 0.125 and translation 1, -2, 3 this is -((0.5 + 0) + 0) = -0.5.
    q[12] = NegatedSum(s(1, 1) * a(4, 1), s(3, 1) * a(4, 3), s(2, 1) * a(4, 2));
    q[13] = NegatedSum(s(3, 2) * a(4, 3), s(2, 2) * a(4, 2), s(1, 2) * a(4, 1));
    q[14] = NegatedSum(s(3, 3) * a(4, 3), s(2, 3) * a(4, 2), s(1, 3) * a(4, 1));
    for (int i = 0; i < 16; ++i) out[i] = q[i];
}

}  // namespace vx::testing
