// Raw memory commands: widths, signs, the float and int names of one entry
// point, and MemCopy's byte counts and argument order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "guarded_memory.h"
#include "memcopy_cases.h"
#include "pellam_api.h"

namespace {

using Bytes = std::array<uint8_t, 8>;
constexpr uint8_t kUntouched = 0xAA;

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

enum class Width { Int, Short, Byte };

struct PokeCase {
    Width width;
    int32_t value;
    unsigned offset;  // into the 8 bytes, to cover unaligned fields
    Bytes expected;
};

TEST(PokeMem, StoresTheLowBitsOfItsWidthAndNothingAfterThem) {
    const auto& api = Pellam();
    const PokeCase cases[] = {
        {Width::Int, 0x11223344, 0, {0x44, 0x33, 0x22, 0x11, 0xAA, 0xAA, 0xAA, 0xAA}},
        {Width::Int, -1, 3, {0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}},
        {Width::Short, 70000, 0, {0x70, 0x11, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},  // 4464
        {Width::Short, -1, 1, {0xAA, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {Width::Short, -32768, 2, {0xAA, 0xAA, 0x00, 0x80, 0xAA, 0xAA, 0xAA, 0xAA}},
        {Width::Byte, 300, 0, {0x2C, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},  // 44
        {Width::Byte, -1, 5, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0xAA, 0xAA}},
        {Width::Byte, 0x100, 7, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes memory;
        memory.fill(kUntouched);
        const uint32_t at = AddressOf(memory.data() + c.offset);
        switch (c.width) {
        case Width::Int: api.PokeMemInt(at, c.value); break;
        case Width::Short: api.PokeMemShort(at, c.value); break;
        case Width::Byte: api.PokeMemByte(at, c.value); break;
        }
        EXPECT_EQ(memory, c.expected) << "width " << int(c.width) << ", value " << c.value << ", offset " << c.offset;
    }
}

TEST(PokeMem, ShortIntoAWordKeepsItsUpperHalf) {
    uint32_t field = 0x11223344;
    Pellam().PokeMemShort(AddressOf(&field), 0xBEEF);
    EXPECT_EQ(field, 0x1122BEEFu);
}

struct PeekCase {
    Bytes memory;
    unsigned offset;
    int32_t as_int, as_short, as_byte;
};

TEST(PeekMem, ShortExtendsTheSignAndByteDoesNot) {
    const auto& api = Pellam();
    const PeekCase cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, -1, -1, 255},
        {{0x44, 0x33, 0x22, 0x11}, 0, 0x11223344, 0x3344, 0x44},
        {{0x00, 0x80, 0x00, 0x80}, 0, int32_t(0x80008000u), -32768, 0},
        {{0x00, 0x00, 0x00, 0x80}, 0, INT32_MIN, 0, 0},
        {{0xFF, 0x7F, 0xFF, 0x7F}, 0, 0x7FFF7FFF, 32767, 255},
        {{0x00, 0x80, 0x7F, 0x01, 0x02}, 1, 0x02017F80, 0x7F80, 0x80},  // unaligned
        {{0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0x7F}, 3, 0x7FFFFFFE, -2, 0xFE},
    };
    for (const auto& c : cases) {
        const uint32_t at = AddressOf(c.memory.data() + c.offset);
        EXPECT_EQ(api.PeekMemInt(at), c.as_int) << "offset " << c.offset;
        EXPECT_EQ(api.PeekMemShort(at), c.as_short) << "offset " << c.offset;
        EXPECT_EQ(api.PeekMemByte(at), c.as_byte) << "offset " << c.offset;
    }
}

// PokeMemFloat and PokeMemInt are one routine: a float argument must arrive
// as its bit pattern, never converted to an integer.
TEST(PokeMemFloat, StoresTheBitPatternThatPeekMemIntReads) {
    const auto& api = Pellam();
    const struct {
        float value;
        uint32_t bits;
    } cases[] = {
        {1.0f, 0x3F800000u},      // 1065353216
        {2.75f, 0x40300000u},     // not 2
        {-0.0f, 0x80000000u},
        {-123.5f, 0xC2F70000u},
        {BitsFloat(0x00000001u), 0x00000001u},  // smallest denormal
        {BitsFloat(0x7FC12345u), 0x7FC12345u},  // quiet NaN with a payload
    };
    for (const auto& c : cases) {
        uint32_t field = 0;
        api.PokeMemFloat(AddressOf(&field), c.value);
        EXPECT_EQ(field, c.bits);
        EXPECT_EQ(uint32_t(api.PeekMemInt(AddressOf(&field))), c.bits);
    }
}

TEST(PeekMemFloat, ReturnsTheStoredFloatBitForBit) {
    const auto& api = Pellam();
    for (uint32_t bits : {0x3F800000u, 0x40490FDBu, 0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0xFF800000u, 0x7FC12345u}) {
        uint32_t field = 0;
        api.PokeMemInt(AddressOf(&field), int32_t(bits));
        EXPECT_EQ(FloatBits(api.PeekMemFloat(AddressOf(&field))), bits) << std::hex << bits;
    }
    const uint8_t unaligned[] = {0x99, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(api.PeekMemFloat(AddressOf(unaligned + 1)), 1.5f);
}

// Each command touches its own width and nothing beyond it: the field lies
// in the last bytes before an inaccessible page or in the first bytes after
// one, so a read or write widened past the field, or started below it, faults.
TEST(RawMemory, EachAccessStaysWithinItsWidthAtAPageEdge) {
    const auto& api = Pellam();
    const struct {
        const char* name;
        size_t width;
        void(PELLAM_TEST_CALL* poke)(uint32_t, int32_t);
        int32_t(PELLAM_TEST_CALL* peek)(uint32_t);
        int32_t value, read;
    } cases[] = {
        {"Int", 4, api.PokeMemInt, api.PeekMemInt, -2, -2},
        {"Short", 2, api.PokeMemShort, api.PeekMemShort, 0x18001, -32767},
        {"Byte", 1, api.PokeMemByte, api.PeekMemByte, -2, 254},
    };
    for (const auto edge : {GuardedBytes::Edge::End, GuardedBytes::Edge::Start}) {
        for (const auto& c : cases) {
            GuardedBytes field(c.width, edge);
            c.poke(AddressOf(field.data()), c.value);
            EXPECT_EQ(c.peek(AddressOf(field.data())), c.read) << c.name << " at the " << EdgeName(edge);
        }
        GuardedBytes field(4, edge);
        api.PokeMemFloat(AddressOf(field.data()), -1.5f);
        EXPECT_EQ(api.PeekMemFloat(AddressOf(field.data())), -1.5f) << "Float at the " << EdgeName(edge);
    }
}

// A reference of the documented order: words from the lowest address, then
// single bytes. For disjoint ranges any correct copy matches it; for
// overlapping ones it is what callers have always seen.
void CopyWordsThenBytes(uint8_t* destination, const uint8_t* source, uint32_t count) {
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t word;
        std::memcpy(&word, source + i, 4);
        std::memcpy(destination + i, &word, 4);
    }
    for (; i < count; ++i) destination[i] = source[i];
}

std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 131 + seed * 7 + (i >> 8));
    return bytes;
}

TEST_P(CopyRoutine, CopiesExactlyCountBytesFromTheFirstArgumentToTheSecond) {
    const CopyFunction copy = GetParam().copy;
    constexpr size_t kGuard = 32;
    std::vector<uint32_t> counts;
    for (uint32_t n = 0; n <= 72; ++n) counts.push_back(n);
    for (uint32_t n : {127u, 128u, 129u, 255u, 4095u, 4096u, 4097u, 65536u + 13u}) counts.push_back(n);
    for (uint32_t count : counts) {
        for (unsigned source_offset : {0u, 1u, 3u}) {
            for (unsigned destination_offset : {0u, 2u, 5u, 15u}) {
                const auto source = Pattern(count + 2 * kGuard, count);
                const auto original = source;
                std::vector<uint8_t> destination(count + 2 * kGuard, 0x5A);
                auto expected = destination;
                std::memcpy(expected.data() + kGuard + destination_offset, source.data() + kGuard + source_offset, count);
                copy(AddressOf(source.data() + kGuard + source_offset),
                     AddressOf(destination.data() + kGuard + destination_offset), count);
                ASSERT_EQ(destination, expected)
                    << "count " << count << ", offsets " << source_offset << "/" << destination_offset;
                ASSERT_EQ(source, original) << "the source changed, count " << count;
            }
        }
    }
}

// Exactly count bytes read and count bytes written: each range lies against
// an inaccessible page at its end or at its start, in all four pairings, so a
// word or vector move that reaches past either range faults.
TEST_P(CopyRoutine, TouchesNoByteOutsideEitherRangeAtAPageEdge) {
    const CopyFunction copy = GetParam().copy;
    using Edge = GuardedBytes::Edge;
    std::vector<uint32_t> counts;
    for (uint32_t n = 0; n <= 72; ++n) counts.push_back(n);
    for (uint32_t n : {127u, 128u, 129u, 4095u, 4096u, 4097u}) counts.push_back(n);
    for (uint32_t count : counts) {
        for (const Edge from : {Edge::End, Edge::Start}) {
            for (const Edge to : {Edge::End, Edge::Start}) {
                GuardedBytes source(count, from), destination(count, to);
                const auto pattern = Pattern(count, count);
                std::copy(pattern.begin(), pattern.end(), source.data());
                copy(AddressOf(source.data()), AddressOf(destination.data()), count);
                ASSERT_TRUE(std::equal(pattern.begin(), pattern.end(), destination.data()))
                    << "count " << count << ", source at the " << EdgeName(from) << ", destination at the "
                    << EdgeName(to);
            }
        }
    }
}

TEST(MemCopy, SevenBytesLeaveTheEighthAlone) {
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t destination[8] = {0, 0, 0, 0, 0, 0, 0, 0xEE};
    Pellam().MemCopy(AddressOf(source), AddressOf(destination), 7);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 0xEE};
    EXPECT_EQ(0, std::memcmp(destination, expected, 8));
}

