// DirectX 7 as vornex sees it: the structures and method tables of the
// interfaces the library calls, in their public binary layouts.
//
// The library never links against DirectX. Every object it touches was handed
// over by the host runtime (or returned by such an object), and every call goes
// through the object's method table, so these declarations describe the
// binary contract only: a struct whose first word points to a table of stdcall
// function pointers in the documented method order (QueryInterface is slot 0).
//
// Each interface has
//   - its method table `I...Vtbl`, one member per slot, slot number in the
//     comment; the slots that vornex patches are checked by static_assert;
//   - the object struct, whose only data is `lpVtbl`, with one inline member
//     per method the library uses. The member is nothing but the call through
//     the table, so `device->SetRenderState(s, v)` reaches whatever the slot
//     holds at that moment (an interceptor while attached).
//
// The same declarations serve the Windows build (real DirectX objects) and the
// native 32-bit build, where the recording double fills the tables.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(__i386__) && !defined(_M_IX86)
#error "vornex is 32-bit x86 only: the host runtime passes addresses as 32-bit values"
#endif

// On 32-bit x86 the callee removes stdcall arguments from the stack. A function placed in a slot
// must therefore take exactly the same argument words as the slot's type, or the caller's stack
// pointer is off after the return. The object travels as an ordinary first stack argument, not in
// ecx as a C++ member call might pass it.
#define VX_STDCALL __attribute__((stdcall))

namespace dx {

using DWORD = uint32_t;
using WORD = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using HRESULT = int32_t;
using BOOL = int32_t;
using D3DVALUE = float;
using D3DCOLOR = uint32_t;
using HDC = void*;
using HANDLE = void*;

// 4 + 2 + 2 + 8 bytes leave no padding, and SameGuid relies on that when it compares raw memory.
// The first three fields are little-endian integers and Data4 is a plain byte string, so the
// printed form and the memory order differ in the first half.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// right and bottom are exclusive: {0, 0, 64, 32} covers 64 by 32 pixels, and its last pixel is
// (63, 31).
struct RECT {
    LONG left, top, right, bottom;
};

// ---------------------------------------------------------------- results

constexpr HRESULT DD_OK = 0;
// Same value as DD_OK, so code may test results of either API against either name.
constexpr HRESULT D3D_OK = 0;
// The literal has its top bit set and does not fit a signed 32-bit integer, hence the unsigned
// suffix and the cast. The result is negative, which is what makes `hr < 0` a valid failure test
// for this code and the ones below.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// An alias, not a code of its own: a switch cannot have both this and E_INVALIDARG as case labels.
// The same holds for DDERR_GENERIC and E_FAIL.
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
// The DirectDraw codes share the high word 0x8876 (failure bit plus facility 0x876), and the low
// word holds the error number: 0x00FF is 255 here, 0x0082 is 130 in the next one.
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
constexpr HRESULT DDERR_INVALIDOBJECT = static_cast<HRESULT>(0x88760082u);
constexpr HRESULT DDERR_CANTCREATEDC = static_cast<HRESULT>(0x88760249u);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);

// ---------------------------------------------------------------- DirectDraw structures

struct DDCOLORKEY {
    // The two values bound a range of keyed pixels, both ends included; a single-colour key has
    // them equal. They are raw pixel values in the surface's own format, so on a 5-6-5 surface
    // pure red is 0xF800, not 0x00FF0000.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

// Each word has its own set of flags, and the same number means different things in different
// words: 0x00001000 is DDSCAPS_TEXTURE in dwCaps but DDSCAPS2_CUBEMAP_POSITIVEY in dwCaps2. The
// prefix of a constant tells which word it belongs to.
struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// dwSize must hold 32 before the structure is handed to DirectDraw. dwFlags then decides which
// member of each union below is meaningful, so read the flags before any of the masks.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
        DWORD dwLuminanceBitCount;
        DWORD dwBumpBitCount;
    };
    // For a depth format the four words after the FourCC read as total depth, stencil depth, Z
    // mask and stencil mask. The stencil depth therefore lies where an RGB format keeps its red
    // mask, and code that takes masks without checking dwFlags misreads it.
    union {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
        DWORD dwStencilBitDepth;
        DWORD dwLuminanceBitMask;
        DWORD dwBumpDuBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
        DWORD dwZBitMask;
        DWORD dwBumpDvBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
        DWORD dwStencilBitMask;
        DWORD dwBumpLuminanceBitMask;
    };
    // With DDPF_RGB this mask counts only if DDPF_ALPHAPIXELS is set as well; without that flag
    // the format has no alpha channel, whatever is stored here.
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
        DWORD dwLuminanceAlphaBitMask;
        DWORD dwRGBZBitMask;
        DWORD dwYUVZBitMask;
    };
};

// The caller sets dwSize to 124 before every call that reads or fills the structure, because
// DirectDraw uses it to tell this layout from the older ones. A field counts only when its DDSD_
// bit is set in dwFlags; zeroing the whole structure first keeps the rest defined.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    // Height comes before width. A positional initialiser written in the usual width, height order
    // compiles and yields a transposed surface.
    DWORD dwHeight;
    DWORD dwWidth;
    // For uncompressed surfaces this is the distance in bytes from one row to the next, which may
    // exceed width times pixel size. Block-compressed surfaces use the whole size in bytes
    // instead: a 256 by 256 DXT1 level has 64 * 64 blocks of 8 bytes, or 32768. DDSD_PITCH and
    // DDSD_LINEARSIZE tell the two apart.
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    // Back buffers belong to a flipping chain (DDSD_BACKBUFFERCOUNT), depth to a volume
    // (DDSD_DEPTH). The two bits describe the same word, so they must not be set together.
    union {
        DWORD dwBackBufferCount;
        DWORD dwDepth;
    };
    union {
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
        DWORD dwSrcVBHandle;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Filled by Lock and valid only until the matching Unlock. Nine 4-byte words precede it, which
    // puts it at offset 36; as a 4-byte pointer it leaves the next field at 40.
    void* lpSurface;
    // The colour key takes 8 bytes and the face colour 4, so dwEmptyFaceColor overlays only
    // dwColorSpaceLowValue and the union stays 8 bytes long.
    union {
        DDCOLORKEY ddckCKDestOverlay;
        DWORD dwEmptyFaceColor;
    };
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    // dwFVF overlays the pixel format's dwSize, its first word. Only one of the two can be filled
    // in; the union keeps the 32 bytes of the pixel format, which places ddsCaps at 72 + 32 = 104.
    union {
        DDPIXELFORMAT ddpfPixelFormat;
        DWORD dwFVF;
    };
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// DDBLTFX below holds pointers to surfaces, so the name has to exist before the interface is
// defined. The second declaration further down is legal C++ and changes nothing.
struct IDirectDrawSurface7;

// Blt's optional parameter block. dwSize must be 100, and the flags passed to Blt decide which of
// the other fields are looked at.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    // A number and an interface pointer can share this word without changing the layout because
    // both are 4 bytes on 32-bit x86. The other pointer unions in this structure depend on the
    // same fact.
    union {
        DWORD dwZDestConst;
        IDirectDrawSurface7* lpDDSZBufferDest;
    };
    DWORD dwZSrcConstBitDepth;
    union {
        DWORD dwZSrcConst;
        IDirectDrawSurface7* lpDDSZBufferSrc;
    };
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    union {
        DWORD dwAlphaDestConst;
        IDirectDrawSurface7* lpDDSAlphaDest;
    };
    DWORD dwAlphaSrcConstBitDepth;
    union {
        DWORD dwAlphaSrcConst;
        IDirectDrawSurface7* lpDDSAlphaSrc;
    };
    // With DDBLT_COLORFILL the fill value is written as it stands, so it must already be in the
    // destination's pixel format: opaque red is 0xFFFF0000 on an 8-8-8-8 ARGB surface but 0xF800
    // on a 5-6-5 one. This differs from the colour given to the device's Clear, which is ARGB for
    // any target.
    union {
        DWORD dwFillColor;
        DWORD dwFillDepth;
        DWORD dwFillPixel;
        IDirectDrawSurface7* lpDDSPattern;
    };
    // Keys carried by the call itself. DDBLT_KEYSRC and DDBLT_KEYDEST do not read them; they use
    // the keys stored on the surfaces by SetColorKey.
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

// ---------------------------------------------------------------- Direct3D structures

struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// Unlike the DirectDraw structures it has no leading dwSize or dwFlags: the first word is already
// a capability mask and the caller has nothing to set up. GetCaps writes all 236 bytes, so the
// buffer must be the full structure.
struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    // This word and the next hold DDBD_ bit flags for the supported depths, not a number of bits;
    // test them with a mask.
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft;
    D3DVALUE dvGuardBandTop;
    D3DVALUE dvGuardBandRight;
    D3DVALUE dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    // Two 16-bit fields fill one word at offset 184, so dwMaxActiveLights follows at 188 without
    // padding. Widening either one would shift everything after it, including deviceGUID.
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    D3DVALUE dvMaxVertexW;
    // Tells what kind of device this is; compare it through SameGuid with the
    // IID_IDirect3D...Device constants below.
    GUID deviceGUID;
    WORD wMaxUserClipPlanes;
    WORD wMaxVertexBlendMatrices;
    DWORD dwVertexProcessingCaps;
    DWORD dwReserved1, dwReserved2, dwReserved3, dwReserved4;
};

