// Transform, lighting, clip-plane and clear commands on the stored device.
//
// Thin calls through the device's method table: GetTransform (slot 12),
// SetTransform (11), MultiplyTransform (14, intercepted: swallowed while
// LockMultiplyTransform holds), SetRenderState (20, intercepted: subject to
// LockLights) with LightEnable (44), SetClipPlane (46), GetClipPlane (47) and
// Clear (10). The library keeps no copy of any of these states.
//
// While detached (no device) every command fails without a call: the HRESULT
// commands return DDERR_INVALIDOBJECT, the clip-plane commands 0.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

// `transform` is the D3DTRANSFORMSTATETYPE number; the matrix is read or written
// in place. Each returns the call's HRESULT (MultiplyTransform: 0 when locked).
VX_EXPORT int32_t GetTransform(uint32_t transform, dx::D3DMATRIX* matrix);
VX_EXPORT int32_t SetTransform(uint32_t transform, dx::D3DMATRIX* matrix);
VX_EXPORT int32_t MultiplyTransform(uint32_t transform, dx::D3DMATRIX* matrix);

// D3DRENDERSTATE_LIGHTING on or off, then light 0 on or off; no other light is
// touched. The result is LightEnable's: under LockLights the lighting state
// stays as it was while light 0 is still switched.
VX_EXPORT int32_t EnableLights();
VX_EXPORT int32_t DisableLights();

// A user clip plane, four floats A, B, C, D. The two count differently:
// GetClipPlane's index is the device's (from 0), SetClipPlane's counts from 1,
// so GetClipPlane(0) reads what SetClipPlane(1) wrote. 1 on success, 0 when
// the device refuses; a refused GetClipPlane leaves the caller's plane as it
// was.
VX_EXPORT int32_t GetClipPlane(uint32_t index, float* plane);
VX_EXPORT int32_t SetClipPlane(uint32_t index, float* plane);

// Clears the whole viewport, or one D3DRECT of it, with the D3DCLEAR_* flags.
// The call's HRESULT.
VX_EXPORT int32_t DeviceClear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
VX_EXPORT int32_t DeviceClearRect(dx::D3DRECT* rect, uint32_t flags, uint32_t color, float z, uint32_t stencil);
