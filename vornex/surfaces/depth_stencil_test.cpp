// Depth and stencil buffers on the DirectX 7 double: the description each
// buffer is made from, where it is attached, the render targets the device
// is left on, the depth/stencil format choice over enumerations in different
// orders, and every failure code with what it leaves behind.
#include "surfaces/depth_stencil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/attach.h"
#include "core/library_state.h"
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

// Compares the whole structure byte by byte, including words the flags say are not in use, so a
// format copied only in part counts as different.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Tests that need a cube call MakeCube first. In the others the faces stay null and the cube's
// record holds no face addresses.
class DepthBuffers : public TargetTest {
public:
    // A host texture with the six 64 × 64 faces of a cube map in frame 0's
    // record.
    void MakeCube() {
        for (uint32_t face = 0; face < 6; ++face) {
            faces[face] = dx->NewTexture(64, 64, format::X8R8G8B8());
            // DirectDraw takes a surface as a render target only if it has DDSCAPS_3DDEVICE, and
            // AddCubemapZBuffers sets each face it finishes as the target.
            faces[face]->desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
            // The runtime's cube texture gives its faces up at the end.
            faces[face]->ExpectRefs(0);
            // The record holds the faces as consecutive 32-bit addresses, so face 4 lies 4 * 4 =
            // 16 bytes after face 0.
            cube.Word(0, records::kCubeFace0 + 4 * face) = Address(faces[face]->object());
        }
        // Takes the six faces into the count of surfaces that were there before, so that
        // MadeSurface(0) is the first buffer the tested call makes and not face 0.
        made = dx->Surfaces(dx->directDraw).size();
        dx->log.Clear();
    }

    // Each face's own reference has to go before the base class tears down, or the count of 0 that
    // MakeCube expects could not hold. Entries are null when a test made no cube.
    void TearDown() override {
        for (SurfaceDouble*& face : faces) {
            if (face) face->iface()->Release();
            face = nullptr;
        }
        TargetTest::TearDown();
    }

    // The back buffer's depth buffer's description with another size.
    DDSURFACEDESC2 DepthDescription(DWORD width, DWORD height) const {
        // Starts from the complete description, so a memcmp against the result also checks the
        // fields that the tested call has to carry over unchanged.
        DDSURFACEDESC2 desc = dx->depthBuffer->desc;
        desc.dwWidth = width;
        desc.dwHeight = height;
        return desc;
    }

    // The surfaces whose SetRenderTarget calls the log holds, in order.
    std::vector<uint32_t> TargetsSet() const {
        // The first argument of each logged call is the surface's address. Calls a test makes
        // itself are in the list too unless it clears the log afterwards.
        std::vector<uint32_t> set;
        for (const auto& args : dx->log.ArgsOf("SetRenderTarget")) set.push_back(args[0]);
        return set;
    }

    // Frame 0's record holds only the faces.
    struct Cube : HostTexture {
        // The null surface keeps the two kinds of texture apart: code that looked for the frame's
        // own surface instead of the face words would find nothing here.
        Cube() { AddFrame(nullptr); }
    } cube;
    SurfaceDouble* faces[6] = {};
};

TEST_F(DepthBuffers, AddZBufferAttachesACopyOfTheBackBuffersDepthBufferOfTheTexturesSize) {
    // Taken before the call, so that a reference kept on the back buffer's depth buffer after
    // reading its description would show.
    const uint32_t depthRefs = dx->depthBuffer->refs();
    EXPECT_EQ(AddZBuffer(handle()), 1);
    // An ASSERT leaves the test at once, so created[0] and MadeSurface(0) are not read when
    // nothing was made.
    ASSERT_EQ(Made(), 1u);
    // Width and height differ, so exchanged sizes would fail the comparison.
    DDSURFACEDESC2 wanted = DepthDescription(64, 32);
    EXPECT_EQ(std::memcmp(&created[0], &wanted, sizeof wanted), 0) << "every other field as the back buffer's";
    SurfaceDouble* buffer = MadeSurface(0);
    ASSERT_EQ(old->attached.size(), 1u);
    EXPECT_EQ(old->attached[0], buffer);
    // Creation gives one reference and attaching adds a second. Once AddZBuffer has released its
    // own, one is left, and the buffer goes when the attachment does.
    EXPECT_EQ(buffer->refs(), 1u) << "held by the attachment only";
    EXPECT_EQ(dx->depthBuffer->refs(), depthRefs);
    EXPECT_EQ(Word(records::kSurface), Address(old->object())) << "the texture keeps its surface";
}

