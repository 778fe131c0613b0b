// Soak families of the render-target and depth/stencil exports. Each level
// makes its targets once (a texture turned into a render target, a texture
// moved to video memory, a bump target where the device has bump mapping,
// cube maps in the runtime's records, depth and stencil buffers) and renders
// into every one of them each frame, back to the back buffer before the
// runtime's own frame is drawn.
#include "render_target_support.h"
#include "soak.h"

namespace {

using namespace hostsim;
using soak::Context;
using soak::Expect;

constexpr DWORD kTargetSize = 128;
constexpr DWORD kFaceSize = 32;
constexpr DWORD kDepthTargetSize = 64;
constexpr int32_t kTargetSet = 3;  // SetRenderTarget's and RestoreRenderTarget's D3D_OK
constexpr int kCheckEvery = 100;   // frames between pixel read-backs (locks are slow under Wine)

const DWORD kFaceColours[kCubeFaces] = {0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFF40E0E0, 0xFFE040E0};

void ExpectPixel(HostDevice& h, IDirectDrawSurface7* surface, DWORD x, DWORD y, DWORD colour, const char* what) {
    Expect(h.ReadPixel(surface, x, y), colour & 0xFFFFFF, what);
}

// The device's render target, as GetRenderTarget reports it, must be `surface`.
void ExpectTarget(const Context& c, IDirectDrawSurface7* surface, const char* what) {
    IDirectDrawSurface7* current = c.Bind(HOST_EXPORT(GetRenderTarget))();
    Expect(reinterpret_cast<uint32_t>(current), reinterpret_cast<uint32_t>(surface), what);
}

void BackToBackBuffer(const Context& c) {
    Expect(c.Bind(HOST_EXPORT(RestoreRenderTarget))(), kTargetSet, "RestoreRenderTarget");
    ExpectTarget(c, c.host.renderTarget, "GetRenderTarget after RestoreRenderTarget");
    SetViewportSize(c.host, c.host.options.width, c.host.options.height);
}

// A white square at depth 0.2 under a dark one drawn later at 0.7, over
// each other from `at` on: with a working depth buffer the white stays in
// front where they overlap.
void DrawDepthPair(HostDevice& h, float at) {
    Check(h.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), "SetRenderState(ZENABLE)");
    Check(h.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE), "SetRenderState(ZWRITEENABLE)");
    Check(h.device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL), "SetRenderState(ZFUNC)");
    DrawQuad(h, at, at, at + 16, at + 16, 0.2f, 0xFFFFFFFF);
    DrawQuad(h, at + 8, at + 8, at + 24, at + 24, 0.7f, 0xFF202020);
}

