// DXTC block-compressed textures: which compressed formats the device can
// use, and conversion of a host texture into one of them.
//
// The census asks the device (IDirect3DDevice7::EnumTextureFormats, slot 4)
// afresh on every call. ConvertToDXTC creates the compressed copy through
// DirectDraw's method table (IDirectDraw7::CreateSurface, slot 6, so the
// library's CreateSurface interceptor sees it like the runtime's own
// creations), lets DirectDraw compress the pixels with BltFast level by level
// and installs the copy in frame 0's record.
#pragma once

#include "core/export.h"

// The compressed formats the device enumerates: bit k set for "DXT<k+1>",
// k = 0 to 4 (DXT1 = 1, DXT3 = 4, DXT5 = 16); 0 when the enumeration fails
// or while detached.
VX_EXPORT int32_t EnumDXTC();

// 1 when the device enumerates that format, else 0 (also on a failed
// enumeration and while detached).
VX_EXPORT int32_t SupportsDXT1();
VX_EXPORT int32_t SupportsDXT3();
VX_EXPORT int32_t SupportsDXT5();

// Replaces frame 0 of `texture` by a "DXT<compression>" copy of itself, mip
// levels included (DirectDraw compresses while copying), and releases the
// replaced surface once: the record's offsets 12 and 16 both name the copy.
// Returns
//   1      compression outside 1 to 5, handle 0, no frame 0 or a frame
//          without a surface, a texture that is compressed already;
//   < 0    the HRESULT of the failed platform call (DDERR_INVALIDOBJECT
//          while detached, and for a CreateSurface that reports success
//          without handing out a surface); the texture is as it was, except
//          after a failed Lock of the installed copy (the copy stays
//          installed and the replaced surface is released);
//   >= 0   on success, what the final Release of the replaced surface
//          returned: 0 when the record held its only reference, else the
//          references other holders keep (so 1 does not tell success from a
//          refusal).
VX_EXPORT int32_t ConvertToDXTC(uint32_t texture, int32_t compression);
