// The DirectX 7 double itself: the behaviour the library's tests rely on.
#include "testing/dx7_double.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/library_state.h"

namespace vx::testing {
namespace {

using namespace dx;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Words = std::vector<uint32_t>;

template <class Vtbl>
size_t SlotCount() {
    return sizeof(Vtbl) / sizeof(void*);
}

TEST(Dx7DoubleNames, OneNamePerSlot) {
    EXPECT_EQ(MethodNames(Interface::kDirect3DDevice7).size(), SlotCount<IDirect3DDevice7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirectDraw7).size(), SlotCount<IDirectDraw7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirect3D7).size(), SlotCount<IDirect3D7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirectDrawSurface7).size(), SlotCount<IDirectDrawSurface7Vtbl>());
    EXPECT_EQ(MethodNames(Interface::kDirect3DVertexBuffer7).size(), SlotCount<IDirect3DVertexBuffer7Vtbl>());
    // Spot checks against the slots vornex patches.
    EXPECT_STREQ(MethodNames(Interface::kDirect3DDevice7)[20], "SetRenderState");
    EXPECT_STREQ(MethodNames(Interface::kDirect3DDevice7)[37], "SetTextureStageState");
    EXPECT_STREQ(MethodNames(Interface::kDirectDraw7)[6], "CreateSurface");
    EXPECT_STREQ(MethodNames(Interface::kDirectDrawSurface7)[25], "Lock");
}

TEST(Dx7DoubleDeathTest, UnimplementedSlotNamesInterfaceAndSlot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Dx7Double dx;
    IDirect3DDevice7* device = dx.device->iface();
    EXPECT_DEATH(device->lpVtbl->SetViewport(device, nullptr), "IDirect3DDevice7 slot 13 \\(SetViewport\\)");
    IDirectDrawSurface7* surface = dx.renderTarget->iface();
    EXPECT_DEATH(surface->lpVtbl->Flip(surface, nullptr, 0), "IDirectDrawSurface7 slot 11 \\(Flip\\)");
    IDirectDraw7* dd = dx.directDraw->iface();
    EXPECT_DEATH(dd->lpVtbl->QueryInterface(dd, nullptr, nullptr), "IDirectDraw7 slot 0 \\(QueryInterface\\)");
}

class Dx7DoubleTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& leak : dx.Leaks()) ADD_FAILURE() << leak;
    }
    Dx7Double dx;
};

TEST_F(Dx7DoubleTest, StatesRoundTripAndCallsAreLogged) {
    IDirect3DDevice7* device = dx.device->iface();
    DWORD value = 0;
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGSTART, Word(0.25f)), D3D_OK);
    EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_FOGSTART, &value), D3D_OK);
    EXPECT_EQ(value, Word(0.25f));
    EXPECT_EQ(device->SetTextureStageState(7, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    EXPECT_EQ(device->GetTextureStageState(7, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, D3DTOP_MODULATE);
    EXPECT_EQ(device->GetTextureStageState(6, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, 0u);

    EXPECT_THAT(dx.log.ArgsOf("SetRenderState"), ElementsAre(Words{D3DRENDERSTATE_FOGSTART, Word(0.25f)}));
    EXPECT_THAT(dx.log.ArgsOf("SetTextureStageState", device), ElementsAre(Words{7, D3DTSS_COLOROP, 4}));
    EXPECT_THAT(dx.log.Methods(device), ElementsAre("SetRenderState", "GetRenderState", "SetTextureStageState",
                                                    "GetTextureStageState", "GetTextureStageState"));
}

TEST_F(Dx7DoubleTest, TransformsStartAsIdentityAndMultiplyInDocumentedOrder) {
    IDirect3DDevice7* device = dx.device->iface();
    D3DMATRIX scale = Identity();
    scale._11 = 2;
    D3DMATRIX translate = Identity();
    translate._41 = 5;
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &translate), D3D_OK);
    ASSERT_EQ(device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &scale), D3D_OK);
    D3DMATRIX out{};
    ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_WORLD, &out), D3D_OK);
    // scale × translate: the translation is not scaled.
    EXPECT_EQ(out._11, 2.0f);
    EXPECT_EQ(out._41, 5.0f);
    ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_VIEW, &out), D3D_OK);
    D3DMATRIX identity = Identity();
    EXPECT_EQ(std::memcmp(&out, &identity, sizeof out), 0);
}

TEST_F(Dx7DoubleTest, InjectedFailuresOnceAndAlways) {
    IDirect3DDevice7* device = dx.device->iface();
    D3DDEVICEDESC7 caps{};
    dx.device->Fail("GetCaps", E_FAIL);
    EXPECT_EQ(device->GetCaps(&caps), E_FAIL);
    EXPECT_EQ(caps.dwStencilCaps, 0u);  // a failed call does nothing
    EXPECT_EQ(device->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.dwStencilCaps, 0xFFu);

    dx.device->FailAlways("SetRenderState", DDERR_INVALIDPARAMS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dx.device->RenderState(D3DRENDERSTATE_ZENABLE), 0u);
    EXPECT_EQ(dx.log.Count("SetRenderState"), 3);

    // Other objects are not affected.
    DeviceDouble* other = dx.NewDevice(*dx.renderTarget);
    EXPECT_EQ(other->iface()->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
}

TEST_F(Dx7DoubleTest, DefaultCapsAreWines) {
    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(dx.device->iface()->GetCaps(&caps), D3D_OK);
    EXPECT_TRUE(SameGuid(caps.deviceGUID, IID_IDirect3DTnLHalDevice));
    EXPECT_EQ(caps.dwTextureOpCaps, 0x00FEF7FFu);
    EXPECT_EQ(caps.dwStencilCaps, 0xFFu);
    EXPECT_EQ(caps.dpcTriCaps.dwRasterCaps, 0x003363B9u);
    EXPECT_EQ(caps.wMaxTextureBlendStages, 8);
}

TEST_F(Dx7DoubleTest, RenderTargetReferencesAndDepthBuffer) {
    IDirect3DDevice7* device = dx.device->iface();
    const uint32_t before = dx.renderTarget->refs();
    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, dx.renderTarget->iface());
    EXPECT_EQ(dx.renderTarget->refs(), before + 1);

    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* depth = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&zcaps, &depth), DD_OK);
    EXPECT_EQ(depth, dx.depthBuffer->iface());
    EXPECT_EQ(depth->Release(), 2u);  // the test's and the attachment's
    EXPECT_EQ(target->Release(), before);
}

TEST_F(Dx7DoubleTest, SetRenderTargetMovesTheDevicesReference) {
    constexpr HRESULT kInvalidCaps = static_cast<HRESULT>(0x88760064u);
    IDirect3DDevice7* device = dx.device->iface();
    SurfaceDouble* plain = dx.NewTexture(64, 64, format::X8R8G8B8());
    EXPECT_EQ(device->SetRenderTarget(plain->iface(), 0), kInvalidCaps);

    DDSURFACEDESC2 desc;
    InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE);
    desc.dwWidth = desc.dwHeight = 64;
    SurfaceDouble* texture = dx.NewSurface(desc);
    const uint32_t old = dx.renderTarget->refs();
    ASSERT_EQ(device->SetRenderTarget(texture->iface(), 0), D3D_OK);
    EXPECT_EQ(texture->refs(), 2u);
    EXPECT_EQ(dx.renderTarget->refs(), old - 1);
    ASSERT_EQ(device->SetRenderTarget(dx.renderTarget->iface(), 0), D3D_OK);
    EXPECT_EQ(texture->refs(), 1u);
}

}  // namespace
}  // namespace vx::testing
