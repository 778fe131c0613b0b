// The least a forwarding interceptor can be, to measure the interceptors
// against (the benchmarks only; nothing of this is in vornex.dll):
//  - FloorSetRenderState: a tail jump to the saved entry point;
//  - FloorSetTextureStageState: the forward that still reports D3D_OK, with
//    the caller's arguments lent to the device and its return address kept
//    aside during the call.
// Both have the signature of the device's method; set the target first.
#pragma once

#include <cstdint>

namespace vx::bench {

using FloorRenderStateFn = int32_t(__attribute__((stdcall)) *)(void*, uint32_t, uint32_t);
using FloorStageStateFn = int32_t(__attribute__((stdcall)) *)(void*, uint32_t, uint32_t, uint32_t);

int32_t __attribute__((stdcall)) FloorSetRenderState(void* device, uint32_t renderState, uint32_t value);
int32_t __attribute__((stdcall)) FloorSetTextureStageState(void* device, uint32_t stage, uint32_t type,
                                                           uint32_t value);

// Where the floors forward to: the device's own methods.
void SetFloorTargets(void* setRenderState, void* setTextureStageState);

}  // namespace vx::bench
