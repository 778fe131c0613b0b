// The DXTC census and ConvertToDXTC on the DirectX 7 double: the census under
// several enumeration orders, the description of the compressed copy, the
// level-by-level copies, the frame record and the references that move.
#include "transfer/dxt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/attach.h"
#include "core/commands.h"
#include "core/device_control.h"
#include "core/library_state.h"
#include "testing/after_creation.h"
#include "testing/attached_double.h"
#include "testing/empty_handout.h"
#include "testing/host_records.h"

namespace {

using namespace dx;
// Failure the copy's Lock is made to report. Its top bit is set, so as an HRESULT it is negative
// and takes the export's hr < 0 branch.
constexpr HRESULT kSurfaceLost = static_cast<HRESULT>(0x887601C2u);
using vx::testing::AfterCreation;
using vx::testing::AttachedDouble;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;
using vx::testing::HostTexture;
using vx::testing::SurfaceDouble;
using vx::testing::Word;
namespace format = vx::testing::format;
namespace records = vx::testing::records;

// ---------------------------------------------------------------- census

DDPIXELFORMAT WithoutFourCCFlag(DDPIXELFORMAT f) {
    // dwFourCC stays as it was, and the census callback compares only that field, so the format
    // must still be found.
    f.dwFlags &= ~DDPF_FOURCC;
    return f;
}

// One enumeration and the answers expected from it. `set` is EnumDXTC's bit set, where DXT<k+1>
// adds 1 << k: DXT1, DXT3 and DXT5 give 1 + 4 + 16 = 21. The other three are the 0 or 1 of the
// SupportsDXT exports.
struct CensusCase {
    const char* what;
    std::vector<DDPIXELFORMAT> formats;
    int32_t set, dxt1, dxt3, dxt5;
};

// The rows vary order, duplicates and near misses, because the callback sets one flag per match
// whatever the position. DXT5 listed twice is therefore still 16, and DXT2 with DXT4 gives 2 + 8 =
// 10 while the three SupportsDXT answers stay 0.
std::vector<CensusCase> CensusCases() {
    using format::Dxt;
    const DDPIXELFORMAT rgb = format::X8R8G8B8(), r565 = format::R5G6B5();
    return {
        {"Wine's list: all five after the RGB formats", vx::testing::WineTextureFormats(), 31, 1, 1, 1},
        {"DXT1, DXT3 and DXT5 but neither DXT2 nor DXT4", {rgb, Dxt(1), Dxt(3), Dxt(5)}, 21, 1, 1, 1},
        {"compressed formats first, in reverse", {Dxt(5), Dxt(4), Dxt(3), Dxt(2), Dxt(1), rgb}, 31, 1, 1, 1},
        {"DXT3 without DDPF_FOURCC in its flags still counts", {rgb, WithoutFourCCFlag(Dxt(3))}, 4, 0, 1, 0},
        {"only DXT2 and DXT4", {Dxt(2), r565, Dxt(4)}, 10, 0, 0, 0},
        {"a format listed twice", {Dxt(5), Dxt(5), rgb}, 16, 0, 0, 1},
        {"no compressed format", {rgb, r565, format::V8U8()}, 0, 0, 0, 0},
        {"nothing enumerated", {}, 0, 0, 0, 0},
        {"near misses: lower case, DXT0, DXT6, BC1",
         {format::FourCC(MakeFourCC('d', 'x', 't', '1')), format::FourCC(MakeFourCC('D', 'X', 'T', '0')),
          format::FourCC(MakeFourCC('D', 'X', 'T', '6')), format::FourCC(MakeFourCC('B', 'C', '1', ' '))},
         0, 0, 0, 0},
        {"DXT1 as the very last format", {rgb, r565, Dxt(1)}, 1, 1, 0, 0},
    };
}

using Census = AttachedDouble;

TEST_F(Census, EachAnswerFollowsWhatTheDeviceEnumerates) {
    for (const CensusCase& c : CensusCases()) {
        SCOPED_TRACE(c.what);
        dx->device->textureFormats = c.formats;
        // Cleared in each row so that the count of four below is one enumeration for each of the
        // four exports called here.
        dx->log.Clear();
        EXPECT_EQ(EnumDXTC(), c.set);
        EXPECT_EQ(SupportsDXT1(), c.dxt1);
        EXPECT_EQ(SupportsDXT3(), c.dxt3);
        EXPECT_EQ(SupportsDXT5(), c.dxt5);
        // Each answer asks the device afresh, so a census never carries over.
        EXPECT_EQ(dx->log.Count("EnumTextureFormats", device()), 4);
    }
}

// A failed enumeration must read as "no formats", not as an error code or a partial set. The
// failure is armed for a single call, so the second query of each pair shows that nothing of it is
// remembered.
TEST_F(Census, AFailedEnumerationAnswersZero) {
    dx->device->textureFormats = vx::testing::WineTextureFormats();
    using Query = int32_t(VX_STDCALL*)();
    for (Query query : {&EnumDXTC, &SupportsDXT1, &SupportsDXT3, &SupportsDXT5}) {
        dx->device->Fail("EnumTextureFormats", DDERR_INVALIDPARAMS);
        EXPECT_EQ(query(), 0);
        // With the five formats listed, EnumDXTC gives 1 + 2 + 4 + 8 + 16 = 31, and each
        // SupportsDXT export gives 1.
        EXPECT_EQ(query(), query == &EnumDXTC ? 31 : 1) << "the next enumeration is whole again";
    }
}

using CensusDetached = DoubleTest;

// Covers both detached states, since state left over from an attachment could differ from never
// having attached. The empty log proves that the exports gave up before reaching any platform
// object.
TEST_F(CensusDetached, ZeroWithoutCallingBeforeAttachmentAndAfterDetachment) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before attachment" : "after detachment");
        if (round == 1) {
            ASSERT_EQ(Attach(), 0);
            ASSERT_EQ(RemoveSystemProperties(), 1);
        }
        dx->log.Clear();
        EXPECT_EQ(EnumDXTC(), 0);
        EXPECT_EQ(SupportsDXT1(), 0);
        EXPECT_EQ(SupportsDXT3(), 0);
        EXPECT_EQ(SupportsDXT5(), 0);
        // ConvertToDXTC looks up the frame record before it looks at the device, so a texture
        // without frames gets 1 even while detached. The temporary HostTexture lives until the end
        // of the full expression, which keeps its handle valid during the call.
        EXPECT_EQ(ConvertToDXTC(HostTexture().handle(), 1), 1) << "no frame 0";
        EXPECT_TRUE(dx->log.All().empty());
    }
    HostTexture texture;
    // With a surface in frame 0 the record checks pass and the missing device decides the result.
    // That check comes before GetSurfaceDesc, so even the source surface sees no call.
    SurfaceDouble* source = dx->NewTexture(8, 8, format::R5G6B5());
    texture.AddFrame(source->iface());
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 1), vx::kNoDevice);
    EXPECT_TRUE(dx->log.All().empty());
    EXPECT_EQ(texture.Surface(0), source->iface());
}

