#include "transfer/dxt.h"

#include "core/commands.h"
#include "core/device_control.h"
#include "core/host.h"
#include "core/library_state.h"
#include "core/mip.h"

using vx::state;
using namespace dx;

namespace {

constexpr int kFormats = 5;  // DXT1 to DXT5

DWORD DxtFourCC(int32_t n) { return MakeFourCC('D', 'X', 'T', static_cast<char>('0' + n)); }

// One flag per format, set when the device enumerates it.
struct FormatCensus {
    uint32_t found[kFormats];
};

HRESULT VX_STDCALL CensusCallback(DDPIXELFORMAT* format, void* context) {
    if (format == nullptr || context == nullptr) return D3DENUMRET_CANCEL;
    auto* census = static_cast<FormatCensus*>(context);
    // The FourCC alone decides: some drivers list a compressed format without
    // DDPF_FOURCC in its flags.
    for (int k = 0; k < kFormats; ++k)
        if (format->dwFourCC == DxtFourCC(k + 1)) census->found[k] = 1;
    return D3DENUMRET_OK;
}

// Fills `census` from the device; false when the enumeration fails or no
// device is stored.
bool TakeCensus(FormatCensus& census) {
    census = FormatCensus{};
    IDirect3DDevice7* device = state.device;
    if (device == nullptr) return false;
    return device->EnumTextureFormats(&CensusCallback, &census) >= 0;
}

int32_t Supports(int n) {
    FormatCensus census;
    if (!TakeCensus(census)) return 0;
    return static_cast<int32_t>(census.found[n - 1]);
}

// The first plain RGB texture format of a bit count: no alpha, luminance or
// bump channel, no FourCC.
struct PlainFormatSearch {
    DWORD bitCount;
    DDPIXELFORMAT match;
};

HRESULT VX_STDCALL PlainFormatCallback(DDPIXELFORMAT* format, void* context) {
    auto* search = static_cast<PlainFormatSearch*>(context);
    constexpr DWORD kAlphaOrLuminance = DDPF_ALPHAPIXELS | DDPF_LUMINANCE;
    constexpr DWORD kBump = DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;
    if (format->dwRGBBitCount != search->bitCount || (format->dwFlags & kAlphaOrLuminance) ||
        (format->dwFlags & kBump) || format->dwFourCC != 0)
        return D3DENUMRET_OK;
    search->match = *format;
    return D3DENUMRET_CANCEL;
}

// Releases a level reference taken while stepping a chain; the chain's top is
// held by its owner and never released here.
void ReleaseLevel(IDirectDrawSurface7* level, IDirectDrawSurface7* top) {
    if (level != nullptr && level != top) level->Release();
}

// Copies up to `levels` levels of `source` into `copy`, top first, stepping
// both chains in lockstep. The copies' results are not looked at (Wine, for
// one, reports success for 2×2 and 1×1 levels it leaves unconverted); the
// copy ends early where either chain has no further level.
void CopyLevels(IDirectDrawSurface7* source, IDirectDrawSurface7* copy, DWORD levels) {
    IDirectDrawSurface7* from = source;
    IDirectDrawSurface7* to = copy;
    for (DWORD level = 0; level < levels; ++level) {
        if (level > 0) {
            DDSCAPS2 caps = vx::LevelCaps(DDSCAPS_MIPMAP);
            IDirectDrawSurface7* nextFrom = nullptr;
            HRESULT fromResult = from->GetAttachedSurface(&caps, &nextFrom);
            caps = vx::LevelCaps(DDSCAPS_MIPMAP);
            IDirectDrawSurface7* nextTo = nullptr;
            HRESULT toResult = to->GetAttachedSurface(&caps, &nextTo);
            ReleaseLevel(from, source);
            ReleaseLevel(to, copy);
            from = fromResult >= 0 ? nextFrom : nullptr;
            to = toResult >= 0 ? nextTo : nullptr;
            if (from == nullptr || to == nullptr) break;
        }
        to->BltFast(0, 0, from, nullptr, DDBLTFAST_WAIT);
    }
    ReleaseLevel(from, source);
    ReleaseLevel(to, copy);
}

}  // namespace

