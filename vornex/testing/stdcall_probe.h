// A call made as a 32-bit stdcall caller makes it, written in assembly so
// that the test sees where the callee leaves the stack pointer: the check
// for functions written in assembly (the interceptors) that must pop their
// arguments and return to their caller. Native and Windows builds alike.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace vx::testing {

// Calls `fn` with `args` as a stdcall caller does, from assembly, and reports
// in `moved` how far the stack pointer ended up from where it was before the
// arguments were pushed: 0 when the callee popped exactly its arguments.
inline int32_t CallStdcall(const void* fn, const std::vector<uint32_t>& args, int32_t* moved) {
    // Outside the stack, where the compiler's own frame layout cannot move it.
    static struct Frame {
        uint32_t args[4];
        const void* fn;
        uint32_t before;  // the stack pointer before the arguments
    } frame;
    if (args.empty() || args.size() > 4) {
        *moved = INT32_MIN;
        return -1;
    }
    frame = {};
    std::copy(args.begin(), args.end(), frame.args);
    frame.fn = fn;
    uint32_t result = static_cast<uint32_t>(args.size());
    int32_t shift;
    // The call site keeps the 16-byte alignment that the native code expects
    // (the sanitizers' stack checks rely on it).
    __asm__ volatile(
        "movl %%esp, %%edi\n\t"
        "andl $-16, %%esp\n\t"
        "leal (,%%eax,4), %%edx\n\t"
        "negl %%edx\n\t"
        "andl $15, %%edx\n\t"
        "subl %%edx, %%esp\n\t"
        "movl %%esp, 20(%%esi)\n\t"
        "movl %%eax, %%ecx\n"
        "1:\n\t"
        "pushl -4(%%esi,%%ecx,4)\n\t"
        "loop 1b\n\t"
        "call *16(%%esi)\n\t"
        "movl %%esp, %%ecx\n\t"
        "subl 20(%%esi), %%ecx\n\t"
        "movl %%edi, %%esp\n\t"
        : "+a"(result), "=c"(shift)
        : "S"(&frame)
        : "edi", "edx", "memory", "cc");
    *moved = shift;
    return static_cast<int32_t>(result);
}

}  // namespace vx::testing