// ---------------------------------------------------------------- conversion

class Convert : public AttachedDouble {
protected:
    // A texture surface whose only reference is its frame record's, as the
    // runtime keeps it (the test takes the record's reference back at the end
    // if the export leaves it).
    SurfaceDouble* Source(DWORD width, DWORD height, const DDPIXELFORMAT& f, int levels, DWORD extraCaps = 0,
                          HostTexture* into = nullptr) {
        DDSURFACEDESC2 desc;
        // A chain needs MIPMAP and COMPLEX next to TEXTURE. ConvertToDXTC later reads the MIPMAP
        // bit to choose between the level-by-level copy and the single one.
        DWORD caps = DDSCAPS_TEXTURE | extraCaps | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        vx::InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT |
                                      (levels > 1 ? DDSD_MIPMAPCOUNT : 0), caps);
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = f;
        desc.dwMipMapCount = levels > 1 ? DWORD(levels) : 0;
        SurfaceDouble* s = dx->NewSurface(desc);
        // Every level goes with the record's reference.
        for (SurfaceDouble* level : Dx7Double::Levels(*s)) level->ExpectRefs(0);
        // Only a surface put into the fixture's own `texture` is given back by TearDown. A test
        // that passes `into` has to release what that record holds at its end.
        if (into == nullptr) framed = true;
        (into ? *into : texture).AddFrame(s->iface());
        // Drops whatever building the source logged, so the tests count only calls that come after
        // it.
        dx->log.Clear();
        return s;
    }

    // The surfaces the export created (those after `before` in creation order).
    std::vector<SurfaceDouble*> CreatedSince(size_t before) const {
        // Levels of a chain count as surfaces of their own, so a copy with nine levels adds nine
        // entries, its top level first. `before` must come from SurfaceCount() ahead of the
        // conversion.
        std::vector<SurfaceDouble*> all = dx->Surfaces(dx->directDraw);
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    size_t SurfaceCount() const { return dx->Surfaces(dx->directDraw).size(); }

    // The description the export hands to CreateSurface from now on, as
    // CreateSurface receives it.
    const DDSURFACEDESC2& WatchCreation() {
        // The description is a local variable of the export and is gone when the export returns,
        // so the hook copies it into the fixture. The returned reference shows the latest
        // creation.
        dx->directDraw->OnCall("CreateSurface", [this](const vx::testing::Call& call) {
            asked_ = *reinterpret_cast<const DDSURFACEDESC2*>(call.args[0]);
        });
        return asked_;
    }

    // Gives back the reference the record holds at the end of the test.
    void TearDown() override {
        // Releases whichever surface the record names by then, the source after a refusal or the
        // copy after a conversion. This has to happen before the base tear-down, which checks for
        // leaks.
        if (framed && texture.Surface(0)) texture.Surface(0)->Release();
        AttachedDouble::TearDown();
    }

    HostTexture texture;
    // Stays false in tests that give `texture` no frame, so TearDown does not ask it for a
    // surface.
    bool framed = false;

private:
    DDSURFACEDESC2 asked_{};
};

