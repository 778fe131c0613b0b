// Surface inspection through vornex.dll under Wine, on real surfaces in host
// records: masks and colour keys of 16-bit, 32-bit alpha and DXT textures, a
// real mip chain level by level, a scaled copy read back pixel by pixel, and
// the enumeration records of a real DirectDraw object.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "attached_host.h"

namespace {

using vx_wine::AttachedHost;

// All bits set, which is also -1 read as unsigned. The tests expect it as the mask of a channel
// the format does not have, and as the address word of an enumeration record that gives no
// address.
constexpr uint32_t kNoPixels = 0xFFFFFFFF;

// DDPF_ALPHAPIXELS follows from a non-zero alpha mask, so A8R8G8B8 and X8R8G8B8 built here differ
// in both flag and mask.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// Carries no bit count and no masks, since the four-character code alone names a compressed
// format.
DDPIXELFORMAT Dxt1() {
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_FOURCC;
    f.dwFourCC = MAKEFOURCC('D', 'X', 'T', '1');
    return f;
}

// Both size fields are filled in because DirectDraw checks a structure's dwSize before using it;
// everything else starts at zero.
DDSURFACEDESC2 Desc() {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    return desc;
}

// Compares what the exports report with what DirectDraw says about the same surface, so an
// expected value does not come from the library under test.
class Inspection : public AttachedHost {
protected:
    void TearDown() override {
        // Left to the fixture's destructor, this would happen only after AttachedHost::TearDown()
        // had run.
        textures.clear();  // the frame records release their surfaces
        AttachedHost::TearDown();
    }

    // A video-memory texture of `levels` mip levels in a host texture's
    // frame 0; the texture's record owns the reference.
    hostsim::HostTexture& MakeTexture(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD levels = 1) {
        DDSURFACEDESC2 desc = Desc();
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (levels > 1 ? DDSD_MIPMAPCOUNT : 0);
        desc.ddsCaps.dwCaps =
            DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        desc.dwWidth = width;
        desc.dwHeight = height;
        // A single level is passed as 0 without DDSD_MIPMAPCOUNT; the mip chain test relies on
        // such a texture reporting a count of 0.
        desc.dwMipMapCount = levels > 1 ? levels : 0;
        // Replaces the whole nested structure, including the dwSize set by Desc(), so `format`
        // must bring its own, as Rgb() and Dxt1() do.
        desc.ddpfPixelFormat = format;
        IDirectDrawSurface7* surface = nullptr;
        hostsim::Check(host->directDraw->CreateSurface(&desc, &surface, nullptr), "CreateSurface(texture)");
        // Held by pointer so that the returned reference stays valid when a later call makes the
        // vector grow.
        textures.push_back(std::make_unique<hostsim::HostTexture>());
        textures.back()->frames.AddFrame(surface);
        return *textures.back();
    }

    // The description DirectDraw itself gives.
    static DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface) {
        DDSURFACEDESC2 desc = Desc();
        hostsim::Check(surface->GetSurfaceDesc(&desc), "GetSurfaceDesc");
        return desc;
    }

