// Demo step of the blits and surface copies: a picture composed on the real
// device from the game's side. Over the rendered scene, a badge texture is
// blitted into the back buffer with its colour key, a mirrored copy of it
// made with CopySurfaceFX goes beside it, and a window painted with GDI is
// captured into an image, copied into a texture by GDI and blitted below.
#include <cstdio>

#include "blit_support.h"
#include "demo.h"

namespace {

using namespace hostsim;

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kBar = 0xFF3030, kTop = 0xFFD040, kDot = 0x30E060;

bool PictureComposed(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    auto raw = [&](uint32_t rgb) { return h.Color(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); };
    demo::RenderScene(h);

    // The badge: an L of a red bar and a yellow top bar and a green dot, on
    // the key colour; lopsided, so the mirrored copy shows.
    HostTexture badge, mirrored, captured;
    badge.frames.AddFrame(CreateTexture(h, 64, 64, 0, raw(kKey)));
    IDirectDrawSurface7* b = badge.frames.surface(0);
    const RECT bar{0, 0, 14, 64}, top{0, 0, 48, 14}, dot{38, 38, 56, 56};
    FillRect(b, &bar, raw(kBar));
    FillRect(b, &top, raw(kTop));
    FillRect(b, &dot, raw(kDot));
    SetSourceKey(b, raw(kKey));
    mirrored.frames.AddFrame(CreateTexture(h, 64, 64, 0, raw(kKey)));
    SetSourceKey(mirrored.frames.surface(0), raw(kKey));

    auto backbuffer = c.library->Bind(HOST_EXPORT(BackbufferBlitFast));
    const uint32_t flags = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT;
    int32_t first = backbuffer(badge.handle(), 0, 0, 64, 64, 8, 8, 0, 0, flags);
    int32_t mirror = c.library->Bind(HOST_EXPORT(CopySurfaceFX))(0, 0, 64, 64, 0, 0, badge.handle(),
                                                                 mirrored.handle(), 0x2 /* MIRRORLEFTRIGHT */,
                                                                     SRCCOPY);
    int32_t second = backbuffer(mirrored.handle(), 0, 0, 64, 64, 184, 8, 0, 0, flags);

    // A window of three bands, captured into an image, moved into a texture
    // by GDI and blitted below the scene's triangle.
    PaintedWindow window(96, 40, {{{0, 0, 32, 40}, 0x20A0A0}, {{32, 0, 64, 40}, 0xF0A020}, {{64, 0, 96, 40}, 0x8040C0}});
    HostImage image;
    image.frames.AddFrame(h.CreateSurface(DDSCAPS_OFFSCREENPLAIN, 96, 40, 0));
    captured.frames.AddFrame(CreateTexture(h, 96, 40, 0, 0));
    const HWND hwnd = window.handle();
    int32_t grab = c.library->Bind(HOST_EXPORT(BitBlitHWND2Image))(hwnd, image.handle(), 0, 0, 96, 40, 0, 0);
    int32_t gdi = c.library->Bind(HOST_EXPORT(BitBlit))(image.handle(), captured.handle(), 0, 0, 96, 40, 0, 0, 0,
                                                        0, SRCCOPY, 1, 0);
    int32_t third = backbuffer(captured.handle(), 0, 0, 96, 40, 80, 208, 0, 0, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);

    WriteBmp(h.renderTarget, c.outputFolder + "demo_blit.bmp");
    const uint32_t back = demo::kSceneBackground & 0xFFFFFF;
    const struct {
        DWORD x, y;
        uint32_t expected;
    } probes[] = {
        {8 + 5, 8 + 40, kBar},   {8 + 30, 8 + 5, kTop},        {8 + 46, 8 + 46, kDot},  {8 + 30, 8 + 30, back},
        {184 + 58, 8 + 40, kBar}, {184 + 17, 8 + 46, kDot},     {184 + 5, 8 + 5, back},  {80 + 10, 208 + 20, 0x20A0A0},
        {80 + 48, 208 + 20, 0xF0A020}, {80 + 90, 208 + 20, 0x8040C0},
    };
    int wrong = 0;
    for (const auto& p : probes) wrong += h.ReadPixel(h.renderTarget, p.x, p.y) != p.expected;

    char text[512];
    std::snprintf(text, sizeof text,
                  "badge blitted with its key (%ld), mirrored by CopySurfaceFX (%ld) and blitted beside it (%ld), a "
                  "window captured (BitBlitHWND2Image %ld), moved by GDI (BitBlit %ld) and blitted (%ld); %d of %d "
                  "probed pixels as expected; picture %sdemo_blit.bmp",
                  static_cast<long>(first), static_cast<long>(mirror), static_cast<long>(second),
                  static_cast<long>(grab), static_cast<long>(gdi), static_cast<long>(third),
                  static_cast<int>(std::size(probes)) - wrong, static_cast<int>(std::size(probes)),
                  c.outputFolder.c_str());
    detail = text;
    return first == 0 && mirror == 0 && second == 0 && grab != 0 && gdi != 5 && third == 0 && wrong == 0;
}

}  // namespace

DEMO_STEP(650, "a picture composed with blits and copies", PictureComposed);
