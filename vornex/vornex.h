/* vornex.h: the exports of vornex.dll, for game programs in C or C++.
 *
 * vornex extends the game runtime's DirectX 7 device. The runtime hands it
 * its IDirect3D7, IDirect3DDevice7 and IDirectDraw7 with SetSystemProperties;
 * from then on seven methods of the device and of DirectDraw pass vornex's
 * interceptors (BeginScene, EndScene, MultiplyTransform, SetRenderState,
 * DrawIndexedPrimitiveVB, SetTextureStageState, CreateSurface) until
 * RemoveSystemProperties gives them back. Every export below that reaches
 * DirectX uses the objects stored then, through the same method tables, so
 * a locked render state holds against the library's own commands too.
 *
 * Every export is a 32-bit stdcall function exported under its decorated
 * name (_SetRenderState@8 for SetRenderState with 8 bytes of arguments);
 * link with libvornex.dll.a (mingw) or vornex.lib (MSVC), or bind the
 * decorated names with GetProcAddress. Arguments and results are 32-bit;
 * floats travel as IEEE single values. Call everything from the thread that
 * drives the device; nothing is synchronised.
 *
 * Results:
 *  - HRESULT: the result of the one DirectX call the export ends in, 0 for
 *    success (a call swallowed by a lock counts as 0), negative for failure.
 *    While detached such exports call nothing and return
 *    DDERR_INVALIDOBJECT (0x88760082).
 *  - small codes and -1 where the comment says so;
 *  - plain values from getters and queries.
 * Handles (texture, image) are the game runtime's own handles, passed as
 * they are. Addresses of records the caller owns are read or written in
 * place; nothing is checked, the caller passes live memory of the stated
 * size. */
#ifndef VORNEX_H
#define VORNEX_H

#include <stdint.h>

#if defined(_WIN64) || defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
#error "vornex.dll is a 32-bit x86 library: build the game as 32-bit x86"
#endif
#ifndef VORNEX_CALL
#if defined(_WIN32) || defined(__CYGWIN__)
#define VORNEX_CALL __stdcall
#elif defined(__GNUC__) && defined(__i386__)
#define VORNEX_CALL __attribute__((stdcall))
#else
#error "vornex.dll is a 32-bit x86 library with stdcall exports"
#endif
#endif

/* The DirectX 7 interfaces, as the platform's ddraw.h and d3d.h declare them
 * (including those headers first is fine, not needed). */
struct IDirect3D7;
struct IDirect3DDevice7;
struct IDirectDraw7;
struct IDirectDrawSurface7;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attachment and last error ---- */
/* Stores the runtime's objects and attaches; 0 on success and on refusal (already attached, a zero argument), the failing HRESULT when GetCaps or GetRenderTarget fails (then still detached). */
int32_t VORNEX_CALL SetSystemProperties(struct IDirect3D7* direct3D, struct IDirect3DDevice7* device, struct IDirectDraw7* directDraw, uint32_t hostValue4, uint32_t hostValue5);
/* Gives the seven methods back, releases the saved render target, detaches; 1 when it detached, 0 when not attached. */
int32_t VORNEX_CALL RemoveSystemProperties(void);
/* The library's last-error value, which nothing changes: always 0. */
int32_t VORNEX_CALL MyLastError(void);

/* ---- Host handles ---- */
/* The IDirectDrawSurface7 of a texture's frame (no reference taken), 0 for a null handle or an empty frame. */
struct IDirectDrawSurface7* VORNEX_CALL GetIDirectDrawSurface(uint32_t texture, uint32_t frameNumber);

