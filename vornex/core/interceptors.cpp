#include "core/interceptors.h"

#include <cstddef>

#include "core/x86_asm.h"

namespace vx {
namespace {

using namespace dx;

// The MultiplyTransform, SetRenderState and SetTextureStageState
// interceptors lie on the runtime's per-draw path and are written in
// assembly below: compiled from C++, a forwarding stdcall function that
// tests something first copies its arguments to the stack again before it
// jumps or calls. The last two test state.interceptionGate once.

static_assert((kGateAttached | kGateStageReset | kGateStage1BumpSetUp) < 0x100 && kGateLocksInForce >= 0x100,
              "a stage call tests the gate's low byte alone");

#define VX_STATE VX_ASM_SYM("_ZN2vx5stateE")
#define VX_GATE VX_ASM_DATA(VX_STATE, "gate")
#define VX_SAVED VX_ASM_DATA(VX_STATE, "saved")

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


// MultiplyTransform(device, transform, matrix): swallowed (D3D_OK) while
// attached with the transform lock set, else a tail jump to the device's
// method. In assembly for the same reason as the two below: compiled, the
// tail jump came after the three arguments were read and stored back.
__attribute__((naked)) HRESULT VX_STDCALL MultiplyTransform(IDirect3DDevice7*, DWORD, D3DMATRIX*) {
    __asm__(VX_ASM_PIC_BASE
            "cmpl $0, " VX_ASM_DATA(VX_STATE, "lock") "\n\t"
            "jne 2f\n"
            "1:\n\t"
            "jmp *" VX_SAVED "\n"
            "2:\n\t"
            "cmpl $0, " VX_ASM_DATA(VX_STATE, "attached") "\n\t"
            "je 1b\n\t"
            "xorl %%eax, %%eax\n\t"
            "ret $12\n\t"
            :
            : [lock] "i"(offsetof(LibraryState, lockMultiplyTransform)),
              [attached] "i"(offsetof(LibraryState, attached)),
              [saved] "i"(offsetof(LibraryState, saved.MultiplyTransform)));
}

// SetRenderState(device, state, value). With no lock in force (none set, or
// detached) it only forwards: the gate test and a tail jump. Otherwise the
// state is looked up in the gate's lock table (one bounds test: every
// lockable state is below kLockTableSize); a swallowed change returns
// D3D_OK, so neither the runtime nor the library's own setters can tell that
// the state is locked.
__attribute__((naked)) HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7*, DWORD, DWORD) {
    __asm__(VX_ASM_PIC_BASE
            "testl %[locks], " VX_GATE "\n\t"
            "jnz 1f\n\t"
            "jmp *" VX_SAVED "\n"
            "1:\n\t"
            "movl 8(%%esp), %%eax\n\t"
            "cmpl %[last], %%eax\n\t"
            "ja 2f\n\t"
            "cmpb $0, " VX_ASM_DATA_INDEXED(VX_STATE, "shields", "%%eax") "\n\t"
            "jne 3f\n"
            "2:\n\t"
            "jmp *" VX_SAVED "\n"
            "3:\n\t"
            "xorl %%eax, %%eax\n\t"
            "ret $12\n\t"
            :
            : [locks] "i"(kGateLocksInForce), [last] "i"(kLockTableSize - 1),
              [gate] "i"(offsetof(LibraryState, interceptionGate) + InterceptionGateLayout::kWord),
              [shields] "i"(offsetof(LibraryState, interceptionGate) + InterceptionGateLayout::kShields),
              [saved] "i"(offsetof(LibraryState, saved.SetRenderState)));
}

// Counts nothing: it is on the runtime's draw path and only forwards.
HRESULT VX_STDCALL DrawIndexedPrimitiveVB(IDirect3DDevice7* device, DWORD type, IDirect3DVertexBuffer7* vb,
                                          DWORD start, DWORD count, WORD* indices, DWORD indexCount, DWORD flags) {
    return state.saved.DrawIndexedPrimitiveVB(device, type, vb, start, count, indices, indexCount, flags);
}

// The caller's own state first, then stage 1's bump set-up, then a pending
// reset. Returns D3D_OK whatever the device said: the calls that follow the
// caller's are part of the same change and their results are not looked at
// either. Detached (a slot left in another program's chain, see attach.cpp)
// it only forwards and returns the device's result. Reached from the
// interceptor below by a jump, with the caller's arguments and return
// address in place; it is also the way of a plain call made while another
// plain call is in progress (see below).
HRESULT VX_STDCALL SetStageStateWithFollowUps(IDirect3DDevice7* device, DWORD stage, DWORD type, DWORD value)
    __asm__("vx_stage_state_with_follow_ups") __attribute__((used));

HRESULT VX_STDCALL SetStageStateWithFollowUps(IDirect3DDevice7* device, DWORD stage, DWORD type, DWORD value) {
    HRESULT hr = state.saved.SetTextureStageState(device, stage, type, value);
    if (!state.attached) return hr;
    if (stage == 1 && state.renderBumpTexture) SetUpStage1Bump(device);
    if (state.renderBlackPending == 1) {
        state.renderBlackPending = 0;
        ResetStages(device);
    }
    return D3D_OK;
}

// What the plain call in progress keeps while the device's method runs: the
// stack pointer it was entered with (0 while no plain call is in progress)
// and the caller's return address; see below.
[[gnu::used]] uint32_t stageEntry __asm__("vx_stage_entry");
[[gnu::used]] uint32_t stageReturn __asm__("vx_stage_return");

// SetTextureStageState(device, stage, type, value). Almost every call on the
// per-draw path has nothing to follow it: attached, no reset pending, and
// the bump set-up off (the gate's low byte is exactly kGateAttached) or on
// with a stage other than 1 (the low byte is kGateAttached |
// kGateStage1BumpSetUp). Every other call goes to SetStageStateWithFollowUps
// with the caller's arguments and return address in place. The common call
// must still report D3D_OK whatever the device says, so it cannot end in a
// tail jump; instead of pushing the caller's four arguments again it lends
// them to the device: the caller's return address is taken off the stack
// into stageReturn, the device's method is called with the arguments where
// the caller put them and pops them itself (stdcall), then the return
// address goes back and the interceptor returns. Every call and return stays
// paired, so the processor's return prediction holds.
//
// The method called is whatever the slot held at attachment: another
// program's hook, or a DirectX layer that implements one stage call with
// others through the same table, may enter this interceptor again before the
// call returns, and such a call must not take stageReturn. A call made while
// another is in progress runs deeper in the same stack than the stack
// pointer that the call in progress was entered with (stageEntry), or at
// exactly that stack pointer: a method that enters the table in tail
// position (a jump, as GCC compiles `return d->SetTextureStageState(...)`)
// or that lends its own caller's arguments as this interceptor does. So a
// call entered at or below stageEntry goes the way of the calls with
// follow-ups, which copies the arguments and keeps the return address on the
// stack (so any depth works); stageEntry is 0 again once the plain call is
// over.
//
// The order is the one that costs nothing beside the least a lending forward
// can be (the floor of the interception benchmark): the gate is tested after
// the return address is taken, and the way to the calls with follow-ups puts
// it back. Tested first, the same test added a quarter of a nanosecond a
// call on Wine's device.
//
// What it still assumes: one thread, whose calls that run during a call
// (from the method it calls) are made on the same stack. The two words are
// shared by every call, as the library's state is kept without
// synchronisation at all; the interceptors run only on the host runtime's
// rendering thread. A method that does not return (an exception unwinding
// past the interceptor) leaves stageEntry set: calls entered at or below it
// take the copying way until a call entered above it clears the word again.
__attribute__((naked)) HRESULT VX_STDCALL SetTextureStageState(IDirect3DDevice7*, DWORD, DWORD, DWORD) {
    __asm__(VX_ASM_PIC_BASE
            "cmpl " VX_ASM_LABELLED("vx_stage_entry") ", %%esp\n\t"
            "jbe vx_stage_state_with_follow_ups\n\t"
            "movl %%esp, " VX_ASM_LABELLED("vx_stage_entry") "\n\t"
            "popl " VX_ASM_LABELLED("vx_stage_return") "\n\t"
            "cmpb %[attached], " VX_GATE "\n\t"
            "jne 2f\n"
            "1:\n\t"
            "call *" VX_SAVED "\n\t"
            VX_ASM_PIC_BASE
            "pushl " VX_ASM_LABELLED("vx_stage_return") "\n\t"
            "movl $0, " VX_ASM_LABELLED("vx_stage_entry") "\n\t"
            "xorl %%eax, %%eax\n\t"
            "ret\n"
            // The bump set-up on and nothing else: only stage 1 (now at
            // 4(%esp)) has something to follow.
            "2:\n\t"
            "cmpb %[bumpOnly], " VX_GATE "\n\t"
            "jne 3f\n\t"
            "cmpl $1, 4(%%esp)\n\t"
            "jne 1b\n"
            "3:\n\t"
            "pushl " VX_ASM_LABELLED("vx_stage_return") "\n\t"
            "movl $0, " VX_ASM_LABELLED("vx_stage_entry") "\n\t"
            "jmp vx_stage_state_with_follow_ups\n\t"
            :
            : [attached] "i"(kGateAttached), [bumpOnly] "i"(kGateAttached | kGateStage1BumpSetUp),
              [gate] "i"(offsetof(LibraryState, interceptionGate) + InterceptionGateLayout::kWord),
              [saved] "i"(offsetof(LibraryState, saved.SetTextureStageState)));
}

#undef VX_SAVED
#undef VX_GATE
#undef VX_STATE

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

VX_ASM_PC_HELPER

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
