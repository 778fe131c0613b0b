// The matrix and geometry helpers: InvertMatrix against an independent
// inverse (Gauss-Jordan elimination in extended precision) under every x87
// set-up a caller's thread may have, and bit for bit against its own formula
// in SSE2 doubles where rounding shows; checkedges' comparisons, and the test
// triangle's calls on the DirectX 7 double.
#include "surfaces/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/attach.h"
#include "core/commands.h"
#include "core/device_control.h"
#include "surfaces/invert_reference.h"
#include "testing/attached_double.h"

namespace {

using namespace dx;
using vx::testing::AttachedDouble;
using vx::testing::DoubleTest;
using vx::testing::Word;
using Args = std::vector<uint32_t>;

// ---------------------------------------------------------------- x87 set-up

uint16_t ControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}
void SetControlWord(uint16_t word) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word) : "memory"); }
uint16_t ExceptionFlags() {
    uint16_t word;
    __asm__ volatile("fnstsw %0" : "=m"(word) : : "memory");
    return word & 0x3F;
}

// Control words a caller's thread may run with: precision control, rounding
// and masks.
struct Precision {
    const char* name;
    uint16_t word;
};
const Precision kSingle = {"24-bit precision (Direct3D's), nearest", 0x007F};
const Precision kExtended = {"64-bit precision, nearest", 0x037F};
const Precision kPrecisions[] = {
    kSingle,
    kExtended,
    {"53-bit precision, nearest", 0x027F},
    {"24-bit precision, toward zero", 0x0C7F},
    {"64-bit precision, upward", 0x0B7F},
    // Zero-divide, overflow and invalid unmasked: a singular matrix divides
    // by zero, which must not fault here or later in the caller.
    {"64-bit precision, exceptions unmasked", 0x0372},
};

// Sets a control word for its scope, with the exception flags cleared, and
// gives the old one back.
class CallerPrecision {
public:
    explicit CallerPrecision(uint16_t word) : saved_(ControlWord()) { SetControlWord(word); }
    ~CallerPrecision() { SetControlWord(saved_); }

private:
    uint16_t saved_;
};

// ---------------------------------------------------------------- matrices

using Matrix = std::array<float, 16>;

D3DMATRIX ToD3D(const Matrix& m) {
    D3DMATRIX d;
    std::memcpy(&d, m.data(), sizeof d);
    return d;
}
Matrix FromD3D(const D3DMATRIX& d) {
    Matrix m;
    std::memcpy(m.data(), &d, sizeof d);
    return m;
}

Matrix Affine(const float upper[9], float tx, float ty, float tz) {
    return {upper[0], upper[1], upper[2], 0, upper[3], upper[4], upper[5], 0,
            upper[6], upper[7], upper[8], 0, tx,       ty,       tz,       1};
}

Matrix Inverted(Matrix m, uint16_t word) {
    D3DMATRIX d = ToD3D(m);
    CallerPrecision precision(word);
    EXPECT_EQ(InvertMatrix(&d), 0);
    return FromD3D(d);
}

// The inverse of the affine part, by Gauss-Jordan elimination with partial
// pivoting on the 3 x 3 block and t' = -t A^-1, in long double at 64-bit
// precision.
std::array<long double, 16> Reference(const Matrix& m) {
    CallerPrecision precision(kExtended.word);
    long double a[3][6];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) a[r][c] = c < 3 ? m[r * 4 + c] : (c - 3 == r ? 1 : 0);
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        for (int c = 0; c < 6; ++c) std::swap(a[col][c], a[pivot][c]);
        const long double p = a[col][col];
        for (int c = 0; c < 6; ++c) a[col][c] /= p;
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const long double f = a[r][col];
            for (int c = 0; c < 6; ++c) a[r][c] -= f * a[col][c];
        }
    }
    std::array<long double, 16> q{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) q[r * 4 + c] = a[r][c + 3];
    for (int c = 0; c < 3; ++c) {
        long double sum = 0;
        for (int k = 0; k < 3; ++k) sum += (long double)m[12 + k] * q[k * 4 + c];
        q[12 + c] = -sum;
    }
    q[15] = 1;
    return q;
}

struct InverseCase {
    const char* what;
    Matrix matrix;
    bool exact;  // the inverse's elements are floats: the result must be them
};

