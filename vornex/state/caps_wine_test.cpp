// The capability queries against Wine's real device: every answer is compared
// with what the device's own GetCaps reports (read here through the platform's
// d3d.h, as the host runtime would), and the stencil queries with real depth
// buffers attached to real render targets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attached_host.h"

namespace {

using vx_wine::AttachedHost;
using vx_wine::Bits;

// Checks the library's capability exports against a real device. SetUp reads the device's own caps
// into the fixture, and the tests call the exports through Bind and compare their answers with
// that copy, either as 0 or 1 flags or word by word. The stencil tests depend on the device's
// current render target instead, so they switch targets or swap a surface method before asking.
// Surfaces made on the way are kept in a list, and TearDown puts the host's target back before
// releasing them.
class CapsQueries : public AttachedHost {
protected:
    void SetUp() override {
        AttachedHost::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // test the code below would run on with a host or device that may not exist.
        if (HasFatalFailure()) return;
        // Zeroed first, so a field that GetCaps leaves alone reads as 0 and not as stack contents.
        std::memset(&caps, 0, sizeof caps);
        caps.dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
        caps.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
        ASSERT_EQ(host->device->GetCaps(&caps), D3D_OK);
    }

    // A render target like the host's, 64 by 64, optionally with a depth
    // buffer of `depthFormat` attached; the fixture releases both.
    IDirectDrawSurface7* MakeTarget(const DDPIXELFORMAT* depthFormat) {
        IDirectDrawSurface7* target = host->CreateSurface(
            DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 64, 64, 0);
        // The target goes in before its depth buffer. TearDown relies on this order, and so does
        // the stencil test, which takes owned.back() for the depth buffer.
        owned.push_back(target);
        if (depthFormat) {
            DDSURFACEDESC2 desc = {};
            desc.dwSize = sizeof desc;
            // DirectDraw reads only the fields flagged here; without DDSD_PIXELFORMAT the
            // requested depth format would not count.
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
            desc.dwWidth = 64;
            desc.dwHeight = 64;
            desc.ddpfPixelFormat = *depthFormat;
            IDirectDrawSurface7* depth = nullptr;
            hostsim::Check(host->directDraw->CreateSurface(&desc, &depth, nullptr), "CreateSurface(depth)");
            owned.push_back(depth);
            hostsim::Check(target->AddAttachedSurface(depth), "AddAttachedSurface(depth)");
        }
        return target;
    }

    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, hence the null tests. The
        // target is switched back first so that the device's current target is not one of the
        // surfaces released next.
        if (host && host->device) host->device->SetRenderTarget(host->renderTarget, 0);
        // Newest first: a depth buffer loses the fixture's reference while its target still holds
        // the attachment, and goes for good with the target.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->Release();
        owned.clear();
        AttachedHost::TearDown();
    }

    D3DDEVICEDESC7 caps;
    std::vector<IDirectDrawSurface7*> owned;
};

