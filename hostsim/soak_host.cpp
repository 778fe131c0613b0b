// soak_host.exe [cycles [frames [only]]]   (defaults 200, 300 and every family)
// `only` keeps the families whose name contains it ("none": frames alone);
// "control" runs the frames alone without ever attaching the library, for
// what the platform itself does with the same frames.
// Runs the soak (soak.h) and prints, after the first cycle and every 20th,
// the process's private bytes, the DirectDraw surfaces of the host's
// DirectDraw object, the process's GDI and USER objects, and the references
// on the host's device and DirectDraw object. Exit code 0 when every call
// worked, whatever the figures (they are for the reader and docs/testing.md); 1
// when a call failed or a cycle left a DirectDraw surface behind (named by
// its caps, size and references).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "census.h"
#include "render_target_support.h"
#include "soak.h"

namespace soak {
namespace {

struct Registered {
    const char* name;
    Family run;         // a family of calls per frame, or
    LevelFactory make;  // one that makes its surfaces per cycle
};

std::vector<Registered>& Families() {
    static std::vector<Registered> families;
    return families;
}

// A triangle across the target, as the runtime draws a frame.
const std::vector<hostsim::Vertex> kTriangle = {
    {16, 16, 0.5f, 1, 0xFF40A040}, {240, 32, 0.5f, 1, 0xFFA04040}, {128, 240, 0.5f, 1, 0xFF4040A0}};
const std::vector<WORD> kTriangleIndices = {0, 1, 2};

// The frame the runtime draws, as a game's runtime does it: one vertex buffer
// made at the start and drawn every frame (through the device's method
// table, so through vornex's interceptors while it is attached). Making a
// vertex buffer per frame, as RenderFrame does, costs Wine about 20 KiB of
// private memory a frame that it never gives back, which would hide what
// the library does.
class Scene {
public:
    explicit Scene(hostsim::HostDevice& host) : host_(host) {
        D3DVERTEXBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwCaps = D3DVBCAPS_WRITEONLY;
        desc.dwFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
        desc.dwNumVertices = static_cast<DWORD>(kTriangle.size());
        hostsim::Check(host.direct3D->CreateVertexBuffer(&desc, &buffer_, 0), "CreateVertexBuffer");
        void* memory = nullptr;
        hostsim::Check(buffer_->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr), "IDirect3DVertexBuffer7::Lock");
        std::memcpy(memory, kTriangle.data(), kTriangle.size() * sizeof(hostsim::Vertex));
        hostsim::Check(buffer_->Unlock(), "IDirect3DVertexBuffer7::Unlock");
    }
    ~Scene() { buffer_->Release(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void Render() {
        IDirect3DDevice7* d = host_.device;
        hostsim::Check(d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), "SetRenderState(LIGHTING)");
        hostsim::Check(d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), "SetRenderState(CULLMODE)");
        hostsim::Check(d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE), "SetRenderState(ZENABLE)");
        hostsim::Check(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), "SetTextureStageState(COLOROP)");
        hostsim::Check(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), "SetTextureStageState(COLORARG1)");
        hostsim::Check(d->BeginScene(), "BeginScene");
        HRESULT hr = d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        if (SUCCEEDED(hr))
            hr = d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 0, static_cast<DWORD>(kTriangle.size()),
                                           const_cast<WORD*>(kTriangleIndices.data()),
                                           static_cast<DWORD>(kTriangleIndices.size()), 0);
        HRESULT end = d->EndScene();
        hostsim::Check(hr, "Clear/DrawIndexedPrimitiveVB");
        hostsim::Check(end, "EndScene");
    }

private:
    hostsim::HostDevice& host_;
    IDirect3DVertexBuffer7* buffer_ = nullptr;
};

// The figures of one moment, in the order they are printed.
struct Figures {
    int64_t values[7];
};
const char* const kFigureNames[7] = {"private KiB", "heap KiB", "surfaces", "GDI", "USER", "device refs",
                                     "DirectDraw refs"};

