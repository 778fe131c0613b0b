#include "surfaces/render_target.h"

#include "core/commands.h"
#include "core/host.h"
#include "core/library_state.h"
#include "surfaces/target_steps.h"

using vx::HostWord;
using vx::kNoDevice;
using vx::state;
using namespace dx;
namespace frame = vx::frame;

namespace {

constexpr HRESULT DDERR_INVALIDSURFACETYPE = static_cast<HRESULT>(0x88760250u);

// DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK
constexpr DWORD kRefreshLock = 0x811;

constexpr DWORD kSizeAndFormat = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
constexpr DWORD kTargetCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr DWORD kVidmemCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
constexpr DWORD kBumpFlags = kSizeAndFormat | DDSD_TEXTURESTAGE;
constexpr DWORD kProbeFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
constexpr DWORD kProbeCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
constexpr DWORD kProbeSize = 16;

// Results of CreateRenderTarget and CreateVidmemTexture.
constexpr int32_t kDone = 0;
constexpr int32_t kNoRecord = 1;
constexpr int32_t kRecordInUse = 2;
constexpr int32_t kNoRenderTarget = 3;
constexpr int32_t kNoFormat = 4;
constexpr int32_t kTargetNotCreated = 5;
constexpr int32_t kDepthNotRead = 6;
constexpr int32_t kCopyFailed = 8;
constexpr int32_t kNotReplaced = 9;

// CreateBumpTarget's result, for a replaced surface and for a frame without one.
constexpr int32_t kBumpDone = 1;

IDirectDrawSurface7* SurfaceAt(uint32_t record) {
    return reinterpret_cast<IDirectDrawSurface7*>(HostWord(record, frame::kSurface));
}

// The runtime draws a frame with the surface at 12 and keeps the same
// surface at 16.
void Install(uint32_t record, IDirectDrawSurface7* surface) {
    const uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(surface));
    HostWord(record, frame::kSurface) = word;
    HostWord(record, frame::kSecondSurface) = word;
}

// A Release whose count, read as a signed number, is negative: the old
// surface was not the runtime's to give up.
bool ReleaseFailed(IDirectDrawSurface7* surface) { return static_cast<int32_t>(surface->Release()) < 0; }

// Puts `surface` in the frame record in place of `replaced` and copies what a
// lock of it reports into the record. The new surface is locked before the
// replaced one is released, so that whatever the result the record describes
// a live surface: when the lock fails, the new surface is given back and the
// texture keeps its own (kNotReplaced); when releasing the replaced surface
// gives a negative count, the new one is unlocked and given back
// (kNotReplaced). On success the record owns the creation reference of
// `surface`. The pixel address is taken from every successful lock: Wine's
// Lock fills in lpSurface without setting DDSD_LPSURFACE. The address stays
// valid after the unlock (video-memory textures keep their memory).
// `renderTarget`, when given, receives the texture handle while the surface
// is locked.
int32_t ReplaceAndRefresh(uint32_t record, IDirectDrawSurface7* replaced, IDirectDrawSurface7* surface,
                          uint32_t* renderTarget, uint32_t texture) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    if (surface->Lock(nullptr, &desc, kRefreshLock, nullptr) < 0) {
        surface->Release();
        return kNotReplaced;
    }
    if (ReleaseFailed(replaced)) {
        surface->Unlock(nullptr);
        surface->Release();
        return kNotReplaced;
    }
    Install(record, surface);
    if ((desc.dwFlags & DDSD_WIDTH) && (desc.dwFlags & DDSD_HEIGHT)) {
        HostWord(record, frame::kWidth) = desc.dwWidth;
        HostWord(record, frame::kHeight) = desc.dwHeight;
    }
    if (desc.dwFlags & DDSD_PITCH) HostWord(record, frame::kPitch) = static_cast<uint32_t>(desc.lPitch);
    if ((desc.dwFlags & DDSD_LPSURFACE) || desc.lpSurface)
        HostWord(record, frame::kPixels) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(desc.lpSurface));
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    if ((desc.dwFlags & DDSD_PIXELFORMAT) && (format.dwFlags & DDPF_RGB)) {
        HostWord(record, frame::kBitCount) = format.dwRGBBitCount;
        HostWord(record, frame::kRedMask) = format.dwRBitMask;
        HostWord(record, frame::kGreenMask) = format.dwGBitMask;
        HostWord(record, frame::kBlueMask) = format.dwBBitMask;
    }
    if (renderTarget) renderTarget[vx::rtrecord::kTexture] = texture;
    surface->Unlock(nullptr);
    return kDone;
}

