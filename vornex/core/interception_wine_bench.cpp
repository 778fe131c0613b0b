// What an interceptor on the runtime's per-draw path costs on Wine's real
// device, in time. Not a test: tools/bench-interception.sh runs it.
//
// vornex.dll is attached to a host-simulator device. Each method is then
// called in batches, alternately through the device's own entry point (the
// slot's value before attachment, what the runtime reached before) and
// through the patched method table (the interceptor, which forwards to that
// same entry point). The fastest batch of each kind, timed with
// QueryPerformanceCounter, gives nanoseconds per call; the ratio is
// intercepted / original.
//
//   interception_wine_bench.exe [calls per batch] [batches]   (default 20000 100)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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

template <class Batch>
double FastestBatch(Batch batch, int calls, int batches, double* best) {
    for (int b = 0; b < batches; ++b) {
        LARGE_INTEGER from, to;
        QueryPerformanceCounter(&from);
        batch(calls);
        QueryPerformanceCounter(&to);
        double perCall = Seconds(from, to) / calls;
        if (perCall < *best) *best = perCall;
    }
    return *best;
}

// Alternates short runs of both kinds so that a slow moment of the machine
// (another program, a frequency change) hits both alike.
template <class Original, class Intercepted>
void Compare(const char* method, Original original, Intercepted intercepted, int calls, int batches) {
    double bestOriginal = 1e9, bestIntercepted = 1e9;
    for (int round = 0; round < batches; ++round) {
        // Which kind goes first changes every round, so neither always runs
        // on a cache or branch predictor the other has warmed.
        if (round % 2 == 0) {
            FastestBatch(original, calls, 1, &bestOriginal);
            FastestBatch(intercepted, calls, 1, &bestIntercepted);
        } else {
            FastestBatch(intercepted, calls, 1, &bestIntercepted);
            FastestBatch(original, calls, 1, &bestOriginal);
        }
    }
    std::printf("%-24s original %8.1f ns  intercepted %8.1f ns  ratio %.3f\n", method, bestOriginal * 1e9,
                bestIntercepted * 1e9, bestIntercepted / bestOriginal);
}

}  // namespace

int main(int argc, char** argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    int batches = argc > 2 ? std::atoi(argv[2]) : 100;
    if (calls <= 0 || batches <= 0) {
        std::fprintf(stderr, "usage: interception_wine_bench.exe [calls per batch] [batches]\n");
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

        std::printf("%d calls per batch, fastest of %d batches\n", calls, batches);
        // A state no lock can shield, and one that a lock could shield but none does.
        const std::pair<const char*, D3DRENDERSTATETYPE> renderStates[] = {
            {"SetRenderState", D3DRENDERSTATE_FOGENABLE}, {"SetRenderState(ZENABLE)", D3DRENDERSTATE_ZENABLE}};
        for (auto [name, renderState] : renderStates) {
            Compare(
                name,
                [&, renderState = renderState](int n) {
                    for (int i = 0; i < n; ++i) setRenderState(device, renderState, i & 1);
                },
                [&, renderState = renderState](int n) {
                    for (int i = 0; i < n; ++i) device->SetRenderState(renderState, i & 1);
                },
                calls, batches);
        }
        Compare(
            "SetTextureStageState",
            [&](int n) {
                for (int i = 0; i < n; ++i) setStageState(device, 0, D3DTSS_COLOROP, D3DTOP_MODULATE + (i & 1));
            },
            [&](int n) {
                for (int i = 0; i < n; ++i)
                    device->SetTextureStageState(0, D3DTSS_COLOROP, static_cast<DWORD>(D3DTOP_MODULATE + (i & 1)));
            },
            calls, batches);
        // A zero-area triangle: the call's whole path without filling pixels.
        Compare(
            "DrawIndexedPrimitiveVB",
            [&](int n) {
                for (int i = 0; i < n; ++i) drawIndexedVB(device, D3DPT_TRIANGLELIST, vb, 0, 3, indices, 3, 0);
            },
            [&](int n) {
                for (int i = 0; i < n; ++i) device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, 3, indices, 3, 0);
            },
            calls / 10 > 0 ? calls / 10 : 1, batches);

        vornex.RemoveSystemProperties();
        vb->Release();
        host.Release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "interception_wine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
