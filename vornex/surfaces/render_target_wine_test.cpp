// Render targets and cube-map targets on Wine's real device, through the
// host simulator and the built vornex.dll: a scene rendered into a texture
// made by CreateRenderTarget and read back, the host record against the new
// surface, the depth buffer at work, six cube faces each cleared in its own
// colour, and the reference count of every surface that was replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "attached_host.h"
#include "render_target_support.h"

namespace {

using hostsim::DescriptionOf;
namespace FrameOffset = hostsim::FrameOffset;
using hostsim::HostTexture;
using hostsim::RefCount;
using vx_wine::AttachedHost;

// The tests drive the DLL's exported commands on a simulated host texture and judge the outcome
// three ways: the words in the texture's frame record, the description and reference count of the
// DirectDraw surface behind it, and the pixels read back. The fixture binds the three
// render-target exports, and MakeTexture supplies the texture whose frame 0 the commands replace.
// A target has to be created before it is set, and restoreRenderTarget ends the drawing into it.
// The device's current target and viewport are shared state, so TearDown puts both back even when
// a test stopped halfway.
constexpr DWORD kBackground = 0xFF203050;
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlue = 0xFF0000FF;

class RenderTargets : public AttachedHost {
protected:
    void SetUp() override {
        AttachedHost::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the binding would go on with a host that is not ready.
        if (HasFatalFailure()) return;
        createRenderTarget = Bind(HOST_EXPORT(CreateRenderTarget));
        setRenderTarget = Bind(HOST_EXPORT(SetRenderTarget));
        restoreRenderTarget = Bind(HOST_EXPORT(RestoreRenderTarget));
    }

    void TearDown() override {
        // The host can be missing here, because TearDown also runs after a SetUp that failed.
        if (host && host->device) {
            // A test that stopped at an ASSERT may have left a texture's surface as the target.
            // Putting the back buffer in its place first makes the device let go of that surface
            // before the texture is destroyed.
            host->device->SetRenderTarget(host->renderTarget, 0);
            hostsim::SetViewportSize(*host, host->options.width, host->options.height);
        }
        // The texture gives up its surfaces while the host still exists, ahead of the base class's
        // leak check.
        texture.reset();
        AttachedHost::TearDown();
    }

    // A host texture with one frame: a plain 64 × 64 texture in `fill`.
    HostTexture& MakeTexture(DWORD fill) {
        // A second call destroys the previous texture, so references and surface pointers taken
        // from it must not be used afterwards.
        texture = std::make_unique<HostTexture>();
        // The frame ends up with the only reference to the surface, which the release counts in
        // the tests rely on. `fill` is a pixel value in the host's own format, hence the callers'
        // host->Color.
        texture->frames.AddFrame(host->CreateSurface(DDSCAPS_TEXTURE, 64, 64, fill));
        return *texture;
    }

    // Reads the record of frame 0, so MakeTexture must have run first.
    uint32_t RecordWord(uint32_t offset) { return hostsim::Word(*texture->frames.record(0), offset); }