// dwSize must be 16. There is no stride field, because dwFVF implies it: D3DFVF_XYZ |
// D3DFVF_DIFFUSE is 0x042 and gives 12 + 4 = 16 bytes a vertex, while XYZRHW with diffuse gives 16
// + 4 = 20.
struct D3DVERTEXBUFFERDESC {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwFVF;
    DWORD dwNumVertices;
};

// Stored row by row for row vectors on the left, so a translation sits in _41, _42 and _43. A
// matrix from a column-vector library has to be transposed first.
struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};

// Same bytes as RECT under other member names, and a separate type, so one cannot be passed for
// the other without a conversion. x2 and y2 are exclusive too.
struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// These checks tie the declarations to the binary contract at compile time. A wrong size here
// would not show up as an error at the call: DirectX would read or write past the end of the
// caller's structure.
static_assert(sizeof(GUID) == 16, "GUID");
static_assert(sizeof(RECT) == 16, "RECT");
static_assert(sizeof(DDCOLORKEY) == 8, "DDCOLORKEY");
static_assert(sizeof(DDSCAPS2) == 16, "DDSCAPS2");
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT");
static_assert(sizeof(DDSURFACEDESC2) == 124, "DDSURFACEDESC2");
// An offset check finds what a size check misses: two fields swapped, or a gap in one place made
// up for in another. The ones chosen here lie behind unions or pointers, where a slip is easiest.
static_assert(offsetof(DDSURFACEDESC2, lpSurface) == 36, "DDSURFACEDESC2::lpSurface");
static_assert(offsetof(DDSURFACEDESC2, ddpfPixelFormat) == 72, "DDSURFACEDESC2::ddpfPixelFormat");
static_assert(offsetof(DDSURFACEDESC2, ddsCaps) == 104, "DDSURFACEDESC2::ddsCaps");
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX");
static_assert(offsetof(DDBLTFX, dwFillColor) == 80, "DDBLTFX::dwFillColor");
static_assert(sizeof(D3DPRIMCAPS) == 56, "D3DPRIMCAPS");
static_assert(sizeof(D3DDEVICEDESC7) == 236, "D3DDEVICEDESC7");
// 4 + 56 + 56 bytes of capability words come first, then fourteen 4-byte fields: 116 + 56 = 172.
static_assert(offsetof(D3DDEVICEDESC7, dwStencilCaps) == 172, "D3DDEVICEDESC7::dwStencilCaps");
static_assert(offsetof(D3DDEVICEDESC7, deviceGUID) == 196, "D3DDEVICEDESC7::deviceGUID");
static_assert(sizeof(D3DVERTEXBUFFERDESC) == 16, "D3DVERTEXBUFFERDESC");
static_assert(sizeof(D3DMATRIX) == 64, "D3DMATRIX");
static_assert(sizeof(D3DRECT) == 16, "D3DRECT");

// ---------------------------------------------------------------- flags and numbers

// DDSURFACEDESC2::dwFlags
constexpr DWORD DDSD_CAPS = 0x00000001;
// One bit for each field of the surface description. A plain off-screen request with size, caps
// and pixel format sets 0x1 | 0x2 | 0x4 | 0x1000 = 0x1007; a field filled in without its bit is
// ignored.
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
// The structure above has no field of its own for this bit. In a DDSURFACEDESC2 the depth of a
// Z-buffer is given by ddpfPixelFormat, under DDSD_PIXELFORMAT.
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr DWORD DDSD_ALPHABITDEPTH = 0x00000080;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTOVERLAY = 0x00002000;
constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
constexpr DWORD DDSD_CKSRCOVERLAY = 0x00008000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;
constexpr DWORD DDSD_LINEARSIZE = 0x00080000;
constexpr DWORD DDSD_TEXTURESTAGE = 0x00100000;
constexpr DWORD DDSD_DEPTH = 0x00800000;

// DDSCAPS2::dwCaps
constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
// Marks the root of a group of surfaces created in one call, such as a flipping chain or a
// mipmapped texture. A mip chain asks for TEXTURE | COMPLEX | MIPMAP, which is 0x00401008.
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
// Refines DDSCAPS_VIDEOMEMORY rather than replacing it: a surface in the card's own memory carries
// both bits, so a test for video memory should look at the general one.
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
// DDSCAPS2::dwCaps2
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
// This bit says that the surface is part of a cube; the face bits that follow say which side. A
// request for a complete cube map needs both: 0x200 | 0xFC00 = 0xFE00.
constexpr DWORD DDSCAPS2_CUBEMAP = 0x00000200;
constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEX = 0x00000400;
constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEX = 0x00000800;
constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEY = 0x00001000;
constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEY = 0x00002000;
constexpr DWORD DDSCAPS2_CUBEMAP_POSITIVEZ = 0x00004000;
constexpr DWORD DDSCAPS2_CUBEMAP_NEGATIVEZ = 0x00008000;
// The six face bits together, 0x0400 to 0x8000. DDSCAPS2_CUBEMAP is not included. A test with `&`
// against this mask is true for a single face, so compare the masked value with the mask to ask
// for all six.
constexpr DWORD DDSCAPS2_CUBEMAP_ALLFACES = 0x0000FC00;
// Set on the smaller levels of a mip chain and not on its top level, which is how code walking
// over surfaces can tell a texture from its sublevels.
constexpr DWORD DDSCAPS2_MIPMAPSUBLEVEL = 0x00010000;
constexpr DWORD DDSCAPS2_VOLUME = 0x00200000;

// DDPIXELFORMAT::dwFlags
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
// With this flag dwFourCC names the format, and the RGB masks say nothing.
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
// Goes together with DDPF_ZBUFFER: a combined depth-stencil format has 0x400 | 0x4000 = 0x4400. An
// equality test against DDPF_ZBUFFER alone would miss it.
constexpr DWORD DDPF_STENCILBUFFER = 0x00004000;
constexpr DWORD DDPF_LUMINANCE = 0x00020000;
// Added to DDPF_BUMPDUDV when the bump map carries luminance as well, giving 0x000C0000; that
// third channel is then described by dwBumpLuminanceBitMask.
constexpr DWORD DDPF_BUMPLUMINANCE = 0x00040000;
constexpr DWORD DDPF_BUMPDUDV = 0x00080000;

// Puts the first character in the lowest byte, so the code reads in order in memory: 'D', 'X',
// 'T', '1' becomes 0x31545844. Being constexpr, it can be used in case labels.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    // Each character goes through uint8_t first because char may be signed: 0x80 or above would
    // otherwise widen to 0xFFFFFFxx and overwrite the other three bytes. Widening to DWORD before
    // the shift keeps `<< 24` out of signed overflow.
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// Lock flags
constexpr DWORD DDLOCK_WAIT = 0x00000001;
// READONLY and WRITEONLY are promises by the caller. After a write-only lock the old contents must
// not be relied on through the pointer, and data written under a read-only lock may be lost.
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;

