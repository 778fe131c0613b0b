#include "testing/surface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "testing/dx7_double.h"

namespace vx::testing {
namespace {

using namespace dx;

constexpr HRESULT DDERR_CANNOTATTACHSURFACE = static_cast<HRESULT>(0x8876000Au);
constexpr HRESULT DDERR_NOCOLORKEY = static_cast<HRESULT>(0x887600D7u);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = static_cast<HRESULT>(0x8876019Au);
constexpr HRESULT DDERR_SURFACENOTATTACHED = static_cast<HRESULT>(0x887601CCu);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248u);
constexpr HRESULT DDERR_DCALREADYCREATED = static_cast<HRESULT>(0x8876026Cu);
constexpr HRESULT DDERR_NODC = static_cast<HRESULT>(0x8876024Au);
constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u);
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;

SurfaceDouble& S(IDirectDrawSurface7* self) { return SurfaceDouble::Of(self); }

// True when each wanted bit is present; extra bits in have do not matter. Having 0x3 satisfies a
// wish for 0x1 but not for 0x4, and an all-zero wish matches any surface.
bool Contains(const DDSCAPS2& have, const DDSCAPS2& want) {
    return (have.dwCaps & want.dwCaps) == want.dwCaps && (have.dwCaps2 & want.dwCaps2) == want.dwCaps2 &&
           (have.dwCaps3 & want.dwCaps3) == want.dwCaps3 && (have.dwCaps4 & want.dwCaps4) == want.dwCaps4;
}

// The colour key selected by a GetColorKey/SetColorKey flag word, with the
// description flag that says it is set.
struct KeySlot {
    // Points into the surface's own description, so writing through it changes the surface.
    DDCOLORKEY* key;
    DWORD descFlag;
};

// DDCKEY_COLORSPACE only says how to read the key, so it is masked off first. A word that names no
// key or several at once returns false and leaves out unset.
bool SelectKey(SurfaceDouble& s, DWORD which, KeySlot* out) {
    switch (which & ~DDCKEY_COLORSPACE) {
        case DDCKEY_SRCBLT: *out = {&s.desc.ddckCKSrcBlt, DDSD_CKSRCBLT}; return true;
        case DDCKEY_DESTBLT: *out = {&s.desc.ddckCKDestBlt, DDSD_CKDESTBLT}; return true;
        case DDCKEY_SRCOVERLAY: *out = {&s.desc.ddckCKSrcOverlay, DDSD_CKSRCOVERLAY}; return true;
        case DDCKEY_DESTOVERLAY: *out = {&s.desc.ddckCKDestOverlay, DDSD_CKDESTOVERLAY}; return true;
        default: return false;
    }
}

// Right and bottom are exclusive: on a 64 by 64 surface {0, 0, 64, 64} fits, while {10, 10, 10,
// 20} is refused as empty. The earlier tests make right and bottom positive before they are cast
// to unsigned. Null stands for the whole surface.
bool RectInside(const RECT* r, const SurfaceDouble& s) {
    if (r == nullptr) return true;
    return r->left >= 0 && r->top >= 0 && r->left < r->right && r->top < r->bottom &&
           static_cast<DWORD>(r->right) <= s.width() && static_cast<DWORD>(r->bottom) <= s.height();
}

HRESULT VX_STDCALL AddAttachedSurface(IDirectDrawSurface7* self, IDirectDrawSurface7* other) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("AddAttachedSurface", {Word(other)})) return hr;
    if (other == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceDouble& o = SurfaceDouble::Of(other);
    // A surface attached to itself would hold its own reference, and its count could not reach 0
    // through its users' releases.
    if (&o == &s) return DDERR_CANNOTATTACHSURFACE;
    // Windows attaches a depth buffer only of its surface's size (Wine takes
    // any size).
    if ((o.desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) && (o.width() != s.width() || o.height() != s.height()))
        return DDERR_CANNOTATTACHSURFACE;
    if (std::find(s.attached.begin(), s.attached.end(), &o) != s.attached.end()) return DDERR_SURFACEALREADYATTACHED;
    s.Attach(o);
    return DD_OK;
}

