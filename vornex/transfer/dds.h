// Loading DDS files holding DXT1, DXT3 or DXT5 textures.
//
// The file's own surface description decides what DirectDraw creates (size,
// mip count, caps, format), through DirectDraw's method table
// (IDirectDraw7::CreateSurface, slot 6, so the library's CreateSurface
// interceptor sees it like the runtime's own creations). Each level of the
// chain DirectDraw built is then locked (IDirectDrawSurface7::Lock, slot 25)
// and filled with one block read from the file, straight into the locked
// memory.
//
// A file is refused before anything is created when its header asks for more
// level data than the file holds, or names no DXT1/DXT3/DXT5 format with
// DDSD_PIXELFORMAT and DDPF_FOURCC, or is not a texture (DDSCAPS_TEXTURE):
// a damaged file cannot make DirectDraw
// allocate far more than the file could fill. A level is filled only when its
// lock reports the file's format (and, where it reports one, a linear size
// that holds the level's blocks). A header's DDSD_LPSURFACE and lpSurface never reach
// DirectDraw.
//
// Not thread-safe: the reader keeps the last header read in one library-wide
// buffer.
#pragma once

#include "core/export.h"

// Replaces frame 0 of `texture` by the texture read from the DDS file
// `fileName` (a path in the process's ANSI code page). The record's offset 12
// names the new surface, which holds its creation reference; offset 16 is left
// as it was. The replaced surface is released once, unless offset 16 still
// names it: then the record's reference stays with it, so offset 16 never
// names freed memory, and goes only when the owner of offset 16 releases it.
// Returns 0 on success, 1 when refused (handle 0, no frame 0, while detached,
// a null name) or when the file cannot be loaded; then the texture is as it
// was and every surface the reader made has been released.
VX_EXPORT int32_t LoadDDS(uint32_t texture, const char* fileName);
