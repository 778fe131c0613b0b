// Surfaces and windows for the Wine tests and the demo step of the blits and
// surface copies: textures of a chosen format and mip count, raw pixel
// access, solid rectangles, and a visible window whose client area shows a
// known picture painted with GDI.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <vector>

#include "hostsim.h"

namespace hostsim {

DDPIXELFORMAT FormatX8R8G8B8();
DDPIXELFORMAT FormatR5G6B5();
DDPIXELFORMAT FormatA8R8G8B8();

// A texture of `format` (null: the render target's) with `mipCount` levels
// (0: a plain texture without DDSD_MIPMAPCOUNT), every level filled with
// `fill`. The caller owns the reference.
IDirectDrawSurface7* CreateTexture(HostDevice& host, DWORD width, DWORD height, DWORD mipCount, DWORD fill,
                                   const DDPIXELFORMAT* format = nullptr);

// The levels of a mip chain from its top, by GetAttachedSurface; the
// references are given back at once (the chain keeps the levels alive).
std::vector<IDirectDrawSurface7*> MipLevels(IDirectDrawSurface7* top);

// Fills `rect` (null: the whole surface) with a raw pixel value.
void FillRect(IDirectDrawSurface7* surface, const RECT* rect, DWORD raw);

// The raw pixel value at (x, y), as many bytes as the format has.
DWORD ReadRaw(IDirectDrawSurface7* surface, DWORD x, DWORD y);

// Sets the surface's source colour key to one raw value.
void SetSourceKey(IDirectDrawSurface7* surface, DWORD raw);

// A visible popup window at the top left of the screen whose client area is
// painted, at every WM_PAINT, with the given solid rectangles (colours as
// 0x00RRGGBB) over black.
class PaintedWindow {
public:
    struct Patch {
        RECT rect;
        uint32_t rgb;
    };
    PaintedWindow(int width, int height, std::vector<Patch> patches);
    ~PaintedWindow();
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
    void Paint(HDC dc) const;

    HWND window_ = nullptr;
    std::vector<Patch> patches_;
};

}  // namespace hostsim
