#include "core/attach.h"

#include <cstring>

#include "core/commands.h"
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
void* Entry(const SavedEntryPoints& saved, Slot slot) { return reinterpret_cast<void* const*>(&saved)[slot]; }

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
// stranded, a stranded chain forwards to that one method. The first stranded
// slot pins the library in memory (see LibraryState::pinned).
void WithdrawInterceptors() {
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        void** address = state.slotAddress[slot];
        state.slotAddress[slot] = nullptr;
        if (address != nullptr && !(*address == InterceptorFor(slot) && WriteSlot(address, Saved(slot)))) {
            // InstallInterceptors made room for it.
            state.stranded[slot][StrandedCount(slot)] = {address, Saved(slot)};
            if (!state.pinned) state.pinned = PinLibrary() ? 1 : 0;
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

// What SetSystemProperties changes before it knows whether the attachment
// holds, as the call found it. The stored objects need no copy: while
// detached they are always null.
struct BeforeAttachment {
    D3DDEVICEDESC7 deviceDesc;
    SavedEntryPoints saved;
    StrandedSlot stranded[kSlotCount][kStrandedTables];
};

BeforeAttachment Remember() {
    BeforeAttachment before;
    before.deviceDesc = state.deviceDesc;
    before.saved = state.saved;
    std::memcpy(before.stranded, state.stranded, sizeof before.stranded);
    return before;
}

bool Remembered(const StrandedSlot (&list)[kStrandedTables], void** address) {
    for (const StrandedSlot& entry : list)
        if (entry.address == address) return true;
    return false;
}

// Undoes a SetSystemProperties that failed at any step after storing the
// objects: the interceptors withdrawn, nothing stored, the cached device
// description and the remembered chains as the call found them, so that
// every export answers as it did before the call. Withdrawing re-strands a
// slot that sits in another program's chain at the end of its list, which
// would change the method that the chains forward to; the list is put back
// as it was, unless a slot could not be given back (its page would not
// become writable again) and has to be remembered anew.
void AbandonAttachment(const BeforeAttachment& before) {
    WithdrawInterceptors();
    for (int i = 0; i < kSlotCount; ++i) {
        Slot slot = static_cast<Slot>(i);
        bool strandedAnew = false;
        for (int n = 0; n < StrandedCount(slot); ++n)
            strandedAnew = strandedAnew || !Remembered(before.stranded[slot], state.stranded[slot][n].address);
        if (strandedAnew) continue;
        std::memcpy(state.stranded[slot], before.stranded[slot], sizeof state.stranded[slot]);
        Saved(slot) = Entry(before.saved, slot);
    }
    state.direct3D = nullptr;
    state.device = nullptr;
    state.directDraw = nullptr;
    state.hostValue4 = 0;
    state.hostValue5 = 0;
    state.savedRenderTarget = nullptr;
    state.deviceDesc = before.deviceDesc;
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

    const vx::BeforeAttachment before = vx::Remember();
    state.direct3D = direct3D;
    state.device = device;
    state.directDraw = directDraw;
    state.hostValue4 = hostValue4;
    state.hostValue5 = hostValue5;

    if (!vx::InstallInterceptors()) {
        vx::AbandonAttachment(before);
        return dx::E_FAIL;
    }

    vx::InitDeviceDesc(state.deviceDesc);
    dx::HRESULT hr = device->GetCaps(&state.deviceDesc);
    if (hr < 0) {
        vx::AbandonAttachment(before);
        return hr;
    }
    // A render target that the device reports but does not hand out is no
    // render target: RestoreRenderTarget and the render-texture request would
    // follow a null pointer. One handed out by a call that fails carries the
    // reference the call added, which nobody else would give back.
    dx::IDirectDrawSurface7* target = vx::HeldRenderTarget(device, hr);
    if (!target) {
        vx::AbandonAttachment(before);
        return hr;
    }
    state.savedRenderTarget = target;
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