std::vector<InverseCase> InverseCases() {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float twice[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    const float stretch[9] = {2, 0, 0, 0, 4, 0, 0, 0, 0.125f};
    const float thirds[9] = {3, 0, 0, 0, 7, 0, 0, 0, 1.1f};
    const float quarterTurn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // 30 degrees about z after 45 degrees about x, in float.
    const float c30 = 0.866025404f, s30 = 0.5f, c45 = 0.707106781f;
    const float rotation[9] = {c30, s30 * c45, s30 * c45, -s30, c30 * c45, c30 * c45, 0, -c45, c45};
    const float general[9] = {2, 0.5f, -1, 0.25f, 3, 0.75f, -1.5f, 1, 4};
    const float shear[9] = {1, 0, 0, 0.3f, 1, 0, -0.7f, 0.2f, 1};
    return {
        {"identity", Affine(identity, 0, 0, 0), true},
        {"translation", Affine(identity, 3, -4.5f, 1000), true},
        {"uniform scale by 2", Affine(twice, 0, 0, 0), true},
        {"scale by 2, 4, 1/8 and translation", Affine(stretch, 1, -2, 3), true},
        {"quarter turn about z and translation", Affine(quarterTurn, 5, 6, 7), true},
        {"scale by 3, 7, 1.1", Affine(thirds, 0.5f, 0.25f, -8), false},
        {"rotation", Affine(rotation, 0, 0, 0), false},
        {"rotation and translation", Affine(rotation, -12.5f, 3.25f, 100), false},
        {"general affine", Affine(general, 10, -20, 30.5f), false},
        {"shear", Affine(shear, 0.1f, 0.2f, 0.3f), false},
    };
}

// Nine significant digits: enough to give each float back exactly.
std::string Describe(const Matrix& m) {
    std::string s;
    for (int i = 0; i < 16; ++i) {
        char element[24];
        std::snprintf(element, sizeof element, "%.9g", m[i]);
        s += element;
        s += i % 4 == 3 ? "; " : " ";
    }
    return s;
}

// Within a few units in the last place of single precision: each element of
// the 3 x 3 block within one rounding of the exact value (plus a little for
// the determinant), the translation row within the roundings of the stored
// block it is summed from.
void ExpectNearReference(const Matrix& in, const Matrix& got) {
    const std::array<long double, 16> ref = Reference(in);
    const long double u = std::ldexp(1.0L, -24);
    for (int r = 0; r < 3; ++r) {
        long double rowScale = 0;
        for (int c = 0; c < 3; ++c) rowScale = std::max(rowScale, std::fabs(ref[r * 4 + c]));
        for (int c = 0; c < 3; ++c) {
            const long double bound = u * std::fabs(ref[r * 4 + c]) + std::ldexp(rowScale, -40);
            EXPECT_LE(std::fabs(got[r * 4 + c] - ref[r * 4 + c]), bound) << "element " << r + 1 << c + 1;
        }
    }
    for (int c = 0; c < 3; ++c) {
        long double terms = 0;
        for (int k = 0; k < 3; ++k) terms += std::fabs(in[12 + k] * ref[k * 4 + c]);
        const long double bound = 2 * u * (terms + std::fabs(ref[12 + c]));
        EXPECT_LE(std::fabs(got[12 + c] - ref[12 + c]), bound) << "element 4" << c + 1;
    }
}

void ExpectFixedFourthColumn(const Matrix& got) {
    EXPECT_EQ(Word(got[3]), 0u);
    EXPECT_EQ(Word(got[7]), 0u);
    EXPECT_EQ(Word(got[11]), 0u);
    EXPECT_EQ(got[15], 1.0f);
}

TEST(InvertMatrix, MatchesAnIndependentInverseUnderEveryCallerPrecision) {
    for (const InverseCase& c : InverseCases()) {
        SCOPED_TRACE(std::string(c.what) + ": " + Describe(c.matrix));
        const Matrix atExtended = Inverted(c.matrix, kExtended.word);
        const std::array<long double, 16> ref = Reference(c.matrix);
        for (const Precision& p : kPrecisions) {
            SCOPED_TRACE(p.name);
            const Matrix got = Inverted(c.matrix, p.word);
            ExpectFixedFourthColumn(got);
            if (c.exact) {
                for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], float(ref[i])) << "element " << i / 4 + 1 << i % 4 + 1;
            } else {
                ExpectNearReference(c.matrix, got);
            }
            EXPECT_EQ(std::memcmp(got.data(), atExtended.data(), sizeof got), 0)
                << "bit for bit what a 64-bit caller gets";
        }
    }
}

