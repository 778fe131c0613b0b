// For tests on the DirectX 7 double: a CreateSurface in DirectDraw's method
// table that builds the surface as the double does and then hands it to
// `AfterCreation()`, so a test can act on a surface an export creates before
// the export goes on (make its Lock fail, change what it reports). Patch it in
// before attaching, so that the library's interceptor forwards to it.
#pragma once

#include <functional>

#include "testing/dx7_double.h"

namespace vx::testing {

inline std::function<void(SurfaceDouble&)>& AfterCreation() {
    static std::function<void(SurfaceDouble&)> hook;
    return hook;
}

inline dx::HRESULT VX_STDCALL CreateAndHandOver(dx::IDirectDraw7* self, dx::DDSURFACEDESC2* desc,
                                                dx::IDirectDrawSurface7** out, dx::IUnknown* outer) {
    dx::HRESULT hr = DirectDrawDouble::OwnTable().CreateSurface(self, desc, out, outer);
    if (hr >= 0 && AfterCreation()) AfterCreation()(SurfaceDouble::Of(*out));
    return hr;
}

}  // namespace vx::testing