// Colour key selectors (GetColorKey / SetColorKey)
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x00000004;
// Selects which stored key to get or set. It is not the flag that makes a blit use the key: that
// is DDBLT_KEYSRC for Blt and DDBLTFAST_SRCCOLORKEY for BltFast, and the three numbers differ.
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDCKEY_SRCOVERLAY = 0x00000010;

// Blt / BltFast flags
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDFX = 0x00000800;
constexpr DWORD DDBLT_KEYDEST = 0x00002000;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
// Blt and BltFast have separate flag sets. Waiting is 0x01000000 here and 0x10 for BltFast, and
// passing one method the other's flag asks for something else.
constexpr DWORD DDBLT_WAIT = 0x01000000;
// Zero, so it cannot be tested with `&`; it stands for the absence of both key flags.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

// EnumSurfaces flags
constexpr DWORD DDENUMSURFACES_ALL = 0x00000001;
// ALL, MATCH and NOMATCH are alternatives and are combined with a second choice such as DOESEXIST:
// every existing surface is 0x01 | 0x10 = 0x11. MATCH and NOMATCH compare against the description
// passed in, which ALL does not need.
constexpr DWORD DDENUMSURFACES_MATCH = 0x00000002;
constexpr DWORD DDENUMSURFACES_NOMATCH = 0x00000004;
constexpr DWORD DDENUMSURFACES_DOESEXIST = 0x00000010;

// Enumeration callback results
constexpr HRESULT DDENUMRET_CANCEL = 0;
// Callback results run against the usual reading of an HRESULT: 1 means go on and 0 means stop. A
// callback that returns DD_OK out of habit ends the enumeration after its first item.
constexpr HRESULT DDENUMRET_OK = 1;
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// Render states (D3DRENDERSTATETYPE)
constexpr DWORD D3DRENDERSTATE_ZENABLE = 7;
// Render states are indices, not bits, and cannot be combined; each takes a call of its own.
constexpr DWORD D3DRENDERSTATE_FILLMODE = 8;
constexpr DWORD D3DRENDERSTATE_SHADEMODE = 9;
constexpr DWORD D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr DWORD D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr DWORD D3DRENDERSTATE_SRCBLEND = 19;
constexpr DWORD D3DRENDERSTATE_DESTBLEND = 20;
constexpr DWORD D3DRENDERSTATE_CULLMODE = 22;
constexpr DWORD D3DRENDERSTATE_ZFUNC = 23;
constexpr DWORD D3DRENDERSTATE_ALPHAREF = 24;
constexpr DWORD D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr DWORD D3DRENDERSTATE_DITHERENABLE = 26;
constexpr DWORD D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr DWORD D3DRENDERSTATE_FOGENABLE = 28;
constexpr DWORD D3DRENDERSTATE_FOGCOLOR = 34;
constexpr DWORD D3DRENDERSTATE_FOGTABLEMODE = 35;
// The value argument is a DWORD, but the fog start, end and density are floats and must be passed
// as bit patterns: 1.0f goes in as 0x3F800000. A numeric conversion would pass 1, which as a float
// is almost zero.
constexpr DWORD D3DRENDERSTATE_FOGSTART = 36;
constexpr DWORD D3DRENDERSTATE_FOGEND = 37;
constexpr DWORD D3DRENDERSTATE_FOGDENSITY = 38;
// Range-based fog is worked out per vertex, so it has an effect with D3DRENDERSTATE_FOGVERTEXMODE
// and not with the table mode.
constexpr DWORD D3DRENDERSTATE_RANGEFOGENABLE = 48;
constexpr DWORD D3DRENDERSTATE_STENCILENABLE = 52;
constexpr DWORD D3DRENDERSTATE_STENCILFAIL = 53;
constexpr DWORD D3DRENDERSTATE_STENCILZFAIL = 54;
constexpr DWORD D3DRENDERSTATE_STENCILPASS = 55;
constexpr DWORD D3DRENDERSTATE_STENCILFUNC = 56;
constexpr DWORD D3DRENDERSTATE_STENCILREF = 57;
// This mask is applied to both the reference and the stored value before they are compared; the
// next state limits which bits a stencil operation may change. Setting one leaves the other as it
// was.
constexpr DWORD D3DRENDERSTATE_STENCILMASK = 58;
constexpr DWORD D3DRENDERSTATE_STENCILWRITEMASK = 59;
constexpr DWORD D3DRENDERSTATE_TEXTUREFACTOR = 60;
constexpr DWORD D3DRENDERSTATE_LIGHTING = 137;
constexpr DWORD D3DRENDERSTATE_FOGVERTEXMODE = 140;

// Texture stage states (D3DTEXTURESTAGESTATETYPE)
constexpr DWORD D3DTSS_COLOROP = 1;
constexpr DWORD D3DTSS_COLORARG1 = 2;
constexpr DWORD D3DTSS_COLORARG2 = 3;
constexpr DWORD D3DTSS_ALPHAOP = 4;
constexpr DWORD D3DTSS_ALPHAARG1 = 5;
constexpr DWORD D3DTSS_ALPHAARG2 = 6;
// The four matrix entries, like the mip bias and the luminance scale and offset below, are floats
// handed over as their 32-bit patterns.
constexpr DWORD D3DTSS_BUMPENVMAT00 = 7;
constexpr DWORD D3DTSS_BUMPENVMAT01 = 8;
constexpr DWORD D3DTSS_BUMPENVMAT10 = 9;
constexpr DWORD D3DTSS_BUMPENVMAT11 = 10;
constexpr DWORD D3DTSS_TEXCOORDINDEX = 11;
// Sets the U and V addressing together. Code that saves and restores the addressing should work
// with ADDRESSU and ADDRESSV, since the two may have been set apart.
constexpr DWORD D3DTSS_ADDRESS = 12;
constexpr DWORD D3DTSS_ADDRESSU = 13;
constexpr DWORD D3DTSS_ADDRESSV = 14;
constexpr DWORD D3DTSS_MAGFILTER = 16;
constexpr DWORD D3DTSS_MINFILTER = 17;
// The three filter states do not share one numbering. For the mip filter 1 is none, 2 is point and
// 3 is linear, so the value 2 means linear for MINFILTER but point here.
constexpr DWORD D3DTSS_MIPFILTER = 18;
constexpr DWORD D3DTSS_MIPMAPLODBIAS = 19;
constexpr DWORD D3DTSS_MAXANISOTROPY = 21;
constexpr DWORD D3DTSS_BUMPENVLSCALE = 22;
constexpr DWORD D3DTSS_BUMPENVLOFFSET = 23;
constexpr DWORD D3DTSS_TEXTURETRANSFORMFLAGS = 24;

// Texture operations, arguments, filters
constexpr DWORD D3DTOP_DISABLE = 1;
// D3DTOP_DISABLE, one line up, as the COLOROP of a stage ends the cascade there: later stages have
// no effect whatever they are set to.
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_MODULATE = 4;
// The texture of a stage with this operation is not blended in; it shifts the texture coordinates
// of the next stage, so the environment map has to sit in stage n + 1.
constexpr DWORD D3DTOP_BUMPENVMAP = 22;
constexpr DWORD D3DTOP_BUMPENVMAPLUMINANCE = 23;
constexpr DWORD D3DTA_DIFFUSE = 0;
// CURRENT is the result of the previous stage. In stage 0, which has none, it gives the diffuse
// colour.
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTFN_POINT = 1;
constexpr DWORD D3DTFN_LINEAR = 2;
// The D3DTFN_ values belong to MINFILTER. Point and linear have the same numbers for MAGFILTER,
// but anisotropic does not: it is 5 there, and 3 selects another filter.
constexpr DWORD D3DTFN_ANISOTROPIC = 3;
constexpr DWORD D3DTADDRESS_CLAMP = 3;