    // The levels of a chain from its top, by the device's own walk (each
    // reference given back: the chain keeps them).
    static std::vector<IDirectDrawSurface7*> Levels(IDirectDrawSurface7* top) {
        // The result holds borrowed pointers, good only while the texture still owns the top
        // surface.
        std::vector<IDirectDrawSurface7*> levels{top};
        for (;;) {
            DDSCAPS2 caps = {DDSCAPS_MIPMAP, 0, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            // The last level has no further mip surface attached, so the failing call is the
            // normal end of the walk.
            if (FAILED(levels.back()->GetAttachedSurface(&caps, &next))) return levels;
            next->Release();
            levels.push_back(next);
        }
    }

    std::vector<std::unique_ptr<hostsim::HostTexture>> textures;
};

// Each format is created for real, then the four mask exports are asked about it through the
// texture handle.
TEST_F(Inspection, MasksOfRealTextures) {
    struct Case {
        const char* what;
        DDPIXELFORMAT format;
        // The expected alpha is not the plain mask: a mask of 0x8000 is reported as 0x8007 and
        // 0xFF000000 as 0xFF000007, with the low three bits set as well. A format without alpha
        // gives kNoPixels.
        uint32_t red, green, blue, alpha;
    };
    const Case cases[] = {
        {"R5G6B5", Rgb(16, 0xF800, 0x07E0, 0x001F, 0), 0xF800, 0x07E0, 0x001F, kNoPixels},
        {"A1R5G5B5", Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000), 0x7C00, 0x03E0, 0x001F, 0x8007},
        {"A8R8G8B8", Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 0xFF0000, 0xFF00, 0xFF, 0xFF000007},
        {"X8R8G8B8", Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0), 0xFF0000, 0xFF00, 0xFF, kNoPixels},
        {"DXT1", Dxt1(), kNoPixels, kNoPixels, kNoPixels, kNoPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::HostTexture& texture = MakeTexture(16, 16, c.format);
        const DDPIXELFORMAT real = DescOf(texture.frames.surface(0)).ddpfPixelFormat;
        // Makes sure DirectDraw kept the requested kind of format; otherwise the masks below would
        // be compared for the wrong one.
        ASSERT_EQ(real.dwFlags & (DDPF_RGB | DDPF_ALPHAPIXELS | DDPF_FOURCC), c.format.dwFlags);
        EXPECT_EQ(uint32_t(Bind(HOST_EXPORT(RedBitMask))(texture.handle())), c.red);
        EXPECT_EQ(uint32_t(Bind(HOST_EXPORT(GrnBitMask))(texture.handle())), c.green);
        EXPECT_EQ(uint32_t(Bind(HOST_EXPORT(BluBitMask))(texture.handle())), c.blue);
        EXPECT_EQ(uint32_t(Bind(HOST_EXPORT(AlphaBitMask))(texture.handle())), c.alpha);
    }
}

TEST_F(Inspection, ColourKeysOfRealTextures) {
    for (const DDPIXELFORMAT& format : {Rgb(16, 0xF800, 0x07E0, 0x001F, 0), Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0)}) {
        SCOPED_TRACE(format.dwRGBBitCount);
        hostsim::HostTexture& texture = MakeTexture(8, 8, format);
        IDirectDrawSurface7* surface = texture.frames.surface(0);
        // The fill differs from the key set below, so the later comparisons cannot pass on values
        // that were never written.
        DDCOLORKEY key = {0xA5A5A5A5, 0xA5A5A5A5};
        EXPECT_LT(Bind(HOST_EXPORT(GetSrcColorKey))(texture.handle(), reinterpret_cast<uint32_t*>(&key)), 0)
            << "no key yet";

        // The key is expected as 0x00RRGGBB for both depths: 255, 0, 255 gives 0x00FF00FF even on
        // the 16-bit surface, where the packed pixel would be 0xF81F.
        EXPECT_EQ(Bind(HOST_EXPORT(SetSrcColorKey))(texture.handle(), 255, 0, 255), DD_OK);
        DDCOLORKEY real = {};
        // Asks DirectDraw directly, so that a setter and getter sharing the same mistake cannot
        // confirm each other.
        ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &real), DD_OK);
        EXPECT_EQ(real.dwColorSpaceLowValue, 0x00FF00FFu);
        EXPECT_EQ(real.dwColorSpaceHighValue, 0x00FF00FFu);
        EXPECT_EQ(Bind(HOST_EXPORT(GetSrcColorKey))(texture.handle(), reinterpret_cast<uint32_t*>(&key)), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, 0x00FF00FFu);
        EXPECT_EQ(key.dwColorSpaceHighValue, 0x00FF00FFu);

        // Three different bytes show the channel order, which 255, 0, 255 would hide if red and
        // blue were swapped.
        EXPECT_EQ(Bind(HOST_EXPORT(SetDestColorKey))(texture.handle(), 0x12, 0x34, 0x56), DD_OK);
        ASSERT_EQ(surface->GetColorKey(DDCKEY_DESTBLT, &real), DD_OK);
        EXPECT_EQ(real.dwColorSpaceLowValue, 0x00123456u);
    }
}

