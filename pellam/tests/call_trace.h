// Calls an entry point the way the host runtime does (arguments pushed right
// to left, no clean-up by the caller) and records what the call did to the
// stack and to the x87 register stack, so a callee that pops the wrong number
// of bytes or returns a float anywhere but on the x87 stack is caught.
#pragma once
#include <cstdint>

struct CallTrace {
    uint32_t eax;            // integer result register
    uint32_t esp_before;     // after the arguments were pushed
    uint32_t esp_after;
    uint16_t status_before;  // x87 status words around the call
    uint16_t status_after;
    double st0;              // the value the call left on the x87 stack, unrounded

    uint32_t BytesPopped() const { return esp_after - esp_before; }
    // How many values the call pushed onto the x87 stack (its top counts down).
    unsigned X87Pushed() const { return ((status_before >> 11) - (status_after >> 11)) & 7u; }
};

extern "C" void TraceStdcall(const void* function, const uint32_t* arguments, uint32_t count, CallTrace* trace);

// The x87 control word, for running calls as a Direct3D thread would.
uint16_t X87ControlWord();
void SetX87ControlWord(uint16_t word);
constexpr uint16_t kX87PrecisionMask = 0x0300;
constexpr uint16_t kX87Single = 0x0000;  // what Direct3D 7 sets up unless asked not to