TEST_F(CapsQueries, FlagQueriesAgreeWithTheDevicesCaps) {
    const DWORD tri = caps.dpcTriCaps.dwRasterCaps;
    const struct {
        // One type, taken from the first export, serves all the rows, so a new row fits only if
        // its export has a matching signature.
        HOST_EXPORT_TYPE(SupportsBumpMapping) query;
        // Single features need their bit set, and antialiasing needs either of its two. The "all"
        // queries need the whole low byte: 0xFF gives true, 0x7F false, and bits above the byte
        // are masked off.
        bool expected;
    } cases[] = {
        {HOST_EXPORT(SupportsBumpMapping), (caps.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0},
        {HOST_EXPORT(SupportsLumiBumpMapping), (caps.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE) != 0},
        {HOST_EXPORT(SupportsAllStencilOPs), (caps.dwStencilCaps & 0xFF) == 0xFF},
        {HOST_EXPORT(SupportsRangeFog), (tri & D3DPRASTERCAPS_FOGRANGE) != 0},
        {HOST_EXPORT(SupportsMipMapLODBias), (tri & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0},
        {HOST_EXPORT(SupportsCullCCW), (caps.dpcTriCaps.dwMiscCaps & D3DPMISCCAPS_CULLCCW) != 0},
        {HOST_EXPORT(SupportsAntiAliasing),
         (tri & (D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT | D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT)) != 0},
        {HOST_EXPORT(SupportsAllZCmpCaps), (caps.dpcTriCaps.dwZCmpCaps & 0xFF) == 0xFF},
        {HOST_EXPORT(SupportsAnisotropy), (tri & D3DPRASTERCAPS_ANISOTROPY) != 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.query);
        // The answer must be exactly 1 or 0; returning the raw capability bit would fail here.
        EXPECT_EQ(Bind(row.query)(), row.expected ? 1 : 0);
    }
}

TEST_F(CapsQueries, DeviceCapabilityRecordHoldsTheDevicesFieldsWordByWord) {
    // One word more than the record holds, so that a write past its end shows in the last word.
    uint32_t record[27];
    std::fill(std::begin(record), std::end(record), 0xA5A5A5A5u);
    EXPECT_EQ(Bind(HOST_EXPORT(GetDevCaps))(record), D3D_OK);

    // The position in this list is the record's layout: reordering or inserting an entry shifts
    // every later word. The 16-bit wMax fields widen to a full word each, and the float fields go
    // through Bits.
    const uint32_t expected[26] = {
        caps.dwDevCaps,
        caps.dwDeviceRenderBitDepth,
        caps.dwDeviceZBufferBitDepth,
        caps.dwMinTextureWidth,
        caps.dwMinTextureHeight,
        caps.dwMaxTextureWidth,
        caps.dwMaxTextureHeight,
        caps.dwMaxTextureRepeat,
        caps.dwMaxTextureAspectRatio,
        caps.dwMaxAnisotropy,
        Bits(caps.dvGuardBandLeft),
        Bits(caps.dvGuardBandTop),
        Bits(caps.dvGuardBandRight),
        Bits(caps.dvGuardBandBottom),
        Bits(caps.dvExtentsAdjust),
        caps.dwStencilCaps,
        caps.dwFVFCaps,
        caps.dwTextureOpCaps,
        caps.wMaxTextureBlendStages,
        caps.wMaxSimultaneousTextures,
        caps.dwMaxActiveLights,
        Bits(caps.dvMaxVertexW),
        2,  // Wine's devices report the TnL HAL GUID
        caps.wMaxUserClipPlanes,
        caps.wMaxVertexBlendMatrices,
        caps.dwVertexProcessingCaps,
    };
    // Word 22 is the literal 2, which holds only for this GUID, so another device stops the test
    // before the comparison.
    ASSERT_TRUE(IsEqualGUID(caps.deviceGUID, IID_IDirect3DTnLHalDevice));
    for (int word = 0; word < 26; ++word) EXPECT_EQ(record[word], expected[word]) << "word " << word;
    EXPECT_EQ(record[26], 0xA5A5A5A5u) << "nothing past the 26 words";
    EXPECT_EQ(record[18], 8u) << "eight blend stages on this device";
}

TEST_F(CapsQueries, PrimitiveCapabilityRecordsAreTheDevicesVerbatim) {
    const struct {
        HOST_EXPORT_TYPE(GetTriCaps) query;
        const D3DPRIMCAPS* expected;
    } cases[] = {
        {HOST_EXPORT(GetTriCaps), &caps.dpcTriCaps},
        {HOST_EXPORT(GetLineCaps), &caps.dpcLineCaps},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.query);
        // D3DPRIMCAPS is 14 words, 14 x 4 = 56 bytes, and the fifteenth is the guard. Word 0 is
        // the structure's own dwSize, hence the 56 expected below.
        uint32_t record[15];
        std::fill(std::begin(record), std::end(record), 0xA5A5A5A5u);
        EXPECT_EQ(Bind(row.query)(record), D3D_OK);
        EXPECT_EQ(record[0], 56u);
        EXPECT_EQ(std::memcmp(record, row.expected, sizeof(D3DPRIMCAPS)), 0);
        EXPECT_EQ(record[14], 0xA5A5A5A5u);
    }
}

TEST_F(CapsQueries, DeviceGuidIsNamedByItsHeaderName) {
    const char* name = Bind(HOST_EXPORT(GetDeviceGUID))();
    ASSERT_NE(name, nullptr);
    // Holds for a device whose deviceGUID is the TnL HAL one, which the record test asserts.
    EXPECT_STREQ(name, "IID_IDirect3DTnLHalDevice");
    EXPECT_TRUE(library->Contains(name)) << "the name lives in the library's static storage";
}

// DDPIXELFORMAT keeps the depth and stencil fields in unions with the colour ones, so `flags`
// decides how they are read. `bits` is the total, stencil included.
DDPIXELFORMAT DepthFormat(DWORD flags, DWORD bits, DWORD stencilBits, DWORD zMask, DWORD stencilMask) {
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    format.dwFlags = flags;
    format.dwZBufferBitDepth = bits;
    format.dwStencilBitDepth = stencilBits;
    format.dwZBitMask = zMask;
    format.dwStencilBitMask = stencilMask;
    return format;
}

TEST_F(CapsQueries, StencilDepthComesFromTheCurrentRenderTargetsDepthBuffer) {
    auto stencilBits = Bind(HOST_EXPORT(GetStencilBitDepth));
    // 32 bits in all: the low 24 for depth and the top 8 for stencil, with masks that do not
    // overlap.
    const DDPIXELFORMAT d24s8 = DepthFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32, 8, 0x00FFFFFF, 0xFF000000);

    const struct {
        const char* target;
        const DDPIXELFORMAT* depth;  // null: no depth buffer
        int32_t expected;
    } cases[] = {
        {"D24S8 depth buffer", &d24s8, 8},
        {"no depth buffer", nullptr, -1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.target);
        IDirectDrawSurface7* target = MakeTarget(row.depth);
        ASSERT_EQ(host->device->SetRenderTarget(target, 0), D3D_OK);
        // Counted after SetRenderTarget, so that a reference the device takes on its new target is
        // not mistaken for one leaked by the query.
        ULONG refs = hostsim::RefCount(target);
        EXPECT_EQ(stencilBits(), row.expected);
        EXPECT_EQ(hostsim::RefCount(target), refs) << "the render target's reference was given back";
        if (row.depth) {
            // Read after the query, so a depth buffer reference it failed to release would make
            // this 3.
            EXPECT_EQ(hostsim::RefCount(owned.back()), 2u) << "ours and the render target's";
        }
    }

    // The host's own target carries a D16 buffer: a depth buffer with no
    // stencil bits.
    ASSERT_EQ(host->device->SetRenderTarget(host->renderTarget, 0), D3D_OK);
    // 0 means a depth buffer without stencil, as distinct from -1 for no depth buffer.
    EXPECT_EQ(stencilBits(), 0);
}