    decltype(&::CreateRenderTarget) createRenderTarget = nullptr;
    decltype(&::SetRenderTarget) setRenderTarget = nullptr;
    decltype(&::RestoreRenderTarget) restoreRenderTarget = nullptr;
    std::unique_ptr<HostTexture> texture;
};

TEST_F(RenderTargets, ASceneRenderedIntoTheTextureReadsBackAfterTheBackBufferIsRestored) {
    MakeTexture(host->Color(0, 255, 0));
    IDirectDrawSurface7* old = texture->frames.surface(0);
    old->AddRef();  // to watch it go
    // The first word receives the handle and starts at 0 so that the write shows. The other two
    // ask for 256 × 256, unlike the 64 × 64 original, so a size left over from the old surface
    // would fail the checks below.
    uint32_t record[3] = {0, 256, 256};
    ASSERT_EQ(createRenderTarget(texture->handle(), record), 0);
    // The AddRef made the count 2. One release by the replacement leaves 1, and this one brings it
    // to 0; a leaked reference would give 1 here.
    EXPECT_EQ(old->Release(), 0u) << "the replaced surface was released once";
    EXPECT_EQ(record[0], texture->handle());

    IDirectDrawSurface7* target = texture->frames.surface(0);
    // The extra reference kept the old surface alive while the new one was made, so the two cannot
    // share an address. From here on `old` is only a number to compare.
    ASSERT_NE(target, old);
    // The record stores pointers in 32-bit words, so this cast needs a 32-bit build.
    EXPECT_EQ(RecordWord(FrameOffset::kSecondSurface), reinterpret_cast<uint32_t>(target));
    EXPECT_EQ(RefCount(target), 1u) << "the frame record's reference only";
    DDSURFACEDESC2 desc = DescriptionOf(target);
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY),
              DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(std::memcmp(&desc.ddpfPixelFormat, &host->pixelFormat, sizeof(DDPIXELFORMAT)), 0);

