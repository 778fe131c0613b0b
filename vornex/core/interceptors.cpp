#include "core/interceptors.h"

namespace vx {
namespace {

using namespace dx;

HRESULT VX_STDCALL BeginScene(IDirect3DDevice7* device) {
    return state.saved.BeginScene(device);
}

HRESULT VX_STDCALL EndScene(IDirect3DDevice7* device) {
    return state.saved.EndScene(device);
}

HRESULT VX_STDCALL MultiplyTransform(IDirect3DDevice7* device, DWORD transform, D3DMATRIX* matrix) {
    return state.saved.MultiplyTransform(device, transform, matrix);
}

HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7* device, DWORD renderState, DWORD value) {
    return state.saved.SetRenderState(device, renderState, value);
}

HRESULT VX_STDCALL DrawIndexedPrimitiveVB(IDirect3DDevice7* device, DWORD type, IDirect3DVertexBuffer7* vb,
                                          DWORD start, DWORD count, WORD* indices, DWORD indexCount, DWORD flags) {
    return state.saved.DrawIndexedPrimitiveVB(device, type, vb, start, count, indices, indexCount, flags);
}

HRESULT VX_STDCALL SetTextureStageState(IDirect3DDevice7* device, DWORD stage, DWORD type, DWORD value) {
    return state.saved.SetTextureStageState(device, stage, type, value);
}

HRESULT VX_STDCALL CreateSurface(IDirectDraw7* directDraw, DDSURFACEDESC2* desc, IDirectDrawSurface7** out,
                                 IUnknown* outer) {
    return state.saved.CreateSurface(directDraw, desc, out, outer);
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