/* ---- Locks, requests, bump values, recording and counter ---- */
/* Locks D3DRENDERSTATE_ZENABLE: anyone's SetRenderState of it is swallowed and reports 0, until UnlockZBuffer. */
void VORNEX_CALL LockZBuffer(void);
/* Lifts the D3DRENDERSTATE_ZENABLE lock. */
void VORNEX_CALL UnlockZBuffer(void);
/* Locks D3DRENDERSTATE_ZWRITEENABLE (swallowed, reports 0) until UnlockZWrites. */
void VORNEX_CALL LockZWrites(void);
/* Lifts the D3DRENDERSTATE_ZWRITEENABLE lock. */
void VORNEX_CALL UnlockZWrites(void);
/* Locks D3DRENDERSTATE_SRCBLEND and DESTBLEND (swallowed, report 0) until UnlockBlend. */
void VORNEX_CALL LockBlend(void);
/* Lifts the SRCBLEND and DESTBLEND locks. */
void VORNEX_CALL UnlockBlend(void);
/* Locks D3DRENDERSTATE_ALPHABLENDENABLE (swallowed, reports 0) until UnlockAlphaBlending. */
void VORNEX_CALL LockAlphaBlending(void);
/* Lifts the D3DRENDERSTATE_ALPHABLENDENABLE lock. */
void VORNEX_CALL UnlockAlphaBlending(void);
/* Locks D3DRENDERSTATE_LIGHTING (swallowed, reports 0) until UnlockLights. */
void VORNEX_CALL LockLights(void);
/* Lifts the D3DRENDERSTATE_LIGHTING lock. */
void VORNEX_CALL UnlockLights(void);
/* Swallows IDirect3DDevice7::MultiplyTransform (reports 0) until UnLockMultiplyTransform or detachment. */
void VORNEX_CALL LockMultiplyTransform(void);
/* Lifts the MultiplyTransform lock. */
void VORNEX_CALL UnLockMultiplyTransform(void);
/* After the next SetTextureStageState, stages 0 to 7 are reset once: colour operation disabled, second colour argument current. */
void VORNEX_CALL RenderBlack(void);
/* Every SetTextureStageState on stage 1 is followed by the bump-environment set-up from SetBumpInfo's values. */
void VORNEX_CALL EnableRenderBumpTexture(void);
/* Ends the stage-1 bump set-up. */
void VORNEX_CALL DisableRenderBumpTexture(void);
/* The next surface creation becomes a render texture (video memory, the saved render target's pixel format). */
void VORNEX_CALL UserRenderTexture(void);
/* Until detachment, creations keep the caller's description and nothing is recorded. */
void VORNEX_CALL UserBumpTexture(void);
/* Bump matrix column by column, luminance scale and offset; the low byte of luminance non-zero picks the luminance bump operation. */
void VORNEX_CALL SetBumpInfo(float m00, float m10, float m01, float m11, float lScale, float lOffset, uint32_t luminance);
/* Starts recording complex surfaces (at most 32) with an empty table; the texture's frame-0 surface, or 0. */
struct IDirectDrawSurface7* VORNEX_CALL BSPRecord(uint32_t texture);
/* Stops the recording. */
void VORNEX_CALL BSPStopRecord(void);
/* Number of entries the last recording holds (0 to 32). */
int32_t VORNEX_CALL BSPCountTextures(void);
/* Entry at position 1 to BSPCountTextures() (the address where the creator received its surface), else 0. */
uint32_t VORNEX_CALL BSPGetTexture(int32_t position);
/* A counter nothing advances: always 0. */
int32_t VORNEX_CALL GetGCounter(void);

