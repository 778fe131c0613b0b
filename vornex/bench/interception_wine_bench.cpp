// What an interceptor on the runtime's per-draw path costs on Wine's real
// device, in time. Not a test: tools/bench-interception.sh runs it.
//
// vornex.dll is attached to a host-simulator device. Each method is then
// called in batches through three entry points, by the same loop through a
// function pointer: the device's own (the slot's value before attachment,
// what the runtime reached before), the floor (floors.h: the least a forward
// can be, forwarding to that same method) and the interceptor (the slot's
// value once attached). Every round times one batch of each, in an order that
// changes from round to round, so that a slow moment of the machine (another
// program, a frequency change) hits all alike. Per round the ratio to the
// device's own call and the nanoseconds added per call are taken; printed are
// their medians over the rounds with the quartiles as spread. The added
// nanoseconds do not depend on how fast the device's own call is.
//
// It also prints where each interceptor and floor starts (its offset in its
// module), for the script to count their instructions in the binaries.
//
//   interception_wine_bench.exe [calls per batch] [rounds]   (default 20000 201)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

#include "floors.h"
#include "hostsim.h"

namespace {

using namespace hostsim;

using SetRenderStateFn = HRESULT(__stdcall*)(IDirect3DDevice7*, D3DRENDERSTATETYPE, DWORD);
using SetStageStateFn = HRESULT(__stdcall*)(IDirect3DDevice7*, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD);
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
    std::printf("row %s %.1f %.3f %.3f %.3f %.2f", name, SpreadOf(own).median, r.median, r.low, r.high,
                SpreadOf(added).median);
    if (floor) {
        Spread f = SpreadOf(floorRatio);
        std::printf(" %.3f %.3f %.3f %.2f\n", f.median, f.low, f.high, SpreadOf(floorAdded).median);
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

__attribute__((noinline)) void StageStates(const void* entry, IDirect3DDevice7* device, int n) {
    auto fn = reinterpret_cast<SetStageStateFn>(entry);
    for (int i = 0; i < n; ++i) fn(device, 0, D3DTSS_COLOROP, static_cast<DWORD>(D3DTOP_MODULATE + (i & 1)));
}

__attribute__((noinline)) void Draws(const void* entry, IDirect3DDevice7* device, IDirect3DVertexBuffer7* vb,
                                     WORD* indices, int n) {
    auto fn = reinterpret_cast<DrawIndexedVBFn>(entry);
    for (int i = 0; i < n; ++i) fn(device, D3DPT_TRIANGLELIST, vb, 0, 3, indices, 3, 0);
}

void PrintEntry(const char* name, const char* module, const void* entry) {
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(module));
    std::printf("entry %s %s 0x%lx\n", name, module ? module : "bench",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry) - base));
}

}  // namespace

int main(int argc, char** argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 201;
    if (calls <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: interception_wine_bench.exe [calls per batch] [rounds]\n");
        return 2;
    }
    try {
        Library library(Library::BesideProgram("vornex.dll"));
        Vornex vornex(library);
        HostDevice host;
        IDirect3DDevice7* device = host.device;

        // The device's own entry points, read before the interceptors go in.
        auto setRenderState = reinterpret_cast<SetRenderStateFn>(TableSlot(device, 20));
        auto setStageState = reinterpret_cast<SetStageStateFn>(TableSlot(device, 37));
        auto drawIndexedVB = reinterpret_cast<DrawIndexedVBFn>(TableSlot(device, 32));

        D3DVERTEXBUFFERDESC vbDesc = {sizeof vbDesc, D3DVBCAPS_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 3};
        IDirect3DVertexBuffer7* vb = nullptr;
        Check(host.direct3D->CreateVertexBuffer(&vbDesc, &vb, 0), "CreateVertexBuffer");
        void* vertices = nullptr;
        Check(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &vertices, nullptr), "vertex buffer Lock");
        std::memset(vertices, 0, 3 * (4 * sizeof(float) + sizeof(DWORD)));
        Check(vb->Unlock(), "vertex buffer Unlock");
        WORD indices[3] = {0, 1, 2};

        if (vornex.SetSystemProperties(host.direct3D, device, host.directDraw, 1, 1) != 0)
            throw HostError("SetSystemProperties failed");
        if (reinterpret_cast<SetRenderStateFn>(TableSlot(device, 20)) == setRenderState)
            throw HostError("SetRenderState is not intercepted");

        const void* interceptRenderState = TableSlot(device, 20);
        const void* interceptStageState = TableSlot(device, 37);
        const void* interceptDraw = TableSlot(device, 32);
        vx::bench::SetFloorTargets(reinterpret_cast<void*>(setRenderState), reinterpret_cast<void*>(setStageState));
        const void* floorRenderState = reinterpret_cast<const void*>(&vx::bench::FloorSetRenderState);
        const void* floorStageState = reinterpret_cast<const void*>(&vx::bench::FloorSetTextureStageState);

        PrintEntry("SetRenderState", "vornex.dll", interceptRenderState);
        PrintEntry("SetTextureStageState", "vornex.dll", interceptStageState);
        PrintEntry("DrawIndexedPrimitiveVB", "vornex.dll", interceptDraw);
        PrintEntry("FloorSetRenderState", nullptr, floorRenderState);
        PrintEntry("FloorSetTextureStageState", nullptr, floorStageState);

        std::printf("calls %d rounds %d\n", calls, rounds);
        // A state no lock can shield, one that a lock could shield but none
        // does, and a state looked up while another one is locked (a game
        // that keeps its Z buffer locked).
        const std::pair<const char*, D3DRENDERSTATETYPE> renderStates[] = {
            {"SetRenderState", D3DRENDERSTATE_FOGENABLE},
            {"SetRenderState(ZENABLE)", D3DRENDERSTATE_ZENABLE},
            {"SetRenderState(ZBuffer-locked)", D3DRENDERSTATE_FOGENABLE}};
        for (auto [name, renderState] : renderStates) {
            bool lock = std::strcmp(name, "SetRenderState(ZBuffer-locked)") == 0;
            if (lock) library.Bind(HOST_EXPORT(LockZBuffer))();
            Compare(
                name,
                [&, renderState = renderState](const void* entry, int n) {
                    RenderStates(entry, device, renderState, n);
                },
                reinterpret_cast<const void*>(setRenderState), floorRenderState, interceptRenderState, calls,
                rounds);
            if (lock) library.Bind(HOST_EXPORT(UnlockZBuffer))();
        }
        Compare(
            "SetTextureStageState", [&](const void* entry, int n) { StageStates(entry, device, n); },
            reinterpret_cast<const void*>(setStageState), floorStageState, interceptStageState, calls, rounds);
        // A zero-area triangle: the call's whole path without filling pixels.
        Compare(
            "DrawIndexedPrimitiveVB",
            [&](const void* entry, int n) { Draws(entry, device, vb, indices, n); },
            reinterpret_cast<const void*>(drawIndexedVB), nullptr, interceptDraw, calls / 10 > 0 ? calls / 10 : 1,
            rounds);

        vornex.RemoveSystemProperties();
        vb->Release();
        host.Release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "interception_wine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
