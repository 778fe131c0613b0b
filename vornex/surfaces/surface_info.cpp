/*
 * Answers questions about DirectDraw surfaces and sets colour keys. Calls that take a texture
 * handle resolve it to the frame 0 surface first, then read a description, step down the mip chain
 * or pass a colour key on. The calls that take a surface pointer go straight to that surface.
 * Enumeration works through a callback that shares the global `enumeration` with its caller: the
 * cursor and count restart on each call, while the reported depth buffer is kept until it is
 * reset.
 */
#include "surfaces/surface_info.h"

#include "core/host.h"
#include "core/library_state.h"
#include "core/mip.h"

using vx::state;
using namespace dx;

namespace {

constexpr int32_t kRefused = -1;

IDirectDrawSurface7* TopSurface(uint32_t texture) { return vx::ResolveTextureSurface(texture, 0); }

// The surface's description; a failed read leaves the prepared one.
DDSURFACEDESC2 ReadDesc(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    // GetSurfaceDesc needs dwSize set beforehand, and the prepared contents are what the caller
    // sees if the read fails.
    vx::InitSurfaceDesc(desc, 0, 0);
    surface->GetSurfaceDesc(&desc);
    return desc;
}

// One channel mask of frame 0's pixel format, when the format has `flag`.
bool ReadMask(uint32_t texture, DWORD flag, DWORD DDPIXELFORMAT::*member, DWORD* mask) {
    IDirectDrawSurface7* surface = TopSurface(texture);
    if (!surface) return false;
    const DDSURFACEDESC2 desc = ReadDesc(surface);
    // Both tests are needed: the first says that ddpfPixelFormat was filled in, the second that
    // the chosen mask has a meaning for this format. A DXT format fails the second for DDPF_RGB.
    if (!(desc.dwFlags & DDSD_PIXELFORMAT) || !(desc.ddpfPixelFormat.dwFlags & flag)) return false;
    *mask = desc.ddpfPixelFormat.*member;
    return true;
}

int32_t ColourMask(uint32_t texture, DWORD DDPIXELFORMAT::*member) {
    // Left unset because it is read only after ReadMask returns true, which is also when it is
    // written.
    DWORD mask;
    return ReadMask(texture, DDPF_RGB, member, &mask) ? static_cast<int32_t>(mask) : kRefused;
}

int32_t SetKey(uint32_t texture, DWORD which, uint32_t red, uint32_t green, uint32_t blue) {
    IDirectDrawSurface7* surface = TopSurface(texture);
    if (!surface) return kRefused;
    // Not masked: a channel above 255 runs into the next one.
    const DWORD value = (red << 16) | (green << 8) | blue;
    // Low and high are equal, so the key is one colour and not a range.
    DDCOLORKEY key = {value, value};
    return surface->SetColorKey(which, &key);
}

// The surface `level` steps below `top`, or null when the chain ends first.
IDirectDrawSurface7* Level(IDirectDrawSurface7* top, int32_t level) {
    int32_t reached = 0;
    IDirectDrawSurface7* surface = vx::WalkToLevel(top, level, DDSCAPS_MIPMAP, &reached);
    // With four levels, asking for level 4 reaches 3 and gives null. A negative level gives `top`,
    // since 0 is not below it.
    return reached < level ? nullptr : surface;
}

// EnumDD7Surfaces' state, process-wide. The reported depth buffer is only
// ever compared with null; the surface may be gone long since.
struct Enumeration {
    uint32_t* cursor;
    int32_t count;
    IDirectDrawSurface7* reportedDepthBuffer;
};
Enumeration enumeration;

// The pixel address of a depth buffer, read through a lock and given back
// at once; kNoPixels when the lock fails. A failed lock is not followed by an
// unlock, which could end a lock that someone else holds.
uint32_t DepthPixels(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    if (surface->Lock(nullptr, &desc, 0, nullptr) < 0) return vx::surface_record::kNoPixels;
    const uint32_t pixels = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(desc.lpSurface));
    surface->Unlock(nullptr);
    return pixels;
}

// Called by EnumSurfaces for each surface. It appends nine words at the shared cursor and moves
// the cursor on, so the next call writes directly behind this record.
HRESULT VX_STDCALL RecordSurface(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc, void*) {
    uint32_t* out = enumeration.cursor;
    out[vx::surface_record::kSurface] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(surface));
    out[vx::surface_record::kCaps] = desc->ddsCaps.dwCaps;
    out[vx::surface_record::kCaps2] = desc->ddsCaps.dwCaps2;
    out[vx::surface_record::kWidth] = desc->dwWidth;
    out[vx::surface_record::kHeight] = desc->dwHeight;
    out[vx::surface_record::kBitCount] = desc->ddpfPixelFormat.dwRGBBitCount;
    out[vx::surface_record::kPitch] = static_cast<uint32_t>(desc->lPitch);
    uint32_t pixels = vx::surface_record::kNoPixels;
    if (!enumeration.reportedDepthBuffer && (desc->ddsCaps.dwCaps & DDSCAPS_ZBUFFER)) {
        // Stored before the lock is tried, so a failed lock also uses up the single report.
        enumeration.reportedDepthBuffer = surface;
        pixels = DepthPixels(surface);
    }
    out[vx::surface_record::kPixels] = pixels;
    out[vx::surface_record::kFlags] = desc->dwFlags;
    enumeration.cursor = out + vx::surface_record::kWords;
    // EnumSurfaces hands the callback a surface with an added reference; without this release
    // every enumeration would leak one per surface.
    surface->Release();
    ++enumeration.count;
    return DDENUMRET_OK;
}

}  // namespace