/* ---- Render-state commands ---- */
/* Sets any render state: the HRESULT (0 when a lock swallows it). */
int32_t VORNEX_CALL SetRenderState(uint32_t renderState, uint32_t value);
/* Sets any render state to a float's bit pattern: the HRESULT. */
int32_t VORNEX_CALL SetRenderStateF(uint32_t renderState, float value);
/* The render state's value, 0 when the read fails or while detached. */
uint32_t VORNEX_CALL GetRenderState(uint32_t renderState);
/* The render state's bit pattern as a float, 0.0 when the read fails or while detached. */
float VORNEX_CALL GetRenderStateF(uint32_t renderState);
/* D3DRENDERSTATE_FILLMODE: the HRESULT. */
int32_t VORNEX_CALL SetFillMode(uint32_t mode);
/* D3DRENDERSTATE_SHADEMODE: the HRESULT. */
int32_t VORNEX_CALL SetShadeMode(uint32_t mode);
/* D3DRENDERSTATE_CULLMODE: the HRESULT. */
int32_t VORNEX_CALL SetCullMode(uint32_t mode);
/* D3DRENDERSTATE_SRCBLEND (subject to LockBlend): the HRESULT. */
int32_t VORNEX_CALL SetSrcBlendMode(uint32_t blend);
/* D3DRENDERSTATE_DESTBLEND (subject to LockBlend): the HRESULT. */
int32_t VORNEX_CALL SetDestBlendMode(uint32_t blend);
/* D3DRENDERSTATE_SRCBLEND's value, or the negative HRESULT when the read fails (DDERR_INVALIDOBJECT while detached). */
int32_t VORNEX_CALL GetSrcBlendMode(void);
/* D3DRENDERSTATE_DESTBLEND's value, or the negative HRESULT when the read fails (DDERR_INVALIDOBJECT while detached). */
int32_t VORNEX_CALL GetDestBlendMode(void);
/* D3DRENDERSTATE_ALPHABLENDENABLE on (subject to LockAlphaBlending): the HRESULT. */
int32_t VORNEX_CALL EnableAlphaBlending(void);
/* D3DRENDERSTATE_ALPHABLENDENABLE off (subject to LockAlphaBlending): the HRESULT. */
int32_t VORNEX_CALL DisableAlphaBlending(void);
/* D3DRENDERSTATE_ALPHABLENDENABLE's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetAlphaBlendingState(void);
/* D3DRENDERSTATE_ALPHATESTENABLE on: the HRESULT. */
int32_t VORNEX_CALL EnableAlphaTesting(void);
/* D3DRENDERSTATE_ALPHATESTENABLE off: the HRESULT. */
int32_t VORNEX_CALL DisableAlphaTesting(void);
/* D3DRENDERSTATE_ALPHAREF = ref clamped to 0.0..255.0 (NaN as 0.0) times 255, truncated (1.0 gives 255): the HRESULT. */
int32_t VORNEX_CALL SetAlphaTestRef(float ref);
/* D3DRENDERSTATE_ALPHAFUNC (a D3DCMPFUNC): the HRESULT. */
int32_t VORNEX_CALL SetAlphaTestFunc(uint32_t func);
/* D3DRENDERSTATE_FOGENABLE on: the HRESULT. */
int32_t VORNEX_CALL EnableFog(void);
/* D3DRENDERSTATE_FOGENABLE off: the HRESULT. */
int32_t VORNEX_CALL DisableFog(void);
/* D3DRENDERSTATE_RANGEFOGENABLE on: the HRESULT. */
int32_t VORNEX_CALL EnableRangeFog(void);
/* D3DRENDERSTATE_RANGEFOGENABLE off: the HRESULT. */
int32_t VORNEX_CALL DisableRangeFog(void);
/* D3DRENDERSTATE_FOGTABLEMODE (a D3DFOGMODE): the HRESULT. */
int32_t VORNEX_CALL SetFogMode(uint32_t mode);
/* D3DRENDERSTATE_FOGVERTEXMODE (a D3DFOGMODE): the HRESULT. */
int32_t VORNEX_CALL SetFogVertexMode(uint32_t mode);
/* D3DRENDERSTATE_FOGSTART = start's bit pattern: the HRESULT. */
int32_t VORNEX_CALL SetFogStart(float start);
/* D3DRENDERSTATE_FOGEND = end's bit pattern: the HRESULT. */
int32_t VORNEX_CALL SetFogEnd(float end);
/* D3DRENDERSTATE_FOGDENSITY = density's bit pattern: the HRESULT. */
int32_t VORNEX_CALL SetFogDensity(float density);
/* D3DRENDERSTATE_ZFUNC (a D3DCMPFUNC): the HRESULT. */
int32_t VORNEX_CALL SetZFunc(uint32_t func);
/* D3DRENDERSTATE_ZENABLE on (subject to LockZBuffer): the HRESULT. */
int32_t VORNEX_CALL EnableZBuffer(void);
/* D3DRENDERSTATE_ZENABLE off (subject to LockZBuffer): the HRESULT. */
int32_t VORNEX_CALL DisableZBuffer(void);
/* D3DRENDERSTATE_ZENABLE's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetZBuffer(void);
/* D3DRENDERSTATE_ZWRITEENABLE on (subject to LockZWrites): the HRESULT. */
int32_t VORNEX_CALL EnableZWrites(void);
/* D3DRENDERSTATE_ZWRITEENABLE off (subject to LockZWrites): the HRESULT. */
int32_t VORNEX_CALL DisableZWrites(void);
/* D3DRENDERSTATE_ZWRITEENABLE's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetZWrites(void);
/* D3DRENDERSTATE_STENCILENABLE on: the HRESULT. */
int32_t VORNEX_CALL EnableStencil(void);
/* D3DRENDERSTATE_STENCILENABLE off: the HRESULT. */
int32_t VORNEX_CALL DisableStencil(void);
/* D3DRENDERSTATE_STENCILFAIL (a D3DSTENCILOP): the HRESULT. */
int32_t VORNEX_CALL SetStencilFail(uint32_t op);
/* D3DRENDERSTATE_STENCILFAIL's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilFail(void);
/* D3DRENDERSTATE_STENCILZFAIL (a D3DSTENCILOP): the HRESULT. */
int32_t VORNEX_CALL SetStencilZFail(uint32_t op);
/* D3DRENDERSTATE_STENCILZFAIL's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilZFail(void);
/* D3DRENDERSTATE_STENCILPASS (a D3DSTENCILOP): the HRESULT. */
int32_t VORNEX_CALL SetStencilPass(uint32_t op);
/* D3DRENDERSTATE_STENCILPASS's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilPass(void);
/* D3DRENDERSTATE_STENCILFUNC (a D3DCMPFUNC): the HRESULT. */
int32_t VORNEX_CALL SetStencilFunc(uint32_t func);
/* D3DRENDERSTATE_STENCILFUNC's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilFunc(void);
/* D3DRENDERSTATE_STENCILREF: the HRESULT. */
int32_t VORNEX_CALL SetStencilRef(uint32_t ref);
/* D3DRENDERSTATE_STENCILREF's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilRef(void);
/* D3DRENDERSTATE_STENCILMASK: the HRESULT. */
int32_t VORNEX_CALL SetStencilMask(uint32_t mask);
/* D3DRENDERSTATE_STENCILMASK's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilMask(void);
/* D3DRENDERSTATE_STENCILWRITEMASK: the HRESULT. */
int32_t VORNEX_CALL SetStencilWriteMask(uint32_t mask);
/* D3DRENDERSTATE_STENCILWRITEMASK's value, 0 when the read fails. */
uint32_t VORNEX_CALL GetStencilWriteMask(void);

