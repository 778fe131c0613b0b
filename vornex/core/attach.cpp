#include "core/attach.h"

#include "core/interceptors.h"
#include "core/slot_write.h"

namespace vx {

LibraryState state;

namespace {

using namespace dx;

// Slot numbers in the method tables, in the order of enum Slot.
constexpr int kTableSlot[kSlotCount] = {5, 6, 14, 20, 32, 37, 6};

static_assert(sizeof(SavedEntryPoints) == kSlotCount * sizeof(void*), "one saved entry point per slot, in Slot order");

void*& Saved(Slot slot) { return reinterpret_cast<void**>(&state.saved)[slot]; }

// The slot in the method table that the object has now. Wine, for one, gives
// devices one of two tables, so the table is always read from the object.
void** TableSlot(Slot slot) {
    void** table = slot == kSlotCreateSurface ? *reinterpret_cast<void***>(state.directDraw)
                                              : *reinterpret_cast<void***>(state.device);
    return table + kTableSlot[slot];
}

// The stranded slots of one interceptor are kept in order of stranding, the
// used entries first.
int StrandedCount(Slot slot) {
    int n = 0;
    while (n < kStrandedTables && state.stranded[slot][n].address != nullptr) ++n;
    return n;
}

int FindStranded(Slot slot, void** address) {
    for (int n = 0; n < StrandedCount(slot); ++n)
        if (state.stranded[slot][n].address == address) return n;
    return -1;
}

void RemoveStranded(Slot slot, int index) {
    StrandedSlot* list = state.stranded[slot];
    for (int n = index; n + 1 < kStrandedTables; ++n) list[n] = list[n + 1];
    list[kStrandedTables - 1] = {};
}

// Puts each saved entry point back into its slot, but only where the slot
// still holds our interceptor. A program that patched the slot after us (an
// overlay, a capture tool) saved our interceptor as its "original": writing
// over its entry would cut it out, and its saved pointer would lead into an
// interceptor with nothing to forward to. Such a slot is left as it is and
// becomes stranded: its address and the method it held before us are kept
// (so is a slot whose page would not become writable again), and the
// interceptor's saved entry point then holds the method of the slot stranded
// last. There is one saved entry point per interceptor: while the library is
// attached to another table, or when tables with different methods are
// stranded, a stranded chain forwards to that one method.
void WithdrawInterceptors() {
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        void** address = state.slotAddress[slot];
        state.slotAddress[slot] = nullptr;
        if (address != nullptr && !(*address == InterceptorFor(slot) && WriteSlot(address, Saved(slot)))) {
            // InstallInterceptors made room for it.
            state.stranded[slot][StrandedCount(slot)] = {address, Saved(slot)};
        }
        int count = StrandedCount(slot);
        Saved(slot) = count > 0 ? state.stranded[slot][count - 1].original : nullptr;
    }
}

// Saves all seven entry points, then writes the interceptors. In a stranded
// slot our interceptor is still reached through the other program's chain
// (or sits there again, if that program has unhooked): it is not written
// again, since saving the chain would make the interceptor call itself, and
// its saved entry point is the method the slot held before us. A stranded
// slot that holds that method again has lost the chain and is patched anew.
// False, with nothing changed, when a slot could not be stranded at the
// detachment because its list is full; false, with everything withdrawn,
// when a page cannot be made writable.
bool InstallInterceptors() {
    void** address[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        address[i] = TableSlot(slot);
        if (FindStranded(slot, address[i]) < 0 && StrandedCount(slot) == kStrandedTables) return false;
    }
    bool write[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        int stranded = FindStranded(slot, address[i]);
        Saved(slot) = *address[i];
        write[i] = true;
        if (stranded >= 0) {
            Saved(slot) = state.stranded[slot][stranded].original;
            write[i] = *address[i] == Saved(slot);
            RemoveStranded(slot, stranded);
        }
        if (!write[i]) state.slotAddress[slot] = address[i];
    }
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        if (!write[i]) continue;
        if (!WriteSlot(address[i], InterceptorFor(slot))) {
            WithdrawInterceptors();
            return false;
        }
        state.slotAddress[slot] = address[i];
    }
    return true;
}

}  // namespace

void GiveBackSlotsAtUnload() {
    WithdrawInterceptors();
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        for (int n = StrandedCount(slot) - 1; n >= 0; --n) {
            const StrandedSlot& stranded = state.stranded[slot][n];
            if (*stranded.address == InterceptorFor(slot) && WriteSlot(stranded.address, stranded.original))
                RemoveStranded(slot, n);
        }
    }
}

}  // namespace vx

using vx::state;

VX_EXPORT int32_t SetSystemProperties(dx::IDirect3D7* direct3D, dx::IDirect3DDevice7* device,
                                      dx::IDirectDraw7* directDraw, uint32_t hostValue4, uint32_t hostValue5) {
    if (state.attached) return 0;
    if (!direct3D || !device || !directDraw || !hostValue4 || !hostValue5) return 0;

    state.direct3D = direct3D;
    state.device = device;
    state.directDraw = directDraw;
    state.hostValue4 = hostValue4;
    state.hostValue5 = hostValue5;

    if (!vx::InstallInterceptors()) return dx::E_FAIL;

    vx::InitDeviceDesc(state.deviceDesc);
    dx::HRESULT hr = device->GetCaps(&state.deviceDesc);
    if (hr < 0) {
        vx::WithdrawInterceptors();
        return hr;
    }
    hr = device->GetRenderTarget(&state.savedRenderTarget);
    if (hr < 0) {
        state.savedRenderTarget = nullptr;
        vx::WithdrawInterceptors();
        return hr;
    }
    state.attached = 1;
    return 0;
}

VX_EXPORT int32_t RemoveSystemProperties() {
    if (!state.attached) return 0;

    vx::WithdrawInterceptors();

    state.renderTextureRequest = 0;
    state.bumpTextureRequest = 0;
    state.renderBumpTexture = 0;
    state.recording = 0;
    state.lockMultiplyTransform = 0;

    state.savedRenderTarget->Release();
    state.savedRenderTarget = nullptr;

    state.direct3D = nullptr;
    state.device = nullptr;
    state.directDraw = nullptr;
    state.hostValue4 = 0;
    state.hostValue5 = 0;
    state.attached = 0;
    return 1;
}

VX_EXPORT int32_t MyLastError() { return state.lastError; }
