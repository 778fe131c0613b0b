// The matrix and geometry helpers through vornex.dll under Wine: the affine
// inverse under the x87 set-ups a game's thread has (Direct3D's single
// precision among them), the edge comparison as the runtime calls it, and
// the test triangle drawn on the real device with its two render states.
#include <gtest/gtest.h>

#include <float.h>

#include <cmath>
#include <cstring>
#include <string>

#include "attached_host.h"

namespace {

using vx_wine::AttachedHost;
using vx_wine::Bits;

// The C runtime's own way of setting the precision, as a game would, with
// the previous control word given back at the end of the scope.
class CallerPrecision {
public:
    explicit CallerPrecision(unsigned precision) : saved_(_controlfp(0, 0)) {
        _clearfp();
        _controlfp(precision, _MCW_PC);
    }
    ~CallerPrecision() {
        _clearfp();
        _controlfp(saved_, _MCW_PC | _MCW_RC | _MCW_EM);
    }

private:
    unsigned saved_;
};

D3DMATRIX Matrix(const float (&m)[16]) {
    D3DMATRIX d;
    std::memcpy(&d, m, sizeof d);
    return d;
}

float At(const D3DMATRIX& d, int i) {
    float f[16];
    std::memcpy(f, &d, sizeof f);
    return f[i];
}

class Geometry : public AttachedHost {
protected:
    decltype(&::InvertMatrix) invert() const { return Bind(HOST_EXPORT(InvertMatrix)); }

    DWORD DeviceState(D3DRENDERSTATETYPE renderState) {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetRenderState(renderState, &value), D3D_OK);
        return value;
    }
};

TEST_F(Geometry, InverseIsTheSameUnderSingleAndExtendedPrecision) {
    const float general[16] = {2, 0.5f, -1, 0, 0.25f, 3, 0.75f, 0, -1.5f, 1, 4, 0, 10, -20, 30.5f, 1};
    const float projection[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.001001f, 1, 0, 0, -0.1001001f, 0};
    for (const auto* m : {&general, &projection}) {
        D3DMATRIX single = Matrix(*m), extended = Matrix(*m);
        {
            CallerPrecision precision(_PC_24);
            EXPECT_EQ(invert()(&single), 0);
            EXPECT_EQ(_controlfp(0, 0) & _MCW_PC, unsigned(_PC_24)) << "the caller's precision comes back";
        }
        {
            CallerPrecision precision(_PC_64);
            EXPECT_EQ(invert()(&extended), 0);
            EXPECT_EQ(_controlfp(0, 0) & _MCW_PC, unsigned(_PC_64));
        }
        EXPECT_EQ(std::memcmp(&single, &extended, sizeof single), 0);
        EXPECT_EQ(At(single, 3), 0.0f);
        EXPECT_EQ(At(single, 7), 0.0f);
        EXPECT_EQ(At(single, 11), 0.0f);
        EXPECT_EQ(At(single, 15), 1.0f);

        // The inverse undoes the affine part: M x M^-1 is the identity to
        // within a few single-precision roundings.
        float a[16];
        std::memcpy(a, *m, sizeof a);
        a[3] = a[7] = a[11] = 0;
        a[15] = 1;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += double(a[r * 4 + k]) * At(single, k * 4 + c);
                EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-5 * (r == 3 ? 40 : 1)) << r << ", " << c;
            }
    }
}

TEST_F(Geometry, ExactInversesComeOutExactOnTheDevicesThread) {
    // The thread that created the device, as the runtime's rendering thread.
    const float scaleAndMove[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.125f, 0, 1, -2, 3, 1};
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 8, 0, -0.5f, 0.5f, -24, 1};
    D3DMATRIX d = Matrix(scaleAndMove);
    const unsigned before = _controlfp(0, 0);
    EXPECT_EQ(invert()(&d), 0);
    EXPECT_EQ(_controlfp(0, 0), before);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(d, i), expected[i]) << i;

    const float singular[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    d = Matrix(singular);
    EXPECT_EQ(invert()(&d), 0);
    for (int i = 0; i < 15; ++i) {
        if (i % 4 != 3) {
            EXPECT_FALSE(std::isfinite(At(d, i))) << i;
        }
    }
    EXPECT_EQ(At(d, 15), 1.0f);
}

TEST_F(Geometry, EdgesCompareInEitherDirection) {
    const auto check = Bind(HOST_EXPORT(checkedges));
    const float edge[6] = {1.5f, -2, 0, 4, 5, 6};
    const float nan = std::nanf("");
    EXPECT_EQ(check(edge, 1.5f, -2, 0, 4, 5, 6), 1);
    EXPECT_EQ(check(edge, 4, 5, 6, 1.5f, -2, -0.0f), 1);
    EXPECT_EQ(check(edge, 4, 5, 6, 1.5f, nan, 0), 1);
    EXPECT_EQ(check(edge, 1.5f, -2, 0, 6, 5, 4), 0);
    EXPECT_EQ(check(edge, 4, -2, 0, 1.5f, 5, 6), 0);
}

TEST_F(Geometry, TestTriangleIsDrawnOnTheRealDeviceWithCullingAndDepthTestOff) {
    ASSERT_EQ(host->device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW), D3D_OK);
    ASSERT_EQ(host->device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), D3D_OK);
    const auto draw = Bind(HOST_EXPORT(CreateVertexBuffer));
    const ULONG deviceRefs = hostsim::RefCount(host->device);
    EXPECT_EQ(draw(0), D3D_OK);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ZENABLE), DWORD(D3DZB_FALSE));
    EXPECT_EQ(hostsim::RefCount(host->device), deviceRefs);

    // Inside a scene, as the runtime would call it, and with any argument.
    ASSERT_EQ(host->device->BeginScene(), D3D_OK);
    EXPECT_EQ(draw(0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(host->device->EndScene(), D3D_OK);
}

TEST_F(Geometry, TestTriangleKeepsALockedDepthTest) {
    ASSERT_EQ(host->device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), D3D_OK);
    Bind(HOST_EXPORT(LockZBuffer))();
    EXPECT_EQ(Bind(HOST_EXPORT(CreateVertexBuffer))(0), D3D_OK);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ZENABLE), DWORD(D3DZB_TRUE));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_NONE));
    Bind(HOST_EXPORT(UnlockZBuffer))();
}

TEST(GeometryDetached, TestTriangleIsRefusedBeforeAttachment) {
    hostsim::Library library(hostsim::Library::BesideProgram("vornex.dll"));
    EXPECT_EQ(library.Bind(HOST_EXPORT(CreateVertexBuffer))(0), int32_t(DDERR_INVALIDOBJECT));
}

}  // namespace
