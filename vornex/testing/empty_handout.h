// Methods that report success and hand out no object, as a driver or a layer
// in between may answer: a caller that follows the object it was promised
// reads through a null pointer. A test puts one into a table slot of a double
// for as long as a SlotReplaced lives.
#pragma once

#include "core/dx7.h"

namespace vx::testing {

inline dx::HRESULT VX_STDCALL NoRenderTargetButSuccess(dx::IDirect3DDevice7*, dx::IDirectDrawSurface7** out) {
    *out = nullptr;
    return dx::DD_OK;
}

inline dx::HRESULT VX_STDCALL NoAttachedSurfaceButSuccess(dx::IDirectDrawSurface7*, dx::DDSCAPS2*,
                                                          dx::IDirectDrawSurface7** out) {
    *out = nullptr;
    return dx::DD_OK;
}

inline dx::HRESULT VX_STDCALL NoSurfaceButSuccess(dx::IDirectDraw7*, dx::DDSURFACEDESC2*, dx::IDirectDrawSurface7** out,
                                                  dx::IUnknown*) {
    *out = nullptr;
    return dx::DD_OK;
}

// A GetRenderTarget that reports failure yet hands out the render target with
// the reference it added, as a faulty driver or layer may: a caller that only
// looks at the result keeps that reference for ever. It calls the double's own
// method, so it is for doubles only.
dx::HRESULT VX_STDCALL RenderTargetDespiteFailure(dx::IDirect3DDevice7* device, dx::IDirectDrawSurface7** out);

// `replacement` in a method-table slot while the object lives, then what the
// slot held before.
template <class Method>
class SlotReplaced {
public:
    SlotReplaced(Method& slot, Method replacement) : slot_(slot), saved_(slot) { slot = replacement; }
    ~SlotReplaced() { slot_ = saved_; }
    SlotReplaced(const SlotReplaced&) = delete;
    SlotReplaced& operator=(const SlotReplaced&) = delete;

private:
    Method& slot_;
    Method saved_;
};

}  // namespace vx::testing