    // The host record against a lock of the new surface.
    DDSURFACEDESC2 locked;
    std::memset(&locked, 0, sizeof locked);
    // DirectDraw rejects a description whose dwSize is not filled in.
    locked.dwSize = sizeof locked;
    ASSERT_EQ(target->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_EQ(RecordWord(FrameOffset::kWidth), 256u);
    EXPECT_EQ(RecordWord(FrameOffset::kHeight), 256u);
    // The pitch can be larger than width times bytes per pixel, so it is compared with what the
    // lock reports and not calculated.
    EXPECT_EQ(RecordWord(FrameOffset::kPitch), static_cast<uint32_t>(locked.lPitch));
    EXPECT_EQ(RecordWord(FrameOffset::kPixels), reinterpret_cast<uint32_t>(locked.lpSurface))
        << "the pixel address, though Wine's Lock does not set DDSD_LPSURFACE";
    EXPECT_EQ(RecordWord(FrameOffset::kBitCount), host->pixelFormat.dwRGBBitCount);
    EXPECT_EQ(RecordWord(FrameOffset::kRedMask), host->pixelFormat.dwRBitMask);
    EXPECT_EQ(RecordWord(FrameOffset::kGreenMask), host->pixelFormat.dwGBitMask);
    EXPECT_EQ(RecordWord(FrameOffset::kBlueMask), host->pixelFormat.dwBBitMask);
    target->Unlock(nullptr);

    EXPECT_EQ(setRenderTarget(texture->handle()), 3);
    // The slanted edge runs along x + y = 240. Pixel (60, 60) sums to 120 and lies inside the
    // triangle, while (5, 250) is left of its edge at x = 40 and keeps the background.
    hostsim::RenderFrame(*host, kBackground,
                         {{40, 40, 0.5f, 1, kRed}, {200, 40, 0.5f, 1, kRed}, {40, 200, 0.5f, 1, kRed}}, {0, 1, 2});
    EXPECT_EQ(restoreRenderTarget(), 3);
    IDirectDrawSurface7* now = nullptr;
    ASSERT_EQ(host->device->GetRenderTarget(&now), D3D_OK);
    EXPECT_EQ(now, host->renderTarget);
    // The device's GetRenderTarget adds a reference, which would otherwise show up as a leak.
    now->Release();

    EXPECT_EQ(host->ReadPixel(target, 5, 250), host->Held(0x203050)) << "background";
    EXPECT_EQ(host->ReadPixel(target, 60, 60), 0xFF0000u) << "inside the triangle";
    EXPECT_NE(host->ReadPixel(host->renderTarget, 60, 60), 0xFF0000u) << "the back buffer saw none of it";
    // The runtime reads the pixels through the record's address while it
    // holds a lock.
    ASSERT_EQ(target->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const auto* pixels = reinterpret_cast<const uint8_t*>(RecordWord(FrameOffset::kPixels));
    const uint32_t bytes = RecordWord(FrameOffset::kBitCount) / 8;
    // Only `bytes` bytes are copied, 2 for a 16-bit format, so the upper part must already be
    // zero.
    uint32_t pixel = 0;
    // With 32 bits per pixel and a pitch of 1024, for example, the pixel starts at 60 × 1024 + 60
    // × 4 = 61680.
    std::memcpy(&pixel, pixels + 60 * RecordWord(FrameOffset::kPitch) + 60 * bytes, bytes);
    target->Unlock(nullptr);
    // The masks drop alpha or unused bits, which may hold anything.
    EXPECT_EQ(pixel & (host->pixelFormat.dwRBitMask | host->pixelFormat.dwGBitMask | host->pixelFormat.dwBBitMask),
              host->Color(255, 0, 0));
}

// A game's 640 × 480 back buffer and targets smaller and larger than it:
// each target's depth buffer has the target's size (Windows attaches no
// depth buffer of another size; Wine would take one) and keeps the nearer
// quad in front whichever is drawn first.
class RenderTargetsBesideA640By480BackBuffer : public RenderTargets {
protected:
    hostsim::DeviceOptions HostOptions() const override {
        hostsim::DeviceOptions options;
        options.width = 640;
        options.height = 480;
        return options;
    }
};

TEST_F(RenderTargetsBesideA640By480BackBuffer, EachTargetsDepthBufferHasItsSizeAndKeepsTheNearerQuadInFront) {
    // One size is below the back buffer in both directions and the other above it in both.
    const struct {
        DWORD width, height;
    } sizes[] = {{256, 256}, {1024, 768}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        MakeTexture(0);
        uint32_t record[3] = {0, size.width, size.height};
        ASSERT_EQ(createRenderTarget(texture->handle(), record), 0);
        IDirectDrawSurface7* target = texture->frames.surface(0);
        IDirectDrawSurface7* depth = hostsim::AttachedDepth(target);
        ASSERT_NE(depth, nullptr);
        DDSURFACEDESC2 desc = DescriptionOf(depth);
        EXPECT_EQ(desc.dwWidth, size.width);
        EXPECT_EQ(desc.dwHeight, size.height);
        EXPECT_EQ(desc.ddpfPixelFormat.dwZBufferBitDepth, DescriptionOf(host->depthBuffer).ddpfPixelFormat.dwZBufferBitDepth);
        // A count of 1 also shows that AttachedDepth leaves no reference for the caller to
        // release.
        EXPECT_EQ(RefCount(depth), 1u) << "held by its attachment only";

        ASSERT_EQ(setRenderTarget(texture->handle()), 3);
        // The viewport has to follow the target's size, since Clear and drawing are both confined
        // to it.
        hostsim::SetViewportSize(*host, size.width, size.height);
        const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
        const struct {
            const char* order;
            bool nearFirst;
        } orders[] = {{"near, then far", true}, {"far, then near", false}};
        for (const auto& o : orders) {
            SCOPED_TRACE(o.order);
            ASSERT_EQ(host->device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), D3D_OK);
            // Depth starts at the far end, 1.0, so the first quad passes wherever it lands.
            // Clearing again for the second order keeps the first order's depths from deciding its
            // result.
            ASSERT_EQ(host->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0),
                      D3D_OK);
            // Gives {true, false} for near first and {false, true} for far first. In the first
            // case only the depth test stops the far quad from covering the near one.
            for (bool nearOne : {o.nearFirst, !o.nearFirst}) {
                // At 256 × 256 the near quad starts at 12.8 and the far one at 76.8. The centre,
                // 128, lies in both, 230 only in the far one, and 2 in neither.
                if (nearOne)
                    hostsim::DrawQuad(*host, 0.05f * w, 0.05f * h, 0.6f * w, 0.6f * h, 0.2f, kRed);
                else
                    hostsim::DrawQuad(*host, 0.3f * w, 0.3f * h, 0.95f * w, 0.95f * h, 0.8f, kBlue);
            }
            // Past the back buffer's 640 × 480 too, where a depth buffer of
            // its size would end.
            EXPECT_EQ(host->ReadPixel(target, size.width / 2, size.height / 2), 0xFF0000u)
                << "the nearer quad where they overlap";
            // For 1024 × 768 this is pixel (921, 691), outside 640 × 480 in both directions; the
            // centre, (512, 384), is still within it.
            EXPECT_EQ(host->ReadPixel(target, size.width * 9 / 10, size.height * 9 / 10), 0x0000FFu)
                << "the farther one elsewhere";
            EXPECT_EQ(host->ReadPixel(target, 2, 2), host->Held(0x203050)) << "the background";
        }
        EXPECT_EQ(restoreRenderTarget(), 3);
        hostsim::SetViewportSize(*host, 640, 480);
        // The texture goes only after the back buffer is the target again.
        texture.reset();
    }
}

