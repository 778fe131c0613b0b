/* A game program's use of vornex.h and pellam.h: the same source compiles as
 * C and as C++, with GCC, Clang and in MSVC's dialect, links against the
 * import libraries, and calls a few exports of both DLLs before any DirectX
 * object exists (vornex detached). Compiled as C++ it also binds a few
 * exports at run time by decorated name, with the header's types.
 * Exit code: the number of failed checks. Without a C runtime
 * (HEADER_USE_NO_CRT) nothing is printed. */
#include "vornex.h"
#include "pellam.h"

#ifndef HEADER_USE_NO_CRT
#include <stdio.h>
#define REPORT(...) printf(__VA_ARGS__)
#else
/* Arguments vanish here without being evaluated, so nothing a check depends on may happen inside a
   REPORT argument. */
#define REPORT(...) ((void)0)
#endif

/* Adds to a local named failures, which the calling function must declare. The condition is
   evaluated once, and the do/while wrapper makes the macro a single statement, so it can stand
   under an unbraced if with an else. */
#define CHECK(what, condition)                                 \
    do {                                                       \
        if (condition) {                                       \
            REPORT("ok   %s\n", what);                         \
        } else {                                               \
            REPORT("FAIL %s\n", what);                         \
            ++failures;                                        \
        }                                                      \
    } while (0)

/* DDERR_INVALIDOBJECT, what a detached command returns. */
#define NO_DEVICE ((int32_t)0x88760082u)

/* The exports take addresses as 32-bit integers. Going through uintptr_t keeps the conversion well
   defined, but the result is a usable address only in a 32-bit process. */
static uint32_t address_of(const void* p) { return (uint32_t)(uintptr_t)p; }

/* The expected values are the detached answers. They hold because nothing in this program attaches
   a device; a check that did so would have to come after these. */
static int vornex_checks(void) {
    int failures = 0;
    CHECK("MyLastError() is 0", MyLastError() == 0);
    CHECK("RemoveSystemProperties() while detached is 0", RemoveSystemProperties() == 0);
    CHECK("SupportsBumpMapping() while detached is -1", SupportsBumpMapping() == -1);
    CHECK("SetRenderState(7, 1) while detached is DDERR_INVALIDOBJECT", SetRenderState(7, 1) == NO_DEVICE);
    CHECK("GetSrcBlendMode() while detached is DDERR_INVALIDOBJECT", GetSrcBlendMode() == NO_DEVICE);
    CHECK("GetTextureStageStateF(1, 0) while detached is -1.0", GetTextureStageStateF(1, 0) == -1.0f);
    CHECK("GetMipmapLODBias(0) while detached is 0.0", GetMipmapLODBias(0) == 0.0f);
    CHECK("GetIDirectDrawSurface(0, 0) is null", GetIDirectDrawSurface(0, 0) == 0);
    /* No result is compared for these three calls: reaching the next check shows that they return
       while detached. */
    LockZBuffer();
    UnlockZBuffer();
    SetBumpInfo(1.0f, 0.0f, 0.0f, 1.0f, 4.0f, 0.5f, 1);
    CHECK("BSPCountTextures() is 0 and BSPGetTexture(1) is 0", BSPCountTextures() == 0 && BSPGetTexture(1) == 0);
    CHECK("GetDeviceGUID() before any attachment is null", GetDeviceGUID() == 0);
    return failures;
}

/* The surface and transfer families: what they give for handle 0 and while
 * detached, and the two helpers that need no device, through the header's
 * argument types (a float declared as an integer would arrive converted). */
