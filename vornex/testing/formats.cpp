/*
 * Builds DirectDraw pixel format descriptions from bit counts and masks. Each builder starts from
 * a zeroed structure, sets its size, and derives the optional flags from its arguments, so flags
 * and masks agree. The named formats at the end are fixed calls to a shared bump-map builder.
 */
#include "testing/formats.h"

namespace vx::testing::format {

using namespace dx;

DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    // Alpha is announced only when its mask is non-zero, so a mask of 0 describes a format without
    // alpha.
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

DDPIXELFORMAT FourCC(DWORD code) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_FOURCC;
    f.dwFourCC = code;
    return f;
}

DDPIXELFORMAT P8() {
    constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
    // Indexed pixels have no colour masks, so they are 0. DDPF_RGB stays set beside the palette
    // flag.
    DDPIXELFORMAT f = Rgb(8, 0, 0, 0);
    f.dwFlags |= DDPF_PALETTEINDEXED8;
    return f;
}

DDPIXELFORMAT Luminance(DWORD bits, DWORD mask, DWORD alpha) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_LUMINANCE | (alpha ? DDPF_ALPHAPIXELS : 0);
    f.dwLuminanceBitCount = bits;
    f.dwLuminanceBitMask = mask;
    f.dwLuminanceAlphaBitMask = alpha;
    return f;
}

DDPIXELFORMAT Depth(DWORD bits, DWORD zMask, DWORD stencilBits, DWORD stencilMask) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    // The stencil bit count, not the mask, decides the flag.
    f.dwFlags = DDPF_ZBUFFER | (stencilBits ? DDPF_STENCILBUFFER : 0);
    f.dwZBufferBitDepth = bits;
    f.dwStencilBitDepth = stencilBits;
    f.dwZBitMask = zMask;
    f.dwStencilBitMask = stencilMask;
    return f;
}

namespace {
DDPIXELFORMAT Bump(DWORD flags, DWORD bits, DWORD du, DWORD dv, DWORD luminance) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = flags;
    f.dwBumpBitCount = bits;
    f.dwBumpDuBitMask = du;
    f.dwBumpDvBitMask = dv;
    f.dwBumpLuminanceBitMask = luminance;
    return f;
}
}  // namespace

DDPIXELFORMAT V8U8() { return Bump(DDPF_BUMPDUDV, 16, 0x00FF, 0xFF00, 0); }
// 5 + 5 + 6 bits fill the 16.
DDPIXELFORMAT L6V5U5() { return Bump(DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE, 16, 0x001F, 0x03E0, 0xFC00); }
DDPIXELFORMAT X8L8V8U8() { return Bump(DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE, 32, 0x0000FF, 0x00FF00, 0xFF0000); }

}  // namespace vx::testing::format
