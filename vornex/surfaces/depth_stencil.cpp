#include "surfaces/depth_stencil.h"

#include "core/commands.h"

#include "core/host.h"
#include "core/library_state.h"
#include "surfaces/target_steps.h"

using vx::state;
using namespace dx;

namespace {

constexpr int32_t kNoTexture = 0;
constexpr int32_t kDone = 1;  // also: nothing to copy
constexpr int32_t kDepthNotRead = 6;
constexpr int32_t kNotAttached = 8;

constexpr uint32_t kCubeFaces = 6;

constexpr DWORD kStencilFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
constexpr DWORD kStencilCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
constexpr DWORD kStencilFormat = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
constexpr DWORD kStencilTotalBits = 32;
constexpr DWORD kStencilBits = 8;

// EnumZBufferFormats's result that CreateStencilBuffer treats as a failure.
constexpr HRESULT kEnumRefused = 1;

// The description of the back buffer's depth buffer, prepared and read.
// kDone with `desc` filled, kDone with `found` false when the back buffer has
// none, or kDepthNotRead.
int32_t ReadBackBufferDepth(DDSURFACEDESC2& desc, bool& found) {
    found = false;
    if (!state.savedRenderTarget || !state.directDraw) return kDepthNotRead;
    IDirectDrawSurface7* depth = vx::FindDepthBuffer(state.savedRenderTarget);
    if (!depth) return kDone;
    // The back buffer's attachment keeps the buffer alive for this call.
    depth->Release();
    found = true;
    vx::InitSurfaceDesc(desc, 0, 0);
    return depth->GetSurfaceDesc(&desc) < 0 ? kDepthNotRead : kDone;
}

// The size of `surface`, read with a prepared description (result not
// examined: a surface that cannot describe itself gives size 0).
void SizeOf(IDirectDrawSurface7* surface, DWORD& width, DWORD& height) {
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    surface->GetSurfaceDesc(&desc);
    width = desc.dwWidth;
    height = desc.dwHeight;
}

HRESULT StencilBufferFor(IDirectDrawSurface7* target) {
    IDirect3DDevice7* device = state.device;
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, 0, 0);
    target->GetSurfaceDesc(&desc);
    desc.dwFlags = kStencilFlags;
    desc.ddsCaps = DDSCAPS2{kStencilCaps, 0, 0, 0};
    // The format's other words keep what the render target reported.
    DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    format.dwFlags = kStencilFormat;
    format.dwZBufferBitDepth = kStencilTotalBits;
    format.dwStencilBitDepth = kStencilBits;

    if (state.direct3D->EnumZBufferFormats(&state.deviceDesc.deviceGUID, &vx::ChooseDepthStencilFormat, &format) ==
        kEnumRefused)
        return E_FAIL;
    if (format.dwStencilBitDepth < kStencilBits) return E_FAIL;

    device->SetRenderTarget(target, 0);
    IDirectDrawSurface7* buffer = nullptr;
    if (state.directDraw->CreateSurface(&desc, &buffer, nullptr) < 0 || !buffer) return E_FAIL;
    HRESULT attached = target->AddAttachedSurface(buffer);
    buffer->Release();
    if (attached < 0) return E_FAIL;
    return device->SetRenderTarget(target, 0);
}

}  // namespace

HRESULT VX_STDCALL vx::ChooseDepthStencilFormat(DDPIXELFORMAT* format, void* context) {
    auto* wanted = static_cast<DDPIXELFORMAT*>(context);
    if (!format || !wanted) return D3DENUMRET_CANCEL;
    if (format->dwFlags != wanted->dwFlags) return D3DENUMRET_OK;
    if (format->dwZBufferBitDepth != wanted->dwZBufferBitDepth || format->dwZBufferBitDepth == 0)
        return D3DENUMRET_OK;
    *wanted = *format;
    return D3DENUMRET_CANCEL;
}

VX_EXPORT int32_t AddZBuffer(uint32_t texture) {
    if (texture == 0) return kNoTexture;
    IDirectDrawSurface7* surface = vx::ResolveTextureSurface(texture, 0);
    // A frame 0 without a surface has nothing to attach to: no texture.
    if (!surface) return kNoTexture;
    DWORD width, height;
    SizeOf(surface, width, height);

    DDSURFACEDESC2 desc;
    bool found;
    int32_t result = ReadBackBufferDepth(desc, found);
    if (result != kDone || !found) return result;
    desc.dwWidth = width;
    desc.dwHeight = height;
    result = vx::AttachNewDepthBuffer(state.directDraw, desc, surface);
    return result == 0 ? kDone : result;
}

VX_EXPORT int32_t AddCubemapZBuffers(uint32_t texture) {
    if (texture == 0 || vx::TextureFrameRecord(texture, 0) == 0) return kNoTexture;
    IDirect3DDevice7* device = state.device;
    DDSURFACEDESC2 desc;
    bool found;
    int32_t result = device ? ReadBackBufferDepth(desc, found) : kDepthNotRead;
    if (result != kDone || !found) return result;

    // Face 0's size stands for all six faces.
    IDirectDrawSurface7* first = vx::CubeFaceSurface(texture, 0);
    if (!first) return kNotAttached;
    SizeOf(first, desc.dwWidth, desc.dwHeight);

    result = kDone;
    for (uint32_t face = 0; face < kCubeFaces && result == kDone; ++face) {
        IDirectDrawSurface7* surface = vx::CubeFaceSurface(texture, face);
        if (!surface) {
            result = kNotAttached;
        } else if (int32_t attached = vx::AttachNewDepthBuffer(state.directDraw, desc, surface); attached != 0) {
            result = attached;
        } else {
            device->SetRenderTarget(surface, 0);
        }
    }
    // The device draws into the back buffer again, also when a face failed.
    device->SetRenderTarget(state.savedRenderTarget, 0);
    return result;
}

VX_EXPORT int32_t CreateStencilBuffer() {
    IDirect3DDevice7* device = state.device;
    if (!device || !state.direct3D || !state.directDraw) return E_FAIL;
    HRESULT got;
    IDirectDrawSurface7* target = vx::HeldRenderTarget(device, got);
    if (!target) return E_FAIL;
    HRESULT hr = StencilBufferFor(target);
    target->Release();
    return hr;
}