TEST_F(RenderTargets, EachCubeFaceBecomesTheTargetAndReadsBackItsOwnColour) {
    // The skip leaves the test before a cube map is built that this Wine would refuse.
    if (hostsim::CubeTexture::WineRefuses(*host, 64)) GTEST_SKIP() << hostsim::CubeTexture::kNoCubeMap;
    hostsim::CubeTexture cube(*host, 64);
    auto setFace = Bind(HOST_EXPORT(SetCubemapRenderTarget));
    // Six different colours, so that two faces mixed up cannot pass for each other.
    const DWORD colours[hostsim::kCubeFaces] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                                0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (uint32_t face = 0; face < hostsim::kCubeFaces; ++face) {
        SCOPED_TRACE(face);
        ASSERT_EQ(setFace(cube.texture.handle(), face), D3D_OK);
        IDirectDrawSurface7* now = nullptr;
        ASSERT_EQ(host->device->GetRenderTarget(&now), D3D_OK);
        EXPECT_EQ(now, cube.faces[face]);
        now->Release();
        // Clear fills only the viewport, so it is set to the face's size first.
        hostsim::SetViewportSize(*host, 64, 64);
        ASSERT_EQ(host->device->Clear(0, nullptr, D3DCLEAR_TARGET, colours[face], 1.0f, 0), D3D_OK);
    }
    EXPECT_EQ(restoreRenderTarget(), 3);
    // The faces are read only after the last clear, so a clear that landed on an earlier face
    // would show. The mask removes alpha: 0xFFFFFF00 is expected as 0xFFFF00.
    for (uint32_t face = 0; face < hostsim::kCubeFaces; ++face)
        EXPECT_EQ(host->ReadPixel(cube.faces[face], 32, 32), colours[face] & 0xFFFFFF) << "face " << face;
    // Refused without reaching the device, which would crash on a null face.
    EXPECT_EQ(setFace(cube.texture.handle(), 6), static_cast<int32_t>(DDERR_INVALIDPARAMS));
    // Face 0 is valid, so here it is the zero texture handle that is refused.
    EXPECT_EQ(setFace(0, 0), static_cast<int32_t>(DDERR_INVALIDPARAMS));
}

