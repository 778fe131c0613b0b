/*
 * Answers capability questions from two sources: a description cached in the shared library state,
 * and live calls to the device. The flag queries and the device name read the cache and only mask
 * or compare, so they depend on what the last attachment stored there. The record queries fetch a
 * new description into a local one and copy it out only after the call has succeeded. The stencil
 * queries walk from the device to its render target, and in one case on to the depth buffer,
 * releasing each surface as soon as its data has been read.
 */
#include "state/caps.h"

#include <cstring>

#include "core/commands.h"
#include "core/library_state.h"

using vx::kNoDevice;
using vx::state;
using namespace dx;

namespace {

// The eight flags fill the low byte of the word, one bit each, so the test for all of them is a
// comparison with 0xFF.
constexpr DWORD kAllStencilOps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                                 D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                                 D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
constexpr DWORD kAllZCmps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                            D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                            D3DPCMPCAPS_ALWAYS;
static_assert(kAllStencilOps == 0xFF && kAllZCmps == 0xFF, "eight operations each");

// One set bit of the mask is enough, and the result is brought down to 1 whichever bit it was.
// With a two-bit mask this means "either".
int32_t Any(DWORD word, DWORD mask) { return (word & mask) != 0 ? 1 : 0; }
// Each bit of the mask must be set; bits outside it are ignored. For the mask 0xFF, 0xFFFFFFFE
// gives 0 because bit 0 is missing, while 0x1FF gives 1.
int32_t All(DWORD word, DWORD mask) { return (word & mask) == mask ? 1 : 0; }

// The device kinds the library can name, in the order they are compared.
struct DeviceKind {
    const GUID* guid;
    const char* name;
    uint32_t code;  // word 22 of the device capability record
};
const char kHalName[] = "IID_IDirect3DHALDevice";
const char kTnLHalName[] = "IID_IDirect3DTnLHalDevice";
const char kRgbName[] = "IID_IDirect3DRGBDevice";
const DeviceKind kDeviceKinds[] = {
    {&IID_IDirect3DHALDevice, kHalName, vx::devcaps::kHal},
    {&IID_IDirect3DTnLHalDevice, kTnLHalName, vx::devcaps::kTnLHal},
    {&IID_IDirect3DRGBDevice, kRgbName, vx::devcaps::kRgb},
};

// Compares whole GUIDs and returns a pointer into the static table, so the result stays valid;
// null means a GUID that is not in the table, which callers have to test for.
const DeviceKind* KindOf(const GUID& guid) {
    for (const DeviceKind& kind : kDeviceKinds)
        if (SameGuid(guid, *kind.guid)) return &kind;
    return nullptr;
}

// Copies a 32-bit field, float or not, as its bit pattern.
template <typename Field>
uint32_t Word(const Field& field) {
    static_assert(sizeof(Field) == 4, "a 32-bit field");
    uint32_t word;
    // Copying the bytes keeps a float's bits, where an assignment would convert its value: 0.5f
    // becomes 0x3F000000, not 0.
    std::memcpy(&word, &field, sizeof word);
    return word;
}
// Overload resolution prefers this plain function for a WORD. The template would fail its size
// assertion on a two-byte field. 0xBEEF becomes 0x0000BEEF.
uint32_t Word(WORD field) { return field; }  // widened with zeros

// Fresh capabilities from the device, prepared as for the attachment.
HRESULT ReadCaps(D3DDEVICEDESC7& desc) {
    IDirect3DDevice7* device = state.device;
    // On this path desc stays uninitialised, so a caller must test the result before reading it.
    if (!device) return kNoDevice;
    vx::InitDeviceDesc(desc);
    return device->GetCaps(&desc);
}

// The member pointer selects the triangle or line block, so both queries share one path. The
// record needs room for 14 words.
HRESULT CopyPrimCaps(uint32_t* record, const D3DPRIMCAPS D3DDEVICEDESC7::*member) {
    D3DDEVICEDESC7 desc;
    HRESULT hr = ReadCaps(desc);
    // Only negative codes are failures; a positive success code goes on to the copy and is
    // returned unchanged.
    if (hr < 0) return hr;
    static_assert(sizeof(D3DPRIMCAPS) == vx::kPrimCapsWords * 4, "fourteen words");
    std::memcpy(record, &(desc.*member), sizeof(D3DPRIMCAPS));
    return hr;
}

// The pixel format of a surface, read with a properly prepared description.
bool ReadPixelFormat(IDirectDrawSurface7* surface, DDPIXELFORMAT& format) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    // On failure the caller's format is not assigned and must not be used.
    if (surface->GetSurfaceDesc(&desc) != DD_OK) return false;
    format = desc.ddpfPixelFormat;
    return true;
}

// The device's current render target, with the reference GetRenderTarget
// added; null while detached or when there is none.
IDirectDrawSurface7* CurrentRenderTarget() {
    IDirect3DDevice7* device = state.device;
    if (!device) return nullptr;
    IDirectDrawSurface7* target = nullptr;
    if (device->GetRenderTarget(&target) != DD_OK) return nullptr;
    return target;
}

}  // namespace

VX_EXPORT int32_t SupportsBumpMapping() {
    if (!state.attached) return -1;
    return Any(state.deviceDesc.dwTextureOpCaps, D3DTEXOPCAPS_BUMPENVMAP);
}

