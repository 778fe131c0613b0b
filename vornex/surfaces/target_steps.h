// Steps shared by the render-target and depth-buffer commands.
#pragma once

#include "core/dx7.h"
#include "core/host.h"

namespace vx {

// The depth buffer attached to `surface` (GetAttachedSurface, slot 12, with
// DDSCAPS_ZBUFFER), with the reference that call added; null when there is
// none.
inline dx::IDirectDrawSurface7* FindDepthBuffer(dx::IDirectDrawSurface7* surface) {
    dx::DDSCAPS2 caps = {dx::DDSCAPS_ZBUFFER, 0, 0, 0};
    dx::IDirectDrawSurface7* depth = nullptr;
    if (surface->GetAttachedSurface(&caps, &depth) < 0) return nullptr;
    return depth;
}

// The surface of cube face `face` of a texture's frame 0; null for a null
// handle, a frame 0 without a record, or a face the record does not hold.
inline dx::IDirectDrawSurface7* CubeFaceSurface(uint32_t texture, uint32_t face) {
    uint32_t record = TextureFrameRecord(texture, 0);
    if (record == 0) return nullptr;
    return reinterpret_cast<dx::IDirectDrawSurface7*>(HostWord(record, frame::kCubeFaces + 4 * face));
}

// Creates a depth buffer from `desc` and attaches it to `surface`; the
// attachment holds the only reference afterwards. 0 done, 7 creation failed,
// 8 attachment failed (the new buffer is released again).
int32_t AttachNewDepthBuffer(dx::IDirectDraw7* directDraw, dx::DDSURFACEDESC2& desc, dx::IDirectDrawSurface7* surface);

}  // namespace vx
