// Demo steps of the foundation: the DLL loaded and bound as the runtime binds
// it, real DirectX 7 objects, host handles, attachment, a rendered frame
// written to a picture, detachment and release.
#include <cstdio>

#include "demo.h"

namespace {

using namespace hostsim;

bool BindExports(demo::Context& c, std::string& detail) {
    // The library is kept in the context because the later steps call into it. Vornex is built
    // from it, so ReleaseAll drops Vornex first and the library after it.
    c.library = std::make_unique<Library>(c.dllPath);
    c.vornex = std::make_unique<Vornex>(*c.library);
    for (const std::string& name : kVornexExports) c.library->Address(name.c_str());
    // The runtime binds decorated names only; an undecorated duplicate would
    // mean the export table is not the one the runtime expects.
    if (c.library->Find("SetSystemProperties") != nullptr) {
        detail = "undecorated name SetSystemProperties is exported too";
        return false;
    }
    detail = std::to_string(kVornexExports.size()) + " exports bound by decorated name from " + c.dllPath;
    return true;
}

bool CreateObjects(demo::Context& c, std::string& detail) {
    DeviceOptions options;
    options.width = c.switches.width;
    options.height = c.switches.height;
    c.host = std::make_unique<HostDevice>(options);
    const HostDevice& h = *c.host;
    detail = std::string(IsEqualGUID(h.deviceType, IID_IDirect3DTnLHalDevice) ? "TnL HAL" : "HAL") + " device, " +
             std::to_string(h.options.width) + "x" + std::to_string(h.options.height) + " render target, " +
             std::to_string(h.pixelFormat.dwRGBBitCount) + "-bit, D16 depth buffer";
    // The render target takes the display's format: a window cannot choose
    // its colour depth.
    const int asked = c.switches.bpp;
    // A different depth only adds a note and does not fail the step: asking for 16 bits on a
    // 32-bit display still returns true. Zero means that no depth was asked for.
    if (asked != 0 && static_cast<DWORD>(asked) != h.pixelFormat.dwRGBBitCount)
        detail += " (" + std::to_string(asked) + " bits asked; a window has the display's depth)";
    return true;
}

// Needs the device from CreateObjects. The two texture frames differ in size and colour, and
// HandlesResolved later asks the DLL for both by index.
bool BuildHandles(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    c.texture = std::make_unique<HostTexture>();
    c.texture->frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 64, 64, h.Color(255, 200, 0)));
    c.texture->frames.AddFrame(h.CreateSurface(DDSCAPS_TEXTURE, 32, 32, h.Color(0, 200, 255)));
    c.image = std::make_unique<HostImage>();
    c.image->frames.AddFrame(h.CreateSurface(DDSCAPS_OFFSCREENPLAIN, 16, 16, h.Color(255, 255, 255)));
    c.image->frames.AddEmptyFrame();
    detail = "a texture with 2 frames, an image with a frame and an empty frame";
    return true;
}

bool Attach(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    // Addresses and contents must be read before attachment; afterwards the slots hold the
    // interceptors, and SlotsPatched and Detach would have nothing to compare with.
    c.slots = InterceptedSlotAddresses(h.device, h.directDraw);
    c.originals = SlotValues(c.slots);
    ULONG before = RefCount(h.renderTarget);
    int32_t result = c.vornex->SetSystemProperties(h.direct3D, h.device, h.directDraw, 1, 1);
    // Taken from the result alone, so that Detach still runs when the call succeeded but the
    // reference check below fails the step.
    c.attached = result == 0;
    ULONG after = RefCount(h.renderTarget);
    detail = "SetSystemProperties = " + std::to_string(result) + ", render target references " +
             std::to_string(before) + " -> " + std::to_string(after);
    // Attachment must take exactly one reference on the render target, for example 1 -> 2. Detach
    // checks that the same one is given back.
    return result == 0 && after == before + 1;
}