// CreateRenderTarget, CreateVidmemTexture, CreateBumpTarget and
// SupportsRenderTexture at the level's start; SetRenderTarget,
// SetCubemapRenderTarget over the six faces, RestoreRenderTarget and
// GetRenderTarget every frame. The new textures stay bound to the device's
// stages while the runtime draws, and are unbound at the end.
class RenderTargets : public soak::Level {
public:
    explicit RenderTargets(Context& c) : cube_(c.host, kFaceSize) {
        HostDevice& h = c.host;
        target_.frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 64, 64, h.Color(0, 0, 0)));
        Expect(c.Bind(HOST_EXPORT(CreateRenderTarget))(target_.handle(), record_), 0,
               "CreateRenderTarget");
        Expect(record_[0], target_.handle(), "CreateRenderTarget's record");
        Expect(Word(*target_.frames.record(0), FrameOffset::kWidth), kTargetSize, "CreateRenderTarget's frame width");
        Expect(AttachedDepth(target_.frames.surface(0)) != nullptr, 1, "CreateRenderTarget's depth buffer");

        vidmem_.frames.AddFrame(
            h.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 64, 64, h.Color(200, 100, 50)));
        Expect(c.Bind(HOST_EXPORT(CreateVidmemTexture))(vidmem_.handle(), 32, 32), 0, "CreateVidmemTexture");
        IDirectDrawSurface7* moved = vidmem_.frames.surface(0);
        Expect(DescriptionOf(moved).ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, DDSCAPS_VIDEOMEMORY,
               "CreateVidmemTexture's caps");
        ExpectPixel(h, moved, 20, 20, 0xC86432, "CreateVidmemTexture's picture");

        if (c.Bind(HOST_EXPORT(SupportsBumpMapping))() == 1) {
            bump_ = std::make_unique<HostTexture>();
            bump_->frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 64, 64, 0));
            Expect(c.Bind(HOST_EXPORT(CreateBumpTarget))(bump_->handle()), 1, "CreateBumpTarget");
            Expect(DescriptionOf(bump_->frames.surface(0)).ddpfPixelFormat.dwFlags, DDPF_BUMPDUDV,
                   "CreateBumpTarget's format");
        }
        Expect(c.Bind(HOST_EXPORT(SupportsRenderTexture))(), 1, "SupportsRenderTexture");
    }

    void Frame(Context& c) override {
        HostDevice& h = c.host;
        IDirectDrawSurface7* target = target_.frames.surface(0);
        // Not bound while it is rendered into.
        Check(h.device->SetTexture(0, nullptr), "SetTexture(0, none)");
        const DWORD background = 0xFF000000 | ((static_cast<DWORD>(c.frame) * 0x030507) & 0x7F7F7F);
        Expect(c.Bind(HOST_EXPORT(SetRenderTarget))(target_.handle()), kTargetSet, "SetRenderTarget");
        ExpectTarget(c, target, "GetRenderTarget after SetRenderTarget");
        SetViewportSize(h, kTargetSize, kTargetSize);
        Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0),
              "Clear(render target)");
        DrawDepthPair(h, 40);

        auto setFace = c.Bind(HOST_EXPORT(SetCubemapRenderTarget));
        for (uint32_t face = 0; face < kCubeFaces; ++face) {
            Expect(setFace(cube_.texture.handle(), face), D3D_OK, "SetCubemapRenderTarget");
            ExpectTarget(c, cube_.faces[face], "GetRenderTarget after SetCubemapRenderTarget");
            SetViewportSize(h, kFaceSize, kFaceSize);
            Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET, kFaceColours[face], 1.0f, 0), "Clear(cube face)");
        }
        BackToBackBuffer(c);

        if (c.frame % kCheckEvery == 0) {
            ExpectPixel(h, target, 4, 4, background, "the render target's background");
            ExpectPixel(h, target, 52, 52, 0xFFFFFFFF, "the render target's near square");
            for (int face = 0; face < kCubeFaces; ++face)
                ExpectPixel(h, cube_.faces[face], 16, 16, kFaceColours[face], "a cube face's colour");
        }
        // The runtime draws its frame with the level's textures bound.
        Check(h.device->SetTexture(0, target), "SetTexture(render target)");
        Check(h.device->SetTexture(1, bump_ ? bump_->frames.surface(0) : vidmem_.frames.surface(0)),
              "SetTexture(stage 1)");
    }

    void End(Context& c) override {
        Check(c.host.device->SetTexture(0, nullptr), "SetTexture(0, none)");
        Check(c.host.device->SetTexture(1, nullptr), "SetTexture(1, none)");
        ExpectTarget(c, c.host.renderTarget, "GetRenderTarget at the level's end");
    }

private:
    CubeTexture cube_;
    HostTexture target_;
    uint32_t record_[3] = {0, kTargetSize, kTargetSize};
    HostTexture vidmem_;
    std::unique_ptr<HostTexture> bump_;
};

