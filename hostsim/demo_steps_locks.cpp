// Demo step of the render-state locks: the game locks Z buffering off, and
// the runtime's own attempt to turn it on for its next frame is swallowed on
// the real device, so a farther square drawn later covers the triangle.
#include <cstdio>

#include "demo.h"

namespace {

using namespace hostsim;

using FlagFn = void(__stdcall*)();

bool LockedStateHolds(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    Check(h.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE), "SetRenderState(ZENABLE)");
    c.library->Bind<FlagFn>("_LockZBuffer@0")();

    // The frame of the attach steps: the runtime enables Z buffering itself
    // before drawing a triangle and, later and farther away, a white square.
    const DWORD back = 0xFF203050;
    std::vector<Vertex> vertices = {
        {128, 24, 0.5f, 1, 0xFFFF4040},  {232, 224, 0.5f, 1, 0xFF40FF40}, {24, 224, 0.5f, 1, 0xFF4060FF},
        {160, 110, 0.8f, 1, 0xFFFFFFFF}, {244, 110, 0.8f, 1, 0xFFFFFFFF}, {244, 190, 0.8f, 1, 0xFFFFFFFF},
        {160, 190, 0.8f, 1, 0xFFFFFFFF},
    };
    std::vector<WORD> indices = {0, 1, 2, 3, 4, 5, 3, 5, 6};
    RenderFrame(h, back, vertices, indices);
    DWORD zEnable = 0xFFFFFFFF;
    Check(h.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable), "GetRenderState(ZENABLE)");
    uint32_t overlap = h.ReadPixel(h.renderTarget, 175, 170);

    c.library->Bind<FlagFn>("_UnlockZBuffer@0")();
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