// Each refusal returns 1, so the logged calls tell how far the export got. Range, handle and
// record checks need no platform call. A compressed texture is recognised only by the DDPF_FOURCC
// flag of its pixel format, hence the two queries in the last row.
TEST_F(Convert, RefusedWithoutTouchingTheTexture) {
    SurfaceDouble* source = Source(16, 16, format::R5G6B5(), 1);
    HostTexture empty;
    empty.AddEmptyFrame();
    HostTexture noSurface;
    noSurface.AddFrame(nullptr);
    SurfaceDouble* compressed = dx->NewTexture(16, 16, format::Dxt(1));
    HostTexture already;
    already.AddFrame(compressed->iface());
    struct Case {
        const char* what;
        uint32_t texture;
        int32_t n;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"compression 0", texture.handle(), 0, {}},
        {"compression 6", texture.handle(), 6, {}},
        {"compression -1", texture.handle(), -1, {}},
        {"handle 0", 0, 1, {}},
        {"no frame 0", empty.handle(), 1, {}},
        {"a frame record without a surface", noSurface.handle(), 1, {}},
        {"compressed already", already.handle(), 5, {"GetSurfaceDesc", "GetPixelFormat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dx->log.Clear();
        EXPECT_EQ(ConvertToDXTC(c.texture, c.n), 1);
        EXPECT_EQ(dx->log.Methods(), c.calls);
    }
    EXPECT_EQ(texture.Surface(0), source->iface());
    // The word at offset 16 still has the filler the record was built with, so no refusal wrote
    // half of the pair.
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), records::kUntouched);
    EXPECT_EQ(already.Surface(0), compressed->iface());
}

// A full 256×256 chain has nine levels: 256, 128, 64, 32, 16, 8, 4, 2 and 1. The test follows one
// conversion from the single creation through the nine copies to the record and the release of the
// source.
TEST_F(Convert, MipMappedSixteenBitTextureToDxt3) {
    // Not in local video memory: the copy asks for no memory kind.
    SurfaceDouble* source = Source(256, 256, format::R5G6B5(), 9, DDSCAPS_SYSTEMMEMORY);
    // Taken before the conversion, because the export releases the source and its chain, and the
    // copies are later compared with these levels.
    std::vector<SurfaceDouble*> from = Dx7Double::Levels(*source);
    size_t before = SurfaceCount();
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 3), 0) << "the record held the source's only reference";

    auto created = dx->log.Named("CreateSurface", directDraw());
    // One creation makes the complete chain; the levels below the top are not created separately.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].args[2], 0u) << "no outer object";
    std::vector<SurfaceDouble*> made = CreatedSince(before);
    ASSERT_EQ(made.size(), 9u);
    SurfaceDouble* copy = made[0];
    EXPECT_EQ(copy->desc.dwWidth, 256u);
    EXPECT_EQ(copy->desc.dwHeight, 256u);
    EXPECT_EQ(copy->desc.ddpfPixelFormat.dwFourCC, MakeFourCC('D', 'X', 'T', '3'));
    EXPECT_EQ(copy->desc.ddpfPixelFormat.dwFlags, DDPF_FOURCC);
    // What was asked for, before DirectDraw added where it put the surface.
    EXPECT_EQ(copy->desc.ddsCaps.dwCaps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM), 0x00401008u);

    // One copy per level, each level onto its namesake, the 1×1 level too.
    std::vector<SurfaceDouble*> to = Dx7Double::Levels(*copy);
    ASSERT_EQ(to.size(), 9u);
    auto blits = dx->log.Named("BltFast");
    ASSERT_EQ(blits.size(), 9u);
    for (size_t i = 0; i < blits.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(blits[i].object, to[i]->iface());
        // The arguments follow BltFast's order: x, y, source, source rectangle, flags. The 0 for
        // the rectangle is a null pointer, which copies the whole level.
        EXPECT_EQ(blits[i].args, (std::vector<uint32_t>{0, 0, Word(from[i]->iface()), 0, DDBLTFAST_WAIT}));
    }
    EXPECT_EQ(texture.Surface(0), copy->iface());
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), Word(copy->iface()));
    EXPECT_TRUE(source->dead()) << "the replaced surface was released";
    // Only the top level is locked and unlocked, once, after the copies are done.
    EXPECT_EQ(dx->log.Count("Lock", copy->iface()), 1);
    EXPECT_EQ(dx->log.Count("Unlock", copy->iface()), 1);
}

