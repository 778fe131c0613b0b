#include "core/slot_write.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vx {
namespace {
SlotWriteRefusal refusal = nullptr;
}

void SetSlotWriteRefusal(SlotWriteRefusal r) { refusal = r; }

bool PinLibrary() {
#if defined(_WIN32)
    HMODULE self = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&PinLibrary), &self) != FALSE;
#else
    return true;
#endif
}

bool WriteSlot(void** slot, void* value) {
    if (refusal != nullptr && refusal(slot, value)) return false;
#if defined(_WIN32)
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_EXECUTE_READWRITE, &old)) return false;
    *slot = value;
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof(void*), old, &ignored);
    return true;
#else
    // Natively the only method tables are the test double's, in writable memory.
    *slot = value;
    return true;
#endif
}

}  // namespace vx