// The result tells how far the call came: 0 when there is no surface to attach to, 6 when the
// description cannot be read, 7 when creation fails and 8 when attaching fails.
TEST_F(DepthBuffers, AddZBufferResults) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    const struct {
        const char* what;
        // The rows reach the double through the fixture they are handed, because Fresh() runs
        // after the table is built and a pointer captured here could be out of date.
        std::function<void(DepthBuffers&)> arrange;
        std::function<uint32_t(DepthBuffers&)> texture;
        int32_t code;
        // Counts requests for a surface, refused ones included: the row for code 7 expects 1
        // although no surface came of it.
        size_t made;
    } rows[] = {
        {"handle 0", [](DepthBuffers&) {}, [](DepthBuffers&) { return 0u; }, 0, 0},
        {"frame 0 without a record", [](DepthBuffers&) {}, [&](DepthBuffers&) { return noRecord.handle(); }, 0, 0},
        {"a record without a surface", [](DepthBuffers&) {}, [&](DepthBuffers&) { return noSurface.handle(); }, 0,
         0},
        {"6: the back buffer's depth buffer is unreadable",
         [](DepthBuffers& t) { t.dx->depthBuffer->Fail("GetSurfaceDesc", DDERR_GENERIC); },
         [](DepthBuffers& t) { return t.handle(); }, 6, 0},
        {"7: creation fails", [](DepthBuffers& t) { t.FailCreation(1, DDERR_OUTOFVIDEOMEMORY); },
         [](DepthBuffers& t) { return t.handle(); }, 7, 1},
        {"8: attaching fails", [](DepthBuffers& t) { t.old->Fail("AddAttachedSurface", DDERR_GENERIC); },
         [](DepthBuffers& t) { return t.handle(); }, 8, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Comes before arrange, so that a failure set up for one row does not carry over into the
        // next.
        Fresh();
        row.arrange(*this);
        EXPECT_EQ(AddZBuffer(row.texture(*this)), row.code);
        EXPECT_EQ(Made(), row.made);
        EXPECT_TRUE(old->attached.empty());
        // Runs over the surfaces that really came into being: none when creation was refused, one
        // when attaching failed. That one must have been released, as nothing else holds it.
        for (size_t i = 0; i < SurfacesMade(); ++i) EXPECT_TRUE(MadeSurface(i)->dead()) << "released again";
    }
}

class DepthBuffersWithoutBackBufferDepth : public DepthBuffers {
protected:
    // Builds the double without a depth buffer on the back buffer, which leaves both functions
    // with no description to copy.
    Dx7Double::Config DoubleConfig() const override {
        Dx7Double::Config config;
        config.depthBuffer = false;
        return config;
    }
};

// A missing depth buffer counts as success, unlike an unreadable one, which gives 6. The empty
// list of targets shows that the cube's faces are not even begun on.
TEST_F(DepthBuffersWithoutBackBufferDepth, NothingToCopyGivesOneAndMakesNothing) {
    MakeCube();
    EXPECT_EQ(AddZBuffer(handle()), 1);
    EXPECT_EQ(AddCubemapZBuffers(cube.handle()), 1);
    EXPECT_EQ(Made(), 0u);
    EXPECT_TRUE(TargetsSet().empty());
}