TEST_F(Inspection, ARealMipChainLevelByLevel) {
    // Four levels of 64 x 32, 32 x 16, 16 x 8 and 8 x 4; the unequal sides tell width from height.
    hostsim::HostTexture& texture = MakeTexture(64, 32, Rgb(16, 0xF800, 0x07E0, 0x001F, 0), 4);
    IDirectDrawSurface7* top = texture.frames.surface(0);
    const std::vector<IDirectDrawSurface7*> levels = Levels(top);
    ASSERT_EQ(levels.size(), 4u);
    std::vector<ULONG> refs;
    // Taken after Levels() has given its references back, and compared again below to show that
    // the exports keep none.
    for (IDirectDrawSurface7* level : levels) refs.push_back(hostsim::RefCount(level));

    EXPECT_EQ(Bind(HOST_EXPORT(CountMipMaps))(texture.handle()), 4);
    const auto caps = Bind(HOST_EXPORT(GetSurfaceCaps));
    const auto address = Bind(HOST_EXPORT(GetMipMapAddress));
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        const DDSURFACEDESC2 real = DescOf(levels[level]);
        // Five words are filled in; the sixth is a guard that must keep its pattern.
        uint32_t block[6] = {0, 0, 0, 0, 0, 0xA5A5A5A5};
        EXPECT_EQ(caps(texture.handle(), level, block), 0);
        EXPECT_EQ(block[0], real.ddsCaps.dwCaps);
        EXPECT_EQ(block[1], real.ddsCaps.dwCaps2);
        EXPECT_EQ(block[2], real.dwFlags);
        // Each level halves both sides: level 3 is 64 >> 3 = 8 wide and 32 >> 3 = 4 high.
        EXPECT_EQ(block[3], 64u >> level);
        EXPECT_EQ(block[4], 32u >> level);
        EXPECT_EQ(block[5], 0xA5A5A5A5u);
        EXPECT_EQ(block[1] & DDSCAPS2_MIPMAPSUBLEVEL, level > 0 ? DWORD(DDSCAPS2_MIPMAPSUBLEVEL) : 0u);
        EXPECT_EQ(address(texture.handle(), level), levels[level]);
    }
    // Recognisable values, so that the failing call can be seen to leave the first word alone.
    uint32_t block[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(caps(texture.handle(), 4, block), -1) << "past the last level";
    EXPECT_EQ(block[0], 1u);
    EXPECT_EQ(address(texture.handle(), 4), nullptr);
    EXPECT_EQ(address(texture.handle(), 100), nullptr);
    // A negative level is accepted and describes the top surface, hence the width of 64.
    EXPECT_EQ(caps(texture.handle(), -2, block), 0);
    EXPECT_EQ(block[3], 64u);
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(hostsim::RefCount(levels[i]), refs[i]) << "level " << i;

    // A texture made without mip levels reports none: any level is its top
    // surface, but it has no level 1 to describe.
    hostsim::HostTexture& plain = MakeTexture(16, 16, Rgb(16, 0xF800, 0x07E0, 0x001F, 0));
    ASSERT_EQ(DescOf(plain.frames.surface(0)).dwMipMapCount, 0u);
    EXPECT_EQ(Bind(HOST_EXPORT(CountMipMaps))(plain.handle()), 0);
    EXPECT_EQ(address(plain.handle(), 3), plain.frames.surface(0));
    EXPECT_EQ(caps(plain.handle(), 1, block), -1);

    // A description that names one level without DDSD_MIPMAPCOUNT: Wine
    // keeps the count, so level 1 is past the end of a one-level chain.
    DDSURFACEDESC2 one = Desc();
    one.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    one.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
    one.dwWidth = one.dwHeight = 16;
    // MakeTexture() would store 0 for a single level, so this description is built by hand.
    one.dwMipMapCount = 1;
    one.ddpfPixelFormat = Rgb(16, 0xF800, 0x07E0, 0x001F, 0);
    IDirectDrawSurface7* oneLevel = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&one, &oneLevel, nullptr), DD_OK);
    textures.push_back(std::make_unique<hostsim::HostTexture>());
    textures.back()->frames.AddFrame(oneLevel);
    const uint32_t oneHandle = textures.back()->handle();
    ASSERT_EQ(DescOf(oneLevel).dwMipMapCount, 1u);
    EXPECT_EQ(Bind(HOST_EXPORT(CountMipMaps))(oneHandle), 1);
    // Unlike the texture with a count of 0, where level 3 gave the top surface, a count of 1 makes
    // level 1 out of range.
    EXPECT_EQ(address(oneHandle, 1), nullptr);
    EXPECT_EQ(address(oneHandle, 0), oneLevel);
}