HRESULT VX_STDCALL DeleteAttachedSurface(IDirectDrawSurface7* self, DWORD flags, IDirectDrawSurface7* other) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("DeleteAttachedSurface", {flags, Word(other)})) return hr;
    if (other == nullptr) {
        // The list is emptied before the releases, because a release can be the last one and run
        // further cleanup, which then no longer finds these entries here. ReleaseImpl keeps the
        // releases out of the call log.
        std::vector<SurfaceDouble*> all;
        all.swap(s.attached);
        for (SurfaceDouble* a : all) a->ReleaseImpl();
        return DD_OK;
    }
    auto it = std::find(s.attached.begin(), s.attached.end(), &SurfaceDouble::Of(other));
    if (it == s.attached.end()) return DDERR_SURFACENOTATTACHED;
    SurfaceDouble* a = *it;
    s.attached.erase(it);
    a->ReleaseImpl();
    return DD_OK;
}

// Returns 0 when pixels cannot be handled one by one: block-compressed data, less than one byte,
// or more than the four bytes a DWORD holds. ColorFill and CopyPixels do nothing on 0.
DWORD BytesPerPixel(const SurfaceDouble& s) {
    if (IsBlockCompressed(s.desc.ddpfPixelFormat)) return 0;
    DWORD bytes = s.desc.ddpfPixelFormat.dwRGBBitCount / 8;
    return bytes <= 4 ? bytes : 0;
}

RECT Whole(const SurfaceDouble& s) { return RECT{0, 0, static_cast<LONG>(s.width()), static_cast<LONG>(s.height())}; }

DWORD PixelAt(const SurfaceDouble& s, const std::vector<uint8_t>& memory, LONG x, LONG y, DWORD bytes) {
    // Starting from zero keeps the upper bytes clear when a pixel has fewer than four. With a
    // pitch of 128 and 2 bytes a pixel, pixel (3, 2) is read at 2 * 128 + 3 * 2 = 262.
    DWORD v = 0;
    std::memcpy(&v, &memory[y * s.desc.lPitch + x * bytes], bytes);
    return v;
}

// Compares the whole pixel as one number, with both ends included, not channel by channel.
bool InKey(DWORD pixel, const DDCOLORKEY& key) {
    return pixel >= key.dwColorSpaceLowValue && pixel <= key.dwColorSpaceHighValue;
}

// Fills the destination rectangle with the fill colour's low bytes.
void ColorFill(SurfaceDouble& s, const RECT& r, DWORD color) {
    // On a 16-bit surface a fill colour of 0x12345678 stores 0x5678. The caller has already
    // checked that the rectangle lies inside.
    DWORD bytes = BytesPerPixel(s);
    if (bytes == 0) return;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) std::memcpy(&s.memory[y * s.desc.lPitch + x * bytes], &color, bytes);
}

// The flags must equal DDPF_RGB exactly, so a format that also carries alpha does not match.
bool IsX8R8G8B8(const DDPIXELFORMAT& f) {
    return f.dwFlags == DDPF_RGB && f.dwRGBBitCount == 32 && f.dwRBitMask == 0xFF0000 && f.dwGBitMask == 0xFF00 &&
           f.dwBBitMask == 0xFF;
}

// The channel of `pixel` under mask `from`, scaled to mask `to`, rounding to
// the nearest value (5 bits of 31 become 6 bits of 63). A channel the source
// lacks is 0, an alpha it lacks opaque.
DWORD ScaleChannel(DWORD pixel, DWORD from, DWORD to, bool alpha) {
    if (to == 0) return 0;
    if (from == 0) return alpha ? to : 0;
    const int fromShift = __builtin_ctz(from), toShift = __builtin_ctz(to);
    const uint64_t fromMax = from >> fromShift, toMax = to >> toShift;
    const uint64_t value = (pixel & from) >> fromShift;
    return static_cast<DWORD>((value * toMax + fromMax / 2) / fromMax) << toShift & to;
}

// Whether a copy between two RGB formats of one bit count converts its
// pixels: where the colour masks differ. Formats of one layout, with or
// without alpha, copy their words as they are (X1R5G5B5 onto A1R5G5B5 keeps
// the X bit as alpha, ddraw7.c test_surface_format_conversion_alpha).
bool Converts(const DDPIXELFORMAT& from, const DDPIXELFORMAT& to) {
    return (from.dwFlags & DDPF_RGB) && (to.dwFlags & DDPF_RGB) &&
           (from.dwRBitMask != to.dwRBitMask || from.dwGBitMask != to.dwGBitMask || from.dwBBitMask != to.dwBBitMask);
}

