// Raw memory commands.
#include "pellam.h"

#include <cpuid.h>
#include <emmintrin.h>

#include "raw.h"

using pellam::Load;
using pellam::Store;

namespace {

using Byte = unsigned char;

void CopyWord(Byte* destination, const Byte* source) {
    uint32_t word;
    std::memcpy(&word, source, 4);
    std::memcpy(destination, &word, 4);
}

// The copy as callers have always seen it: words from the lowest address up,
// then the last 0 to 3 bytes. For overlapping ranges only this order gives the
// result they know (a destination 4 bytes above the source repeats the first
// word), so overlapping copies always take it.
void CopyForward(Byte* destination, const Byte* source, uint32_t count) {
    for (; count >= 4; count -= 4, source += 4, destination += 4) CopyWord(destination, source);
    for (; count > 0; --count) *destination++ = *source++;
}

// Under 16 bytes: two words (or two pairs of words) that may overlap in the
// middle, so a count of 4 to 15 takes at most four loads and four stores.
void CopySmall(Byte* destination, const Byte* source, uint32_t count) {
    if (count >= 8) {
        CopyWord(destination, source);
        CopyWord(destination + 4, source + 4);
        CopyWord(destination + count - 8, source + count - 8);
        CopyWord(destination + count - 4, source + count - 4);
    } else if (count >= 4) {
        CopyWord(destination, source);
        CopyWord(destination + count - 4, source + count - 4);
    } else {
        for (uint32_t i = 0; i < count; ++i) destination[i] = source[i];
    }
}

// Disjoint ranges of 16 bytes or more: 16-byte moves, aligned on the
// destination, with the first and last 16 bytes moved unaligned (they may
// rewrite bytes of the aligned middle with the same values).
__attribute__((target("sse2"))) void CopyVectors(Byte* destination, const Byte* source, uint32_t count) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + count - 16));
    Byte* const end = destination + count;
    const uint32_t skip = 16 - (reinterpret_cast<uintptr_t>(destination) & 15);
    Byte* d = destination + skip;
    const Byte* s = source + skip;
    uint32_t left = count - skip;
    for (; left >= 64; left -= 64, s += 64, d += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
        _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    for (; left >= 16; left -= 16, s += 16, d += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), tail);
}

// Whether the processor has 16-byte integer moves; 32-bit Windows may still
// run on one without them, where the word loop serves.
bool ProcessorHasSse2() {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2);
}
const bool kHasSse2 = ProcessorHasSse2();

}  // namespace

extern "C" {

void PELLAM_CALL PokeMemInt(uint32_t address, int32_t value) { Store<int32_t>(address, value); }
void PELLAM_CALL PokeMemShort(uint32_t address, int32_t value) { Store<uint16_t>(address, uint16_t(value)); }
void PELLAM_CALL PokeMemByte(uint32_t address, int32_t value) { Store<uint8_t>(address, uint8_t(value)); }

int32_t PELLAM_CALL PeekMemInt(uint32_t address) { return Load<int32_t>(address); }
int32_t PELLAM_CALL PeekMemShort(uint32_t address) { return Load<int16_t>(address); }
int32_t PELLAM_CALL PeekMemByte(uint32_t address) { return Load<uint8_t>(address); }
float PELLAM_CALL PeekMemFloat(uint32_t address) { return Load<float>(address); }

void PELLAM_CALL MemCopy(uint32_t source, uint32_t destination, uint32_t count) {
    auto* const to = static_cast<Byte*>(pellam::At(destination));
    const auto* const from = static_cast<const Byte*>(pellam::At(source));
    // Modulo 2^32, as the addresses themselves: each range starts outside the other.
    const bool disjoint = destination - source >= count && source - destination >= count;
    if (!disjoint)
        CopyForward(to, from, count);
    else if (count < 16)
        CopySmall(to, from, count);
    else if (kHasSse2)
        CopyVectors(to, from, count);
    else
        CopyForward(to, from, count);
}

}  // extern "C"