// Transform states
constexpr DWORD D3DTRANSFORMSTATE_WORLD = 1;
// The stages apply in the order world, view, projection. These are the Direct3D 7 numbers; later
// versions of the API moved the world matrix to 256.
constexpr DWORD D3DTRANSFORMSTATE_VIEW = 2;
constexpr DWORD D3DTRANSFORMSTATE_PROJECTION = 3;

// Clear flags
constexpr DWORD D3DCLEAR_TARGET = 0x1;
// Clearing depth needs a depth buffer attached to the render target, and the stencil flag below
// needs one with stencil bits; otherwise the call fails. All three parts together are 0x7.
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// Primitive types and vertex formats
constexpr DWORD D3DPT_POINTLIST = 1;
constexpr DWORD D3DPT_LINELIST = 2;
constexpr DWORD D3DPT_TRIANGLELIST = 4;
// Direct3D 7 draw calls count vertices, not primitives: two triangles take a count of 6 as a list
// but 4 as a strip.
constexpr DWORD D3DPT_TRIANGLESTRIP = 5;
constexpr DWORD D3DFVF_XYZ = 0x002;
// XYZ and XYZRHW are alternatives for the position, not flags to add up. Vertices with RHW are
// already in screen space and pass by the transform and lighting steps.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
// Same number as DDSCAPS_SYSTEMMEMORY, but it goes into the dwCaps of a vertex buffer description.
constexpr DWORD D3DVBCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD D3DVBCAPS_WRITEONLY = 0x00010000;
// ProcessVertices requires this operation; clipping is an addition to it, giving 0x1 | 0x4 = 0x5.
constexpr DWORD D3DVOP_TRANSFORM = 0x1;
constexpr DWORD D3DVOP_CLIP = 0x4;

// Device capability bits
constexpr DWORD D3DTEXOPCAPS_BUMPENVMAP = 0x00200000;
// The capability bit of a texture operation is 1 << (op - 1): D3DTOP_BUMPENVMAPLUMINANCE is 23,
// and 1 << 22 is 0x00400000. The bit lives in dwTextureOpCaps and covers the device as a whole,
// not a particular stage or combination of stages.
constexpr DWORD D3DTEXOPCAPS_BUMPENVMAPLUMINANCE = 0x00400000;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x00000040;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT = 0x00000400;
constexpr DWORD D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT = 0x00000800;
// The raster bits are found in dwRasterCaps of the line or triangle capabilities, not in
// dwDevCaps.
constexpr DWORD D3DPRASTERCAPS_MIPMAPLODBIAS = 0x00002000;
constexpr DWORD D3DPRASTERCAPS_FOGRANGE = 0x00010000;
// Says only that anisotropic filtering exists; the highest degree that D3DTSS_MAXANISOTROPY may
// ask for is in dwMaxAnisotropy.
constexpr DWORD D3DPRASTERCAPS_ANISOTROPY = 0x00020000;
// Stencil operations follow the same rule as texture operations, 1 << (op - 1): KEEP is operation
// 1 and gives 0x01, DECR is operation 8 and gives 0x80. They are reported in dwStencilCaps.
constexpr DWORD D3DSTENCILCAPS_KEEP = 0x00000001;
constexpr DWORD D3DSTENCILCAPS_ZERO = 0x00000002;
constexpr DWORD D3DSTENCILCAPS_REPLACE = 0x00000004;
constexpr DWORD D3DSTENCILCAPS_INCRSAT = 0x00000008;
constexpr DWORD D3DSTENCILCAPS_DECRSAT = 0x00000010;
constexpr DWORD D3DSTENCILCAPS_INVERT = 0x00000020;
constexpr DWORD D3DSTENCILCAPS_INCR = 0x00000040;
constexpr DWORD D3DSTENCILCAPS_DECR = 0x00000080;
// One bit for each comparison function, again 1 << (func - 1), so a device with all eight reports
// 0xFF. The same bits serve dwZCmpCaps and dwAlphaCmpCaps.
constexpr DWORD D3DPCMPCAPS_NEVER = 0x00000001;
constexpr DWORD D3DPCMPCAPS_LESS = 0x00000002;
constexpr DWORD D3DPCMPCAPS_EQUAL = 0x00000004;
constexpr DWORD D3DPCMPCAPS_LESSEQUAL = 0x00000008;
constexpr DWORD D3DPCMPCAPS_GREATER = 0x00000010;
constexpr DWORD D3DPCMPCAPS_NOTEQUAL = 0x00000020;
constexpr DWORD D3DPCMPCAPS_GREATEREQUAL = 0x00000040;
constexpr DWORD D3DPCMPCAPS_ALWAYS = 0x00000080;

// Device kinds
constexpr GUID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
// constexpr at namespace scope gives each source file its own copy, so the header can be included
// in many places without clashing definitions and no import library has to supply the GUIDs.
// Compare them by value through SameGuid, not by address.
constexpr GUID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
constexpr GUID IID_IDirect3DTnLHalDevice = {0xF5049E78, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};

// ---------------------------------------------------------------- interfaces

struct IUnknown;
// The method tables take pointers to one another's interfaces, the device to vertex buffers and
// vertex buffers to the device, so the names must exist before the first table.
struct IDirectDraw7;
struct IDirectDrawSurface7;
struct IDirect3D7;
struct IDirect3DDevice7;
struct IDirect3DVertexBuffer7;

