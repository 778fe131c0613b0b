#include "testing/stage_hooks.h"

#include "core/x86_asm.h"

namespace vx::testing::stage_hooks {
namespace {

[[gnu::used]] Method forward __asm__("vx_hook_forward");
[[gnu::used]] void* reentryDevice __asm__("vx_hook_reentry_device");
[[gnu::used]] uint32_t lenderReturn __asm__("vx_hook_lender_return");

}  // namespace

// D3DTSS_ADDRESS 12, ADDRESSU 13, ADDRESSV 14; slot 37 at byte 148 of the
// method table. Arguments at entry: device 4(%esp), stage 8, type 12, value
// 16. The device to enter the table on goes to %eax.
#define VX_HOOK_REENTRY_DEVICE(device)                                                 \
    VX_ASM_PIC_BASE                                                                    \
    "movl " VX_ASM_LABELLED("vx_hook_reentry_device") ", %%eax\n\t"                     \
    "testl %%eax, %%eax\n\t"                                                           \
    "jnz 8f\n\t"                                                                       \
    "movl " device ", %%eax\n"                                                         \
    "8:\n\t"
#define VX_HOOK_FORWARD                                                                \
    "9:\n\t" VX_ASM_PIC_BASE "jmp *" VX_ASM_LABELLED("vx_hook_forward") "\n\t"

__attribute__((naked)) int32_t __attribute__((stdcall)) TailCalling(void*, uint32_t, uint32_t, uint32_t) {
    __asm__("cmpl $12, 12(%%esp)\n\t"
            "jne 9f\n\t"
            VX_HOOK_REENTRY_DEVICE("4(%%esp)")
            // ADDRESSU by a call of its own, the stack kept 16-byte aligned
            // for the native code it reaches.
            "subl $12, %%esp\n\t"
            "pushl 28(%%esp)\n\t"
            "pushl $13\n\t"
            "pushl 28(%%esp)\n\t"
            "pushl %%eax\n\t"
            "movl (%%eax), %%edx\n\t"
            "call *148(%%edx)\n\t"
            "addl $12, %%esp\n\t"
            // ADDRESSV in tail position.
            "movl $14, 12(%%esp)\n\t"
            VX_HOOK_REENTRY_DEVICE("4(%%esp)")
            "movl %%eax, 4(%%esp)\n\t"
            "movl (%%eax), %%eax\n\t"
            "jmp *148(%%eax)\n"
            VX_HOOK_FORWARD ::);
}

__attribute__((naked)) int32_t __attribute__((stdcall)) Lending(void*, uint32_t, uint32_t, uint32_t) {
    __asm__("cmpl $12, 12(%%esp)\n\t"
            "jne 9f\n\t"
            "movl $13, 12(%%esp)\n\t"
            VX_HOOK_REENTRY_DEVICE("4(%%esp)")
            "movl %%eax, 4(%%esp)\n\t"
            "popl " VX_ASM_LABELLED("vx_hook_lender_return") "\n\t"
            "movl (%%eax), %%eax\n\t"
            "call *148(%%eax)\n\t"
            VX_ASM_PIC_BASE
            "pushl " VX_ASM_LABELLED("vx_hook_lender_return") "\n\t"
            "ret\n"
            VX_HOOK_FORWARD ::);
}

#undef VX_HOOK_FORWARD
#undef VX_HOOK_REENTRY_DEVICE

void SetForward(Method method) { forward = method; }
void SetReentryDevice(void* device) { reentryDevice = device; }

VX_ASM_PC_HELPER

}  // namespace vx::testing::stage_hooks
