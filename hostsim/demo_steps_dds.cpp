// Demo step of DDS loading: the game replaces a texture of its own by a DXT1
// texture read from a DDS file (one that ImageMagick wrote, mip chain
// included), and the runtime draws it on the real device as if it were its
// own texture.
#include <cstdio>
#include <string>

#include "demo.h"

namespace {

using namespace hostsim;


struct TexturedVertex {
    float x, y, z, rhw;
    float u, v;
};

bool LoadedTextureIsDrawn(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    // The game's folder's texture.dds (the DXT1 test file of seven levels).
    std::string path = hostsim::Library::BesideProgram("texture.dds");
    HostTexture texture;
    texture.frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 64, 64, h.Color(255, 0, 255)));
    int32_t result = c.library->Bind(HOST_EXPORT(LoadDDS))(texture.handle(), path.c_str());
    IDirectDrawSurface7* loaded = texture.frames.surface(0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    Check(loaded->GetSurfaceDesc(&desc), "GetSurfaceDesc(loaded)");

    // The runtime's draw: a 192×192 quad with the texture, filtered, on a
    // cleared target.
    IDirect3DDevice7* d = h.device;
    Check(d->BeginScene(), "BeginScene");
    Check(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, demo::kSceneBackground, 1.0f, 0), "Clear");
    Check(d->SetTexture(0, loaded), "SetTexture");
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    TexturedVertex quad[4] = {{32, 32, 0.5f, 1, 0, 0}, {224, 32, 0.5f, 1, 1, 0},
                              {32, 224, 0.5f, 1, 0, 1}, {224, 224, 0.5f, 1, 1, 1}};
    Check(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_TEX1, quad, 4, 0), "DrawPrimitive");
    Check(d->EndScene(), "EndScene");
    Check(d->SetTexture(0, nullptr), "SetTexture(null)");
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);

    // Inside the quad: the picture (yellow at the bottom left fading to navy
    // at the top right, under a checkerboard); outside: the background.
    uint32_t bottomLeft = h.ReadPixel(h.renderTarget, 40, 216);
    uint32_t topRight = h.ReadPixel(h.renderTarget, 216, 40);
    uint32_t outside = h.ReadPixel(h.renderTarget, 8, 8);
    WriteBmp(h.renderTarget, c.outputFolder + "demo_dds.bmp");

    char text[512];
    std::snprintf(text, sizeof text,
                  "LoadDDS %d: a %lux%lu \"%.4s\" texture of %lu levels from %s, drawn: %06X at the bottom left, %06X "
                  "at the top right, %06X outside; picture %sdemo_dds.bmp",
                  result, static_cast<unsigned long>(desc.dwWidth), static_cast<unsigned long>(desc.dwHeight),
                  reinterpret_cast<const char*>(&desc.ddpfPixelFormat.dwFourCC),
                  static_cast<unsigned long>(desc.dwMipMapCount), "texture.dds", bottomLeft, topRight,
                  outside, c.outputFolder.c_str());
    detail = text;
    auto red = [](uint32_t c) { return c >> 16 & 255; };
    auto blue = [](uint32_t c) { return c & 255; };
    return result == 0 && desc.ddpfPixelFormat.dwFourCC == MAKEFOURCC('D', 'X', 'T', '1') &&
           desc.dwMipMapCount == 7 && red(bottomLeft) > blue(bottomLeft) && blue(topRight) > red(topRight) &&
           outside == (demo::kSceneBackground & 0xFFFFFF);
}

}  // namespace

DEMO_STEP(700, "a DDS file's DXT1 texture replaces a host texture and is drawn", LoadedTextureIsDrawn);