using LPDDENUMSURFACESCALLBACK7 = HRESULT(VX_STDCALL*)(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc, void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT(VX_STDCALL*)(DDPIXELFORMAT* format, void* context);

// Methods the library never calls keep their place in a table with untyped
// pointer arguments: only their position matters.

struct IUnknownVtbl {
    // Every interface table in this header opens with these three slots in this order. That is why
    // any of the objects can be treated as an IUnknown when only its reference count matters.
    HRESULT(VX_STDCALL* QueryInterface)(IUnknown*, const GUID*, void**);  // 0
    ULONG(VX_STDCALL* AddRef)(IUnknown*);                                 // 1
    ULONG(VX_STDCALL* Release)(IUnknown*);                                // 2
};

// The struct has no virtual functions on purpose: one would add a hidden compiler-made pointer at
// offset 0, where DirectX keeps the table pointer.
struct IUnknown {
    // The table is const through this pointer, so replacing a slot takes an explicit cast. Objects
    // of one class commonly share a table, and then a changed slot affects all of them.
    const IUnknownVtbl* lpVtbl;
    ULONG AddRef() { return lpVtbl->AddRef(this); }
    // Returns the count that is left. Once it has reached zero the object is gone and the pointer
    // must not be used again, not even to read lpVtbl.
    ULONG Release() { return lpVtbl->Release(this); }
};

// Position is the whole meaning of an entry: a call compiles to a load from the slot number times
// 4, so Lock at slot 25 is read from byte 100. The size check further down notices an added or
// dropped line, not two entries of the table exchanged.
struct IDirectDrawSurface7Vtbl {
    HRESULT(VX_STDCALL* QueryInterface)(IDirectDrawSurface7*, const GUID*, void**);                         // 0
    ULONG(VX_STDCALL* AddRef)(IDirectDrawSurface7*);                                                        // 1
    ULONG(VX_STDCALL* Release)(IDirectDrawSurface7*);                                                       // 2
    HRESULT(VX_STDCALL* AddAttachedSurface)(IDirectDrawSurface7*, IDirectDrawSurface7*);                    // 3
    HRESULT(VX_STDCALL* AddOverlayDirtyRect)(IDirectDrawSurface7*, RECT*);                                  // 4
    HRESULT(VX_STDCALL* Blt)(IDirectDrawSurface7*, RECT*, IDirectDrawSurface7*, RECT*, DWORD, DDBLTFX*);    // 5
    HRESULT(VX_STDCALL* BltBatch)(IDirectDrawSurface7*, void*, DWORD, DWORD);                               // 6
    HRESULT(VX_STDCALL* BltFast)(IDirectDrawSurface7*, DWORD, DWORD, IDirectDrawSurface7*, RECT*, DWORD);   // 7
    HRESULT(VX_STDCALL* DeleteAttachedSurface)(IDirectDrawSurface7*, DWORD, IDirectDrawSurface7*);          // 8
    HRESULT(VX_STDCALL* EnumAttachedSurfaces)(IDirectDrawSurface7*, void*, LPDDENUMSURFACESCALLBACK7);      // 9
    HRESULT(VX_STDCALL* EnumOverlayZOrders)(IDirectDrawSurface7*, DWORD, void*, void*);                     // 10
    HRESULT(VX_STDCALL* Flip)(IDirectDrawSurface7*, IDirectDrawSurface7*, DWORD);                           // 11
    HRESULT(VX_STDCALL* GetAttachedSurface)(IDirectDrawSurface7*, DDSCAPS2*, IDirectDrawSurface7**);        // 12
    HRESULT(VX_STDCALL* GetBltStatus)(IDirectDrawSurface7*, DWORD);                                         // 13
    HRESULT(VX_STDCALL* GetCaps)(IDirectDrawSurface7*, DDSCAPS2*);                                          // 14
    HRESULT(VX_STDCALL* GetClipper)(IDirectDrawSurface7*, void**);                                          // 15
    HRESULT(VX_STDCALL* GetColorKey)(IDirectDrawSurface7*, DWORD, DDCOLORKEY*);                             // 16
    HRESULT(VX_STDCALL* GetDC)(IDirectDrawSurface7*, HDC*);                                                 // 17
    HRESULT(VX_STDCALL* GetFlipStatus)(IDirectDrawSurface7*, DWORD);                                        // 18
    HRESULT(VX_STDCALL* GetOverlayPosition)(IDirectDrawSurface7*, LONG*, LONG*);                            // 19
    HRESULT(VX_STDCALL* GetPalette)(IDirectDrawSurface7*, void**);                                          // 20
    HRESULT(VX_STDCALL* GetPixelFormat)(IDirectDrawSurface7*, DDPIXELFORMAT*);                              // 21
    HRESULT(VX_STDCALL* GetSurfaceDesc)(IDirectDrawSurface7*, DDSURFACEDESC2*);                             // 22
    HRESULT(VX_STDCALL* Initialize)(IDirectDrawSurface7*, void*, DDSURFACEDESC2*);                          // 23
    HRESULT(VX_STDCALL* IsLost)(IDirectDrawSurface7*);                                                      // 24
    HRESULT(VX_STDCALL* Lock)(IDirectDrawSurface7*, RECT*, DDSURFACEDESC2*, DWORD, HANDLE);                 // 25
    HRESULT(VX_STDCALL* ReleaseDC)(IDirectDrawSurface7*, HDC);                                              // 26
    HRESULT(VX_STDCALL* Restore)(IDirectDrawSurface7*);                                                     // 27
    HRESULT(VX_STDCALL* SetClipper)(IDirectDrawSurface7*, void*);                                           // 28
    HRESULT(VX_STDCALL* SetColorKey)(IDirectDrawSurface7*, DWORD, DDCOLORKEY*);                             // 29
    HRESULT(VX_STDCALL* SetOverlayPosition)(IDirectDrawSurface7*, LONG, LONG);                              // 30
    HRESULT(VX_STDCALL* SetPalette)(IDirectDrawSurface7*, void*);                                           // 31
    HRESULT(VX_STDCALL* Unlock)(IDirectDrawSurface7*, RECT*);                                               // 32
    HRESULT(VX_STDCALL* UpdateOverlay)(IDirectDrawSurface7*, RECT*, IDirectDrawSurface7*, RECT*, DWORD, void*);  // 33
    HRESULT(VX_STDCALL* UpdateOverlayDisplay)(IDirectDrawSurface7*, DWORD);                                 // 34
    HRESULT(VX_STDCALL* UpdateOverlayZOrder)(IDirectDrawSurface7*, DWORD, IDirectDrawSurface7*);            // 35
    HRESULT(VX_STDCALL* GetDDInterface)(IDirectDrawSurface7*, void**);                                      // 36
    HRESULT(VX_STDCALL* PageLock)(IDirectDrawSurface7*, DWORD);                                             // 37
    HRESULT(VX_STDCALL* PageUnlock)(IDirectDrawSurface7*, DWORD);                                           // 38
    HRESULT(VX_STDCALL* SetSurfaceDesc)(IDirectDrawSurface7*, DDSURFACEDESC2*, DWORD);                      // 39
    HRESULT(VX_STDCALL* SetPrivateData)(IDirectDrawSurface7*, const GUID*, void*, DWORD, DWORD);            // 40
    HRESULT(VX_STDCALL* GetPrivateData)(IDirectDrawSurface7*, const GUID*, void*, DWORD*);                  // 41
    HRESULT(VX_STDCALL* FreePrivateData)(IDirectDrawSurface7*, const GUID*);                                // 42
    HRESULT(VX_STDCALL* GetUniquenessValue)(IDirectDrawSurface7*, DWORD*);                                  // 43
    HRESULT(VX_STDCALL* ChangeUniquenessValue)(IDirectDrawSurface7*);                                       // 44
    HRESULT(VX_STDCALL* SetPriority)(IDirectDrawSurface7*, DWORD);                                          // 45
    HRESULT(VX_STDCALL* GetPriority)(IDirectDrawSurface7*, DWORD*);                                         // 46
    HRESULT(VX_STDCALL* SetLOD)(IDirectDrawSurface7*, DWORD);                                               // 47
    HRESULT(VX_STDCALL* GetLOD)(IDirectDrawSurface7*, DWORD*);                                              // 48
};

// A view of an object that DirectX allocated. It must not be created, copied or measured with
// sizeof: behind the one word shown lies private data of the runtime.
struct IDirectDrawSurface7 {
    const IDirectDrawSurface7Vtbl* lpVtbl;

    ULONG AddRef() { return lpVtbl->AddRef(this); }
    ULONG Release() { return lpVtbl->Release(this); }
    // The attachment holds a reference of its own on the attached surface, so the caller still has
    // to release the one it got at creation.
    HRESULT AddAttachedSurface(IDirectDrawSurface7* s) { return lpVtbl->AddAttachedSurface(this, s); }
    // A null rectangle means the whole surface, and rectangles of different size scale the image.
    // For a colour fill the source and its rectangle are null and the colour comes from fx.
    HRESULT Blt(RECT* dst, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) {
        return lpVtbl->Blt(this, dst, src, srcRect, flags, fx);
    }
    // Takes a position instead of a destination rectangle, so it cannot scale; the size comes from
    // srcRect, or from the whole source if that is null. The flags are the DDBLTFAST_ ones.
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, RECT* srcRect, DWORD trans) {
        return lpVtbl->BltFast(this, x, y, src, srcRect, trans);
    }
    // On success the returned surface carries a new reference that the caller must release. caps
    // is an input: it names the bits wanted, and DDERR_NOTFOUND reports that no attached surface
    // has them.
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) { return lpVtbl->GetAttachedSurface(this, caps, out); }
    HRESULT GetCaps(DDSCAPS2* caps) { return lpVtbl->GetCaps(this, caps); }
    HRESULT GetColorKey(DWORD which, DDCOLORKEY* key) { return lpVtbl->GetColorKey(this, which, key); }
    // The surface stays locked for other access until ReleaseDC is given the same handle, so every
    // successful call needs its partner on all paths, early returns included.
    HRESULT GetDC(HDC* dc) { return lpVtbl->GetDC(this, dc); }
    HRESULT GetPixelFormat(DDPIXELFORMAT* pf) { return lpVtbl->GetPixelFormat(this, pf); }
    // desc->dwSize has to be 124 before the call, even though the structure is an output;
    // GetPixelFormat above likewise wants 32 in its dwSize.
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) { return lpVtbl->GetSurfaceDesc(this, desc); }
    // Fills desc with the address and the pitch: row y begins at lpSurface + y * lPitch, counted
    // in bytes. A null rect locks everything, event must be null, and each successful call has to
    // be followed by Unlock with a matching rectangle.
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) { return lpVtbl->Lock(this, rect, desc, flags, event); }
    HRESULT ReleaseDC(HDC dc) { return lpVtbl->ReleaseDC(this, dc); }
    // A null key removes the stored key instead of setting one, which matters when restoring a
    // surface that had none.
    HRESULT SetColorKey(DWORD which, DDCOLORKEY* key) { return lpVtbl->SetColorKey(this, which, key); }
    HRESULT Unlock(RECT* rect) { return lpVtbl->Unlock(this, rect); }
};

