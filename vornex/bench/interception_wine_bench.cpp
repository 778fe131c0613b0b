// What the six device slots that vornex patches cost on Wine's real device,
// in time, on every way through their interceptors that the runtime's frames
// take, and what whole frames cost. Not a test: tools/bench-interception.sh
// runs it. (The seventh slot, DirectDraw's CreateSurface, makes surfaces and
// is not on the per-draw path.)
//
// vornex.dll is attached to a host-simulator device. Each case's method is
// then called in batches through three entry points, by the same loop
// through a function pointer: the device's own (the slot's value before
// attachment, what the runtime reached before), the floor where there is one
// (floors.h: the least a forward can be, forwarding to that same method) and
// the interceptor (the slot's value once attached), with the locks or
// switches of the case in force. Every round times one batch of each, in an
// order that changes from round to round, so that a slow moment of the
// machine (another program, a frequency change) hits all alike. Per round the
// ratio to the device's own call and the nanoseconds added per call are
// taken; printed are their medians over the rounds with the quartiles as
// spread. The added nanoseconds do not depend on how fast the device's own
// call is.
//
// Last, whole frames (a scene of eight triangles, each after four render
// states, four stage states and a transform) drawn through the device's own
// methods and through the patched slots, timed alike; then one frame of each
// is drawn over a cleared target, and their pictures compared byte for byte.
//
// It also prints where each interceptor and floor starts (its offset in its
// module), for the script to count their instructions in the binaries.
//
//   interception_wine_bench.exe [calls per batch] [rounds] [case]
//   (default 20000 201; a case name runs only the cases starting with it)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "floors.h"
#include "hostsim.h"

