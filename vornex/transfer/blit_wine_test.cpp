// The blits against Wine's real DirectDraw 7 through the host simulator and
// the built vornex.dll, with the pixels read back: between real textures,
// onto the real render target, between levels of real mip chains, GDI copies
// between 16- and 32-bit surfaces and from a real window.
#include <gtest/gtest.h>

#include <cstring>

#include "attached_host.h"
#include "blit_support.h"
#include "census.h"

namespace {

using hostsim::CreateTexture;
using hostsim::MipLevels;
using hostsim::RefCount;
using vx_wine::AttachedHost;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

class Blits : public AttachedHost {
protected:
    void TearDown() override {
        // The host's records own their surfaces: they go before the device.
        textures.clear();
        images.clear();
        AttachedHost::TearDown();
    }
    DWORD Raw(uint32_t rgb) const { return host->Color(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    uint32_t Pixel(IDirectDrawSurface7* s, DWORD x, DWORD y) const { return host->ReadPixel(s, x, y); }

    // A texture handle whose frames are the given surfaces (references taken over).
    uint32_t Texture(std::initializer_list<IDirectDrawSurface7*> frames) {
        textures.push_back(std::make_unique<hostsim::HostTexture>());
        for (IDirectDrawSurface7* f : frames) textures.back()->frames.AddFrame(f);
        return textures.back()->handle();
    }
    uint32_t Image(std::initializer_list<IDirectDrawSurface7*> frames) {
        images.push_back(std::make_unique<hostsim::HostImage>());
        for (IDirectDrawSurface7* f : frames) images.back()->frames.AddFrame(f);
        return images.back()->handle();
    }
    // A 16×16 texture in the render target's format: the left half red, the
    // right half green.
    IDirectDrawSurface7* Halves() {
        IDirectDrawSurface7* s = CreateTexture(*host, 16, 16, 0, Raw(kRed));
        RECT right{8, 0, 16, 16};
        hostsim::FillRect(s, &right, Raw(kGreen));
        return s;
    }

    std::vector<std::unique_ptr<hostsim::HostTexture>> textures;
    std::vector<std::unique_ptr<hostsim::HostImage>> images;
};

TEST_F(Blits, BlitFastCopiesARectangleBetweenFramesAndHonoursTheSourceKey) {
    IDirectDrawSurface7* from = Halves();
    IDirectDrawSurface7* to = CreateTexture(*host, 48, 48, 0, Raw(kBlue));
    hostsim::SetSourceKey(from, Raw(kGreen));
    const uint32_t source = Texture({CreateTexture(*host, 4, 4, 0, 0), from});
    const uint32_t destination = Texture({to});
    auto blitFast = Bind(HOST_EXPORT(BlitFast));

    // Source columns 4..11 (red, then green) to destination (10, 20).
    EXPECT_EQ(blitFast(source, destination, 4, 0, 8, 16, 10, 20, 1, 0, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Pixel(to, 10, 20), kRed);
    EXPECT_EQ(Pixel(to, 13, 35), kRed);
    EXPECT_EQ(Pixel(to, 14, 20), kBlue) << "green is the source key";
    EXPECT_EQ(Pixel(to, 9, 20), kBlue);
    EXPECT_EQ(Pixel(to, 18, 20), kBlue);

    EXPECT_EQ(blitFast(source, destination, 4, 0, 8, 16, 10, 0, 1, 0, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Pixel(to, 14, 0), kGreen) << "without the key flag the key colour is copied";

    // DirectDraw's own refusal comes back unchanged: a rectangle past the source.
    EXPECT_EQ(static_cast<uint32_t>(blitFast(source, destination, 8, 8, 16, 16, 0, 0, 1, 0, DDBLTFAST_WAIT)),
              0x88760096u);
}

TEST_F(Blits, BlitStretchesWithTheSourceKeyAndCopiesOpaquely) {
    IDirectDrawSurface7* from = Halves();
    IDirectDrawSurface7* to = CreateTexture(*host, 64, 64, 0, Raw(kBlue));
    hostsim::SetSourceKey(from, Raw(kGreen));
    const uint32_t source = Texture({from});
    const uint32_t destination = Texture({to});
    auto blit = Bind(HOST_EXPORT(Blit));

    RECT sourceRect{0, 0, 16, 16}, destinationRect{0, 0, 32, 32};
    EXPECT_EQ(blit(source, destination, &sourceRect, &destinationRect, 0, 0), DD_OK);
    EXPECT_EQ(Pixel(to, 0, 0), kRed);
    // Wine filters a stretch, so the pixels read lie away from the edge
    // between the halves.
    EXPECT_EQ(Pixel(to, 10, 28), kRed) << "the red half stretched to 16 columns";
    EXPECT_EQ(Pixel(to, 24, 10), kBlue) << "the green half is keyed out";
    EXPECT_EQ(Pixel(to, 40, 40), kBlue);

    // Both rectangles 0: the whole source over the whole destination. The
    // alpha-source flag and record are ignored by Wine (DD_OK, and the pixels
    // land opaque).
    IDirectDrawSurface7* other = CreateTexture(*host, 32, 32, 0, Raw(kWhite));
    const uint32_t whole = Texture({other});
    EXPECT_EQ(blit(source, whole, nullptr, nullptr, 0, 0), DD_OK);
    EXPECT_EQ(Pixel(other, 0, 0), kRed);
    EXPECT_EQ(Pixel(other, 10, 28), kRed);
    EXPECT_EQ(Pixel(other, 24, 10), kWhite);

    // A fully transparent source over an opaque destination: Wine ignores
    // DDBLT_ALPHASRC and the record's alpha source, so the source's pixels,
    // alpha included, replace the destination's.
    const DDPIXELFORMAT argb = hostsim::FormatA8R8G8B8();
    IDirectDrawSurface7* clear = CreateTexture(*host, 8, 8, 0, 0x00FF0000, &argb);
    IDirectDrawSurface7* opaque = CreateTexture(*host, 8, 8, 0, 0xFFFFFFFF, &argb);
    const uint32_t clearTexture = Texture({clear}), opaqueTexture = Texture({opaque});
    // Blit asks for the source key: Wine refuses a source that has none.
    EXPECT_EQ(static_cast<uint32_t>(blit(clearTexture, opaqueTexture, nullptr, nullptr, 0, 0)), 0x80070057u);
    EXPECT_EQ(hostsim::ReadRaw(opaque, 3, 3), 0xFFFFFFFFu);
    hostsim::SetSourceKey(clear, 0x00000001);
    EXPECT_EQ(blit(clearTexture, opaqueTexture, nullptr, nullptr, 0, 0), DD_OK);
    EXPECT_EQ(hostsim::ReadRaw(opaque, 3, 3), 0x00FF0000u);
}

TEST_F(Blits, BackbufferBlitFastAndDrawImage2DrawOntoTheRealRenderTarget) {
    hostsim::FillRect(host->renderTarget, nullptr, Raw(kBlack));
    IDirectDrawSurface7* from = Halves();
    hostsim::SetSourceKey(from, Raw(kGreen));
    const uint32_t source = Texture({from});
    const ULONG refs = RefCount(host->renderTarget);

    EXPECT_EQ(Bind(HOST_EXPORT(BackbufferBlitFast))(source, 0, 0, 16, 16, 100, 50, 0xDEAD, 0,
                                                    DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT),
              DD_OK);
    EXPECT_EQ(Pixel(host->renderTarget, 100, 50), kRed);
    EXPECT_EQ(Pixel(host->renderTarget, 115, 65), kGreen);
    EXPECT_EQ(Pixel(host->renderTarget, 116, 50), kBlack);
    EXPECT_EQ(RefCount(host->renderTarget), refs);

    EXPECT_EQ(Bind(HOST_EXPORT(DrawImage2))(source, 123, 456, 0), DD_OK);
    EXPECT_EQ(Pixel(host->renderTarget, 0, 0), kRed);
    EXPECT_EQ(Pixel(host->renderTarget, 7, 15), kRed);
    EXPECT_EQ(Pixel(host->renderTarget, 8, 0), kBlack) << "DrawImage2 keys out the source colour";
    EXPECT_EQ(Pixel(host->renderTarget, 0, 16), kBlack);
    EXPECT_EQ(RefCount(host->renderTarget), refs);
}

TEST_F(Blits, MipBlitsCopyBetweenLevelsOfTwoRealChains) {
    const uint32_t levelColours[] = {kRed, kGreen, kBlue, kWhite};
    IDirectDrawSurface7* fromTop = CreateTexture(*host, 32, 32, 4, 0);
    const auto from = MipLevels(fromTop);
    ASSERT_EQ(from.size(), 4u);
    for (size_t i = 0; i < from.size(); ++i) hostsim::FillRect(from[i], nullptr, Raw(levelColours[i]));
    IDirectDrawSurface7* toTop = CreateTexture(*host, 16, 16, 3, Raw(kBlack));
    const auto to = MipLevels(toTop);
    ASSERT_EQ(to.size(), 3u);
    std::vector<ULONG> refs;
    for (auto* s : from) refs.push_back(RefCount(s));
    for (auto* s : to) refs.push_back(RefCount(s));
    const uint32_t source = Texture({fromTop});
    const uint32_t destination = Texture({toTop});

    const struct {
        HOST_EXPORT_TYPE(BlitFastMip) name;
        uint32_t sourceLevel, destinationLevel;
        int32_t width;
        uint32_t expected;
        size_t at;  // the destination level read
    } cases[] = {
        {HOST_EXPORT(BlitFastMip), 2, 1, 8, kBlue, 1},
        {HOST_EXPORT(BlitFastMip2), 1, 2, 4, kGreen, 2},
        {HOST_EXPORT(BlitFastMip), 4, 0, 1, kWhite, 0},  // level = count: the smallest level
        {HOST_EXPORT(BlitFastMip2), 0, 3, 4, kRed, 2},   // destination level = count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.sourceLevel << " -> " << c.destinationLevel);
        for (auto* s : to) hostsim::FillRect(s, nullptr, Raw(kBlack));
        EXPECT_EQ(Bind(c.name)(source, destination, 0, 0, c.width, c.width, 0, 0, 0, 0, c.sourceLevel,
                               c.destinationLevel, DDBLTFAST_WAIT),
                  DD_OK);
        EXPECT_EQ(Pixel(to[c.at], 0, 0), c.expected);
        EXPECT_EQ(Pixel(to[c.at], c.width - 1, c.width - 1), c.expected);
        for (size_t i = 0; i < to.size(); ++i)
            if (i != c.at) {
                EXPECT_EQ(Pixel(to[i], 0, 0), kBlack) << "level " << i;
            }
        size_t k = 0;
        for (auto* s : from) EXPECT_EQ(RefCount(s), refs[k++]);
        for (auto* s : to) EXPECT_EQ(RefCount(s), refs[k++]);
    }
    EXPECT_EQ(Bind(HOST_EXPORT(BlitFastMip))(source, destination, 0, 0, 1, 1, 0, 0, 0, 0, 5, 0, 0), -1);
    EXPECT_EQ(Bind(HOST_EXPORT(BlitFastMip2))(source, destination, 0, 0, 1, 1, 0, 0, 0, 0, 0, 4, 0), -1);
}

TEST_F(Blits, BitBlitConvertsBetween16And32BitSurfacesThroughGdi) {
    const DDPIXELFORMAT r5g6b5 = hostsim::FormatR5G6B5();
    const DDPIXELFORMAT x8r8g8b8 = hostsim::FormatX8R8G8B8();
    IDirectDrawSurface7* wide = CreateTexture(*host, 16, 16, 0, 0x0000FF, &x8r8g8b8);
    IDirectDrawSurface7* narrow = CreateTexture(*host, 16, 16, 0, 0xF800, &r5g6b5);  // red
    const uint32_t texture = Texture({narrow});
    const uint32_t image = Image({CreateTexture(*host, 4, 4, 0, 0, &x8r8g8b8), wide});
    auto bitBlit = Bind(HOST_EXPORT(BitBlit));

    // 16-bit texture -> frame 1 of a 32-bit image.
    EXPECT_NE(bitBlit(texture, image, 0, 0, 8, 8, 4, 4, 0, 1, SRCCOPY, 0, 1), 5);
    EXPECT_EQ(Pixel(wide, 4, 4) & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(Pixel(wide, 11, 11) & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(Pixel(wide, 12, 4), kBlue);

    // 32-bit image -> 16-bit texture, with a raster operation that inverts.
    EXPECT_EQ(bitBlit(image, texture, 12, 12, 4, 4, 0, 0, 1, 0, NOTSRCCOPY, 1, 0), 1);
    EXPECT_EQ(hostsim::ReadRaw(narrow, 0, 0), 0xFFE0u) << "not blue: yellow";
    EXPECT_EQ(hostsim::ReadRaw(narrow, 4, 4), 0xF800u);

    EXPECT_EQ(bitBlit(texture, image, 0, 0, 8, 8, 0, 0, 0, 1, 0, 0, 1), 999);
}

TEST_F(Blits, BitBlitHWND2ImageCapturesAVisibleWindowIntoFrameZero) {
    // Red left half, blue right half, a green bar across the middle.
    hostsim::PaintedWindow window(64, 48, {{{0, 0, 32, 48}, kRed}, {{32, 0, 64, 48}, kBlue}, {{16, 16, 48, 32}, kGreen}});
    IDirectDrawSurface7* frame0 = CreateTexture(*host, 32, 32, 0, Raw(kWhite));
    IDirectDrawSurface7* frame1 = CreateTexture(*host, 32, 32, 0, Raw(kWhite));
    const uint32_t image = Image({frame0, frame1});
    const HWND hwnd = window.handle();

    // The window's (24, 12)..(48, 36) to the image's (4, 4).
    EXPECT_EQ(Bind(HOST_EXPORT(BitBlitHWND2Image))(hwnd, image, 4, 4, 24, 24, 24, 12), 1);
    EXPECT_EQ(Pixel(frame0, 4, 4), kRed);     // window (24, 12)
    EXPECT_EQ(Pixel(frame0, 20, 4), kBlue);   // window (40, 12)
    EXPECT_EQ(Pixel(frame0, 10, 12), kGreen);  // window (30, 20)
    EXPECT_EQ(Pixel(frame0, 27, 27), kBlue);  // window (47, 35)
    EXPECT_EQ(Pixel(frame0, 3, 3), kWhite);
    EXPECT_EQ(Pixel(frame0, 28, 28), kWhite);
    EXPECT_EQ(Pixel(frame1, 10, 12), kWhite) << "only frame 0 is written";

    // A DC that is out already cannot be had twice: the surface's GetDC
    // fails, the window DC goes back, and the result is 0.
    HDC held = nullptr;
    ASSERT_EQ(frame0->GetDC(&held), DD_OK);
    EXPECT_EQ(Bind(HOST_EXPORT(BitBlitHWND2Image))(hwnd, image, 0, 0, 4, 4, 0, 0), 0);
    frame0->ReleaseDC(held);
}

TEST_F(Blits, BitBlitHWND2ImageGivesTheWindowsDcBackEveryTime) {
    // A window DC that is not given back stays out of the window's DC cache,
    // so the next GetDC makes a new DC: new GDI objects with every capture.
    hostsim::PaintedWindow window(32, 32, {{{0, 0, 32, 32}, kRed}});
    IDirectDrawSurface7* frame0 = CreateTexture(*host, 32, 32, 0, Raw(kWhite));
    const uint32_t image = Image({frame0});
    void* const hwnd = window.handle();
    const auto capture = Bind(HOST_EXPORT(BitBlitHWND2Image));

    // The first capture takes the surface's DC for the first time, which
    // makes the objects that stay with the surface.
    ASSERT_EQ(capture(hwnd, image, 0, 0, 32, 32, 0, 0), 1);
    const uint32_t before = hostsim::GdiObjects();
    ASSERT_NE(before, 0u) << "the process's GDI objects can be counted";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(capture(hwnd, image, 0, 0, 32, 32, 0, 0), 1);
    EXPECT_EQ(hostsim::GdiObjects(), before) << "after 8 captures";
    EXPECT_EQ(Pixel(frame0, 16, 16), kRed);

    // The same when the surface's DC cannot be had.
    HDC held = nullptr;
    ASSERT_EQ(frame0->GetDC(&held), DD_OK);
    const uint32_t whileHeld = hostsim::GdiObjects();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(capture(hwnd, image, 0, 0, 4, 4, 0, 0), 0);
    EXPECT_EQ(hostsim::GdiObjects(), whileHeld) << "after 8 refused captures";
    frame0->ReleaseDC(held);
}

}  // namespace
