#include "call_trace.h"

#include <cstddef>

static_assert(offsetof(CallTrace, eax) == 0 && offsetof(CallTrace, esp_before) == 4 &&
                  offsetof(CallTrace, esp_after) == 8 && offsetof(CallTrace, status_before) == 12 &&
                  offsetof(CallTrace, status_after) == 14 && offsetof(CallTrace, st0) == 16,
              "TraceStdcall writes these offsets");

#if defined(_WIN32)
#define TRACE_SYMBOL "_TraceStdcall"
#else
#define TRACE_SYMBOL "TraceStdcall"
#endif

// cdecl itself: (function, arguments, count, trace). The stack pointer is
// restored from %ebx whatever the callee popped.
__asm__(
    ".text\n"
    ".globl " TRACE_SYMBOL "\n"
    TRACE_SYMBOL ":\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 8(%ebp), %eax\n"
    "    movl 12(%ebp), %esi\n"
    "    movl 16(%ebp), %ecx\n"
    "    movl 20(%ebp), %edi\n"
    "    movl %esp, %ebx\n"
    // 16-byte aligned at the call, as the System V i386 ABI (and the stack
    // layout AddressSanitizer assumes) wants; Windows needs only 4.
    "    andl $-16, %esp\n"
    "    leal (,%ecx,4), %edx\n"
    "    negl %edx\n"
    "    andl $15, %edx\n"
    "    subl %edx, %esp\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%esi,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  fnstsw 12(%edi)\n"
    "    movl %esp, 4(%edi)\n"
    "    call *%eax\n"
    "    movl %eax, 0(%edi)\n"
    "    movl %esp, 8(%edi)\n"
    "    fnstsw 14(%edi)\n"
    "    movl %ebx, %esp\n"
    "    movzwl 12(%edi), %eax\n"
    "    movzwl 14(%edi), %edx\n"
    "    xorl %eax, %edx\n"
    "    testl $0x3800, %edx\n"  // TOP, bits 11 to 13
    "    jz 3f\n"
    "    fstpl 16(%edi)\n"
    "3:  popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n"
);

uint16_t X87ControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

void SetX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }
