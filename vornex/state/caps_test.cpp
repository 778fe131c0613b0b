// The capability queries on the DirectX 7 double: the words and masks each
// flag query tests, the capability records word by word, the device-kind
// names and word 22, and the stencil-depth queries with their references.
#include "state/caps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/attach.h"
#include "core/commands.h"
#include "core/library_state.h"
#include "testing/attached_double.h"
#include "testing/empty_handout.h"

namespace {

using namespace dx;
using vx::testing::AttachedDouble;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;
using vx::testing::Word;

// Fills the records before a query, so that a word still holding it was not written. No expected
// value in these tests equals it, apart from the cases that expect an untouched word.
constexpr uint32_t kUntouched = 0xA5A5A5A5;

using Query = int32_t(VX_STDCALL*)();
using RecordQuery = int32_t(VX_STDCALL*)(uint32_t* record);

// A device description with nothing set, as a starting point for one
// capability under test.
D3DDEVICEDESC7 NoCaps() {
    // Goes through the same preparation as the library's own descriptions, so the size fields
    // inside the primitive caps are set and the rest is zero. That also makes it the reference for
    // what GetCaps should be handed.
    D3DDEVICEDESC7 desc;
    vx::InitDeviceDesc(desc);
    return desc;
}

// One row of the flag table: caps edits a description that starts out empty, and query must then
// return expected. The text in what names the row when it fails.
struct FlagCase {
    const char* what;
    Query query;
    std::function<void(D3DDEVICEDESC7&)> caps;
    int32_t expected;
};

std::vector<FlagCase> FlagCases() {
    // Being constexpr, it can be used for its value inside the lambdas below without a capture.
    // The cases that drop the lowest flag also set the upper 24 bits: 0xFFFFFF00 with 0xFE gives
    // 0xFFFFFFFE, which is nonzero and numerically large but still lacks bit 0, so only a true
    // mask comparison answers 0.
    constexpr DWORD kAll8 = 0xFF;
    return {
        {"bump: op cap set", &SupportsBumpMapping, [](auto& d) { d.dwTextureOpCaps = D3DTEXOPCAPS_BUMPENVMAP; }, 1},
        {"bump: only the luminance cap", &SupportsBumpMapping,
         [](auto& d) { d.dwTextureOpCaps = D3DTEXOPCAPS_BUMPENVMAPLUMINANCE; }, 0},
        {"luminance bump: op cap set", &SupportsLumiBumpMapping,
         [](auto& d) { d.dwTextureOpCaps = D3DTEXOPCAPS_BUMPENVMAPLUMINANCE; }, 1},
        {"luminance bump: only the plain cap", &SupportsLumiBumpMapping,
         [](auto& d) { d.dwTextureOpCaps = D3DTEXOPCAPS_BUMPENVMAP; }, 0},
        {"stencil: all eight", &SupportsAllStencilOPs, [](auto& d) { d.dwStencilCaps = kAll8; }, 1},
        {"stencil: all but DECR", &SupportsAllStencilOPs,
         [](auto& d) { d.dwStencilCaps = kAll8 & ~D3DSTENCILCAPS_DECR; }, 0},
        {"stencil: all but KEEP", &SupportsAllStencilOPs,
         [](auto& d) { d.dwStencilCaps = 0xFFFFFF00 | (kAll8 & ~D3DSTENCILCAPS_KEEP); }, 0},
        {"range fog", &SupportsRangeFog, [](auto& d) { d.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_FOGRANGE; }, 1},
        {"range fog: only on lines", &SupportsRangeFog,
         [](auto& d) { d.dpcLineCaps.dwRasterCaps = D3DPRASTERCAPS_FOGRANGE; }, 0},
        {"range fog: every other raster cap", &SupportsRangeFog,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = ~D3DPRASTERCAPS_FOGRANGE; }, 0},
        {"LOD bias", &SupportsMipMapLODBias,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS; }, 1},
        {"LOD bias: other raster caps", &SupportsMipMapLODBias,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = ~D3DPRASTERCAPS_MIPMAPLODBIAS; }, 0},
        {"cull CCW", &SupportsCullCCW, [](auto& d) { d.dpcTriCaps.dwMiscCaps = D3DPMISCCAPS_CULLCCW; }, 1},
        {"cull CCW: in raster caps instead", &SupportsCullCCW,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = D3DPMISCCAPS_CULLCCW; }, 0},
        {"cull CCW: every other misc cap", &SupportsCullCCW,
         [](auto& d) { d.dpcTriCaps.dwMiscCaps = ~D3DPMISCCAPS_CULLCCW; }, 0},
        {"antialiasing: sort independent", &SupportsAntiAliasing,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT; }, 1},
        {"antialiasing: only sort dependent", &SupportsAntiAliasing,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT; }, 1},
        {"antialiasing: neither", &SupportsAntiAliasing,
         [](auto& d) {
             // The complement sets the other 30 bits, so a query that tested a wrong bit of this
             // word would answer 1.
             d.dpcTriCaps.dwRasterCaps =
                 ~(D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT | D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT);
         },
         0},
        {"Z compare: all eight", &SupportsAllZCmpCaps, [](auto& d) { d.dpcTriCaps.dwZCmpCaps = kAll8; }, 1},
        {"Z compare: all but ALWAYS", &SupportsAllZCmpCaps,
         [](auto& d) { d.dpcTriCaps.dwZCmpCaps = kAll8 & ~D3DPCMPCAPS_ALWAYS; }, 0},
        {"Z compare: all but NEVER", &SupportsAllZCmpCaps,
         [](auto& d) { d.dpcTriCaps.dwZCmpCaps = 0xFFFFFF00 | (kAll8 & ~D3DPCMPCAPS_NEVER); }, 0},
        {"Z compare: all eight on lines only", &SupportsAllZCmpCaps,
         [](auto& d) { d.dpcLineCaps.dwZCmpCaps = kAll8; }, 0},
        {"anisotropy, nothing else", &SupportsAnisotropy,
         [](auto& d) { d.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_ANISOTROPY; }, 1},
        {"anisotropy among every other cap", &SupportsAnisotropy,
         [](auto& d) { std::memset(&d, 0xFF, sizeof d); }, 1},
        {"anisotropy: every other word full", &SupportsAnisotropy,
         [](auto& d) {
             std::memset(&d, 0xFF, sizeof d);
             // Only this word is replaced after the fill. A query that read the line caps, the
             // misc caps or another word would find the bit set there and answer 1.
             d.dpcTriCaps.dwRasterCaps = ~D3DPRASTERCAPS_ANISOTROPY;
         },
         0},
    };
}

using CapsQueries = DoubleTest;

// Each row gets its own attachment, because the flag queries see only what was cached when the
// library attached.
TEST_F(CapsQueries, FlagQueriesTestTheirWordAndMaskInTheCachedCaps) {
    for (const FlagCase& c : FlagCases()) {
        SCOPED_TRACE(c.what);
        // The caps must be in place before Attach, which reads them; a later change would not
        // reach the cache.
        dx->device->caps = NoCaps();
        c.caps(dx->device->caps);
        ASSERT_EQ(Attach(), 0);
        // Attaching calls the double too. Clearing the log here leaves only the calls made by the
        // query itself.
        dx->log.Clear();
        EXPECT_EQ(c.query(), c.expected);
        EXPECT_TRUE(dx->log.All().empty()) << "answered from the cached caps";
        // Detaching lets the next row attach again and cache its own caps.
        ASSERT_EQ(RemoveSystemProperties(), 1);
    }
}

TEST_F(CapsQueries, CachedAnswersBeforeAttachmentAndAfterDetachment) {
    // With all bits set, each flag query has to answer 1 once attached. The GUID is set afterwards
    // because the fill would leave it matching no known kind.
    std::memset(&dx->device->caps, 0xFF, sizeof dx->device->caps);
    dx->device->caps.deviceGUID = IID_IDirect3DRGBDevice;
    // The two bump queries are left out since they answer -1 while detached; they are checked
    // separately at each stage.
    const Query cached[] = {&SupportsAllStencilOPs, &SupportsRangeFog,    &SupportsMipMapLODBias,
                                   &SupportsCullCCW,       &SupportsAntiAliasing, &SupportsAllZCmpCaps,
                                   &SupportsAnisotropy};

    // Nothing cached yet: zeros, and the bump queries refuse.
    for (auto query : cached) EXPECT_EQ(query(), 0);
    EXPECT_EQ(SupportsBumpMapping(), -1);
    EXPECT_EQ(SupportsLumiBumpMapping(), -1);
    // The zeroed GUID of the empty cache matches no table entry, so there is no name yet.
    EXPECT_EQ(GetDeviceGUID(), nullptr);

    ASSERT_EQ(Attach(), 0);
    for (auto query : cached) EXPECT_EQ(query(), 1);
    EXPECT_EQ(SupportsBumpMapping(), 1);
    EXPECT_EQ(SupportsLumiBumpMapping(), 1);

    // Detached, the last device's capabilities still answer; the bump queries
    // refuse again.
    ASSERT_EQ(RemoveSystemProperties(), 1);
    // Still 1, because detaching does not clear the cached description. Code that wants to know
    // whether a device is attached cannot learn it from these queries.
    for (auto query : cached) EXPECT_EQ(query(), 1);
    EXPECT_EQ(SupportsBumpMapping(), -1);
    EXPECT_EQ(SupportsLumiBumpMapping(), -1);
    EXPECT_STREQ(GetDeviceGUID(), "IID_IDirect3DRGBDevice");
}

