// The demo host: a small program that plays the host runtime with real
// DirectX 7 objects, loads vornex.dll and shows, one line per step, what works.
//
// A step is a function that does one thing a game would do and checks what
// the game would see. Each demo_*.cpp file registers its steps with
// DEMO_STEP; steps run in the order of their numbers:
//   100-199 set-up (exports bound, objects created, host handles built)
//   200-299 attachment
//   300-899 commands while attached (one range per family)
//   900-999 detachment and release; these run even after a failed step.
// A step returns true when it worked and puts what it saw in `detail`.
//
// Started by the launcher, demo_host is the sample folder's game: it reads
// the launcher's switches (/TYPE /WIDTH /HEIGHT /BPP /ADDIT) into
// Context::switches and renders at the chosen size, so a step that looks at
// pixels of the scene finds them with ScenePixel rather than at fixed places.
// The game's folder also holds texture.dds, a 64x64 DXT1 texture of seven
// mip levels (hostsim::Library::BesideProgram("texture.dds")).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostsim.h"

namespace demo {

// The player's choice as the launcher passes it; without switches the
// render target is 256x256.
struct Switches {
    bool given = false;
    int type = 0;  // window mode: 0 full screen, 1 scalable window, 2 static window
    DWORD width = 256;
    DWORD height = 256;
    int bpp = 0;    // colour depth asked for (0: none asked)
    int addit = 0;  // the game's additional option, 0 or 1
    std::string text;  // the switches as received
};

struct Context {
    Switches switches;
    std::string dllPath;       // the vornex.dll that is loaded
    std::string outputFolder;  // where pictures are written (ends in a separator or is empty)

    std::unique_ptr<hostsim::Library> library;
    std::unique_ptr<hostsim::Vornex> vornex;
    std::unique_ptr<hostsim::HostDevice> host;
    std::unique_ptr<hostsim::HostTexture> texture;  // two frames
    std::unique_ptr<hostsim::HostImage> image;      // two frames
    bool attached = false;

    // The seven intercepted slots: their addresses in the method tables and
    // what they held before attachment.
    std::vector<void**> slots;
    std::vector<void*> originals;
};

using StepFunction = bool (*)(Context&, std::string& detail);

int RegisterStep(int order, const char* name, StepFunction run);

// The demo's scene, as the runtime draws it with Z buffering on: a triangle in
// three colours and, later and farther away, a white square that overlaps it,
// on this background.
// The scene is laid out for 256x256 and scaled to the render target.
constexpr uint32_t kSceneBackground = 0xFF203050;
void RenderScene(hostsim::HostDevice& host);
// The same laid out for a target of width x height (a texture the device
// renders into, while its viewport is set to that size).
void RenderScene(hostsim::HostDevice& host, DWORD width, DWORD height);
// The render target's pixel at (x, y) of the scene's 256x256 layout.
struct Pixel {
    DWORD x, y;
};
Pixel ScenePixel(const hostsim::HostDevice& host, DWORD x, DWORD y);

}  // namespace demo

#define DEMO_STEP_JOIN2(a, b) a##b
#define DEMO_STEP_JOIN(a, b) DEMO_STEP_JOIN2(a, b)
// DEMO_STEP(order, "what it shows", function)
#define DEMO_STEP(order, name, function) \
    static const int DEMO_STEP_JOIN(demo_step_, __LINE__) = ::demo::RegisterStep(order, name, function)
