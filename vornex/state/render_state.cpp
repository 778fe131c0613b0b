#include "state/render_state.h"

#include "core/commands.h"

using vx::BitsFloat;
using vx::FloatBits;
using vx::kNoDevice;
using vx::state;
using namespace dx;

namespace {

// Through the method table, so the call meets the SetRenderState interceptor.
int32_t Set(DWORD renderState, DWORD value) {
    IDirect3DDevice7* device = state.device;
    if (!device) return kNoDevice;
    return device->SetRenderState(renderState, value);
}

// A refused read (or no device) leaves the value 0, not whatever the stack
// held.
DWORD Get(DWORD renderState) {
    IDirect3DDevice7* device = state.device;
    DWORD value = 0;
    if (device) device->GetRenderState(renderState, &value);
    return value;
}

// The blend-factor getters are the ones whose callers look for a failure.
int32_t GetOrFailure(DWORD renderState) {
    IDirect3DDevice7* device = state.device;
    if (!device) return kNoDevice;
    DWORD value = 0;
    HRESULT hr = device->GetRenderState(renderState, &value);
    return hr < 0 ? hr : static_cast<int32_t>(value);
}

}  // namespace

VX_EXPORT int32_t SetRenderState(uint32_t renderState, uint32_t value) { return Set(renderState, value); }
VX_EXPORT int32_t SetRenderStateF(uint32_t renderState, float value) { return Set(renderState, FloatBits(value)); }
VX_EXPORT uint32_t GetRenderState(uint32_t renderState) { return Get(renderState); }
VX_EXPORT float GetRenderStateF(uint32_t renderState) { return BitsFloat(Get(renderState)); }

VX_EXPORT int32_t SetFillMode(uint32_t mode) { return Set(D3DRENDERSTATE_FILLMODE, mode); }
VX_EXPORT int32_t SetShadeMode(uint32_t mode) { return Set(D3DRENDERSTATE_SHADEMODE, mode); }
VX_EXPORT int32_t SetCullMode(uint32_t mode) { return Set(D3DRENDERSTATE_CULLMODE, mode); }

VX_EXPORT int32_t SetSrcBlendMode(uint32_t blend) { return Set(D3DRENDERSTATE_SRCBLEND, blend); }
VX_EXPORT int32_t SetDestBlendMode(uint32_t blend) { return Set(D3DRENDERSTATE_DESTBLEND, blend); }
VX_EXPORT int32_t GetSrcBlendMode() { return GetOrFailure(D3DRENDERSTATE_SRCBLEND); }
VX_EXPORT int32_t GetDestBlendMode() { return GetOrFailure(D3DRENDERSTATE_DESTBLEND); }
VX_EXPORT int32_t EnableAlphaBlending() { return Set(D3DRENDERSTATE_ALPHABLENDENABLE, 1); }
VX_EXPORT int32_t DisableAlphaBlending() { return Set(D3DRENDERSTATE_ALPHABLENDENABLE, 0); }
VX_EXPORT uint32_t GetAlphaBlendingState() { return Get(D3DRENDERSTATE_ALPHABLENDENABLE); }

VX_EXPORT int32_t EnableAlphaTesting() { return Set(D3DRENDERSTATE_ALPHATESTENABLE, 1); }
VX_EXPORT int32_t DisableAlphaTesting() { return Set(D3DRENDERSTATE_ALPHATESTENABLE, 0); }
VX_EXPORT int32_t SetAlphaTestFunc(uint32_t func) { return Set(D3DRENDERSTATE_ALPHAFUNC, func); }

// Callers pass 0.0 to 1.0 for 0 to 255. The clamp bound is 255.0, so larger
// arguments give values above a byte (255.0 gives 65025); they are passed as
// they come. The first test is written so that NaN, which compares false with
// everything, lands on 0.0.
// The reference is ref x 255 in double precision, truncated. The product of a
// float and 255 is exact in a double, and the caller's thread usually runs
// the x87 unit at single precision (Direct3D sets it so), which would round
// the product first; so it is formed exactly from the float's own bits.
VX_EXPORT int32_t SetAlphaTestRef(float ref) {
    if (!(ref >= 0.0f)) ref = 0.0f;  // negative or not a number
    if (ref > 255.0f) ref = 255.0f;
    const uint32_t bits = FloatBits(ref);
    const int exponent = static_cast<int>(bits >> 23 & 0xFF);
    if (exponent == 0) return Set(D3DRENDERSTATE_ALPHAREF, 0);  // zero or denormal: below 1/255
    // ref = significand x 2^(exponent - 150), so ref x 255 is this product
    // shifted; at most 255 x 255 = 65025. The product has fewer than 32 bits,
    // so a shift of 32 or more to the right leaves 0 (it is below 1/255); a
    // shift by the width of the type or more would be undefined.
    const uint64_t product = uint64_t((bits & 0x7FFFFF) | 0x800000) * 255;
    const int shift = exponent - 150;
    const uint64_t truncated = shift >= 0 ? product << shift : -shift < 32 ? product >> -shift : 0;
    return Set(D3DRENDERSTATE_ALPHAREF, static_cast<DWORD>(truncated));
}

