#include "stdcall.h"

namespace {

struct RawCall {
    uint32_t eax;
    uint32_t espAfter;     // esp right after the call returned
    uint32_t espExpected;  // esp before the arguments were pushed
    uint32_t fpuStatus;    // x87 status word after the call
    uint32_t floatBits;    // st(0) stored as a float, when the x87 stack was not empty
};

}  // namespace

// void RawStdcall(const void* entry, const uint32_t* arguments, uint32_t count, RawCall* out), cdecl.
// esp is put back from a callee-saved register, so a callee that pops the
// wrong number of bytes is measured instead of corrupting this frame; a value
// on the x87 stack (TOP field, status bits 11-13, not 0) is popped.
extern "C" void RawStdcall(const void* entry, const uint32_t* arguments, uint32_t count, RawCall* out);
asm(R"(
    .text
    .globl _RawStdcall
_RawStdcall:
    .intel_syntax noprefix
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    mov esi, [ebp+12]
    mov ecx, [ebp+16]
    mov edi, esp
1:
    test ecx, ecx
    jz 2f
    dec ecx
    push dword ptr [esi+ecx*4]
    jmp 1b
2:
    call dword ptr [ebp+8]
    mov ebx, [ebp+20]
    mov [ebx], eax
    mov [ebx+4], esp
    mov [ebx+8], edi
    mov esp, edi
    fnstsw ax
    movzx eax, ax
    mov [ebx+12], eax
    test eax, 0x3800
    jz 3f
    fstp dword ptr [ebx+16]
3:
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .att_syntax prefix
)");

namespace hostsim {

StdcallResult CallStdcall(const void* entry, const std::vector<uint32_t>& arguments) {
    RawCall raw{};
    RawStdcall(entry, arguments.data(), static_cast<uint32_t>(arguments.size()), &raw);
    StdcallResult result;
    result.eax = raw.eax;
    result.floatReturned = (raw.fpuStatus & 0x3800) != 0;
    result.floatBits = raw.floatBits;
    result.stackImbalance = static_cast<int32_t>(raw.espExpected - raw.espAfter);
    return result;
}

}  // namespace hostsim