struct IDirectDraw7Vtbl {
    HRESULT(VX_STDCALL* QueryInterface)(IDirectDraw7*, const GUID*, void**);                                       // 0
    ULONG(VX_STDCALL* AddRef)(IDirectDraw7*);                                                                      // 1
    ULONG(VX_STDCALL* Release)(IDirectDraw7*);                                                                     // 2
    HRESULT(VX_STDCALL* Compact)(IDirectDraw7*);                                                                   // 3
    HRESULT(VX_STDCALL* CreateClipper)(IDirectDraw7*, DWORD, void**, IUnknown*);                                   // 4
    HRESULT(VX_STDCALL* CreatePalette)(IDirectDraw7*, DWORD, void*, void**, IUnknown*);                            // 5
    HRESULT(VX_STDCALL* CreateSurface)(IDirectDraw7*, DDSURFACEDESC2*, IDirectDrawSurface7**, IUnknown*);          // 6
    HRESULT(VX_STDCALL* DuplicateSurface)(IDirectDraw7*, IDirectDrawSurface7*, IDirectDrawSurface7**);             // 7
    HRESULT(VX_STDCALL* EnumDisplayModes)(IDirectDraw7*, DWORD, DDSURFACEDESC2*, void*, void*);                    // 8
    HRESULT(VX_STDCALL* EnumSurfaces)(IDirectDraw7*, DWORD, DDSURFACEDESC2*, void*, LPDDENUMSURFACESCALLBACK7);    // 9
    HRESULT(VX_STDCALL* FlipToGDISurface)(IDirectDraw7*);                                                          // 10
    HRESULT(VX_STDCALL* GetCaps)(IDirectDraw7*, void*, void*);                                                     // 11
    HRESULT(VX_STDCALL* GetDisplayMode)(IDirectDraw7*, DDSURFACEDESC2*);                                           // 12
    HRESULT(VX_STDCALL* GetFourCCCodes)(IDirectDraw7*, DWORD*, DWORD*);                                            // 13
    HRESULT(VX_STDCALL* GetGDISurface)(IDirectDraw7*, IDirectDrawSurface7**);                                      // 14
    HRESULT(VX_STDCALL* GetMonitorFrequency)(IDirectDraw7*, DWORD*);                                               // 15
    HRESULT(VX_STDCALL* GetScanLine)(IDirectDraw7*, DWORD*);                                                       // 16
    HRESULT(VX_STDCALL* GetVerticalBlankStatus)(IDirectDraw7*, BOOL*);                                             // 17
    HRESULT(VX_STDCALL* Initialize)(IDirectDraw7*, GUID*);                                                         // 18
    HRESULT(VX_STDCALL* RestoreDisplayMode)(IDirectDraw7*);                                                        // 19
    HRESULT(VX_STDCALL* SetCooperativeLevel)(IDirectDraw7*, void*, DWORD);                                         // 20
    HRESULT(VX_STDCALL* SetDisplayMode)(IDirectDraw7*, DWORD, DWORD, DWORD, DWORD, DWORD);                         // 21
    HRESULT(VX_STDCALL* WaitForVerticalBlank)(IDirectDraw7*, DWORD, HANDLE);                                       // 22
    HRESULT(VX_STDCALL* GetAvailableVidMem)(IDirectDraw7*, DDSCAPS2*, DWORD*, DWORD*);                             // 23
    HRESULT(VX_STDCALL* GetSurfaceFromDC)(IDirectDraw7*, HDC, IDirectDrawSurface7**);                              // 24
    HRESULT(VX_STDCALL* RestoreAllSurfaces)(IDirectDraw7*);                                                        // 25
    HRESULT(VX_STDCALL* TestCooperativeLevel)(IDirectDraw7*);                                                      // 26
    HRESULT(VX_STDCALL* GetDeviceIdentifier)(IDirectDraw7*, void*, DWORD);                                         // 27
    HRESULT(VX_STDCALL* StartModeTest)(IDirectDraw7*, void*, DWORD, DWORD);                                        // 28
    HRESULT(VX_STDCALL* EvaluateMode)(IDirectDraw7*, DWORD, DWORD*);                                               // 29
};

struct IDirectDraw7 {
    const IDirectDraw7Vtbl* lpVtbl;

    ULONG AddRef() { return lpVtbl->AddRef(this); }
    ULONG Release() { return lpVtbl->Release(this); }
    // Slot 6 is one of the patched slots, so while attached this call enters the interceptor
    // first. outer must be null, since DirectDraw does not support aggregation. The new surface
    // comes back with one reference owned by the caller.
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) {
        return lpVtbl->CreateSurface(this, desc, out, outer);
    }
    // Context comes before callback here, the opposite of the Direct3D enumerations. Each surface
    // handed to the callback carries a reference that the callback must release, or the surface
    // outlives its owner.
    HRESULT EnumSurfaces(DWORD flags, DDSURFACEDESC2* desc, void* context, LPDDENUMSURFACESCALLBACK7 callback) {
        return lpVtbl->EnumSurfaces(this, flags, desc, context, callback);
    }
};

struct IDirect3DVertexBuffer7Vtbl {
    HRESULT(VX_STDCALL* QueryInterface)(IDirect3DVertexBuffer7*, const GUID*, void**);  // 0
    ULONG(VX_STDCALL* AddRef)(IDirect3DVertexBuffer7*);                                 // 1
    ULONG(VX_STDCALL* Release)(IDirect3DVertexBuffer7*);                                // 2
    HRESULT(VX_STDCALL* Lock)(IDirect3DVertexBuffer7*, DWORD, void**, DWORD*);          // 3
    HRESULT(VX_STDCALL* Unlock)(IDirect3DVertexBuffer7*);                               // 4
    // The object called is the destination; the source buffer is the fourth parameter after it.
    // The device is needed because its current transforms are the ones applied.
    HRESULT(VX_STDCALL* ProcessVertices)(IDirect3DVertexBuffer7*, DWORD, DWORD, DWORD, IDirect3DVertexBuffer7*, DWORD,
                                         IDirect3DDevice7*, DWORD);                     // 5
    HRESULT(VX_STDCALL* GetVertexBufferDesc)(IDirect3DVertexBuffer7*, D3DVERTEXBUFFERDESC*);  // 6
    HRESULT(VX_STDCALL* Optimize)(IDirect3DVertexBuffer7*, IDirect3DDevice7*, DWORD);   // 7
    HRESULT(VX_STDCALL* ProcessVerticesStrided)(IDirect3DVertexBuffer7*, DWORD, DWORD, DWORD, void*, DWORD,
                                                IDirect3DDevice7*, DWORD);              // 8
};

struct IDirect3DVertexBuffer7 {
    const IDirect3DVertexBuffer7Vtbl* lpVtbl;

    ULONG AddRef() { return lpVtbl->AddRef(this); }
    ULONG Release() { return lpVtbl->Release(this); }
    // The pointer is valid until Unlock, and drawing from a buffer that is still locked fails.
    // size may be null if the caller already knows the length from the vertex count and format.
    HRESULT Lock(DWORD flags, void** data, DWORD* size) { return lpVtbl->Lock(this, flags, data, size); }
    HRESULT Unlock() { return lpVtbl->Unlock(this); }
    // Transforms count vertices from src, starting at srcIndex, and writes them to this buffer
    // from destIndex on. Both ranges must lie inside their buffers, and op must include
    // D3DVOP_TRANSFORM.
    HRESULT ProcessVertices(DWORD op, DWORD destIndex, DWORD count, IDirect3DVertexBuffer7* src, DWORD srcIndex,
                            IDirect3DDevice7* device, DWORD flags) {
        return lpVtbl->ProcessVertices(this, op, destIndex, count, src, srcIndex, device, flags);
    }
};

