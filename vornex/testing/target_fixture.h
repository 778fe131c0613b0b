// Test ground shared by the render-target and depth-buffer tests on the
// DirectX 7 double: an attached double, a host texture whose frame 0 holds a
// texture of the double, the descriptions the library hands to CreateSurface,
// and failures aimed at one call of a method.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testing/attached_double.h"
#include "testing/host_records.h"

namespace vx::testing {

// Public, so that the rows of a test's table can arrange their case.
class TargetTest : public AttachedDouble {
public:
    using DoubleTest::dx;

    void SetUp() override {
        AttachedDouble::SetUp();
        if (HasFatalFailure()) return;
        old = dx->NewTexture(64, 32, format::X8R8G8B8());
        // Frame 0's record holds the test's reference; the export that
        // replaces the surface gives it up, else tear-down does, as the
        // runtime does when it frees the texture.
        old->ExpectRefs(0);
        host = std::make_unique<HostTexture>();
        host->AddFrame(old->iface());
        created.clear();
        failCreation = 0;
        made = dx->Surfaces(dx->directDraw).size();
        dx->directDraw->OnCall("CreateSurface", [this](const Call& call) {
            created.push_back(*reinterpret_cast<const dx::DDSURFACEDESC2*>(call.args[0]));
            if (created.size() == failCreation) dx->directDraw->Fail("CreateSurface", failCreationWith);
        });
        dx->log.Clear();
    }

    void TearDown() override {
        // The device lets go of any target a test left it on.
        dx->device->iface()->SetRenderTarget(dx->renderTarget->iface(), 0);
        if (dx::IDirectDrawSurface7* surface = host->Surface(0)) surface->Release();
        AttachedDouble::TearDown();
    }

    // A fresh double, library state and texture, for the next row of a table.
    void Fresh() {
        TearDown();
        SetUp();
    }

    // The surface DirectDraw created last.
    SurfaceDouble* Newest() const { return dx->Surfaces(dx->directDraw).back(); }
    // How many surfaces the code under test created, and surface `i` of them.
    size_t SurfacesMade() const { return dx->Surfaces(dx->directDraw).size() - made; }
    SurfaceDouble* MadeSurface(size_t i) const { return dx->Surfaces(dx->directDraw).at(made + i); }
    // Surfaces made since the test began (the test's own are made in SetUp).
    size_t Made() const { return created.size(); }

    // Creation `n` (from 1) fails with `result`.
    void FailCreation(size_t n, dx::HRESULT result) {
        failCreation = n;
        failCreationWith = result;
    }

    // Call `n` (from 1) of `method` on `object` fails with `result`; the
    // calls before and after it work. (Takes the method's hook; for
    // CreateSurface use FailCreation.)
    static void FailCall(ObjectBase& object, const char* method, int n, dx::HRESULT result) {
        auto seen = std::make_shared<int>(0);
        object.OnCall(method, [&object, method, n, result, seen](const Call&) {
            if (++*seen == n) object.Fail(method, result);
        });
    }

    uint32_t handle() const { return host->handle(); }
    uint32_t& Word(uint32_t offset) { return host->Word(0, offset); }

    SurfaceDouble* old = nullptr;
    std::unique_ptr<HostTexture> host;
    size_t made = 0;
    // Every description handed to DirectDraw's CreateSurface, in order, as the
    // double received it.
    std::vector<dx::DDSURFACEDESC2> created;
    size_t failCreation = 0;
    dx::HRESULT failCreationWith = 0;
};

}  // namespace vx::testing
