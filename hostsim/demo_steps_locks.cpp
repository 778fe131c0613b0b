// Demo step of the render-state locks: the game locks Z buffering off, and
// the runtime's own attempt to turn it on for its next frame is swallowed on
// the real device, so a farther square drawn later covers the triangle.
#include <cstdio>

#include "demo.h"

namespace {

using namespace hostsim;

bool LockedStateHolds(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    Check(h.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE), "SetRenderState(ZENABLE)");
    c.library->Bind(HOST_EXPORT(LockZBuffer))();

    // The scene of the attach steps, whose runtime enables Z buffering itself.
    demo::RenderScene(h);
    DWORD zEnable = 0xFFFFFFFF;
    Check(h.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable), "GetRenderState(ZENABLE)");
    const demo::Pixel at = demo::ScenePixel(h, 175, 170);
    uint32_t overlap = h.ReadPixel(h.renderTarget, at.x, at.y);

    c.library->Bind(HOST_EXPORT(UnlockZBuffer))();
    Check(h.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), "SetRenderState(ZENABLE)");
    WriteBmp(h.renderTarget, c.outputFolder + "demo_locked_zbuffer.bmp");

    char text[512];
    std::snprintf(text, sizeof text,
                  "LockZBuffer with Z off: the runtime's SetRenderState(ZENABLE, TRUE) swallowed, device ZENABLE %lu, "
                  "the farther square covers the triangle (%06X); picture %sdemo_locked_zbuffer.bmp",
                  static_cast<unsigned long>(zEnable), overlap, c.outputFolder.c_str());
    detail = text;
    return zEnable == D3DZB_FALSE && overlap == 0xFFFFFF;
}

}  // namespace

DEMO_STEP(300, "a locked render state holds against the runtime's own call", LockedStateHolds);