// Checks the request itself rather than the surface made from it, so that memory bits added by the
// creation cannot hide a wrong one.
TEST_F(Convert, TheCreatedDescription) {
    // Flags, caps, count and the plain format's bit count and masks, for each
    // compression number and source kind. Wine's formats: the first 16-bit
    // plain format is X1R5G5B5, whatever the source's masks.
    struct Case {
        const char* what;
        DDPIXELFORMAT source;
        int levels;
        DWORD extraCaps;
        int32_t n;
        // The flags 0x1007 are CAPS, HEIGHT, WIDTH and PIXELFORMAT (1 + 2 + 4 + 0x1000), and a
        // chain adds MIPMAPCOUNT (0x20000). In the caps, local video memory adds 0x10000000 and
        // 0x4000 to the texture bits. `red` is the red mask of the plain format found, not the
        // source's: 0x7C00 for X1R5G5B5 even when the source is R5G6B5.
        DWORD flags, caps, mipCount, bits, red;
    };
    const std::vector<Case> cases = {
        {"16-bit, one level, local video memory", format::R5G6B5(), 1, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, 1,
         0x1007, 0x10005000, 0, 16, 0x7C00},
        {"32-bit, four levels, system memory", format::X8R8G8B8(), 4, DDSCAPS_SYSTEMMEMORY, 5, 0x21007, 0x00401008,
         4, 32, 0xFF0000},
        {"32-bit with alpha, one level, system memory", format::A8R8G8B8(), 1, DDSCAPS_SYSTEMMEMORY, 2, 0x1007,
         0x1000, 0, 32, 0xFF0000},
        {"16-bit, three levels, local video memory", format::A4R4G4B4(), 3, 0, 4, 0x21007, 0x10405008, 3, 16,
         0x7C00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostTexture one;
        Source(16, 16, c.source, c.levels, c.extraCaps, &one);
        const DDSURFACEDESC2& asked = WatchCreation();
        ASSERT_EQ(ConvertToDXTC(one.handle(), c.n), 0);
        EXPECT_EQ(asked.dwFlags, c.flags);
        EXPECT_EQ(asked.ddsCaps.dwCaps, c.caps);
        EXPECT_EQ(asked.dwMipMapCount, c.mipCount);
        // The size of DDPIXELFORMAT, eight DWORDs. The export sets it after taking over the found
        // format, so it holds even when the search found none.
        EXPECT_EQ(asked.ddpfPixelFormat.dwSize, 32u);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFlags, DDPF_FOURCC);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFourCC, MakeFourCC('D', 'X', 'T', char('0' + c.n)));
        EXPECT_EQ(asked.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_EQ(asked.ddpfPixelFormat.dwRBitMask, c.red);
        // The record now names the copy. As the texture was passed through `into`, its reference
        // is given back here and not in TearDown.
        one.Surface(0)->Release();
    }
}

// The 32-bit format listed has alpha and the plain one has 16 bits, so the search for a plain
// 32-bit format matches nothing. The conversion must still succeed, with the bit count and masks
// left at zero.
TEST_F(Convert, WithoutAPlainFormatOfTheDepthTheFormatStartsEmpty) {
    dx->device->textureFormats = {format::A8R8G8B8(), format::Dxt(1), format::R5G6B5()};
    Source(16, 16, format::X8R8G8B8(), 1);
    const DDSURFACEDESC2& asked = WatchCreation();
    ASSERT_EQ(ConvertToDXTC(texture.handle(), 1), 0);
    EXPECT_EQ(asked.ddpfPixelFormat.dwRGBBitCount, 0u);
    EXPECT_EQ(asked.ddpfPixelFormat.dwRBitMask, 0u);
    EXPECT_EQ(asked.ddpfPixelFormat.dwRGBAlphaBitMask, 0u);
}