// Covers the three table entries and two GUIDs that must not match, attaching anew for each
// because the name comes from the cache.
TEST_F(CapsQueries, DeviceGuidNamesTheThreeKnownKinds) {
    const GUID other = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The first word of the TnL HAL GUID with the rest of the HAL one: only a
    // comparison of all sixteen bytes tells them apart.
    GUID mixed = IID_IDirect3DHALDevice;
    mixed.Data1 = IID_IDirect3DTnLHalDevice.Data1;
    const struct {
        GUID guid;
        const char* name;
    } cases[] = {
        {IID_IDirect3DHALDevice, "IID_IDirect3DHALDevice"},
        {IID_IDirect3DTnLHalDevice, "IID_IDirect3DTnLHalDevice"},
        {IID_IDirect3DRGBDevice, "IID_IDirect3DRGBDevice"},
        {other, nullptr},
        {mixed, nullptr},
    };
    for (const auto& c : cases) {
        // The unknown kinds have a null name, which cannot serve as the trace text, so a fixed one
        // stands in.
        SCOPED_TRACE(c.name ? c.name : "unknown GUID");
        dx->device->caps.deviceGUID = c.guid;
        ASSERT_EQ(Attach(), 0);
        const char* name = GetDeviceGUID();
        if (c.name) {
            // EXPECT_STREQ compares the characters, while the EXPECT_EQ after it compares the
            // pointers. Together they check the text and that no new string is made for each call.
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(GetDeviceGUID(), name) << "the same static string every time";
        } else {
            EXPECT_EQ(name, nullptr);
        }
        ASSERT_EQ(RemoveSystemProperties(), 1);
    }
}

// A description whose every field differs, with 16-bit fields that show
// whether they are widened with zeros.
D3DDEVICEDESC7 DistinctCaps() {
    // Starts from the prepared description so that the size fields of the primitive caps stay
    // valid.
    D3DDEVICEDESC7 d = NoCaps();
    // The low byte numbers the fields so that a swapped or shifted word can be recognised. The
    // first ten count from one, so word 0 holds 0x10000001; from dwStencilCaps on it is the word's
    // own index, as 0x14 in dwMaxActiveLights is word 20.
    d.dwDevCaps = 0x10000001;
    d.dwDeviceRenderBitDepth = 0x10000002;
    d.dwDeviceZBufferBitDepth = 0x10000003;
    d.dwMinTextureWidth = 0x10000004;
    d.dwMinTextureHeight = 0x10000005;
    d.dwMaxTextureWidth = 0x10000006;
    d.dwMaxTextureHeight = 0x10000007;
    d.dwMaxTextureRepeat = 0x10000008;
    d.dwMaxTextureAspectRatio = 0x10000009;
    d.dwMaxAnisotropy = 0x1000000A;
    // Fractions and negative values show a numeric conversion at once: -2048.5f turned into an
    // integer would lose its half and its bit pattern.
    d.dvGuardBandLeft = -2048.5f;
    d.dvGuardBandTop = -1024.25f;
    d.dvGuardBandRight = 2047.75f;
    d.dvGuardBandBottom = 1023.125f;
    d.dvExtentsAdjust = 0.5f;
    d.dwStencilCaps = 0x1000000F;
    d.dwFVFCaps = 0x10000010;
    d.dwTextureOpCaps = 0x10000011;
    // The top bit is set in all four 16-bit fields. Widening with the sign would turn 0xBEEF into
    // 0xFFFFBEEF instead of 0x0000BEEF.
    d.wMaxTextureBlendStages = 0xBEEF;
    d.wMaxSimultaneousTextures = 0xFACE;
    d.dwMaxActiveLights = 0x10000014;
    d.dvMaxVertexW = 1e10f;
    d.deviceGUID = IID_IDirect3DTnLHalDevice;
    d.wMaxUserClipPlanes = 0x8006;
    d.wMaxVertexBlendMatrices = 0x8004;
    d.dwVertexProcessingCaps = 0x10000019;
    // These fields have no place in the record. The value is used nowhere else, so it would stand
    // out if a copy took them in.
    d.dwReserved1 = d.dwReserved2 = d.dwReserved3 = d.dwReserved4 = 0xEEEEEEEE;
    return d;
}

// Checks both directions of the call: what the library hands to GetCaps, and how the answer is
// laid out in the record.
TEST_F(CapsQueries, DeviceRecordHoldsTheFreshCapsWordByWord) {
    ASSERT_EQ(Attach(), 0);
    // Changed after attachment: the record must come from a fresh GetCaps.
    dx->device->caps = DistinctCaps();
    // The hook looks at the description as the library passed it, before the double's answer is in
    // it. Comparing the whole structure also catches stray stack contents in fields that the
    // library never reads.
    dx->device->OnCall("GetCaps", [](const vx::testing::Call& call) {
        const auto* desc = reinterpret_cast<const D3DDEVICEDESC7*>(call.args[0]);
        D3DDEVICEDESC7 prepared = NoCaps();
        EXPECT_EQ(std::memcmp(desc, &prepared, sizeof prepared), 0) << "zeroed, primitive caps sized 56";
    });
    // One word longer than the record, so that a write past word 25 shows up in the last element.
    uint32_t record[27];
    std::fill(std::begin(record), std::end(record), kUntouched);

    EXPECT_EQ(GetDevCaps(record), 0);

    // Listed in record order, with floats given as their bits. Word 22 is the only one that is not
    // a field's value: it is the code for the TnL HAL GUID that DistinctCaps sets.
    const uint32_t expected[26] = {
        0x10000001, 0x10000002, 0x10000003, 0x10000004, 0x10000005,  0x10000006, 0x10000007,
        0x10000008, 0x10000009, 0x1000000A, Word(-2048.5f), Word(-1024.25f), Word(2047.75f),
        Word(1023.125f), Word(0.5f), 0x1000000F, 0x10000010, 0x10000011, 0x0000BEEF, 0x0000FACE,
        0x10000014, Word(1e10f), vx::devcaps::kTnLHal, 0x00008006, 0x00008004, 0x10000019,
    };
    for (int word = 0; word < vx::devcaps::kWords; ++word) EXPECT_EQ(record[word], expected[word]) << "word " << word;
    EXPECT_EQ(record[26], kUntouched);
}