TEST(InvertMatrix, ManyMatricesAreTheSameUnderSingleAndExtendedPrecision) {
    // Fixed seed: the same 3000 matrices every run, with elements of every
    // magnitude from 2^-20 to 2^20 and either sign.
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-20, 20), sign(0, 1);
    auto element = [&] { return (sign(random) ? -1.0f : 1.0f) * std::ldexp(mantissa(random), exponent(random)); };
    int compared = 0;
    for (int n = 0; n < 3000; ++n) {
        Matrix m;
        for (float& e : m) e = element();
        m[3] = m[7] = m[11] = 0;
        m[15] = 1;
        const Matrix single = Inverted(m, kSingle.word);
        const Matrix extended = Inverted(m, kExtended.word);
        ASSERT_EQ(std::memcmp(single.data(), extended.data(), sizeof single), 0) << Describe(m);
        // Against the reference where the block is well conditioned: its
        // determinant not far below the product of its row lengths.
        long double rows = 1, det = 0;
        for (int r = 0; r < 3; ++r)
            rows *= std::sqrt((long double)m[r * 4] * m[r * 4] + (long double)m[r * 4 + 1] * m[r * 4 + 1] +
                              (long double)m[r * 4 + 2] * m[r * 4 + 2]);
        det = (long double)m[0] * ((long double)m[5] * m[10] - (long double)m[6] * m[9]) -
              (long double)m[1] * ((long double)m[4] * m[10] - (long double)m[6] * m[8]) +
              (long double)m[2] * ((long double)m[4] * m[9] - (long double)m[5] * m[8]);
        if (std::fabs(det) < rows * 1e-3L) continue;
        SCOPED_TRACE(Describe(m));
        ExpectNearReference(m, single);
        ++compared;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(compared, 1500) << "most of them are well conditioned";
}

// ---------------------------------------------------------------- bit for bit

// A float from the generator's raw bits (the same in every build): random
// sign and mantissa, an exponent from `low` to `high`.
float RandomFloat(std::mt19937& random, int low, int high) {
    const uint32_t bits = random();
    const uint32_t exponent = uint32_t(low + int(random() % uint32_t(high - low + 1)) + 127);
    return vx::BitsFloat((bits & 0x807FFFFFu) | exponent << 23);
}

float Nudged(float value, int units) {
    for (int i = 0; i < units; ++i) value = std::nextafter(value, 2 * value);
    return value;
}

struct BitExactCase {
    std::string what;
    Matrix matrix;
};