struct IDirect3D7Vtbl {
    HRESULT(VX_STDCALL* QueryInterface)(IDirect3D7*, const GUID*, void**);                                    // 0
    ULONG(VX_STDCALL* AddRef)(IDirect3D7*);                                                                   // 1
    ULONG(VX_STDCALL* Release)(IDirect3D7*);                                                                  // 2
    HRESULT(VX_STDCALL* EnumDevices)(IDirect3D7*, void*, void*);                                              // 3
    HRESULT(VX_STDCALL* CreateDevice)(IDirect3D7*, const GUID*, IDirectDrawSurface7*, IDirect3DDevice7**);    // 4
    HRESULT(VX_STDCALL* CreateVertexBuffer)(IDirect3D7*, D3DVERTEXBUFFERDESC*, IDirect3DVertexBuffer7**, DWORD);  // 5
    HRESULT(VX_STDCALL* EnumZBufferFormats)(IDirect3D7*, const GUID*, LPD3DENUMPIXELFORMATSCALLBACK, void*);  // 6
    HRESULT(VX_STDCALL* EvictManagedTextures)(IDirect3D7*);                                                   // 7
};

struct IDirect3D7 {
    const IDirect3D7Vtbl* lpVtbl;

    ULONG AddRef() { return lpVtbl->AddRef(this); }
    ULONG Release() { return lpVtbl->Release(this); }
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out, DWORD flags) {
        return lpVtbl->CreateVertexBuffer(this, desc, out, flags);
    }
    // Callback first, then context, the reverse of IDirectDraw7::EnumSurfaces. context is untyped,
    // so swapping the two is easy to hide behind a cast.
    HRESULT EnumZBufferFormats(const GUID* device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
        return lpVtbl->EnumZBufferFormats(this, device, callback, context);
    }
};

// Slots 5, 6, 14, 20, 32 and 37 are the ones vornex replaces. Whatever goes into them must have
// exactly the type declared here, object pointer and calling convention included.
struct IDirect3DDevice7Vtbl {
    HRESULT(VX_STDCALL* QueryInterface)(IDirect3DDevice7*, const GUID*, void**);                             // 0
    ULONG(VX_STDCALL* AddRef)(IDirect3DDevice7*);                                                            // 1
    ULONG(VX_STDCALL* Release)(IDirect3DDevice7*);                                                           // 2
    HRESULT(VX_STDCALL* GetCaps)(IDirect3DDevice7*, D3DDEVICEDESC7*);                                        // 3
    HRESULT(VX_STDCALL* EnumTextureFormats)(IDirect3DDevice7*, LPD3DENUMPIXELFORMATSCALLBACK, void*);        // 4
    HRESULT(VX_STDCALL* BeginScene)(IDirect3DDevice7*);                                                      // 5
    HRESULT(VX_STDCALL* EndScene)(IDirect3DDevice7*);                                                        // 6
    HRESULT(VX_STDCALL* GetDirect3D)(IDirect3DDevice7*, IDirect3D7**);                                       // 7
    HRESULT(VX_STDCALL* SetRenderTarget)(IDirect3DDevice7*, IDirectDrawSurface7*, DWORD);                    // 8
    HRESULT(VX_STDCALL* GetRenderTarget)(IDirect3DDevice7*, IDirectDrawSurface7**);                          // 9
    HRESULT(VX_STDCALL* Clear)(IDirect3DDevice7*, DWORD, D3DRECT*, DWORD, D3DCOLOR, D3DVALUE, DWORD);        // 10
    HRESULT(VX_STDCALL* SetTransform)(IDirect3DDevice7*, DWORD, D3DMATRIX*);                                 // 11
    HRESULT(VX_STDCALL* GetTransform)(IDirect3DDevice7*, DWORD, D3DMATRIX*);                                 // 12
    HRESULT(VX_STDCALL* SetViewport)(IDirect3DDevice7*, void*);                                              // 13
    HRESULT(VX_STDCALL* MultiplyTransform)(IDirect3DDevice7*, DWORD, D3DMATRIX*);                            // 14
    HRESULT(VX_STDCALL* GetViewport)(IDirect3DDevice7*, void*);                                              // 15
    HRESULT(VX_STDCALL* SetMaterial)(IDirect3DDevice7*, void*);                                              // 16
    HRESULT(VX_STDCALL* GetMaterial)(IDirect3DDevice7*, void*);                                              // 17
    HRESULT(VX_STDCALL* SetLight)(IDirect3DDevice7*, DWORD, void*);                                          // 18
    HRESULT(VX_STDCALL* GetLight)(IDirect3DDevice7*, DWORD, void*);                                          // 19
    // Three words, so the callee removes 12 bytes of arguments from the stack; a replacement with
    // one parameter more or less would unbalance the caller.
    HRESULT(VX_STDCALL* SetRenderState)(IDirect3DDevice7*, DWORD, DWORD);                                    // 20
    HRESULT(VX_STDCALL* GetRenderState)(IDirect3DDevice7*, DWORD, DWORD*);                                   // 21
    HRESULT(VX_STDCALL* BeginStateBlock)(IDirect3DDevice7*);                                                 // 22
    HRESULT(VX_STDCALL* EndStateBlock)(IDirect3DDevice7*, DWORD*);                                           // 23
    HRESULT(VX_STDCALL* PreLoad)(IDirect3DDevice7*, IDirectDrawSurface7*);                                   // 24
    HRESULT(VX_STDCALL* DrawPrimitive)(IDirect3DDevice7*, DWORD, DWORD, void*, DWORD, DWORD);                // 25
    HRESULT(VX_STDCALL* DrawIndexedPrimitive)(IDirect3DDevice7*, DWORD, DWORD, void*, DWORD, WORD*, DWORD, DWORD);  // 26
    HRESULT(VX_STDCALL* SetClipStatus)(IDirect3DDevice7*, void*);                                            // 27
    HRESULT(VX_STDCALL* GetClipStatus)(IDirect3DDevice7*, void*);                                            // 28
    HRESULT(VX_STDCALL* DrawPrimitiveStrided)(IDirect3DDevice7*, DWORD, DWORD, void*, DWORD, DWORD);         // 29
    HRESULT(VX_STDCALL* DrawIndexedPrimitiveStrided)(IDirect3DDevice7*, DWORD, DWORD, void*, DWORD, WORD*, DWORD,
                                                     DWORD);                                                 // 30
    HRESULT(VX_STDCALL* DrawPrimitiveVB)(IDirect3DDevice7*, DWORD, IDirect3DVertexBuffer7*, DWORD, DWORD, DWORD);  // 31
    // Eight words with the object pointer, 32 bytes in all, the longest argument list among the
    // patched slots.
    HRESULT(VX_STDCALL* DrawIndexedPrimitiveVB)(IDirect3DDevice7*, DWORD, IDirect3DVertexBuffer7*, DWORD, DWORD, WORD*,
                                                DWORD, DWORD);                                               // 32
    HRESULT(VX_STDCALL* ComputeSphereVisibility)(IDirect3DDevice7*, void*, D3DVALUE*, DWORD, DWORD, DWORD*);  // 33
    HRESULT(VX_STDCALL* GetTexture)(IDirect3DDevice7*, DWORD, IDirectDrawSurface7**);                        // 34
    HRESULT(VX_STDCALL* SetTexture)(IDirect3DDevice7*, DWORD, IDirectDrawSurface7*);                         // 35
    HRESULT(VX_STDCALL* GetTextureStageState)(IDirect3DDevice7*, DWORD, DWORD, DWORD*);                      // 36
    HRESULT(VX_STDCALL* SetTextureStageState)(IDirect3DDevice7*, DWORD, DWORD, DWORD);                       // 37
    HRESULT(VX_STDCALL* ValidateDevice)(IDirect3DDevice7*, DWORD*);                                          // 38
    HRESULT(VX_STDCALL* ApplyStateBlock)(IDirect3DDevice7*, DWORD);                                          // 39
    HRESULT(VX_STDCALL* CaptureStateBlock)(IDirect3DDevice7*, DWORD);                                        // 40
    HRESULT(VX_STDCALL* DeleteStateBlock)(IDirect3DDevice7*, DWORD);                                         // 41
    HRESULT(VX_STDCALL* CreateStateBlock)(IDirect3DDevice7*, DWORD, DWORD*);                                 // 42
    HRESULT(VX_STDCALL* Load)(IDirect3DDevice7*, IDirectDrawSurface7*, void*, IDirectDrawSurface7*, RECT*, DWORD);  // 43
    HRESULT(VX_STDCALL* LightEnable)(IDirect3DDevice7*, DWORD, BOOL);                                        // 44
    HRESULT(VX_STDCALL* GetLightEnable)(IDirect3DDevice7*, DWORD, BOOL*);                                    // 45
    HRESULT(VX_STDCALL* SetClipPlane)(IDirect3DDevice7*, DWORD, D3DVALUE*);                                  // 46
    HRESULT(VX_STDCALL* GetClipPlane)(IDirect3DDevice7*, DWORD, D3DVALUE*);                                  // 47
    HRESULT(VX_STDCALL* GetInfo)(IDirect3DDevice7*, DWORD, void*, DWORD);                                    // 48
};

