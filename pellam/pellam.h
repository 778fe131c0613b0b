// pellam: raw memory access and readers of the host runtime's records.
//
// Every entry point is a 32-bit stdcall function; the host runtime binds them
// by decorated name (_PeekMemInt@4). Addresses and handles arrive as 32-bit
// integers and are plain process addresses. Nothing is validated: the caller
// names live memory of the right kind. No entry point keeps state or takes a
// lock; none is atomic.
//
// Two exported names have no declaration of their own because they share an
// entry point (see exports.txt):
//   _PokeMemFloat@8   = PokeMemInt: the float arrives as its bit pattern.
//   _GetTextureFlags@4 = PeekMemInt: the flags are the texture record's first word.
#pragma once
#include <cstdint>

#if defined(__i386__)
#define PELLAM_CALL __attribute__((stdcall))
#else
#error "pellam is a 32-bit x86 library"
#endif

extern "C" {

// Raw memory. Writes store the low 8/16/32 bits of value; reads of 16 bits
// extend the sign, reads of 8 bits do not.
void PELLAM_CALL PokeMemInt(uint32_t address, int32_t value);
void PELLAM_CALL PokeMemShort(uint32_t address, int32_t value);
void PELLAM_CALL PokeMemByte(uint32_t address, int32_t value);
int32_t PELLAM_CALL PeekMemInt(uint32_t address);
int32_t PELLAM_CALL PeekMemShort(uint32_t address);
int32_t PELLAM_CALL PeekMemByte(uint32_t address);
float PELLAM_CALL PeekMemFloat(uint32_t address);
// Source first, then destination. Ranges may not overlap; if they do, the
// copy still runs word by word from the lowest address.
void PELLAM_CALL MemCopy(uint32_t source, uint32_t destination, uint32_t count);

// Camera record. Colour readers return the colour byte: the component times
// 255, truncated toward zero, unclamped.
float PELLAM_CALL GetCamZoom(uint32_t camera);
int32_t PELLAM_CALL GetCamViewportX(uint32_t camera);
int32_t PELLAM_CALL GetCamViewportY(uint32_t camera);
int32_t PELLAM_CALL GetCamViewportW(uint32_t camera);
int32_t PELLAM_CALL GetCamViewortH(uint32_t camera);  // sic: the bound name
int32_t PELLAM_CALL GetCamClsRed(uint32_t camera);
int32_t PELLAM_CALL GetCamClsGreen(uint32_t camera);
int32_t PELLAM_CALL GetCamClsBlue(uint32_t camera);
int32_t PELLAM_CALL GetCamClsBuffer(uint32_t camera);
int32_t PELLAM_CALL GetCamProjMode(uint32_t camera);
int32_t PELLAM_CALL GetFogClsRed(uint32_t camera);
int32_t PELLAM_CALL GetFogClsGreen(uint32_t camera);
int32_t PELLAM_CALL GetFogClsBlue(uint32_t camera);
float PELLAM_CALL GetFogRangeStart(uint32_t camera);
float PELLAM_CALL GetFogRangeEnd(uint32_t camera);
int32_t PELLAM_CALL GetCamFogMode(uint32_t camera);
float PELLAM_CALL GetCamRangeStart(uint32_t camera);
float PELLAM_CALL GetCamRangeEnd(uint32_t camera);
float PELLAM_CALL GetCamFOV(uint32_t camera);   // degrees, from the zoom
float PELLAM_CALL GetCamFOVH(uint32_t camera);  // degrees, from the horizontal view extent
float PELLAM_CALL GetCamFOVV(uint32_t camera);  // degrees, from the vertical view extent
// Stores the zoom for a field of view in degrees; does nothing for an angle of
// 0 or NaN, or while the viewport is empty.
void PELLAM_CALL SetCamFOV(uint32_t camera, float degrees);

// Texture record.
int32_t PELLAM_CALL GetTextureBlend(uint32_t texture);

// Buffer record. The Locked... readers give 0 while the buffer is not locked.
int32_t PELLAM_CALL LockedPitch(uint32_t buffer);
int32_t PELLAM_CALL LockedWidth(uint32_t buffer);
int32_t PELLAM_CALL LockedHeight(uint32_t buffer);
int32_t PELLAM_CALL LockedDepth(uint32_t buffer);
int32_t PELLAM_CALL LockedFormat(uint32_t buffer);
// Red of the pixel at (x, y) of a locked buffer: 4 bytes per pixel gives the
// whole pixel, 3 bytes its red byte (0-255), 2 bytes its 5-bit red (0-31) for
// 16 (R5G6B5) and 15 (X1R5G5B5) bits per pixel; 0 for any other format.
int32_t PELLAM_CALL GetBufferRed(uint32_t buffer, int32_t x, int32_t y);

// Entity record.
int32_t PELLAM_CALL EntityHidden(uint32_t entity);
float PELLAM_CALL EntityScaleX(uint32_t entity);
float PELLAM_CALL EntityScaleY(uint32_t entity);
float PELLAM_CALL EntityScaleZ(uint32_t entity);
int32_t PELLAM_CALL GetEntityOrder(uint32_t entity);
float PELLAM_CALL GetEntityRadiusX(uint32_t entity);
float PELLAM_CALL GetEntityRadiusY(uint32_t entity);
float PELLAM_CALL GetEntityBoxX(uint32_t entity);
float PELLAM_CALL GetEntityBoxY(uint32_t entity);
float PELLAM_CALL GetEntityBoxZ(uint32_t entity);
float PELLAM_CALL GetEntityBoxWidth(uint32_t entity);
float PELLAM_CALL GetEntityBoxHeight(uint32_t entity);
float PELLAM_CALL GetEntityBoxDepth(uint32_t entity);

// Brush: the handle is the address of a word holding the brush record's address.
int32_t PELLAM_CALL GetBrushBlend(uint32_t brush);
int32_t PELLAM_CALL GetBrushHighTexLayer(uint32_t brush);
int32_t PELLAM_CALL GetBrushRed(uint32_t brush);
int32_t PELLAM_CALL GetBrushGreen(uint32_t brush);
int32_t PELLAM_CALL GetBrushBlue(uint32_t brush);
float PELLAM_CALL GetBrushShininess(uint32_t brush);
float PELLAM_CALL GetBrushAlpha(uint32_t brush);
int32_t PELLAM_CALL GetBrushFX(uint32_t brush);

}  // extern "C"
