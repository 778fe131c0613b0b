// Writing one method-table slot, and keeping the code that slots lead to.
#pragma once

namespace vx {

// Pins the module that holds the library's code in memory until the process
// ends: FreeLibrary no longer unmaps it, so a slot that still leads into an
// interceptor stays a valid call. True once pinned. (Natively, where there is
// no module to unload, it has nothing to do and answers true.)
bool PinLibrary();

// Stores `value` in `*slot`. Method tables of real DirectX objects live in
// read-only pages, so on Windows the page is made writable for the one write
// and its protection put back. False when the page could not be made writable
// (nothing was written).
bool WriteSlot(void** slot, void* value);

// For tests, which have no page that refuses to become writable: while a
// refusal is set, WriteSlot asks it first and fails, writing nothing, when it
// answers true for the slot and the value. Null (the default) refuses nothing.
using SlotWriteRefusal = bool (*)(void** slot, void* value);
void SetSlotWriteRefusal(SlotWriteRefusal refusal);

}  // namespace vx