// The caps and pixel format of `surface`, in a prepared description.
bool ReadCapsAndFormat(IDirectDrawSurface7* surface, DDSURFACEDESC2& desc) {
    vx::InitSurfaceDesc(desc, 0, 0);
    return surface->GetCaps(&desc.ddsCaps) >= 0 && surface->GetPixelFormat(&desc.ddpfPixelFormat) >= 0;
}

int32_t MapTargetResult(HRESULT hr) {
    switch (hr) {
        case DDERR_INVALIDPARAMS: return vx::kTargetInvalidParams;
        case DDERR_INVALIDSURFACETYPE: return vx::kTargetInvalidSurface;
        case D3D_OK: return vx::kTargetSet;
        default: return hr;
    }
}

// The new target of CreateRenderTarget, with a depth buffer like `depth`
// attached when there is one: every field of `depth`'s description but the
// size, which is the target's (Windows attaches no depth buffer of another
// size than its surface). Returns a result code; on success `out` holds the
// target and the caller its creation reference.
int32_t MakeTarget(const uint32_t* record, const DDPIXELFORMAT& format, IDirectDrawSurface7* depth,
                   IDirectDrawSurface7** out) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, kSizeAndFormat, kTargetCaps);
    desc.dwWidth = record[vx::rtrecord::kWidth];
    desc.dwHeight = record[vx::rtrecord::kHeight];
    desc.ddpfPixelFormat = format;
    IDirectDrawSurface7* target = nullptr;
    if (state.directDraw->CreateSurface(&desc, &target, nullptr) < 0 || !target) return kTargetNotCreated;
    if (depth) {
        DDSURFACEDESC2 depthDesc;
        vx::InitSurfaceDesc(depthDesc, 0, 0);
        int32_t result = kDepthNotRead;
        if (depth->GetSurfaceDesc(&depthDesc) >= 0) {
            depthDesc.dwWidth = desc.dwWidth;
            depthDesc.dwHeight = desc.dwHeight;
            result = vx::AttachNewDepthBuffer(state.directDraw, depthDesc, target);
        }
        if (result != kDone) {
            target->Release();
            return result;
        }
    }
    *out = target;
    return kDone;
}

int32_t CreateRenderTargetWith(uint32_t texture, uint32_t* record, uint32_t frameRecord,
                               IDirectDrawSurface7* current) {
    // No depth buffer is no error: the target then gets none.
    IDirectDrawSurface7* depth = vx::FindDepthBuffer(current);
    DDSURFACEDESC2 currentDesc;
    IDirectDrawSurface7* target = nullptr;
    int32_t result = ReadCapsAndFormat(current, currentDesc)
                         ? MakeTarget(record, currentDesc.ddpfPixelFormat, depth, &target)
                         : kNoFormat;
    if (depth) depth->Release();
    if (result != kDone) return result;
    return ReplaceAndRefresh(frameRecord, SurfaceAt(frameRecord), target, record, texture);
}

}  // namespace

int32_t vx::AttachNewDepthBuffer(IDirectDraw7* directDraw, DDSURFACEDESC2& desc, IDirectDrawSurface7* surface) {
    IDirectDrawSurface7* depth = nullptr;
    if (directDraw->CreateSurface(&desc, &depth, nullptr) < 0 || !depth) return 7;
    HRESULT hr = surface->AddAttachedSurface(depth);
    depth->Release();
    return hr < 0 ? 8 : 0;
}

VX_EXPORT int32_t CreateRenderTarget(uint32_t texture, uint32_t* record) {
    uint32_t frameRecord = vx::TextureFrameRecord(texture, 0);
    // A record without a surface has nothing the library could release and
    // replace: refused like a missing record.
    if (frameRecord == 0 || !SurfaceAt(frameRecord)) return kNoRecord;
    if (record[vx::rtrecord::kTexture] != 0) return kRecordInUse;
    IDirect3DDevice7* device = state.device;
    if (!device || !state.directDraw) return kNoRenderTarget;
    HRESULT got;
    IDirectDrawSurface7* current = vx::HeldRenderTarget(device, got);
    if (!current) return kNoRenderTarget;
    int32_t result = CreateRenderTargetWith(texture, record, frameRecord, current);
    current->Release();
    return result;
}