Figures PrintFigures(int cycle, hostsim::HostDevice& host) {
    hostsim::SurfaceCensus census = hostsim::TakeCensus(host.directDraw, host.device);
    Figures f{{static_cast<int64_t>(hostsim::PrivateBytes() / 1024), static_cast<int64_t>(hostsim::HeapBytes() / 1024),
               static_cast<int64_t>(census.surfaces.size()), census.gdiObjects, census.userObjects,
               census.deviceReferences, census.directDrawReferences}};
    std::printf("%6d %12lld %10lld %9lld %6lld %6lld %12lld %14lld\n", cycle, static_cast<long long>(f.values[0]),
                static_cast<long long>(f.values[1]), static_cast<long long>(f.values[2]),
                static_cast<long long>(f.values[3]), static_cast<long long>(f.values[4]),
                static_cast<long long>(f.values[5]), static_cast<long long>(f.values[6]));
    std::fflush(stdout);
    return f;
}

// What changed between two printed moments, one figure after the other.
void PrintGrowth(int from, const Figures& before, int to, const Figures& after) {
    std::printf("from cycle %d to %d:", from, to);
    for (int i = 0; i < 7; ++i)
        std::printf("%s %s %+lld", i ? "," : "", kFigureNames[i], static_cast<long long>(after.values[i] - before.values[i]));
    std::printf("\n");
}

// Runs `step`, naming the family, cycle and frame in what it throws.
template <class Step>
void Named(const Registered& family, int cycle, const char* when, int frame, Step step) {
    try {
        step();
    } catch (const hostsim::HostError& e) {
        throw hostsim::HostError(std::string(family.name) + ", cycle " + std::to_string(cycle) + ", " + when +
                                 (frame >= 0 ? " " + std::to_string(frame) : std::string()) + ": " + e.what());
    }
}

// One cycle's frames between attachment and detachment. The level families
// make their surfaces first and give them back at the end; the surfaces of
// the host's DirectDraw object are then what they were before.
void RunCycle(const std::vector<Registered>& families, const hostsim::Library& library, hostsim::HostDevice& host,
              hostsim::HostTexture& texture, hostsim::HostImage& image, Scene& scene, int cycle, int frames) {
    const hostsim::SurfaceCensus before = hostsim::TakeCensus(host.directDraw, nullptr);
    {
        std::vector<std::unique_ptr<Level>> levels(families.size());  // let go before the host on a failure
        Context start{library, host, texture, image, cycle, 0};
        for (size_t i = 0; i < families.size(); ++i) {
            if (families[i].make)
                Named(families[i], cycle, "level start", -1, [&] { levels[i] = families[i].make(start); });
        }
        for (int frame = 0; frame < frames; ++frame) {
            Context context{library, host, texture, image, cycle, frame};
            for (size_t i = 0; i < families.size(); ++i)
                Named(families[i], cycle, "frame", frame, [&] {
                    if (levels[i])
                        levels[i]->Frame(context);
                    else
                        families[i].run(context);
                });
            scene.Render();
        }
        Context end{library, host, texture, image, cycle, frames};
        for (size_t i = families.size(); i-- > 0;) {
            if (!levels[i]) continue;
            Named(families[i], cycle, "level end", -1, [&] { levels[i]->End(end); });
            levels[i].reset();
        }
        // The runtime goes on drawing (its loading screen). Wine destroys a
        // texture the device has drawn with, and the surfaces attached to it,
        // only when the device next draws.
        scene.Render();
    }
    const hostsim::SurfaceCensus after = hostsim::TakeCensus(host.directDraw, nullptr);
    if (after.surfaces.size() != before.surfaces.size()) {
        std::string left;
        for (const auto& entry : after.surfaces) {
            if (std::find_if(before.surfaces.begin(), before.surfaces.end(), [&](const auto& b) {
                    return b.surface == entry.surface;
                }) != before.surfaces.end())
                continue;
            const DDSURFACEDESC2 desc = hostsim::DescriptionOf(entry.surface);
            left += "; caps " + hostsim::Hex(desc.ddsCaps.dwCaps) + " " + std::to_string(desc.dwWidth) + "x" +
                    std::to_string(desc.dwHeight) + ", " + std::to_string(entry.references) + " references";
        }
        throw hostsim::HostError("cycle " + std::to_string(cycle) + " left " + std::to_string(after.surfaces.size()) +
                                 " surfaces, " + std::to_string(before.surfaces.size()) + " before it" + left);
    }
}

