/*
 * Builds four hand-made COM-style objects, a Direct3D, a device, a DirectDraw and a surface, whose
 * method tables share one page with the protection the caller chose. A call goes through an
 * object's table to a function here, which finds the Handmade through the object's owner pointer
 * and records the call or picks the answer there. Slots without an implementation abort the
 * program, so code under test can use just the few methods filled in below.
 */
#include "handmade.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "hostsim.h"

namespace hostsim {
namespace {

using Object = Handmade::Object;

Handmade& Owner(void* self) { return *static_cast<Object*>(self)->owner; }

// Slots nobody should reach. Each knows its table and number, so the abort
// names the slot a change started calling.
template <char Table, int Slot>
void __stdcall Unexpected(void*) {
    // One parameter is enough for slots of other signatures, because the call ends in abort and
    // never returns to a caller whose stack would be off.
    std::fprintf(stderr, "hand-made DirectX object: unexpected call of %c-table slot %d\n", Table, Slot);
    std::fflush(stderr);
    std::abort();
}
// Each index gets its own instantiation: index 7 of the 'D' table holds Unexpected<'D', 7>.
template <char Table, int... Slots>
void FillUnexpected(void** table, std::integer_sequence<int, Slots...>) {
    ((table[Slots] = reinterpret_cast<void*>(&Unexpected<Table, Slots>)), ...);
}

HRESULT __stdcall QueryInterface(void*, REFIID, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG __stdcall AddRef(void* self) { return ++static_cast<Object*>(self)->references; }
// Reaching 0 frees nothing, since the objects are members of Handmade; only a further Release
// aborts, before the unsigned count could wrap.
ULONG __stdcall Release(void* self) {
    Object* object = static_cast<Object*>(self);
    if (object->references == 0) {
        std::fprintf(stderr, "hand-made DirectX object: Release below zero\n");
        std::abort();
    }
    return --object->references;
}

// IDirect3DDevice7
HRESULT __stdcall DeviceGetCaps(void* self, D3DDEVICEDESC7* desc) {
    Handmade& h = Owner(self);
    ++h.deviceCalls[3];
    // Compared before the description is filled and before a configured failure returns: every
    // byte must be zero except the two dwSize fields.
    D3DDEVICEDESC7 expected;
    std::memset(&expected, 0, sizeof expected);
    expected.dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
    expected.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
    h.capsDescPrepared = std::memcmp(desc, &expected, sizeof expected) == 0;
    if (FAILED(h.getCapsResult)) return h.getCapsResult;
    desc->dwDevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    desc->deviceGUID = IID_IDirect3DTnLHalDevice;
    return D3D_OK;
}
// Counts a call of device slot `slot` and succeeds.
HRESULT Counted(void* self, int slot) {
    ++Owner(self).deviceCalls[slot];
    return D3D_OK;
}

HRESULT __stdcall DeviceBeginScene(void* self) { return Counted(self, 5); }
HRESULT __stdcall DeviceEndScene(void* self) { return Counted(self, 6); }
HRESULT __stdcall DeviceGetRenderTarget(void* self, IDirectDrawSurface7** out) {
    Handmade& h = Owner(self);
    ++h.deviceCalls[9];
    if (FAILED(h.getRenderTargetResult)) return h.getRenderTargetResult;
    // A configured failure takes precedence and leaves *out untouched; this case reports success
    // with a null surface. Otherwise the caller receives a reference it must release.
    if (h.renderTargetMissing) {
        *out = nullptr;
        return D3D_OK;
    }
    *out = h.renderTarget();
    (*out)->AddRef();
    return D3D_OK;
}
HRESULT __stdcall DeviceMultiplyTransform(void* self, D3DTRANSFORMSTATETYPE, D3DMATRIX*) {
    return Counted(self, 14);
}
HRESULT __stdcall DeviceSetRenderState(void* self, D3DRENDERSTATETYPE state, DWORD value) {
    Handmade& h = Owner(self);
    ++h.deviceCalls[20];
    h.lastRenderState = state;
    h.lastRenderStateValue = value;
    return D3D_OK;
}
HRESULT __stdcall DeviceDrawIndexedPrimitiveVB(void* self, D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD,
                                               WORD*, DWORD, DWORD) {
    return Counted(self, 32);
}
HRESULT __stdcall DeviceSetTextureStageState(void* self, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) {
    return Counted(self, 37);
}

// IDirectDraw7
HRESULT __stdcall DirectDrawCreateSurface(void* self, DDSURFACEDESC2*, IDirectDrawSurface7** out, IUnknown*) {
    ++Owner(self).directDrawCalls[6];
    *out = nullptr;
    return DDERR_OUTOFVIDEOMEMORY;
}

template <class F>
void* Entry(F function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace

Handmade::Handmade(DWORD tableProtection) {
    // Four tables of 64 pointers each fill 256 words, well inside the page; a table with more than
    // 64 slots would run into the next one.
    page_ = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (page_ == nullptr) throw HostError("VirtualAlloc failed");
    void** words = static_cast<void**>(page_);
    deviceTable_ = words;
    directDrawTable_ = words + 64;
    surfaceTable_ = words + 128;
    direct3DTable_ = words + 192;

    // Must come before the real entries, which overwrite some of these slots.
    FillUnexpected<'D'>(deviceTable_, std::make_integer_sequence<int, kDeviceSlots>());
    FillUnexpected<'W'>(directDrawTable_, std::make_integer_sequence<int, kDirectDrawSlots>());
    FillUnexpected<'S'>(surfaceTable_, std::make_integer_sequence<int, kSurfaceSlots>());
    FillUnexpected<'3'>(direct3DTable_, std::make_integer_sequence<int, kDirect3DSlots>());
    for (void** table : {deviceTable_, directDrawTable_, surfaceTable_, direct3DTable_}) {
        table[0] = Entry(&QueryInterface);
        table[1] = Entry(&AddRef);
        table[2] = Entry(&Release);
    }
    // These indices match the deviceCalls counters the functions increment, so change both
    // together.
    deviceTable_[3] = Entry(&DeviceGetCaps);
    deviceTable_[5] = Entry(&DeviceBeginScene);
    deviceTable_[6] = Entry(&DeviceEndScene);
    deviceTable_[9] = Entry(&DeviceGetRenderTarget);
    deviceTable_[14] = Entry(&DeviceMultiplyTransform);
    deviceTable_[20] = Entry(&DeviceSetRenderState);
    deviceTable_[32] = Entry(&DeviceDrawIndexedPrimitiveVB);
    deviceTable_[37] = Entry(&DeviceSetTextureStageState);
    directDrawTable_[6] = Entry(&DirectDrawCreateSurface);

    // The objects keep this pointer as owner, so the Handmade must stay at its address while they
    // are used.
    direct3D_ = {direct3DTable_, this, 1};
    device_ = {deviceTable_, this, 1};
    directDraw_ = {directDrawTable_, this, 1};
    renderTarget_ = {surfaceTable_, this, 1};

    // Comes last because the chosen protection may forbid writing the tables.
    DWORD old = 0;
    if (!VirtualProtect(page_, 4096, tableProtection, &old)) {
        // The destructor does not run when the constructor throws, so the page is freed here.
        VirtualFree(page_, 0, MEM_RELEASE);
        throw HostError("VirtualProtect of the hand-made tables failed");
    }
}

Handmade::~Handmade() { VirtualFree(page_, 0, MEM_RELEASE); }

}  // namespace hostsim