VX_EXPORT int32_t CreateVidmemTexture(uint32_t texture, uint32_t width, uint32_t height) {
    IDirectDrawSurface7* old = vx::ResolveTextureSurface(texture, 0);
    DDSURFACEDESC2 oldDesc;
    if (!old || !ReadCapsAndFormat(old, oldDesc)) return kNoFormat;
    if (!state.directDraw) return kNoDevice;

    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, kSizeAndFormat, kVidmemCaps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwMipMapCount = 0;
    desc.ddpfPixelFormat = oldDesc.ddpfPixelFormat;
    IDirectDrawSurface7* copy = nullptr;
    HRESULT hr = state.directDraw->CreateSurface(&desc, &copy, nullptr);
    if (hr < 0 || !copy) return vx::NothingHandedOut(hr);

    RECT picture = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (copy->BltFast(0, 0, old, &picture, DDBLTFAST_WAIT) < 0) {
        copy->Release();
        return kCopyFailed;
    }
    return ReplaceAndRefresh(vx::TextureFrameRecord(texture, 0), old, copy, nullptr, 0);
}

VX_EXPORT int32_t CreateBumpTarget(uint32_t texture) {
    uint32_t frameRecord = vx::TextureFrameRecord(texture, 0);
    if (frameRecord == 0) return kBumpDone;
    IDirectDrawSurface7* old = SurfaceAt(frameRecord);
    // Nothing to take the size from and nothing to replace.
    if (!old) return kBumpDone;
    if (!state.directDraw) return kNoDevice;

    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    old->GetSurfaceDesc(&desc);
    // Width and height stay the texture's; the format's words not named here
    // keep what the old surface reported, and the flags decide which count.
    desc.dwFlags = kBumpFlags;
    desc.ddsCaps = DDSCAPS2{DDSCAPS_TEXTURE, 0, 0, 0};
    desc.dwTextureStage = 0;
    DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_BUMPDUDV;
    format.dwBumpBitCount = 16;
    format.dwBumpDuBitMask = 0xFF;
    format.dwBumpDvBitMask = 0xFF00;
    format.dwBumpLuminanceBitMask = 0;
    IDirectDrawSurface7* bump = nullptr;
    HRESULT hr = state.directDraw->CreateSurface(&desc, &bump, nullptr);
    if (hr < 0 || !bump) return vx::NothingHandedOut(hr);
    Install(frameRecord, bump);
    old->Release();
    return kBumpDone;
}

VX_EXPORT int32_t SetRenderTarget(uint32_t texture) {
    IDirectDrawSurface7* surface = vx::ResolveTextureSurface(texture, 0);
    if (!surface) return 0;
    IDirect3DDevice7* device = state.device;
    if (!device) return kNoDevice;
    return MapTargetResult(device->SetRenderTarget(surface, 0));
}

VX_EXPORT int32_t RestoreRenderTarget() {
    IDirect3DDevice7* device = state.device;
    if (!device || !state.savedRenderTarget) return kNoDevice;
    return MapTargetResult(device->SetRenderTarget(state.savedRenderTarget, 0));
}

VX_EXPORT int32_t SetCubemapRenderTarget(uint32_t texture, uint32_t face) {
    IDirect3DDevice7* device = state.device;
    if (!device) return kNoDevice;
    // Faces past 5 would read the record's pitch and pixel words as surfaces;
    // a null surface crashes Wine's SetRenderTarget.
    constexpr uint32_t kFaces = 6;
    IDirectDrawSurface7* surface = face < kFaces ? vx::CubeFaceSurface(texture, face) : nullptr;
    if (!surface) return DDERR_INVALIDPARAMS;
    return device->SetRenderTarget(surface, 0);
}

VX_EXPORT IDirectDrawSurface7* GetRenderTarget() {
    IDirect3DDevice7* device = state.device;
    if (!device) return nullptr;
    HRESULT got;
    IDirectDrawSurface7* target = vx::HeldRenderTarget(device, got);
    if (!target) return nullptr;
    // The device keeps its own reference; the caller gets none.
    target->Release();
    return target;
}

VX_EXPORT int32_t SupportsRenderTexture() {
    if (!state.attached) return -1;
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, kProbeFlags, kProbeCaps);
    desc.dwWidth = kProbeSize;
    desc.dwHeight = kProbeSize;
    IDirectDrawSurface7* probe = nullptr;
    if (state.directDraw->CreateSurface(&desc, &probe, nullptr) < 0 || !probe) return 0;
    probe->Release();
    return 1;
}