// A GetAttachedSurface that reports success and hands out no depth buffer
// (the surfaces' table is shared, so the render target's slot stands for
// every surface while the query runs): the query has no description to read.
HRESULT __stdcall NoDepthButSuccess(IDirectDrawSurface7*, DDSCAPS2*, IDirectDrawSurface7** out) {
    *out = nullptr;
    // Success with a null surface: a caller that tested only the HRESULT would go on to use the
    // null pointer.
    return DD_OK;
}

TEST_F(CapsQueries, StencilDepthOfADepthBufferReportedButNotHandedOutIsMinusOne) {
    auto stencilBits = Bind(HOST_EXPORT(GetStencilBitDepth));
    const ULONG refs = hostsim::RefCount(host->renderTarget);
    {
        // Slot 12 is GetAttachedSurface: three IUnknown methods, then nine surface methods from
        // AddAttachedSurface to Flip, fill slots 0 to 11. The inner scope limits the replacement
        // to the one query, since the last check needs the real method again.
        hostsim::ReplacedSlot noDepth(hostsim::MethodTable(host->renderTarget) + 12,
                                      reinterpret_cast<void*>(&NoDepthButSuccess));
        EXPECT_EQ(stencilBits(), -1);
    }
    EXPECT_EQ(hostsim::RefCount(host->renderTarget), refs);
    EXPECT_EQ(stencilBits(), 0) << "the D16 buffer once GetAttachedSurface hands it out again";
}

TEST_F(CapsQueries, RenderTargetsOwnFormatHasNoStencilBits) {
    // Unlike GetStencilBitDepth, this export is expected to answer for the target's own pixel
    // format and not for the attached D16 buffer.
    auto stencilBits = Bind(HOST_EXPORT(StencilBufferBitDepth));
    ULONG refs = hostsim::RefCount(host->renderTarget);
    EXPECT_EQ(stencilBits(), 0) << "a colour render target holds no stencil";
    EXPECT_EQ(hostsim::RefCount(host->renderTarget), refs);
}

}  // namespace