TEST_F(DepthBuffers, AddCubemapZBuffersGivesEachFaceABufferOfFace0sSizeAndEndsOnTheBackBuffer) {
    MakeCube();
    // Whatever the device drew into before, it ends on the back buffer.
    ASSERT_EQ(dx->device->iface()->SetRenderTarget(faces[3]->iface(), 0), D3D_OK);
    // Drops the test's own SetRenderTarget call on face 3, which would otherwise stand first in
    // TargetsSet().
    dx->log.Clear();
    EXPECT_EQ(AddCubemapZBuffers(cube.handle()), 1);
    ASSERT_EQ(Made(), 6u);
    const DDSURFACEDESC2 wanted = DepthDescription(64, 64);
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(std::memcmp(&created[face], &wanted, sizeof wanted), 0);
        EXPECT_EQ(dx->log.Count("GetSurfaceDesc", faces[face]->object()), face == 0 ? 1 : 0)
            << "face 0's size stands for all six";
        ASSERT_EQ(faces[face]->attached.size(), 1u);
        EXPECT_EQ(faces[face]->attached[0], MadeSurface(face));
        EXPECT_EQ(MadeSurface(face)->refs(), 1u);
    }
    // Seven calls are expected: the six faces in order, then the back buffer.
    std::vector<uint32_t> expected;
    for (SurfaceDouble* face : faces) expected.push_back(Address(face->object()));
    expected.push_back(Address(dx->renderTarget->object()));
    EXPECT_EQ(TargetsSet(), expected);
    EXPECT_EQ(dx->device->renderTarget, dx->renderTarget);
}

