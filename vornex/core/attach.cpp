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

// Puts each saved entry point back into its slot, but only where the slot
// still holds our interceptor. A program that patched the slot after us (an
// overlay, a capture tool) saved our interceptor as its "original": writing
// over its entry would cut it out, and its saved pointer would lead into an
// interceptor with nothing to forward to. Such a slot is left as it is and
// becomes stranded: its address and the method it held before us are kept,
// and from then on the interceptor's saved entry point is never emptied. Once
// attached elsewhere (another device can have another table), the stranded
// chain forwards to that table's method; after that detachment it forwards to
// its own table's method again.
void WithdrawInterceptors() {
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        void** address = state.slotAddress[slot];
        if (address == nullptr) continue;
        if (*address != InterceptorFor(slot)) {
            state.strandedSlot[slot] = address;
            state.strandedOriginal[slot] = Saved(slot);
            state.slotAddress[slot] = nullptr;
            continue;
        }
        if (!WriteSlot(address, Saved(slot))) continue;
        state.slotAddress[slot] = nullptr;
        if (state.strandedSlot[slot] == address) {
            // The other program has unhooked, giving our interceptor back:
            // the chain is gone and the slot holds its own method again.
            state.strandedSlot[slot] = nullptr;
            state.strandedOriginal[slot] = nullptr;
        }
        Saved(slot) = state.strandedOriginal[slot];
    }
}

// Saves all seven entry points, then writes the interceptors. In a stranded
// slot our interceptor is still reached through the other program's chain
// (or sits there again, if that program has unhooked): it is not written
// again, since saving the chain would make the interceptor call itself, and
// its saved entry point is the method the slot held before us. A stranded
// slot that holds that method again has lost the chain and is patched anew.
bool InstallInterceptors() {
    void** address[kSlotCount];
    bool write[kSlotCount];
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        address[i] = TableSlot(slot);
        bool chained = state.strandedSlot[slot] == address[i] && *address[i] != state.strandedOriginal[slot];
        if (state.strandedSlot[slot] == address[i] && !chained) {
            state.strandedSlot[slot] = nullptr;
            state.strandedOriginal[slot] = nullptr;
        }
        write[i] = !chained;
        Saved(slot) = chained ? state.strandedOriginal[slot] : *address[i];
        if (chained) state.slotAddress[slot] = address[i];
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
