// Surface inspection, colour keys, mipmaps and enumeration.
//
// Most commands start from a texture handle and look at the surface of its
// frame 0 (ResolveTextureSurface); they take no reference that outlives the
// call and work whether or not the library is attached. A texture handle of
// 0, a frame 0 without a record and a record that holds no surface are all
// refused the same way: -1 (a negative HRESULT for the colour-key commands),
// with nothing called. GetMipMapAddress alone tells the last case apart: it
// returns the record's surface, 0.
//
// Slots used: IDirectDrawSurface7::GetSurfaceDesc (22), GetAttachedSurface
// (12), GetColorKey (16), SetColorKey (29), Blt (5), Lock (25), Unlock (32),
// Release (2); IDirectDraw7::EnumSurfaces (9). Descriptions are read into a
// description prepared with flags 0 and caps 0, and the result of that read
// is not examined: a failed read leaves zeros, so the masks answer -1 and
// CountMipMaps 0.
//
// Not thread-safe: EnumDD7Surfaces keeps its cursor, count and reported
// depth buffer in process-wide state, and is not re-entrant.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

// The channel masks of frame 0's pixel format: the mask when the format is
// DDPF_RGB (the alpha mask: when it has DDPF_ALPHAPIXELS), else -1. The alpha
// answer is the mask plus 7, in 32-bit unsigned arithmetic (0xFF000000 gives
// 0xFF000007), as callers have always received it.
VX_EXPORT int32_t RedBitMask(uint32_t texture);
VX_EXPORT int32_t GrnBitMask(uint32_t texture);
VX_EXPORT int32_t BluBitMask(uint32_t texture);
VX_EXPORT int32_t AlphaBitMask(uint32_t texture);

// The source-blit colour key of frame 0 into the caller's DDCOLORKEY (low,
// high): GetColorKey's HRESULT, or -1 without a surface.
VX_EXPORT int32_t GetSrcColorKey(uint32_t texture, dx::DDCOLORKEY* key);
// Sets the source-blit (destination-blit) colour key of frame 0 to the single
// colour (red << 16) | (green << 8) | blue, whatever the surface's format;
// the three values are not masked to 8 bits. SetColorKey's HRESULT, or -1
// without a surface (no key is set).
VX_EXPORT int32_t SetSrcColorKey(uint32_t texture, uint32_t red, uint32_t green, uint32_t blue);
VX_EXPORT int32_t SetDestColorKey(uint32_t texture, uint32_t red, uint32_t green, uint32_t blue);

// dwMipMapCount of frame 0's description (0 when it reports none; no chain
// is walked), or -1 without a surface.
VX_EXPORT int32_t CountMipMaps(uint32_t texture);

// Writes five words of the mip level `level` of frame 0 into `block`:
// ddsCaps.dwCaps, ddsCaps.dwCaps2, dwFlags, dwWidth, dwHeight, and returns 0.
// A level of 0 or below describes the top level. -1, with `block` untouched,
// without a surface or when the chain ends before the level.
VX_EXPORT int32_t GetSurfaceCaps(uint32_t texture, int32_t level, uint32_t* block);

// The IDirectDrawSurface7 of mip level `level` of frame 0, without a
// reference of its own for the caller: the top surface for level 0 or below
// and for a texture whose description reports no mip levels; 0 when the chain
// ends before the level and when the record holds no surface; -1 (as an
// address) when frame 0 has no record.
VX_EXPORT dx::IDirectDrawSurface7* GetMipMapAddress(uint32_t texture, int32_t level);

// Scales the whole source onto the whole destination: the destination's Blt
// with no rectangles, DDBLT_WAIT and no effects; Blt's HRESULT.
// DDERR_INVALIDOBJECT without a destination.
VX_EXPORT int32_t GetMipmap(dx::IDirectDrawSurface7* destination, dx::IDirectDrawSurface7* source);

// The surface's width in pixels; -1 for a null surface or a description that
// cannot be read.
VX_EXPORT int32_t GetTexInfo(dx::IDirectDrawSurface7* surface);

// Writes one 36-byte record for every surface that the stored DirectDraw
// object holds, back to back from `block`, and returns how many it wrote.
// There is no bound: the caller provides 36 bytes for every surface that
// exists (the render target, its depth buffer, every mip level, every
// texture). A record is nine words:
//   surface, ddsCaps.dwCaps, ddsCaps.dwCaps2, dwWidth, dwHeight,
//   dwRGBBitCount, lPitch, pixel address, dwFlags
// The pixel address is 0xFFFFFFFF except for the first depth buffer that any
// call in this process meets: that one surface, once, is locked and its pixel
// address reported (still 0xFFFFFFFF if the lock fails). The records hold no
// reference. 0, with nothing written, while no DirectDraw object is stored.
VX_EXPORT int32_t EnumDD7Surfaces(uint32_t* block);

namespace vx {

// The nine words of an enumeration record.
namespace surface_record {
constexpr int kWords = 9;
constexpr int kSurface = 0;
constexpr int kCaps = 1;
constexpr int kCaps2 = 2;
constexpr int kWidth = 3;
constexpr int kHeight = 4;
constexpr int kBitCount = 5;
constexpr int kPitch = 6;
constexpr int kPixels = 7;
constexpr int kFlags = 8;
constexpr uint32_t kNoPixels = 0xFFFFFFFF;
}  // namespace surface_record

// Forgets the reported depth buffer, as at load. Only tests call this: in a
// game the depth buffer is reported once per process.
void ResetSurfaceEnumeration();

}  // namespace vx