bool SlotsPatched(demo::Context& c, std::string& detail) {
    std::vector<void*> now = SlotValues(c.slots);
    int patched = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        // A slot counts only if its value changed and the new address lies inside the DLL, so a
        // change made by anything else is not taken for an interceptor.
        if (now[i] != c.originals[i] && c.library->Contains(now[i])) ++patched;
    }
    // The page protection is only reported; it does not decide the result.
    DWORD protection = PageProtection(c.slots[0]);
    detail = std::to_string(patched) + " of 7 slots hold interceptors inside vornex.dll; device table page " +
             (IsWritableProtection(protection) ? "writable" : "read-only") + " (" + Hex(protection) + ")";
    return patched == 7;
}

bool HandlesResolved(demo::Context& c, std::string& detail) {
    auto get = c.vornex->GetIDirectDrawSurface;
    uint32_t texture = c.texture->handle();
    // The pointers themselves are compared, so the DLL must hand out the very surfaces put in by
    // BuildHandles, and null for a zero handle.
    bool ok = get(texture, 0) == c.texture->frames.surface(0) && get(texture, 1) == c.texture->frames.surface(1) &&
              get(0, 0) == nullptr;
    detail = "GetIDirectDrawSurface gives frames 0 and 1 of the texture, 0 for a null handle";
    return ok;
}

// The depth buffer keeps the triangle in front where the square overlaps it.
bool FrameRendered(demo::Context& c, std::string& detail) {
    HostDevice& h = *c.host;
    const DWORD back = demo::kSceneBackground;
    demo::RenderScene(h);
    const auto read = [&h](DWORD x, DWORD y) {
        const demo::Pixel p = demo::ScenePixel(h, x, y);
        return h.ReadPixel(h.renderTarget, p.x, p.y);
    };
    // The three points are given in the 256x256 layout. (5, 250) lies below the triangle, whose
    // base is at y = 224. (238, 130) is in the square but right of the triangle, whose edge is
    // near x = 183 there. (175, 170) is inside both shapes.
    uint32_t corner = read(5, 250);
    uint32_t square = read(238, 130);
    uint32_t covered = read(175, 170);
    char text[160];
    std::snprintf(text, sizeof text, "background %06X, square %06X, triangle over the square %06X", corner, square,
                  covered);
    detail = text;
    // The mask drops the alpha byte, so 0xFF203050 is compared as 0x203050. The triangle's colour
    // is blended from its corners, so the covered point is only required to be neither white nor
    // background.
    return corner == (back & 0xFFFFFF) && square == 0xFFFFFF && covered != square && covered != corner;
}

bool PictureWritten(demo::Context& c, std::string& detail) {
    // The folder is joined as it stands: an empty one puts the picture in the current directory.
    // The picture shows what FrameRendered left in the render target.
    std::string path = c.outputFolder + "demo_frame.bmp";
    WriteBmp(c.host->renderTarget, path);
    detail = path;
    return true;
}

bool Detach(demo::Context& c, std::string& detail) {
    if (!c.attached) {
        // The attach step failed or did not run, and said so.
        detail = "nothing to detach";
        return true;
    }
    ULONG before = RefCount(c.host->renderTarget);
    int32_t result = c.vornex->RemoveSystemProperties();
    // Cleared before the checks, so ReleaseAll does not detach a second time when this step fails.
    c.attached = false;
    ULONG after = RefCount(c.host->renderTarget);
    std::vector<void*> now = SlotValues(c.slots);
    bool restored = now == c.originals;
    detail = "RemoveSystemProperties = " + std::to_string(result) + ", " +
             (restored ? "all 7 slots hold the original methods" : "some slots were not restored") +
             ", render target references " + std::to_string(before) + " -> " + std::to_string(after);
    // Success is 1 here, whereas SetSystemProperties reports it as 0. Adding 1 to after, rather
    // than subtracting from before, keeps the unsigned counts from wrapping below zero.
    return result == 1 && restored && after + 1 == before;
}

