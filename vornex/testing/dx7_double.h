// The recording DirectX 7 double: a set of DirectX 7 objects for native tests.
//
//   vx::testing::Dx7Double dx;              // DirectDraw, Direct3D, a device
//   SetSystemProperties(dx.direct3D->iface(), dx.device->iface(),
//                       dx.directDraw->iface(), 1, 1);
//   dx.log.ArgsOf("SetRenderState")         // {{7, 1}, ...}
//   dx.device->Fail("GetCaps", dx::E_FAIL); // the next GetCaps fails
//
// The default set is what the host runtime hands over: a DirectDraw object, a
// Direct3D object, a 256×256 X8R8G8B8 render target with a D16 depth buffer
// attached, and a device drawing into it. The test holds one reference to
// each object it makes through this class; objects that the code under test
// creates through DirectX (CreateSurface, CreateVertexBuffer) start with the
// caller's one reference. Where Windows and Wine answer otherwise, the
// objects give Windows' answer, and where Windows drivers differ, the answer
// of `driver` (windows_driver.h). Leaks() compares every object's count with
// what the test expects, so a test can assert that every reference was given
// back.
// A slot the double does not implement ends the test program with the
// interface and slot named; add the method to the object's file when a new
// command needs it. What the double does like DirectX is checked against
// Wine's real objects by the contract checks of dx7_contract.cpp.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/device.h"
#include "testing/direct3d.h"
#include "testing/direct_draw.h"
#include "testing/formats.h"
#include "testing/object.h"
#include "testing/surface.h"
#include "testing/windows_driver.h"

namespace vx::testing {

class Dx7Double {
public:
    struct Config {
        dx::DWORD width = 256;
        dx::DWORD height = 256;
        dx::DDPIXELFORMAT renderTargetFormat = format::X8R8G8B8();
        bool depthBuffer = true;
        dx::DDPIXELFORMAT depthFormat = format::D16();
        // Where Windows drivers answer differently, the answers given.
        WindowsDriver driver;
    };

    Dx7Double() : Dx7Double(Config{}) {}
    explicit Dx7Double(const Config& config);
    Dx7Double(const Dx7Double&) = delete;
    Dx7Double& operator=(const Dx7Double&) = delete;

    CallLog log;
    // The driver whose answers the objects give; a test may change it.
    WindowsDriver driver;

    DirectDrawDouble* directDraw;
    Direct3DDouble* direct3D;
    DeviceDouble* device;
    SurfaceDouble* renderTarget;
    SurfaceDouble* depthBuffer;  // attached to renderTarget; null without one

    // Objects made by the test, which holds one reference to each (and
    // expects to hold it at the end).
    DirectDrawDouble* NewDirectDraw();
    Direct3DDouble* NewDirect3D();
    DeviceDouble* NewDevice(SurfaceDouble& renderTarget);
    // A surface (with its mip levels) built as CreateSurface on `directDraw`
    // (the default one when null) would build it; fails the test if it cannot.
    SurfaceDouble* NewSurface(const dx::DDSURFACEDESC2& desc, DirectDrawDouble* directDraw = nullptr);
    // A texture of `levels` mip levels (1: a plain texture) in video memory.
    SurfaceDouble* NewTexture(dx::DWORD width, dx::DWORD height, const dx::DDPIXELFORMAT& format, int levels = 1);
    // A plain system-memory surface, such as a game makes for itself, on
    // `directDraw` (the default one when null).
    SurfaceDouble* NewPlainSurface(dx::DWORD width, dx::DWORD height, const dx::DDPIXELFORMAT& format,
                                   DirectDrawDouble* directDraw = nullptr);
    // A depth buffer of the render target's size, not attached.
    SurfaceDouble* NewDepthBuffer(dx::DWORD width, dx::DWORD height, const dx::DDPIXELFORMAT& format);

    // The mip levels of a chain from its top (or of a cube face), by walking
    // its attachments.
    static std::vector<SurfaceDouble*> Levels(SurfaceDouble& top);

    // Every object's reference count now becomes the count expected at the end.
    void SettleRefs();
    // One line per object whose reference count differs from what is
    // expected, per surface still locked or with its DC out, per vertex buffer
    // still locked. Empty when nothing leaked.
    std::vector<std::string> Leaks() const;

    // All objects in creation order.
    const std::vector<std::unique_ptr<ObjectBase>>& objects() const { return objects_; }
    // The surfaces created on `directDraw`, oldest first (dead ones too).
    std::vector<SurfaceDouble*> Surfaces(const DirectDrawDouble* directDraw) const;

    // Used by the objects themselves: new objects as DirectX creates them.
    SurfaceDouble* AddSurface(DirectDrawDouble& directDraw, const dx::DDSURFACEDESC2& desc);
    VertexBufferDouble* AddVertexBuffer(const dx::D3DVERTEXBUFFERDESC& desc);

private:
    template <class T, class... Args>
    T* Add(Args&&... args);

    std::vector<std::unique_ptr<ObjectBase>> objects_;
    std::vector<std::pair<SurfaceDouble*, const DirectDrawDouble*>> surfaceOwners_;
};

}  // namespace vx::testing
