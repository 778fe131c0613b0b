// What the command layers (state, surfaces, transfer) share about calling the
// stored DirectX objects.
#pragma once

#include <cstring>

#include "core/dx7.h"

namespace vx {

// The result of a device command called while no device is stored (before
// the first attachment or after detachment): the command fails instead of
// calling through a null pointer.
constexpr dx::HRESULT kNoDevice = dx::DDERR_INVALIDOBJECT;

// The result of a call that was to hand out an object and handed out none:
// the call's own failure, or, when it reported success all the same (a driver
// or a layer in front of DirectX can answer so), DDERR_INVALIDOBJECT.
inline dx::HRESULT NothingHandedOut(dx::HRESULT hr) { return hr < 0 ? hr : dx::DDERR_INVALIDOBJECT; }

// The device's render target with the reference GetRenderTarget added, or
// null with the reason in `hr` (NothingHandedOut). A target handed out by a
// call that reports failure carries a reference all the same, which nobody
// else would give back: it is released here.
inline dx::IDirectDrawSurface7* HeldRenderTarget(dx::IDirect3DDevice7* device, dx::HRESULT& hr) {
    dx::IDirectDrawSurface7* target = nullptr;
    hr = device->GetRenderTarget(&target);
    if (hr >= 0 && target) return target;
    if (target) target->Release();
    hr = NothingHandedOut(hr);
    return nullptr;
}

// Floats travel to and from DirectX as their 32-bit patterns, unchanged.
// An argument's bits are read from where the caller put them, as an integer:
// a copy the compiler sees as a float may go through the x87 registers, and
// that turns a signalling NaN into a quiet one. The empty asm hides that the
// bytes are a float's.
inline dx::DWORD FloatBits(const float& value) {
    const void* address = &value;
    __asm__("" : "+r"(address) : "m"(value));
    dx::DWORD bits;
    std::memcpy(&bits, address, sizeof bits);
    return bits;
}

inline float BitsFloat(dx::DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace vx
