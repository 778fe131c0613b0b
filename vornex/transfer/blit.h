// Blits between the host runtime's textures and images, onto the device's
// current render target and from a window.
//
// The BltFast and Blt copies call IDirectDrawSurface7::BltFast (slot 7) or Blt
// (slot 5) on the destination; the mip copies first read both mip counts
// (GetSurfaceDesc, slot 22) and walk both chains (GetAttachedSurface, slot
// 12); the copies onto the render target take it from
// IDirect3DDevice7::GetRenderTarget (slot 9) and give its reference back. The
// GDI copies take surface DCs (GetDC, slot 17; ReleaseDC, slot 26) and window
// DCs (transfer/gdi.h) and give every DC back before they return, the
// destination's first. Surfaces reached through handles are borrowed.
//
// Source rectangles are {x, y, x + width, y + height} with 32-bit addition and
// no clipping: DirectDraw sees every coordinate as the caller gave it.
// A handle that is 0, or whose frame resolves to no surface, is refused
// with the export's own code; only DrawImage2 and BackbufferBlitFast use the
// device, and they refuse with DDERR_INVALIDOBJECT while no device is stored.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

// The texture's frame onto the render target at (0, 0), with the source
// colour key (DDBLTFAST_SRCCOLORKEY, no wait); the middle two arguments are
// not used. BltFast's HRESULT; DDERR_INVALIDPARAMS when the frame resolves to
// no surface; when there is no render target, GetRenderTarget's failure
// (DDERR_INVALIDOBJECT when it reported success without one).
VX_EXPORT int32_t DrawImage2(uint32_t texture, uint32_t unused2, uint32_t unused3, uint32_t frame);

// SRCCOPY from the window's client area (window 0: the screen) at (sourceX,
// sourceY) into frame 0 of the image at (x, y). What BitBlt returned; 0 when
// the image has no surface, the window has no DC or the surface gives none.
VX_EXPORT int32_t BitBlitHWND2Image(uint32_t window, uint32_t image, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t sourceX, int32_t sourceY);

// A GDI copy with the raster operation `rop` between two surfaces, each of a
// texture handle or, when its flag is non-zero, an image handle.
// 999: a handle or the raster operation is 0; 2: the source has no surface or
// no DC; 4: the destination has none (the source DC given back); 5: BitBlt
// returned 0; otherwise what BitBlt returned.
VX_EXPORT int32_t BitBlit(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width,
                          int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                          uint32_t rop, uint32_t sourceIsImage, uint32_t destinationIsImage);

// Blt with the caller's rectangles (0: the whole surface; different sizes
// stretch), DDBLT_KEYSRC | DDBLT_ASYNC | DDBLT_ALPHASRC and an effects record
// naming the source as alpha source. 1 when either texture has no surface.
VX_EXPORT int32_t Blit(uint32_t source, uint32_t destination, dx::RECT* sourceRect, dx::RECT* destinationRect,
                       uint32_t sourceFrame, uint32_t destinationFrame);

// BltFast of the source rectangle to (x, y) with the caller's BltFast flags.
// 1 when either texture has no surface.
VX_EXPORT int32_t BlitFast(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width,
                           int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                           uint32_t flags);

// As BlitFast, onto the device's current render target; the eighth argument
// is not used. 10 when the texture has no surface; no render target as for
// DrawImage2.
VX_EXPORT int32_t BackbufferBlitFast(uint32_t source, int32_t sourceX, int32_t sourceY, int32_t width,
                                     int32_t height, int32_t x, int32_t y, uint32_t unused8, uint32_t sourceFrame,
                                     uint32_t flags);

// As BlitFast, from mip level `sourceLevel` of the source to level
// `destinationLevel` of the destination. A level may equal its surface's
// dwMipMapCount (the walk then stops at the smallest level); -1 when one is
// greater. BlitFastMip2 steps down the destination with
// DDSCAPS2_MIPMAPSUBLEVEL added to the walk's caps.
VX_EXPORT int32_t BlitFastMip(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width,
                              int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame,
                              uint32_t sourceLevel, uint32_t destinationLevel, uint32_t flags);
VX_EXPORT int32_t BlitFastMip2(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY,
                               int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame,
                               uint32_t destinationFrame, uint32_t sourceLevel, uint32_t destinationLevel,
                               uint32_t flags);
