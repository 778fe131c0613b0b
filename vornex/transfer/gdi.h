// The Windows graphics calls of the GDI blits (user32's GetDC and ReleaseDC,
// gdi32's BitBlt), reached through one table so that the native build, which
// has no user32, can run the blits against a recording stand-in.
//
// The Windows build starts with the system's functions; natively the table
// starts with calls that fail (no window DC, BitBlt 0) until a test puts its
// own in. Not thread-safe: set it before the blits run, on the same thread.
#pragma once

#include <cstdint>

#include "core/dx7.h"

namespace vx::gdi {

using HWND = void*;

constexpr uint32_t SRCCOPY = 0x00CC0020;

struct Calls {
    dx::HDC (*GetDC)(HWND window);  // 0 window: the screen's DC
    int32_t (*ReleaseDC)(HWND window, dx::HDC dc);
    int32_t (*BitBlt)(dx::HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, dx::HDC source,
                      int32_t sourceX, int32_t sourceY, uint32_t rop);
};

// The calls the blits make.
extern Calls calls;
// What `calls` holds at load.
Calls SystemCalls();

}  // namespace vx::gdi