// A failure ends the walk but does not undo it. When the third creation fails, faces 0 and 1 keep
// their buffers, and the targets set are face 0, face 1 and the back buffer.
TEST_F(DepthBuffers, AddCubemapZBuffersStopsAtAFailedFace) {
    const struct {
        const char* what;
        std::function<void(DepthBuffers&)> arrange;
        int32_t code;
        int handled;  // faces that keep their buffers, each set as the render target in turn
        // False where the call ends before its first face: the depth buffer's description and face
        // 0's size are both needed before any buffer can be made.
        bool begun;   // the faces were begun on: the back buffer is set again at the end
    } rows[] = {
        {"7: creation for face 0", [](DepthBuffers& t) { t.FailCreation(1, DDERR_OUTOFVIDEOMEMORY); }, 7, 0, true},
        {"7: creation for face 2", [](DepthBuffers& t) { t.FailCreation(3, DDERR_OUTOFVIDEOMEMORY); }, 7, 2, true},
        {"8: attaching to face 3", [](DepthBuffers& t) { t.faces[3]->Fail("AddAttachedSurface", DDERR_GENERIC); },
         8, 3, true},
        {"8: face 4 is missing", [](DepthBuffers& t) { t.cube.Word(0, records::kCubeFace0 + 16) = 0; }, 8, 4, true},
        {"8: face 0 is missing", [](DepthBuffers& t) { t.cube.Word(0, records::kCubeFace0) = 0; }, 8, 0, false},
        // Not a cube map DirectDraw makes; Windows attaches no depth buffer
        // of another size than its face.
        {"8: face 1 smaller than face 0",
         [](DepthBuffers& t) { t.faces[1]->desc.dwWidth = t.faces[1]->desc.dwHeight = 32; }, 8, 1, true},
        {"6: the back buffer's depth buffer is unreadable",
         [](DepthBuffers& t) { t.dx->depthBuffer->Fail("GetSurfaceDesc", DDERR_GENERIC); }, 6, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        // Has to come between Fresh() and arrange: the rows change faces and face words that must
        // exist by then. Writing all six words again also restores one that an earlier row set to
        // 0.
        MakeCube();
        row.arrange(*this);
        EXPECT_EQ(AddCubemapZBuffers(cube.handle()), row.code);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(faces[face]->attached.size(), face < row.handled ? 1u : 0u) << "face " << face;
        // The device does not stay on a face.
        EXPECT_EQ(dx->device->renderTarget, dx->renderTarget);
        std::vector<uint32_t> expected;
        for (int face = 0; face < row.handled; ++face) expected.push_back(Address(faces[face]->object()));
        // The failing face is never set as the target, so the back buffer follows directly after
        // the last finished face.
        if (row.begun) expected.push_back(Address(dx->renderTarget->object()));
        EXPECT_EQ(TargetsSet(), expected);
        // Buffers below row.handled belong to finished faces and live on. With attaching to face 3
        // refused, index 3 is the one buffer left over; after a failed creation the loop has
        // nothing to check.
        for (size_t i = static_cast<size_t>(row.handled); i < SurfacesMade(); ++i)
            EXPECT_TRUE(MadeSurface(i)->dead()) << "the failed face's buffer was released";
    }
}

TEST_F(DepthBuffers, AddCubemapZBuffersWithoutATextureGivesZero) {
    HostTexture noRecord;
    noRecord.AddEmptyFrame();
    EXPECT_EQ(AddCubemapZBuffers(0), 0);
    EXPECT_EQ(AddCubemapZBuffers(noRecord.handle()), 0);
    // The texture is checked first, so without one not even the back buffer's depth buffer is
    // asked for its description.
    EXPECT_TRUE(dx->log.All().empty());
}

TEST_F(DepthBuffers, CreateStencilBufferAttachesTheFirstMatchingFormatToTheRenderTarget) {
    // A render target with words of its own in dwCaps2 to dwCaps4 (a cube
    // face has DDSCAPS2_CUBEMAP there): the buffer's caps are only 0x24000.
    dx->renderTarget->desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_TEXTUREMANAGE;
    dx->renderTarget->desc.ddsCaps.dwCaps3 = 1;
    dx->renderTarget->desc.ddsCaps.dwCaps4 = 1;
    const uint32_t targetRefs = dx->renderTarget->refs();
    EXPECT_EQ(CreateStencilBuffer(), D3D_OK);
    ASSERT_EQ(Made(), 1u);
    const DDSURFACEDESC2& wanted = created[0];
    // DDSD_CAPS (1), DDSD_HEIGHT (2), DDSD_WIDTH (4) and DDSD_PIXELFORMAT (0x1000) add up to
    // 0x1007, so no other field of the request counts.
    EXPECT_EQ(wanted.dwFlags, 0x1007u);
    // DDSCAPS_ZBUFFER (0x20000) together with DDSCAPS_VIDEOMEMORY (0x4000).
    EXPECT_EQ(wanted.ddsCaps.dwCaps, 0x24000u);
    EXPECT_EQ(wanted.ddsCaps.dwCaps2 | wanted.ddsCaps.dwCaps3 | wanted.ddsCaps.dwCaps4, 0u);
    EXPECT_EQ(wanted.dwWidth, 256u);
    EXPECT_EQ(wanted.dwHeight, 256u);
    EXPECT_TRUE(SameFormat(wanted.ddpfPixelFormat, format::D24S8()));

    auto enums = dx->log.ArgsOf("EnumZBufferFormats");
    ASSERT_EQ(enums.size(), 1u);
    EXPECT_EQ(enums[0][0], Address(&vx::state.deviceDesc.deviceGUID));
    // The callback handed over is the same function that a later test calls directly, so what that
    // test shows holds for this enumeration too.
    EXPECT_EQ(enums[0][1], Address(reinterpret_cast<void*>(&vx::ChooseDepthStencilFormat)));

    // Index 0 is the depth buffer the back buffer already had. The new one is attached beside it
    // and does not replace it.
    ASSERT_EQ(dx->renderTarget->attached.size(), 2u);
    EXPECT_EQ(dx->renderTarget->attached[1], MadeSurface(0));
    // The back buffer lives on; its attachment holds the only reference.
    MadeSurface(0)->ExpectRefs(1);
    // GetRenderTarget adds a reference to the surface it hands out, and the function has to give
    // it back.
    EXPECT_EQ(dx->renderTarget->refs(), targetRefs);
    const uint32_t target = Address(dx->renderTarget->object());
    EXPECT_EQ(TargetsSet(), (std::vector<uint32_t>{target, target}));
}

TEST_F(DepthBuffers, CreateStencilBufferReturnsTheLastSetRenderTarget) {
    // Fails the second of the two SetRenderTarget calls that the test above finds in the log. Its
    // code becomes the result, although the buffer is already made and attached.
    vx::testing::TargetTest::FailCall(*dx->device, "SetRenderTarget", 2, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(CreateStencilBuffer(), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dx->renderTarget->attached.size(), 2u) << "the buffer stays attached";
    MadeSurface(0)->ExpectRefs(1);
}

// A GetRenderTarget that fails yet hands out the target: nothing is made, and
// the reference that call added goes back.
TEST_F(DepthBuffers, CreateStencilBufferGivesBackAFailingGetRenderTargetsSurface) {
    const uint32_t refs = dx->renderTarget->refs();
    vx::testing::SlotReplaced<decltype(IDirect3DDevice7Vtbl::GetRenderTarget)> failing(
        dx->device->table().GetRenderTarget, &vx::testing::RenderTargetDespiteFailure);
    EXPECT_EQ(CreateStencilBuffer(), E_FAIL);
    EXPECT_EQ(SurfacesMade(), 0u);
    EXPECT_EQ(dx->renderTarget->refs(), refs);
}

// A format matches when its flags are equal and its total depth is 32. The first match is copied
// and ends the enumeration; its stencil bits play no part in the match. They are judged
// afterwards, so a first match with other than 8 gives E_FAIL even when a fitting format follows
// it.
TEST_F(DepthBuffers, TheFormatChoiceTakesTheFirstExactMatchInTheEnumeratedOrder) {
    // The total depth includes the stencil bits: 28 + 4 = 32 here, as 24 + 8 = 32 in D24S8. Both
    // therefore match the request.
    DDPIXELFORMAT fourStencilBits = format::Depth(32, 0x0FFFFFFF, 4, 0xF0000000);
    fourStencilBits.dwFlags = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
    DDPIXELFORMAT oneFlagMore = format::D24S8();
    oneFlagMore.dwFlags |= DDPF_ALPHAPIXELS;
    // A mask no other format in the table has: if this entry were taken in spite of its extra
    // flag, the comparison with D24S8 would fail.
    oneFlagMore.dwZBitMask = 0x12345678;
    DDPIXELFORMAT noDepth = format::D24S8();
    noDepth.dwZBufferBitDepth = 0;
    // Its flags are right and it has 8 stencil bits, but a total of 24 is not 32. Nothing is
    // copied, and the request goes to creation as it stands.
    DDPIXELFORMAT twentyFour = format::Depth(24, 0xFFFFFF, 8, 0);
    twentyFour.dwFlags = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
    DDPIXELFORMAT noStencil = format::D24S8();
    noStencil.dwStencilBitDepth = 0;

    // What the request holds when nothing matches: the stencil request over
    // the render target's own format words (X8R8G8B8's masks).
    DDPIXELFORMAT request = format::X8R8G8B8();
    request.dwFlags = DDPF_ZBUFFER | DDPF_STENCILBUFFER;
    request.dwZBufferBitDepth = 32;
    // The depth words share their storage with the colour words: the stencil depth overwrites the
    // red mask, while the green and blue masks remain and are read as the depth and stencil masks.
    request.dwStencilBitDepth = 8;

    const struct {
        const char* what;
        std::vector<DDPIXELFORMAT> formats;
        HRESULT result;
        DDPIXELFORMAT chosen;  // the format created with, when the result is D3D_OK
    } rows[] = {
        {"Wine's order", {format::D16(), format::D32(), format::D24S8(), format::D24()}, D3D_OK, format::D24S8()},
        {"4 stencil bits before 8", {fourStencilBits, format::D24S8()}, E_FAIL, {}},
        {"8 stencil bits before 4", {format::D24S8(), fourStencilBits}, D3D_OK, format::D24S8()},
        {"flags one bit more are skipped", {oneFlagMore, format::D24S8()}, D3D_OK, format::D24S8()},
        {"a depth of 0 is skipped", {noDepth, format::D24S8()}, D3D_OK, format::D24S8()},
        {"24 bits in all is skipped", {twentyFour}, D3D_OK, request},
        {"a match without stencil bits", {noStencil, format::D24S8()}, E_FAIL, {}},
        {"no depth format at all: the request itself", {}, D3D_OK, request},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        // Set after Fresh(), on the double this row will use. The order of the vector is the order
        // in which the formats are offered.
        dx->direct3D->zBufferFormats = row.formats;
        EXPECT_EQ(CreateStencilBuffer(), row.result);
        if (row.result == D3D_OK) {
            ASSERT_EQ(Made(), 1u);
            EXPECT_TRUE(SameFormat(created[0].ddpfPixelFormat, row.chosen));
            EXPECT_EQ(dx->renderTarget->attached.size(), 2u);
            MadeSurface(0)->ExpectRefs(1);
        } else {
            EXPECT_EQ(Made(), 0u);
            EXPECT_EQ(dx->renderTarget->attached.size(), 1u);
        }
        EXPECT_EQ(dx->device->renderTarget, dx->renderTarget);
    }
}

// D3DENUMRET_CANCEL ends an enumeration and D3DENUMRET_OK asks for the next format. A match and a
// null pointer thus give the same result, and only the contents of `wanted` tell them apart.
TEST_F(DepthBuffers, TheFormatChoiceCallbackStopsOnNullPointersAndNeverTakesADepthOfZero) {
    DDPIXELFORMAT wanted = format::D24S8();
    DDPIXELFORMAT offered = format::D24S8();
    EXPECT_EQ(vx::ChooseDepthStencilFormat(nullptr, &wanted), D3DENUMRET_CANCEL);
    EXPECT_EQ(vx::ChooseDepthStencilFormat(&offered, nullptr), D3DENUMRET_CANCEL);
    EXPECT_TRUE(SameFormat(wanted, format::D24S8()));
    // Equal flags and equal depths, but both 0: not a match.
    wanted.dwZBufferBitDepth = 0;
    offered.dwZBufferBitDepth = 0;
    // Makes the two formats differ in a word that is not compared, so that a copy could be
    // noticed.
    offered.dwStencilBitMask = 0x12345678;
    EXPECT_EQ(vx::ChooseDepthStencilFormat(&offered, &wanted), D3DENUMRET_OK);
    EXPECT_EQ(wanted.dwStencilBitMask, format::D24S8().dwStencilBitMask) << "nothing copied";
    // The same pair with a depth of 32 is taken, which shows that the zero alone was the reason
    // for refusing it before.
    offered.dwZBufferBitDepth = wanted.dwZBufferBitDepth = 32;
    EXPECT_EQ(vx::ChooseDepthStencilFormat(&offered, &wanted), D3DENUMRET_CANCEL);
    EXPECT_TRUE(SameFormat(wanted, offered)) << "all 32 bytes copied";
}

// Unlike the codes of AddZBuffer, the result does not tell the causes apart: the DirectDraw error
// is replaced by E_FAIL each time.
TEST_F(DepthBuffers, CreateStencilBufferFailsWithEFailAndLeavesNoAttachment) {
    const struct {
        const char* what;
        std::function<void(DepthBuffers&)> arrange;
        size_t made;
    } rows[] = {
        {"the device gives no render target",
         [](DepthBuffers& t) { t.dx->device->Fail("GetRenderTarget", DDERR_GENERIC); }, 0},
        {"EnumZBufferFormats returns 1", [](DepthBuffers& t) { t.dx->direct3D->Fail("EnumZBufferFormats", 1); }, 0},
        {"creation fails", [](DepthBuffers& t) { t.FailCreation(1, DDERR_OUTOFVIDEOMEMORY); }, 1},
        {"attaching fails",
         [](DepthBuffers& t) { t.dx->renderTarget->Fail("AddAttachedSurface", DDERR_GENERIC); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        row.arrange(*this);
        EXPECT_EQ(CreateStencilBuffer(), E_FAIL);
        EXPECT_EQ(Made(), row.made);
        for (size_t i = 0; i < SurfacesMade(); ++i) EXPECT_TRUE(MadeSurface(i)->dead()) << "released again";
        // What remains is the back buffer's own depth buffer.
        EXPECT_EQ(dx->renderTarget->attached.size(), 1u);
        EXPECT_EQ(dx->device->renderTarget, dx->renderTarget);
    }
}

TEST_F(DepthBuffers, OnlyAnEnumerationResultOf1Refuses) {
    // Any other result, a failure too, goes on with what the description
    // holds: here the request itself, as no format was offered.
    const struct {
        // As an HRESULT, 1 is not negative, so FAILED() would let it pass and refuse DDERR_GENERIC
        // and E_FAIL, the reverse of what the rows expect. The result has to be compared with 1
        // itself.
        HRESULT enumeration, result;
    } rows[] = {{1, E_FAIL}, {2, D3D_OK}, {DDERR_GENERIC, D3D_OK}, {E_FAIL, D3D_OK}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.enumeration);
        Fresh();
        dx->direct3D->Fail("EnumZBufferFormats", row.enumeration);
        EXPECT_EQ(CreateStencilBuffer(), row.result);
        if (row.result != D3D_OK) {
            EXPECT_EQ(Made(), 0u);
            EXPECT_EQ(dx->renderTarget->attached.size(), 1u);
            continue;
        }
        ASSERT_EQ(Made(), 1u);
        EXPECT_EQ(dx->renderTarget->attached.size(), 2u);
        // The back buffer lives on; its attachment holds the only reference.
        MadeSurface(0)->ExpectRefs(1);
    }
}

// A detached library gives the same 6 as an unreadable depth buffer. The texture is still checked
// first, so handle 0 gives 0 here as well.
TEST_F(DepthBuffers, WhileDetachedNothingIsMade) {
    MakeCube();
    ASSERT_EQ(RemoveSystemProperties(), 1);
    dx->log.Clear();
    EXPECT_EQ(AddZBuffer(handle()), 6);
    EXPECT_EQ(AddCubemapZBuffers(cube.handle()), 6);
    EXPECT_EQ(CreateStencilBuffer(), E_FAIL);
    EXPECT_EQ(AddZBuffer(0), 0);
    EXPECT_EQ(AddCubemapZBuffers(0), 0);
    EXPECT_EQ(Made(), 0u);
    // AddZBuffer may look at its texture's surface before it gives up, but a call on a cube face
    // would fail this check: AddCubemapZBuffers must return 6 before it reads face 0's size.
    for (const auto& call : dx->log.All()) EXPECT_EQ(call.object, old->object()) << "only the texture is read";
}

// Under every pitch a driver reports for the back buffer's depth buffer,
// AddZBuffer and AddCubemapZBuffers make their buffers from its description
// as reported, pitch and all, with the size of what they attach to.
using DepthBuffersUnderEveryPitch = vx::testing::UnderEvery<DepthBuffers, vx::testing::DepthPitch>;

TEST_P(DepthBuffersUnderEveryPitch, TheBuffersAreMadeFromTheReportedDescription) {
    DDSURFACEDESC2 reported;
    vx::InitSurfaceDesc(reported, 0, 0);
    // Asks through the interface, as the library has to, so that the expected values carry the
    // pitch this parameter makes the double report.
    ASSERT_EQ(dx->depthBuffer->iface()->GetSurfaceDesc(&reported), DD_OK);
    MakeCube();
    EXPECT_EQ(AddZBuffer(handle()), 1);
    EXPECT_EQ(AddCubemapZBuffers(cube.handle()), 1);
    // One buffer for the texture and six for the cube's faces.
    ASSERT_EQ(Made(), 7u);
    for (size_t i = 0; i < Made(); ++i) {
        SCOPED_TRACE(i);
        DDSURFACEDESC2 wanted = reported;
        wanted.dwWidth = 64;
        // Index 0 is the buffer for the 64 × 32 texture, and 1 to 6 are those for the 64 × 64
        // faces. The pitch stays as reported even where the width differs from the back buffer's.
        wanted.dwHeight = i == 0 ? 32 : 64;
        EXPECT_EQ(std::memcmp(&created[i], &wanted, sizeof wanted), 0);
    }
    ASSERT_EQ(old->attached.size(), 1u);
    // Checks the surface that was made, not only the description it was asked for with.
    EXPECT_EQ(old->attached[0]->height(), 32u);
    for (SurfaceDouble* face : faces) EXPECT_EQ(face->attached.size(), 1u);
}

// A TEST_P runs only when its suite is instantiated with parameter values, so without this line
// the test above would not run.
VX_UNDER_EVERY_ANSWER(DepthBuffersUnderEveryPitch);

}  // namespace
