#include "surfaces/geometry.h"

#include <cstring>

#include "core/commands.h"
#include "core/library_state.h"

using vx::state;
using namespace dx;

namespace {

// ---------------------------------------------------------------- InvertMatrix

// Rounds to single precision now: the x87 unit would keep the value wider in
// its register, and the next step must work with the stored element.
inline float Stored(double value) {
    volatile float single = static_cast<float>(value);
    return single;
}

// The affine inverse of `in` into `out`, 16 floats each, in the order of
// operations the caller's results have always come from. Every intermediate
// is a double. On the x87 unit this runs with the precision control at 53
// bits (InvertMatrix sets it), and for finite floats no intermediate leaves
// the double range (products of up to three floats, a reciprocal of one,
// and their products stay within 2^-450 to 2^390), so each operation rounds
// exactly as an IEEE double operation does, wherever the compiler keeps it.
// Kept out of line so that no value of it can be live where the caller's x87
// environment comes back.
__attribute__((noinline)) void InvertAffine(const float* in, float* out) {
    auto a = [in](int row, int column) -> double { return in[(row - 1) * 4 + (column - 1)]; };

    const double c11 = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
    const double c21 = a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1);
    const double c31 = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
    const double det = (a(1, 1) * c11 - a(1, 2) * c21) + a(1, 3) * c31;
    const double inv = 1.0 / det;

    float q[16];
    q[0] = Stored(c11 * inv);
    q[1] = Stored(-(a(1, 2) * a(3, 3) - a(1, 3) * a(3, 2)) * inv);
    q[2] = Stored((a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2)) * inv);
    q[4] = Stored(-c21 * inv);
    q[5] = Stored((a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1)) * inv);
    q[6] = Stored(-(a(1, 1) * a(2, 3) - a(1, 3) * a(2, 1)) * inv);
    q[8] = Stored(c31 * inv);
    q[9] = Stored(-(a(1, 1) * a(3, 2) - a(1, 2) * a(3, 1)) * inv);
    q[10] = Stored((a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) * inv);
    q[3] = q[7] = q[11] = 0.0f;
    q[15] = 1.0f;

    // The translation row, from the stored elements above.
    auto s = [&q](int row, int column) -> double { return q[(row - 1) * 4 + (column - 1)]; };
    q[12] = Stored(-((s(1, 1) * a(4, 1) + s(3, 1) * a(4, 3)) + s(2, 1) * a(4, 2)));
    q[13] = Stored(-((s(3, 2) * a(4, 3) + s(2, 2) * a(4, 2)) + s(1, 2) * a(4, 1)));
    q[14] = Stored(-((s(3, 3) * a(4, 3) + s(2, 3) * a(4, 2)) + s(1, 3) * a(4, 1)));

    std::memcpy(out, q, sizeof q);
}

#if defined(__i386__) && !defined(__SSE2_MATH__)
// The x87 environment as FNSTENV stores it in 32-bit mode.
struct X87Environment {
    uint8_t bytes[28];
};
// Precision control 10 (53 bits), rounding to nearest, all six exceptions
// masked.
constexpr uint16_t kDoublePrecision = 0x027F;
#endif

// ---------------------------------------------------------------- checkedges

constexpr uint32_t kSignBit = 0x80000000u;

bool IsNaN(uint32_t bits) { return (bits & ~kSignBit) > 0x7F800000u; }

// Neither value less than nor greater than the other, decided on the bits:
// a NaN equals anything, +0 equals -0, every other value only itself.
bool Same(uint32_t x, uint32_t y) {
    if (IsNaN(x) || IsNaN(y)) return true;
    if (((x | y) & ~kSignBit) == 0) return true;
    return x == y;
}

bool SameEnds(const uint32_t edge[6], const uint32_t first[3], const uint32_t second[3]) {
    for (int i = 0; i < 3; ++i)
        if (!Same(edge[i], first[i]) || !Same(edge[3 + i], second[i])) return false;
    return true;
}