DWORD Convert(DWORD pixel, const DDPIXELFORMAT& from, const DDPIXELFORMAT& to) {
    const DWORD fromAlpha = (from.dwFlags & DDPF_ALPHAPIXELS) ? from.dwRGBAlphaBitMask : 0;
    const DWORD toAlpha = (to.dwFlags & DDPF_ALPHAPIXELS) ? to.dwRGBAlphaBitMask : 0;
    return ScaleChannel(pixel, from.dwRBitMask, to.dwRBitMask, false) |
           ScaleChannel(pixel, from.dwGBitMask, to.dwGBitMask, false) |
           ScaleChannel(pixel, from.dwBBitMask, to.dwBBitMask, false) | ScaleChannel(pixel, fromAlpha, toAlpha, true);
}

// Copies `from` (rectangle r) onto `to` (rectangle d), scaling by picking the
// nearest source pixel, skipping source pixels in the source key and writing
// only onto destination pixels in the destination key, when given. Pixels
// move only between uncompressed surfaces of the same bit count: word for
// word between formats of one layout, converted between RGB formats whose
// colour masks differ (R5G6B5 and A1R5G5B5). A source-keyed copy of X8R8G8B8
// pixels matches and writes their X byte as the driver does.
void CopyPixels(SurfaceDouble& to, const RECT& d, const SurfaceDouble& from, const RECT& r, const DDCOLORKEY* srcKey,
                const DDCOLORKEY* dstKey) {
    DWORD bytes = BytesPerPixel(to);
    if (bytes == 0 || bytes != BytesPerPixel(from)) return;
    const std::vector<uint8_t> source = from.memory;  // the two may be one surface
    const LONG dw = d.right - d.left, dh = d.bottom - d.top;
    const LONG sw = r.right - r.left, sh = r.bottom - r.top;
    const bool keyedX8 = srcKey && IsX8R8G8B8(from.desc.ddpfPixelFormat);
    const KeyedX8 driver = from.world().driver.keyedX8;
    const bool converts = Converts(from.desc.ddpfPixelFormat, to.desc.ddpfPixelFormat);
    for (LONG y = 0; y < dh; ++y)
        for (LONG x = 0; x < dw; ++x) {
            DWORD pixel = PixelAt(from, source, r.left + x * sw / dw, r.top + y * sh / dh, bytes);
            if (keyedX8) {
                if (InX8Key(driver, pixel, *srcKey)) continue;
                pixel = LandedX8(driver, pixel);
            } else if (srcKey && InKey(pixel, *srcKey)) {
                continue;
            }
            if (dstKey && !InKey(PixelAt(to, to.memory, d.left + x, d.top + y, bytes), *dstKey)) continue;
            if (converts) pixel = Convert(pixel, from.desc.ddpfPixelFormat, to.desc.ddpfPixelFormat);
            std::memcpy(&to.memory[(d.top + y) * to.desc.lPitch + (d.left + x) * bytes], &pixel, bytes);
        }
}

// The colour key that a blit flag asks for, or null when the flag is not
// given or the surface has no such key.
const DDCOLORKEY* KeyIf(bool wanted, const SurfaceDouble& s, DWORD descFlag, const DDCOLORKEY& key) {
    // Returns the address of the argument, so callers must pass a key that lives in a surface's
    // description, not a temporary.
    return wanted && (s.desc.dwFlags & descFlag) ? &key : nullptr;
}