static int vornex_surface_checks(void) {
    int failures = 0;
    float edge[6];
    float matrix[16];
    uint32_t block[9];
    unsigned i;

    /* Gives 1.25, 2.25 up to 6.25. Quarters are exact in a float, so equality is a fair test, and
       the fraction would be lost if a parameter were declared as an integer. */
    for (i = 0; i < 6; ++i) edge[i] = (float)(i + 1) + 0.25f;
    /* The array holds the points (1.25, 2.25, 3.25) and (4.25, 5.25, 6.25); the arguments name the
       second point first. */
    CHECK("checkedges finds the edge reversed",
          checkedges(edge, 4.25f, 5.25f, 6.25f, 1.25f, 2.25f, 3.25f) == 1);
    /* Here the points come in stored order and just the last coordinate differs, 7.25 against
       6.25, so a comparison that skips it would fail. */
    CHECK("checkedges tells another edge apart", checkedges(edge, 1.25f, 2.25f, 3.25f, 4.25f, 5.25f, 7.25f) == 0);

    /* Scales 2, 4, 8 and a translation 1, 2, 3: the inverse is exact. */
    for (i = 0; i < 16; ++i) matrix[i] = 0.0f;
    matrix[0] = 2.0f;
    matrix[5] = 4.0f;
    matrix[10] = 8.0f;
    matrix[12] = 1.0f;
    matrix[13] = 2.0f;
    matrix[14] = 3.0f;
    matrix[15] = 1.0f;
    CHECK("InvertMatrix returns 0", InvertMatrix(matrix) == 0);
    /* The inverse translation is the negated translation divided by the scale: -1/2 = -0.5, -2/4 =
       -0.5 and -3/8 = -0.375. */
    CHECK("InvertMatrix inverts scale and translation in place",
          matrix[0] == 0.5f && matrix[5] == 0.25f && matrix[10] == 0.125f && matrix[12] == -0.5f &&
              matrix[13] == -0.5f && matrix[14] == -0.375f && matrix[15] == 1.0f && matrix[1] == 0.0f);

    /* A recognisable fill, so that a write to the first or last word of the block shows up below. */
    for (i = 0; i < 9; ++i) block[i] = 0xA5A5A5A5u;
    CHECK("EnumDD7Surfaces while detached is 0 and writes nothing",
          EnumDD7Surfaces(block) == 0 && block[0] == 0xA5A5A5A5u && block[8] == 0xA5A5A5A5u);
    CHECK("GetMipMapAddress(0, 0) is -1 as an address",
          GetMipMapAddress(0, 0) == (struct IDirectDrawSurface7*)(uintptr_t)0xFFFFFFFFu);
    CHECK("CountMipMaps(0) and GetTexInfo(0) are -1", CountMipMaps(0) == -1 && GetTexInfo(0) == -1);
    CHECK("RestoreRenderTarget() while detached is DDERR_INVALIDOBJECT", RestoreRenderTarget() == NO_DEVICE);
    CHECK("SupportsRenderTexture() while detached is -1", SupportsRenderTexture() == -1);
    CHECK("GetRenderTarget() while detached is null", GetRenderTarget() == 0);
    CHECK("CreateStencilBuffer() while detached is E_FAIL", CreateStencilBuffer() == (int32_t)0x80004005u);
    CHECK("CreateVertexBuffer(0) while detached is DDERR_INVALIDOBJECT", CreateVertexBuffer(0) == NO_DEVICE);
    CHECK("DrawImage2 without a surface is DDERR_INVALIDPARAMS", DrawImage2(0, 0, 0, 0) == (int32_t)0x80070057u);
    /* From here the copy functions report a missing surface by small positive codes of their own,
       not by negative HRESULTs, so a caller cannot test them with FAILED. */
    CHECK("BitBlit with handle 0 is 999", BitBlit(0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0x00CC0020u, 0, 0) == 999);
    CHECK("BackbufferBlitFast without a surface is 10", BackbufferBlitFast(0, 0, 0, 8, 8, 0, 0, 0, 0, 0) == 10);
    CHECK("CopySurface without a source is 1", CopySurface(0, 0, 8, 8, 0, 0, 0, 0) == 1);
    CHECK("CopySurfaceZivtoDX without a source is 1", CopySurfaceZivtoDX(0, 0, 8, 8, 0, 0, 0, 0) == 1);
    return failures;
}

