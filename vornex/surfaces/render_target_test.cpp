// Render targets and cube-map targets on the DirectX 7 double: the surfaces
// each command creates, what lands in the host's frame record and in the
// caller's render target record, every failure code with what it leaves
// behind, and the references (the fixture's leak check covers every path).
#include "surfaces/render_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/attach.h"
#include "core/commands.h"
#include "core/device_control.h"
#include "core/library_state.h"
#include "testing/after_creation.h"
#include "testing/empty_handout.h"
#include "testing/target_fixture.h"

namespace {

using namespace dx;
using vx::testing::Address;
using vx::testing::Dx7Double;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;
using vx::testing::TargetTest;
namespace format = vx::testing::format;
namespace records = vx::testing::records;

constexpr HRESULT DDERR_INVALIDSURFACETYPE = static_cast<HRESULT>(0x88760250u);
constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);

// The words of a frame record that the frame record refresh writes.
const uint32_t kRefreshed[] = {records::kPitch,    records::kPixels,  records::kWidth,    records::kHeight,
                               records::kBitCount, records::kRedMask, records::kGreenMask, records::kBlueMask};

// A Release that reports a count that is negative as a signed number.
ULONG VX_STDCALL NegativeRelease(IDirectDrawSurface7*) { return 0xFFFFFFFFu; }

class RenderTargets : public TargetTest {
public:
    // The host's back buffer is R5G6B5, unlike the texture: a new target's
    // format shows where it came from.
    Dx7Double::Config DoubleConfig() const override {
        Dx7Double::Config config;
        config.renderTargetFormat = format::R5G6B5();
        return config;
    }

    int32_t Create() { return CreateRenderTarget(handle(), record); }

    // `arrange` acts on each surface the command under test creates, before
    // the command goes on: the library is attached again over a CreateSurface
    // that hands every new surface over.
    void AfterEachCreation(std::function<void(SurfaceDouble&)> arrange) {
        ASSERT_EQ(RemoveSystemProperties(), 1);
        dx->directDraw->table().CreateSurface = &vx::testing::CreateAndHandOver;
        ASSERT_EQ(Attach(), 0);
        dx->log.Clear();
        vx::testing::AfterCreation() = std::move(arrange);
    }
    void TearDown() override {
        vx::testing::AfterCreation() = nullptr;
        TargetTest::TearDown();
    }

    // A layer in front of DirectDraw's CreateSurface that reports success and
    // hands out no surface, from now on.
    void CreationsHandOutNothing() {
        dx->directDraw->table().CreateSurface = &vx::testing::NoSurfaceButSuccess;
    }

    // Every word of frame 0's record but the two surface words and `except`
    // still holds kUntouched.
    void ExpectUntouchedBut(std::set<uint32_t> except) {
        for (uint32_t offset = 0; offset < 256; offset += 4) {
            if (offset == records::kSurface || offset == records::kSecondSurface || except.count(offset)) continue;
            EXPECT_EQ(Word(offset), records::kUntouched) << "record word at byte " << offset;
        }
    }

    // Frame 0's record names `surface` at 12 and 16.
    void ExpectInstalled(const SurfaceDouble* surface) {
        EXPECT_EQ(Word(records::kSurface), Address(surface->object()));
        EXPECT_EQ(Word(records::kSecondSurface), Address(surface->object()));
    }

    // What the frame record refresh copies from a lock of the new surface.
    struct Refreshed {
        uint32_t width, height, pitch, bitCount, red, green, blue;
    };

    // Frame 0 holds `surface`, and its record the values a lock of it gave
    // (the pixel address of its memory); no other word was written, and the
    // surface was locked as the refresh locks and unlocked again.
    void ExpectRefreshed(const SurfaceDouble* surface, const Refreshed& r) {
        ExpectInstalled(surface);
        EXPECT_EQ(Word(records::kWidth), r.width);
        EXPECT_EQ(Word(records::kHeight), r.height);
        EXPECT_EQ(Word(records::kPitch), r.pitch);
        EXPECT_EQ(Word(records::kPixels), Address(surface->memory.data()));
        EXPECT_EQ(Word(records::kBitCount), r.bitCount);
        EXPECT_EQ(Word(records::kRedMask), r.red);
        EXPECT_EQ(Word(records::kGreenMask), r.green);
        EXPECT_EQ(Word(records::kBlueMask), r.blue);
        ExpectUntouchedBut({std::begin(kRefreshed), std::end(kRefreshed)});
        EXPECT_EQ(surface->lockFlags, 0x811u) << "DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK";
        EXPECT_FALSE(surface->locked);
    }