// The members go through the table at the moment of each call. Library code that uses them for a
// patched slot therefore runs into its own interceptor; to reach DirectX directly it must call the
// function pointer saved from that slot.
struct IDirect3DDevice7 {
    const IDirect3DDevice7Vtbl* lpVtbl;

    ULONG AddRef() { return lpVtbl->AddRef(this); }
    ULONG Release() { return lpVtbl->Release(this); }
    HRESULT GetCaps(D3DDEVICEDESC7* desc) { return lpVtbl->GetCaps(this, desc); }
    // Callback before context, as in EnumZBufferFormats. The format pointer belongs to the runtime
    // and lasts only for the callback, so copy the structure to keep it.
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
        return lpVtbl->EnumTextureFormats(this, callback, context);
    }
    // Begin and end must come in pairs, and scenes do not nest: a second begin before the end
    // fails.
    HRESULT BeginScene() { return lpVtbl->BeginScene(this); }
    HRESULT EndScene() { return lpVtbl->EndScene(this); }
    // The device takes its own reference on the new target and drops the one on the old. A caller
    // that wants to put the old target back must hold a reference to it from GetRenderTarget.
    HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) { return lpVtbl->SetRenderTarget(this, target, flags); }
    // Adds a reference to the surface it returns. Every successful call has to be matched by a
    // Release, or the surface and the DirectDraw object behind it stay alive.
    HRESULT GetRenderTarget(IDirectDrawSurface7** target) { return lpVtbl->GetRenderTarget(this, target); }
    // A count of 0 with null rects clears the whole viewport. color is ARGB whatever the target's
    // format, z runs from 0.0 to 1.0, and only the parts named in flags are touched.
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) {
        return lpVtbl->Clear(this, count, rects, flags, color, z, stencil);
    }
    HRESULT SetTransform(DWORD state, D3DMATRIX* m) { return lpVtbl->SetTransform(this, state, m); }
    HRESULT GetTransform(DWORD state, D3DMATRIX* m) { return lpVtbl->GetTransform(this, state, m); }
    // Changes the matrix held by the device, so repeated calls accumulate. To undo one, read the
    // matrix with GetTransform beforehand and write it back with SetTransform.
    HRESULT MultiplyTransform(DWORD state, D3DMATRIX* m) { return lpVtbl->MultiplyTransform(this, state, m); }
    HRESULT SetRenderState(DWORD state, DWORD value) { return lpVtbl->SetRenderState(this, state, value); }
    HRESULT GetRenderState(DWORD state, DWORD* value) { return lpVtbl->GetRenderState(this, state, value); }
    HRESULT DrawPrimitiveVB(DWORD type, IDirect3DVertexBuffer7* vb, DWORD start, DWORD count, DWORD flags) {
        return lpVtbl->DrawPrimitiveVB(this, type, vb, start, count, flags);
    }
    // Indices count from start, not from the beginning of the buffer: with start = 100 an index of
    // 2 picks vertex 102. Each must be below count, and as 16-bit values they reach 65535 at most.
    HRESULT DrawIndexedPrimitiveVB(DWORD type, IDirect3DVertexBuffer7* vb, DWORD start, DWORD count, WORD* indices,
                                   DWORD indexCount, DWORD flags) {
        return lpVtbl->DrawIndexedPrimitiveVB(this, type, vb, start, count, indices, indexCount, flags);
    }
    HRESULT GetTextureStageState(DWORD stage, DWORD type, DWORD* value) {
        return lpVtbl->GetTextureStageState(this, stage, type, value);
    }
    // Sampler settings such as filters and addressing are set here per stage too, so they stay
    // with the stage when another texture is bound to it.
    HRESULT SetTextureStageState(DWORD stage, DWORD type, DWORD value) {
        return lpVtbl->SetTextureStageState(this, stage, type, value);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) { return lpVtbl->LightEnable(this, index, enable); }
    // Reads four floats, A, B, C and D, from plane. Points with Ax + By + Cz + Dw >= 0 are kept.
    // GetClipPlane writes four, so its buffer must have room for them.
    HRESULT SetClipPlane(DWORD index, D3DVALUE* plane) { return lpVtbl->SetClipPlane(this, index, plane); }
    HRESULT GetClipPlane(DWORD index, D3DVALUE* plane) { return lpVtbl->GetClipPlane(this, index, plane); }
};

// The slots that carry vornex's interceptors.
static_assert(offsetof(IDirect3DDevice7Vtbl, BeginScene) == 5 * sizeof(void*), "slot 5");
// Patching addresses a slot by its position, so an entry that had moved would put an interceptor
// on the wrong method, with another argument list. These checks turn that into a compile error.
static_assert(offsetof(IDirect3DDevice7Vtbl, EndScene) == 6 * sizeof(void*), "slot 6");
static_assert(offsetof(IDirect3DDevice7Vtbl, MultiplyTransform) == 14 * sizeof(void*), "slot 14");
static_assert(offsetof(IDirect3DDevice7Vtbl, SetRenderState) == 20 * sizeof(void*), "slot 20");
static_assert(offsetof(IDirect3DDevice7Vtbl, DrawIndexedPrimitiveVB) == 32 * sizeof(void*), "slot 32");
static_assert(offsetof(IDirect3DDevice7Vtbl, SetTextureStageState) == 37 * sizeof(void*), "slot 37");
static_assert(offsetof(IDirectDraw7Vtbl, CreateSurface) == 6 * sizeof(void*), "slot 6");
// 49 slots of 4 bytes, 196 bytes in all. Together with the offset checks above, a correct size
// also covers the entries behind slot 37 against one being dropped or added.
static_assert(sizeof(IDirect3DDevice7Vtbl) == 49 * sizeof(void*), "IDirect3DDevice7 has 49 methods");
static_assert(sizeof(IDirectDraw7Vtbl) == 30 * sizeof(void*), "IDirectDraw7 has 30 methods");
static_assert(sizeof(IDirectDrawSurface7Vtbl) == 49 * sizeof(void*), "IDirectDrawSurface7 has 49 methods");
static_assert(sizeof(IDirect3D7Vtbl) == 8 * sizeof(void*), "IDirect3D7 has 8 methods");
static_assert(sizeof(IDirect3DVertexBuffer7Vtbl) == 9 * sizeof(void*), "IDirect3DVertexBuffer7 has 9 methods");

// Compares by value, so a GUID copied out of a device description matches the constant of the same
// kind.
inline bool SameGuid(const GUID& a, const GUID& b) {
    // Reading through uint8_t is the access that C++ allows for any object type; comparing the
    // GUIDs as four wider integers would break the aliasing rules.
    const auto* x = reinterpret_cast<const uint8_t*>(&a);
    const auto* y = reinterpret_cast<const uint8_t*>(&b);
    // 16 is sizeof(GUID), held by the static_assert above. Without padding every byte is part of
    // the value, so equal GUIDs cannot differ in stray bytes.
    for (int i = 0; i < 16; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

}  // namespace dx
