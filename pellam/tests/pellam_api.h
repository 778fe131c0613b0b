// The exports as a caller sees them: one typed stdcall pointer per decorated
// name. The native tests bind the library's functions directly, the Windows
// tests bind pellam.dll by name through GetProcAddress; the cases run on
// either binding.
#pragma once
#include <cstdint>

// On 32-bit x86 a stdcall routine pops its own arguments, so caller and routine must agree on
// their total size or the stack pointer is wrong after the return. The convention is part of each
// pointer's type, and the byte count is part of the exported name: two 4-byte arguments make
// PokeMemInt into _PokeMemInt@8.
#define PELLAM_TEST_CALL __attribute__((stdcall))

// X(name, argument bytes, result type, argument types, routine behind the name)
#define PELLAM_EXPORTS(X)                                                    \
    X(PokeMemInt, 8, void, (uint32_t, int32_t), PokeMemInt)                 \
    X(PokeMemFloat, 8, void, (uint32_t, float), PokeMemInt)                 \
    X(PokeMemShort, 8, void, (uint32_t, int32_t), PokeMemShort)             \
    X(PokeMemByte, 8, void, (uint32_t, int32_t), PokeMemByte)               \
    X(PeekMemInt, 4, int32_t, (uint32_t), PeekMemInt)                       \
    X(PeekMemShort, 4, int32_t, (uint32_t), PeekMemShort)                   \
    X(PeekMemByte, 4, int32_t, (uint32_t), PeekMemByte)                     \
    X(PeekMemFloat, 4, float, (uint32_t), PeekMemFloat)                     \
    X(MemCopy, 12, void, (uint32_t, uint32_t, uint32_t), MemCopy)           \
    X(GetCamZoom, 4, float, (uint32_t), GetCamZoom)                         \
    X(GetCamViewportX, 4, int32_t, (uint32_t), GetCamViewportX)             \
    X(GetCamViewportY, 4, int32_t, (uint32_t), GetCamViewportY)             \
    X(GetCamViewportW, 4, int32_t, (uint32_t), GetCamViewportW)             \
    X(GetCamViewortH, 4, int32_t, (uint32_t), GetCamViewortH)               \
    X(GetCamClsRed, 4, int32_t, (uint32_t), GetCamClsRed)                   \
    X(GetCamClsGreen, 4, int32_t, (uint32_t), GetCamClsGreen)               \
    X(GetCamClsBlue, 4, int32_t, (uint32_t), GetCamClsBlue)                 \
    X(GetCamClsBuffer, 4, int32_t, (uint32_t), GetCamClsBuffer)             \
    X(GetCamProjMode, 4, int32_t, (uint32_t), GetCamProjMode)               \
    X(GetFogClsRed, 4, int32_t, (uint32_t), GetFogClsRed)                   \
    X(GetFogClsGreen, 4, int32_t, (uint32_t), GetFogClsGreen)               \
    X(GetFogClsBlue, 4, int32_t, (uint32_t), GetFogClsBlue)                 \
    X(GetFogRangeStart, 4, float, (uint32_t), GetFogRangeStart)             \
    X(GetFogRangeEnd, 4, float, (uint32_t), GetFogRangeEnd)                 \
    X(GetCamFogMode, 4, int32_t, (uint32_t), GetCamFogMode)                 \
    X(GetCamRangeStart, 4, float, (uint32_t), GetCamRangeStart)             \
    X(GetCamRangeEnd, 4, float, (uint32_t), GetCamRangeEnd)                 \
    X(GetCamFOV, 4, float, (uint32_t), GetCamFOV)                           \
    X(GetCamFOVH, 4, float, (uint32_t), GetCamFOVH)                         \
    X(GetCamFOVV, 4, float, (uint32_t), GetCamFOVV)                         \
    X(SetCamFOV, 8, void, (uint32_t, float), SetCamFOV)                     \
    X(GetTextureFlags, 4, int32_t, (uint32_t), PeekMemInt)                  \
    X(GetTextureBlend, 4, int32_t, (uint32_t), GetTextureBlend)             \
    X(LockedPitch, 4, int32_t, (uint32_t), LockedPitch)                     \
    X(LockedWidth, 4, int32_t, (uint32_t), LockedWidth)                     \
    X(LockedHeight, 4, int32_t, (uint32_t), LockedHeight)                   \
    X(LockedDepth, 4, int32_t, (uint32_t), LockedDepth)                     \
    X(LockedFormat, 4, int32_t, (uint32_t), LockedFormat)                   \
    X(GetBufferRed, 12, int32_t, (uint32_t, int32_t, int32_t), GetBufferRed) \
    X(EntityHidden, 4, int32_t, (uint32_t), EntityHidden)                   \
    X(EntityScaleX, 4, float, (uint32_t), EntityScaleX)                     \
    X(EntityScaleY, 4, float, (uint32_t), EntityScaleY)                     \
    X(EntityScaleZ, 4, float, (uint32_t), EntityScaleZ)                     \
    X(GetEntityOrder, 4, int32_t, (uint32_t), GetEntityOrder)               \
    X(GetEntityRadiusX, 4, float, (uint32_t), GetEntityRadiusX)             \
    X(GetEntityRadiusY, 4, float, (uint32_t), GetEntityRadiusY)             \
    X(GetEntityBoxX, 4, float, (uint32_t), GetEntityBoxX)                   \
    X(GetEntityBoxY, 4, float, (uint32_t), GetEntityBoxY)                   \
    X(GetEntityBoxZ, 4, float, (uint32_t), GetEntityBoxZ)                   \
    X(GetEntityBoxWidth, 4, float, (uint32_t), GetEntityBoxWidth)           \
    X(GetEntityBoxHeight, 4, float, (uint32_t), GetEntityBoxHeight)         \
    X(GetEntityBoxDepth, 4, float, (uint32_t), GetEntityBoxDepth)           \
    X(GetBrushBlend, 4, int32_t, (uint32_t), GetBrushBlend)                 \
    X(GetBrushHighTexLayer, 4, int32_t, (uint32_t), GetBrushHighTexLayer)   \
    X(GetBrushRed, 4, int32_t, (uint32_t), GetBrushRed)                     \
    X(GetBrushGreen, 4, int32_t, (uint32_t), GetBrushGreen)                 \
    X(GetBrushBlue, 4, int32_t, (uint32_t), GetBrushBlue)                   \
    X(GetBrushShininess, 4, float, (uint32_t), GetBrushShininess)           \
    X(GetBrushAlpha, 4, float, (uint32_t), GetBrushAlpha)                   \
    X(GetBrushFX, 4, int32_t, (uint32_t), GetBrushFX)

