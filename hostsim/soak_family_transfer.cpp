// Soak families of the blits and surface copies: the level's textures, an
// image and a painted window are made once, and every frame moves pixels
// between them, onto the back buffer and out of the window with each
// export, by DirectDraw and by GDI.
#include "blit_support.h"
#include "soak.h"

namespace {

using namespace hostsim;
using soak::Context;
using soak::Expect;

constexpr uint32_t kKey = 0xFF00FF, kRed = 0xE03030, kGreen = 0x30C060, kYellow = 0xF0D040, kBlue = 0x3050E0,
                   kGrey = 0x808080, kLeftBand = 0x20A0A0, kRightBand = 0xF0A020;
constexpr int kCheckEvery = 100;
constexpr DWORD kMirrorLeftRight = 0x2;  // DDBLTFX_MIRRORLEFTRIGHT

// A colour of 8-bit channels (0x00RRGGBB) in the render target's format.
DWORD Raw(const HostDevice& h, uint32_t rgb) { return h.Color(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void ExpectPixel(const HostDevice& h, IDirectDrawSurface7* surface, DWORD x, DWORD y, uint32_t rgb, const char* what) {
    Expect(h.ReadPixel(surface, x, y), rgb, what);
}

// BlitFast, Blit, BackbufferBlitFast, DrawImage2, BlitFastMip, BlitFastMip2,
// BitBlit and BitBlitHWND2Image every frame.
class Blits : public soak::Level {
public:
    explicit Blits(Context& c)
        : window_(64, 32, {{{0, 0, 32, 32}, kLeftBand}, {{32, 0, 64, 32}, kRightBand}}) {
        HostDevice& h = c.host;
        // A red square in the top left corner of the key colour.
        source_.frames.AddFrame(CreateTexture(h, 64, 64, 0, Raw(h, kKey)));
        const RECT square{0, 0, 32, 32};
        FillRect(source_.frames.surface(0), &square, Raw(h, kRed));
        SetSourceKey(source_.frames.surface(0), Raw(h, kKey));
        destination_.frames.AddFrame(CreateTexture(h, 64, 64, 0, 0));
        mipSource_.frames.AddFrame(CreateTexture(h, 64, 64, 3, Raw(h, kGreen)));
        mipDestination_.frames.AddFrame(CreateTexture(h, 64, 64, 3, 0));
        image_.frames.AddFrame(h.CreateSurface(DDSCAPS_OFFSCREENPLAIN, 64, 32, 0));
    }

    void Frame(Context& c) override {
        HostDevice& h = c.host;
        const uint32_t from = source_.handle(), to = destination_.handle();
        const bool check = c.frame % kCheckEvery == 0;
        if (check) {
            FillRect(destination_.frames.surface(0), nullptr, 0);
            for (IDirectDrawSurface7* level : MipLevels(mipDestination_.frames.surface(0))) FillRect(level, nullptr, 0);
        }
        Expect(c.Bind(HOST_EXPORT(BlitFast))(from, to, 0, 0, 32, 32, 0, 0, 0, 0, DDBLTFAST_WAIT), DD_OK,
               "BlitFast");
        // The whole source, keyed, shrunk into the top right quarter.
        RECT right{32, 0, 64, 32};
        Expect(c.Bind(HOST_EXPORT(Blit))(from, to, nullptr, &right, 0, 0), DD_OK, "Blit");
        Expect(c.Bind(HOST_EXPORT(BackbufferBlitFast))(from, 0, 0, 64, 64, 96, 96, 0, 0,
                                                       DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
               DD_OK, "BackbufferBlitFast");
        Expect(c.Bind(HOST_EXPORT(DrawImage2))(from, 0, 0, 0), DD_OK, "DrawImage2");
        const uint32_t mipFrom = mipSource_.handle(), mipTo = mipDestination_.handle();
        Expect(c.Bind(HOST_EXPORT(BlitFastMip))(mipFrom, mipTo, 0, 0, 32, 32, 0, 0, 0, 0, 1, 1, DDBLTFAST_WAIT),
               DD_OK, "BlitFastMip");
        Expect(c.Bind(HOST_EXPORT(BlitFastMip2))(mipFrom, mipTo, 0, 0, 16, 16, 0, 0, 0, 0, 2, 2, DDBLTFAST_WAIT),
               DD_OK, "BlitFastMip2");

        // The window into the image, the image into the texture's lower half,
        // both by GDI.
        const HWND window = window_.handle();
        Expect(c.Bind(HOST_EXPORT(BitBlitHWND2Image))(window, image_.handle(), 0, 0, 64, 32, 0, 0), 1,
               "BitBlitHWND2Image");
        Expect(c.Bind(HOST_EXPORT(BitBlit))(image_.handle(), to, 0, 0, 64, 32, 0, 32, 0, 0, SRCCOPY, 1, 0), 1,
               "BitBlit");

        if (check) {
            IDirectDrawSurface7* d = destination_.frames.surface(0);
            ExpectPixel(h, d, 16, 16, kRed, "BlitFast's square");
            ExpectPixel(h, d, 40, 8, kRed, "Blit's shrunk square");
            ExpectPixel(h, d, 56, 24, 0, "Blit's keyed corner");
            ExpectPixel(h, d, 16, 48, kLeftBand, "the window's left band through the image");
            ExpectPixel(h, d, 48, 48, kRightBand, "the window's right band through the image");
            std::vector<IDirectDrawSurface7*> levels = MipLevels(mipDestination_.frames.surface(0));
            ExpectPixel(h, levels[1], 4, 4, kGreen, "BlitFastMip's level 1");
            ExpectPixel(h, levels[2], 4, 4, kGreen, "BlitFastMip2's level 2");
            ExpectPixel(h, levels[0], 4, 4, 0, "level 0, written by neither");
            ExpectPixel(h, h.renderTarget, 96 + 16, 96 + 16, kRed, "BackbufferBlitFast's square");
            ExpectPixel(h, h.renderTarget, 16, 16, kRed, "DrawImage2's square");
        }
    }

private:
    PaintedWindow window_;
    HostTexture source_, destination_, mipSource_, mipDestination_;
    HostImage image_;
};

// ClearTexture, CopySurface (onto a single texture and a mip chain),
// CopySurfaceFX, CopySurfaceDXtoZiv and CopySurfaceZivtoDX every frame; the
// raw surface of the last two is the game's own, kept in a record of the
// level's.
class Copies : public soak::Level {
public:
    explicit Copies(Context& c) {
        HostDevice& h = c.host;
        // Yellow on the left, blue on the right: a mirrored copy shows.
        source_.frames.AddFrame(CreateTexture(h, 64, 64, 0, Raw(h, kBlue)));
        const RECT left{0, 0, 32, 64};
        FillRect(source_.frames.surface(0), &left, Raw(h, kYellow));
        destination_.frames.AddFrame(CreateTexture(h, 64, 64, 0, 0));
        mips_.frames.AddFrame(CreateTexture(h, 64, 64, 3, 0));
        raw_.frames.AddFrame(h.CreateSurface(DDSCAPS_OFFSCREENPLAIN, 64, 64, Raw(h, kGrey)));
    }

    void Frame(Context& c) override {
        HostDevice& h = c.host;
        const uint32_t from = source_.handle(), to = destination_.handle();
        IDirectDrawSurface7* raw = raw_.frames.surface(0);
        Expect(c.Bind(HOST_EXPORT(ClearTexture))(to, Raw(h, kRed)), DD_OK, "ClearTexture");
        const bool check = c.frame % kCheckEvery == 0;
        if (check) ExpectPixel(h, destination_.frames.surface(0), 8, 8, kRed, "ClearTexture's fill");
        Expect(c.Bind(HOST_EXPORT(CopySurface))(0, 0, 64, 64, 0, 0, from, to), DD_OK, "CopySurface");
        if (check) ExpectPixel(h, destination_.frames.surface(0), 8, 8, kYellow, "CopySurface's left half");
        Expect(c.Bind(HOST_EXPORT(CopySurfaceFX))(0, 0, 64, 64, 0, 0, from, to, kMirrorLeftRight, SRCCOPY), DD_OK,
               "CopySurfaceFX");
        if (check)
            for (IDirectDrawSurface7* level : MipLevels(mips_.frames.surface(0))) FillRect(level, nullptr, 0);
        Expect(c.Bind(HOST_EXPORT(CopySurface))(0, 0, 64, 64, 0, 0, from, mips_.handle()), DD_OK,
               "CopySurface onto a mip chain");
        Expect(c.Bind(HOST_EXPORT(CopySurfaceDXtoZiv))(32, 32, 16, 16, 48, 48, raw, to), DD_OK,
               "CopySurfaceDXtoZiv");
        Expect(c.Bind(HOST_EXPORT(CopySurfaceZivtoDX))(0, 0, 16, 16, 0, 0, from, raw), DD_OK,
               "CopySurfaceZivtoDX");

        if (check) {
            IDirectDrawSurface7* d = destination_.frames.surface(0);
            ExpectPixel(h, d, 8, 8, kBlue, "CopySurfaceFX's mirrored left");
            ExpectPixel(h, d, 40, 8, kYellow, "CopySurfaceFX's mirrored right");
            ExpectPixel(h, d, 56, 56, kGrey, "CopySurfaceDXtoZiv's corner");
            ExpectPixel(h, raw, 8, 8, kYellow, "CopySurfaceZivtoDX's corner");
            ExpectPixel(h, raw, 40, 40, kGrey, "the raw surface outside the copy");
            std::vector<IDirectDrawSurface7*> levels = MipLevels(mips_.frames.surface(0));
            ExpectPixel(h, levels[2], 2, 8, kYellow, "CopySurface's smallest level, left");
            ExpectPixel(h, levels[2], 13, 8, kBlue, "CopySurface's smallest level, right");
        }
    }

private:
    HostTexture source_, destination_, mips_, raw_;
};

}  // namespace

SOAK_LEVEL_FAMILY("blits", Blits);
SOAK_LEVEL_FAMILY("copies", Copies);