// Runs the same caps under four GUIDs, so that differences between the records can come only from
// the GUID.
TEST_F(CapsQueries, Word22IsTheDeviceKindOrLeftAlone) {
    const GUID other = {0xCAFEF00D, 0, 0, {0}};
    const struct {
        const char* kind;
        GUID guid;
        uint32_t word22;
    } cases[] = {
        {"HAL", IID_IDirect3DHALDevice, 1},
        {"TnL HAL", IID_IDirect3DTnLHalDevice, 2},
        {"RGB", IID_IDirect3DRGBDevice, 3},
        {"other", other, kUntouched},
    };
    // One attachment serves all cases here, unlike in the name test, because GetDevCaps asks the
    // device each time and sees a GUID changed later.
    ASSERT_EQ(Attach(), 0);
    dx->device->caps = DistinctCaps();
    // Taken with the TnL HAL GUID of DistinctCaps. The loop compares the other words with it and
    // skips word 22, which is expected to differ.
    uint32_t reference[26];
    ASSERT_EQ(GetDevCaps(reference), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        dx->device->caps.deviceGUID = c.guid;
        uint32_t record[26];
        std::fill(std::begin(record), std::end(record), kUntouched);
        // An unknown GUID is not an error: the call still succeeds, and the caller can tell only
        // by setting word 22 beforehand.
        EXPECT_EQ(GetDevCaps(record), 0);
        EXPECT_EQ(record[22], c.word22);
        // The GUID changes word 22 only; the other 25 are written all the same.
        for (int word = 0; word < vx::devcaps::kWords; ++word) {
            if (word == vx::devcaps::kDeviceKind) continue;
            EXPECT_EQ(record[word], reference[word]) << "word " << word;
        }
    }
}

