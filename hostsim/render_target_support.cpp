/*
 * Builds cube maps, draws flat quads and reads surface facts, passing nearly every DirectDraw and
 * Direct3D result through Check, so that a failed call throws; a missing depth buffer is reported
 * as null instead. One description serves both the creation of a cube map and the question whether
 * Wine refuses it. Surface pointers handed out or kept beside the frame record are borrowed: they
 * stay good while the owning surface lives.
 */
#include "render_target_support.h"

#include <cstring>

namespace hostsim {

const DWORD kCubeFaceCaps[kCubeFaces] = {DDSCAPS2_CUBEMAP_POSITIVEX, DDSCAPS2_CUBEMAP_NEGATIVEX,
                                         DDSCAPS2_CUBEMAP_POSITIVEY, DDSCAPS2_CUBEMAP_NEGATIVEY,
                                         DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ};

DDSURFACEDESC2 DescriptionOf(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    Check(surface->GetSurfaceDesc(&desc), "GetSurfaceDesc");
    return desc;
}

// GetAttachedSurface adds a reference, which is dropped at once. The caller must not release the
// result, nor use it after the attachment has ended.
IDirectDrawSurface7* AttachedDepth(IDirectDrawSurface7* surface) {
    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, {0}};
    IDirectDrawSurface7* depth = nullptr;
    if (FAILED(surface->GetAttachedSurface(&caps, &depth)) || !depth) return nullptr;
    depth->Release();
    return depth;
}

namespace {

DDSURFACEDESC2 CubeDescription(const HostDevice& host, DWORD size) {
    DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                      DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY);
    desc.ddsCaps.dwCaps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    desc.dwWidth = desc.dwHeight = size;
    desc.ddpfPixelFormat = host.pixelFormat;
    return desc;
}

}  // namespace

bool CubeTexture::WineRefuses(HostDevice& host, DWORD size) {
    return WineRefusesAt16Bpp(host, CubeDescription(host, size));
}

// AddFrame comes before the face lookups so that, if one of them throws, destroying the texture
// member still releases the top surface.
CubeTexture::CubeTexture(HostDevice& host, DWORD size) {
    DDSURFACEDESC2 desc = CubeDescription(host, size);
    IDirectDrawSurface7* top = nullptr;
    Check(host.directDraw->CreateSurface(&desc, &top, nullptr), "CreateSurface(cube map)");
    texture.frames.AddFrame(top);  // the record owns the top surface from here
    faces[0] = top;
    for (int face = 1; face < kCubeFaces; ++face) {
        DDSCAPS2 caps{0, kCubeFaceCaps[face], 0, {0}};
        Check(top->GetAttachedSurface(&caps, &faces[face]), "GetAttachedSurface(cube face)");
        faces[face]->Release();  // the cube map keeps its faces
    }
    // The record is indexed in 32-bit words: face 0 goes to word 24 / 4 = 6 and face 5 to word 11,
    // byte 44. These entries add no references.
    FrameRecord& record = *texture.frames.record(0);
    for (int face = 0; face < kCubeFaces; ++face)
        record[kCubeFace0Offset / 4 + face] = reinterpret_cast<uint32_t>(faces[face]);
}

void DrawQuad(HostDevice& host, float left, float top, float right, float bottom, float z, DWORD color) {
    // The strip order makes triangles 0-1-2 and 1-2-3. Going round the rectangle instead would
    // leave part of it uncovered.
    Vertex quad[4] = {
        {left, top, z, 1, color},
        {right, top, z, 1, color},
        {left, bottom, z, 1, color},
        {right, bottom, z, 1, color},
    };
    IDirect3DDevice7* d = host.device;
    Check(d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), "SetRenderState(LIGHTING)");
    Check(d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), "SetRenderState(CULLMODE)");
    // Stage 0 takes the vertex colour alone, so a texture still bound there doesn't tint the quad.
    // These states stay set afterwards.
    Check(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), "SetTextureStageState(COLOROP)");
    Check(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), "SetTextureStageState(COLORARG1)");
    Check(d->BeginScene(), "BeginScene");
    // Both results are checked after EndScene, so a failed draw doesn't leave the scene open.
    HRESULT hr = d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, quad, 4, 0);
    HRESULT end = d->EndScene();
    Check(hr, "DrawPrimitive");
    Check(end, "EndScene");
}

void SetViewportSize(HostDevice& host, DWORD width, DWORD height) {
    D3DVIEWPORT7 viewport{0, 0, width, height, 0.0f, 1.0f};
    Check(host.device->SetViewport(&viewport), "SetViewport");
}

}  // namespace hostsim
