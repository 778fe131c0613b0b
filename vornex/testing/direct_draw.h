// IDirectDraw7 of the DirectX 7 double.
//
// CreateSurface builds surfaces from a description the way DirectDraw does:
// mip chains for DDSCAPS_MIPMAP|DDSCAPS_COMPLEX textures, for a cube map the
// faces its description names (Wine builds all six whatever it names), the
// first holding the others, each with its own levels, and a DXT texture in
// video memory as the driver allows (windows_driver.h). EnumSurfaces lists
// the surfaces that exist, newest first, each with a reference added;
// GetDisplayMode reports the display's size and format.
//
// Implemented: AddRef, Release, CreateSurface, EnumSurfaces, GetDisplayMode.
// Every other slot traps.
#pragma once

#include "testing/object.h"

namespace vx::testing {

class SurfaceDouble;

class DirectDrawDouble
    : public DoubleObject<DirectDrawDouble, dx::IDirectDraw7, dx::IDirectDraw7Vtbl, Interface::kDirectDraw7> {
public:
    explicit DirectDrawDouble(Dx7Double& world);

    static const Vtbl& OwnTable();

    // The format of surfaces created without DDSD_PIXELFORMAT (the display's).
    dx::DDPIXELFORMAT displayFormat;
    dx::DWORD displayWidth = 640;
    dx::DWORD displayHeight = 480;
};

// Builds the surface (and its mip levels) that CreateSurface would build from
// `desc` on `directDraw`; DD_OK and the top surface with one reference, or the
// failure CreateSurface would return.
dx::HRESULT BuildSurface(DirectDrawDouble& directDraw, const dx::DDSURFACEDESC2& desc, SurfaceDouble** out);

}  // namespace vx::testing
