// The DXTC census and ConvertToDXTC against Wine's real device: the census
// against the device's own enumeration, and conversions of 16- and 32-bit
// textures, with and without mip levels, to each compression number, decoded
// again and compared with the source picture within what DXT allows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "attached_host.h"
#include "testing/dxt_decode.h"

namespace {

using vx_wine::AttachedHost;

DWORD DxtFourCC(int n) { return MAKEFOURCC('D', 'X', 'T', '0' + n); }

HRESULT WINAPI Collect(DDPIXELFORMAT* format, void* context) {
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
    return D3DENUMRET_OK;
}

TEST_F(AttachedHost, TheCensusIsWhatTheDeviceEnumerates) {
    std::vector<DDPIXELFORMAT> formats;
    ASSERT_EQ(host->device->EnumTextureFormats(&Collect, &formats), D3D_OK);
    int32_t expected = 0;
    for (const DDPIXELFORMAT& f : formats)
        for (int n = 1; n <= 5; ++n)
            if (f.dwFourCC == DxtFourCC(n)) expected |= 1 << (n - 1);
    EXPECT_EQ(expected, 31) << "Wine lists DXT1 to DXT5";
    EXPECT_EQ(Bind(HOST_EXPORT(EnumDXTC))(), expected);
    EXPECT_EQ(Bind(HOST_EXPORT(SupportsDXT1))(), 1);
    EXPECT_EQ(Bind(HOST_EXPORT(SupportsDXT3))(), 1);
    EXPECT_EQ(Bind(HOST_EXPORT(SupportsDXT5))(), 1);
}

// A picture that DXT can hold almost exactly, different on every level and
// every block: each 4×4 block blends two colours of its own (taken from the
// block's place and the level) in four steps along its diagonals, as a DXT
// colour block does. 0x00RRGGBB at (x, y) of level `level`.
uint32_t Picture(int level, DWORD x, DWORD y, DWORD, DWORD) {
    uint32_t bx = x / 4, by = y / 4;
    uint32_t from[3] = {(bx * 37 + level * 61) % 256, (by * 53 + level * 29) % 256, (bx * 11 + by * 23 + 40) % 256};
    uint32_t to[3] = {255 - from[1], (from[0] + 128) % 256, 255 - from[2]};
    uint32_t step = (x + y) % 4;
    uint32_t c = 0;
    for (int i = 0; i < 3; ++i) c = c << 8 | (from[i] * (3 - step) + to[i] * step) / 3;
    return c;
}

struct Format {
    const char* name;
    DDPIXELFORMAT pf;
};

DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = bits;
    pf.dwRBitMask = r;
    pf.dwGBitMask = g;
    pf.dwBBitMask = b;
    return pf;
}

DWORD Pack(DWORD mask, uint32_t value8) {
    int shift = 0, bits = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return ((value8 >> (8 - bits)) << shift) & mask;
}

class ConvertOnWine : public AttachedHost {
protected:
    // A texture of `levels` levels in `pf`, each level painted with Picture.
    IDirectDrawSurface7* MakeTexture(const DDPIXELFORMAT& pf, DWORD size, int levels, DWORD memory) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (levels > 1 ? DDSD_MIPMAPCOUNT : 0);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | memory | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        desc.dwWidth = desc.dwHeight = size;
        desc.dwMipMapCount = levels > 1 ? levels : 0;
        desc.ddpfPixelFormat = pf;
        IDirectDrawSurface7* top = nullptr;
        hostsim::Check(host->directDraw->CreateSurface(&desc, &top, nullptr), "CreateSurface(source)");
        int level = 0;
        ForEachLevel(top, [&](IDirectDrawSurface7* s) {
            DDSURFACEDESC2 l{};
            l.dwSize = sizeof l;
            hostsim::Check(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), "Lock(source level)");
            DWORD bytes = pf.dwRGBBitCount / 8;
            for (DWORD y = 0; y < l.dwHeight; ++y)
                for (DWORD x = 0; x < l.dwWidth; ++x) {
                    uint32_t c = Picture(level, x, y, l.dwWidth, l.dwHeight);
                    DWORD v = Pack(pf.dwRBitMask, c >> 16 & 255) | Pack(pf.dwGBitMask, c >> 8 & 255) |
                              Pack(pf.dwBBitMask, c & 255);
                    std::memcpy(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch + x * bytes, &v, bytes);
                }
            s->Unlock(nullptr);
            ++level;
        });
        return top;
    }

    template <class F>
    static void ForEachLevel(IDirectDrawSurface7* top, F f) {
        IDirectDrawSurface7* level = top;
        level->AddRef();
        while (level) {
            f(level);
            DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            if (FAILED(level->GetAttachedSurface(&caps, &next))) next = nullptr;
            level->Release();
            level = next;
        }
    }
};