TEST_F(Convert, ThePlainFormatIsTheFirstPlainRgbFormatOfTheDepth) {
    // Formats of the source's 16 bits listed before R5G6B5 that are not plain
    // RGB: the description takes R5G6B5's bit count and masks all the same.
    DDPIXELFORMAT yuv = format::FourCC(MakeFourCC('U', 'Y', 'V', 'Y'));
    yuv.dwRGBBitCount = 16;
    DDPIXELFORMAT dxt = format::Dxt(1);
    dxt.dwRGBBitCount = 16;
    DDPIXELFORMAT luminance{};
    luminance.dwSize = sizeof luminance;
    luminance.dwFlags = DDPF_LUMINANCE;
    luminance.dwRGBBitCount = 16;
    // A mask unlike R5G6B5's 0xF800, so a search that accepted this format would show up in the
    // red mask below.
    luminance.dwRBitMask = 0xFFFF;
    const struct {
        const char* what;
        DDPIXELFORMAT first;
    } rows[] = {
        {"a du/dv format (V8U8)", format::V8U8()},
        {"a luminance du/dv format (L6V5U5)", format::L6V5U5()},
        {"a FourCC format with a bit count (UYVY)", yuv},
        {"a compressed format with a bit count", dxt},
        {"a format with alpha (A1R5G5B5)", format::A1R5G5B5()},
        {"a luminance format", luminance},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Guards the table: a format of another depth would be skipped for its bit count alone,
        // and the row would say nothing about the other conditions.
        ASSERT_EQ(row.first.dwRGBBitCount, 16u) << "a format of the source's depth";
        // X1R5G5B5 comes last to show that the search stops at its first match. If it ran on, the
        // red mask would end as 0x7C00 instead of 0xF800.
        dx->device->textureFormats = {row.first, format::R5G6B5(), format::X1R5G5B5()};
        HostTexture one;
        Source(16, 16, format::R5G6B5(), 1, 0, &one);
        const DDSURFACEDESC2& asked = WatchCreation();
        ASSERT_EQ(ConvertToDXTC(one.handle(), 1), 0);
        EXPECT_EQ(asked.ddpfPixelFormat.dwRGBBitCount, 16u);
        EXPECT_EQ(asked.ddpfPixelFormat.dwRBitMask, 0xF800u);
        EXPECT_EQ(asked.ddpfPixelFormat.dwGBitMask, 0x07E0u);
        EXPECT_EQ(asked.ddpfPixelFormat.dwBBitMask, 0x001Fu);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFlags, DDPF_FOURCC);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFourCC, MakeFourCC('D', 'X', 'T', '1'));
        one.Surface(0)->Release();
    }
}

// The source has two references here, so the export's Release returns 1. That is also the value of
// a refusal, which is why the surface in the record is compared as well.
TEST_F(Convert, AnotherHolderKeepsTheReplacedSurface) {
    SurfaceDouble* source = Source(16, 16, format::R5G6B5(), 1);
    source->AddRefImpl();  // the device's current texture, say
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 1), 1) << "the count the other holder keeps";
    EXPECT_FALSE(source->dead());
    EXPECT_NE(texture.Surface(0), source->iface());
    // Gives back the extra reference, so that the surface ends at the count of zero Source()
    // announced for it.
    source->ReleaseImpl();
}

