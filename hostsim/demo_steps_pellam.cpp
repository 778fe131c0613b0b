// Demo step of pellam: the game loads pellam.dll beside vornex.dll and reads
// fields of the runtime's records that the runtime offers no command for, on
// the thread that drives the real device (which runs the x87 unit at the
// precision Direct3D set).
#include <cstdio>
#include <vector>

#include "demo.h"

namespace {

using namespace hostsim;

std::string BesideFile(const std::string& path, const char* file) {
    const size_t cut = path.find_last_of("\\/");
    return (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + file;
}

bool RecordsReadThroughPellam(demo::Context& c, std::string& detail) {
    Library pellam(BesideFile(c.dllPath, "pellam.dll"));
    const auto peek = pellam.Bind(HOST_EXPORT(PeekMemInt));

    // The texture handle's chain, word by word: handle -> texture object ->
    // frame list (at 12) -> frame 0's record -> its surface (at 12). It must
    // be the surface vornex resolves for the same handle.
    const uint32_t texture = c.texture->handle();
    const uint32_t frameList = static_cast<uint32_t>(peek(static_cast<uint32_t>(peek(texture)) + 12));
    const uint32_t record = static_cast<uint32_t>(peek(frameList));
    const uint32_t surface = static_cast<uint32_t>(peek(record + 12));
    const uint32_t resolved =
        reinterpret_cast<uint32_t>(c.library->Bind(HOST_EXPORT(GetIDirectDrawSurface))(texture, 0));

    // A camera record with a 640x480 viewport: the field of view set, then
    // read back as the game would.
    std::vector<uint32_t> camera(0x360 / 4, 0);
    camera[0x24C / 4] = 640;
    camera[0x250 / 4] = 480;
    const uint32_t cameraHandle = reinterpret_cast<uint32_t>(camera.data());
    pellam.Bind(HOST_EXPORT(SetCamFOV))(cameraHandle, 90.0f);
    const float fov = pellam.Bind(HOST_EXPORT(GetCamFOV))(cameraHandle);

    char text[200];
    std::snprintf(text, sizeof text,
                  "frame 0's surface word %08X (GetIDirectDrawSurface: %08X), camera field of view %.5f after "
                  "SetCamFOV 90",
                  surface, resolved, fov);
    detail = text;
    return surface != 0 && surface == resolved && fov > 90.0001f && fov < 90.0002f;
}

}  // namespace

DEMO_STEP(850, "host records read through pellam.dll", RecordsReadThroughPellam);