// Whether Wine refuses, on a 16-bit display, the DXTn chain of `levels`
// levels that ConvertToDXTC asks for in place of a size × size texture with
// caps `memory`. A conversion it refused so (D3DERR_INVALIDCALL, the texture
// left as it was) is a Wine limit, noted, not a failure.
bool WineRefusesTheChain(hostsim::HostDevice& host, int n, DWORD size, int levels, DWORD memory) {
    return hostsim::WineRefusesDxtChain(host, DxtFourCC(n), size, size, static_cast<DWORD>(levels), memory);
}

constexpr int32_t kInvalidCall = static_cast<int32_t>(0x8876086Cu);

TEST_F(ConvertOnWine, EachCompressionOfSixteenAndThirtyTwoBitTexturesDecodesToTheSource) {
    const std::vector<Format> formats = {{"R5G6B5", Rgb(16, 0xF800, 0x07E0, 0x001F)},
                                         {"X8R8G8B8", Rgb(32, 0xFF0000, 0xFF00, 0xFF)}};
    auto convert = Bind(HOST_EXPORT(ConvertToDXTC));
    for (const Format& format : formats)
        for (int levels : {1, 6})
            for (int n = 1; n <= 5; ++n) {
                SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(levels) + " level(s), DXT" +
                             std::to_string(n));
                hostsim::HostTexture texture;
                IDirectDrawSurface7* source = MakeTexture(format.pf, 32, levels, DDSCAPS_VIDEOMEMORY);
                texture.frames.AddFrame(source);
                source->AddRef();  // to see it released
                const int32_t result = convert(texture.handle(), n);
                if (result == kInvalidCall && WineRefusesTheChain(*host, n, 32, levels, DDSCAPS_VIDEOMEMORY)) {
                    EXPECT_EQ(texture.frames.surface(0), source) << "the texture keeps its surface";
                    source->Release();
                    hostsim::NoteWineLimit("no DXT texture with a mip chain (D3DERR_INVALIDCALL)");
                    continue;
                }
                ASSERT_EQ(result, 1) << "the count the test's own reference leaves";
                EXPECT_EQ(hostsim::RefCount(source), 1u);
                source->Release();

                IDirectDrawSurface7* copy = texture.frames.surface(0);
                ASSERT_NE(copy, source);
                EXPECT_EQ(hostsim::Word(*texture.frames.record(0), hostsim::FrameOffset::kSecondSurface),
                          reinterpret_cast<uint32_t>(copy));
                int level = 0;
                ForEachLevel(copy, [&](IDirectDrawSurface7* s) {
                    SCOPED_TRACE("level " + std::to_string(level));
                    DDSURFACEDESC2 l{};
                    l.dwSize = sizeof l;
                    hostsim::Check(s->Lock(nullptr, &l, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), "Lock(copy)");
                    EXPECT_EQ(l.ddpfPixelFormat.dwFourCC, DxtFourCC(n));
                    std::vector<uint32_t> pixels = dxt_decode::Decode(
                        l.ddpfPixelFormat.dwFourCC, static_cast<const uint8_t*>(l.lpSurface), l.dwWidth, l.dwHeight);
                    s->Unlock(nullptr);
                    // Wine leaves 2×2 and 1×1 levels unconverted.
                    if (l.dwWidth >= 4) {
                        long total = 0, otherTotal = 0;
                        int worst = 0;
                        for (DWORD y = 0; y < l.dwHeight; ++y)
                            for (DWORD x = 0; x < l.dwWidth; ++x) {
                                uint32_t want = Picture(level, x, y, l.dwWidth, l.dwHeight);
                                uint32_t other = Picture(level + 1, x, y, l.dwWidth, l.dwHeight);
                                uint32_t got = pixels[y * l.dwWidth + x];
                                EXPECT_EQ(got >> 24, 255u) << "opaque at " << x << "," << y;
                                for (int shift : {0, 8, 16}) {
                                    int e = std::abs(int(want >> shift & 255) - int(got >> shift & 255));
                                    total += e;
                                    worst = std::max(worst, e);
                                    otherTotal += std::abs(int(other >> shift & 255) - int(got >> shift & 255));
                                }
                            }
                        double mean = double(total) / (3.0 * l.dwWidth * l.dwHeight);
                        // The same comparison tells the next level's picture apart.
                        EXPECT_GT(double(otherTotal) / (3.0 * l.dwWidth * l.dwHeight), 4 * 6.0);
                        // Two colours stored as 5:6:5 and two blends of them per block; a level
                        // copied from the wrong source level is off by far more.
                        EXPECT_LE(mean, 6.0) << "worst " << worst;
                        EXPECT_LE(worst, 64);  // Wine fits some blocks loosely
                    }
                    ++level;
                });
                EXPECT_EQ(level, levels);
            }
}