// The rows follow the order of the export's steps up to the creation. Until then it has changed
// nothing, so one source serves the whole table and must come out of each row untouched.
TEST_F(Convert, AFailedStepReturnsItsResultAndLeavesTheTexture) {
    struct Case {
        const char* what;
        // Picks the object whose method fails. The lambdas capture nothing, so they convert to
        // this plain function pointer.
        vx::testing::ObjectBase* (*object)(Dx7Double&, SurfaceDouble&);
        const char* method;
    };
    auto onSource = [](Dx7Double&, SurfaceDouble& s) -> vx::testing::ObjectBase* { return &s; };
    auto onDevice = [](Dx7Double& d, SurfaceDouble&) -> vx::testing::ObjectBase* { return d.device; };
    auto onDirectDraw = [](Dx7Double& d, SurfaceDouble&) -> vx::testing::ObjectBase* { return d.directDraw; };
    const std::vector<Case> cases = {
        {"GetSurfaceDesc", onSource, "GetSurfaceDesc"},
        {"GetPixelFormat", onSource, "GetPixelFormat"},
        {"EnumTextureFormats", onDevice, "EnumTextureFormats"},
        {"CreateSurface", onDirectDraw, "CreateSurface"},
    };
    // Negative as an HRESULT, and distinct from the export's own 1, so the result below can only
    // be the failed call's, passed on unchanged.
    constexpr HRESULT kFault = static_cast<HRESULT>(0x88760233u);
    SurfaceDouble* source = Source(16, 16, format::R5G6B5(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = SurfaceCount();
        c.object(*dx, *source)->Fail(c.method, kFault);
        EXPECT_EQ(ConvertToDXTC(texture.handle(), 2), kFault);
        EXPECT_EQ(SurfaceCount(), before) << "nothing created";
        EXPECT_EQ(texture.Surface(0), source->iface());
        EXPECT_FALSE(source->dead());
    }
}

// A layer in front of CreateSurface that reports success and hands out no
// surface: a failed creation, whether the texture has one level or a chain.
TEST_F(Convert, ACreationThatHandsOutNoSurfaceFailsAndLeavesTheTexture) {
    dx->directDraw->table().CreateSurface = &vx::testing::NoSurfaceButSuccess;
    for (int levels : {1, 3}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        HostTexture own;
        SurfaceDouble* source = Source(16, 16, format::R5G6B5(), levels, 0, &own);
        const size_t before = SurfaceCount();
        EXPECT_EQ(ConvertToDXTC(own.handle(), 1), DDERR_INVALIDOBJECT);
        EXPECT_EQ(SurfaceCount(), before);
        EXPECT_EQ(own.Surface(0), source->iface());
        EXPECT_EQ(own.Word(0, records::kSecondSurface), records::kUntouched);
        EXPECT_FALSE(source->dead());
        EXPECT_EQ(dx->log.Count("BltFast"), 0);
        own.Surface(0)->Release();
    }
}

// For failures of the copy itself, which exists only inside ConvertToDXTC. CreateAndHandOver
// passes each new surface to AfterCreation(), where a test can arm a failure before the export
// uses the surface.
class ConvertHooked : public Convert {
protected:
    void SetUp() override {
        // Calls DoubleTest's set-up directly, because the CreateSurface entry has to be replaced
        // before Attach() runs. Attaching is then done here by hand.
        DoubleTest::SetUp();
        dx->directDraw->table().CreateSurface = &vx::testing::CreateAndHandOver;
        ASSERT_EQ(Attach(), 0);
        dx->log.Clear();
    }
    void TearDown() override {
        // The stored function captures locals of the test body by reference, and these are gone by
        // now, so it is dropped before anything else runs.
        AfterCreation() = nullptr;
        Convert::TearDown();
    }
};

// With one level, the result of BltFast does decide: the export releases the copy, whose creation
// reference was its only one, and returns before it writes either word of the record.
TEST_F(ConvertHooked, AFailedSingleCopyReleasesTheCopy) {
    SurfaceDouble* source = Source(16, 16, format::R5G6B5(), 1);
    SurfaceDouble* copy = nullptr;
    AfterCreation() = [&](SurfaceDouble& s) {
        copy = &s;
        s.Fail("BltFast", DDERR_SURFACEBUSY);
    };
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 1), DDERR_SURFACEBUSY);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->dead());
    EXPECT_EQ(texture.Surface(0), source->iface());
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), records::kUntouched);
}

// The record is written before the Lock, so this failure comes too late to keep the old surface.
// The export returns the Lock's result, not the count from releasing the source.
TEST_F(ConvertHooked, AFailedLockLeavesTheCopyInstalledAndGivesBackTheReplacedSurface) {
    SurfaceDouble* source = Source(16, 16, format::R5G6B5(), 1);
    SurfaceDouble* copy = nullptr;
    AfterCreation() = [&](SurfaceDouble& s) {
        copy = &s;
        s.Fail("Lock", kSurfaceLost);
    };
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 1), kSurfaceLost);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(texture.Surface(0), copy->iface());
    EXPECT_EQ(texture.Word(0, records::kSecondSurface), Word(copy->iface()));
    // Nothing names the replaced surface any more, so its reference must go:
    // the tear-down's leak check holds it to that.
    EXPECT_TRUE(source->dead());
}

