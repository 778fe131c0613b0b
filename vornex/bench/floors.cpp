/*
 * Forwards stdcall calls to targets that SetFloorTargets must store first. The render state stub
 * jumps, so the target returns straight to the caller; the stage state stub calls, so it can
 * return 0 instead.
 */
#include "floors.h"

#include "core/x86_asm.h"

namespace vx::bench {
namespace {

[[gnu::used]] void* renderStateTarget __asm__("vx_floor_render_state_target");
[[gnu::used]] void* stageStateTarget __asm__("vx_floor_stage_state_target");
[[gnu::used]] uint32_t stageReturn __asm__("vx_floor_stage_return");

}  // namespace

__attribute__((naked)) int32_t __attribute__((stdcall)) FloorSetRenderState(void*, uint32_t, uint32_t) {
    __asm__(VX_ASM_PIC_BASE "jmp *" VX_ASM_LABELLED("vx_floor_render_state_target") "\n\t" ::);
}

__attribute__((naked)) int32_t __attribute__((stdcall)) FloorSetTextureStageState(void*, uint32_t, uint32_t,
                                                                                   uint32_t) {
    // Popping the return address leaves the arguments where the stdcall target expects and removes
    // them. The address waits in one global, so calls must not nest or overlap.
    __asm__(VX_ASM_PIC_BASE
            "popl " VX_ASM_LABELLED("vx_floor_stage_return") "\n\t"
            "call *" VX_ASM_LABELLED("vx_floor_stage_state_target") "\n\t"
            VX_ASM_PIC_BASE
            "pushl " VX_ASM_LABELLED("vx_floor_stage_return") "\n\t"
            "xorl %%eax, %%eax\n\t"
            "ret\n\t" ::);
}

void SetFloorTargets(void* setRenderState, void* setTextureStageState) {
    renderStateTarget = setRenderState;
    stageStateTarget = setTextureStageState;
}

VX_ASM_PC_HELPER

}  // namespace vx::bench