    // The old surface is still frame 0's, the texture as it was.
    void ExpectUnchanged() {
        EXPECT_EQ(host->Surface(0), old->iface());
        EXPECT_EQ(Word(records::kSecondSurface), records::kUntouched);
        ExpectUntouchedBut({});
        EXPECT_FALSE(old->dead());
    }

    // Render target record: free, 32 by 16 pixels wanted.
    uint32_t record[3] = {0, 32, 16};
};

TEST_F(RenderTargets, CreateRenderTargetMakesATextureTargetWithADepthBufferOfItsSize) {
    const uint32_t depthRefs = dx->depthBuffer->refs();
    const uint32_t targetRefs = dx->renderTarget->refs();
    ASSERT_EQ(Create(), 0);

    ASSERT_EQ(Made(), 2u) << "the target and its depth buffer";
    const DDSURFACEDESC2& wanted = created[0];
    EXPECT_EQ(wanted.dwFlags, 0x1007u);
    EXPECT_EQ(wanted.ddsCaps.dwCaps, 0x10007000u);
    EXPECT_EQ(wanted.ddsCaps.dwCaps2 | wanted.ddsCaps.dwCaps3 | wanted.ddsCaps.dwCaps4, 0u);
    EXPECT_EQ(wanted.dwWidth, 32u);
    EXPECT_EQ(wanted.dwHeight, 16u);
    const DDPIXELFORMAT r5g6b5 = format::R5G6B5();
    EXPECT_EQ(std::memcmp(&wanted.ddpfPixelFormat, &r5g6b5, sizeof r5g6b5), 0) << "the render target's format";
    // The depth buffer is made from the back buffer's depth buffer's own
    // description with the target's size: Windows attaches no depth buffer
    // of another size (the back buffer's is 256 × 256).
    DDSURFACEDESC2 depthWanted = dx->depthBuffer->desc;
    depthWanted.dwWidth = 32;
    depthWanted.dwHeight = 16;
    EXPECT_EQ(std::memcmp(&created[1], &depthWanted, sizeof(DDSURFACEDESC2)), 0);

    SurfaceDouble* target = MadeSurface(0);
    SurfaceDouble* depth = MadeSurface(1);
    ASSERT_EQ(target->attached.size(), 1u);
    EXPECT_EQ(target->attached[0], depth);
    EXPECT_EQ(depth->width(), 32u);
    EXPECT_EQ(depth->height(), 16u);
    EXPECT_EQ(depth->refs(), 1u) << "held by its attachment only";
    EXPECT_EQ(target->refs(), 1u) << "held by the frame record";
    EXPECT_TRUE(old->dead()) << "the old surface was released";
    EXPECT_EQ(dx->depthBuffer->refs(), depthRefs);
    EXPECT_EQ(dx->renderTarget->refs(), targetRefs);

    ExpectRefreshed(target, {32, 16, 64, 16, 0xF800, 0x07E0, 0x001F});
    EXPECT_EQ(record[0], handle());
    EXPECT_EQ(record[1], 32u);
    EXPECT_EQ(record[2], 16u);
    EXPECT_EQ(dx->log.Count("Lock", target->object()), 1);
}

TEST_F(RenderTargets, CreateRenderTargetNamesTheTextureInTheRecordWhileTheTargetIsLocked) {
    uint32_t atLock = 1, atUnlock = 0;
    bool oldAliveAtLock = false;
    AfterEachCreation([this, &atLock, &atUnlock, &oldAliveAtLock](SurfaceDouble& made) {
        made.OnCall("Lock", [this, &atLock, &oldAliveAtLock](const vx::testing::Call&) {
            atLock = record[0];
            oldAliveAtLock = !old->dead();
        });
        made.OnCall("Unlock", [this, &atUnlock](const vx::testing::Call&) { atUnlock = record[0]; });
    });
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(atLock, 0u);
    EXPECT_EQ(atUnlock, handle());
    EXPECT_TRUE(oldAliveAtLock) << "the target is locked before the old surface is released";
}

TEST_F(RenderTargets, APixelAddressIsTakenFromEveryLockThatGivesOne) {
    // Windows' and Wine's Lock leave DDSD_LPSURFACE out of dwFlags, where the
    // documentation has it set; the address is in lpSurface all the same. The
    // record must name the new surface's pixels either way, never the old's.
    bool windowsFlag = false;
    // The copy's lock answers as Windows and Wine do, or as documented.
    AfterEachCreation([&windowsFlag](SurfaceDouble& made) { made.lockReportsLpSurface = windowsFlag; });
    for (bool flag : {false, true}) {
        windowsFlag = flag;
        SCOPED_TRACE(windowsFlag ? "DDSD_LPSURFACE set" : "DDSD_LPSURFACE not set");
        HostTexture host;
        SurfaceDouble* surface = dx->NewTexture(16, 16, format::X8R8G8B8());
        surface->ExpectRefs(0);
        host.AddFrame(surface->iface());
        host.Word(0, records::kPixels) = Address(surface->memory.data());
        ASSERT_EQ(CreateVidmemTexture(host.handle(), 16, 16), 0);
        SurfaceDouble* copy = Newest();
        EXPECT_EQ(host.Word(0, records::kPixels), Address(copy->memory.data()));
        host.Surface(0)->Release();
    }
}

