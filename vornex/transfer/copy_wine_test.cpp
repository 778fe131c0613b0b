// The clipped copies and the fill against Wine's real DirectDraw 7 through
// the host simulator and the built vornex.dll, with the pixels read back:
// negative origins and oversize rectangles, the raw-surface forms, a
// mip-mapped destination filled level by level, mirroring, a raw fill value.
#include <gtest/gtest.h>

#include <cstring>

#include "attached_host.h"
#include "blit_support.h"

namespace {

using hostsim::CreateTexture;
using hostsim::MipLevels;
using hostsim::RefCount;
using vx_wine::AttachedHost;

constexpr uint32_t kStripes[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};  // 8 columns each
constexpr uint32_t kGrey = 0x808080;

class Copies : public AttachedHost {
protected:
    void TearDown() override {
        textures.clear();
        AttachedHost::TearDown();
    }
    DWORD Raw(uint32_t rgb) const { return host->Color(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    uint32_t Pixel(IDirectDrawSurface7* s, DWORD x, DWORD y) const { return host->ReadPixel(s, x, y); }
    uint32_t Texture(IDirectDrawSurface7* frame0) {
        textures.push_back(std::make_unique<hostsim::HostTexture>());
        textures.back()->frames.AddFrame(frame0);
        return textures.back()->handle();
    }
    // A size×size texture (black) whose columns 0..31 are four vertical
    // stripes of 8 columns each.
    IDirectDrawSurface7* Stripes(DWORD size = 32) {
        IDirectDrawSurface7* s = CreateTexture(*host, size, size, 0, 0);
        for (LONG i = 0; i < 4; ++i) {
            RECT r{8 * i, 0, 8 * i + 8, static_cast<LONG>(size)};
            hostsim::FillRect(s, &r, Raw(kStripes[i]));
        }
        return s;
    }
    uint32_t StripeAt(LONG column) const { return kStripes[column / 8]; }

    std::vector<std::unique_ptr<hostsim::HostTexture>> textures;
};

TEST_F(Copies, NegativeOriginsAndOversizeRectanglesAreClipped) {
    IDirectDrawSurface7* from = Stripes();
    IDirectDrawSurface7* to = CreateTexture(*host, 16, 16, 0, Raw(kGrey));
    const uint32_t source = Texture(from), destination = Texture(to);

    // Source x -4, width 40: 36 columns from column 0, cut at the 16-column
    // destination to end there from x 2: source columns 0..13 at 2..15.
    // Source y -30, height 46: 16 rows from row 0.
    EXPECT_EQ(Bind(HOST_EXPORT(CopySurface))(-4, -30, 40, 46, 2, 0, source, destination), DD_OK);
    EXPECT_EQ(Pixel(to, 1, 5), host->Held(kGrey));
    for (LONG x = 2; x < 16; ++x) EXPECT_EQ(Pixel(to, x, 0), StripeAt(x - 2)) << "column " << x;
    EXPECT_EQ(Pixel(to, 15, 15), StripeAt(13));

    // A 32×32 source into the 16×16 destination with the full size: its
    // top-left 16×16.
    EXPECT_EQ(Bind(HOST_EXPORT(CopySurface))(0, 0, 32, 32, 0, 0, source, destination), DD_OK);
    EXPECT_EQ(Pixel(to, 0, 0), StripeAt(0));
    EXPECT_EQ(Pixel(to, 15, 15), StripeAt(15));

    // DirectDraw refuses what the clipping leaves outside the destination.
    EXPECT_LT(Bind(HOST_EXPORT(CopySurface))(0, 0, 8, 8, -4, 0, source, destination), 0);
}

TEST_F(Copies, RawSurfacesOfTheGamesOwnAreCopiedFromAndInto) {
    IDirectDrawSurface7* raw = host->CreateSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 32, 32, 0);
    IDirectDrawSurface7* stripes = Stripes();
    IDirectDrawSurface7* target = CreateTexture(*host, 32, 32, 0, Raw(kGrey));
    const uint32_t source = Texture(stripes), destination = Texture(target);
    const ULONG rawRefs = RefCount(raw);

    EXPECT_EQ(Bind(HOST_EXPORT(CopySurfaceZivtoDX))(8, 0, 16, 16, 0, 4, source, raw), DD_OK);
    EXPECT_EQ(Pixel(raw, 0, 4), StripeAt(8));
    EXPECT_EQ(Pixel(raw, 15, 19), StripeAt(23));
    EXPECT_EQ(Pixel(raw, 0, 0), 0u);
    EXPECT_EQ(Bind(HOST_EXPORT(CopySurfaceDXtoZiv))(0, 4, 16, 16, 16, 16, raw, destination), DD_OK);
    EXPECT_EQ(Pixel(target, 16, 16), StripeAt(8));
    EXPECT_EQ(Pixel(target, 31, 31), StripeAt(23));
    EXPECT_EQ(Pixel(target, 15, 15), host->Held(kGrey));
    EXPECT_EQ(RefCount(raw), rawRefs) << "the raw surface is borrowed";

    EXPECT_EQ(Bind(HOST_EXPORT(CopySurfaceDXtoZiv))(0, 0, 4, 4, 0, 0, nullptr, destination), 1);
    EXPECT_EQ(Bind(HOST_EXPORT(CopySurfaceZivtoDX))(0, 0, 4, 4, 0, 0, source, nullptr), 2);
    raw->Release();
}

TEST_F(Copies, EverySmallerLevelReceivesTheSourceScaledIntoItsHalvedRectangle) {
    // As large as the destination, so the clip size (the smaller of the two)
    // leaves the rectangle whole.
    IDirectDrawSurface7* from = Stripes(64);
    IDirectDrawSurface7* top = CreateTexture(*host, 64, 64, 3, Raw(kGrey));
    const auto levels = MipLevels(top);
    ASSERT_EQ(levels.size(), 3u);
    std::vector<ULONG> refs;
    for (auto* l : levels) refs.push_back(RefCount(l));
    const uint32_t source = Texture(from), destination = Texture(top);

    // The 32 stripe columns into {16, 8, 48, 40}, then {8, 4, 24, 20} and
    // {4, 2, 12, 10}: each level shows all four stripes in its rectangle.
    EXPECT_EQ(Bind(HOST_EXPORT(CopySurface))(0, 0, 32, 32, 16, 8, source, destination), 0);
    const struct {
        LONG left, top, size;
    } rects[] = {{16, 8, 32}, {8, 4, 16}, {4, 2, 8}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "level " << i);
        const auto& r = rects[i];
        const LONG quarter = r.size / 4;
        for (LONG stripe = 0; stripe < 4; ++stripe) {
            // The middle column of each stripe, clear of any filtering at its edges.
            const LONG x = r.left + stripe * quarter + quarter / 2;
            EXPECT_EQ(Pixel(levels[i], x, r.top + r.size / 2), kStripes[stripe]) << "stripe " << stripe;
        }
        EXPECT_EQ(Pixel(levels[i], r.left - 1, r.top), host->Held(kGrey));
        EXPECT_EQ(Pixel(levels[i], r.left, r.top + r.size), host->Held(kGrey));
        EXPECT_EQ(RefCount(levels[i]), refs[i]);
    }
}

TEST_F(Copies, AMipCountOfOneIsWrittenAndReportsNotFound) {
    IDirectDrawSurface7* from = Stripes();
    IDirectDrawSurface7* to = CreateTexture(*host, 16, 16, 1, Raw(kGrey));
    ASSERT_EQ(MipLevels(to).size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(Bind(HOST_EXPORT(CopySurface))(0, 0, 16, 16, 0, 0, Texture(from), Texture(to))),
              0x887600FFu);
    EXPECT_EQ(Pixel(to, 12, 3), StripeAt(12)) << "the top level is written all the same";
}

TEST_F(Copies, CopySurfaceFXMirrorsOnEveryLevel) {
    IDirectDrawSurface7* from = Stripes();
    IDirectDrawSurface7* single = CreateTexture(*host, 32, 32, 0, Raw(kGrey));
    IDirectDrawSurface7* top = CreateTexture(*host, 32, 32, 2, Raw(kGrey));
    const auto levels = MipLevels(top);
    const uint32_t source = Texture(from);
    auto copyFX = Bind(HOST_EXPORT(CopySurfaceFX));
    const uint32_t kMirrorLeftRight = 0x2;

    EXPECT_EQ(copyFX(0, 0, 32, 32, 0, 0, source, Texture(single), kMirrorLeftRight, SRCCOPY), DD_OK);
    for (LONG x : {0, 9, 20, 31}) EXPECT_EQ(Pixel(single, x, 16), StripeAt(31 - x)) << "column " << x;

    EXPECT_EQ(copyFX(0, 0, 32, 32, 0, 0, source, Texture(top), kMirrorLeftRight, SRCCOPY), 0);
    EXPECT_EQ(Pixel(levels[0], 2, 2), StripeAt(31));
    EXPECT_EQ(Pixel(levels[1], 2, 2), StripeAt(31)) << "the smaller level mirrored too";
    EXPECT_EQ(Pixel(levels[1], 13, 2), StripeAt(5));
}

TEST_F(Copies, ClearTextureFillsWithARawPixelValue) {
    const DDPIXELFORMAT r5g6b5 = hostsim::FormatR5G6B5();
    IDirectDrawSurface7* narrow = CreateTexture(*host, 8, 8, 2, 0, &r5g6b5);
    const auto levels = MipLevels(narrow);
    const DDPIXELFORMAT x8r8g8b8 = hostsim::FormatX8R8G8B8();
    IDirectDrawSurface7* wide = CreateTexture(*host, 8, 8, 0, 0, &x8r8g8b8);
    auto clear = Bind(HOST_EXPORT(ClearTexture));

    EXPECT_EQ(clear(Texture(narrow), 0x07E0), DD_OK);  // green in 5-6-5
    EXPECT_EQ(hostsim::ReadRaw(narrow, 7, 7), 0x07E0u);
    EXPECT_EQ(Pixel(narrow, 0, 0), 0x00FF00u);
    EXPECT_EQ(hostsim::ReadRaw(levels[1], 0, 0), 0u) << "the smaller level is not filled";
    EXPECT_EQ(clear(Texture(wide), 0x00123456), DD_OK);
    EXPECT_EQ(hostsim::ReadRaw(wide, 4, 4) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(clear(0, 0x07E0), 1);
}

}  // namespace
