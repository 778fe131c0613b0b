/*
 * Exports that copy pixels between the host's textures and images, a window and the device's
 * render target. Each turns its handles into DirectDraw surfaces first and returns a code of its
 * own if one is missing; then it blits with Blt or BltFast and passes the HRESULT back, or borrows
 * device contexts and uses GDI's BitBlt. Surfaces resolved from handles are used without being
 * released here, whereas the render target and each device context obtained are given back before
 * returning.
 */
#include "transfer/blit.h"

#include "core/commands.h"
#include "core/host.h"
#include "core/library_state.h"
#include "core/mip.h"
#include "transfer/gdi.h"
#include "transfer/rect.h"

using vx::ResolveImageSurface;
using vx::ResolveTextureSurface;
using vx::state;
using namespace dx;

namespace {

constexpr DWORD DDBLT_ALPHASRC = 0x00000020;
constexpr DWORD DDBLT_ASYNC = 0x00000200;
constexpr DWORD kBlitFlags = DDBLT_KEYSRC | DDBLT_ASYNC | DDBLT_ALPHASRC;
// DDBLT_KEYSRC is 0x8000, so the three flags make 0x8000 + 0x0200 + 0x0020 = 0x8220. The check
// stops the build if one of them changes.
static_assert(kBlitFlags == 0x8220, "the flags of Blit");

// The capabilities an attached surface must have to count as the next mip level in both kinds of
// walk.
constexpr DWORD kWalkCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;

// The codes of the exports that refuse a missing surface.
constexpr int32_t kNoTexture = 1;         // Blit, BlitFast, BlitFastMip, BlitFastMip2
constexpr int32_t kNoBackbufferSource = 10;
constexpr int32_t kLevelTooDeep = -1;
constexpr int32_t kBitBlitMissing = 999;
// Returned both when the handle resolves to no surface and when the surface gives no device
// context; the destination's code works the same way.
constexpr int32_t kBitBlitNoSourceDC = 2;
constexpr int32_t kBitBlitNoDestinationDC = 4;
constexpr int32_t kBitBlitFailed = 5;

// BltFast onto the device's current render target; the reference that
// GetRenderTarget hands out is given back.
HRESULT BltFastOntoRenderTarget(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags) {
    IDirect3DDevice7* device = state.device;
    if (!device) return vx::kNoDevice;
    HRESULT got;
    IDirectDrawSurface7* target = vx::HeldRenderTarget(device, got);
    // The helper reports why there is no target through its second argument, and that result goes
    // to the caller unchanged.
    if (!target) return got;
    HRESULT hr = target->BltFast(x, y, source, sourceRect, flags);
    // Released only after the blit, so the reference covers the whole use of the target. Leaving
    // this out would leak one reference per call.
    target->Release();
    return hr;
}

// The count bounds the levels a caller may ask for in MipBlit; with a count of 0 only level 0
// passes.
DWORD MipCount(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    surface->GetSurfaceDesc(&desc);  // a failure leaves the count 0
    return desc.dwMipMapCount;
}

// The level walk with a dwCaps2 word as well, which vx::WalkToLevel does not
// take: each level reference released at once, the top never, the walk ending
// quietly at the last level reached.
IDirectDrawSurface7* WalkSubLevels(IDirectDrawSurface7* top, DWORD level) {
    IDirectDrawSurface7* current = top;
    for (DWORD step = 0; step < level; ++step) {
        DDSCAPS2 caps = vx::LevelCaps(kWalkCaps);
        // Restricts the search to surfaces marked as lower levels of a mip chain, which is the one
        // difference from the other walk.
        caps.dwCaps2 = DDSCAPS2_MIPMAPSUBLEVEL;
        IDirectDrawSurface7* next = nullptr;
        if (current->GetAttachedSurface(&caps, &next) < 0 || !next) break;
        // GetAttachedSurface added a reference. The chain's own reference still keeps the level
        // alive as long as the top surface lives, so the pointer stays usable for the next step
        // and for the blit.
        next->Release();
        current = next;
    }
    return current;
}

// Shared body of BlitFastMip and BlitFastMip2. The flag changes only how the destination level is
// found; the source level is found by vx::WalkToLevel in both.
int32_t MipBlit(bool subLevelWalk, uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY,
                int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                uint32_t sourceLevel, uint32_t destinationLevel, uint32_t flags) {
    // A handle of 0 resolves to no surface as well.
    IDirectDrawSurface7* from = ResolveTextureSurface(source, sourceFrame);
    IDirectDrawSurface7* to = ResolveTextureSurface(destination, destinationFrame);
    if (!from || !to) return kNoTexture;
    const DWORD fromCount = MipCount(from);
    const DWORD toCount = MipCount(to);
    // Compared while still unsigned and before the casts below, so a level passed as -1 arrives as
    // 0xFFFFFFFF and is refused instead of being walked.
    if (sourceLevel > fromCount || destinationLevel > toCount) return kLevelTooDeep;
    from = vx::WalkToLevel(from, static_cast<int32_t>(sourceLevel), kWalkCaps);
    to = subLevelWalk ? WalkSubLevels(to, destinationLevel)
                      : vx::WalkToLevel(to, static_cast<int32_t>(destinationLevel), kWalkCaps);
    // BltFast takes only a corner on the destination side, so the source rectangle sets the size
    // of the copy and nothing is stretched.
    RECT rect = vx::RectAt(sourceX, sourceY, width, height);
    return to->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), from, &rect, flags);
}