TEST_F(Convert, ChainsShorterThanTheCountStopTheCopyAtTheShorterOne) {
    // The source says 9 levels but holds 3: the copy is made with 9, and only
    // the 3 levels both chains have are copied.
    SurfaceDouble* source = Source(256, 256, format::R5G6B5(), 3);
    // Changed after the chain was built, so only the description claims nine levels. The copy loop
    // copies levels 0, 1 and 2 and ends at level 3, where the source has no further surface.
    source->desc.dwMipMapCount = 9;
    size_t before = SurfaceCount();
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 1), 0);
    EXPECT_EQ(CreatedSince(before).size(), 9u);
    EXPECT_EQ(dx->log.Count("BltFast"), 3);

    // The other way round: a source chain longer than its count copies the
    // count's levels.
    HostTexture other;
    SurfaceDouble* longer = dx->NewTexture(64, 64, format::R5G6B5(), 7);
    // The record's reference goes with the conversion and one remains, so the export returns 1
    // here after a successful conversion.
    longer->AddRefImpl();
    // The loop is bounded by this count, so two of the seven levels are copied though both the
    // source chain and the loop's stepping could go on.
    longer->desc.dwMipMapCount = 2;
    other.AddFrame(longer->iface());
    dx->log.Clear();
    EXPECT_EQ(ConvertToDXTC(other.handle(), 1), 1) << "the test's own reference remains";
    EXPECT_EQ(dx->log.Count("BltFast"), 2);
    other.Surface(0)->Release();
}

TEST_F(ConvertHooked, ACopyChainShorterThanTheSourceEndsTheCopy) {
    // A driver that makes fewer DXT levels than asked, or whose copy will not
    // give its next level: the copy stops where the copy's chain ends.
    const struct {
        const char* what;
        // Runs on the new copy before the first level is copied into it.
        std::function<void(SurfaceDouble& copy)> shorten;
        int copied;
    } rows[] = {
        {"level 1 of the copy cannot be reached", [](SurfaceDouble& copy) { copy.Fail("GetAttachedSurface", E_FAIL); },
         1},
        {"the copy holds 2 of the source's 4 levels",
         [](SurfaceDouble& copy) {
             // Keeps levels 0 and 1 and cuts the rest. The detached surfaces are released first,
             // since clearing the list alone would leave their references with no holder.
             SurfaceDouble& level1 = *Dx7Double::Levels(copy)[1];
             for (SurfaceDouble* below : level1.attached) below->ReleaseImpl();
             level1.attached.clear();
         },
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HostTexture one;
        SurfaceDouble* source = Source(32, 32, format::R5G6B5(), 4, 0, &one);
        std::vector<SurfaceDouble*> from = Dx7Double::Levels(*source);
        SurfaceDouble* copy = nullptr;
        AfterCreation() = [&](SurfaceDouble& made) {
            copy = &made;
            row.shorten(made);
        };
        // A chain that ends early is no failure: the copy is installed, and 0 is the count left on
        // the released source.
        EXPECT_EQ(ConvertToDXTC(one.handle(), 5), 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(one.Surface(0), copy->iface());
        std::vector<vx::testing::Call> blits = dx->log.Named("BltFast");
        ASSERT_EQ(blits.size(), size_t(row.copied));
        for (size_t i = 0; i < blits.size(); ++i) EXPECT_EQ(blits[i].args[2], Word(from[i]->iface())) << i;
        // Every level reference taken on the way was given back: the source
        // went with its record's reference, the copy's chain with the record.
        EXPECT_TRUE(source->dead());
        one.Surface(0)->Release();
        EXPECT_TRUE(copy->dead());
        // The function refers to this row's `copy`, which goes out of scope with the iteration.
        AfterCreation() = nullptr;
        dx->log.Clear();
    }
}

// The recording must start before the conversion, so that the copy's creation falls inside it. Two
// levels are used because the conversion then creates a mip-mapped surface, the kind the
// interceptor is expected to note.
TEST_F(Convert, ARecordingNamesTheRecordWordThatHoldsTheCopy) {
    Source(16, 16, format::R5G6B5(), 2);
    HostTexture any;
    BSPRecord(any.handle());
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 1), 0);
    BSPStopRecord();
    ASSERT_EQ(BSPCountTextures(), 1) << "the mip-mapped copy was seen by the CreateSurface interceptor";
    // Where the runtime finds the copy, not the export's own variable.
    ASSERT_EQ(BSPGetTexture(1), vx::testing::Address(&texture.Word(0, records::kSurface)));
    // The entry is an address, not a surface: reading the word there gives the copy now in frame
    // 0.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(BSPGetTexture(1)), Word(texture.Surface(0)));
}

// ---------------------------------------------------------------- drivers without video-memory DXT

// Under every answer a driver gives to a DXT texture in video memory: a
// texture in video memory is refused with the driver's answer and left as
// it was, with nothing made; one in system memory is converted (its copy,
// asked for without a memory caps, lands where the driver can keep it).
using ConvertUnderEveryDriver = vx::testing::UnderEvery<Convert, vx::testing::VidmemDxt>;