namespace {

using namespace hostsim;

using SetRenderStateFn = HRESULT(__stdcall*)(IDirect3DDevice7*, D3DRENDERSTATETYPE, DWORD);
using SetStageStateFn = HRESULT(__stdcall*)(IDirect3DDevice7*, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD);
using SceneFn = HRESULT(__stdcall*)(IDirect3DDevice7*);
using MultiplyTransformFn = HRESULT(__stdcall*)(IDirect3DDevice7*, D3DTRANSFORMSTATETYPE, D3DMATRIX*);
using DrawIndexedVBFn = HRESULT(__stdcall*)(IDirect3DDevice7*, D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD,
                                            WORD*, DWORD, DWORD);

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

struct Spread {
    double median, low, high;  // the median and the quartiles
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<size_t>(q * double(values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.25), at(0.75)};
}

// Per call, in seconds.
template <class Batch>
double Time(Batch& batch, const void* entry, int calls) {
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    batch(entry, calls);
    QueryPerformanceCounter(&to);
    return Seconds(from, to) / calls;
}

// One line per case: "row <case> <device ns> <ratio> <q1> <q3> <added ns>" for
// the interceptor, then the same four figures for the floor ("-" without one).
template <class Batch>
void Compare(const char* name, Batch batch, const void* original, const void* floor, const void* intercepted,
             int calls, int rounds) {
    const void* entries[3] = {original, intercepted, floor};
    const int kinds = floor ? 3 : 2;
    std::vector<double> own, ratio, added, floorRatio, floorAdded;
    for (int round = 0; round < rounds; ++round) {
        double perCall[3] = {};
        // Each kind goes first in turn, and the order runs backwards every
        // other round, so none always runs on caches a given other has warmed.
        for (int i = 0; i < kinds; ++i) {
            int k = (round + (round % 2 ? kinds - i : i)) % kinds;
            perCall[k] = Time(batch, entries[k], calls);
        }
        own.push_back(perCall[0] * 1e9);
        ratio.push_back(perCall[1] / perCall[0]);
        added.push_back((perCall[1] - perCall[0]) * 1e9);
        if (floor) {
            floorRatio.push_back(perCall[2] / perCall[0]);
            floorAdded.push_back((perCall[2] - perCall[0]) * 1e9);
        }
    }
    Spread r = SpreadOf(ratio);
    std::printf("row %s %.1f %.4f %.4f %.4f %.2f", name, SpreadOf(own).median, r.median, r.low, r.high,
                SpreadOf(added).median);
    if (floor) {
        Spread f = SpreadOf(floorRatio);
        std::printf(" %.4f %.4f %.4f %.2f\n", f.median, f.low, f.high, SpreadOf(floorAdded).median);
    } else {
        std::printf(" - - - -\n");
    }
}

// The loops, each called with the entry point to time. Not inlined, so that
// every kind runs the same code.
__attribute__((noinline)) void RenderStates(const void* entry, IDirect3DDevice7* device,
                                            D3DRENDERSTATETYPE renderState, int n) {
    auto fn = reinterpret_cast<SetRenderStateFn>(entry);
    for (int i = 0; i < n; ++i) fn(device, renderState, i & 1);
}

__attribute__((noinline)) void StageStates(const void* entry, IDirect3DDevice7* device, DWORD stage, int n) {
    auto fn = reinterpret_cast<SetStageStateFn>(entry);
    for (int i = 0; i < n; ++i) fn(device, stage, D3DTSS_COLOROP, static_cast<DWORD>(D3DTOP_MODULATE + (i & 1)));
}

// A scene begun and ended, one of the two through `entry`, the other through
// the device's own method.
__attribute__((noinline)) void Scenes(const void* begin, const void* end, IDirect3DDevice7* device, int n) {
    auto fnBegin = reinterpret_cast<SceneFn>(begin);
    auto fnEnd = reinterpret_cast<SceneFn>(end);
    for (int i = 0; i < n; ++i) {
        fnBegin(device);
        fnEnd(device);
    }
}

__attribute__((noinline)) void Transforms(const void* entry, IDirect3DDevice7* device, D3DMATRIX* matrix, int n) {
    auto fn = reinterpret_cast<MultiplyTransformFn>(entry);
    for (int i = 0; i < n; ++i) fn(device, D3DTRANSFORMSTATE_WORLD, matrix);
}

__attribute__((noinline)) void Draws(const void* entry, IDirect3DDevice7* device, IDirect3DVertexBuffer7* vb,
                                     WORD* indices, int n) {
    auto fn = reinterpret_cast<DrawIndexedVBFn>(entry);
    for (int i = 0; i < n; ++i) fn(device, D3DPT_TRIANGLELIST, vb, 0, 3, indices, 3, 0);
}

// The entry points a frame is drawn through: the device's own, or the
// patched slots'.
struct FrameEntries {
    const void *begin, *end, *renderState, *stageState, *transform, *draw;
};

constexpr int kFrameDraws = 8;

// Frames as the runtime draws them: a scene of kFrameDraws small triangles,
// each after the render states, stage states and world transform it needs.
__attribute__((noinline)) void Frames(const FrameEntries& e, IDirect3DDevice7* device, IDirect3DVertexBuffer7* vb,
                                      WORD* indices, D3DMATRIX* world, int n) {
    auto begin = reinterpret_cast<SceneFn>(e.begin);
    auto end = reinterpret_cast<SceneFn>(e.end);
    auto renderState = reinterpret_cast<SetRenderStateFn>(e.renderState);
    auto stageState = reinterpret_cast<SetStageStateFn>(e.stageState);
    auto transform = reinterpret_cast<MultiplyTransformFn>(e.transform);
    auto draw = reinterpret_cast<DrawIndexedVBFn>(e.draw);
    for (int f = 0; f < n; ++f) {
        begin(device);
        for (DWORD d = 0; d < kFrameDraws; ++d) {
            renderState(device, D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
            renderState(device, D3DRENDERSTATE_ALPHABLENDENABLE, d & 1);
            renderState(device, D3DRENDERSTATE_LIGHTING, FALSE);
            renderState(device, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
            stageState(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            stageState(device, 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            stageState(device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            stageState(device, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            transform(device, D3DTRANSFORMSTATE_WORLD, world);
            draw(device, D3DPT_TRIANGLELIST, vb, 3 + 3 * d, 3, indices, 3, 0);
        }
        end(device);
    }
}

// The render target's pixels, row by row.
std::vector<uint8_t> Pixels(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), "render target Lock");
    const size_t row = desc.dwWidth * desc.ddpfPixelFormat.dwRGBBitCount / 8;
    std::vector<uint8_t> pixels(row * desc.dwHeight);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(&pixels[y * row], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, row);
    Check(surface->Unlock(nullptr), "render target Unlock");
    return pixels;
}

void PrintEntry(const char* name, const char* module, const void* entry) {
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(module));
    std::printf("entry %s %s 0x%lx\n", name, module ? module : "bench",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry) - base));
}

// A switch of vornex.dll (a lock, the bump set-up) and the command that
// turns it off again.
using Command = HOST_EXPORT_TYPE(LockZBuffer);
struct Switch {
    Command on, off;
};

// One way through one interceptor: the slot, the switch in force while it is
// timed (or none), and the loop.
struct Case {
    const char* name;
    int slot;
    std::vector<Switch> inForce;
    std::function<void(const void* entry, int calls)> batch;
    int callsDivisor;  // a batch makes calls / callsDivisor calls
};

}  // namespace

int main(int argc, char** argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 201;
    const char* only = argc > 3 ? argv[3] : "";
    if (calls <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: interception_wine_bench.exe [calls per batch] [rounds] [case]\n");
        return 2;
    }
    try {
        Library library(Library::BesideProgram("vornex.dll"));
        Vornex vornex(library);
        HostDevice host;
        IDirect3DDevice7* device = host.device;

        // The device's own entry points, read before the interceptors go in.
        constexpr int kSlots[] = {5, 6, 14, 20, 32, 37};
        std::map<int, const void*> own, intercepted;
        for (int slot : kSlots) own[slot] = TableSlot(device, slot);

        // Three vertices of a zero-area triangle, then the frame's triangles
        // (vertices 3 + 3 * d on).
        std::vector<Vertex> frameVertices(3);
        for (int d = 0; d < kFrameDraws; ++d) {
            const float x = 16.0f + 28.0f * float(d), y = 16.0f + 24.0f * float(d % 3);
            const DWORD color = 0xFF000000 | (0x1F * DWORD(d + 1)) << (8 * (d % 3));
            frameVertices.push_back({x, y, 0.5f, 1, color});
            frameVertices.push_back({x + 24, y + 4, 0.5f, 1, color});
            frameVertices.push_back({x + 8, y + 20, 0.5f, 1, color});
        }
        D3DVERTEXBUFFERDESC vbDesc = {sizeof vbDesc, D3DVBCAPS_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                      DWORD(frameVertices.size())};
        IDirect3DVertexBuffer7* vb = nullptr;
        Check(host.direct3D->CreateVertexBuffer(&vbDesc, &vb, 0), "CreateVertexBuffer");
        void* vertices = nullptr;
        Check(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &vertices, nullptr), "vertex buffer Lock");
        std::memcpy(vertices, frameVertices.data(), frameVertices.size() * sizeof(Vertex));
        Check(vb->Unlock(), "vertex buffer Unlock");
        WORD indices[3] = {0, 1, 2};
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;

        if (vornex.SetSystemProperties(host.direct3D, device, host.directDraw, 1, 1) != 0)
            throw HostError("SetSystemProperties failed");
        for (int slot : kSlots) {
            intercepted[slot] = TableSlot(device, slot);
            if (intercepted[slot] == own[slot]) throw HostError("slot " + std::to_string(slot) + " is not intercepted");
        }
        vx::bench::SetFloorTargets(const_cast<void*>(own[20]), const_cast<void*>(own[37]));
        const std::map<int, const void*> floors = {
            {20, reinterpret_cast<const void*>(&vx::bench::FloorSetRenderState)},
            {37, reinterpret_cast<const void*>(&vx::bench::FloorSetTextureStageState)}};

        const std::pair<const char*, int> named[] = {{"BeginScene", 5},      {"EndScene", 6},
                                                     {"MultiplyTransform", 14}, {"SetRenderState", 20},
                                                     {"DrawIndexedPrimitiveVB", 32}, {"SetTextureStageState", 37}};
        for (auto [name, slot] : named) PrintEntry(name, "vornex.dll", intercepted[slot]);
        PrintEntry("FloorSetRenderState", nullptr, floors.at(20));
        PrintEntry("FloorSetTextureStageState", nullptr, floors.at(37));

        auto renderStates = [&](D3DRENDERSTATETYPE renderState) {
            return [&, renderState](const void* entry, int n) { RenderStates(entry, device, renderState, n); };
        };
        auto stageStates = [&](DWORD stage) {
            return [&, stage](const void* entry, int n) { StageStates(entry, device, stage, n); };
        };
        // Every way the runtime's frames take through the seven slots but
        // CreateSurface's (a creation, not a per-draw call): with nothing in
        // force, with a state passing while a lock is in force (LIGHTING is
        // looked up as a state above the others), and stage calls with the
        // stage-1 bump set-up on.
        const Switch kZBuffer{HOST_EXPORT(LockZBuffer), HOST_EXPORT(UnlockZBuffer)};
        const Switch kZWrites{HOST_EXPORT(LockZWrites), HOST_EXPORT(UnlockZWrites)};
        const Switch kBlend{HOST_EXPORT(LockBlend), HOST_EXPORT(UnlockBlend)};
        const Switch kAlphaBlending{HOST_EXPORT(LockAlphaBlending), HOST_EXPORT(UnlockAlphaBlending)};
        const Switch kLights{HOST_EXPORT(LockLights), HOST_EXPORT(UnlockLights)};
        const Switch kBump{HOST_EXPORT(EnableRenderBumpTexture), HOST_EXPORT(DisableRenderBumpTexture)};
        const Case cases[] = {
            {"BeginScene", 5, {}, [&](const void* entry, int n) { Scenes(entry, own[6], device, n); }, 5},
            {"EndScene", 6, {}, [&](const void* entry, int n) { Scenes(own[5], entry, device, n); }, 5},
            {"DrawIndexedPrimitiveVB", 32, {},
             // A zero-area triangle: the call's whole path without filling pixels.
             [&](const void* entry, int n) { Draws(entry, device, vb, indices, n); }, 10},
            {"MultiplyTransform", 14, {},
             [&](const void* entry, int n) { Transforms(entry, device, &identity, n); }, 1},
            {"SetRenderState", 20, {}, renderStates(D3DRENDERSTATE_FOGENABLE), 1},
            {"SetRenderState(ZENABLE)", 20, {}, renderStates(D3DRENDERSTATE_ZENABLE), 1},
            {"SetRenderState(ZBuffer-locked)", 20, {kZBuffer}, renderStates(D3DRENDERSTATE_FOGENABLE), 1},
            {"SetRenderState(Lights-locked)", 20, {kLights}, renderStates(D3DRENDERSTATE_FOGENABLE), 1},
            {"SetRenderState(LIGHTING,ZBuffer-locked)", 20, {kZBuffer}, renderStates(D3DRENDERSTATE_LIGHTING), 1},
            {"SetRenderState(LIGHTING,ZWrites-locked)", 20, {kZWrites}, renderStates(D3DRENDERSTATE_LIGHTING), 1},
            {"SetRenderState(LIGHTING,Blend-locked)", 20, {kBlend}, renderStates(D3DRENDERSTATE_LIGHTING), 1},
            {"SetRenderState(LIGHTING,AlphaBlending-locked)", 20, {kAlphaBlending},
             renderStates(D3DRENDERSTATE_LIGHTING), 1},
            {"SetTextureStageState", 37, {}, stageStates(0), 1},
            {"SetTextureStageState(stage0,bump-on)", 37, {kBump}, stageStates(0), 1},
            {"SetTextureStageState(stage2,bump-on)", 37, {kBump}, stageStates(2), 1},
        };

        std::printf("calls %d rounds %d\n", calls, rounds);
        for (const Case& c : cases) {
            if (std::strncmp(c.name, only, std::strlen(only)) != 0) continue;
            for (const Switch& on : c.inForce) library.Bind(on.on)();
            auto floor = floors.find(c.slot);
            Compare(c.name, c.batch, own[c.slot], floor == floors.end() ? nullptr : floor->second, intercepted[c.slot],
                    std::max(1, calls / c.callsDivisor), rounds);
            for (const Switch& on : c.inForce) library.Bind(on.off)();
        }

        // Whole frames, and the pictures they leave: the same through the
        // patched slots as through the device's own methods.
        if (std::strncmp("Frame", only, std::strlen(only)) == 0) {
            const FrameEntries ownFrame = {own[5], own[6], own[20], own[37], own[14], own[32]};
            const FrameEntries interceptedFrame = {intercepted[5],  intercepted[6],  intercepted[20],
                                                   intercepted[37], intercepted[14], intercepted[32]};
            WORD* frameIndices = indices;
            auto frames = [&](const void* entry, int n) {
                Frames(*static_cast<const FrameEntries*>(entry), device, vb, frameIndices, &identity, n);
            };
            Compare("Frame", frames, &ownFrame, nullptr, &interceptedFrame, std::max(1, calls / 200), rounds);
            const DWORD background = host.Color(0x20, 0x30, 0x50);
            auto picture = [&](const FrameEntries& entries) {
                Check(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0), "Clear");
                Frames(entries, device, vb, frameIndices, &identity, 1);
                return Pixels(host.renderTarget);
            };
            const std::vector<uint8_t> ownPicture = picture(ownFrame);
            const std::vector<uint8_t> interceptedPicture = picture(interceptedFrame);
            // Each triangle's centre holds its colour, not the background's.
            int drawn = 0;
            for (int d = 0; d < kFrameDraws; ++d) {
                const Vertex& v = frameVertices[3 + 3 * d];
                drawn += host.ReadPixel(host.renderTarget, DWORD(v.x + 10), DWORD(v.y + 8)) != host.Held(0x203050);
            }
            std::printf("frame pictures %s, %d of %d triangles drawn\n",
                        ownPicture == interceptedPicture ? "identical" : "DIFFERENT", drawn, kFrameDraws);
        }

        vornex.RemoveSystemProperties();
        vb->Release();
        host.Release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "interception_wine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
