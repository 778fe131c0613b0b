// IDirectDrawSurface7 of the DirectX 7 double.
//
// A surface has a description (what GetSurfaceDesc reports), memory that Lock
// hands out, colour keys and attached surfaces. Each attached surface holds
// one reference, given back when the surface's last reference goes, so
// releasing the top of a mip chain lets the whole chain go, as in DirectX.
//
// Implemented: AddRef, Release, AddAttachedSurface, DeleteAttachedSurface,
// Blt and BltFast (COLORFILL, copies with nearest-pixel stretching and the
// source and destination colour keys, between uncompressed surfaces of one
// bit count; no format conversion and no other effects; Blt refuses
// DDBLT_KEYSRC from a source without a key, as Wine does),
// GetAttachedSurface, GetCaps, GetColorKey, SetColorKey, GetDC, ReleaseDC,
// GetPixelFormat, GetSurfaceDesc, Lock, Unlock. Every other slot traps.
//
// Where Windows answers otherwise than Wine (Wine's ddraw7.c records each):
// a depth buffer of another size than the surface is not attached
// (DDERR_CANNOTATTACHSURFACE, test_surface_attachment); a colour fill of a
// DXT surface is E_NOTIMPL (test_color_fill); blits to and from DXT surfaces
// take rectangles off the 4-pixel grid (test_compressed_surface_stretch); a
// blit between 16-bit formats of one layout copies the words as they are, so
// X1R5G5B5 onto A1R5G5B5 keeps the X bit as alpha
// (test_surface_format_conversion_alpha); a Blt from a surface of another
// DirectDraw object copies when the two formats are the same and is
// E_NOTIMPL when they differ (test_cross_device_blt). Where Windows drivers
// differ (GetDC on some formats, colour keys on X8R8G8B8, a depth buffer's
// pitch), the double's `driver` says which answer is given.
#pragma once

#include <map>
#include <vector>

#include "testing/object.h"

namespace vx::testing {

class DirectDrawDouble;

class SurfaceDouble : public DoubleObject<SurfaceDouble, dx::IDirectDrawSurface7, dx::IDirectDrawSurface7Vtbl,
                                          Interface::kDirectDrawSurface7> {
public:
    // `desc` must be complete: size, pitch or linear size, pixel format, caps.
    SurfaceDouble(Dx7Double& world, const dx::DDSURFACEDESC2& desc);

    // The methods every surface starts with.
    static const Vtbl& OwnTable();

    // What GetSurfaceDesc reports (lpSurface stays null outside Lock).
    dx::DDSURFACEDESC2 desc;
    // The pixel memory: lPitch × height bytes, or dwLinearSize for DXT.
    std::vector<uint8_t> memory;
    // Attached surfaces in attachment order; each holds one reference.
    std::vector<SurfaceDouble*> attached;
    bool locked = false;
    bool dcOut = false;
    // The flags of the last Lock.
    dx::DWORD lockFlags = 0;
    // Lock hands out lpSurface either way; like Windows' and Wine's it leaves
    // DDSD_LPSURFACE out of dwFlags unless this is set (as DirectDraw's
    // documentation describes it).
    bool lockReportsLpSurface = false;

    // The surface attached here whose caps hold all of `caps`, the newest of
    // several (as Wine answers GetAttachedSurface), or null.
    SurfaceDouble* FindAttached(const dx::DDSCAPS2& caps) const;
    // Attaches `other` (taking a reference), as AddAttachedSurface does.
    void Attach(SurfaceDouble& other);

    dx::DWORD width() const { return desc.dwWidth; }
    dx::DWORD height() const { return desc.dwHeight; }
    // The description as GetSurfaceDesc and EnumSurfaces report it: `desc`,
    // with a depth buffer's pitch as the driver reports it.
    dx::DDSURFACEDESC2 Described() const;

    // The DirectDraw object that created the surface.
    const DirectDrawDouble* directDraw = nullptr;

    // The HDC that GetDC hands out: unique to the surface, not a GDI handle.
    dx::HDC dc() { return &dcToken_; }

protected:
    void OnLastRelease() override;

private:
    char dcToken_ = 0;
};

// Bytes per row (RGB, depth, bump, luminance) or, for a FOURCC format, the
// size of the whole level.
dx::DWORD PitchFor(const dx::DDPIXELFORMAT& format, dx::DWORD width);
dx::DWORD LinearSizeFor(const dx::DDPIXELFORMAT& format, dx::DWORD width, dx::DWORD height);
bool IsBlockCompressed(const dx::DDPIXELFORMAT& format);

}  // namespace vx::testing