// Holds one pointer per row of the list, null until a binding fills it, so a call through an
// unbound member has no target. PokeMemFloat and PokeMemInt keep separate types although one
// routine serves both: the float signature makes the compiler pass the value's bit pattern, where
// the integer one would convert 2.75f to 2.
struct PellamApi {
// The PokeMemInt row becomes void(PELLAM_TEST_CALL* PokeMemInt)(uint32_t, int32_t) = nullptr. The
// argument types stand in parentheses in the list so that their commas do not split the macro
// argument, and they are pasted unchanged as the parameter list. The byte count and the routine
// are ignored here.
#define PELLAM_API_MEMBER(name, bytes, result, arguments, routine) result(PELLAM_TEST_CALL* name) arguments = nullptr;
    PELLAM_EXPORTS(PELLAM_API_MEMBER)
#undef PELLAM_API_MEMBER
};

// One entry per export for the checks that walk them all.
struct ExportEntry {
    const char* name;     // undecorated
    // Four bytes for each argument, since every type in the list fills one 32-bit stack slot.
    // GetBufferRed takes three, hence 12 and the name _GetBufferRed@12. A row whose count
    // disagrees with its argument types still compiles.
    unsigned argument_bytes;
    // True only when the row's result type is exactly float. Such a result comes back on the x87
    // stack, so a caller working below the type system has to pop it; void and int32_t rows leave
    // nothing there.
    bool float_result;
    // Not a unique key: PokeMemFloat shares its address with PokeMemInt, and GetTextureFlags with
    // PeekMemInt.
    const void* address;  // where the binding found it, null if it did not
};

// The binding the test program was built with (native or pellam.dll).
const PellamApi& Pellam();
// Every export in the order of the list above.
const ExportEntry* Exports(unsigned* count);

// What the host runtime passes for a pointer: its 32-bit value.
inline uint32_t AddressOf(const void* pointer) {
    // The step through uintptr_t is needed because a pointer cannot be cast straight to a narrower
    // integer. In a 64-bit process the upper half would be dropped, so the value leads back to the
    // object only if it lies below 4 GB. It neither keeps the object alive nor records that it was
    // const.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
