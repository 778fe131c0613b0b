// Raw memory commands.
#include "pellam.h"

#include <cpuid.h>
#include <emmintrin.h>

#include "copy.h"
#include "raw.h"

using pellam::CopyWithoutVectors;
using pellam::Disjoint;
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

// Whether the processor has 16-byte integer moves; 32-bit Windows may still
// run on one without them, where the word copies serve.
bool ProcessorHasSse2() {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2);
}
const bool kHasSse2 = ProcessorHasSse2();

#define PELLAM_SSE2 __attribute__((target("sse2")))
PELLAM_SSE2 inline __m128i Load16(const Byte* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
PELLAM_SSE2 inline void Store16(Byte* at, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value); }

// 16 to 64 bytes between disjoint ranges: the first and last 16 or 32 bytes,
// which may overlap in the middle. Addressed from the start and the offset of
// the last 16 bytes, so that the common copy needs no register beyond those
// the compiler may use freely.
PELLAM_SSE2 inline void CopyUpTo64(Byte* destination, const Byte* source, uint32_t count) {
    const uint32_t last = count - 16;
    const __m128i head = Load16(source), tail = Load16(source + last);
    if (count > 32) {
        const __m128i second = Load16(source + 16), before_tail = Load16(source + last - 16);
        Store16(destination + 16, second);
        Store16(destination + last - 16, before_tail);
    }
    Store16(destination, head);
    Store16(destination + last, tail);
}

// More than 64 bytes between disjoint ranges: the middle in 16-byte moves
// aligned on the destination, then the first and last 16 bytes unaligned
// (rewriting a few bytes of the middle with the same values).
PELLAM_SSE2 void CopyLarge(Byte* destination, const Byte* source, uint32_t count) {
    const __m128i head = Load16(source), tail = Load16(source + count - 16);
    const uint32_t skip = 16 - (reinterpret_cast<uintptr_t>(destination) & 15);
    Byte* d = destination + skip;
    const Byte* s = source + skip;
    uint32_t left = count - skip;
    for (; left >= 64; left -= 64, s += 64, d += 64) {
        const __m128i a = Load16(s), b = Load16(s + 16), c = Load16(s + 32), e = Load16(s + 48);
        _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
    }
    for (; left >= 16; left -= 16, s += 16, d += 16) _mm_store_si128(reinterpret_cast<__m128i*>(d), Load16(s));
    Store16(destination, head);
    Store16(destination + count - 16, tail);
}

// Every copy but the common one. It takes MemCopy's own arguments so that
// MemCopy can jump to it, and MemCopy itself needs no frame or register saves.
PELLAM_SSE2 __attribute__((noinline)) void PELLAM_CALL CopyOther(uint32_t source_address,
                                                                 uint32_t destination_address, uint32_t count) {
    auto* const destination = static_cast<Byte*>(pellam::At(destination_address));
    const auto* const source = static_cast<const Byte*>(pellam::At(source_address));
    const bool disjoint = Disjoint(source_address, destination_address, count);
    if (!kHasSse2)
        CopyWithoutVectors(destination, source, count, disjoint);
    else if (!disjoint)
        CopyForward(destination, source, count);
    else if (count < 16)
        CopySmall(destination, source, count);
    else if (count <= 64)
        CopyUpTo64(destination, source, count);
    else
        CopyLarge(destination, source, count);
}

}  // namespace

// MemCopy on a processor without SSE2. Out of line and without the SSE2
// target, so the compiler cannot bring vector instructions into it.
__attribute__((noinline)) void pellam::CopyWithoutVectors(Byte* destination, const Byte* source, uint32_t count,
                                                          bool disjoint) {
    if (disjoint && count < 16)
        CopySmall(destination, source, count);
    else
        CopyForward(destination, source, count);
}

extern "C" {

void PELLAM_CALL PokeMemInt(uint32_t address, int32_t value) { Store<int32_t>(address, value); }
void PELLAM_CALL PokeMemShort(uint32_t address, int32_t value) { Store<uint16_t>(address, uint16_t(value)); }
void PELLAM_CALL PokeMemByte(uint32_t address, int32_t value) { Store<uint8_t>(address, uint8_t(value)); }

int32_t PELLAM_CALL PeekMemInt(uint32_t address) { return Load<int32_t>(address); }
int32_t PELLAM_CALL PeekMemShort(uint32_t address) { return Load<int16_t>(address); }
int32_t PELLAM_CALL PeekMemByte(uint32_t address) { return Load<uint8_t>(address); }
float PELLAM_CALL PeekMemFloat(uint32_t address) { return Load<float>(address); }

// Compiled for SSE2 so that the common copy, 16 to 64 bytes, is inlined and a
// 64-byte copy costs little more than the call. A processor without SSE2
// never reaches a vector instruction: here and in CopyOther only the integer
// tests of the count and the addresses come before the test of kHasSse2.
PELLAM_SSE2 void PELLAM_CALL MemCopy(uint32_t source, uint32_t destination, uint32_t count) {
    auto* const to = static_cast<Byte*>(pellam::At(destination));
    const auto* const from = static_cast<const Byte*>(pellam::At(source));
    if (count - 16 <= 64 - 16 && kHasSse2 && Disjoint(source, destination, count))
        CopyUpTo64(to, from, count);
    else
        CopyOther(source, destination, count);
}

}  // extern "C"