static int pellam_checks(void) {
    int failures = 0;
    int32_t word = 0;
    int32_t words[4] = {0x11223344, -2, 0x7F, 0};
    uint32_t camera[0x360 / 4];
    unsigned i;
    float fov;

    /* The pokes below share one word and each overwrites what the last one left, so every peek has
       to follow its own poke directly. */
    PokeMemInt(address_of(&word), -123456);
    CHECK("PokeMemInt then PeekMemInt", PeekMemInt(address_of(&word)) == -123456);
    PokeMemFloat(address_of(&word), 1.5f);
    /* 1.5 is 1.1 in binary with exponent 0: the biased exponent 127 and a top fraction bit give
       0x3FC00000. A value converted to an integer on the way would be stored as 1. */
    CHECK("PokeMemFloat stores the float's bit pattern", PeekMemInt(address_of(&word)) == 0x3FC00000);
    CHECK("PeekMemFloat reads it back", PeekMemFloat(address_of(&word)) == 1.5f);
    /* As a signed 16-bit value 0xFFFE is -2; without sign extension the peek would give 65534. */
    PokeMemShort(address_of(&word), 0xFFFE);
    CHECK("PeekMemShort extends the sign", PeekMemShort(address_of(&word)) == -2);
    /* The argument is wider than a byte: 0x1FF is cut to 0xFF, which must read back as 255 and not
       as -1. */
    PokeMemByte(address_of(&word), 0x1FF);
    CHECK("PeekMemByte does not", PeekMemByte(address_of(&word)) == 255);
    /* words[3] starts as 0, so with the arguments taken the other way round it would stay 0 and
       the check would fail. */
    MemCopy(address_of(&words[0]), address_of(&words[3]), 4);
    CHECK("MemCopy, source first", words[3] == 0x11223344);
    CHECK("GetTextureFlags reads the first word", GetTextureFlags(address_of(&words[1])) == -2);

    for (i = 0; i < sizeof camera / sizeof camera[0]; ++i) camera[i] = 0;
    camera[0x24C / 4] = 640; /* viewport width and height */
    camera[0x250 / 4] = 480;
    SetCamFOV(address_of(camera), 90.0f);
    /* Kept in a local so that both bounds test the result of one call. */
    fov = GetCamFOV(address_of(camera));
    /* The angle passes through a conversion each way, so it is compared within 0.001 instead of
       exactly. A NaN fails both comparisons. */
    CHECK("SetCamFOV 90 then GetCamFOV", fov > 89.999f && fov < 90.001f);
    /* Width and height differ on purpose of the test: reading the wrong field would give 640. */
    CHECK("GetCamViewortH", GetCamViewortH(address_of(camera)) == 480);
    return failures;
}

#if defined(__cplusplus) && !defined(HEADER_USE_NO_CRT)
#include <windows.h>
/* The runtime's way: bind by decorated name, typed by the header. */
template <class Function>
static Function* bind(HMODULE module, const char* name, Function*) {
    /* The third parameter serves type deduction alone and its value is not used. A name that is
       not exported gives null, which the caller must test before calling. */
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
static int run_time_checks(void) {
    int failures = 0;
    HMODULE vornex = LoadLibraryA("vornex.dll");
    HMODULE pellam = LoadLibraryA("pellam.dll");
    CHECK("vornex.dll and pellam.dll load", vornex != 0 && pellam != 0);
    /* The failed check above is already counted, so returning early still yields a nonzero result. */
    if (vornex == 0 || pellam == 0) return failures;
    /* A stdcall name is decorated with the bytes of its arguments: two 4-byte arguments give @8,
       none gives @0. */
    auto stage = bind(vornex, "_GetTextureStageStateF@8", &GetTextureStageStateF);
    auto bump = bind(vornex, "_SupportsBumpMapping@0", &SupportsBumpMapping);
    auto peekFloat = bind(pellam, "_PeekMemFloat@4", &PeekMemFloat);
    auto pokeFloat = bind(pellam, "_PokeMemFloat@8", &PokeMemFloat);
    CHECK("the decorated names are found", stage && bump && peekFloat && pokeFloat);
    if (!stage || !bump || !peekFloat || !pokeFloat) return failures;
    CHECK("bound GetTextureStageStateF while detached is -1.0", stage(1, 0) == -1.0f);
    CHECK("bound SupportsBumpMapping while detached is -1", bump() == -1);
    float value = 0;
    pokeFloat(address_of(&value), -2.25f);
    CHECK("bound PokeMemFloat and PeekMemFloat", value == -2.25f && peekFloat(address_of(&value)) == -2.25f);
    return failures;
}
#else
static int run_time_checks(void) { return 0; }
#endif

static int run_checks(void) {
    /* The language leaves the order of these calls open, so no group may rely on another having
       run first. */
    return vornex_checks() + vornex_surface_checks() + pellam_checks() + run_time_checks();
}

#ifdef HEADER_USE_NO_CRT
/* What MSVC's C runtime would define for a program that uses floats. */
#ifdef __cplusplus
extern "C"
#endif
int _fltused = 0;
#ifdef __cplusplus
/* Declared by hand because windows.h is included just in the branch with a C runtime. C linkage
   keeps the name the import library knows. */
extern "C"
#endif
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
#ifdef __cplusplus
extern "C"
#endif
void __stdcall header_use_entry(void);
/* With no C runtime to return to, the failure count becomes the exit code through ExitProcess. */
void __stdcall header_use_entry(void) { ExitProcess((unsigned int)run_checks()); }
#else
int main(void) {
    int failures = run_checks();
    REPORT("%d failed\n", failures);
    return failures;
}
#endif
