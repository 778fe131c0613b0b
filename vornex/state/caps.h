// Device capability queries.
//
// The Supports* queries and GetDeviceGUID answer from state.deviceDesc, the
// capabilities read once at attachment, and call nothing: before the first
// attachment they see zeros, after detachment the last device's answers.
// GetDevCaps, GetTriCaps and GetLineCaps ask the device afresh
// (IDirect3DDevice7::GetCaps, slot 3); the stencil queries look at the
// current render target (IDirect3DDevice7::GetRenderTarget, slot 9) and its
// depth buffer (IDirectDrawSurface7::GetAttachedSurface, slot 12, and
// GetSurfaceDesc, slot 22). Every reference they take is given back.
#pragma once

#include "core/export.h"

// Cached flag queries: 1 when the device has the capability, 0 when not.
// Only the two bump queries test the attachment: -1 while detached.
VX_EXPORT int32_t SupportsBumpMapping();      // dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP
VX_EXPORT int32_t SupportsLumiBumpMapping();  // dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE
VX_EXPORT int32_t SupportsAllStencilOPs();    // dwStencilCaps holds all eight D3DSTENCILCAPS_*
VX_EXPORT int32_t SupportsRangeFog();         // triangle raster caps & D3DPRASTERCAPS_FOGRANGE
VX_EXPORT int32_t SupportsMipMapLODBias();    // triangle raster caps & D3DPRASTERCAPS_MIPMAPLODBIAS
VX_EXPORT int32_t SupportsCullCCW();          // triangle misc caps & D3DPMISCCAPS_CULLCCW
VX_EXPORT int32_t SupportsAntiAliasing();     // either triangle antialiasing raster cap
VX_EXPORT int32_t SupportsAllZCmpCaps();      // triangle dwZCmpCaps holds all eight D3DPCMPCAPS_*
VX_EXPORT int32_t SupportsAnisotropy();       // triangle raster caps & D3DPRASTERCAPS_ANISOTROPY

namespace vx {

// The device capability record that GetDevCaps fills: 26 little-endian words,
// the D3DDEVICEDESC7's fields in its own order (16-bit fields widened, floats
// as bit patterns), without the primitive caps, the GUID and the reserved
// words; word 22 is the device kind.
namespace devcaps {
constexpr int kWords = 26;
constexpr int kDeviceKind = 22;
// Values of word 22. Another GUID leaves the caller's word as it was.
constexpr uint32_t kHal = 1;
constexpr uint32_t kTnLHal = 2;
constexpr uint32_t kRgb = 3;
}  // namespace devcaps

// A primitive capability record (GetTriCaps, GetLineCaps): the 14 words of a
// D3DPRIMCAPS, word 0 its dwSize (56).
constexpr int kPrimCapsWords = 14;

}  // namespace vx

// Each asks the device with a fresh D3DDEVICEDESC7 and returns GetCaps's
// HRESULT; on failure the caller's record is not written. While detached,
// DDERR_INVALIDOBJECT without a call.
VX_EXPORT int32_t GetDevCaps(uint32_t* record);
VX_EXPORT int32_t GetTriCaps(uint32_t* record);
VX_EXPORT int32_t GetLineCaps(uint32_t* record);

// The name of the cached device GUID: "IID_IDirect3DHALDevice",
// "IID_IDirect3DTnLHalDevice" or "IID_IDirect3DRGBDevice", in static storage
// the caller must neither free nor change; 0 for any other GUID.
VX_EXPORT const char* GetDeviceGUID();

// The stencil bits of the depth buffer attached to the current render target;
// -1 when there is no render target, no depth buffer or no readable
// description (and while detached).
VX_EXPORT int32_t GetStencilBitDepth();

// The stencil bits of the current render target's own pixel format: 0 for a
// colour surface, which holds no stencil; -1 as for GetStencilBitDepth when
// the render target or its description cannot be had.
VX_EXPORT int32_t StencilBufferBitDepth();