TEST_F(RenderTargets, TheRefreshWritesOnlyWhatTheLockReports) {
    // A lock that leaves out one of width and height, reports a linear size
    // instead of a pitch (as Wine's does for DXT), or a format that is not
    // RGB (FourCC, bump) must leave the record's words for them as they were;
    // the pixel address is written whatever the flags.
    const struct {
        const char* what;
        DWORD dropFlags, addFlags, formatFlags;
        bool size, pitch, masks;
    } rows[] = {
        {"everything", 0, 0, DDPF_RGB, true, true, true},
        {"width without height", DDSD_HEIGHT, 0, DDPF_RGB, false, true, true},
        {"height without width", DDSD_WIDTH, 0, DDPF_RGB, false, true, true},
        {"a linear size, no pitch", DDSD_PITCH, DDSD_LINEARSIZE, DDPF_RGB, true, false, true},
        {"no DDSD_PIXELFORMAT", DDSD_PIXELFORMAT, 0, DDPF_RGB, true, true, false},
        {"a FourCC format", 0, 0, DDPF_FOURCC, true, true, false},
        {"a du/dv format", 0, 0, DDPF_BUMPDUDV, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        AfterEachCreation([&row](SurfaceDouble& made) {
            made.desc.dwFlags = (made.desc.dwFlags & ~row.dropFlags) | row.addFlags;
            made.desc.ddpfPixelFormat.dwFlags = row.formatFlags;
        });
        ASSERT_EQ(CreateVidmemTexture(handle(), 64, 32), 0);
        SurfaceDouble* copy = MadeSurface(0);
        ExpectInstalled(copy);
        const auto expect = [this](uint32_t offset, bool written, uint32_t value) {
            EXPECT_EQ(Word(offset), written ? value : records::kUntouched) << "record word at byte " << offset;
        };
        expect(records::kWidth, row.size, 64);
        expect(records::kHeight, row.size, 32);
        expect(records::kPitch, row.pitch, 256);
        expect(records::kPixels, true, Address(copy->memory.data()));
        expect(records::kBitCount, row.masks, 32);
        expect(records::kRedMask, row.masks, 0xFF0000);
        expect(records::kGreenMask, row.masks, 0xFF00);
        expect(records::kBlueMask, row.masks, 0xFF);
        ExpectUntouchedBut({std::begin(kRefreshed), std::end(kRefreshed)});
    }
}

// The surfaces the command under test creates will not lock.
void NewSurfacesDoNotLock(RenderTargets& t) {
    t.AfterEachCreation([](SurfaceDouble& made) { made.Fail("Lock", DDERR_SURFACEBUSY); });
}

// One way a replacing command can fail, and how many creations it asked for
// on the way. Whatever the failure, frame 0 keeps its own surface.
struct Failure {
    const char* what;
    std::function<void(RenderTargets&)> arrange;
    int32_t code;
    size_t made;
};

// Runs each row on a fresh double and checks what is left behind: the texture
// as it was, its record describing its own surface, and every surface made on
// the way released.
template <class Command>
void CheckFailures(RenderTargets& t, const std::vector<Failure>& rows, Command command) {
    for (const Failure& row : rows) {
        SCOPED_TRACE(row.what);
        t.Fresh();
        const auto ownRelease = t.old->table().Release;
        row.arrange(t);
        EXPECT_EQ(command(t), row.code);
        t.old->table().Release = ownRelease;
        EXPECT_EQ(t.Made(), row.made);
        t.ExpectUnchanged();
        for (size_t i = 0; i < t.SurfacesMade(); ++i) EXPECT_TRUE(t.MadeSurface(i)->dead()) << "surface " << i;
        EXPECT_EQ(t.dx->renderTarget->attached.size(), 1u) << "the back buffer keeps only its own depth buffer";
    }
}

TEST_F(RenderTargets, EveryFailureOfCreateRenderTargetLeavesWhatItShould) {
    auto fail = [](auto object, const char* method) {
        return [object, method](RenderTargets& t) { (t.dx.get()->*object)->Fail(method, DDERR_GENERIC); };
    };
    const std::vector<Failure> rows = {
        {"3: the device gives no render target", fail(&Dx7Double::device, "GetRenderTarget"), 3, 0},
        {"4: GetCaps of the render target", fail(&Dx7Double::renderTarget, "GetCaps"), 4, 0},
        {"4: GetPixelFormat of the render target", fail(&Dx7Double::renderTarget, "GetPixelFormat"), 4, 0},
        {"5: creating the target", [](RenderTargets& t) { t.FailCreation(1, DDERR_OUTOFVIDEOMEMORY); }, 5, 1},
        {"6: reading the depth buffer's description", fail(&Dx7Double::depthBuffer, "GetSurfaceDesc"), 6, 1},
        {"7: creating the depth buffer", [](RenderTargets& t) { t.FailCreation(2, DDERR_OUTOFVIDEOMEMORY); }, 7, 2},
        {"8: attaching the depth buffer",
         [](RenderTargets& t) {
             // The target exists once the depth buffer's description is read.
             t.dx->depthBuffer->OnCall("GetSurfaceDesc", [&t](const vx::testing::Call&) {
                 t.MadeSurface(0)->Fail("AddAttachedSurface", DDERR_GENERIC);
             });
         },
         8, 2},
        {"9: releasing the old surface gives a negative count",
         [](RenderTargets& t) { t.old->table().Release = &NegativeRelease; }, 9, 2},
        // Locked before the old surface is released: the texture keeps it,
        // and the record still describes it.
        {"9: the new target does not lock", &NewSurfacesDoNotLock, 9, 2},
    };
    CheckFailures(*this, rows, [](RenderTargets& t) {
        int32_t result = t.Create();
        EXPECT_EQ(t.record[0], 0u) << "a failure leaves the render target record free";
        return result;
    });
}

TEST_F(RenderTargets, CreateRenderTargetRefusesBeforeAnyDeviceCall) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    const struct {
        const char* what;
        uint32_t texture;
        uint32_t recordTexture;
        int32_t code;
    } rows[] = {
        {"texture handle 0", 0, 0, 1},
        {"frame 0 without a record", noRecord.handle(), 0, 1},
        {"a record without a surface", noSurface.handle(), 0, 1},
        {"a render target record in use", handle(), 0x1234, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        record[0] = row.recordTexture;
        EXPECT_EQ(CreateRenderTarget(row.texture, record), row.code);
        EXPECT_EQ(record[0], row.recordTexture);
        EXPECT_TRUE(dx->log.All().empty());
    }
    ExpectUnchanged();
}

TEST_F(RenderTargets, ASecondCallWithTheSameRecordIsRefused) {
    ASSERT_EQ(Create(), 0);
    HostTexture other;
    other.AddFrame(dx->NewTexture(8, 8, format::X8R8G8B8())->iface());
    dx->log.Clear();
    EXPECT_EQ(CreateRenderTarget(other.handle(), record), 2);
    EXPECT_TRUE(dx->log.All().empty());
    EXPECT_EQ(record[0], handle());
}

class RenderTargetsWithoutDepth : public RenderTargets {
protected:
    Dx7Double::Config DoubleConfig() const override {
        Dx7Double::Config config = RenderTargets::DoubleConfig();
        config.depthBuffer = false;
        return config;
    }
};

TEST_F(RenderTargetsWithoutDepth, TheTargetHasNoDepthBufferWhenTheDeviceHasNone) {
    ASSERT_EQ(Create(), 0);
    ASSERT_EQ(Made(), 1u);
    EXPECT_TRUE(MadeSurface(0)->attached.empty());
    ExpectInstalled(MadeSurface(0));
    EXPECT_EQ(record[0], handle());
}

// A game's back buffer of 640 × 480 and targets smaller and larger than it,
// under every pitch a driver reports for the back buffer's depth buffer:
// each target gets a depth buffer of its own size, which Windows attaches.
class TargetsBesideA640By480BackBuffer : public vx::testing::UnderEvery<TargetTest, vx::testing::DepthPitch> {
protected:
    Dx7Double::Config DoubleConfig() const override {
        Dx7Double::Config config = UnderEvery::DoubleConfig();
        config.width = 640;
        config.height = 480;
        return config;
    }
};

TEST_P(TargetsBesideA640By480BackBuffer, EachTargetGetsADepthBufferOfItsSizeAndDrawsWithIt) {
    DDSURFACEDESC2 backDepth;
    vx::InitSurfaceDesc(backDepth, 0, 0);
    ASSERT_EQ(dx->depthBuffer->iface()->GetSurfaceDesc(&backDepth), DD_OK);
    const struct {
        DWORD width, height;
    } sizes[] = {{256, 256}, {1024, 768}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        Fresh();
        uint32_t record[3] = {0, size.width, size.height};
        ASSERT_EQ(CreateRenderTarget(handle(), record), 0);
        ASSERT_EQ(Made(), 2u);
        // Every field as the back buffer's depth buffer reported it, its
        // pitch too, but the size.
        DDSURFACEDESC2 wanted = backDepth;
        wanted.dwWidth = size.width;
        wanted.dwHeight = size.height;
        EXPECT_EQ(std::memcmp(&created[1], &wanted, sizeof wanted), 0);
        SurfaceDouble* target = MadeSurface(0);
        ASSERT_EQ(target->attached.size(), 1u);
        SurfaceDouble* depth = target->attached[0];
        EXPECT_EQ(depth->width(), size.width);
        EXPECT_EQ(depth->height(), size.height);

        // The device draws into the target with its depth buffer.
        ASSERT_EQ(SetRenderTarget(handle()), 3);
        IDirectDrawSurface7* drawn = nullptr;
        ASSERT_EQ(device()->GetRenderTarget(&drawn), D3D_OK);
        DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
        IDirectDrawSurface7* found = nullptr;
        ASSERT_EQ(drawn->GetAttachedSurface(&caps, &found), DD_OK);
        EXPECT_EQ(found, depth->iface());
        found->Release();
        drawn->Release();
        EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
        EXPECT_EQ(device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        EXPECT_EQ(RestoreRenderTarget(), 3);
    }
}

VX_UNDER_EVERY_ANSWER(TargetsBesideA640By480BackBuffer);

TEST_F(RenderTargets, CreationsPassTheCreateSurfaceInterceptor) {
    // An armed render-texture request changes the next creation: the copy of
    // CreateVidmemTexture becomes a 3D target in the back buffer's format.
    UserRenderTexture();
    ASSERT_EQ(CreateVidmemTexture(handle(), 64, 32), 0);
    EXPECT_EQ(MadeSurface(0)->desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE, DDSCAPS_3DDEVICE);
    EXPECT_EQ(MadeSurface(0)->desc.ddpfPixelFormat.dwRGBBitCount, 16u);
}

TEST_F(RenderTargets, CreateVidmemTextureCopiesThePictureIntoAVideoMemoryTexture) {
    for (size_t i = 0; i < old->memory.size(); ++i) old->memory[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_EQ(CreateVidmemTexture(handle(), 64, 32), 0);
    ASSERT_EQ(Made(), 1u);
    const DDSURFACEDESC2& wanted = created[0];
    EXPECT_EQ(wanted.dwFlags, 0x1007u);
    EXPECT_EQ(wanted.ddsCaps.dwCaps, 0x10005000u);
    EXPECT_EQ(wanted.dwMipMapCount, 0u);
    EXPECT_EQ(wanted.dwWidth, 64u);
    EXPECT_EQ(wanted.dwHeight, 32u);
    EXPECT_EQ(std::memcmp(&wanted.ddpfPixelFormat, &old->desc.ddpfPixelFormat, sizeof(DDPIXELFORMAT)), 0);

    SurfaceDouble* copy = MadeSurface(0);
    auto blits = dx->log.Named("BltFast", copy->object());
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].args[0], 0u);
    EXPECT_EQ(blits[0].args[1], 0u);
    EXPECT_EQ(blits[0].args[2], Address(old->object()));
    EXPECT_EQ(blits[0].args[4], DDBLTFAST_WAIT);
    EXPECT_EQ(copy->memory, old->memory) << "the picture was copied before the old surface went";
    EXPECT_TRUE(old->dead());
    ExpectRefreshed(copy, {64, 32, 256, 32, 0xFF0000, 0xFF00, 0xFF});
}

TEST_F(RenderTargets, CreateVidmemTextureCopiesTheRectangleOfTheNewSize) {
    // The source rectangle is 0, 0, width, height: a smaller texture gets the
    // old one's top-left corner; one wider or taller than the old picture is
    // refused by the copy (8) and leaves the texture as it was.
    const struct {
        uint32_t width, height;
        int32_t code;
    } rows[] = {{16, 8, 0}, {65, 32, 8}, {64, 33, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        Fresh();
        for (size_t i = 0; i < old->memory.size(); ++i) old->memory[i] = static_cast<uint8_t>(i * 7 + 1);
        EXPECT_EQ(CreateVidmemTexture(handle(), row.width, row.height), row.code);
        ASSERT_EQ(Made(), 1u);
        SurfaceDouble* copy = MadeSurface(0);
        if (row.code != 0) {
            ExpectUnchanged();
            EXPECT_TRUE(copy->dead()) << "the new surface was released";
            continue;
        }
        ExpectInstalled(copy);
        for (uint32_t y = 0; y < row.height; ++y)
            EXPECT_EQ(std::memcmp(&copy->memory[y * copy->desc.lPitch], &old->memory[y * old->desc.lPitch],
                                  row.width * 4),
                      0)
                << "row " << y;
    }
}

TEST_F(RenderTargets, EveryFailureOfCreateVidmemTextureLeavesWhatItShould) {
    const std::vector<Failure> rows = {
        {"4: GetCaps of the texture", [](RenderTargets& t) { t.old->Fail("GetCaps", DDERR_GENERIC); }, 4, 0},
        {"4: GetPixelFormat of the texture", [](RenderTargets& t) { t.old->Fail("GetPixelFormat", DDERR_GENERIC); },
         4, 0},
        {"creation fails: its own result", [](RenderTargets& t) { t.FailCreation(1, DDERR_OUTOFVIDEOMEMORY); },
         DDERR_OUTOFVIDEOMEMORY, 1},
        {"creation reports success without a surface", &RenderTargets::CreationsHandOutNothing, DDERR_INVALIDOBJECT,
         0},
        {"9: releasing the old surface gives a negative count",
         [](RenderTargets& t) { t.old->table().Release = &NegativeRelease; }, 9, 1},
        {"9: the copy does not lock", &NewSurfacesDoNotLock, 9, 1},
    };
    CheckFailures(*this, rows, [](RenderTargets& t) { return CreateVidmemTexture(t.handle(), 64, 32); });
}

TEST_F(RenderTargets, CreateVidmemTextureWithoutASurfaceIsRefusedWith4) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    for (uint32_t texture : {0u, noRecord.handle(), noSurface.handle()}) {
        EXPECT_EQ(CreateVidmemTexture(texture, 16, 16), 4);
        EXPECT_TRUE(dx->log.All().empty());
    }
}

TEST_F(RenderTargets, CreateBumpTargetReplacesTheSurfaceWithAnEmptyBumpSurface) {
    // The old format's fifth word (the alpha mask of A8R8G8B8) is kept: only
    // the named words are written. Its caps words past the first (a managed
    // texture's DDSCAPS2_TEXTUREMANAGE) are not.
    Fresh();
    old->desc.ddpfPixelFormat = format::A8R8G8B8();
    old->desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    old->desc.ddsCaps.dwCaps3 = 1;
    old->desc.ddsCaps.dwCaps4 = 1;
    for (uint8_t& byte : old->memory) byte = 0x5A;
    EXPECT_EQ(CreateBumpTarget(handle()), 1);
    ASSERT_EQ(Made(), 1u);
    const DDSURFACEDESC2& wanted = created[0];
    EXPECT_EQ(wanted.dwFlags, 0x101007u);
    EXPECT_EQ(wanted.ddsCaps.dwCaps, DDSCAPS_TEXTURE);
    EXPECT_EQ(wanted.ddsCaps.dwCaps2 | wanted.ddsCaps.dwCaps3 | wanted.ddsCaps.dwCaps4, 0u);
    EXPECT_EQ(wanted.dwTextureStage, 0u);
    EXPECT_EQ(wanted.dwWidth, 64u);
    EXPECT_EQ(wanted.dwHeight, 32u);
    const DDPIXELFORMAT& f = wanted.ddpfPixelFormat;
    EXPECT_EQ(f.dwSize, 32u);
    EXPECT_EQ(f.dwFlags, DDPF_BUMPDUDV);
    EXPECT_EQ(f.dwFourCC, 0u);
    EXPECT_EQ(f.dwBumpBitCount, 16u);
    EXPECT_EQ(f.dwBumpDuBitMask, 0xFFu);
    EXPECT_EQ(f.dwBumpDvBitMask, 0xFF00u);
    EXPECT_EQ(f.dwBumpLuminanceBitMask, 0u);
    EXPECT_EQ(f.dwRGBAlphaBitMask, 0xFF000000u);

    SurfaceDouble* bump = MadeSurface(0);
    ExpectInstalled(bump);
    EXPECT_TRUE(old->dead());
    EXPECT_EQ(std::count(bump->memory.begin(), bump->memory.end(), 0x5A), 0) << "nothing copied";
    ExpectUntouchedBut({});  // size and format words are left alone
}

TEST_F(RenderTargets, CreateBumpTargetResults) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    for (uint32_t texture : {0u, noRecord.handle(), noSurface.handle()}) {
        EXPECT_EQ(CreateBumpTarget(texture), 1);
        EXPECT_TRUE(dx->log.All().empty());
    }
    FailCreation(1, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(CreateBumpTarget(handle()), DDERR_OUTOFVIDEOMEMORY);
    ExpectUnchanged();
    CreationsHandOutNothing();
    EXPECT_EQ(CreateBumpTarget(handle()), DDERR_INVALIDOBJECT);
    ExpectUnchanged();
}

TEST_F(RenderTargets, SetRenderTargetMapsTheDevicesResult) {
    const struct {
        const char* what;
        HRESULT device;  // 0: the device's own answer
        int32_t result;
    } rows[] = {
        {"D3D_OK", 0, 3},
        {"DDERR_INVALIDPARAMS", DDERR_INVALIDPARAMS, 1},
        {"DDERR_INVALIDSURFACETYPE", DDERR_INVALIDSURFACETYPE, 2},
        {"another failure", DDERR_OUTOFVIDEOMEMORY, DDERR_OUTOFVIDEOMEMORY},
        {"a success other than D3D_OK", 5, 5},
    };
    SurfaceDouble* target = dx->NewTexture(32, 32, format::X8R8G8B8());
    target->desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
    HostTexture targetTexture;
    targetTexture.AddFrame(target->iface());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        dx->log.Clear();
        if (row.device) dx->device->Fail("SetRenderTarget", row.device);
        EXPECT_EQ(SetRenderTarget(targetTexture.handle()), row.result);
        EXPECT_EQ(dx->log.ArgsOf("SetRenderTarget"), (std::vector<std::vector<uint32_t>>{{Address(target->object()), 0}}));
        dx->log.Clear();
        if (row.device) dx->device->Fail("SetRenderTarget", row.device);
        EXPECT_EQ(RestoreRenderTarget(), row.result);
        EXPECT_EQ(dx->log.ArgsOf("SetRenderTarget"),
                  (std::vector<std::vector<uint32_t>>{{Address(dx->renderTarget->object()), 0}}));
    }
    // The device's own refusal of a surface that is no 3D target passes
    // unchanged.
    EXPECT_EQ(SetRenderTarget(handle()), DDERR_INVALIDCAPS);
    EXPECT_EQ(dx->device->renderTarget, dx->renderTarget);
}

