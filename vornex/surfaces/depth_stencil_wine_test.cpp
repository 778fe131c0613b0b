// Depth and stencil buffers on Wine's real device, through the host
// simulator and the built vornex.dll: a depth buffer for a texture, one for
// each face of a cube map with the back buffer set again at the end, and a
// depth/stencil buffer whose stencil test masks part of a draw.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "attached_host.h"
#include "render_target_support.h"

namespace {

using hostsim::AttachedDepth;
using hostsim::DescriptionOf;
using hostsim::HostTexture;
using hostsim::RefCount;
using vx_wine::AttachedHost;

class DepthBuffers : public AttachedHost {
protected:
    // As a game ends a level: the device draws into its back buffer again
    // before the cube map goes. Wine destroys a cube's faces with the cube,
    // whatever references the device holds on one, so a device left on a face
    // would release freed memory at its next SetRenderTarget.
    void TearDown() override {
        if (host && host->device) {
            host->device->SetRenderTarget(host->renderTarget, 0);
            hostsim::SetViewportSize(*host, host->options.width, host->options.height);
        }
        cube.reset();
        AttachedHost::TearDown();
    }

    // A cube map of the host's format, which the tear-down releases after the
    // device has left its faces.
    hostsim::CubeTexture& MakeCube(DWORD size) {
        cube = std::make_unique<hostsim::CubeTexture>(*host, size);
        return *cube;
    }

    // GetRenderTarget adds a reference, which is given back at once. The pointer is for comparing
    // only: it stays valid because the device holds the surface, and only until another target is
    // set.
    IDirectDrawSurface7* CurrentTarget() {
        IDirectDrawSurface7* now = nullptr;
        hostsim::Check(host->device->GetRenderTarget(&now), "GetRenderTarget");
        now->Release();
        return now;
    }

    std::unique_ptr<hostsim::CubeTexture> cube;
};

TEST_F(DepthBuffers, AddZBufferGivesATextureADepthBufferOfItsOwnSize) {
    HostTexture texture;
    texture.frames.AddFrame(host->CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE, 64, 32, 0));
    IDirectDrawSurface7* surface = texture.frames.surface(0);
    EXPECT_EQ(Bind(HOST_EXPORT(AddZBuffer))(texture.handle()), 1);
    IDirectDrawSurface7* depth = AttachedDepth(surface);
    ASSERT_NE(depth, nullptr);
    // Both descriptions come from the real surfaces, so this checks what Wine made and not merely
    // what was asked for. The size must be the texture's and the pixel format the back buffer's.
    DDSURFACEDESC2 made = DescriptionOf(depth);
    DDSURFACEDESC2 back = DescriptionOf(host->depthBuffer);
    EXPECT_EQ(made.dwWidth, 64u);
    EXPECT_EQ(made.dwHeight, 32u);
    EXPECT_EQ(std::memcmp(&made.ddpfPixelFormat, &back.ddpfPixelFormat, sizeof(DDPIXELFORMAT)), 0);
    EXPECT_EQ(RefCount(depth), 1u) << "held by its attachment only";
    EXPECT_EQ(Bind(HOST_EXPORT(AddZBuffer))(0), 0);
}

TEST_F(DepthBuffers, EveryCubeFaceGetsADepthBufferAndTheBackBufferIsSetAgain) {
    if (hostsim::CubeTexture::WineRefuses(*host, 64)) GTEST_SKIP() << hostsim::CubeTexture::kNoCubeMap;
    MakeCube(64);
    // Whatever target was set before, the back buffer is set at the end.
    ASSERT_EQ(host->device->SetRenderTarget(cube->faces[2], 0), D3D_OK);
    const ULONG backRefs = RefCount(host->renderTarget);
    EXPECT_EQ(Bind(HOST_EXPORT(AddCubemapZBuffers))(cube->texture.handle()), 1);
    EXPECT_EQ(CurrentTarget(), host->renderTarget);
    EXPECT_EQ(RefCount(host->renderTarget), backRefs + 1) << "the device holds it again";
    for (int face = 0; face < hostsim::kCubeFaces; ++face) {
        SCOPED_TRACE(face);
        IDirectDrawSurface7* depth = AttachedDepth(cube->faces[face]);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(DescriptionOf(depth).dwWidth, 64u);
        EXPECT_EQ(RefCount(depth), 1u);
    }
    // The faces render with their depth buffers: a nearer quad drawn first
    // stays in front.
    ASSERT_EQ(host->device->SetRenderTarget(cube->faces[4], 0), D3D_OK);
    hostsim::SetViewportSize(*host, 64, 64);
    ASSERT_EQ(host->device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), D3D_OK);
    ASSERT_EQ(host->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    hostsim::DrawQuad(*host, 0, 0, 40, 40, 0.1f, 0xFFFF0000);
    hostsim::DrawQuad(*host, 20, 20, 64, 64, 0.9f, 0xFF00FF00);
    EXPECT_EQ(host->ReadPixel(cube->faces[4], 30, 30), 0xFF0000u);
    EXPECT_EQ(host->ReadPixel(cube->faces[4], 50, 50), 0x00FF00u);
}

