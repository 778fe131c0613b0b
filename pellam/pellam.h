/* pellam.h: the exports of pellam.dll, for game programs in C or C++ (and
 * the declarations the library itself is built from).
 *
 * pellam reads and writes raw memory and reads fields of the game runtime's
 * records (camera, texture, buffer, entity, brush) for which the runtime
 * offers no command. Every export is a 32-bit stdcall function exported under
 * its decorated name (_PeekMemInt@4 for PeekMemInt with 4 bytes of
 * arguments); link with libpellam.dll.a (mingw) or pellam.lib (MSVC), or
 * bind the decorated names with GetProcAddress.
 *
 * Addresses and handles are 32-bit integers holding plain process addresses.
 * Nothing is validated: the caller names live memory of the right kind. No
 * export keeps state or takes a lock; none is atomic. The float exports run
 * at full x87 precision whatever precision the calling thread set, and give
 * the caller's control word back.
 *
 * PokeMemFloat and GetTextureFlags share their entry point with PokeMemInt
 * and PeekMemInt (pellam.dll exports each pair's two names at one address):
 * the float arrives as its bit pattern, and the texture flags are the
 * texture record's first word. */
#ifndef PELLAM_H
#define PELLAM_H

/* The version of pellam.dll this header declares; its version resource
 * (FileVersion) holds the same numbers. */
#define PELLAM_VERSION_MAJOR 1
#define PELLAM_VERSION_MINOR 0
#define PELLAM_VERSION_PATCH 0

#include <stdint.h>

#if defined(_WIN64) || defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
#error "pellam.dll is a 32-bit x86 library: build the game as 32-bit x86"
#endif
#ifndef PELLAM_CALL
#if defined(_WIN32) || defined(__CYGWIN__)
#define PELLAM_CALL __stdcall
#elif defined(__GNUC__) && defined(__i386__)
#define PELLAM_CALL __attribute__((stdcall))
#else
#error "pellam.dll is a 32-bit x86 library with stdcall exports"
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Raw memory ---- */
/* Stores the 4 bytes of value at address. */
void PELLAM_CALL PokeMemInt(uint32_t address, int32_t value);
/* Stores the float's 4 bytes, its bit pattern unchanged, at address (PokeMemInt's entry point). */
void PELLAM_CALL PokeMemFloat(uint32_t address, float value);
/* Stores the low 16 bits of value at address; the bytes after them stay. */
void PELLAM_CALL PokeMemShort(uint32_t address, int32_t value);
/* Stores the low 8 bits of value at address. */
void PELLAM_CALL PokeMemByte(uint32_t address, int32_t value);
/* The signed 32-bit integer at address. */
int32_t PELLAM_CALL PeekMemInt(uint32_t address);
/* The 16-bit value at address, sign-extended (-32768 to 32767). */
int32_t PELLAM_CALL PeekMemShort(uint32_t address);
/* The byte at address, zero-extended (0 to 255). */
int32_t PELLAM_CALL PeekMemByte(uint32_t address);
/* The 32-bit float at address. */
float PELLAM_CALL PeekMemFloat(uint32_t address);
/* Source first: copies count bytes to destination; overlapping ranges are copied word by word from the lowest address. */
void PELLAM_CALL MemCopy(uint32_t source, uint32_t destination, uint32_t count);

/* ---- Camera record ---- */
/* The camera's zoom. */
float PELLAM_CALL GetCamZoom(uint32_t camera);
/* Viewport left, in pixels. */
int32_t PELLAM_CALL GetCamViewportX(uint32_t camera);
/* Viewport top, in pixels. */
int32_t PELLAM_CALL GetCamViewportY(uint32_t camera);
/* Viewport width, in pixels. */
int32_t PELLAM_CALL GetCamViewportW(uint32_t camera);
/* Viewport height, in pixels (sic: the exported spelling). */
int32_t PELLAM_CALL GetCamViewortH(uint32_t camera);
/* Clear colour red as a colour byte: 255 times the component, truncated toward zero, unclamped. */
int32_t PELLAM_CALL GetCamClsRed(uint32_t camera);
/* Clear colour green as a colour byte. */
int32_t PELLAM_CALL GetCamClsGreen(uint32_t camera);
/* Clear colour blue as a colour byte. */
int32_t PELLAM_CALL GetCamClsBlue(uint32_t camera);
/* The camera's clear buffer mode. */
int32_t PELLAM_CALL GetCamClsBuffer(uint32_t camera);
/* The camera's projection mode. */
int32_t PELLAM_CALL GetCamProjMode(uint32_t camera);
/* Fog colour red as a colour byte. */
int32_t PELLAM_CALL GetFogClsRed(uint32_t camera);
/* Fog colour green as a colour byte. */
int32_t PELLAM_CALL GetFogClsGreen(uint32_t camera);
/* Fog colour blue as a colour byte. */
int32_t PELLAM_CALL GetFogClsBlue(uint32_t camera);
/* Fog range start. */
float PELLAM_CALL GetFogRangeStart(uint32_t camera);
/* Fog range end. */
float PELLAM_CALL GetFogRangeEnd(uint32_t camera);
/* The camera's fog mode. */
int32_t PELLAM_CALL GetCamFogMode(uint32_t camera);
/* Camera range start (near distance). */
float PELLAM_CALL GetCamRangeStart(uint32_t camera);
/* Camera range end (far distance). */
float PELLAM_CALL GetCamRangeEnd(uint32_t camera);
/* Field of view in degrees, from the zoom. */
float PELLAM_CALL GetCamFOV(uint32_t camera);
/* Horizontal field of view in degrees, from the horizontal view extent. */
float PELLAM_CALL GetCamFOVH(uint32_t camera);
/* Vertical field of view in degrees, from the vertical view extent. */
float PELLAM_CALL GetCamFOVV(uint32_t camera);
/* Stores the zoom for a field of view in degrees; nothing for 0 or NaN degrees or an empty viewport. */
void PELLAM_CALL SetCamFOV(uint32_t camera, float degrees);