// Matrices where rounding shows: blocks close to singular, whose determinant
// is what is left after the terms cancel, and translation rows that the
// inverse cancels (a translation made of the block's second and third rows
// has an inverse whose x translation is 0 but for rounding, and so on for y
// and z), where the order of the sum decides the bits.
std::vector<BitExactCase> BitExactCases() {
    const float nearSingular[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9.000001f};
    const float nearlyEqualRows[9] = {1, 1, 1, 1, vx::BitsFloat(0x3F800001), 1, 1, 1, vx::BitsFloat(0x3F800002)};
    const float scales[9] = {1e4f, 1, 0, 1, 1e-4f, 0, 0, 0, 1};
    const float shear[9] = {1, 0, 0, 1, 1, 0, 1, 0, 1};
    std::vector<BitExactCase> cases = {
        {"near-singular 1 .. 9", Affine(nearSingular, 1, 2, 3)},
        {"nearly equal rows", Affine(nearlyEqualRows, -7, 0.5f, 1e3f)},
        {"1e4 against 1e-4", Affine(scales, 3, -2, 1)},
        // x: -((2^30 - 2^30) - 2^-30) = 2^-30; the other orders lose 2^-30.
        {"shear, x translation cancels", Affine(shear, std::ldexp(1.0f, 30), std::ldexp(1.0f, -30), std::ldexp(1.0f, 30))},
    };
    std::mt19937 random(20);  // the same matrices every run
    for (int n = 0; n < 600; ++n) {
        float block[9];
        for (float& e : block) e = RandomFloat(random, -4, 4);
        const float alpha = RandomFloat(random, -2, 2), beta = RandomFloat(random, -2, 2);
        // Third row almost alpha * first + beta * second: one to four units
        // in the last place away.
        for (int c = 0; c < 3; ++c) block[6 + c] = float(double(alpha) * block[c] + double(beta) * block[3 + c]);
        block[6 + n % 3] = Nudged(block[6 + n % 3], 1 + n % 4);
        cases.push_back({"near-singular #" + std::to_string(n),
                         Affine(block, RandomFloat(random, -4, 10), RandomFloat(random, -4, 10), RandomFloat(random, -4, 10))});
    }
    for (int n = 0; n < 600; ++n) {
        float block[9];
        for (float& e : block) e = RandomFloat(random, -3, 3);
        // The translation along the two rows that column n % 3 of the
        // inverse is orthogonal to, far out: that element cancels.
        const int first = (n % 3 + 1) % 3, second = (n % 3 + 2) % 3;
        const double alpha = RandomFloat(random, 8, 16), beta = RandomFloat(random, 8, 16);
        float t[3];
        for (int c = 0; c < 3; ++c) t[c] = float(alpha * block[first * 3 + c] + beta * block[second * 3 + c]);
        cases.push_back({"translation cancels in column " + std::to_string(n % 3 + 1) + " #" + std::to_string(n),
                         Affine(block, t[0], t[1], t[2])});
    }
    return cases;
}

TEST(InvertMatrix, IsTheDoubleFormulaBitForBitWhereRoundingShows) {
    // The reference is the same formula in IEEE double (SSE2): InvertMatrix
    // must round every operation to 53 bits, as it does with its x87 unit at
    // double precision, and sum in the documented order.
    const std::vector<BitExactCase> cases = BitExactCases();
    for (const BitExactCase& c : cases) {
        SCOPED_TRACE(c.what + ": " + Describe(c.matrix));
        Matrix expected;
        vx::testing::ReferenceInverse(c.matrix.data(), expected.data());
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(expected[i])) << "a case must be invertible";
        for (const Precision& p : kPrecisions) {
            SCOPED_TRACE(p.name);
            const Matrix got = Inverted(c.matrix, p.word);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(Word(got[i]), Word(expected[i])) << "element " << i / 4 + 1 << i % 4 + 1;
        }
        if (::testing::Test::HasFailure()) break;
    }

    // The cases tell the orders of the x translation's sum apart: each other
    // grouping of its three terms gives other bits somewhere.
    int otherBits[2] = {0, 0};
    for (const BitExactCase& c : cases) {
        Matrix q;
        vx::testing::ReferenceInverse(c.matrix.data(), q.data());
        const double x1 = double(q[0]) * c.matrix[12], x2 = double(q[4]) * c.matrix[13],
                     x3 = double(q[8]) * c.matrix[14];
        otherBits[0] += Word(vx::testing::NegatedSum(x1, x2, x3)) != Word(q[12]);
        otherBits[1] += Word(vx::testing::NegatedSum(x2, x3, x1)) != Word(q[12]);
    }
    EXPECT_GT(otherBits[0], 0) << "(x11 + x21) + x31";
    EXPECT_GT(otherBits[1], 0) << "(x21 + x31) + x11";
}

TEST(InvertMatrix, IgnoresAndResetsTheFourthColumn) {
    // A perspective projection: _34 = 1, _44 = 0.
    const float zn = 0.1f, zf = 100.0f;
    Matrix projection = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
    Matrix affinePart = projection;
    affinePart[11] = 0;
    affinePart[15] = 1;
    Matrix junk = affinePart;
    junk[3] = 7;
    junk[7] = -3;
    junk[11] = std::numeric_limits<float>::quiet_NaN();
    junk[15] = 0;
    const Matrix expected = Inverted(affinePart, kExtended.word);
    ExpectNearReference(affinePart, expected);
    for (const Matrix& m : {projection, junk}) {
        SCOPED_TRACE(Describe(m));
        const Matrix got = Inverted(m, kSingle.word);
        ExpectFixedFourthColumn(got);
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof got), 0);
    }
}

