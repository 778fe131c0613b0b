// Render-to-texture ground for the Wine tests and the demo steps of render
// targets and depth buffers: a cube-map texture in the runtime's records,
// flat quads drawn straight from memory, and the viewport of a target.
#pragma once

#include <memory>

#include "hostsim.h"

namespace hostsim {

// The runtime's order of cube faces in a frame record (words 24 + 4 × face).
constexpr int kCubeFaces = 6;
extern const DWORD kCubeFaceCaps[kCubeFaces];  // +X, -X, +Y, -Y, +Z, -Z

// Frame record byte offset of face 0's surface.
constexpr uint32_t kCubeFace0Offset = 24;

// A cube-map texture as the runtime keeps one: a video-memory 3D cube map of
// size × size pixels per face in the render target's format, whose frame 0
// record holds the top surface (the +X face) at 12 and the six faces at
// 24 + 4 × face. The record owns the top surface; the faces live as its
// attachments.
struct CubeTexture {
    CubeTexture(HostDevice& host, DWORD size);
    HostTexture texture;
    IDirectDrawSurface7* faces[kCubeFaces] = {};

    // Whether Wine refuses such a cube map here (WineRefusesAt16Bpp); a test
    // then skips with kNoCubeMap as its message.
    static bool WineRefuses(HostDevice& host, DWORD size);
    static constexpr const char* kNoCubeMap =
        "Wine limit on a 16-bit display: no 3D cube map (CreateSurface gives D3DERR_INVALIDCALL)";
};

// A rectangle of one colour at depth z (0 near, 1 far), drawn with
// DrawPrimitive from memory as pre-transformed vertices, inside its own
// BeginScene and EndScene. Throws when a call fails.
void DrawQuad(HostDevice& host, float left, float top, float right, float bottom, float z, DWORD color);

// Sets the device's viewport to the whole of a width × height target.
void SetViewportSize(HostDevice& host, DWORD width, DWORD height);

// A surface's description, read with a prepared DDSURFACEDESC2.
DDSURFACEDESC2 DescriptionOf(IDirectDrawSurface7* surface);

// The depth buffer attached to `surface` (its reference released again, the
// attachment keeps it); null when there is none.
IDirectDrawSurface7* AttachedDepth(IDirectDrawSurface7* surface);

}  // namespace hostsim