VX_EXPORT int32_t RedBitMask(uint32_t texture) { return ColourMask(texture, &DDPIXELFORMAT::dwRBitMask); }
VX_EXPORT int32_t GrnBitMask(uint32_t texture) { return ColourMask(texture, &DDPIXELFORMAT::dwGBitMask); }
VX_EXPORT int32_t BluBitMask(uint32_t texture) { return ColourMask(texture, &DDPIXELFORMAT::dwBBitMask); }

VX_EXPORT int32_t AlphaBitMask(uint32_t texture) {
    DWORD mask;
    if (!ReadMask(texture, DDPF_ALPHAPIXELS, &DDPIXELFORMAT::dwRGBAlphaBitMask, &mask)) return kRefused;
    return static_cast<int32_t>(mask + 7u);  // wraps: 0xFFFFFFF9 and above come back small
}

VX_EXPORT int32_t GetSrcColorKey(uint32_t texture, DDCOLORKEY* key) {
    IDirectDrawSurface7* surface = TopSurface(texture);
    if (!surface) return kRefused;
    return surface->GetColorKey(DDCKEY_SRCBLT, key);
}

VX_EXPORT int32_t SetSrcColorKey(uint32_t texture, uint32_t red, uint32_t green, uint32_t blue) {
    return SetKey(texture, DDCKEY_SRCBLT, red, green, blue);
}

VX_EXPORT int32_t SetDestColorKey(uint32_t texture, uint32_t red, uint32_t green, uint32_t blue) {
    return SetKey(texture, DDCKEY_DESTBLT, red, green, blue);
}

VX_EXPORT int32_t CountMipMaps(uint32_t texture) {
    IDirectDrawSurface7* surface = TopSurface(texture);
    if (!surface) return kRefused;
    return static_cast<int32_t>(ReadDesc(surface).dwMipMapCount);
}

VX_EXPORT int32_t GetSurfaceCaps(uint32_t texture, int32_t level, uint32_t* block) {
    IDirectDrawSurface7* top = TopSurface(texture);
    if (!top) return kRefused;
    IDirectDrawSurface7* surface = Level(top, level);
    if (!surface) return kRefused;
    const DDSURFACEDESC2 desc = ReadDesc(surface);
    block[0] = desc.ddsCaps.dwCaps;
    block[1] = desc.ddsCaps.dwCaps2;
    block[2] = desc.dwFlags;
    block[3] = desc.dwWidth;
    block[4] = desc.dwHeight;
    return 0;
}

VX_EXPORT IDirectDrawSurface7* GetMipMapAddress(uint32_t texture, int32_t level) {
    // Looked up separately because TopSurface gives null both for a missing record and for a
    // record without a surface, and the two have different answers here.
    const uint32_t record = vx::TextureFrameRecord(texture, 0);
    if (!record) return reinterpret_cast<IDirectDrawSurface7*>(uintptr_t(0xFFFFFFFFu));
    IDirectDrawSurface7* top = TopSurface(texture);
    if (!top || level == 0) return top;
    // A texture that reports no mip count answers with its top surface for whatever level is
    // asked, without a walk.
    if (ReadDesc(top).dwMipMapCount == 0) return top;
    return Level(top, level);
}

VX_EXPORT int32_t GetMipmap(IDirectDrawSurface7* destination, IDirectDrawSurface7* source) {
    if (!destination) return DDERR_INVALIDOBJECT;
    return destination->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr);
}

VX_EXPORT int32_t GetTexInfo(IDirectDrawSurface7* surface) {
    if (!surface) return kRefused;
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    if (surface->GetSurfaceDesc(&desc) < 0) return kRefused;
    return static_cast<int32_t>(desc.dwWidth);
}

VX_EXPORT int32_t EnumDD7Surfaces(uint32_t* block) {
    // The depth buffer field is left alone here, which is what limits the address report to once
    // across calls.
    enumeration.cursor = block;
    enumeration.count = 0;
    IDirectDraw7* directDraw = state.directDraw;
    if (!directDraw) return 0;
    directDraw->EnumSurfaces(DDENUMSURFACES_ALL | DDENUMSURFACES_DOESEXIST, nullptr, nullptr, &RecordSurface);
    return enumeration.count;
}

namespace vx {

void ResetSurfaceEnumeration() { enumeration = Enumeration{}; }

}  // namespace vx