TEST_F(DepthBuffers, AFaceThatFailsLeavesTheBackBufferSet) {
    if (hostsim::CubeTexture::WineRefuses(*host, 64)) GTEST_SKIP() << hostsim::CubeTexture::kNoCubeMap;
    MakeCube(64);
    // Face 4 is not in the record: 8, with faces 0 to 3 done.
    (*cube->texture.frames.record(0))[(hostsim::kCubeFace0Offset + 4 * 4) / 4] = 0;
    ASSERT_EQ(host->device->SetRenderTarget(cube->faces[2], 0), D3D_OK);
    EXPECT_EQ(Bind(HOST_EXPORT(AddCubemapZBuffers))(cube->texture.handle()), 8);
    EXPECT_EQ(CurrentTarget(), host->renderTarget) << "the device does not stay on face 3";
    for (int face = 0; face < hostsim::kCubeFaces; ++face)
        EXPECT_EQ(AttachedDepth(cube->faces[face]) != nullptr, face < 4) << "face " << face;
}

TEST_F(DepthBuffers, AStencilBufferOnTheRealDeviceMasksADraw) {
    // A target of the test's own, with no depth buffer yet, so the buffer found on it later is the
    // one the command attached.
    IDirectDrawSurface7* target =
        host->CreateSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 256, 256, 0);
    ASSERT_EQ(host->device->SetRenderTarget(target, 0), D3D_OK);
    // Taken after the target is set, so the device's reference is already in it and the command
    // has to leave the count unchanged.
    const ULONG refs = RefCount(target);
    EXPECT_EQ(Bind(HOST_EXPORT(CreateStencilBuffer))(), D3D_OK);
    EXPECT_EQ(RefCount(target), refs) << "its own reference given back";
    EXPECT_EQ(CurrentTarget(), target);
    IDirectDrawSurface7* buffer = AttachedDepth(target);
    ASSERT_NE(buffer, nullptr);
    DDSURFACEDESC2 desc = DescriptionOf(buffer);
    EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, static_cast<DWORD>(DDPF_ZBUFFER | DDPF_STENCILBUFFER));
    EXPECT_EQ(desc.ddpfPixelFormat.dwZBufferBitDepth, 32u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwStencilBitDepth, 8u);
    EXPECT_EQ(desc.dwWidth, 256u);
    EXPECT_EQ(RefCount(buffer), 1u);

    // The left half is marked with 1 in the stencil; a red quad over the whole
    // target then passes only where the mark is.
    IDirect3DDevice7* d = host->device;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0),
              D3D_OK);
    // With the depth test off the stencil alone decides what is drawn, and both quads can use the
    // same depth of 0.5.
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE), D3D_OK);
    // The clear left 0 in the stencil. This quad passes everywhere and replaces it with the
    // reference value 1, but covers only x below 128.
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILREF, 1), D3D_OK);
    hostsim::DrawQuad(*host, 0, 0, 128, 256, 0.5f, 0xFF0000FF);
    // From here a pixel passes only where the stencil equals 1, and KEEP leaves the marks alone.
    // At x = 60 red replaces the blue of the first quad; at x = 200 the stencil is 0 and the black
    // of the clear remains.
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL), D3D_OK);
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP), D3D_OK);
    hostsim::DrawQuad(*host, 0, 0, 256, 256, 0.5f, 0xFFFF0000);
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE), D3D_OK);
    EXPECT_EQ(host->ReadPixel(target, 60, 100), 0xFF0000u) << "marked: drawn";
    EXPECT_EQ(host->ReadPixel(target, 200, 100), 0x000000u) << "unmarked: masked";

    // The device holds a reference to its render target, so it must move to another one first;
    // otherwise the release below could not reach 0.
    ASSERT_EQ(d->SetRenderTarget(host->renderTarget, 0), D3D_OK);
    EXPECT_EQ(target->Release(), 0u) << "the target and its new buffer go together";
}

TEST_F(DepthBuffers, AStencilBufferForACubeFaceTakesNoneOfItsCubeCaps) {
    // The face's description carries DDSCAPS2_CUBEMAP and its face bit; a
    // buffer asked for with those would be refused or made a cube map.
    if (hostsim::CubeTexture::WineRefuses(*host, 64)) GTEST_SKIP() << hostsim::CubeTexture::kNoCubeMap;
    MakeCube(64);
    ASSERT_NE(DescriptionOf(cube->faces[3]).ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP, 0u);
    ASSERT_EQ(Bind(HOST_EXPORT(SetCubemapRenderTarget))(cube->texture.handle(), 3), D3D_OK);
    EXPECT_EQ(Bind(HOST_EXPORT(CreateStencilBuffer))(), D3D_OK);
    EXPECT_EQ(CurrentTarget(), cube->faces[3]);
    IDirectDrawSurface7* buffer = AttachedDepth(cube->faces[3]);
    ASSERT_NE(buffer, nullptr);
    DDSURFACEDESC2 desc = DescriptionOf(buffer);
    EXPECT_EQ(desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP, 0u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwStencilBitDepth, 8u);
    EXPECT_EQ(desc.dwWidth, 64u) << "the face's size";
    EXPECT_EQ(RefCount(buffer), 1u) << "held by its attachment only";
    ASSERT_EQ(host->device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
}

}  // namespace