HRESULT VX_STDCALL Blt(IDirectDrawSurface7* self, RECT* dst, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags,
                       DDBLTFX* fx) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("Blt", {Word(dst), Word(src), Word(srcRect), flags, Word(fx)})) return hr;
    if (!RectInside(dst, s)) return DDERR_INVALIDRECT;
    if (s.locked) return DDERR_SURFACEBUSY;
    RECT d = dst ? *dst : Whole(s);
    // A fill returns before the source is looked at, so src may be null here.
    if (flags & DDBLT_COLORFILL) {
        if (fx == nullptr) return DDERR_INVALIDPARAMS;
        // Windows fills no DXT surface (Wine: DDERR_INVALIDPARAMS).
        if (IsBlockCompressed(s.desc.ddpfPixelFormat)) return E_NOTIMPL;
        ColorFill(s, d, fx->dwFillColor);
        return DD_OK;
    }
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceDouble& from = SurfaceDouble::Of(src);
    if (!RectInside(srcRect, from)) return DDERR_INVALIDRECT;
    if (from.locked) return DDERR_SURFACEBUSY;
    // Between two DirectDraw objects Windows copies only without a format
    // conversion (Wine copies nothing between them: E_NOTIMPL).
    if (from.directDraw != s.directDraw &&
        std::memcmp(&from.desc.ddpfPixelFormat, &s.desc.ddpfPixelFormat, sizeof(DDPIXELFORMAT)) != 0)
        return E_NOTIMPL;
    // Wine refuses a Blt that asks for a source key the source does not have
    // (BltFast copies as if not asked).
    if ((flags & DDBLT_KEYSRC) && !(from.desc.dwFlags & DDSD_CKSRCBLT)) return DDERR_INVALIDPARAMS;
    CopyPixels(s, d, from, srcRect ? *srcRect : Whole(from),
               KeyIf(flags & DDBLT_KEYSRC, from, DDSD_CKSRCBLT, from.desc.ddckCKSrcBlt),
               KeyIf(flags & DDBLT_KEYDEST, s, DDSD_CKDESTBLT, s.desc.ddckCKDestBlt));
    return DD_OK;
}

HRESULT VX_STDCALL BltFast(IDirectDrawSurface7* self, DWORD x, DWORD y, IDirectDrawSurface7* src, RECT* srcRect,
                           DWORD trans) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("BltFast", {x, y, Word(src), Word(srcRect), trans})) return hr;
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceDouble& from = SurfaceDouble::Of(src);
    if (!RectInside(srcRect, from)) return DDERR_INVALIDRECT;
    RECT r = srcRect ? *srcRect : Whole(from);
    // The destination takes the source's size, so BltFast does not scale: a source 10 wide at x 10
    // covers 10 to 20. A huge x such as 0xffffffff becomes -1 and fails the check below; a
    // rectangle over the edge is refused, not clipped.
    RECT d{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + (r.right - r.left)),
           static_cast<LONG>(y + (r.bottom - r.top))};
    if (!RectInside(&d, s)) return DDERR_INVALIDRECT;
    if (s.locked || from.locked) return DDERR_SURFACEBUSY;
    CopyPixels(s, d, from, r, KeyIf(trans & DDBLTFAST_SRCCOLORKEY, from, DDSD_CKSRCBLT, from.desc.ddckCKSrcBlt),
               KeyIf(trans & DDBLTFAST_DESTCOLORKEY, s, DDSD_CKDESTBLT, s.desc.ddckCKDestBlt));
    return DD_OK;
}

HRESULT VX_STDCALL GetAttachedSurface(IDirectDrawSurface7* self, DDSCAPS2* caps, IDirectDrawSurface7** out) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("GetAttachedSurface", {Word(caps), Word(out)})) return hr;
    if (caps == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceDouble* found = s.FindAttached(*caps);
    if (found == nullptr) {
        *out = nullptr;
        return DDERR_NOTFOUND;
    }
    // The caller receives this reference and has to release it. It is counted without an AddRef
    // entry in the log.
    found->AddRefImpl();
    *out = found->iface();
    return DD_OK;
}

HRESULT VX_STDCALL GetCaps(IDirectDrawSurface7* self, DDSCAPS2* caps) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("GetCaps", {Word(caps)})) return hr;
    if (caps == nullptr) return DDERR_INVALIDPARAMS;
    *caps = s.desc.ddsCaps;
    return DD_OK;
}

HRESULT VX_STDCALL GetColorKey(IDirectDrawSurface7* self, DWORD which, DDCOLORKEY* key) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("GetColorKey", {which, Word(key)})) return hr;
    KeySlot slot;
    if (key == nullptr || !SelectKey(s, which, &slot)) return DDERR_INVALIDPARAMS;
    // The flag decides, not the value, because a key of 0 is a valid colour.
    if (!(s.desc.dwFlags & slot.descFlag)) return DDERR_NOCOLORKEY;
    *key = *slot.key;
    return DD_OK;
}

HRESULT VX_STDCALL SetColorKey(IDirectDrawSurface7* self, DWORD which, DDCOLORKEY* key) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("SetColorKey", {which, Word(key)})) return hr;
    KeySlot slot;
    if (!SelectKey(s, which, &slot)) return DDERR_INVALIDPARAMS;
    if (key == nullptr) {
        s.desc.dwFlags &= ~slot.descFlag;
        *slot.key = DDCOLORKEY{};
        return DD_OK;
    }
    // Without DDCKEY_COLORSPACE the key is a single colour.
    *slot.key = *key;
    // Given {5, 9}, the surface stores {5, 5} without DDCKEY_COLORSPACE and {5, 9} with it.
    if (!(which & DDCKEY_COLORSPACE)) slot.key->dwColorSpaceHighValue = key->dwColorSpaceLowValue;
    s.desc.dwFlags |= slot.descFlag;
    return DD_OK;
}

