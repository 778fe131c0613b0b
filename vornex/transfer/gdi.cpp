/*
 * Routes fetching a window's device context, releasing it and blitting between contexts through a
 * table of function pointers, bound to Win32 on Windows and to stubs elsewhere.
 */
#include "transfer/gdi.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vx::gdi {
namespace {

#if defined(_WIN32)
dx::HDC WindowDC(HWND window) { return ::GetDC(static_cast<::HWND>(window)); }
int32_t GiveBackWindowDC(HWND window, dx::HDC dc) {
    return ::ReleaseDC(static_cast<::HWND>(window), static_cast<::HDC>(dc));
}
int32_t Copy(dx::HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, dx::HDC source,
             int32_t sourceX, int32_t sourceY, uint32_t rop) {
    return ::BitBlt(static_cast<::HDC>(destination), x, y, width, height, static_cast<::HDC>(source), sourceX,
                    sourceY, rop);
}
#else
// These stubs report failure as GDI does: a null context, and 0 from release and blit.
dx::HDC WindowDC(HWND) { return nullptr; }
int32_t GiveBackWindowDC(HWND, dx::HDC) { return 0; }
int32_t Copy(dx::HDC, int32_t, int32_t, int32_t, int32_t, dx::HDC, int32_t, int32_t, uint32_t) { return 0; }
#endif

}  // namespace

// Builds a fresh table each time, so the defaults remain obtainable after calls is overwritten.
Calls SystemCalls() { return Calls{&WindowDC, &GiveBackWindowDC, &Copy}; }

Calls calls = SystemCalls();

}  // namespace vx::gdi