TEST_F(RenderTargets, SetRenderTargetMovesTheDeviceAndRestoreBringsTheBackBufferBack) {
    ASSERT_EQ(Create(), 0);
    EXPECT_EQ(SetRenderTarget(handle()), 3);
    EXPECT_EQ(dx->device->renderTarget, MadeSurface(0));
    EXPECT_EQ(RestoreRenderTarget(), 3);
    EXPECT_EQ(dx->device->renderTarget, dx->renderTarget);
}

TEST_F(RenderTargets, SetRenderTargetOfATextureWithoutSurfaceGivesZeroWithoutADeviceCall) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    for (uint32_t texture : {0u, noRecord.handle(), noSurface.handle()}) EXPECT_EQ(SetRenderTarget(texture), 0);
    EXPECT_TRUE(dx->log.All().empty());
}

TEST_F(RenderTargets, SetCubemapRenderTargetSetsEachFaceAndPassesTheResultUnchanged) {
    SurfaceDouble* faces[6];
    for (uint32_t face = 0; face < 6; ++face) {
        faces[face] = dx->NewTexture(16, 16, format::X8R8G8B8());
        faces[face]->desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        Word(records::kCubeFace0 + 4 * face) = Address(faces[face]->object());
    }
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(SetCubemapRenderTarget(handle(), face), D3D_OK);
        EXPECT_EQ(dx->device->renderTarget, faces[face]);
    }
    dx->log.Clear();
    dx->device->Fail("SetRenderTarget", DDERR_INVALIDPARAMS);
    EXPECT_EQ(SetCubemapRenderTarget(handle(), 2), DDERR_INVALIDPARAMS) << "not mapped to 1";
    EXPECT_EQ(dx->log.Count("SetRenderTarget"), 1);
}