// Images and textures are looked up by separate resolvers, so the same handle number needs the
// flag to say which kind it is.
IDirectDrawSurface7* HostSurface(uint32_t handle, uint32_t frame, bool image) {
    return image ? ResolveImageSurface(handle, frame) : ResolveTextureSurface(handle, frame);
}

}  // namespace

// The second and third arguments are accepted but ignored. The whole frame is drawn at the
// target's top left corner, leaving out pixels that match the source's colour key.
VX_EXPORT int32_t DrawImage2(uint32_t texture, uint32_t, uint32_t, uint32_t frame) {
    IDirectDrawSurface7* from = ResolveTextureSurface(texture, frame);
    if (!from) return DDERR_INVALIDPARAMS;
    return BltFastOntoRenderTarget(0, 0, from, nullptr, DDBLTFAST_SRCCOLORKEY);
}

// Copies from a window's device context into frame 0 of an image. A missing surface or context
// gives 0, the same value BitBlt returns on failure, so callers have a single failure value to
// test.
VX_EXPORT int32_t BitBlitHWND2Image(uint32_t window, uint32_t image, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t sourceX, int32_t sourceY) {
    IDirectDrawSurface7* to = ResolveImageSurface(image, 0);
    if (!to) return 0;
    auto* hwnd = reinterpret_cast<vx::gdi::HWND>(static_cast<uintptr_t>(window));
    HDC windowDC = vx::gdi::calls.GetDC(hwnd);
    if (!windowDC) return 0;
    HDC surfaceDC = nullptr;
    if (to->GetDC(&surfaceDC) < 0) {
        // The window's context is already held at this point and has to be returned on this early
        // exit too.
        vx::gdi::calls.ReleaseDC(hwnd, windowDC);
        return 0;
    }
    int32_t copied =
        vx::gdi::calls.BitBlt(surfaceDC, x, y, width, height, windowDC, sourceX, sourceY, vx::gdi::SRCCOPY);
    // DirectDraw keeps a surface locked while its device context is out, so it must be returned
    // before the surface can be blitted or locked again.
    to->ReleaseDC(surfaceDC);
    vx::gdi::calls.ReleaseDC(hwnd, windowDC);
    return copied;
}