TEST_F(Inspection, ScaledCopyOfARealSurface) {
    // A 4 x 4 source of four 2 x 2 colour blocks onto a 16 x 16 destination:
    // scaled, each colour fills a quarter. Wine filters the stretch, so the
    // pixels read are those whose neighbours in the source share their colour.
    IDirectDrawSurface7* source = host->CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 4, 4, 0);
    IDirectDrawSurface7* destination = host->CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 16, 16, 0);
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    DDSURFACEDESC2 desc = Desc();
    ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const DWORD bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    for (DWORD y = 0; y < 4; ++y)
        for (DWORD x = 0; x < 4; ++x) {
            // Halving the coordinates picks the block: x = 3, y = 2 gives 1 * 2 + 1 = 3, the last
            // colour.
            const uint32_t c = colours[(y / 2) * 2 + x / 2];
            const DWORD pixel = host->Color(c >> 16, c >> 8 & 0xFF, c & 0xFF);
            // Rows are stepped by lPitch, which may exceed 4 * bytes. Copying the low `bytes`
            // bytes of the little-endian pixel suits 16-bit and 32-bit surfaces alike.
            std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, &pixel, bytes);
        }
    // The source must be unlocked before the copy, as DirectDraw refuses to blit a locked surface.
    source->Unlock(nullptr);

    EXPECT_EQ(Bind(HOST_EXPORT(GetMipmap))(destination, source), DD_OK);
    for (int i = 0; i < 4; ++i)
        for (DWORD y : {3u, 4u})
            for (DWORD x : {3u, 4u}) {
                // Moves the offsets into quarter i: for i = 3, x = 4, y = 3 the pixel read is 12,
                // 11.
                const DWORD px = (i % 2) * 8 + x, py = (i / 2) * 8 + y;
                EXPECT_EQ(host->ReadPixel(destination, px, py), colours[i]) << px << ", " << py;
            }
    EXPECT_EQ(Bind(HOST_EXPORT(GetTexInfo))(destination), 16);
    // The result is the surface's width, here checked against the size the host was set up with.
    EXPECT_EQ(Bind(HOST_EXPORT(GetTexInfo))(host->renderTarget), int32_t(host->options.width));
    EXPECT_EQ(Bind(HOST_EXPORT(GetMipmap))(nullptr, source), int32_t(DDERR_INVALIDOBJECT));
    EXPECT_EQ(Bind(HOST_EXPORT(GetTexInfo))(nullptr), -1);
    // These two surfaces are in no texture record, so the test gives them back itself.
    destination->Release();
    source->Release();
}

// What DirectDraw itself lists, each reference given back.
HRESULT WINAPI CollectSurface(IDirectDrawSurface7* surface, DDSURFACEDESC2*, void* context) {
    static_cast<std::vector<IDirectDrawSurface7*>*>(context)->push_back(surface);
    surface->Release();
    // Keeps the enumeration going; DDENUMRET_CANCEL would stop it at this surface.
    return DDENUMRET_OK;
}

