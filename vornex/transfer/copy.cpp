#include "transfer/copy.h"

#include <algorithm>

#include "core/host.h"
#include "core/library_state.h"
#include "core/mip.h"
#include "transfer/rect.h"

using vx::Add32;
using vx::ResolveTextureSurface;
using vx::Sub32;
using namespace dx;

namespace {

constexpr int32_t kNoSource = 1;
constexpr int32_t kNoDestination = 2;
constexpr int32_t kNoTexture = 1;

DDSURFACEDESC2 Describe(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    surface->GetSurfaceDesc(&desc);  // not examined: a failure leaves zeros
    return desc;
}

// One blit of the copy onto a level: with an effects record (CopySurfaceFX)
// on every level, else Blt without one on the levels of a mip-mapped
// destination.
HRESULT BlitLevel(IDirectDrawSurface7* level, RECT& to, IDirectDrawSurface7* from, RECT& source, DDBLTFX* effects) {
    if (effects) return level->Blt(&to, from, &source, DDBLT_DDFX | DDBLT_WAIT, effects);
    return level->Blt(&to, from, &source, DDBLT_WAIT, nullptr);
}

// Halves each coordinate toward zero; right and bottom stay at least 1.
void HalveForNextLevel(RECT& r) {
    r.left /= 2;
    r.top /= 2;
    r.right = std::max<LONG>(r.right / 2, 1);
    r.bottom = std::max<LONG>(r.bottom / 2, 1);
}

int32_t ClippedCopy(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y,
                    IDirectDrawSurface7* from, IDirectDrawSurface7* to, DDBLTFX* effects) {
    if (!from) return kNoSource;
    if (!to) return kNoDestination;
    const DDSURFACEDESC2 fromDesc = Describe(from);
    const DDSURFACEDESC2 toDesc = Describe(to);
    const auto clipWidth = static_cast<int32_t>(std::min(fromDesc.dwWidth, toDesc.dwWidth));
    const auto clipHeight = static_cast<int32_t>(std::min(fromDesc.dwHeight, toDesc.dwHeight));
    const DWORD mipCount = toDesc.dwMipMapCount;

    if (sourceX < 0) {
        width = Add32(width, sourceX);
        sourceX = 0;
    }
    if (sourceY < 0) {
        height = Add32(height, sourceY);
        sourceY = 0;
    }
    if (Add32(x, width) > clipWidth) width = Sub32(clipWidth, x);
    if (Add32(y, height) > clipHeight) height = Sub32(clipHeight, y);
    RECT toRect = vx::RectAt(x, y, width, height);
    RECT fromRect = vx::RectAt(sourceX, sourceY, width, height);

    if (mipCount == 0) {
        if (effects) return BlitLevel(to, toRect, from, fromRect, effects);
        return to->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), from, &fromRect, DDBLTFAST_WAIT);
    }
    HRESULT hr = BlitLevel(to, toRect, from, fromRect, effects);
    if (hr < 0) return hr;
    DDSCAPS2 caps = vx::LevelCaps(DDSCAPS_MIPMAP);
    IDirectDrawSurface7* level = nullptr;
    hr = to->GetAttachedSurface(&caps, &level);
    if (hr < 0) return hr;  // DDERR_NOTFOUND too: a count of 1 has no level to step to
    for (DWORD counter = 1; counter < mipCount; ++counter) {
        HalveForNextLevel(toRect);
        hr = BlitLevel(level, toRect, from, fromRect, effects);
        if (hr < 0) {
            level->Release();
            return hr;
        }
        // The next level is asked for before this one's reference goes, so no
        // call is made on a surface the copy no longer holds.
        caps = vx::LevelCaps(DDSCAPS_MIPMAP);
        IDirectDrawSurface7* next = nullptr;
        hr = level->GetAttachedSurface(&caps, &next);
        level->Release();
        if (hr == DDERR_NOTFOUND) return 0;  // the chain has ended
        if (hr < 0) return hr;
        level = next;
    }
    // A chain longer than its mip count: the level reached last is given back.
    level->Release();
    return 0;
}

}  // namespace

VX_EXPORT int32_t CopySurface(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y,
                              uint32_t source, uint32_t destination) {
    return ClippedCopy(sourceX, sourceY, width, height, x, y, ResolveTextureSurface(source, 0),
                       ResolveTextureSurface(destination, 0), nullptr);
}

VX_EXPORT int32_t CopySurfaceDXtoZiv(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                                     int32_t y, IDirectDrawSurface7* source, uint32_t destination) {
    return ClippedCopy(sourceX, sourceY, width, height, x, y, source, ResolveTextureSurface(destination, 0),
                       nullptr);
}

VX_EXPORT int32_t CopySurfaceZivtoDX(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                                     int32_t y, uint32_t source, IDirectDrawSurface7* destination) {
    return ClippedCopy(sourceX, sourceY, width, height, x, y, ResolveTextureSurface(source, 0), destination,
                       nullptr);
}

VX_EXPORT int32_t CopySurfaceFX(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                                int32_t y, uint32_t source, uint32_t destination, uint32_t effects, uint32_t rop) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwDDFX = effects;
    fx.dwROP = rop;
    return ClippedCopy(sourceX, sourceY, width, height, x, y, ResolveTextureSurface(source, 0),
                       ResolveTextureSurface(destination, 0), &fx);
}

VX_EXPORT int32_t ClearTexture(uint32_t texture, uint32_t fill) {
    IDirectDrawSurface7* surface = ResolveTextureSurface(texture, 0);
    if (!surface) return kNoTexture;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    return surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}
