#include "core/interceptors.h"

namespace vx {
namespace {

using namespace dx;

// SetRenderState runs on every state change of every draw, so finding a
// state's lock must cost a compare or two: the five lockable states below 32
// have their lock fields in a table indexed by the state number,
// D3DRENDERSTATE_LIGHTING (137) is the only one above.
struct LockTable {
    const uint32_t* field[32];
};

constexpr LockTable MakeLockTable() {
    LockTable table{};
    table.field[D3DRENDERSTATE_ZENABLE] = &state.lockZBuffer;
    table.field[D3DRENDERSTATE_ZWRITEENABLE] = &state.lockZWrites;
    table.field[D3DRENDERSTATE_SRCBLEND] = &state.lockSrcBlend;
    table.field[D3DRENDERSTATE_DESTBLEND] = &state.lockDestBlend;
    table.field[D3DRENDERSTATE_ALPHABLENDENABLE] = &state.lockAlphaBlending;
    return table;
}

constexpr LockTable kLockBelow32 = MakeLockTable();

static_assert(D3DRENDERSTATE_ALPHABLENDENABLE < 32 && D3DRENDERSTATE_LIGHTING >= 32,
              "six lockable states: five in the table, LIGHTING tested by itself");

// The lock field that shields a render state, or null for a state no lock can
// shield.
inline const uint32_t* LockOf(DWORD renderState) {
    if (renderState < 32) return kLockBelow32.field[renderState];
    return renderState == D3DRENDERSTATE_LIGHTING ? &state.lockLights : nullptr;
}

// Stage 1's bump-environment set-up from the values of SetBumpInfo. The
// caller's own state has already been set; these follow it so that the
// runtime, which knows nothing of bump mapping, cannot leave stage 1 in a
// state that undoes it. Note the matrix goes out row by row (00, 01, 10, 11).
__attribute__((noinline, cold)) void SetUpStage1Bump(IDirect3DDevice7* device) {
    const auto set = state.saved.SetTextureStageState;
    set(device, 1, D3DTSS_COLOROP, state.bumpLuminance ? D3DTOP_BUMPENVMAPLUMINANCE : D3DTOP_BUMPENVMAP);
    set(device, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    set(device, 1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    set(device, 1, D3DTSS_BUMPENVMAT00, state.bumpMat00);
    set(device, 1, D3DTSS_BUMPENVMAT01, state.bumpMat01);
    set(device, 1, D3DTSS_BUMPENVMAT10, state.bumpMat10);
    set(device, 1, D3DTSS_BUMPENVMAT11, state.bumpMat11);
    set(device, 1, D3DTSS_BUMPENVLSCALE, state.bumpLScale);
    set(device, 1, D3DTSS_BUMPENVLOFFSET, state.bumpLOffset);
}

// The one-shot reset asked for by RenderBlack: every stage's colour operation
// off, its second argument back to the current colour.
__attribute__((noinline, cold)) void ResetStages(IDirect3DDevice7* device) {
    const auto set = state.saved.SetTextureStageState;
    for (DWORD stage = 0; stage < 8; ++stage) {
        set(device, stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        set(device, stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
}

HRESULT VX_STDCALL BeginScene(IDirect3DDevice7* device) {
    return state.saved.BeginScene(device);
}

HRESULT VX_STDCALL EndScene(IDirect3DDevice7* device) {
    return state.saved.EndScene(device);
}

HRESULT VX_STDCALL MultiplyTransform(IDirect3DDevice7* device, DWORD transform, D3DMATRIX* matrix) {
    if (state.attached && state.lockMultiplyTransform) return D3D_OK;
    return state.saved.MultiplyTransform(device, transform, matrix);
}

// A swallowed change returns D3D_OK, so neither the runtime nor the library's
// own setters can tell that the state is locked.
HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7* device, DWORD renderState, DWORD value) {
    const uint32_t* lock = LockOf(renderState);
    if (lock && *lock && state.attached) return D3D_OK;
    return state.saved.SetRenderState(device, renderState, value);
}

// Counts nothing: it is on the runtime's draw path and only forwards.
HRESULT VX_STDCALL DrawIndexedPrimitiveVB(IDirect3DDevice7* device, DWORD type, IDirect3DVertexBuffer7* vb,
                                          DWORD start, DWORD count, WORD* indices, DWORD indexCount, DWORD flags) {
    return state.saved.DrawIndexedPrimitiveVB(device, type, vb, start, count, indices, indexCount, flags);
}

// The caller's own state first, then stage 1's bump set-up, then a pending
// reset. Returns D3D_OK whatever the device said: the calls that follow the
// caller's are part of the same change and their results are not looked at
// either.
__attribute__((noinline)) HRESULT SetStageStateWithFollowUps(IDirect3DDevice7* device, DWORD stage, DWORD type,
                                                             DWORD value) {
    HRESULT hr = state.saved.SetTextureStageState(device, stage, type, value);
    if (!state.attached) return hr;
    if (stage == 1 && state.renderBumpTexture) SetUpStage1Bump(device);
    if (state.renderBlackPending == 1) {
        state.renderBlackPending = 0;
        ResetStages(device);
    }
    return D3D_OK;
}

// On the per-draw path almost every call has nothing to follow it, and then
// the flags are tested before forwarding: nothing needs to survive the call
// to the device, which keeps the common path to a few instructions. The
// device's own method does not reach the library, so the flags cannot change
// during the call. The rare cases, detached included, share one path so that
// the common one passes the caller's arguments on straight from its stack.
HRESULT VX_STDCALL SetTextureStageState(IDirect3DDevice7* device, DWORD stage, DWORD type, DWORD value) {
    if (!state.attached || state.renderBlackPending == 1 || (stage == 1 && state.renderBumpTexture))
        return SetStageStateWithFollowUps(device, stage, type, value);
    state.saved.SetTextureStageState(device, stage, type, value);
    return D3D_OK;
}

// The next creation after UserRenderTexture becomes a video-memory texture
// that the device can render into, in the pixel format of the saved render
// target. It needs a depth buffer to render with, so without one on the render
// target nothing is created.
HRESULT CreateRenderTexture(IDirectDraw7* directDraw, DDSURFACEDESC2* desc, IDirectDrawSurface7** out,
                            IUnknown* outer) {
    state.renderTextureRequest = 0;
    // Without a description there is nothing to change; DirectDraw itself
    // reports the caller's mistake.
    if (!desc) return state.saved.CreateSurface(directDraw, desc, out, outer);

    DDSCAPS2 depthCaps = {DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* depth = nullptr;
    HRESULT hr = state.savedRenderTarget->GetAttachedSurface(&depthCaps, &depth);
    if (hr >= 0 && depth) depth->Release();

    DDSURFACEDESC2 target;
    InitSurfaceDesc(target, 0, 0);
    state.savedRenderTarget->GetSurfaceDesc(&target);

    if (hr < 0) return hr;

    // Only the caps and the pixel format change; the caller's dwFlags decide
    // whether the copied format is used (it needs DDSD_PIXELFORMAT).
    desc->ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    desc->ddpfPixelFormat = target.ddpfPixelFormat;
    return state.saved.CreateSurface(directDraw, desc, out, outer);
}

// Entries are where the creator keeps its new surface pointer, so the game
// can find its own variables again. The table holds 32; a recording that
// meets more complex surfaces keeps the first 32 and its count stays 32, so
// BSPCountTextures never names an entry that BSPGetTexture cannot give.
void Record(IDirectDrawSurface7** out) {
    if (state.recordCount < 0 || state.recordCount >= kRecordTableSize) return;
    state.recordTable[state.recordCount] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out));
    ++state.recordCount;
}

HRESULT VX_STDCALL CreateSurface(IDirectDraw7* directDraw, DDSURFACEDESC2* desc, IDirectDrawSurface7** out,
                                 IUnknown* outer) {
    if (!state.attached) return state.saved.CreateSurface(directDraw, desc, out, outer);

    if (state.renderTextureRequest) return CreateRenderTexture(directDraw, desc, out, outer);

    // A bump-texture request is created as the caller describes it and stays
    // armed; while it is, nothing is recorded.
    if (state.bumpTextureRequest) return state.saved.CreateSurface(directDraw, desc, out, nullptr);

    HRESULT hr = state.saved.CreateSurface(directDraw, desc, out, nullptr);
    if (hr >= 0 && state.recording == 1 && (desc->ddsCaps.dwCaps & DDSCAPS_COMPLEX)) Record(out);
    return hr;
}

}  // namespace

void* InterceptorFor(Slot slot) {
    switch (slot) {
        case kSlotBeginScene: return reinterpret_cast<void*>(&BeginScene);
        case kSlotEndScene: return reinterpret_cast<void*>(&EndScene);
        case kSlotMultiplyTransform: return reinterpret_cast<void*>(&MultiplyTransform);
        case kSlotSetRenderState: return reinterpret_cast<void*>(&SetRenderState);
        case kSlotDrawIndexedPrimitiveVB: return reinterpret_cast<void*>(&DrawIndexedPrimitiveVB);
        case kSlotSetTextureStageState: return reinterpret_cast<void*>(&SetTextureStageState);
        case kSlotCreateSurface: return reinterpret_cast<void*>(&CreateSurface);
        case kSlotCount: break;
    }
    return nullptr;
}

}  // namespace vx