// The two blocks get different values, so a query that copied the wrong one fails: word 3 is
// 0x30000003 for triangles and 0x40000003 for lines.
TEST_F(CapsQueries, PrimitiveRecordsAreVerbatimCopies) {
    ASSERT_EQ(Attach(), 0);
    D3DDEVICEDESC7 d = NoCaps();
    // Starts at 1 to keep word 0, the structure's size, as the preparation set it: 14 words of 4
    // bytes make 56.
    for (int i = 1; i < vx::kPrimCapsWords; ++i) {
        reinterpret_cast<uint32_t*>(&d.dpcTriCaps)[i] = 0x30000000u + i;
        reinterpret_cast<uint32_t*>(&d.dpcLineCaps)[i] = 0x40000000u + i;
    }
    dx->device->caps = d;
    const struct {
        const char* query;
        RecordQuery run;
        uint32_t base;
    } cases[] = {{"GetTriCaps", &GetTriCaps, 0x30000000u}, {"GetLineCaps", &GetLineCaps, 0x40000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Fourteen words and one more that must stay untouched.
        uint32_t record[15];
        std::fill(std::begin(record), std::end(record), kUntouched);
        EXPECT_EQ(c.run(record), 0);
        EXPECT_EQ(record[0], 56u);
        for (int i = 1; i < vx::kPrimCapsWords; ++i) EXPECT_EQ(record[i], c.base + i) << "word " << i;
        EXPECT_EQ(record[14], kUntouched);
    }
}

// A caller may rely on its old record after a failure, so nothing may be copied before the result
// is known.
TEST_F(CapsQueries, RecordsAreNotWrittenWhenGetCapsFails) {
    ASSERT_EQ(Attach(), 0);
    const RecordQuery queries[] = {&GetDevCaps, &GetTriCaps, &GetLineCaps};
    for (auto query : queries) {
        uint32_t record[26];
        std::fill(std::begin(record), std::end(record), kUntouched);
        // Set again for each query, since an injected failure is used up by the call it hits.
        dx->device->Fail("GetCaps", DDERR_INVALIDPARAMS);
        // The device's own code must come through unchanged, not be replaced by a general one.
        EXPECT_EQ(query(record), DDERR_INVALIDPARAMS);
        EXPECT_TRUE(std::all_of(std::begin(record), std::end(record), [](uint32_t w) { return w == kUntouched; }));
    }
}

// There is no Attach here, so the library holds no device. The record queries report that as an
// error code and the stencil queries as -1.
TEST_F(CapsQueries, QueriesThatNeedTheDeviceFailWithoutOne) {
    uint32_t record[26];
    std::fill(std::begin(record), std::end(record), kUntouched);
    EXPECT_EQ(GetDevCaps(record), vx::kNoDevice);
    EXPECT_EQ(GetTriCaps(record), vx::kNoDevice);
    EXPECT_EQ(GetLineCaps(record), vx::kNoDevice);
    EXPECT_TRUE(std::all_of(std::begin(record), std::end(record), [](uint32_t w) { return w == kUntouched; }));
    EXPECT_EQ(GetStencilBitDepth(), -1);
    EXPECT_EQ(StencilBufferBitDepth(), -1);
    // The refusals must come before any call, so the double has seen nothing.
    EXPECT_TRUE(dx->log.All().empty());
}

// The stencil queries on render targets with various depth buffers. Each
// query must give back every reference it took: the counts of the render
// target and its depth buffer are the same after it as before.
class StencilDepth : public DoubleTest {
protected:
    // Replaces the fixture's double with one built from config and attaches to it. Pointers taken
    // from dx before this call are no longer valid afterwards.
    void Use(const Dx7Double::Config& config) {
        // Comes first so that the library state does not go on naming objects of the double that
        // the next line destroys. It also lets a test call Use repeatedly without detaching in
        // between.
        vx::testing::ResetLibraryState();
        dx = std::make_unique<Dx7Double>(config);
        // A failed ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_EQ(Attach(), 0);
    }
    static Dx7Double::Config WithDepth(const DDPIXELFORMAT& format) {
        Dx7Double::Config config;
        config.depthFormat = format;
        return config;
    }
    static Dx7Double::Config WithoutDepth() {
        Dx7Double::Config config;
        config.depthBuffer = false;
        return config;
    }
    // Runs `query` and checks that it left the reference counts as they were.
    int32_t Balanced(Query query) {
        const uint32_t target = dx->renderTarget->refs();
        // Without a depth buffer the pointer is null, so the count is read only when there is one.
        const uint32_t depth = dx->depthBuffer ? dx->depthBuffer->refs() : 0;
        int32_t result = query();
        // EXPECT rather than ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_EQ(dx->renderTarget->refs(), target) << "render target";
        if (dx->depthBuffer) {
            EXPECT_EQ(dx->depthBuffer->refs(), depth) << "depth buffer";
        }
        return result;
    }
};

// A depth buffer without stencil bits and a missing depth buffer have to stay apart: D16 gives 0,
// no buffer gives -1. D15S1 has 16 bits in all, 15 for depth and 1 for stencil, so 1 is expected
// and not 16.
TEST_F(StencilDepth, GetStencilBitDepthReadsTheAttachedDepthBuffer) {
    const struct {
        const char* depth;
        Dx7Double::Config config;
        int32_t expected;
    } cases[] = {
        {"D24S8", WithDepth(vx::testing::format::D24S8()), 8},
        {"D16", WithDepth(vx::testing::format::D16()), 0},
        {"D15S1", WithDepth(vx::testing::format::Depth(16, 0x7FFF, 1, 0x8000)), 1},
        {"none", WithoutDepth(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        Use(c.config);
        // Drops the calls made while attaching, so that the count below covers the query alone.
        dx->log.Clear();
        EXPECT_EQ(Balanced(&GetStencilBitDepth), c.expected);
        EXPECT_EQ(dx->log.Count("GetRenderTarget"), 1);
    }
}

// The steps fail in the order the query takes them. Each later one leaves more references to give
// back: none at first, then the render target's, then the depth buffer's as well.
TEST_F(StencilDepth, GetStencilBitDepthGivesMinusOneWhenAStepFails) {
    Use(WithDepth(vx::testing::format::D24S8()));
    // Built after Use, because it stores pointers to objects of the new double.
    const struct {
        const char* step;
        vx::testing::ObjectBase* object;
        const char* method;
    } cases[] = {
        {"no render target", dx->device, "GetRenderTarget"},
        {"no depth buffer", dx->renderTarget, "GetAttachedSurface"},
        {"unreadable description", dx->depthBuffer, "GetSurfaceDesc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        c.object->Fail(c.method, DDERR_NOTFOUND);
        EXPECT_EQ(Balanced(&GetStencilBitDepth), -1);
    }
    {
        // Success without a depth buffer is none either: nothing to read.
        vx::testing::SlotReplaced noDepth(dx->renderTarget->table().GetAttachedSurface,
                                          &vx::testing::NoAttachedSurfaceButSuccess);
        // The injected failures above return an error code; this case passes the code test and
        // leaves the pointer null, so only the separate null test can stop the query from using
        // it.
        EXPECT_EQ(Balanced(&GetStencilBitDepth), -1) << "success without a depth buffer";
    }
    // Also shows that the replaced method was restored at the end of the block, since the real
    // depth buffer is found again.
    EXPECT_EQ(GetStencilBitDepth(), 8) << "every failure was used up";
}

// Inspects the arguments in hooks, because a wrong size or a stray capability bit might not change
// the result.
TEST_F(StencilDepth, GetStencilBitDepthAsksForTheDepthBufferWithAPreparedDescription) {
    Use(WithDepth(vx::testing::format::D24S8()));
    dx->renderTarget->OnCall("GetAttachedSurface", [](const vx::testing::Call& call) {
        const auto* caps = reinterpret_cast<const DDSCAPS2*>(call.args[0]);
        EXPECT_EQ(caps->dwCaps, DDSCAPS_ZBUFFER);
        // Joining the three words with OR checks them at once: the result is zero only if each of
        // them is.
        EXPECT_EQ(caps->dwCaps2 | caps->dwCaps3 | caps->dwCaps4, 0u);
    });
    dx->depthBuffer->OnCall("GetSurfaceDesc", [](const vx::testing::Call& call) {
        const auto* desc = reinterpret_cast<const DDSURFACEDESC2*>(call.args[0]);
        EXPECT_EQ(desc->dwSize, sizeof(DDSURFACEDESC2));
        EXPECT_EQ(desc->ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
    });
    // Reaching 8 means that both calls went through, so the checks inside the hooks did run.
    EXPECT_EQ(GetStencilBitDepth(), 8);
}

// For X8R8G8B8 the shared word holds the red mask 0x00FF0000; returned as a depth it would read
// 16711680. The flag is missing, so the answer is 0.
TEST_F(StencilDepth, StencilBufferBitDepthReadsTheRenderTargetsOwnFormat) {
    // A render target whose own format carries stencil bits is unusual, but
    // shows that the flag, not the word shared with the red mask, decides.
    DDPIXELFORMAT stencilTarget = vx::testing::format::D24S8();
    const struct {
        const char* target;
        DDPIXELFORMAT format;
        int32_t expected;
    } cases[] = {
        {"X8R8G8B8 (red mask in the stencil word)", vx::testing::format::X8R8G8B8(), 0},
        {"R5G6B5", vx::testing::format::R5G6B5(), 0},
        {"a stencil format", stencilTarget, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Dx7Double::Config config;
        config.renderTargetFormat = c.format;
        Use(config);
        EXPECT_EQ(Balanced(&StencilBufferBitDepth), c.expected);
    }
}

// The first failure leaves no reference to give back, while the second comes after the render
// target was obtained and must still release it.
TEST_F(StencilDepth, StencilBufferBitDepthGivesMinusOneWhenAStepFails) {
    Use(Dx7Double::Config{});
    dx->device->Fail("GetRenderTarget", DDERR_NOTFOUND);
    EXPECT_EQ(Balanced(&StencilBufferBitDepth), -1);
    dx->renderTarget->Fail("GetSurfaceDesc", DDERR_INVALIDPARAMS);
    EXPECT_EQ(Balanced(&StencilBufferBitDepth), -1);
    // Both failures are spent, so the colour target now answers 0. This keeps "no stencil bits"
    // distinct from the -1 of a failed step.
    EXPECT_EQ(Balanced(&StencilBufferBitDepth), 0);
}

}  // namespace