VX_EXPORT int32_t EnumDXTC() {
    FormatCensus census;
    if (!TakeCensus(census)) return 0;
    int32_t set = 0;
    for (int k = 0; k < kFormats; ++k) set |= static_cast<int32_t>(census.found[k]) << k;
    return set;
}

VX_EXPORT int32_t SupportsDXT1() { return Supports(1); }
VX_EXPORT int32_t SupportsDXT3() { return Supports(3); }
VX_EXPORT int32_t SupportsDXT5() { return Supports(5); }

VX_EXPORT int32_t ConvertToDXTC(uint32_t texture, int32_t compression) {
    if (compression < 1 || compression > 5) return 1;
    uint32_t record = vx::TextureFrameRecord(texture, 0);
    if (record == 0) return 1;
    auto* source = reinterpret_cast<IDirectDrawSurface7*>(vx::HostWord(record, vx::frame::kSurface));
    if (source == nullptr) return 1;
    IDirect3DDevice7* device = state.device;
    IDirectDraw7* directDraw = state.directDraw;
    if (device == nullptr || directDraw == nullptr) return vx::kNoDevice;

    DDSURFACEDESC2 from;
    vx::InitSurfaceDesc(from, 0, 0);
    HRESULT hr = source->GetSurfaceDesc(&from);
    if (hr < 0) return hr;
    hr = source->GetPixelFormat(&from.ddpfPixelFormat);
    if (hr < 0) return hr;
    if (from.ddpfPixelFormat.dwFlags & DDPF_FOURCC) return 1;

    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    desc.dwWidth = from.dwWidth;
    desc.dwHeight = from.dwHeight;

    // The bit count and masks of a plain format of the source's depth go with
    // the compressed format (zero when the device lists none).
    PlainFormatSearch search;
    search.bitCount = from.ddpfPixelFormat.dwRGBBitCount;
    search.match = desc.ddpfPixelFormat;
    hr = device->EnumTextureFormats(&PlainFormatCallback, &search);
    if (hr < 0) return hr;
    desc.ddpfPixelFormat = search.match;

    bool mipmapped = (from.ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0;
    if (mipmapped) {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        desc.dwMipMapCount = from.dwMipMapCount;
    } else {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    }
    if (from.ddsCaps.dwCaps & DDSCAPS_LOCALVIDMEM) desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = DxtFourCC(compression);

    vx::RecordedCreation creation;
    IDirectDrawSurface7* copy = nullptr;
    hr = directDraw->CreateSurface(&desc, &copy, nullptr);
    if (hr < 0 || !copy) return vx::NothingHandedOut(hr);

    if (mipmapped) {
        CopyLevels(source, copy, from.dwMipMapCount);
    } else {
        hr = copy->BltFast(0, 0, source, nullptr, DDBLTFAST_WAIT);
        if (hr < 0) {
            copy->Release();
            return hr;
        }
    }

    // The copy's creation reference now belongs to the frame record.
    vx::HostWord(record, vx::frame::kSurface) = reinterpret_cast<uint32_t>(copy);
    vx::HostWord(record, vx::frame::kSecondSurface) = reinterpret_cast<uint32_t>(copy);
    creation.InstalledAt(vx::HostWord(record, vx::frame::kSurface));

    // A lock and unlock of the whole copy, so that it is complete before the
    // runtime draws with it.
    DDSURFACEDESC2 locked;
    vx::InitSurfaceDesc(locked, 0, 0);
    hr = copy->Lock(nullptr, &locked, 0, nullptr);
    if (hr < 0) {
        // The record no longer names the replaced surface: its reference goes
        // too, or nothing would ever give it back.
        source->Release();
        return hr;
    }
    copy->Unlock(nullptr);
    return static_cast<int32_t>(source->Release());
}