TEST_F(RenderTargets, ATextureReplacedTwiceLeaksNothing) {
    MakeTexture(host->Color(255, 200, 0));
    auto vidmem = Bind(HOST_EXPORT(CreateVidmemTexture));
    auto bump = Bind(HOST_EXPORT(CreateBumpTarget));

    IDirectDrawSurface7* first = texture->frames.surface(0);
    first->AddRef();
    // This command reports success as 0, while the bump command below reports it as 1.
    ASSERT_EQ(vidmem(texture->handle(), 64, 64), 0);
    IDirectDrawSurface7* second = texture->frames.surface(0);
    EXPECT_EQ(first->Release(), 0u) << "the first surface was given up";
    EXPECT_EQ(RefCount(second), 1u);
    // Color(255, 200, 0) is 0xFFC800, as 200 is 0xC8.
    EXPECT_EQ(host->ReadPixel(second, 10, 10), host->Held(0xFFC800)) << "the picture came along";
    EXPECT_EQ(DescriptionOf(second).ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, DDSCAPS_VIDEOMEMORY);

    second->AddRef();
    ASSERT_EQ(bump(texture->handle()), 1);
    IDirectDrawSurface7* third = texture->frames.surface(0);
    EXPECT_EQ(second->Release(), 0u) << "the second surface was given up";
    EXPECT_EQ(RefCount(third), 1u);
    EXPECT_EQ(RecordWord(FrameOffset::kSecondSurface), reinterpret_cast<uint32_t>(third));
    DDSURFACEDESC2 desc = DescriptionOf(third);
    EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, static_cast<DWORD>(DDPF_BUMPDUDV));
    EXPECT_EQ(desc.ddpfPixelFormat.dwBumpBitCount, 16u);
    // The bump command is given no size; the new surface keeps the texture's 64.
    EXPECT_EQ(desc.dwWidth, 64u);
    // The tear-down releases the third one with the texture; the fixture's
    // leak check then finds every surface gone.
}

// A layer in front of CreateSurface reports success and hands out nothing:
// both replacing commands fail, the texture keeps its surface and record, and
// once the layer is gone a replacement works again.
TEST_F(RenderTargets, ACreationThatHandsOutNoSurfaceLeavesTheTextureAsItWas) {
    MakeTexture(host->Color(255, 200, 0));
    auto vidmem = Bind(HOST_EXPORT(CreateVidmemTexture));
    auto bump = Bind(HOST_EXPORT(CreateBumpTarget));
    IDirectDrawSurface7* own = texture->frames.surface(0);
    // The count is taken beforehand and compared later, so a reference gained or lost in the
    // failed calls would show.
    const ULONG refs = RefCount(own);
    const uint32_t second = RecordWord(FrameOffset::kSecondSurface);
    {
        // The replaced method-table entry lasts until the closing brace, so the later bump call
        // reaches the real CreateSurface.
        hostsim::ReplacedSlot noSurface(hostsim::MethodTable(host->directDraw) + hostsim::kCreateSurfaceSlot,
                                        reinterpret_cast<void*>(&hostsim::NoSurfaceButSuccess));
        // The layer's result says success, so the command can only notice the failure by checking
        // the surface pointer itself.
        EXPECT_EQ(vidmem(texture->handle(), 64, 64), static_cast<int32_t>(DDERR_INVALIDOBJECT));
        EXPECT_EQ(bump(texture->handle()), static_cast<int32_t>(DDERR_INVALIDOBJECT));
    }
    EXPECT_EQ(texture->frames.surface(0), own);
    EXPECT_EQ(RecordWord(FrameOffset::kSecondSurface), second);
    EXPECT_EQ(RefCount(own), refs);
    EXPECT_EQ(bump(texture->handle()), 1);
    EXPECT_NE(texture->frames.surface(0), own);
}

TEST_F(RenderTargets, QueriesOnTheRealDevice) {
    EXPECT_EQ(Bind(HOST_EXPORT(SupportsRenderTexture))(), 1);
    const ULONG refs = RefCount(host->renderTarget);
    EXPECT_EQ(Bind(HOST_EXPORT(GetRenderTarget))(), host->renderTarget);
    // Unlike the device's own method, the export adds no reference, so its caller must not release
    // the result.
    EXPECT_EQ(RefCount(host->renderTarget), refs);
    // A plain texture is no 3D target: the device's refusal passes unchanged.
    MakeTexture(0);
    // The surface was made with DDSCAPS_TEXTURE alone, without DDSCAPS_3DDEVICE. The low part of
    // the code, 0x64, is DirectDraw error 100.
    EXPECT_EQ(setRenderTarget(texture->handle()), static_cast<int32_t>(0x88760064u)) << "DDERR_INVALIDCAPS";
}

}  // namespace
