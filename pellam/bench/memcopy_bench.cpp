// MemCopy against the C library's memcpy on 64-byte, 4 KiB and 1 MiB blocks.
// Prints figures; it asserts nothing about them. Run an optimised build
// (tools/bench-pellam.sh), natively and under Wine.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pellam.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both copies are called through pointers the compiler cannot see through,
// so neither is inlined or folded for the constant sizes.
void* (*volatile c_memcpy)(void*, const void*, size_t) = std::memcpy;
void(PELLAM_CALL* volatile pellam_copy)(uint32_t, uint32_t, uint32_t) = MemCopy;

uint32_t AddressOf(const void* pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }

// Nanoseconds per copy of one round.
double Round(bool pellam, uint8_t* destination, const uint8_t* source, uint32_t size, uint32_t copies) {
    const auto start = Clock::now();
    if (pellam) {
        const uint32_t from = AddressOf(source), to = AddressOf(destination);
        for (uint32_t i = 0; i < copies; ++i) pellam_copy(from, to, size);
    } else {
        for (uint32_t i = 0; i < copies; ++i) c_memcpy(destination, source, size);
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count() / copies;
}

}  // namespace

int main() {
    std::printf("%-8s %14s %14s %10s %14s\n", "block", "memcpy ns", "MemCopy ns", "MemCopy/memcpy", "MemCopy GB/s");
    for (uint32_t size : {64u, 4096u, 1u << 20}) {
        // Blocks 64-byte aligned, as heap blocks of that size usually are.
        std::vector<uint8_t> source_memory(size + 64), destination_memory(size + 64);
        uint8_t* source = source_memory.data() + (64 - AddressOf(source_memory.data()) % 64) % 64;
        uint8_t* destination = destination_memory.data() + (64 - AddressOf(destination_memory.data()) % 64) % 64;
        for (uint32_t i = 0; i < size; ++i) source[i] = uint8_t(i * 7);
        // About 16 MiB moved per round; the two copies take turns, and the best
        // round of each counts, so that a busy machine slows both alike.
        const uint32_t copies = std::max<uint32_t>(16, (16u << 20) / size);
        Round(true, destination, source, size, copies);  // warm caches and clocks
        double c = 1e300, p = 1e300;
        for (int round = 0; round < 41; ++round) {
            c = std::min(c, Round(false, destination, source, size, copies));
            p = std::min(p, Round(true, destination, source, size, copies));
        }
        if (std::memcmp(destination, source, size) != 0) {
            std::printf("MemCopy copied %u bytes wrongly\n", unsigned(size));
            return 1;
        }
        char label[16];
        std::snprintf(label, sizeof label, size >= (1u << 20) ? "%u MiB" : size >= 1024 ? "%u KiB" : "%u B",
                      size >= (1u << 20) ? size >> 20 : size >= 1024 ? size >> 10 : size);
        std::printf("%-8s %14.2f %14.2f %14.3f %14.2f\n", label, c, p, p / c, size / p);
    }
    return 0;
}
