// Demo steps of render targets and depth buffers on the real device: the
// demo scene rendered into a texture made by CreateRenderTarget and drawn on
// a quad in the back buffer, and a cube map whose six faces, each with a
// depth buffer of its own, are rendered one by one and laid out as a cross.
#include <cstdio>
#include <cstring>

#include "demo.h"
#include "render_target_support.h"

namespace {

using namespace hostsim;

constexpr DWORD kFrame = 0xFF101010;  // what the back buffer shows around the pictures

// A textured, pre-transformed vertex.
struct TexturedVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

// Draws `texture` on the rectangle left, top to right, bottom of the back
// buffer, point-sampled.
void DrawTextured(HostDevice& h, IDirectDrawSurface7* texture, float left, float top, float right, float bottom) {
    TexturedVertex quad[4] = {
        {left, top, 0.5f, 1, 0xFFFFFFFF, 0, 0},
        {right, top, 0.5f, 1, 0xFFFFFFFF, 1, 0},
        {left, bottom, 0.5f, 1, 0xFFFFFFFF, 0, 1},
        {right, bottom, 0.5f, 1, 0xFFFFFFFF, 1, 1},
    };
    IDirect3DDevice7* d = h.device;
    Check(d->SetTexture(0, texture), "SetTexture");
    Check(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), "SetTextureStageState(COLOROP)");
    Check(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), "SetTextureStageState(COLORARG1)");
    Check(d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT), "SetTextureStageState(MAGFILTER)");
    Check(d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT), "SetTextureStageState(MINFILTER)");
    Check(d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE), "SetRenderState(ZENABLE)");
    Check(d->BeginScene(), "BeginScene");
    HRESULT hr = d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad, 4, 0);
    HRESULT end = d->EndScene();
    d->SetTexture(0, nullptr);
    Check(hr, "DrawPrimitive(textured quad)");
    Check(end, "EndScene");
}

bool RenderToTexture(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    HostTexture texture;
    texture.frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 64, 64, h.Color(0, 0, 0)));
    uint32_t record[3] = {0, 256, 256};
    int32_t created = c.library->Bind(HOST_EXPORT(CreateRenderTarget))(texture.handle(), record);
    if (created != 0) {
        detail = "CreateRenderTarget = " + std::to_string(created);
        return false;
    }
    IDirectDrawSurface7* target = texture.frames.surface(0);
    int32_t set = c.library->Bind(HOST_EXPORT(SetRenderTarget))(texture.handle());
    // The device keeps its viewport across SetRenderTarget: the scene is
    // drawn at the texture's size whatever size the game renders at.
    SetViewportSize(h, record[1], record[2]);
    demo::RenderScene(h, record[1], record[2]);
    int32_t restored = c.library->Bind(HOST_EXPORT(RestoreRenderTarget))();
    SetViewportSize(h, h.options.width, h.options.height);

    // The texture, on a quad three quarters of the back buffer's size.
    Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFrame, 1.0f, 0), "Clear");
    DrawTextured(h, target, 32, 32, 224, 224);
    h.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    uint32_t inTexture = h.ReadPixel(target, 238, 130);          // the scene's white square
    uint32_t onQuad = h.ReadPixel(h.renderTarget, 32 + 238 * 3 / 4, 32 + 130 * 3 / 4);
    uint32_t background = h.ReadPixel(h.renderTarget, 32 + 5 * 3 / 4, 32 + 250 * 3 / 4);
    uint32_t around = h.ReadPixel(h.renderTarget, 8, 8);
    std::string path = c.outputFolder + "demo_render_to_texture.bmp";
    WriteBmp(h.renderTarget, path);

    char text[400];
    std::snprintf(text, sizeof text,
                  "CreateRenderTarget = 0 (256x256, record names the texture: %s), SetRenderTarget = %d, "
                  "RestoreRenderTarget = %d; in the texture the square is %06X, on the quad %06X, the scene's "
                  "background %06X, around the quad %06X; picture %s",
                  record[0] == texture.handle() ? "yes" : "no", set, restored, inTexture, onQuad, background, around,
                  path.c_str());
    detail = text;
    return record[0] == texture.handle() && set == 3 && restored == 3 && inTexture == 0xFFFFFF &&
           onQuad == 0xFFFFFF && background == (demo::kSceneBackground & 0xFFFFFF) && around == (kFrame & 0xFFFFFF);
}

bool CubeFaces(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    constexpr DWORD kSize = 64;
    CubeTexture cube(h, kSize);
    int32_t buffers = c.library->Bind(HOST_EXPORT(AddCubemapZBuffers))(cube.texture.handle());
    auto setFace = c.library->Bind(HOST_EXPORT(SetCubemapRenderTarget));
    const DWORD colours[kCubeFaces] = {0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFF40E0E0, 0xFFE040E0};
    int faceResults = 0;
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        if (setFace(cube.texture.handle(), face) == D3D_OK) ++faceResults;
        SetViewportSize(h, kSize, kSize);
        Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colours[face], 1.0f, 0), "Clear(face)");
        // A white square, nearer, under a darker one drawn later and farther:
        // each face's own depth buffer keeps the white in front.
        Check(h.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), "SetRenderState(ZENABLE)");
        float at = 8.0f + 6.0f * face;
        DrawQuad(h, at, at, at + 20, at + 20, 0.2f, 0xFFFFFFFF);
        DrawQuad(h, at + 10, at + 10, at + 34, at + 34, 0.7f, 0xFF202020);
    }
    int32_t restored = c.library->Bind(HOST_EXPORT(RestoreRenderTarget))();
    SetViewportSize(h, h.options.width, h.options.height);

    // The faces laid out as an unfolded cube: -X, +Z, +X, -Z in a row, +Y
    // above and -Y below +Z.
    Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET, kFrame, 1.0f, 0), "Clear");
    const struct {
        int face;
        DWORD x, y;
    } layout[kCubeFaces] = {{1, 0, 96}, {4, 64, 96}, {0, 128, 96}, {5, 192, 96}, {2, 64, 32}, {3, 64, 160}};
    int copied = 0;
    bool colours_ok = true;
    for (const auto& place : layout) {
        if (SUCCEEDED(h.renderTarget->BltFast(place.x, place.y, cube.faces[place.face], nullptr, DDBLTFAST_WAIT)))
            ++copied;
        colours_ok = colours_ok && h.ReadPixel(h.renderTarget, place.x + 60, place.y + 4) ==
                                       (colours[place.face] & 0xFFFFFF);
        float at = 8.0f + 6.0f * place.face;
        colours_ok = colours_ok && h.ReadPixel(h.renderTarget, place.x + DWORD(at) + 15, place.y + DWORD(at) + 15) ==
                                       0xFFFFFF;
    }
    std::string path = c.outputFolder + "demo_cube_faces.bmp";
    WriteBmp(h.renderTarget, path);

    char text[400];
    std::snprintf(text, sizeof text,
                  "AddCubemapZBuffers = %d, SetCubemapRenderTarget = 0 for %d of 6 faces, RestoreRenderTarget = %d, "
                  "%d faces laid out, each in its colour with its white square in front: %s; picture %s",
                  buffers, faceResults, restored, copied, colours_ok ? "yes" : "no", path.c_str());
    detail = text;
    return buffers == 1 && faceResults == kCubeFaces && restored == 3 && copied == kCubeFaces && colours_ok;
}

}  // namespace

DEMO_STEP(310, "a scene rendered into a texture, drawn on a quad in the back buffer", RenderToTexture);
DEMO_STEP(320, "a cube map rendered face by face, each face with its own depth buffer", CubeFaces);