TEST(InvertMatrix, SingularBlocksGiveNonFiniteElementsWithoutFaulting) {
    const float zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const float rankTwo[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // determinant exactly 0
    for (const Matrix& m : {Affine(zero, 0, 0, 0), Affine(rankTwo, 1, 2, 3)}) {
        SCOPED_TRACE(Describe(m));
        for (const Precision& p : kPrecisions) {
            SCOPED_TRACE(p.name);
            const Matrix got = Inverted(m, p.word);
            for (int i = 0; i < 15; ++i)
                if (i % 4 != 3) {
                    EXPECT_FALSE(std::isfinite(got[i])) << "element " << i / 4 + 1 << i % 4 + 1;
                }
            ExpectFixedFourthColumn(got);
        }
    }
}

TEST(InvertMatrix, GivesTheCallersX87EnvironmentBack) {
    const float rankTwo[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float general[9] = {2, 0.5f, -1, 0.25f, 3, 0.75f, -1.5f, 1, 4};
    for (const Precision& p : kPrecisions) {
        SCOPED_TRACE(p.name);
        for (const Matrix& m : {Affine(rankTwo, 1, 2, 3), Affine(general, 10, -20, 30.5f)}) {
            D3DMATRIX d = ToD3D(m);
            uint16_t word, flags;
            {
                CallerPrecision precision(p.word);
                InvertMatrix(&d);
                word = ControlWord();
                flags = ExceptionFlags();
            }
            EXPECT_EQ(word, p.word);
            EXPECT_EQ(flags, 0) << "flags raised inside stay inside";
        }
        // A flag the caller had raised before is still raised after.
        D3DMATRIX d = ToD3D(Affine(general, 0, 0, 0));
        CallerPrecision precision(p.word | 0x20);  // precision exception masked
        volatile float third = 1.0f;
        third = third / 3.0f;  // inexact: sets the precision flag
        ASSERT_EQ(ExceptionFlags(), 0x20);
        InvertMatrix(&d);
        EXPECT_EQ(ExceptionFlags(), 0x20);
    }
}

// ---------------------------------------------------------------- checkedges

float Bits(uint32_t bits) { return vx::BitsFloat(bits); }

TEST(CheckEdges, SameEdgeInEitherDirectionWithExactComparisons) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float snan = Bits(0x7F800001);
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = Bits(0x00000001);  // the smallest denormal
    struct Case {
        const char* what;
        std::array<float, 6> edge, other;
        int32_t expected;
    };
    const Case cases[] = {
        {"same order", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 1},
        {"ends swapped", {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}, 1},
        {"only x swapped", {1, 2, 3, 4, 5, 6}, {4, 2, 3, 1, 5, 6}, 0},
        {"y and z swapped within each end", {1, 2, 3, 4, 5, 6}, {1, 3, 2, 4, 6, 5}, 0},
        {"one end matches", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 7}, 0},
        {"one end matches after the swap", {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 4}, 0},
        {"one unit in the last place apart", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, Bits(0x40C00001)}, 0},
        {"+0 against -0", {0, 0, 0, 1, 1, 1}, {-0.0f, -0.0f, -0.0f, 1, 1, 1}, 1},
        {"-0 against +0, swapped", {-0.0f, 1, 1, 2, 2, 2}, {2, 2, 2, 0, 1, 1}, 1},
        {"denormal against zero", {tiny, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, 0},
        {"denormals", {tiny, 0, 0, 1, 1, 1}, {tiny, 0, 0, 1, 1, 1}, 1},
        {"NaN in the edge equals anything", {nan, 2, 3, 4, 5, 6}, {99, 2, 3, 4, 5, 6}, 1},
        {"NaN in the arguments equals anything", {1, 2, 3, 4, 5, 6}, {1, nan, 3, 4, 5, -6e30f}, 0},
        {"NaN arguments everywhere", {1, 2, 3, 4, 5, 6}, {nan, nan, nan, nan, nan, nan}, 1},
        {"signalling NaN", {1, 2, 3, 4, 5, 6}, {snan, 2, 3, 4, 5, snan}, 1},
        {"negative NaN", {1, 2, 3, 4, 5, 6}, {1, 2, Bits(0xFFC00000), 4, 5, 6}, 1},
        {"infinities", {inf, -inf, 0, 1, 1, 1}, {inf, -inf, 0, 1, 1, 1}, 1},
        {"infinities of opposite sign", {inf, 0, 0, 1, 1, 1}, {-inf, 0, 0, 1, 1, 1}, 0},
        {"NaN matches only where it stands", {nan, 2, 3, 4, 5, 6}, {4, 5, 6, 7, 2, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& o = c.other;
        EXPECT_EQ(checkedges(c.edge.data(), o[0], o[1], o[2], o[3], o[4], o[5]), c.expected);
    }
}

TEST(CheckEdges, NeedsNoFloatingPointUnit) {
    // The invalid-operation exception unmasked: a signalling NaN loaded into
    // the x87 unit or compared there would fault. The floats are handed over
    // as 32-bit words, as the host runtime pushes them.
    using Raw = int32_t(VX_STDCALL*)(const float*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    const Raw raw = reinterpret_cast<Raw>(reinterpret_cast<void*>(&checkedges));
    const uint32_t snan = 0x7F800001;
    const float edge[6] = {1, 2, 3, 4, 5, 6};
    CallerPrecision precision(0x037E);
    EXPECT_EQ(raw(edge, snan, Word(2.0f), Word(3.0f), Word(4.0f), Word(5.0f), snan), 1);
    EXPECT_EQ(raw(edge, Word(4.0f), Word(5.0f), Word(6.0f), Word(1.0f), Word(2.0f), Word(7.0f)), 0);
    EXPECT_EQ(ExceptionFlags(), 0);
}

// ---------------------------------------------------------------- CreateVertexBuffer

using TestTriangle = AttachedDouble;

TEST_F(TestTriangle, DrawsThreeVerticesFromItsOwnBuffer) {
    std::vector<uint8_t> written;
    dx->direct3D->OnCall("CreateVertexBuffer", [](const vx::testing::Call& call) {
        const auto* desc = reinterpret_cast<const D3DVERTEXBUFFERDESC*>(uintptr_t(call.args[0]));
        EXPECT_EQ(desc->dwSize, 16u);
        EXPECT_EQ(desc->dwCaps, 0x10000u);
        EXPECT_EQ(desc->dwFVF, 0x42u) << "D3DFVF_XYZ | D3DFVF_DIFFUSE, the 16-byte test vertex";
        EXPECT_EQ(desc->dwNumVertices, 65535u);
    });
    EXPECT_EQ(CreateVertexBuffer(0), D3D_OK);

    EXPECT_EQ(dx->log.ArgsOf("CreateVertexBuffer").at(0).at(2), 0u) << "flags";
    ASSERT_EQ(dx->log.Named("Lock").size(), 1u);
    const vx::testing::Call lock = dx->log.Named("Lock")[0];
    const auto* buffer = static_cast<const IDirect3DVertexBuffer7*>(lock.object);
    EXPECT_EQ(lock.args[0], DDLOCK_WAIT);
    EXPECT_EQ(lock.args[2], 0u) << "no size wanted";

    auto& vb = vx::testing::VertexBufferDouble::Of(const_cast<IDirect3DVertexBuffer7*>(buffer));
    const uint32_t expected[12] = {0xBDCCCCCD, 0xBDCCCCCD, Word(5.0f), 0x00FF0000, Word(0.0f), Word(0.0f),
                                   Word(5.0f), 0x00FFFF00, Word(1.0f), Word(-1.0f), Word(5.0f), 0x00FFFFFF};
    uint32_t vertices[12];
    std::memcpy(vertices, vb.memory.data(), sizeof vertices);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(vertices[i], expected[i]) << "word " << i;
    EXPECT_TRUE(vb.dead()) << "released";

    const std::vector<std::string> order = {"CreateVertexBuffer", "Lock",           "Unlock",
                                            "SetRenderState",     "SetRenderState", "ProcessVertices",
                                            "DrawPrimitiveVB"};
    EXPECT_EQ(dx->log.Methods(), order);
    EXPECT_EQ(dx->log.ArgsOf("SetRenderState"), (std::vector<Args>{{22, 1}, {7, 0}}));
    EXPECT_EQ(dx->log.ArgsOf("ProcessVertices"),
              (std::vector<Args>{{D3DVOP_TRANSFORM, 0, 3, Word(buffer), 0, Word(device()), 0}}));
    EXPECT_EQ(dx->log.ArgsOf("DrawPrimitiveVB"), (std::vector<Args>{{D3DPT_TRIANGLELIST, Word(buffer), 0, 3, 0}}));
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_CULLMODE), 1u);
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_ZENABLE), 0u);
}