int Run(int cycles, int frames, const std::string& only) {
    const bool attach = only != "control";
    std::vector<Registered> families;
    for (const Registered& family : Families())
        if (std::string(family.name).find(only) != std::string::npos) families.push_back(family);
    hostsim::Library library(hostsim::Library::BesideProgram("vornex.dll"));
    auto setSystemProperties = library.Bind(HOST_EXPORT(SetSystemProperties));
    auto removeSystemProperties = library.Bind(HOST_EXPORT(RemoveSystemProperties));

    hostsim::HostDevice host;
    // The frame lists own their surfaces and are let go before the device.
    auto texturePointer = std::make_unique<hostsim::HostTexture>();
    auto imagePointer = std::make_unique<hostsim::HostImage>();
    hostsim::HostTexture& texture = *texturePointer;
    hostsim::HostImage& image = *imagePointer;
    const DWORD textureCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
    texture.frames.AddFrame(host.CreateSurface(textureCaps, 64, 64, host.Color(200, 40, 40)));
    texture.frames.AddFrame(host.CreateSurface(textureCaps, 64, 64, host.Color(40, 200, 40)));
    image.frames.AddFrame(host.CreateSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 64, 64, 0));
    image.frames.AddEmptyFrame();

    std::printf("soak: %d cycles of %s%d frames%s; families:", cycles, attach ? "attach, " : "", frames,
                attach ? ", detach" : " (control: the library never attached)");
    for (const Registered& family : families) std::printf(" %s;", family.name);
    std::printf("\n%6s %12s %10s %9s %6s %6s %12s %14s\n", "cycle", "private KiB", "heap KiB", "surfaces", "GDI", "USER",
                "device refs", "DirectDraw refs");
    auto scene = std::make_unique<Scene>(host);
    PrintFigures(0, host);
    Figures settled{}, last{};  // after the first 20 cycles (the platform's caches filled), at the end
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (attach)
            Expect(setSystemProperties(host.direct3D, host.device, host.directDraw, 1, 1), 0, "SetSystemProperties");
        RunCycle(families, library, host, texture, image, *scene, cycle, frames);
        if (attach) Expect(removeSystemProperties(), 1, "RemoveSystemProperties");
        if (cycle == 1 || cycle % 20 == 0 || cycle == cycles) {
            Figures now = PrintFigures(cycle, host);
            if (cycle == std::min(20, cycles)) settled = now;
            last = now;
        }
    }
    PrintGrowth(std::min(20, cycles), settled, cycles, last);
    scene.reset();
    texturePointer.reset();
    imagePointer.reset();
    std::vector<std::string> leaks = host.Release();
    for (const std::string& leak : leaks) std::printf("left at the end: %s\n", leak.c_str());
    return leaks.empty() ? 0 : 1;
}

}  // namespace

int RegisterFamily(const char* name, Family run) {
    Families().push_back({name, run, nullptr});
    return static_cast<int>(Families().size());
}

int RegisterLevelFamily(const char* name, LevelFactory make) {
    Families().push_back({name, nullptr, make});
    return static_cast<int>(Families().size());
}

void Expect(int64_t got, int64_t expected, const char* what) {
    if (got != expected)
        throw hostsim::HostError(std::string(what) + " gave " + std::to_string(got) + ", not " +
                                 std::to_string(expected));
}

}  // namespace soak

int main(int argc, char** argv) {
    int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
    int frames = argc > 2 ? std::atoi(argv[2]) : 300;
    if (cycles < 1 || frames < 1) {
        std::fprintf(stderr, "usage: soak_host.exe [cycles [frames [only]]]\n");
        return 2;
    }
    try {
        return soak::Run(cycles, frames, argc > 3 ? argv[3] : "");
    } catch (const std::exception& e) {
        std::printf("soak failed: %s\n", e.what());
        return 1;
    }
}
