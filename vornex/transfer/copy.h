// Clipped surface copies between frame 0 of host textures and raw surfaces,
// and the colour fill of a texture.
//
// A copy reads both descriptions (IDirectDrawSurface7::GetSurfaceDesc, slot
// 22, source first), clips the rectangle against the smaller of the two
// sizes and copies with BltFast (slot 7) or Blt (slot 5) on the destination.
// When the destination is mip-mapped (dwMipMapCount > 0) every smaller level
// (GetAttachedSurface, slot 12, with DDSCAPS_MIPMAP) receives the same source
// rectangle scaled by DirectDraw into the destination rectangle halved, level
// by level. Each level reference is given back; raw surfaces and the
// surfaces of host handles are borrowed. The copies never lock a surface and
// do not use the device, so they work attached or not.
//
// Clipping: a negative source x or y is added to the width or height and
// becomes 0; then a width or height reaching past the clip size from the
// destination origin is cut to end there. The destination origin itself is
// never moved, and the source's far edges are not clipped against the
// source: DirectDraw refuses such a rectangle with its own code.
//
// Results: 1 no source surface, 2 no destination surface (the source is
// tested first); for a single destination the HRESULT of its one blit;
// for a mip-mapped one 0 once every level is written or the chain ends, or
// the first failing blit's or step's HRESULT (the levels already written keep
// their pixels). A destination whose dwMipMapCount is 1 has no smaller level
// to step to and gives DDERR_NOTFOUND after its top level is written.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

// Frame 0 of the source texture into frame 0 of the destination texture:
// BltFast with DDBLTFAST_WAIT onto a single destination, Blt with DDBLT_WAIT
// and no effects on every level of a mip-mapped one.
VX_EXPORT int32_t CopySurface(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y,
                              uint32_t source, uint32_t destination);
// As CopySurface, from a raw surface of the caller's.
VX_EXPORT int32_t CopySurfaceDXtoZiv(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                                     int32_t y, dx::IDirectDrawSurface7* source, uint32_t destination);
// As CopySurface, into a raw surface of the caller's.
VX_EXPORT int32_t CopySurfaceZivtoDX(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                                     int32_t y, uint32_t source, dx::IDirectDrawSurface7* destination);
// As CopySurface, every blit a Blt with DDBLT_DDFX | DDBLT_WAIT and an effects
// record holding `effects` (DDBLTFX_* bits) as dwDDFX and `rop` as dwROP.
VX_EXPORT int32_t CopySurfaceFX(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x,
                                int32_t y, uint32_t source, uint32_t destination, uint32_t effects, uint32_t rop);

// Fills the whole top level of frame 0 with `fill`, a raw pixel value in the
// texture's own format (Blt with DDBLT_COLORFILL | DDBLT_WAIT). Blt's
// HRESULT; 1 when frame 0 has no surface.
VX_EXPORT int32_t ClearTexture(uint32_t texture, uint32_t fill);
