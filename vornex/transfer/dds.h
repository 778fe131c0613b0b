// Loading DDS files holding DXT1, DXT3 or DXT5 textures, cube maps included.
//
// The file's own surface description decides what DirectDraw creates (size,
// mip count, caps, format), through DirectDraw's method table
// (IDirectDraw7::CreateSurface, slot 6, so the library's CreateSurface
// interceptor sees it like the runtime's own creations), as a DDS file means
// it: the DXT FourCC is the format (DDSD_PIXELFORMAT and DDPF_FOURCC, whatever
// other format flags the header has), every file is a texture
// (DDSCAPS_TEXTURE, DDSD_CAPS), a mip count above 1 is a chain of that many
// levels (DDSD_MIPMAPCOUNT, DDSCAPS_MIPMAP, DDSCAPS_COMPLEX) when
// DDSD_MIPMAPCOUNT or DDSCAPS_MIPMAP says the word is a count, a cube map is
// asked for with all six faces, face bits without DDSCAPS2_CUBEMAP are
// dropped; flags that cannot apply to a texture (colour keys, a back-buffer
// count, alpha and Z bit depths, a refresh rate, DDSCAPS_PRIMARYSURFACE) and
// DDSD_LPSURFACE with lpSurface never reach DirectDraw. Each level of each
// chain the file holds is then locked (IDirectDrawSurface7::Lock, slot 25)
// and filled with one block read from the file, straight into the locked
// memory (row of blocks by row of blocks where the lock reports a row pitch
// as its linear size): a 2D texture's chain, or each face of a cube map the
// header names, in the file's order (+X, -X, +Y, -Y, +Z, -Z), each from its
// own place in the file and with its own levels (a face reached by its face
// caps, a level by the mip sub-level caps); the faces the file does not hold
// stay as DirectDraw made them.
//
// A file is refused before anything is created when its header asks for more
// level data than the file holds (every face counted, in arithmetic that
// cannot wrap), names no DXT1/DXT3/DXT5 FourCC, is a volume texture
// (DDSCAPS2_VOLUME or DDSD_DEPTH) or a cube map naming no face: a damaged
// file cannot make DirectDraw allocate far more than the file could fill. A
// level is filled only when its lock reports the file's format (and, where it
// reports one, a linear size of at least one row of the level's blocks).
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
