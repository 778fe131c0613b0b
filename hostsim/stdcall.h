// Calls an entry point of any stdcall signature with N 32-bit arguments, as a
// script runtime calls an export it has bound by name, and reports what the
// call did to the stack and to the x87 register stack.
#pragma once

#include <cstdint>
#include <vector>

namespace hostsim {

struct StdcallResult {
    uint32_t eax = 0;          // the integer (or pointer) result
    bool floatReturned = false;  // a value was left on the x87 stack (how a float result returns)
    uint32_t floatBits = 0;    // that value as a 32-bit float, taken off the x87 stack
    int32_t stackImbalance = 0;  // bytes the callee left on (+) or took off (-) beyond its arguments
};

// Calls `entry` with `arguments` pushed right to left. Whatever the callee
// did, the stack and the x87 stack are as before when this returns.
StdcallResult CallStdcall(const void* entry, const std::vector<uint32_t>& arguments);

}  // namespace hostsim