TEST_F(TestTriangle, TheArgumentChangesNothing) {
    EXPECT_EQ(CreateVertexBuffer(0), D3D_OK);
    const std::vector<std::string> first = dx->log.Methods(nullptr, true);
    for (uint32_t value : {1u, 0x80000000u, 0xFFFFFFFFu}) {
        dx->log.Clear();
        EXPECT_EQ(CreateVertexBuffer(value), D3D_OK);
        EXPECT_EQ(dx->log.Methods(nullptr, true), first) << value;
    }
}

TEST_F(TestTriangle, ReturnsTheDrawsResult) {
    constexpr HRESULT kDrawFailed = static_cast<HRESULT>(0x88760827u);
    dx->device->Fail("DrawPrimitiveVB", kDrawFailed);
    // Failures before the draw are not examined.
    dx->device->Fail("SetRenderState", E_FAIL, 2);
    EXPECT_EQ(CreateVertexBuffer(0), kDrawFailed);
    EXPECT_EQ(dx->log.Count("DrawPrimitiveVB"), 1);
}

// The buffer exists only inside the call: Direct3D's CreateVertexBuffer slot
// is wrapped so that the new buffer's first Lock fails.
decltype(IDirect3D7Vtbl::CreateVertexBuffer) originalCreate;
HRESULT lockFailure;
HRESULT VX_STDCALL CreateWithFailingLock(IDirect3D7* self, D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out,
                                         DWORD flags) {
    HRESULT hr = originalCreate(self, desc, out, flags);
    if (hr >= 0) vx::testing::VertexBufferDouble::Of(*out).Fail("Lock", lockFailure);
    return hr;
}