TEST_F(RenderTargets, SetCubemapRenderTargetRefusesAFaceItCannotHaveWithoutADeviceCall) {
    SurfaceDouble* face0 = dx->NewTexture(16, 16, format::X8R8G8B8());
    face0->desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
    Word(records::kCubeFace0) = Address(face0->object());
    Word(records::kCubeFace0 + 4) = 0;
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    const struct {
        const char* what;
        uint32_t texture, face;
    } rows[] = {
        {"texture handle 0", 0, 0},
        {"frame 0 without a record", noRecord.handle(), 0},
        {"a face the record does not hold", handle(), 1},
        {"face 6 (the pitch word would be read)", handle(), 6},
        {"face 0xFFFFFFFF", handle(), 0xFFFFFFFFu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(SetCubemapRenderTarget(row.texture, row.face), DDERR_INVALIDPARAMS);
    }
    EXPECT_TRUE(dx->log.All().empty());
    EXPECT_EQ(SetCubemapRenderTarget(handle(), 0), D3D_OK);
}

TEST_F(RenderTargets, GetRenderTargetGivesTheDevicesTargetWithoutAReference) {
    const uint32_t refs = dx->renderTarget->refs();
    EXPECT_EQ(GetRenderTarget(), dx->renderTarget->iface());
    EXPECT_EQ(dx->renderTarget->refs(), refs);
    dx->device->Fail("GetRenderTarget", DDERR_GENERIC);
    EXPECT_EQ(GetRenderTarget(), nullptr);
}

// A GetRenderTarget that fails yet hands out the target: the export fails as
// for any failure, and the reference that call added goes back.
TEST_F(RenderTargets, AFailingGetRenderTargetsSurfaceIsGivenBack) {
    const uint32_t refs = dx->renderTarget->refs();
    vx::testing::SlotReplaced<decltype(IDirect3DDevice7Vtbl::GetRenderTarget)> failing(
        dx->device->table().GetRenderTarget, &vx::testing::RenderTargetDespiteFailure);
    EXPECT_EQ(GetRenderTarget(), nullptr);
    EXPECT_EQ(dx->renderTarget->refs(), refs);
    EXPECT_EQ(Create(), 3);
    EXPECT_EQ(dx->renderTarget->refs(), refs);
    ExpectUnchanged();
}

TEST_F(RenderTargets, SupportsRenderTextureCreatesAndReleasesAProbe) {
    EXPECT_EQ(SupportsRenderTexture(), 1);
    ASSERT_EQ(Made(), 1u);
    EXPECT_EQ(created[0].dwFlags, 0x7u);
    EXPECT_EQ(created[0].ddsCaps.dwCaps, 0x3000u);
    EXPECT_EQ(created[0].dwWidth, 16u);
    EXPECT_EQ(created[0].dwHeight, 16u);
    EXPECT_TRUE(MadeSurface(0)->dead());
    FailCreation(2, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(SupportsRenderTexture(), 0);
}

// Detached by RemoveSystemProperties, or after an attachment that failed:
// either way no command may reach the device or DirectDraw (after a failed
// attachment RestoreRenderTarget would hand Wine's device a null target).
TEST_F(RenderTargets, WhileDetachedNothingReachesDirectX) {
    uint32_t freeRecord[3] = {0, 32, 32};
    ASSERT_EQ(RemoveSystemProperties(), 1);
    const struct {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
    } rows[] = {
        {"CreateRenderTarget", [&] { return CreateRenderTarget(handle(), freeRecord); }, 3},
        {"CreateVidmemTexture", [&] { return CreateVidmemTexture(handle(), 64, 32); }, vx::kNoDevice},
        {"CreateBumpTarget", [&] { return CreateBumpTarget(handle()); }, vx::kNoDevice},
        {"SetRenderTarget", [&] { return SetRenderTarget(handle()); }, vx::kNoDevice},
        {"RestoreRenderTarget", [] { return RestoreRenderTarget(); }, vx::kNoDevice},
        {"SetCubemapRenderTarget", [&] { return SetCubemapRenderTarget(handle(), 0); }, vx::kNoDevice},
        {"GetRenderTarget", [] { return GetRenderTarget() == nullptr ? 0 : 1; }, 0},
        {"SupportsRenderTexture", [] { return SupportsRenderTexture(); }, -1},
    };
    // The ways to be detached: after RemoveSystemProperties, then after
    // attachments failing at each step.
    const struct {
        const char* how;
        std::function<int32_t()> attach;
        HRESULT result;
    } ways[] = {
        {"detached", nullptr, 0},
        {"GetCaps failed", [&] { dx->device->Fail("GetCaps", DDERR_GENERIC); return Attach(); }, DDERR_GENERIC},
        {"GetRenderTarget failed", [&] { dx->device->Fail("GetRenderTarget", DDERR_NOTFOUND); return Attach(); },
         DDERR_NOTFOUND},
        {"GetRenderTarget handed out nothing",
         [&] {
             vx::testing::SlotReplaced noTarget(dx->device->table().GetRenderTarget,
                                                &vx::testing::NoRenderTargetButSuccess);
             return Attach();
         },
         DDERR_INVALIDOBJECT},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        if (way.attach) {
            ASSERT_EQ(way.attach(), way.result);
        }
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            dx->log.Clear();
            EXPECT_EQ(row.call(), row.result);
            for (const auto& call : dx->log.All())
                EXPECT_EQ(call.object, old->object())
                    << "only the texture's own surface is read, not " << ::testing::PrintToString(call);
        }
    }
    EXPECT_EQ(Made(), 0u);
    EXPECT_EQ(freeRecord[0], 0u);
    ExpectUnchanged();
}

}  // namespace
