// Render-state commands: thin calls of IDirect3DDevice7::SetRenderState and
// GetRenderState on the stored device.
//
// Setters go through the device's method table, so they pass the
// SetRenderState interceptor: a locked state (core/device_control.h) is not
// changed by them either, and they then report D3D_OK. Setters return the
// HRESULT of that one call. The library keeps no copy of any state: getters
// always ask the device. No argument is tested. With no device stored
// (detached), nothing is called: setters and the blend-factor getters return
// DDERR_INVALIDOBJECT, the other getters 0.
//
// Float arguments are passed to the device as their bit patterns; a float
// result is the bit pattern the device holds, returned in the x87 register
// as stdcall returns a float (where a signalling NaN turns quiet).
#pragma once

#include "core/export.h"
#include "core/library_state.h"

// Any render state.
VX_EXPORT int32_t SetRenderState(uint32_t renderState, uint32_t value);
VX_EXPORT int32_t SetRenderStateF(uint32_t renderState, float value);
// The value read; 0 when the device refuses the read.
VX_EXPORT uint32_t GetRenderState(uint32_t renderState);
VX_EXPORT float GetRenderStateF(uint32_t renderState);

VX_EXPORT int32_t SetFillMode(uint32_t mode);    // D3DRENDERSTATE_FILLMODE
VX_EXPORT int32_t SetShadeMode(uint32_t mode);   // D3DRENDERSTATE_SHADEMODE
VX_EXPORT int32_t SetCullMode(uint32_t mode);    // D3DRENDERSTATE_CULLMODE

// Blending (D3DRENDERSTATE_SRCBLEND, DESTBLEND, ALPHABLENDENABLE).
VX_EXPORT int32_t SetSrcBlendMode(uint32_t blend);
VX_EXPORT int32_t SetDestBlendMode(uint32_t blend);
// The value read, or the device's negative HRESULT when it refuses the read.
VX_EXPORT int32_t GetSrcBlendMode();
VX_EXPORT int32_t GetDestBlendMode();
VX_EXPORT int32_t EnableAlphaBlending();
VX_EXPORT int32_t DisableAlphaBlending();
VX_EXPORT uint32_t GetAlphaBlendingState();

// Alpha test (D3DRENDERSTATE_ALPHATESTENABLE, ALPHAREF, ALPHAFUNC).
VX_EXPORT int32_t EnableAlphaTesting();
VX_EXPORT int32_t DisableAlphaTesting();
// `ref` is clamped to 0.0..255.0 (NaN counts as 0.0), then times 255 and
// truncated: 1.0 gives 255, 255.0 gives 65025.
VX_EXPORT int32_t SetAlphaTestRef(float ref);
VX_EXPORT int32_t SetAlphaTestFunc(uint32_t func);

// Fog (D3DRENDERSTATE_FOGENABLE, RANGEFOGENABLE, FOGTABLEMODE, FOGVERTEXMODE,
// FOGSTART, FOGEND, FOGDENSITY).
VX_EXPORT int32_t EnableFog();
VX_EXPORT int32_t DisableFog();
VX_EXPORT int32_t EnableRangeFog();
VX_EXPORT int32_t DisableRangeFog();
VX_EXPORT int32_t SetFogMode(uint32_t mode);
VX_EXPORT int32_t SetFogVertexMode(uint32_t mode);
VX_EXPORT int32_t SetFogStart(float start);
VX_EXPORT int32_t SetFogEnd(float end);
VX_EXPORT int32_t SetFogDensity(float density);

// Z buffering (D3DRENDERSTATE_ZFUNC, ZENABLE, ZWRITEENABLE).
VX_EXPORT int32_t SetZFunc(uint32_t func);
VX_EXPORT int32_t EnableZBuffer();
VX_EXPORT int32_t DisableZBuffer();
VX_EXPORT uint32_t GetZBuffer();
VX_EXPORT int32_t EnableZWrites();
VX_EXPORT int32_t DisableZWrites();
VX_EXPORT uint32_t GetZWrites();

// Stencil (D3DRENDERSTATE_STENCILENABLE to STENCILWRITEMASK).
VX_EXPORT int32_t EnableStencil();
VX_EXPORT int32_t DisableStencil();
VX_EXPORT int32_t SetStencilFail(uint32_t op);
VX_EXPORT uint32_t GetStencilFail();
VX_EXPORT int32_t SetStencilZFail(uint32_t op);
VX_EXPORT uint32_t GetStencilZFail();
VX_EXPORT int32_t SetStencilPass(uint32_t op);
VX_EXPORT uint32_t GetStencilPass();
VX_EXPORT int32_t SetStencilFunc(uint32_t func);
VX_EXPORT uint32_t GetStencilFunc();
VX_EXPORT int32_t SetStencilRef(uint32_t ref);
VX_EXPORT uint32_t GetStencilRef();
VX_EXPORT int32_t SetStencilMask(uint32_t mask);
VX_EXPORT uint32_t GetStencilMask();
VX_EXPORT int32_t SetStencilWriteMask(uint32_t mask);
VX_EXPORT uint32_t GetStencilWriteMask();