TEST_F(TestTriangle, ABufferThatCannotBeMadeOrLockedIsRefusedWithItsFailure) {
    dx->direct3D->Fail("CreateVertexBuffer", DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(CreateVertexBuffer(0), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dx->log.Methods(nullptr, true), (std::vector<std::string>{"CreateVertexBuffer"}));

    dx->log.Clear();
    originalCreate = dx->direct3D->table().CreateVertexBuffer;
    lockFailure = static_cast<HRESULT>(0x8876080Eu);  // D3DERR_VERTEXBUFFERLOCKED
    dx->direct3D->table().CreateVertexBuffer = &CreateWithFailingLock;
    EXPECT_EQ(CreateVertexBuffer(0), lockFailure);
    EXPECT_EQ(dx->log.Methods(nullptr, true), (std::vector<std::string>{"CreateVertexBuffer", "Lock", "Release"}));
    dx->direct3D->table().CreateVertexBuffer = originalCreate;
}

TEST_F(TestTriangle, DepthTestStaysWhileZBufferIsLocked) {
    ASSERT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
    LockZBuffer();
    dx->log.Clear();
    EXPECT_EQ(CreateVertexBuffer(0), D3D_OK);
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_ZENABLE), 1u);
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_CULLMODE), 1u);
    EXPECT_EQ(dx->log.ArgsOf("SetRenderState"), (std::vector<Args>{{22, 1}}));
    EXPECT_EQ(dx->log.Count("DrawPrimitiveVB"), 1);
    UnlockZBuffer();
}

using DetachedTestTriangle = DoubleTest;

TEST_F(DetachedTestTriangle, IsRefusedWithoutACallBeforeAttachmentAndAfterDetachment) {
    EXPECT_EQ(CreateVertexBuffer(0), vx::kNoDevice);
    EXPECT_TRUE(dx->log.All().empty());
    ASSERT_EQ(Attach(), 0);
    ASSERT_EQ(RemoveSystemProperties(), 1);
    dx->log.Clear();
    EXPECT_EQ(CreateVertexBuffer(0), vx::kNoDevice);
    EXPECT_TRUE(dx->log.All().empty());
}

}  // namespace
