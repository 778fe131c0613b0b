// What an interceptor on the runtime's per-draw path costs, in instructions,
// on the recording double. Not a test: tools/bench-interception.sh runs it
// under callgrind, which counts every instruction between a zeroing and a
// dump of its counters.
//
// For SetRenderState, SetTextureStageState, DrawIndexedPrimitiveVB and
// MultiplyTransform the same loop of calls through the device's method table runs detached,
// when the table holds the device's own method (the original call); detached
// with the slot holding the floor, the least a forward can be (floors.h);
// and attached, when it holds the interceptor. The dumps are named
// "<case> original", "<case> floor" and "<case> intercepted"; the difference
// of two totals divided by the number of calls is the cost per call.
//
// Without valgrind the client requests do nothing and the program only runs
// the loops.
//
//   interception_bench [calls]     (default 100000)
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/attach.h"
#include "core/device_control.h"
#include "floors.h"
#include "testing/dx7_double.h"

namespace {

using namespace dx;

// Each loop is its own function, called identically for every run, so all
// runs execute the same caller code and only the slot's target differs.
__attribute__((noinline)) void SetRenderStates(IDirect3DDevice7* device, DWORD renderState, int calls) {
    for (int i = 0; i < calls; ++i) device->SetRenderState(renderState, i & 1);
}

__attribute__((noinline)) void SetStageStates(IDirect3DDevice7* device, DWORD stage, int calls) {
    for (int i = 0; i < calls; ++i) device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE + (i & 1));
}

__attribute__((noinline)) void MultiplyTransforms(IDirect3DDevice7* device, D3DMATRIX* matrix, int calls) {
    for (int i = 0; i < calls; ++i) device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, matrix);
}

struct Draw {
    IDirect3DVertexBuffer7* vb;
    WORD* indices;
};

__attribute__((noinline)) void DrawPrimitives(IDirect3DDevice7* device, const Draw& draw, int calls) {
    for (int i = 0; i < calls; ++i) device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, draw.vb, 0, 3, draw.indices, 3, 0);
}

template <class Loop>
void Measure(vx::testing::Dx7Double& dx, const std::string& name, Loop loop) {
    // A first run grows the double's call log; it is then emptied, keeping its
    // capacity, so the measured run allocates the same in both cases.
    loop();
    dx.log.Clear();
    CALLGRIND_ZERO_STATS;
    loop();
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    dx.log.Clear();
}

}  // namespace

int main(int argc, char** argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (calls <= 0) {
        std::fprintf(stderr, "usage: interception_bench [calls]\n");
        return 2;
    }

    vx::testing::Dx7Double dx;
    IDirect3DDevice7* device = dx.device->iface();
    D3DVERTEXBUFFERDESC vbDesc = {sizeof vbDesc, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 3};
    IDirect3DVertexBuffer7* vb = nullptr;
    if (dx.direct3D->iface()->CreateVertexBuffer(&vbDesc, &vb, 0) < 0) return 1;
    WORD indices[3] = {0, 1, 2};
    Draw draw{vb, indices};
    D3DMATRIX identity = vx::testing::Identity();

    IDirect3DDevice7Vtbl& table = dx.device->table();
    const IDirect3DDevice7Vtbl own = table;
    vx::bench::SetFloorTargets(reinterpret_cast<void*>(own.SetRenderState),
                               reinterpret_cast<void*>(own.SetTextureStageState));
    for (const char* kind : {" original", " floor", " intercepted"}) {
        const std::string how = kind;
        if (how == " floor") {
            table.SetRenderState = reinterpret_cast<decltype(table.SetRenderState)>(&vx::bench::FloorSetRenderState);
            table.SetTextureStageState =
                reinterpret_cast<decltype(table.SetTextureStageState)>(&vx::bench::FloorSetTextureStageState);
        }
        if (how == " intercepted") {
            table = own;
            if (SetSystemProperties(dx.direct3D->iface(), device, dx.directDraw->iface(), 1, 1) != 0) return 1;
        }
        Measure(dx, "SetRenderState" + how, [&] { SetRenderStates(device, D3DRENDERSTATE_FOGENABLE, calls); });
        Measure(dx, "SetRenderState(ZENABLE)" + how, [&] { SetRenderStates(device, D3DRENDERSTATE_ZENABLE, calls); });
        // A game that keeps one state locked: every other state is looked up,
        // LIGHTING (the lockable state above the others) as well.
        LockZBuffer();
        Measure(dx, "SetRenderState(ZBuffer-locked)" + how,
                [&] { SetRenderStates(device, D3DRENDERSTATE_FOGENABLE, calls); });
        Measure(dx, "SetRenderState(LIGHTING,ZBuffer-locked)" + how,
                [&] { SetRenderStates(device, D3DRENDERSTATE_LIGHTING, calls); });
        UnlockZBuffer();
        Measure(dx, "SetTextureStageState" + how, [&] { SetStageStates(device, 0, calls); });
        EnableRenderBumpTexture();
        Measure(dx, "SetTextureStageState(stage0,bump-on)" + how, [&] { SetStageStates(device, 0, calls); });
        DisableRenderBumpTexture();
        if (how != " floor") {
            Measure(dx, "DrawIndexedPrimitiveVB" + how, [&] { DrawPrimitives(device, draw, calls); });
            Measure(dx, "MultiplyTransform" + how, [&] { MultiplyTransforms(device, &identity, calls); });
        }
    }
    RemoveSystemProperties();
    vb->Release();
    std::printf("calls %d\n", calls);
    return 0;
}