VX_EXPORT int32_t BitBlit(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width,
                          int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                          uint32_t rop, uint32_t sourceIsImage, uint32_t destinationIsImage) {
    // A raster operation of 0 counts as a missing argument, just like a handle of 0, and is
    // refused before any lookup.
    if (!source || !destination || !rop) return kBitBlitMissing;
    IDirectDrawSurface7* from = HostSurface(source, sourceFrame, sourceIsImage != 0);
    IDirectDrawSurface7* to = HostSurface(destination, destinationFrame, destinationIsImage != 0);
    // Both handles are resolved before either is tested; when both are missing, the source's code
    // is returned.
    if (!from) return kBitBlitNoSourceDC;
    if (!to) return kBitBlitNoDestinationDC;
    HDC sourceDC = nullptr;
    if (from->GetDC(&sourceDC) < 0) return kBitBlitNoSourceDC;
    HDC destinationDC = nullptr;
    if (to->GetDC(&destinationDC) < 0) {
        from->ReleaseDC(sourceDC);
        return kBitBlitNoDestinationDC;
    }
    int32_t copied = vx::gdi::calls.BitBlt(destinationDC, x, y, width, height, sourceDC, sourceX, sourceY, rop);
    to->ReleaseDC(destinationDC);
    from->ReleaseDC(sourceDC);
    // BitBlt returns 0 on failure, which is mapped to a code of its own; a successful call passes
    // on BitBlt's nonzero result.
    return copied == 0 ? kBitBlitFailed : copied;
}

// Unlike the BltFast exports, this takes a rectangle on each side, so differing sizes stretch; a
// null rectangle means the whole surface. The flags are fixed, so the source's colour key applies
// to each call.
VX_EXPORT int32_t Blit(uint32_t source, uint32_t destination, RECT* sourceRect, RECT* destinationRect,
                       uint32_t sourceFrame, uint32_t destinationFrame) {
    // A handle of 0 resolves to no surface as well.
    IDirectDrawSurface7* from = ResolveTextureSurface(source, sourceFrame);
    IDirectDrawSurface7* to = ResolveTextureSurface(destination, destinationFrame);
    if (!from || !to) return kNoTexture;
    DDBLTFX fx{};
    // DirectDraw checks the structure's size, so it must be set even though the other effects stay
    // zero.
    fx.dwSize = sizeof fx;
    fx.lpDDSAlphaSrc = from;
    return to->Blt(destinationRect, from, sourceRect, kBlitFlags, &fx);
}

VX_EXPORT int32_t BlitFast(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width,
                           int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                           uint32_t flags) {
    // A handle of 0 resolves to no surface as well.
    IDirectDrawSurface7* from = ResolveTextureSurface(source, sourceFrame);
    IDirectDrawSurface7* to = ResolveTextureSurface(destination, destinationFrame);
    if (!from || !to) return kNoTexture;
    RECT rect = vx::RectAt(sourceX, sourceY, width, height);
    // The flags go through untouched, so the caller decides on colour keying and waiting. A
    // failing HRESULT is negative and cannot be confused with the code 1 for a missing surface.
    return to->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), from, &rect, flags);
}

// Draws a texture frame onto whatever the device's current render target is, which need not be the
// back buffer. The unnamed argument after y is ignored.
VX_EXPORT int32_t BackbufferBlitFast(uint32_t source, int32_t sourceX, int32_t sourceY, int32_t width,
                                     int32_t height, int32_t x, int32_t y, uint32_t, uint32_t sourceFrame,
                                     uint32_t flags) {
    IDirectDrawSurface7* from = ResolveTextureSurface(source, sourceFrame);
    if (!from) return kNoBackbufferSource;
    RECT rect = vx::RectAt(sourceX, sourceY, width, height);
    return BltFastOntoRenderTarget(static_cast<DWORD>(x), static_cast<DWORD>(y), from, &rect, flags);
}

VX_EXPORT int32_t BlitFastMip(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width,
                              int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                              uint32_t sourceLevel, uint32_t destinationLevel, uint32_t flags) {
    return MipBlit(false, source, destination, sourceX, sourceY, width, height, x, y, sourceFrame, destinationFrame,
                   sourceLevel, destinationLevel, flags);
}

// Takes the same arguments as BlitFastMip, but the destination walk also demands the sub-level
// capability.
VX_EXPORT int32_t BlitFastMip2(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY,
                               int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame,
                               uint32_t destinationFrame, uint32_t sourceLevel, uint32_t destinationLevel,
                               uint32_t flags) {
    return MipBlit(true, source, destination, sourceX, sourceY, width, height, x, y, sourceFrame, destinationFrame,
                   sourceLevel, destinationLevel, flags);
}
