// Demo step of surface inspection: a game builds a mip chain level by level
// from its top surface with GetMipMapAddress and GetMipmap, reads back what
// each level holds, and lists the surfaces DirectDraw has.
#include <cstdio>
#include <cstring>
#include <vector>

#include "demo.h"

namespace {

using namespace hostsim;

bool MipChainFilledLevelByLevel(demo::Context& c, std::string& detail) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    desc.dwWidth = desc.dwHeight = 64;
    desc.dwMipMapCount = 4;
    desc.ddpfPixelFormat = c.host->pixelFormat;
    IDirectDrawSurface7* top = nullptr;
    Check(c.host->directDraw->CreateSurface(&desc, &top, nullptr), "CreateSurface(mip chain)");
    HostTexture texture;
    texture.frames.AddFrame(top);  // the record owns the chain now
    const uint32_t handle = texture.handle();

    // The game paints its top level and lets each smaller level be a scaled
    // copy of it.
    IDirectDrawSurface7* source = c.host->CreateSurface(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 64, 64,
                                                        c.host->Color(0x30, 0xA0, 0xE0));
    const auto address = c.library->Bind(HOST_EXPORT(GetMipMapAddress));
    const auto copy = c.library->Bind(HOST_EXPORT(GetMipmap));
    const auto caps = c.library->Bind(HOST_EXPORT(GetSurfaceCaps));
    const int32_t count = c.library->Bind(HOST_EXPORT(CountMipMaps))(handle);
    bool ok = count == 4;
    detail = std::to_string(count) + " levels:";
    for (int32_t level = 0; level < count; ++level) {
        IDirectDrawSurface7* surface = address(handle, level);
        uint32_t block[5] = {};
        ok = ok && surface && copy(surface, source) == DD_OK && caps(handle, level, block) == 0;
        const uint32_t pixel = surface ? c.host->ReadPixel(surface, 0, 0) : 0;
        ok = ok && block[3] == (64u >> level) && pixel == 0x30A0E0;
        char text[64];
        std::snprintf(text, sizeof text, " %ux%u %06X", block[3], block[4], pixel);
        detail += text;
    }
    ok = ok && address(handle, count) == nullptr;
    source->Release();

    std::vector<uint32_t> records(9 * 128);
    const int32_t surfaces = c.library->Bind(HOST_EXPORT(EnumDD7Surfaces))(records.data());
    uint32_t depthPixels = 0xFFFFFFFF;
    for (int32_t i = 0; i < surfaces; ++i)
        if (records[9 * i] == reinterpret_cast<uint32_t>(c.host->depthBuffer)) depthPixels = records[9 * i + 7];
    char text[96];
    std::snprintf(text, sizeof text, "; EnumDD7Surfaces: %d surfaces, depth buffer memory at %08X", surfaces,
                  depthPixels);
    detail += text;
    return ok && surfaces >= 6 && depthPixels != 0xFFFFFFFF;
}

}  // namespace

DEMO_STEP(400, "a mip chain filled level by level from its top surface", MipChainFilledLevelByLevel);
