// Loads and stores at the 32-bit addresses the host runtime hands over.
// Host fields need not be aligned for their type, so every access goes through
// memcpy, which the compiler turns into one plain load or store.
#pragma once
#include <cstdint>
#include <cstring>

namespace pellam {

inline void* At(uint32_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

template <class T>
T Load(uint32_t address) {
    T value;
    std::memcpy(&value, At(address), sizeof value);
    return value;
}

template <class T>
void Store(uint32_t address, T value) {
    std::memcpy(At(address), &value, sizeof value);
}

}  // namespace pellam