VX_EXPORT int32_t SupportsLumiBumpMapping() {
    if (!state.attached) return -1;
    return Any(state.deviceDesc.dwTextureOpCaps, D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
}

VX_EXPORT int32_t SupportsAllStencilOPs() { return All(state.deviceDesc.dwStencilCaps, kAllStencilOps); }

VX_EXPORT int32_t SupportsRangeFog() { return Any(state.deviceDesc.dpcTriCaps.dwRasterCaps, D3DPRASTERCAPS_FOGRANGE); }

VX_EXPORT int32_t SupportsMipMapLODBias() {
    return Any(state.deviceDesc.dpcTriCaps.dwRasterCaps, D3DPRASTERCAPS_MIPMAPLODBIAS);
}

VX_EXPORT int32_t SupportsCullCCW() { return Any(state.deviceDesc.dpcTriCaps.dwMiscCaps, D3DPMISCCAPS_CULLCCW); }

VX_EXPORT int32_t SupportsAntiAliasing() {
    // Either kind of antialiasing counts, hence Any with both bits rather than All.
    return Any(state.deviceDesc.dpcTriCaps.dwRasterCaps,
               D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT | D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT);
}

VX_EXPORT int32_t SupportsAllZCmpCaps() { return All(state.deviceDesc.dpcTriCaps.dwZCmpCaps, kAllZCmps); }

VX_EXPORT int32_t SupportsAnisotropy() {
    return Any(state.deviceDesc.dpcTriCaps.dwRasterCaps, D3DPRASTERCAPS_ANISOTROPY);
}

// The record needs room for 26 words, since the highest index written is 25.
VX_EXPORT int32_t GetDevCaps(uint32_t* record) {
    D3DDEVICEDESC7 desc;
    HRESULT hr = ReadCaps(desc);
    if (hr < 0) return hr;
    // Word by word: the caller's record is plain memory, and word 22 is left
    // alone for a device of no known kind.
    record[0] = Word(desc.dwDevCaps);
    record[1] = Word(desc.dwDeviceRenderBitDepth);
    record[2] = Word(desc.dwDeviceZBufferBitDepth);
    record[3] = Word(desc.dwMinTextureWidth);
    record[4] = Word(desc.dwMinTextureHeight);
    record[5] = Word(desc.dwMaxTextureWidth);
    record[6] = Word(desc.dwMaxTextureHeight);
    record[7] = Word(desc.dwMaxTextureRepeat);
    record[8] = Word(desc.dwMaxTextureAspectRatio);
    record[9] = Word(desc.dwMaxAnisotropy);
    record[10] = Word(desc.dvGuardBandLeft);
    record[11] = Word(desc.dvGuardBandTop);
    record[12] = Word(desc.dvGuardBandRight);
    record[13] = Word(desc.dvGuardBandBottom);
    record[14] = Word(desc.dvExtentsAdjust);
    record[15] = Word(desc.dwStencilCaps);
    record[16] = Word(desc.dwFVFCaps);
    record[17] = Word(desc.dwTextureOpCaps);
    record[18] = Word(desc.wMaxTextureBlendStages);
    record[19] = Word(desc.wMaxSimultaneousTextures);
    record[20] = Word(desc.dwMaxActiveLights);
    record[21] = Word(desc.dvMaxVertexW);
    // The index jumps from 21 to 23 because word 22 depends on the GUID and is written last, if at
    // all.
    record[23] = Word(desc.wMaxUserClipPlanes);
    record[24] = Word(desc.wMaxVertexBlendMatrices);
    record[25] = Word(desc.dwVertexProcessingCaps);
    if (const DeviceKind* kind = KindOf(desc.deviceGUID)) record[vx::devcaps::kDeviceKind] = kind->code;
    return hr;
}

VX_EXPORT int32_t GetTriCaps(uint32_t* record) { return CopyPrimCaps(record, &D3DDEVICEDESC7::dpcTriCaps); }

VX_EXPORT int32_t GetLineCaps(uint32_t* record) { return CopyPrimCaps(record, &D3DDEVICEDESC7::dpcLineCaps); }

VX_EXPORT const char* GetDeviceGUID() {
    const DeviceKind* kind = KindOf(state.deviceDesc.deviceGUID);
    return kind ? kind->name : nullptr;
}

VX_EXPORT int32_t GetStencilBitDepth() {
    IDirectDrawSurface7* target = CurrentRenderTarget();
    if (!target) return -1;
    DDSCAPS2 caps = {DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* depth = nullptr;
    HRESULT hr = target->GetAttachedSurface(&caps, &depth);
    // Released before the result is looked at, so that the early return below cannot keep the
    // reference. The depth surface has its own reference and stays usable.
    target->Release();
    // Success without a surface is no depth buffer either.
    if (hr != DD_OK || !depth) return -1;
    DDPIXELFORMAT format;
    bool read = ReadPixelFormat(depth, format);
    // Released before the test of read for the same reason; format is a local copy and outlives
    // the surface.
    depth->Release();
    if (!read) return -1;
    return int32_t(format.dwStencilBitDepth);
}

VX_EXPORT int32_t StencilBufferBitDepth() {
    IDirectDrawSurface7* target = CurrentRenderTarget();
    if (!target) return -1;
    DDPIXELFORMAT format;
    bool read = ReadPixelFormat(target, format);
    target->Release();
    if (!read) return -1;
    // In a colour format the word that would hold the stencil depth is the red
    // mask: only a stencil format has stencil bits.
    if (!(format.dwFlags & DDPF_STENCILBUFFER)) return 0;
    return int32_t(format.dwStencilBitDepth);
}