TEST_F(Inspection, EnumerationRecordsOfARealDirectDrawObject) {
    // Three levels, so that the listing also contains two sublevels to recognise further down.
    hostsim::HostTexture& chain = MakeTexture(32, 32, Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 3);
    const std::vector<IDirectDrawSurface7*> levels = Levels(chain.frames.surface(0));
    std::vector<IDirectDrawSurface7*> listed;
    ASSERT_EQ(host->directDraw->EnumSurfaces(DDENUMSURFACES_ALL | DDENUMSURFACES_DOESEXIST, nullptr, &listed,
                                             &CollectSurface),
              DD_OK);
    const ULONG depthRefs = hostsim::RefCount(host->depthBuffer);
    const ULONG targetRefs = hostsim::RefCount(host->renderTarget);

    const auto enumerate = Bind(HOST_EXPORT(EnumDD7Surfaces));
    // Room for 64 records of nine words. The guard word read after the call lies at 9 * count, so
    // there must be fewer than 64 surfaces.
    std::vector<uint32_t> block(9 * 64, 0xA5A5A5A5);
    const int32_t count = enumerate(block.data());
    // Stops the test on a mismatch, because the loop below indexes `listed` by record number.
    ASSERT_EQ(count, int32_t(listed.size()));
    EXPECT_EQ(block[9 * count], 0xA5A5A5A5u) << "nothing past the last record";

    // Where the depth buffer's memory is, by the device's own lock.
    DDSURFACEDESC2 lock = Desc();
    ASSERT_EQ(host->depthBuffer->Lock(nullptr, &lock, 0, nullptr), DD_OK);
    // The cast needs 32-bit pointers, as do the records, which hold surfaces and addresses in
    // single words. After the unlock the address serves only as a number to compare.
    const uint32_t depthPixels = reinterpret_cast<uint32_t>(lock.lpSurface);
    host->depthBuffer->Unlock(nullptr);

    int depthRecords = 0, subLevels = 0;
    for (int i = 0; i < count; ++i) {
        // Record 2, for example, starts at word 18 and has its address in word 25.
        const uint32_t* r = &block[9 * i];
        auto* surface = reinterpret_cast<IDirectDrawSurface7*>(r[0]);
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(surface, listed[i]) << "DirectDraw's order";
        const DDSURFACEDESC2 real = DescOf(surface);
        EXPECT_EQ(r[1], real.ddsCaps.dwCaps);
        EXPECT_EQ(r[2], real.ddsCaps.dwCaps2);
        EXPECT_EQ(r[3], real.dwWidth);
        EXPECT_EQ(r[4], real.dwHeight);
        EXPECT_EQ(r[5], real.ddpfPixelFormat.dwRGBBitCount);
        EXPECT_EQ(r[6], uint32_t(real.lPitch));
        EXPECT_EQ(r[8], real.dwFlags);
        if (surface == host->depthBuffer) {
            ++depthRecords;
            EXPECT_EQ(r[7], depthPixels) << "the address its lock gives";
        } else {
            EXPECT_EQ(r[7], kNoPixels);
        }
        if (surface == levels[1] || surface == levels[2]) {
            ++subLevels;
            EXPECT_TRUE(r[2] & DDSCAPS2_MIPMAPSUBLEVEL);
        }
    }
    // Without these counts the loop would also pass if the depth buffer or the sublevels never
    // turned up.
    EXPECT_EQ(depthRecords, 1);
    EXPECT_EQ(subLevels, 2);
    EXPECT_EQ(hostsim::RefCount(host->depthBuffer), depthRefs);
    EXPECT_EQ(hostsim::RefCount(host->renderTarget), targetRefs);

    // The depth buffer is reported once: a second call gives no address.
    std::vector<uint32_t> again(9 * 64, 0xA5A5A5A5);
    ASSERT_EQ(enumerate(again.data()), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(again[9 * i + 7], kNoPixels) << "record " << i;
    // The surfaces and their order stay the same; only the address word may change between the
    // calls.
    for (int i = 0; i < count; ++i) EXPECT_EQ(again[9 * i], block[9 * i]);
}

// Uses no fixture: the library is loaded but never attached, and the exports must still answer
// without a DirectDraw object.
TEST(InspectionDetached, EnumerationWritesNothingBeforeAttachment) {
    hostsim::Library library(hostsim::Library::BesideProgram("vornex.dll"));
    uint32_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(library.Bind(HOST_EXPORT(EnumDD7Surfaces))(block), 0);
    EXPECT_EQ(block[0], 1u);
    // A valid handle whose one frame has no surface, as opposed to the null handle tried last;
    // both give -1.
    hostsim::HostTexture empty;
    empty.frames.AddEmptyFrame();
    EXPECT_EQ(library.Bind(HOST_EXPORT(CountMipMaps))(empty.handle()), -1);
    EXPECT_EQ(library.Bind(HOST_EXPORT(RedBitMask))(0), -1);
}

}  // namespace