// A layer in front of CreateSurface reports success and hands out nothing:
// the conversion fails and the texture keeps its surface, one level or many.
TEST_F(ConvertOnWine, ACreationThatHandsOutNoSurfaceLeavesTheTextureAsItWas) {
    auto convert = Bind(HOST_EXPORT(ConvertToDXTC));
    for (int levels : {1, 7}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        hostsim::HostTexture texture;
        IDirectDrawSurface7* source = MakeTexture(Rgb(16, 0xF800, 0x07E0, 0x001F), 64, levels, DDSCAPS_SYSTEMMEMORY);
        texture.frames.AddFrame(source);
        const ULONG refs = hostsim::RefCount(source);
        const uint32_t second = hostsim::Word(*texture.frames.record(0), hostsim::FrameOffset::kSecondSurface);
        {
            hostsim::ReplacedSlot noSurface(hostsim::MethodTable(host->directDraw) + hostsim::kCreateSurfaceSlot,
                                            reinterpret_cast<void*>(&hostsim::NoSurfaceButSuccess));
            EXPECT_EQ(convert(texture.handle(), 1), static_cast<int32_t>(DDERR_INVALIDOBJECT));
        }
        EXPECT_EQ(texture.frames.surface(0), source);
        EXPECT_EQ(hostsim::Word(*texture.frames.record(0), hostsim::FrameOffset::kSecondSurface), second);
        EXPECT_EQ(hostsim::RefCount(source), refs);
    }
}

TEST_F(ConvertOnWine, ASystemMemoryTextureWhoseRecordHoldsItsOnlyReference) {
    hostsim::HostTexture texture;
    IDirectDrawSurface7* source =
        MakeTexture(Rgb(16, 0xF800, 0x07E0, 0x001F), 64, 7, DDSCAPS_SYSTEMMEMORY);
    texture.frames.AddFrame(source);
    const int32_t result = Bind(HOST_EXPORT(ConvertToDXTC))(texture.handle(), 3);
    if (result == kInvalidCall && WineRefusesTheChain(*host, 3, 64, 7, 0)) {
        EXPECT_EQ(texture.frames.surface(0), source) << "the texture keeps its surface";
        GTEST_SKIP() << "Wine limit on a 16-bit display: no DXT texture with a mip chain (D3DERR_INVALIDCALL)";
    }
    EXPECT_EQ(result, 0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(texture.frames.surface(0)->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwFourCC, DxtFourCC(3));
    EXPECT_EQ(desc.dwMipMapCount, 7u);
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX), 0x00401008u);
    // Compressing twice is refused.
    EXPECT_EQ(Bind(HOST_EXPORT(ConvertToDXTC))(texture.handle(), 1), 1);
}

}  // namespace
