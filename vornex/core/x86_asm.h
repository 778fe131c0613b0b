// Pieces for the few functions written in x86 assembly (inside naked C++
// functions), so that one text assembles for the Windows DLL and for the
// native 32-bit build alike.
//
// Symbols: a C++ global is named by its mangled name through VX_ASM_SYM (the
// Windows build prefixes an underscore). Functions and variables that the
// assembly reaches by name are declared with an asm label, which both builds
// take as it is.
//
// Data: the DLL's code is not position-independent (Windows relocates a DLL
// at load), so a global is addressed absolutely. A position-independent
// native build reaches it relative to the global offset table, whose address
// VX_ASM_PIC_BASE puts in %ecx (anything the code calls may change %ecx, so
// it is set again after a call). Inside an extended asm statement the names
// of registers take a double percent sign, as below; field offsets come in
// as "i" operands and are written %c[name].
#pragma once

#if defined(_WIN32)
#define VX_ASM_SYM(name) "_" name
#else
#define VX_ASM_SYM(name) name
#endif

#if defined(__PIC__)
#define VX_ASM_PIC_BASE "call vx_asm_pc_ecx\n\taddl $_GLOBAL_OFFSET_TABLE_, %%ecx\n\t"
// `symbol` plus the offset operand `offset` (a string: its operand name).
#define VX_ASM_DATA(symbol, offset) symbol "@GOTOFF+%c[" offset "](%%ecx)"
#define VX_ASM_LABELLED(label) label "@GOTOFF(%%ecx)"
// `symbol` plus the offset operand plus a register `index` (bytes).
#define VX_ASM_DATA_INDEXED(symbol, offset, index) symbol "@GOTOFF+%c[" offset "](%%ecx," index ")"
// The helper that VX_ASM_PIC_BASE calls: returns its own return address in
// %ecx. Each file that uses VX_ASM_PIC_BASE places this once at file scope.
#define VX_ASM_PC_HELPER                                     \
    __asm__(".pushsection .text\n"                           \
            "vx_asm_pc_ecx:\n\t"                             \
            "movl (%esp), %ecx\n\t"                          \
            "ret\n"                                          \
            ".popsection\n");
#else
#define VX_ASM_PIC_BASE ""
#define VX_ASM_DATA(symbol, offset) symbol "+%c[" offset "]"
#define VX_ASM_LABELLED(label) label
#define VX_ASM_DATA_INDEXED(symbol, offset, index) symbol "+%c[" offset "](," index ")"
#define VX_ASM_PC_HELPER
#endif