bool ReleaseAll(demo::Context& c, std::string& detail) {
    // Still set only if Detach did not get as far as clearing it. The DLL has to be detached
    // before it is unloaded, or the patched slots would point into code that is gone.
    if (c.attached) c.vornex->RemoveSystemProperties();
    bool loaded = c.library != nullptr;
    // The order matters: the handles go first so their surfaces are not still held when the host
    // counts what is left, and the library goes last because the objects before it may still need
    // its code.
    c.texture.reset();
    c.image.reset();
    std::vector<std::string> leaks;
    // Without a host, because CreateObjects failed or was skipped, the list stays empty and the
    // step succeeds.
    if (c.host) leaks = c.host->Release();
    c.host.reset();
    c.vornex.reset();
    c.library.reset();
    if (leaks.empty()) {
        detail = std::string("every DirectX object released to 0 references") + (loaded ? ", vornex.dll unloaded" : "");
        return true;
    }
    for (const std::string& leak : leaks) detail += (detail.empty() ? "" : "; ") + leak;
    return false;
}

}  // namespace

demo::Pixel demo::ScenePixel(const HostDevice& host, DWORD x, DWORD y) {
    // Multiplying before dividing keeps the precision: at a width of 640, x = 238 gives 238 * 640
    // / 256 = 595, while 238 / 256 would already be 0.
    return {x * host.options.width / 256, y * host.options.height / 256};
}

void demo::RenderScene(HostDevice& host) { RenderScene(host, host.options.width, host.options.height); }

void demo::RenderScene(HostDevice& host, DWORD width, DWORD height) {
    // The first three vertices are the triangle at depth 0.5, the other four the white square at
    // 0.8, which is farther away. FrameRendered's sample points depend on these positions, so
    // change both together.
    std::vector<Vertex> vertices = {
        {128, 24, 0.5f, 1, 0xFFFF4040},  {232, 224, 0.5f, 1, 0xFF40FF40}, {24, 224, 0.5f, 1, 0xFF4060FF},
        {160, 110, 0.8f, 1, 0xFFFFFFFF}, {244, 110, 0.8f, 1, 0xFFFFFFFF}, {244, 190, 0.8f, 1, 0xFFFFFFFF},
        {160, 190, 0.8f, 1, 0xFFFFFFFF},
    };
    // Each axis is scaled separately, so a target that is not square stretches the scene: 640x480
    // gives factors of 2.5 and 1.875.
    const float sx = width / 256.0f;
    const float sy = height / 256.0f;
    for (Vertex& v : vertices) {
        v.x *= sx;
        v.y *= sy;
    }
    // The triangle comes first and the square after it, as two triangles sharing the diagonal 3-5.
    // Drawn in this order, the square would cover the triangle without a working depth test. All
    // three run clockwise on screen, the winding that Direct3D's default culling keeps.
    std::vector<WORD> indices = {0, 1, 2, 3, 4, 5, 3, 5, 6};
    RenderFrame(host, kSceneBackground, vertices, indices);
}

// These lines register the steps during static initialisation, before main sorts them by number.
// Gaps between the numbers leave room for steps from other files.
DEMO_STEP(100, "exports bound", BindExports);
DEMO_STEP(110, "DirectX 7 objects created", CreateObjects);
DEMO_STEP(120, "host handles built", BuildHandles);
DEMO_STEP(200, "attached", Attach);
DEMO_STEP(210, "slots patched", SlotsPatched);
DEMO_STEP(220, "host handles resolved", HandlesResolved);
DEMO_STEP(230, "frame rendered through the patched tables", FrameRendered);
DEMO_STEP(240, "picture written", PictureWritten);
// Steps from 900 on run even after a failure, so these two must cope with a context that is only
// partly filled.
DEMO_STEP(900, "detached", Detach);
DEMO_STEP(990, "released", ReleaseAll);
