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

// Floats travel to and from DirectX as their 32-bit patterns, unchanged.
inline dx::DWORD FloatBits(float value) {
    dx::DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float BitsFloat(dx::DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace vx
