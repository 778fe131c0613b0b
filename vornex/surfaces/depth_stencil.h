// Depth and stencil buffers for render targets and cube faces.
//
// Each command creates its buffers through IDirectDraw7::CreateSurface
// (slot 6, so through the CreateSurface interceptor) and attaches them with
// IDirectDrawSurface7::AddAttachedSurface (slot 3); the attachment holds the
// only reference to a buffer afterwards, and the library keeps no list of
// them. Every other reference a command takes is given back before it
// returns. Not thread-safe.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

// Attaches to frame 0's surface a depth buffer with the texture's width and
// height and every other field of the back buffer's depth buffer (the back
// buffer saved at attachment). 0 for handle 0, or a frame 0 without a record
// or surface; 1 done, or the back buffer has no depth buffer (nothing made);
// 6 the back buffer's depth buffer cannot be read (or, detached, there is no
// back buffer); 7 creating, 8 attaching the new buffer failed.
VX_EXPORT int32_t AddZBuffer(uint32_t texture);

// The same for each of the six faces of a cube-map texture, all with face
// 0's size; each face in turn becomes the device's render target, and the
// back buffer is the render target again at the end. 0 for handle 0 or a
// frame 0 without a record (the record's own surface word is not needed:
// only its faces are); 1, 6, 7 and 8 as for AddZBuffer; a face the record
// does not hold counts as a failed attachment (8, before its buffer is
// made). After 7 or 8 the faces handled before keep their buffers and, as
// after success, the back buffer is the render target again (a missing face
// 0 is refused before anything is made or set).
VX_EXPORT int32_t AddCubemapZBuffers(uint32_t texture);

// Attaches to the device's current render target a depth/stencil buffer of
// its size in the first format Direct3D enumerates with exactly
// DDPF_ZBUFFER | DDPF_STENCILBUFFER and 32 bits in all, which must have at
// least 8 stencil bits; when none is enumerated, the buffer is asked for in
// the wanted format itself. Returns the result of setting the render target
// again afterwards; E_FAIL when EnumZBufferFormats returns 1, the format
// taken has fewer than 8 stencil bits, creating or attaching fails, the
// device gives no render target, or while detached.
VX_EXPORT int32_t CreateStencilBuffer();

namespace vx {

// The depth/stencil format choice's callback for EnumZBufferFormats:
// `context` is the wanted DDPIXELFORMAT. The first format whose flags and
// non-zero total depth equal the wanted ones is copied over it and ends the
// enumeration (0); any other asks for the next (1). Null pointers end it.
dx::HRESULT VX_STDCALL ChooseDepthStencilFormat(dx::DDPIXELFORMAT* format, void* context);

}  // namespace vx