VX_EXPORT int32_t EnableFog() { return Set(D3DRENDERSTATE_FOGENABLE, 1); }
VX_EXPORT int32_t DisableFog() { return Set(D3DRENDERSTATE_FOGENABLE, 0); }
VX_EXPORT int32_t EnableRangeFog() { return Set(D3DRENDERSTATE_RANGEFOGENABLE, 1); }
VX_EXPORT int32_t DisableRangeFog() { return Set(D3DRENDERSTATE_RANGEFOGENABLE, 0); }
VX_EXPORT int32_t SetFogMode(uint32_t mode) { return Set(D3DRENDERSTATE_FOGTABLEMODE, mode); }
VX_EXPORT int32_t SetFogVertexMode(uint32_t mode) { return Set(D3DRENDERSTATE_FOGVERTEXMODE, mode); }
VX_EXPORT int32_t SetFogStart(float start) { return Set(D3DRENDERSTATE_FOGSTART, FloatBits(start)); }
VX_EXPORT int32_t SetFogEnd(float end) { return Set(D3DRENDERSTATE_FOGEND, FloatBits(end)); }
VX_EXPORT int32_t SetFogDensity(float density) { return Set(D3DRENDERSTATE_FOGDENSITY, FloatBits(density)); }

VX_EXPORT int32_t SetZFunc(uint32_t func) { return Set(D3DRENDERSTATE_ZFUNC, func); }
VX_EXPORT int32_t EnableZBuffer() { return Set(D3DRENDERSTATE_ZENABLE, 1); }
VX_EXPORT int32_t DisableZBuffer() { return Set(D3DRENDERSTATE_ZENABLE, 0); }
VX_EXPORT uint32_t GetZBuffer() { return Get(D3DRENDERSTATE_ZENABLE); }
VX_EXPORT int32_t EnableZWrites() { return Set(D3DRENDERSTATE_ZWRITEENABLE, 1); }
VX_EXPORT int32_t DisableZWrites() { return Set(D3DRENDERSTATE_ZWRITEENABLE, 0); }
VX_EXPORT uint32_t GetZWrites() { return Get(D3DRENDERSTATE_ZWRITEENABLE); }

VX_EXPORT int32_t EnableStencil() { return Set(D3DRENDERSTATE_STENCILENABLE, 1); }
VX_EXPORT int32_t DisableStencil() { return Set(D3DRENDERSTATE_STENCILENABLE, 0); }
VX_EXPORT int32_t SetStencilFail(uint32_t op) { return Set(D3DRENDERSTATE_STENCILFAIL, op); }
VX_EXPORT uint32_t GetStencilFail() { return Get(D3DRENDERSTATE_STENCILFAIL); }
VX_EXPORT int32_t SetStencilZFail(uint32_t op) { return Set(D3DRENDERSTATE_STENCILZFAIL, op); }
VX_EXPORT uint32_t GetStencilZFail() { return Get(D3DRENDERSTATE_STENCILZFAIL); }
VX_EXPORT int32_t SetStencilPass(uint32_t op) { return Set(D3DRENDERSTATE_STENCILPASS, op); }
VX_EXPORT uint32_t GetStencilPass() { return Get(D3DRENDERSTATE_STENCILPASS); }
VX_EXPORT int32_t SetStencilFunc(uint32_t func) { return Set(D3DRENDERSTATE_STENCILFUNC, func); }
VX_EXPORT uint32_t GetStencilFunc() { return Get(D3DRENDERSTATE_STENCILFUNC); }
VX_EXPORT int32_t SetStencilRef(uint32_t ref) { return Set(D3DRENDERSTATE_STENCILREF, ref); }
VX_EXPORT uint32_t GetStencilRef() { return Get(D3DRENDERSTATE_STENCILREF); }
VX_EXPORT int32_t SetStencilMask(uint32_t mask) { return Set(D3DRENDERSTATE_STENCILMASK, mask); }
VX_EXPORT uint32_t GetStencilMask() { return Get(D3DRENDERSTATE_STENCILMASK); }
VX_EXPORT int32_t SetStencilWriteMask(uint32_t mask) { return Set(D3DRENDERSTATE_STENCILWRITEMASK, mask); }
VX_EXPORT uint32_t GetStencilWriteMask() { return Get(D3DRENDERSTATE_STENCILWRITEMASK); }