// The export asks for video memory only when the source's caps include DDSCAPS_LOCALVIDMEM, so the
// driver's refusal reaches it as a failed CreateSurface. One level and seven (64 down to 1) cover
// both the plain and the mip-mapped description.
TEST_P(ConvertUnderEveryDriver, AVideoMemoryTextureTakesTheDriversAnswer) {
    const HRESULT refusal = vx::testing::VidmemDxtRefusal(GetParam());
    for (int levels : {1, 7}) {
        SCOPED_TRACE(testing::Message() << levels << " levels");
        HostTexture host;
        SurfaceDouble* source = Source(64, 64, format::R5G6B5(), levels, DDSCAPS_VIDEOMEMORY, &host);
        // Source() asked only for DDSCAPS_VIDEOMEMORY. The local bit is the one the export tests,
        // so without it the rest of the test would prove nothing.
        ASSERT_TRUE(source->desc.ddsCaps.dwCaps & DDSCAPS_LOCALVIDMEM);
        const size_t before = SurfaceCount();
        const int32_t result = ConvertToDXTC(host.handle(), 1);
        SurfaceDouble& now = SurfaceDouble::Of(host.Surface(0));
        if (refusal != DD_OK) {
            EXPECT_EQ(result, refusal);
            EXPECT_EQ(&now, source) << "the texture keeps its surface";
            EXPECT_EQ(host.Word(0, records::kSecondSurface), records::kUntouched);
            EXPECT_EQ(SurfaceCount(), before) << "nothing was made";
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(now.desc.ddpfPixelFormat.dwFourCC, MakeFourCC('D', 'X', 'T', '1'));
            EXPECT_TRUE(now.desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
            EXPECT_EQ(Dx7Double::Levels(now).size(), static_cast<size_t>(levels));
        }
        // Releases the source after a refusal or the copy after a conversion, whichever the record
        // names.
        host.Surface(0)->Release();
    }
}

// A source outside local video memory leaves the memory kind out of the request, so the conversion
// must succeed whatever the driver answers for video memory.
TEST_P(ConvertUnderEveryDriver, ASystemMemoryTextureIsConverted) {
    SurfaceDouble* source = Source(64, 64, format::X8R8G8B8(), 7, DDSCAPS_SYSTEMMEMORY);
    ASSERT_FALSE(source->desc.ddsCaps.dwCaps & DDSCAPS_LOCALVIDMEM);
    EXPECT_EQ(ConvertToDXTC(texture.handle(), 5), 0);
    SurfaceDouble& now = SurfaceDouble::Of(texture.Surface(0));
    EXPECT_EQ(now.desc.ddpfPixelFormat.dwFourCC, MakeFourCC('D', 'X', 'T', '5'));
    EXPECT_EQ(Dx7Double::Levels(now).size(), 7u);
    const bool refused = vx::testing::VidmemDxtRefusal(GetParam()) != DD_OK;
    // The copy is in system memory exactly when the driver refuses DXT in video memory; otherwise
    // it must not be there.
    EXPECT_EQ((now.desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0, refused);
}

VX_UNDER_EVERY_ANSWER(ConvertUnderEveryDriver);

// The copy's closing lock is the lock of a video-memory DXT level, whose
// linear size some drivers report as a row pitch: the size is not read, and
// the copy is installed whole, its lock given back, under either answer.
using ConvertUnderEveryLockSize = vx::testing::UnderEvery<Convert, vx::testing::DxtLockSize>;

TEST_P(ConvertUnderEveryLockSize, AVideoMemoryTextureIsConvertedWhole) {
    HostTexture host;
    Source(64, 64, format::R5G6B5(), 7, DDSCAPS_VIDEOMEMORY, &host);
    dx->log.Clear();
    EXPECT_EQ(ConvertToDXTC(host.handle(), 5), 0);
    SurfaceDouble& now = SurfaceDouble::Of(host.Surface(0));
    EXPECT_EQ(now.desc.ddpfPixelFormat.dwFourCC, MakeFourCC('D', 'X', 'T', '5'));
    EXPECT_TRUE(now.desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(Dx7Double::Levels(now).size(), 7u);
    EXPECT_EQ(dx->log.Count("Lock"), 1);
    EXPECT_EQ(dx->log.Count("Unlock"), 1);
    EXPECT_FALSE(now.locked);
    host.Surface(0)->Release();
}

VX_UNDER_EVERY_ANSWER(ConvertUnderEveryLockSize);

}  // namespace