TEST_P(CopyRoutine, OverlappingRangesRunWordByWordFromTheLowestAddress) {
    const CopyFunction copy = GetParam().copy;
    // Destination above the source repeats what was just written; below it the
    // copy behaves like a move.
    for (int shift : {1, 2, 3, 4, 5, 8, 17, -1, -4, -16, -33}) {
        for (uint32_t count : {3u, 7u, 16u, 33u, 100u, 1000u}) {
            auto memory = Pattern(1200, count);
            auto expected = memory;
            const size_t source = 64, destination = size_t(64 + shift);
            CopyWordsThenBytes(expected.data() + destination, expected.data() + source, count);
            copy(AddressOf(memory.data() + source), AddressOf(memory.data() + destination), count);
            ASSERT_EQ(memory, expected) << "shift " << shift << ", count " << count;
        }
    }
    // The pattern trick: a destination 4 bytes above the source fills with the first word.
    uint8_t fill[16] = {0xDE, 0xAD, 0xBE, 0xEF};
    copy(AddressOf(fill), AddressOf(fill + 4), 12);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(fill[i], fill[i % 4]) << i;
}

void CallMemCopy(uint32_t source, uint32_t destination, uint32_t count) {
    Pellam().MemCopy(source, destination, count);
}
INSTANTIATE_TEST_SUITE_P(MemCopy, CopyRoutine, testing::Values(NamedCopy{"MemCopy", CallMemCopy}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemCopy, ZeroCountTouchesNothing) {
    uint8_t source = 1, destination = 2;
    Pellam().MemCopy(AddressOf(&source), AddressOf(&destination), 0);
    EXPECT_EQ(destination, 2);
}

}  // namespace