/* ---- Texture record ---- */
/* The texture's flags, the record's first word (PeekMemInt's entry point). */
int32_t PELLAM_CALL GetTextureFlags(uint32_t texture);
/* The texture's blend mode. */
int32_t PELLAM_CALL GetTextureBlend(uint32_t texture);

/* ---- Buffer record ---- */
/* Pitch in bytes of the locked buffer, 0 while it is not locked. */
int32_t PELLAM_CALL LockedPitch(uint32_t buffer);
/* Width in pixels of the locked buffer, 0 while it is not locked. */
int32_t PELLAM_CALL LockedWidth(uint32_t buffer);
/* Height in pixels of the locked buffer, 0 while it is not locked. */
int32_t PELLAM_CALL LockedHeight(uint32_t buffer);
/* Bits per pixel of the locked buffer, 0 while it is not locked. */
int32_t PELLAM_CALL LockedDepth(uint32_t buffer);
/* Bytes per pixel of the locked buffer, 0 while it is not locked. */
int32_t PELLAM_CALL LockedFormat(uint32_t buffer);
/* Red of pixel (x, y): 4 bytes a pixel the whole pixel, 3 its red byte, 2 its 5-bit red (16 or 15 bits a pixel); else 0. */
int32_t PELLAM_CALL GetBufferRed(uint32_t buffer, int32_t x, int32_t y);

/* ---- Entity record ---- */
/* 1 when bit 0 of the entity's flag word is clear, 0 when it is set. */
int32_t PELLAM_CALL EntityHidden(uint32_t entity);
/* Scale x. */
float PELLAM_CALL EntityScaleX(uint32_t entity);
/* Scale y. */
float PELLAM_CALL EntityScaleY(uint32_t entity);
/* Scale z. */
float PELLAM_CALL EntityScaleZ(uint32_t entity);
/* The entity's order. */
int32_t PELLAM_CALL GetEntityOrder(uint32_t entity);
/* Radius x. */
float PELLAM_CALL GetEntityRadiusX(uint32_t entity);
/* Radius y. */
float PELLAM_CALL GetEntityRadiusY(uint32_t entity);
/* Box near corner x. */
float PELLAM_CALL GetEntityBoxX(uint32_t entity);
/* Box near corner y. */
float PELLAM_CALL GetEntityBoxY(uint32_t entity);
/* Box near corner z. */
float PELLAM_CALL GetEntityBoxZ(uint32_t entity);
/* Box width: far corner x minus near corner x. */
float PELLAM_CALL GetEntityBoxWidth(uint32_t entity);
/* Box height: far corner y minus near corner y. */
float PELLAM_CALL GetEntityBoxHeight(uint32_t entity);
/* Box depth: far corner z minus near corner z. */
float PELLAM_CALL GetEntityBoxDepth(uint32_t entity);

/* ---- Brush record ---- */
/* The brush's blend mode (a brush handle is the address of a word holding the record's address). */
int32_t PELLAM_CALL GetBrushBlend(uint32_t brush);
/* The brush's highest texture layer. */
int32_t PELLAM_CALL GetBrushHighTexLayer(uint32_t brush);
/* Red as a colour byte. */
int32_t PELLAM_CALL GetBrushRed(uint32_t brush);
/* Green as a colour byte. */
int32_t PELLAM_CALL GetBrushGreen(uint32_t brush);
/* Blue as a colour byte. */
int32_t PELLAM_CALL GetBrushBlue(uint32_t brush);
/* Shininess. */
float PELLAM_CALL GetBrushShininess(uint32_t brush);
/* Alpha. */
float PELLAM_CALL GetBrushAlpha(uint32_t brush);
/* Effect flags. */
int32_t PELLAM_CALL GetBrushFX(uint32_t brush);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PELLAM_H */
