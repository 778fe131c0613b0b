#include "state/transform.h"

#include <cstring>

#include "core/commands.h"
#include "core/library_state.h"

using vx::kNoDevice;
using namespace dx;

namespace {

constexpr DWORD kLightZero = 0;

HRESULT SwitchLights(BOOL on) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    // Not tested: a LockLights lock swallows this, and light 0 is switched
    // all the same.
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, on ? 1 : 0);
    return device->LightEnable(kLightZero, on);
}

// A clip plane is copied word by word, so its floats keep their exact bit
// patterns (a float load could quieten a signalling NaN).
struct Plane {
    DWORD words[4];
};
static_assert(sizeof(Plane) == 4 * sizeof(float), "a clip plane is four floats");

}  // namespace

VX_EXPORT int32_t GetTransform(uint32_t transform, D3DMATRIX* matrix) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    return device->GetTransform(transform, matrix);
}

VX_EXPORT int32_t SetTransform(uint32_t transform, D3DMATRIX* matrix) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    return device->SetTransform(transform, matrix);
}

VX_EXPORT int32_t MultiplyTransform(uint32_t transform, D3DMATRIX* matrix) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    return device->MultiplyTransform(transform, matrix);
}

VX_EXPORT int32_t EnableLights() { return SwitchLights(1); }

VX_EXPORT int32_t DisableLights() { return SwitchLights(0); }

VX_EXPORT int32_t GetClipPlane(uint32_t index, float* plane) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return 0;
    // Read into a zeroed local plane so that a refused read cannot leave a
    // half-written plane with the caller.
    Plane local = {};
    if (device->GetClipPlane(index, reinterpret_cast<D3DVALUE*>(local.words)) < 0) return 0;
    std::memcpy(plane, local.words, sizeof local.words);
    return 1;
}

VX_EXPORT int32_t SetClipPlane(uint32_t index, float* plane) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return 0;
    Plane local;
    std::memcpy(local.words, plane, sizeof local.words);
    // The game counts clip planes from 1, the device from 0.
    if (device->SetClipPlane(index - 1, reinterpret_cast<D3DVALUE*>(local.words)) < 0) return 0;
    return 1;
}

VX_EXPORT int32_t DeviceClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    return device->Clear(0, nullptr, flags, color, z, stencil);
}

VX_EXPORT int32_t DeviceClearRect(D3DRECT* rect, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    IDirect3DDevice7* device = vx::state.device;
    if (!device) return kNoDevice;
    return device->Clear(1, rect, flags, color, z, stencil);
}