/* ---- Texture-stage commands ---- */
/* Stage first; stage 0 to 7: that stage, 0 while attached; any other stage: stages 0 to 7, the first negative result or the last. */
int32_t VORNEX_CALL SetTextureStageState(int32_t stage, uint32_t type, uint32_t value);
/* State type first, then stage, then a float passed as its bit pattern; results as SetTextureStageState. */
int32_t VORNEX_CALL SetTextureStageStateF(uint32_t type, int32_t stage, float value);
/* State type first: the stage's value, -1 when the read fails. */
int32_t VORNEX_CALL GetTextureStageState(uint32_t type, uint32_t stage);
/* State type first: the stage's value as a float, -1.0 when the read fails. */
float VORNEX_CALL GetTextureStageStateF(uint32_t type, uint32_t stage);
/* D3DTSS_TEXTURETRANSFORMFLAGS on one stage: the HRESULT, -1 without a call for a stage outside 0 to 7. */
int32_t VORNEX_CALL SetTexStageTransFlags(int32_t stage, uint32_t flags);
/* D3DTSS_TEXCOORDINDEX on one stage: the HRESULT, -1 without a call for a stage outside 0 to 7. */
int32_t VORNEX_CALL SetTexStageCoordIndex(int32_t stage, uint32_t index);
/* Bias first; D3DTSS_MIPMAPLODBIAS, all eight stages for a stage above 7 as unsigned: the HRESULT (all: first negative, else last). */
int32_t VORNEX_CALL SetMipmapLODBias(float bias, uint32_t stage);
/* The stage's D3DTSS_MIPMAPLODBIAS as a float, 0.0 when the read fails. */
float VORNEX_CALL GetMipmapLODBias(uint32_t stage);
/* D3DTSS_MINFILTER = D3DTFN_ANISOTROPIC; stage 8 means stages 0 to 7: the last call's HRESULT. */
int32_t VORNEX_CALL SetTexMinFilterAnisotropic(uint32_t stage);

