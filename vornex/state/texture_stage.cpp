#include "state/texture_stage.h"

#include "core/commands.h"
#include "core/library_state.h"

using vx::BitsFloat;
using vx::FloatBits;
using vx::kNoDevice;
using namespace dx;

namespace {

// The same state on stages 0 to 7 in ascending order; the first negative
// result ends the run, otherwise the eighth call's result.
HRESULT SetOnEveryStage(IDirect3DDevice7* device, DWORD type, DWORD value) {
    HRESULT hr = D3D_OK;
    for (DWORD stage = 0; stage < vx::kTextureStages; ++stage) {
        hr = device->SetTextureStageState(stage, type, value);
        if (hr < 0) return hr;
    }
    return hr;
}

bool IsStage(int32_t stage) { return stage >= 0 && stage < vx::kTextureStages; }

// One stage when it names one, every stage otherwise (signed test).
HRESULT SetOnStageOrEvery(int32_t stage, DWORD type, DWORD value) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    if (IsStage(stage)) return device->SetTextureStageState(DWORD(stage), type, value);
    return SetOnEveryStage(device, type, value);
}

// Named states on a single stage refuse anything that is not a stage.
HRESULT SetOnOneStage(int32_t stage, DWORD type, DWORD value) {
    if (!IsStage(stage)) return -1;
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    return device->SetTextureStageState(DWORD(stage), type, value);
}

bool Read(DWORD stage, DWORD type, DWORD* value) {
    IDirect3DDevice7* device = vx::state.device;
    return device && device->GetTextureStageState(stage, type, value) >= 0;
}

}  // namespace

VX_EXPORT int32_t SetTextureStageState(int32_t stage, uint32_t type, uint32_t value) {
    return SetOnStageOrEvery(stage, type, value);
}

VX_EXPORT int32_t SetTextureStageStateF(uint32_t type, int32_t stage, float value) {
    return SetOnStageOrEvery(stage, type, FloatBits(value));
}

VX_EXPORT int32_t GetTextureStageState(uint32_t type, uint32_t stage) {
    DWORD value = 0;
    if (!Read(stage, type, &value)) return -1;
    return int32_t(value);
}

VX_EXPORT float GetTextureStageStateF(uint32_t type, uint32_t stage) {
    DWORD value = 0;
    if (!Read(stage, type, &value)) return -1.0f;
    return BitsFloat(value);
}

VX_EXPORT int32_t SetTexStageTransFlags(int32_t stage, uint32_t flags) {
    return SetOnOneStage(stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
}

VX_EXPORT int32_t SetTexStageCoordIndex(int32_t stage, uint32_t index) {
    return SetOnOneStage(stage, D3DTSS_TEXCOORDINDEX, index);
}

VX_EXPORT int32_t SetMipmapLODBias(float bias, uint32_t stage) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    // Unsigned: a negative stage is far above 7 and means every stage too.
    if (stage < vx::kTextureStages) return device->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, FloatBits(bias));
    return SetOnEveryStage(device, D3DTSS_MIPMAPLODBIAS, FloatBits(bias));
}

VX_EXPORT float GetMipmapLODBias(uint32_t stage) {
    DWORD value = 0;
    if (!Read(stage, D3DTSS_MIPMAPLODBIAS, &value)) return 0.0f;
    return BitsFloat(value);
}

VX_EXPORT int32_t SetTexMinFilterAnisotropic(uint32_t stage) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    if (stage != vx::kTextureStages) return device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
    // Every stage, and unlike the other all-stage forms no early stop: the
    // result is the last call's.
    HRESULT hr = D3D_OK;
    for (DWORD s = 0; s < vx::kTextureStages; ++s)
        hr = device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
    return hr;
}