// Whether a surface's format has a DC on every platform: no DXT, depth,
// palette, luminance (L8, A8L8) or 8-bit RGB (R3G3B2) surface has one
// (ddraw7.c test_getdc).
bool GivesDc(const DDSURFACEDESC2& d) {
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    constexpr DWORD kNoDc = DDPF_FOURCC | DDPF_PALETTEINDEXED8 | DDPF_LUMINANCE | DDPF_ZBUFFER;
    if ((d.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) || (f.dwFlags & kNoDc)) return false;
    return !(f.dwFlags & DDPF_RGB) || f.dwRGBBitCount >= 16;
}

HRESULT VX_STDCALL GetDC(IDirectDrawSurface7* self, HDC* dc) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("GetDC", {Word(dc)})) return hr;
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    if (!GivesDc(s.desc) || RefusesDc(s.world().driver.formatDc, s.desc.ddpfPixelFormat)) {
        *dc = nullptr;  // a refused DC is null
        return DDERR_CANTCREATEDC;
    }
    if (s.dcOut) return DDERR_DCALREADYCREATED;
    s.dcOut = true;
    *dc = s.dc();
    return DD_OK;
}

HRESULT VX_STDCALL ReleaseDC(IDirectDrawSurface7* self, HDC dc) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("ReleaseDC", {Word(dc)})) return hr;
    if (!s.dcOut) return DDERR_NODC;
    // A wrong handle leaves dcOut set, so the right one can still be given back.
    if (dc != s.dc()) return DDERR_INVALIDPARAMS;
    s.dcOut = false;
    return DD_OK;
}

HRESULT VX_STDCALL GetPixelFormat(IDirectDrawSurface7* self, DDPIXELFORMAT* format) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("GetPixelFormat", {Word(format)})) return hr;
    if (format == nullptr) return DDERR_INVALIDPARAMS;
    *format = s.desc.ddpfPixelFormat;
    return DD_OK;
}

HRESULT VX_STDCALL GetSurfaceDesc(IDirectDrawSurface7* self, DDSURFACEDESC2* desc) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("GetSurfaceDesc", {Word(desc)})) return hr;
    // The caller must fill in dwSize before the call; the whole structure is then overwritten.
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *desc = s.Described();
    return DD_OK;
}

HRESULT VX_STDCALL Lock(IDirectDrawSurface7* self, RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("Lock", {Word(rect), Word(desc), flags, Word(event)})) return hr;
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2) || !RectInside(rect, s)) return DDERR_INVALIDPARAMS;
    // A surface whose DC is out does not lock (ddraw7.c test_getdc).
    if (s.locked || s.dcOut) return DDERR_SURFACEBUSY;
    *desc = s.desc;
    if (IsBlockCompressed(s.desc.ddpfPixelFormat) && (s.desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) &&
        (s.desc.dwFlags & DDSD_LINEARSIZE))
        desc->dwLinearSize = ReportedDxtLockSize(s.world().driver.dxtLockSize, s.desc);
    size_t offset = 0;
    if (rect != nullptr && !IsBlockCompressed(s.desc.ddpfPixelFormat))
        offset = rect->top * s.desc.lPitch + rect->left * (s.desc.ddpfPixelFormat.dwRGBBitCount / 8);
    desc->lpSurface = s.memory.data() + offset;
    if (s.lockReportsLpSurface) desc->dwFlags |= DDSD_LPSURFACE;
    s.locked = true;
    s.lockFlags = flags;
    return DD_OK;
}

HRESULT VX_STDCALL Unlock(IDirectDrawSurface7* self, RECT* rect) {
    SurfaceDouble& s = S(self);
    if (HRESULT hr = s.Enter("Unlock", {Word(rect)})) return hr;
    if (!s.locked) return DDERR_NOTLOCKED;
    s.locked = false;
    return DD_OK;
}

}  // namespace

