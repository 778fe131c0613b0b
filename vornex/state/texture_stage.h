// Texture-stage commands: generic and named texture-stage states on the
// stored device (IDirect3DDevice7::SetTextureStageState, slot 37, and
// GetTextureStageState, slot 36).
//
// Every setter calls the device through its method table, so while attached it
// reaches the SetTextureStageState interceptor, which returns 0 and may run the
// stage-1 bump set-up and a pending stage reset. The library keeps no copy of
// any stage state.
//
// Argument orders differ between members and are part of the interface:
// SetTextureStageState takes the stage first; SetTextureStageStateF and both
// getters take the state first; SetMipmapLODBias takes the bias first. So do
// the rules for which stage numbers mean "all eight stages" (each function
// says its own). `type` is the D3DTEXTURESTAGESTATETYPE number.
//
// While detached (no device) the setters return DDERR_INVALIDOBJECT and the
// getters their failure value, without a call.
#pragma once

#include "core/export.h"

namespace vx {
constexpr int kTextureStages = 8;
}

// Stage 0 to 7 (signed): that stage, and the call's result, which is 0 while
// attached (the interceptor's); a device reached without the interceptor
// reports its own refusal rather than a 0 that hides it. Any other stage (a
// negative one or one above 7): stages 0 to 7 in order, stopping at the first
// negative result; otherwise the eighth call's result.
VX_EXPORT int32_t SetTextureStageState(int32_t stage, uint32_t type, uint32_t value);

// SetTextureStageState with a float value, passed as its bit pattern. Note the
// order: state type first.
VX_EXPORT int32_t SetTextureStageStateF(uint32_t type, int32_t stage, float value);

// The stage's state; -1 when the device refuses the read.
VX_EXPORT int32_t GetTextureStageState(uint32_t type, uint32_t stage);

// The stage's state read as a float; -1.0 when the device refuses the read.
VX_EXPORT float GetTextureStageStateF(uint32_t type, uint32_t stage);

// D3DTSS_TEXTURETRANSFORMFLAGS on one stage; -1 without a call for a stage
// outside 0 to 7.
VX_EXPORT int32_t SetTexStageTransFlags(int32_t stage, uint32_t flags);

// D3DTSS_TEXCOORDINDEX on one stage; -1 without a call for a stage outside
// 0 to 7.
VX_EXPORT int32_t SetTexStageCoordIndex(int32_t stage, uint32_t index);

// D3DTSS_MIPMAPLODBIAS, the bias's bit pattern. The stage is taken as
// unsigned: anything above 7 (negative stages included) means all eight
// stages, stopping at the first negative result.
VX_EXPORT int32_t SetMipmapLODBias(float bias, uint32_t stage);

// The stage's D3DTSS_MIPMAPLODBIAS as a float; 0.0 when the read fails.
VX_EXPORT float GetMipmapLODBias(uint32_t stage);

// D3DTSS_MINFILTER = D3DTFN_ANISOTROPIC. Stage 8 exactly means all eight
// stages; every other value goes to the device as it is. The last call's
// result.
VX_EXPORT int32_t SetTexMinFilterAnisotropic(uint32_t stage);
