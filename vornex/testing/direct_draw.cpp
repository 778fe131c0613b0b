#include "testing/direct_draw.h"

#include <algorithm>

#include "testing/dx7_double.h"
#include "testing/formats.h"

namespace vx::testing {
namespace {

using namespace dx;

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);
constexpr HRESULT DDERR_NOTEXTUREHW = static_cast<HRESULT>(0x8876014Au);
// More levels than any chain the double is asked for in earnest. DirectDraw
// makes a count beyond the full chain as extra 1x1 levels, and a DDS file
// that holds them is loaded so (the fuzzer's inputs of up to 64 KiB hold
// 8192 DXT1 levels at most); a count past this comes from wrapped size
// arithmetic, not from a file.
constexpr DWORD kMostLevels = 65536;

DirectDrawDouble& DD(IDirectDraw7* self) { return DirectDrawDouble::Of(self); }

int FullChainLength(DWORD width, DWORD height) {
    int levels = 1;
    for (DWORD size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

// Whether a surface fits the fields a MATCH enumeration names.
bool Matches(const DDSURFACEDESC2& want, const DDSURFACEDESC2& have) {
    if ((want.dwFlags & DDSD_CAPS) && (have.ddsCaps.dwCaps & want.ddsCaps.dwCaps) != want.ddsCaps.dwCaps) return false;
    if ((want.dwFlags & DDSD_WIDTH) && have.dwWidth != want.dwWidth) return false;
    if ((want.dwFlags & DDSD_HEIGHT) && have.dwHeight != want.dwHeight) return false;
    if ((want.dwFlags & DDSD_PIXELFORMAT) && (have.ddpfPixelFormat.dwFlags != want.ddpfPixelFormat.dwFlags ||
                                              have.ddpfPixelFormat.dwRGBBitCount != want.ddpfPixelFormat.dwRGBBitCount))
        return false;
    return true;
}

HRESULT VX_STDCALL CreateSurface(IDirectDraw7* self, DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) {
    DirectDrawDouble& dd = DD(self);
    if (HRESULT hr = dd.Enter("CreateSurface", {Word(desc), Word(out), Word(outer)})) return hr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (desc == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceDouble* surface = nullptr;
    HRESULT hr = BuildSurface(dd, *desc, &surface);
    if (hr != DD_OK) return hr;
    *out = surface->iface();
    return DD_OK;
}

HRESULT VX_STDCALL EnumSurfaces(IDirectDraw7* self, DWORD flags, DDSURFACEDESC2* desc, void* context,
                                LPDDENUMSURFACESCALLBACK7 callback) {
    DirectDrawDouble& dd = DD(self);
    if (HRESULT hr = dd.Enter("EnumSurfaces", {flags, Word(desc), Word(context), Word(callback)})) return hr;
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    if (!(flags & DDENUMSURFACES_DOESEXIST)) {
        DoubleFailure("EnumSurfaces: only existing surfaces (DDENUMSURFACES_DOESEXIST) can be enumerated");
        return DDERR_INVALIDPARAMS;
    }
    bool all = flags & DDENUMSURFACES_ALL;
    if (!all && desc == nullptr) return DDERR_INVALIDPARAMS;
    // Collected first: the callback may create or release surfaces.
    std::vector<SurfaceDouble*> found;
    for (SurfaceDouble* s : dd.world().Surfaces(&dd)) {
        if (s->dead()) continue;
        if (!all && Matches(*desc, s->desc) == bool(flags & DDENUMSURFACES_NOMATCH)) continue;
        found.push_back(s);
    }
    std::reverse(found.begin(), found.end());
    for (SurfaceDouble* s : found) {
        s->AddRefImpl();
        DDSURFACEDESC2 copy = s->Described();
        if (callback(s->iface(), &copy, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT VX_STDCALL GetDisplayMode(IDirectDraw7* self, DDSURFACEDESC2* desc) {
    DirectDrawDouble& dd = DD(self);
    if (HRESULT hr = dd.Enter("GetDisplayMode", {Word(desc)})) return hr;
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = dd.displayWidth;
    desc->dwHeight = dd.displayHeight;
    desc->ddpfPixelFormat = dd.displayFormat;
    desc->lPitch = static_cast<LONG>(PitchFor(dd.displayFormat, dd.displayWidth));
    return DD_OK;
}

// One surface of `levels` levels (a chain when `chain`), each half the size
// of the one above, down to 1×1 and staying there; each level is held by the
// one above it. Returns the top with one reference.
SurfaceDouble* BuildChain(DirectDrawDouble& dd, const DDSURFACEDESC2& d, DWORD flags, int levels, bool chain) {
    bool compressed = IsBlockCompressed(d.ddpfPixelFormat);
    SurfaceDouble* top = nullptr;
    SurfaceDouble* above = nullptr;
    DWORD w = d.dwWidth, h = d.dwHeight;
    for (int level = 0; level < levels; ++level) {
        DDSURFACEDESC2 l = d;
        l.dwWidth = w;
        l.dwHeight = h;
        l.dwFlags = flags | (compressed ? DDSD_LINEARSIZE : DDSD_PITCH);
        if (compressed)
            l.dwLinearSize = LinearSizeFor(l.ddpfPixelFormat, w, h);
        else
            l.lPitch = static_cast<LONG>(PitchFor(l.ddpfPixelFormat, w));
        if (chain) {
            l.dwFlags |= DDSD_MIPMAPCOUNT;
            l.dwMipMapCount = static_cast<DWORD>(levels - level);  // levels from here down
            if (level > 0) l.ddsCaps.dwCaps2 |= DDSCAPS2_MIPMAPSUBLEVEL;
        }
        SurfaceDouble* s = dd.world().AddSurface(dd, l);
        if (above == nullptr) {
            top = s;
        } else {
            above->Attach(*s);  // the level above holds the only reference
            s->ReleaseImpl();
        }
        above = s;
        w = std::max<DWORD>(1, w / 2);
        h = std::max<DWORD>(1, h / 2);
    }
    return top;
}

}  // namespace

const DirectDrawDouble::Vtbl& DirectDrawDouble::OwnTable() {
    static const Vtbl table = [] {
        Vtbl t = TrapTable<Interface::kDirectDraw7, Vtbl>();
        t.AddRef = &AddRefMethod<DirectDrawDouble, IDirectDraw7>;
        t.Release = &ReleaseMethod<DirectDrawDouble, IDirectDraw7>;
        t.CreateSurface = &CreateSurface;
        t.EnumSurfaces = &EnumSurfaces;
        t.GetDisplayMode = &GetDisplayMode;
        return t;
    }();
    return table;
}

DirectDrawDouble::DirectDrawDouble(Dx7Double& world) : DoubleObject(world), displayFormat(format::X8R8G8B8()) {}

HRESULT BuildSurface(DirectDrawDouble& dd, const DDSURFACEDESC2& requested, SurfaceDouble** out) {
    if (requested.dwSize != sizeof(DDSURFACEDESC2) || !(requested.dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    if (requested.dwFlags & DDSD_LPSURFACE) {
        DoubleFailure("CreateSurface with DDSD_LPSURFACE (caller-owned memory) is not supported");
        return DDERR_INVALIDPARAMS;
    }
    // Face bits belong to a cube map (dsurface.c, Windows and Wine alike).
    if ((requested.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES) && !(requested.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP))
        return DDERR_INVALIDCAPS;
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.ddsCaps = requested.ddsCaps;
    // DirectDraw marks the sub-levels of a chain itself; a mark asked for is
    // dropped, as Wine drops it.
    d.ddsCaps.dwCaps2 &= ~DDSCAPS2_MIPMAPSUBLEVEL;
    if (requested.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        d.dwWidth = dd.displayWidth;
        d.dwHeight = dd.displayHeight;
    } else {
        if (!(requested.dwFlags & DDSD_WIDTH) || !(requested.dwFlags & DDSD_HEIGHT) || requested.dwWidth == 0 ||
            requested.dwHeight == 0)
            return DDERR_INVALIDPARAMS;
        d.dwWidth = requested.dwWidth;
        d.dwHeight = requested.dwHeight;
    }
    if (requested.dwFlags & DDSD_PIXELFORMAT) {
        d.ddpfPixelFormat = requested.ddpfPixelFormat;
    } else if (requested.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) {
        return DDERR_INVALIDPIXELFORMAT;  // a depth buffer needs its format
    } else {
        d.ddpfPixelFormat = dd.displayFormat;
    }
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    // A DXT surface is whole blocks: its width and height are multiples of 4
    // (ddraw7.c test_surface_desc, Windows and Wine alike).
    if (IsBlockCompressed(d.ddpfPixelFormat) && (d.dwWidth % 4 != 0 || d.dwHeight % 4 != 0))
        return DDERR_INVALIDPARAMS;
    // A driver without DXT textures in video memory refuses one asked for
    // there; one asked for without a memory caps goes to system memory. A
    // managed one is refused by a driver without texture hardware
    // (dsurface.c CompressedTest).
    if (IsBlockCompressed(d.ddpfPixelFormat) && (d.ddsCaps.dwCaps & DDSCAPS_TEXTURE) &&
        !(d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY)) {
        if (HRESULT refusal = VidmemDxtRefusal(dd.world().driver.vidmemDxt)) {
            if (d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) return refusal;
            if ((d.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE) && refusal == DDERR_NOTEXTUREHW) return refusal;
            d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
        }
    }
    // DirectDraw says where it put the surface: video memory unless system
    // memory was asked for, and local video memory unless AGP memory was.
    constexpr DWORD kNonLocalVidMem = 0x20000000;
    if (!(d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY)) {
        d.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
        if (!(d.ddsCaps.dwCaps & kNonLocalVidMem)) d.ddsCaps.dwCaps |= DDSCAPS_LOCALVIDMEM;
    }
    // Colour keys given at creation are kept.
    DWORD keys = requested.dwFlags & (DDSD_CKDESTOVERLAY | DDSD_CKDESTBLT | DDSD_CKSRCOVERLAY | DDSD_CKSRCBLT);
    d.ddckCKDestOverlay = requested.ddckCKDestOverlay;
    d.ddckCKDestBlt = requested.ddckCKDestBlt;
    d.ddckCKSrcOverlay = requested.ddckCKSrcOverlay;
    d.ddckCKSrcBlt = requested.ddckCKSrcBlt;

    bool chain = (d.ddsCaps.dwCaps & DDSCAPS_MIPMAP) && (d.ddsCaps.dwCaps & DDSCAPS_COMPLEX);
    int levels = 1;
    if (chain) {
        if (requested.dwFlags & DDSD_MIPMAPCOUNT) {
            if (requested.dwMipMapCount == 0) return DDERR_INVALIDPARAMS;
            if (requested.dwMipMapCount > kMostLevels) {
                DoubleFailure("CreateSurface of more than 65536 mip levels: no caller means that many");
                return DDERR_INVALIDPARAMS;
            }
            levels = static_cast<int>(requested.dwMipMapCount);
        } else {
            levels = FullChainLength(d.dwWidth, d.dwHeight);
        }
    }
    DWORD flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | keys;

    if (!(d.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP)) {
        *out = BuildChain(dd, d, flags, levels, chain);
        return DD_OK;
    }
    // A cube map: the faces the description names, in the order +X, -X, +Y,
    // -Y, +Z, -Z, each with its own levels; the first is the top surface and
    // holds the others.
    if (!(d.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES)) return DDERR_INVALIDPARAMS;
    // Creating a cube map of fewer faces has brought some Windows machines
    // down (ddraw7.c test_cubemap_surfaces); Wine builds all six.
    if ((d.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES) {
        DoubleFailure("CreateSurface of a cube map of fewer than six faces, which some Windows machines do not survive");
        return DDERR_INVALIDCAPS;
    }
    SurfaceDouble* top = nullptr;
    for (DWORD face = DDSCAPS2_CUBEMAP_POSITIVEX; face <= DDSCAPS2_CUBEMAP_NEGATIVEZ; face <<= 1) {
        if (!(requested.ddsCaps.dwCaps2 & face)) continue;
        DDSURFACEDESC2 one = d;
        one.ddsCaps.dwCaps2 = (d.ddsCaps.dwCaps2 & ~DDSCAPS2_CUBEMAP_ALLFACES) | face;
        SurfaceDouble* surface = BuildChain(dd, one, flags, levels, chain);
        if (top == nullptr) {
            top = surface;
        } else {
            top->Attach(*surface);
            surface->ReleaseImpl();
        }
    }
    *out = top;
    return DD_OK;
}

}  // namespace vx::testing