// AddZBuffer, AddCubemapZBuffers and CreateStencilBuffer at the level's
// start; every frame the texture with its depth/stencil buffer and each cube
// face with its depth buffer are rendered into with the depth test on.
class DepthBuffers : public soak::Level {
public:
    explicit DepthBuffers(Context& c) : cube_(c.host, kFaceSize) {
        HostDevice& h = c.host;
        target_.frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY,
                                                kDepthTargetSize, kDepthTargetSize, 0));
        IDirectDrawSurface7* target = target_.frames.surface(0);
        Expect(c.Bind(HOST_EXPORT(AddZBuffer))(target_.handle()), 1, "AddZBuffer");
        IDirectDrawSurface7* depth = AttachedDepth(target);
        Expect(depth != nullptr, 1, "AddZBuffer's buffer attached");
        Expect(DescriptionOf(depth).dwWidth, kDepthTargetSize, "AddZBuffer's buffer width");

        Expect(c.Bind(HOST_EXPORT(AddCubemapZBuffers))(cube_.texture.handle()), 1, "AddCubemapZBuffers");
        for (IDirectDrawSurface7* face : cube_.faces) {
            IDirectDrawSurface7* faceDepth = AttachedDepth(face);
            Expect(faceDepth != nullptr, 1, "AddCubemapZBuffers' buffer attached");
            Expect(DescriptionOf(faceDepth).dwWidth, kFaceSize, "AddCubemapZBuffers' buffer width");
        }
        ExpectTarget(c, h.renderTarget, "GetRenderTarget after AddCubemapZBuffers");

        Expect(c.Bind(HOST_EXPORT(SetRenderTarget))(target_.handle()), kTargetSet, "SetRenderTarget");
        Expect(c.Bind(HOST_EXPORT(CreateStencilBuffer))(), D3D_OK, "CreateStencilBuffer");
        const DDSURFACEDESC2 stencil = DescriptionOf(AttachedDepth(target));
        Expect(stencil.ddpfPixelFormat.dwFlags, DDPF_ZBUFFER | DDPF_STENCILBUFFER, "CreateStencilBuffer's format");
        Expect(stencil.dwWidth, kDepthTargetSize, "CreateStencilBuffer's width");
        BackToBackBuffer(c);
    }

    void Frame(Context& c) override {
        HostDevice& h = c.host;
        IDirectDrawSurface7* target = target_.frames.surface(0);
        Expect(c.Bind(HOST_EXPORT(SetRenderTarget))(target_.handle()), kTargetSet, "SetRenderTarget");
        SetViewportSize(h, kDepthTargetSize, kDepthTargetSize);
        // Refused without a stencil buffer in use.
        Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000040, 1.0f,
                              static_cast<DWORD>(c.frame) & 0xFF),
              "Clear(depth/stencil target)");
        DrawDepthPair(h, 16);

        auto setFace = c.Bind(HOST_EXPORT(SetCubemapRenderTarget));
        for (uint32_t face = 0; face < kCubeFaces; ++face) {
            Expect(setFace(cube_.texture.handle(), face), D3D_OK, "SetCubemapRenderTarget");
            SetViewportSize(h, kFaceSize, kFaceSize);
            Check(h.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFaceColours[face], 1.0f, 0),
                  "Clear(cube face and depth)");
            DrawDepthPair(h, 2);
        }
        BackToBackBuffer(c);

        if (c.frame % kCheckEvery == 0) {
            ExpectPixel(h, target, 28, 28, 0xFFFFFFFF, "the near square in front on the stencil target");
            ExpectPixel(h, target, 36, 36, 0xFF202020, "the far square behind it");
            for (IDirectDrawSurface7* face : cube_.faces)
                ExpectPixel(h, face, 14, 14, 0xFFFFFFFF, "the near square in front on a cube face");
        }
    }

private:
    CubeTexture cube_;
    HostTexture target_;
};

}  // namespace

SOAK_LEVEL_FAMILY("render targets and cube faces", RenderTargets);
SOAK_LEVEL_FAMILY("depth and stencil buffers", DepthBuffers);