// ---------------------------------------------------------------- CreateVertexBuffer

constexpr DWORD kCullNone = 1;  // D3DCULL_NONE
constexpr DWORD kZOff = 0;      // D3DZB_FALSE
constexpr DWORD kBufferVertices = 65535;
constexpr DWORD kTriangleVertices = 3;

vx::TestVertex TestTriangle(int index) {
    // -0.1 is the float nearest to it.
    const float minusTenth = vx::BitsFloat(0xBDCCCCCDu);
    const vx::TestVertex triangle[kTriangleVertices] = {
        {minusTenth, minusTenth, 5.0f, 0x00FF0000},
        {0.0f, 0.0f, 5.0f, 0x00FFFF00},
        {1.0f, -1.0f, 5.0f, 0x00FFFFFF},
    };
    return triangle[index];
}

}  // namespace

VX_EXPORT int32_t InvertMatrix(D3DMATRIX* matrix) {
    static_assert(sizeof(D3DMATRIX) == 16 * sizeof(float), "sixteen floats");
    float* elements = reinterpret_cast<float*>(matrix);
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // FNSTENV keeps the caller's control word and exception flags; FLDENV
    // gives both back, so neither our precision nor a flag raised here (a
    // division by zero for a singular matrix) reaches the caller, where an
    // unmasked flag would fault at its next floating-point instruction.
    X87Environment saved;
    __asm__ volatile("fnstenv %0\n\tfldcw %1" : "=m"(saved) : "m"(kDoublePrecision) : "memory");
    InvertAffine(elements, elements);
    __asm__ volatile("fldenv %0" : : "m"(saved) : "memory");
#else
    InvertAffine(elements, elements);
#endif
    return 0;
}

// The floats are read where the caller pushed them. AddressSanitizer would
// move arguments whose address is taken into a frame of its own, copying them
// through the x87 unit (which quietens a signalling NaN, or faults on one when
// the caller unmasked invalid operations), so it is kept out of this one.
VX_EXPORT __attribute__((no_sanitize_address)) int32_t checkedges(const float* edge, float x1, float y1, float z1, float x2, float y2, float z2) {
    uint32_t bits[6];
    std::memcpy(bits, edge, sizeof bits);
    const uint32_t first[3] = {vx::FloatBits(x1), vx::FloatBits(y1), vx::FloatBits(z1)};
    const uint32_t second[3] = {vx::FloatBits(x2), vx::FloatBits(y2), vx::FloatBits(z2)};
    return SameEnds(bits, first, second) || SameEnds(bits, second, first) ? 1 : 0;
}

VX_EXPORT int32_t CreateVertexBuffer(uint32_t) {
    IDirect3D7* direct3D = state.direct3D;
    IDirect3DDevice7* device = state.device;
    if (!direct3D || !device) return vx::kNoDevice;

    D3DVERTEXBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwCaps = D3DVBCAPS_WRITEONLY;
    desc.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    desc.dwNumVertices = kBufferVertices;
    IDirect3DVertexBuffer7* buffer = nullptr;
    HRESULT hr = direct3D->CreateVertexBuffer(&desc, &buffer, 0);
    if (hr < 0) return hr;

    void* data = nullptr;
    hr = buffer->Lock(DDLOCK_WAIT, &data, nullptr);
    if (hr < 0) {
        buffer->Release();
        return hr;
    }
    for (int i = 0; i < int(kTriangleVertices); ++i) {
        const vx::TestVertex vertex = TestTriangle(i);
        std::memcpy(static_cast<uint8_t*>(data) + i * sizeof vertex, &vertex, sizeof vertex);
    }
    buffer->Unlock();

    device->SetRenderState(D3DRENDERSTATE_CULLMODE, kCullNone);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, kZOff);
    buffer->ProcessVertices(D3DVOP_TRANSFORM, 0, kTriangleVertices, buffer, 0, device, 0);
    hr = device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, kTriangleVertices, 0);
    buffer->Release();
    return hr;
}
