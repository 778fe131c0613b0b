// Pixel formats for building the double's surfaces and format lists.
#pragma once

#include "core/dx7.h"

namespace vx::testing::format {

// `bits` is the size of the whole pixel, unused bits included. Leaving `a` at 0 makes a format
// without alpha: X8R8G8B8 and A8R8G8B8 differ only in that mask and the flag it sets.
dx::DDPIXELFORMAT Rgb(dx::DWORD bits, dx::DWORD r, dx::DWORD g, dx::DWORD b, dx::DWORD a = 0);
inline dx::DDPIXELFORMAT X8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF); }
inline dx::DDPIXELFORMAT A8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }
inline dx::DDPIXELFORMAT R5G6B5() { return Rgb(16, 0xF800, 0x07E0, 0x001F); }
inline dx::DDPIXELFORMAT X1R5G5B5() { return Rgb(16, 0x7C00, 0x03E0, 0x001F); }
inline dx::DDPIXELFORMAT A1R5G5B5() { return Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
inline dx::DDPIXELFORMAT A4R4G4B4() { return Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }

dx::DDPIXELFORMAT FourCC(dx::DWORD code);
// `n` must be a single digit, as it is added to the character '0'.
inline dx::DDPIXELFORMAT Dxt(int n) { return FourCC(dx::MakeFourCC('D', 'X', 'T', static_cast<char>('0' + n))); }

// Formats no surface of gives a DC on any Windows (ddraw7.c test_getdc).
inline dx::DDPIXELFORMAT R3G3B2() { return Rgb(8, 0xE0, 0x1C, 0x03); }
dx::DDPIXELFORMAT P8();
dx::DDPIXELFORMAT Luminance(dx::DWORD bits, dx::DWORD mask, dx::DWORD alpha = 0);
inline dx::DDPIXELFORMAT L8() { return Luminance(8, 0xFF); }
inline dx::DDPIXELFORMAT A8L8() { return Luminance(16, 0xFF, 0xFF00); }

// Depth (and stencil) buffers as Wine enumerates them.
dx::DDPIXELFORMAT Depth(dx::DWORD bits, dx::DWORD zMask, dx::DWORD stencilBits = 0, dx::DWORD stencilMask = 0);
inline dx::DDPIXELFORMAT D16() { return Depth(16, 0xFFFF); }
inline dx::DDPIXELFORMAT D24() { return Depth(24, 0xFFFFFF); }
// 32 bits are stored for each pixel but only the low 24 hold depth, which the mask shows and the
// bit count does not.
inline dx::DDPIXELFORMAT D32() { return Depth(32, 0xFFFFFF); }
// The depth count of 32 includes the 8 stencil bits, which occupy the top byte.
inline dx::DDPIXELFORMAT D24S8() { return Depth(32, 0xFFFFFF, 8, 0xFF000000); }

// Bump formats.
dx::DDPIXELFORMAT V8U8();
dx::DDPIXELFORMAT L6V5U5();
dx::DDPIXELFORMAT X8L8V8U8();

}  // namespace vx::testing::format
