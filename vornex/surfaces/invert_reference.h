// InvertMatrix's formula computed apart from the library, with IEEE double
// operations (SSE2, FLT_EVAL_METHOD 0: every operation rounds to 53 bits and
// nothing is kept wider), for the geometry tests' bit-exact expectations.
#pragma once

namespace vx::testing {

// The affine inverse of the 16 floats at `in` into `out`: the upper 3 x 3 by
// cofactors over the determinant, in the documented order of operations,
// each element rounded to float as it is stored; the translation row summed
// from those stored elements as -((x11 + x31) + x21) for its first element,
// -((x32 + x22) + x12) and -((x33 + x23) + x13) for the others, where xkj is
// the stored element kj times the translation's k-th element.
void ReferenceInverse(const float* in, float* out);

// -((first + second) + third) in double, rounded to float.
float NegatedSum(double first, double second, double third);

}  // namespace vx::testing
