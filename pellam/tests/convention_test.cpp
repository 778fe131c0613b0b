// Every export called as the host runtime calls it: stdcall, the callee
// removes exactly the argument bytes of its decorated name, and a float
// result, and only a float result, comes back on the x87 stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "call_trace.h"
#include "pellam_api.h"

namespace {

TEST(CallingConvention, EveryExportPopsItsArgumentsAndReturnsFloatsOnTheX87Stack) {
    unsigned count = 0;
    const ExportEntry* entries = Exports(&count);
    ASSERT_EQ(count, 60u);
    // One record serves every export: zeroed (empty viewport, unlocked buffer,
    // unknown pixel format), its first word naming itself so that a brush
    // handle leads back to it, and arguments that keep every access inside it.
    std::vector<uint32_t> record(1024);
    const uint32_t base = AddressOf(record.data());
    for (unsigned i = 0; i < count; ++i) {
        const ExportEntry& e = entries[i];
        ASSERT_NE(e.address, nullptr) << e.name << " is not bound";
        std::fill(record.begin(), record.end(), 0u);
        record[0] = base;
        // (record, record, 0): a poke writes the record's own address over its
        // first word, MemCopy copies nothing, GetBufferRed reads pixel (base, 0)
        // of a buffer with no pixel format, SetCamFOV sees an empty viewport.
        const uint32_t arguments[3] = {base, base, 0};
        ASSERT_LE(e.argument_bytes, sizeof arguments) << e.name;
        CallTrace trace{};
        TraceStdcall(e.address, arguments, e.argument_bytes / 4, &trace);
        EXPECT_EQ(trace.BytesPopped(), e.argument_bytes) << e.name;
        EXPECT_EQ(trace.X87Pushed(), e.float_result ? 1u : 0u) << e.name;
    }
}

// The raw values through the registers: an integer in EAX, a float on ST0.
TEST(CallingConvention, ResultsArriveInTheirRegisters) {
    const auto& api = Pellam();
    const uint32_t word = 0xC0490FDBu;  // -3.14159274 as a float
    const uint32_t argument = AddressOf(&word);
    CallTrace as_int{}, as_float{};
    TraceStdcall(reinterpret_cast<const void*>(api.PeekMemInt), &argument, 1, &as_int);
    TraceStdcall(reinterpret_cast<const void*>(api.PeekMemFloat), &argument, 1, &as_float);
    EXPECT_EQ(as_int.eax, word);
    ASSERT_EQ(as_float.X87Pushed(), 1u);
    float single;
    std::memcpy(&single, &word, 4);
    EXPECT_EQ(as_float.st0, double(single));
}

}  // namespace