/* ---- Transform, light, clip-plane and clear commands ---- */
/* Reads a D3DTRANSFORMSTATETYPE's matrix into the caller's D3DMATRIX (16 floats, 64 bytes): the HRESULT. */
int32_t VORNEX_CALL GetTransform(uint32_t transform, void* matrix);
/* Sets a D3DTRANSFORMSTATETYPE's matrix from the caller's D3DMATRIX (64 bytes): the HRESULT. */
int32_t VORNEX_CALL SetTransform(uint32_t transform, void* matrix);
/* Multiplies a transform by the caller's D3DMATRIX (64 bytes): the HRESULT, 0 when LockMultiplyTransform swallows it. */
int32_t VORNEX_CALL MultiplyTransform(uint32_t transform, void* matrix);
/* D3DRENDERSTATE_LIGHTING on, then light 0 on: LightEnable's HRESULT. */
int32_t VORNEX_CALL EnableLights(void);
/* D3DRENDERSTATE_LIGHTING off, then light 0 off: LightEnable's HRESULT. */
int32_t VORNEX_CALL DisableLights(void);
/* Reads clip plane index (from 0) into 4 floats A, B, C, D: 1 on success, 0 on failure (plane untouched). */
int32_t VORNEX_CALL GetClipPlane(uint32_t index, float* plane);
/* Sets clip plane index - 1 (counted from 1) from 4 floats A, B, C, D: 1 on success, 0 on failure. */
int32_t VORNEX_CALL SetClipPlane(uint32_t index, float* plane);
/* Clears the viewport with D3DCLEAR_* flags, colour, z and stencil: the HRESULT. */
int32_t VORNEX_CALL DeviceClear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
/* Clears one D3DRECT (4 int32 x1, y1, x2, y2) of the viewport: the HRESULT. */
int32_t VORNEX_CALL DeviceClearRect(void* rect, uint32_t flags, uint32_t color, float z, uint32_t stencil);

/* ---- Capability queries ---- */
/* Bump mapping (D3DTEXOPCAPS_BUMPENVMAP) from the capabilities read at attachment: 1 / 0, -1 while detached. */
int32_t VORNEX_CALL SupportsBumpMapping(void);
/* Luminance bump mapping (D3DTEXOPCAPS_BUMPENVMAPLUMINANCE): 1 / 0, -1 while detached. */
int32_t VORNEX_CALL SupportsLumiBumpMapping(void);
/* All eight D3DSTENCILCAPS_* operations: 1 / 0 (cached; 0 before the first attachment). */
int32_t VORNEX_CALL SupportsAllStencilOPs(void);
/* D3DPRASTERCAPS_FOGRANGE for triangles: 1 / 0 (cached). */
int32_t VORNEX_CALL SupportsRangeFog(void);
/* D3DPRASTERCAPS_MIPMAPLODBIAS for triangles: 1 / 0 (cached). */
int32_t VORNEX_CALL SupportsMipMapLODBias(void);
/* D3DPMISCCAPS_CULLCCW for triangles: 1 / 0 (cached). */
int32_t VORNEX_CALL SupportsCullCCW(void);
/* Either triangle antialiasing raster cap (sort-independent or sort-dependent): 1 / 0 (cached). */
int32_t VORNEX_CALL SupportsAntiAliasing(void);
/* All eight D3DPCMPCAPS_* Z compares for triangles: 1 / 0 (cached). */
int32_t VORNEX_CALL SupportsAllZCmpCaps(void);
/* D3DPRASTERCAPS_ANISOTROPY for triangles: 1 / 0 (cached). */
int32_t VORNEX_CALL SupportsAnisotropy(void);
/* Fills 26 words (104 bytes) with the device's capabilities, word 22 the device kind (1 HAL, 2 TnL HAL, 3 RGB): GetCaps's HRESULT. */
int32_t VORNEX_CALL GetDevCaps(uint32_t* record);
/* Fills 14 words (56 bytes, a D3DPRIMCAPS) with the triangle capabilities: GetCaps's HRESULT. */
int32_t VORNEX_CALL GetTriCaps(uint32_t* record);
/* Fills 14 words (56 bytes, a D3DPRIMCAPS) with the line capabilities: GetCaps's HRESULT. */
int32_t VORNEX_CALL GetLineCaps(uint32_t* record);
/* "IID_IDirect3DHALDevice", "IID_IDirect3DTnLHalDevice" or "IID_IDirect3DRGBDevice" (static, do not free), 0 for another device. */
const char* VORNEX_CALL GetDeviceGUID(void);
/* Stencil bits of the depth buffer attached to the render target, -1 without one (and while detached). */
int32_t VORNEX_CALL GetStencilBitDepth(void);
/* Stencil bits of the render target's own pixel format (0 for a colour format), -1 when it cannot be read. */
int32_t VORNEX_CALL StencilBufferBitDepth(void);

/* ---- Render targets and cube-map targets ---- */

/* ---- Depth and stencil buffers ---- */

/* ---- Surface inspection, colour keys, mipmaps and enumeration ---- */

/* ---- Matrix and geometry helpers ---- */

/* ---- Blits ---- */

/* ---- Surface copies and clearing ---- */

/* ---- DXTC census and conversion ---- */

/* ---- DDS loading ---- */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VORNEX_H */
