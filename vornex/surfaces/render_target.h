// Render targets and cube-map targets: render-to-texture on the host
// runtime's device.
//
// CreateRenderTarget, CreateVidmemTexture and CreateBumpTarget replace the
// surface of a texture's frame 0 (the frame record's words at 12 and 16)
// with one they create through IDirectDraw7::CreateSurface (slot 6, so
// through the CreateSurface interceptor), releasing the old surface once; the
// first two then refresh the record's size, pitch, pixel address, bit count
// and masks from a lock of the new surface. SetRenderTarget,
// SetCubemapRenderTarget and RestoreRenderTarget move the device
// (IDirect3DDevice7::SetRenderTarget, slot 8) between such textures, the
// faces of a cube-map texture (frame record words 24 + 4 × face) and the
// back buffer saved at attachment. Every other reference a command takes is
// given back before it returns, on failure paths too. Not thread-safe.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

namespace vx {

// The render target record a caller passes to CreateRenderTarget: three
// words, the texture handle (0 while the record is free), width, height.
namespace rtrecord {
constexpr int kTexture = 0;
constexpr int kWidth = 1;
constexpr int kHeight = 2;
}  // namespace rtrecord

// Results of the device's SetRenderTarget as SetRenderTarget and
// RestoreRenderTarget report them; any other result passes unchanged.
constexpr int32_t kTargetInvalidParams = 1;   // DDERR_INVALIDPARAMS
constexpr int32_t kTargetInvalidSurface = 2;  // DDERR_INVALIDSURFACETYPE
constexpr int32_t kTargetSet = 3;             // D3D_OK

}  // namespace vx

// Turns frame 0 of `texture` into a video-memory render target of the
// record's width and height, in the current render target's pixel format,
// with a depth buffer like that target's (its every field but the size, which
// is the record's: Windows attaches no depth buffer of another size) when it
// has one. 0 done (the record then names the texture); 1 frame 0 has
// no record or no surface; 2 the record is not free; 3 the device gives no
// render target (or none is stored); 4 its caps or format cannot be read;
// 5 the target cannot be created; 6, 7, 8 the depth buffer's description,
// creation or attachment failed; 9 the new surface would not lock, or
// releasing the old surface gave a negative count. The new surface is locked
// before the old one is released, so after any failure frame 0 keeps its old
// surface, its record and the render target record are as they were, and
// every surface made on the way has been released.
VX_EXPORT int32_t CreateRenderTarget(uint32_t texture, uint32_t* record);

// Replaces frame 0's surface with a one-level video-memory texture of the
// given size in its pixel format, holding a copy of the old picture's
// rectangle 0, 0, width, height. 0 done; 4 the old surface's caps or format
// cannot be read (or there is none); the failing CreateSurface result
// (DDERR_INVALIDOBJECT while detached, and for a CreateSurface that reports
// success without handing out a surface, the texture then as it was); 8 the
// copy failed; 9 as for CreateRenderTarget.
VX_EXPORT int32_t CreateVidmemTexture(uint32_t texture, uint32_t width, uint32_t height);

// Replaces frame 0's surface with an empty 16-bit du/dv bump surface of the
// same size. 1 done, and also when frame 0 has no record or no surface; the
// failing CreateSurface result (DDERR_INVALIDOBJECT while detached, and for a
// CreateSurface that reports success without handing out a surface, the
// texture then as it was). The record's size and format fields are left as
// they were.
VX_EXPORT int32_t CreateBumpTarget(uint32_t texture);

// Makes frame 0's surface the device's render target: 0 when there is none
// (no device call), else kTargetInvalidParams, kTargetInvalidSurface,
// kTargetSet or the device's other result; DDERR_INVALIDOBJECT while
// detached.
VX_EXPORT int32_t SetRenderTarget(uint32_t texture);
// Makes the back buffer saved at attachment the device's render target
// again: kTargetInvalidParams, kTargetInvalidSurface, kTargetSet or the
// device's other result, as SetRenderTarget; DDERR_INVALIDOBJECT while
// detached.
VX_EXPORT int32_t RestoreRenderTarget();

// Makes face `face` (0 to 5, in the runtime's order) of a cube-map texture
// the device's render target and returns the device's result unchanged.
// DDERR_INVALIDPARAMS without a device call for a face outside 0 to 5 or
// a texture without that face; DDERR_INVALIDOBJECT while detached.
VX_EXPORT int32_t SetCubemapRenderTarget(uint32_t texture, uint32_t face);

// The device's current render target, without a reference for the caller;
// 0 when the device gives none or while detached.
VX_EXPORT dx::IDirectDrawSurface7* GetRenderTarget();

// Whether DirectDraw creates a 16 × 16 texture the device can render into:
// 1 yes, 0 no, -1 while detached.
VX_EXPORT int32_t SupportsRenderTexture();