// Built once, with traps in all slots first and the implemented methods written over them. Each
// new object copies it, so patching one object's table leaves this one alone. A new method needs
// an assignment here, or its slot still ends the program.
const SurfaceDouble::Vtbl& SurfaceDouble::OwnTable() {
    static const Vtbl table = [] {
        Vtbl t = TrapTable<Interface::kDirectDrawSurface7, Vtbl>();
        t.AddRef = &AddRefMethod<SurfaceDouble, IDirectDrawSurface7>;
        t.Release = &ReleaseMethod<SurfaceDouble, IDirectDrawSurface7>;
        t.AddAttachedSurface = &AddAttachedSurface;
        t.Blt = &Blt;
        t.BltFast = &BltFast;
        t.DeleteAttachedSurface = &DeleteAttachedSurface;
        t.GetAttachedSurface = &GetAttachedSurface;
        t.GetCaps = &GetCaps;
        t.GetColorKey = &GetColorKey;
        t.GetDC = &GetDC;
        t.GetPixelFormat = &GetPixelFormat;
        t.GetSurfaceDesc = &GetSurfaceDesc;
        t.Lock = &Lock;
        t.ReleaseDC = &ReleaseDC;
        t.SetColorKey = &SetColorKey;
        t.Unlock = &Unlock;
        return t;
    }();
    return table;
}

SurfaceDouble::SurfaceDouble(Dx7Double& world, const DDSURFACEDESC2& d) : DoubleObject(world), desc(d) {
    desc.lpSurface = nullptr;
    desc.dwFlags &= ~DDSD_LPSURFACE;
    // The description must arrive with its pitch or linear size filled in: a pitch of 128 and a
    // height of 32 give 4096 bytes.
    size_t bytes =
        IsBlockCompressed(desc.ddpfPixelFormat) ? desc.dwLinearSize : static_cast<size_t>(desc.lPitch) * desc.dwHeight;
    memory.assign(bytes, 0);
}

DDSURFACEDESC2 SurfaceDouble::Described() const {
    DDSURFACEDESC2 d = desc;
    if (d.ddsCaps.dwCaps & DDSCAPS_ZBUFFER)
        d.lPitch = ReportedDepthPitch(world().driver.depthPitch, desc.lPitch);
    return d;
}

// Searches from the latest attachment back, so the newest match wins; null means none matches.
SurfaceDouble* SurfaceDouble::FindAttached(const DDSCAPS2& caps) const {
    for (auto it = attached.rbegin(); it != attached.rend(); ++it)
        if (Contains((*it)->desc.ddsCaps, caps)) return *it;
    return nullptr;
}

// Does not look for duplicates; AddAttachedSurface does that before calling. The reference taken
// here is the one that detaching gives back.
void SurfaceDouble::Attach(SurfaceDouble& other) {
    other.AddRefImpl();
    attached.push_back(&other);
}

// Releasing an attached surface can be its last release too, so a chain of surfaces unwinds one
// level at a time.
void SurfaceDouble::OnLastRelease() {
    std::vector<SurfaceDouble*> all;
    all.swap(attached);
    for (SurfaceDouble* a : all) a->ReleaseImpl();
}

bool IsBlockCompressed(const DDPIXELFORMAT& format) { return (format.dwFlags & DDPF_FOURCC) != 0; }

DWORD PitchFor(const DDPIXELFORMAT& format, DWORD width) {
    DWORD bits = format.dwRGBBitCount;  // shares its word with the depth, bump and luminance counts
    // A 24-bit depth buffer takes 4 bytes a pixel (d3d.c enum_z_fmt_cb).
    if ((format.dwFlags & DDPF_ZBUFFER) && bits == 24) bits = 32;
    // Rounds each row up to a multiple of 4 bytes: 5 pixels of 24-bit colour need 15 bytes and get
    // 16.
    return (width * bits / 8 + 3) & ~3u;
}

// Counts 4 by 4 blocks, rounding partial ones up. A 6 by 1 DXT1 surface has 2 * 1 blocks of 8
// bytes, so 16 bytes; other codes take 16 bytes a block. A zero dimension still counts as one
// block.
DWORD LinearSizeFor(const DDPIXELFORMAT& format, DWORD width, DWORD height) {
    DWORD block = format.dwFourCC == MakeFourCC('D', 'X', 'T', '1') ? 8 : 16;
    return std::max<DWORD>(1, (width + 3) / 4) * std::max<DWORD>(1, (height + 3) / 4) * block;
}

}  // namespace vx::testing
