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
 *    Calls that end in the device's SetTextureStageState get 0 from the
 *    stage interceptor while attached, whatever the device answers.
 *    While detached, those that use the stored objects call nothing and
 *    return DDERR_INVALIDOBJECT (0x88760082); those that only work on
 *    surfaces (behind the runtime's handles, or the caller's own) work
 *    attached or not.
 *  - small codes and -1 where the comment says so;
 *  - plain values from getters and queries.
 * Handles (texture, image) are the game runtime's own handles, passed as
 * they are. Addresses of records the caller owns are read or written in
 * place; nothing is checked, the caller passes live memory of the stated
 * size. */
#ifndef VORNEX_H
#define VORNEX_H

/* The version of vornex.dll this header declares; its version resource
 * (FileVersion) holds the same numbers. */
#define VORNEX_VERSION_MAJOR 1
#define VORNEX_VERSION_MINOR 0
#define VORNEX_VERSION_PATCH 0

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
/* Stores the runtime's objects and attaches; all five arguments must be non-zero (the runtime passes 1, 1 as the last two, which nothing else reads). 0 on success and also on refusal (already attached, any argument 0: still detached; SupportsBumpMapping() gives -1 only while detached), the failing HRESULT when GetCaps or GetRenderTarget fails (then still detached). */
int32_t VORNEX_CALL SetSystemProperties(struct IDirect3D7* direct3D, struct IDirect3DDevice7* device, struct IDirectDraw7* directDraw, uint32_t hostValue4, uint32_t hostValue5);
/* Gives the seven methods back, releases the saved render target, detaches (call it before releasing the device and DirectDraw, and before freeing the DLL); clears LockMultiplyTransform, the texture requests and the recording flag, keeps the render-state locks; 1 when it detached, 0 when not attached. */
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
/* Entry at position 1 to BSPCountTextures() (the address where the creator received its surface; for ConvertToDXTC and LoadDDS the frame record's word 12 that holds it), else 0. */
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
/* D3DTSS_TEXTURETRANSFORMFLAGS on one stage: 0 while attached (as SetTextureStageState), -1 without a call for a stage outside 0 to 7. */
int32_t VORNEX_CALL SetTexStageTransFlags(int32_t stage, uint32_t flags);
/* D3DTSS_TEXCOORDINDEX on one stage: 0 while attached (as SetTextureStageState), -1 without a call for a stage outside 0 to 7. */
int32_t VORNEX_CALL SetTexStageCoordIndex(int32_t stage, uint32_t index);
/* Bias first; D3DTSS_MIPMAPLODBIAS, all eight stages for a stage above 7 as unsigned: 0 while attached (as SetTextureStageState). */
int32_t VORNEX_CALL SetMipmapLODBias(float bias, uint32_t stage);
/* The stage's D3DTSS_MIPMAPLODBIAS as a float, 0.0 when the read fails. */
float VORNEX_CALL GetMipmapLODBias(uint32_t stage);
/* D3DTSS_MINFILTER = D3DTFN_ANISOTROPIC; stage 8 means stages 0 to 7: 0 while attached (as SetTextureStageState). */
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
/* Makes frame 0 of a texture a video-memory render target of the record's size (3 words: texture, 0 while free; width; height) in the current render target's format, with a depth buffer like that target's but of the record's size when it has one: 0 done (record's word 0 set to the texture, frame record refreshed); 1 frame 0 has no surface; 2 record not free; 3 no render target (or detached); 4 its caps or format unreadable; 5 creation failed; 6, 7, 8 the depth buffer's read, creation or attachment failed; 9 the new surface would not lock, or the old one's release failed (the new one is locked first: after any failure the texture and both records are as they were). */
int32_t VORNEX_CALL CreateRenderTarget(uint32_t texture, uint32_t* record);
/* Replaces frame 0's surface by a one-level video-memory texture of width x height in its format, holding the old picture's rectangle 0, 0, width, height: 0 done; 4 frame 0 has no surface or its caps or format are unreadable; the failing CreateSurface HRESULT (DDERR_INVALIDOBJECT while detached, and for a CreateSurface that reports success without a surface; texture unchanged); 8 the copy failed (texture unchanged); 9 as CreateRenderTarget. */
int32_t VORNEX_CALL CreateVidmemTexture(uint32_t texture, uint32_t width, uint32_t height);
/* Replaces frame 0's surface by an empty 16-bit du/dv bump surface of its size (the record's size and format words stay): 1 done, and also when frame 0 has no surface; the failing CreateSurface HRESULT (DDERR_INVALIDOBJECT while detached, and for a CreateSurface that reports success without a surface; texture unchanged). */
int32_t VORNEX_CALL CreateBumpTarget(uint32_t texture);
/* Makes frame 0's surface the device's render target: 3 done, 1 DDERR_INVALIDPARAMS, 2 DDERR_INVALIDSURFACETYPE, any other device result unchanged; 0 without a call when frame 0 has no surface; DDERR_INVALIDOBJECT while detached. */
int32_t VORNEX_CALL SetRenderTarget(uint32_t texture);
/* Makes the back buffer saved at attachment the render target again: 3 done, 1, 2 or the device's result as SetRenderTarget; DDERR_INVALIDOBJECT while detached. */
int32_t VORNEX_CALL RestoreRenderTarget(void);
/* Makes face 0 to 5 (the runtime's order) of a cube-map texture the render target: the device's HRESULT unchanged (0 done); DDERR_INVALIDPARAMS without a call for a face outside 0 to 5 or one the texture lacks; DDERR_INVALIDOBJECT while detached. */
int32_t VORNEX_CALL SetCubemapRenderTarget(uint32_t texture, uint32_t face);
/* The device's current render target (no reference taken for the caller), 0 when the device gives none or while detached. */
struct IDirectDrawSurface7* VORNEX_CALL GetRenderTarget(void);
/* Whether DirectDraw creates a 16 x 16 texture the device can render into (released at once): 1 yes, 0 no, -1 while detached. */
int32_t VORNEX_CALL SupportsRenderTexture(void);

/* ---- Depth and stencil buffers ---- */
/* Attaches to frame 0's surface a depth buffer of the texture's size, otherwise like the saved back buffer's: 1 done, or the back buffer has none (nothing made); 0 for handle 0 or no surface; 6 the back buffer's depth buffer unreadable (also while detached); 7 creating, 8 attaching it failed. */
int32_t VORNEX_CALL AddZBuffer(uint32_t texture);
/* The same for the six faces of a cube-map texture, all of face 0's size, each made the render target in turn and the back buffer again at the end: 0, 1, 6, 7, 8 as AddZBuffer (8 also for a missing face); after 7 or 8 the faces done keep their buffers and the back buffer is the render target again. */
int32_t VORNEX_CALL AddCubemapZBuffers(uint32_t texture);
/* Attaches to the render target a depth/stencil buffer of its size, in the first enumerated 32-bit DDPF_ZBUFFER | DDPF_STENCILBUFFER format (that request itself when none is) with 8 or more stencil bits: the HRESULT of setting the render target again; E_FAIL (0x80004005) on failure and while detached. */
int32_t VORNEX_CALL CreateStencilBuffer(void);

/* ---- Surface inspection, colour keys, mipmaps and enumeration ---- */
/* Red mask of frame 0's pixel format when it is DDPF_RGB, else -1 (also for handle 0 or no surface; attached or not, as all below that take a handle). */
int32_t VORNEX_CALL RedBitMask(uint32_t texture);
/* Green mask of frame 0's pixel format when it is DDPF_RGB, else -1. */
int32_t VORNEX_CALL GrnBitMask(uint32_t texture);
/* Blue mask of frame 0's pixel format when it is DDPF_RGB, else -1. */
int32_t VORNEX_CALL BluBitMask(uint32_t texture);
/* Alpha mask of frame 0's pixel format plus 7, wrapping at 32 bits (0xFF000000 gives 0xFF000007), when it has DDPF_ALPHAPIXELS, else -1. */
int32_t VORNEX_CALL AlphaBitMask(uint32_t texture);
/* Reads frame 0's source-blit colour key into the caller's DDCOLORKEY (2 words: low, high): GetColorKey's HRESULT, -1 without a surface (block untouched). */
int32_t VORNEX_CALL GetSrcColorKey(uint32_t texture, uint32_t* key);
/* Sets frame 0's source-blit colour key, low and high, to (red << 16) | (green << 8) | blue, not masked to 8 bits, whatever its format: SetColorKey's HRESULT, -1 without a surface. */
int32_t VORNEX_CALL SetSrcColorKey(uint32_t texture, uint32_t red, uint32_t green, uint32_t blue);
/* Sets frame 0's destination-blit colour key the same way: SetColorKey's HRESULT, -1 without a surface. */
int32_t VORNEX_CALL SetDestColorKey(uint32_t texture, uint32_t red, uint32_t green, uint32_t blue);
/* dwMipMapCount of frame 0's description (0 when it reports none; no chain is walked), -1 without a surface. */
int32_t VORNEX_CALL CountMipMaps(uint32_t texture);
/* Writes 5 words (20 bytes) of mip level `level` of frame 0 (0 or below: the top) into block: dwCaps, dwCaps2, dwFlags, dwWidth, dwHeight; 0 done, -1 (block untouched) without a surface or when the chain ends before the level. */
int32_t VORNEX_CALL GetSurfaceCaps(uint32_t texture, int32_t level, uint32_t* block);
/* The IDirectDrawSurface7 of mip level `level` of frame 0 (no reference taken): the top for level 0 or below and when no levels are reported; 0 when the chain ends first or frame 0 holds no surface; -1 as an address when frame 0 has no record. */
struct IDirectDrawSurface7* VORNEX_CALL GetMipMapAddress(uint32_t texture, int32_t level);
/* Scales the whole source surface onto the whole destination surface (Blt, DDBLT_WAIT, no rectangles): Blt's HRESULT, DDERR_INVALIDOBJECT for a null destination; attached or not. */
int32_t VORNEX_CALL GetMipmap(struct IDirectDrawSurface7* destination, struct IDirectDrawSurface7* source);
/* The surface's width in pixels, -1 for a null surface or a description that cannot be read. */
int32_t VORNEX_CALL GetTexInfo(struct IDirectDrawSurface7* surface);
/* Writes per surface of the stored DirectDraw 9 words (surface, dwCaps, dwCaps2, width, height, bit count, pitch, pixel address 0xFFFFFFFF but for the process's first depth buffer, dwFlags) back to back, unbounded: provide 36 bytes per existing surface; the records written, 0 while detached. */
int32_t VORNEX_CALL EnumDD7Surfaces(uint32_t* block);

/* ---- Matrix and geometry helpers ---- */
/* Inverts the caller's D3DMATRIX (16 floats) in place as an affine transform (fourth column written 0, 0, 0, 1; a singular one gives infinities or NaNs): always 0; any thread, the caller's x87 state kept. */
int32_t VORNEX_CALL InvertMatrix(void* matrix);
/* 1 when the edge at `edge` (6 floats: x, y, z of one end, then the other) is (x1, y1, z1)-(x2, y2, z2) in either direction, else 0; exact compares, +0 equal to -0, a NaN equal to anything. */
int32_t VORNEX_CALL checkedges(const float* edge, float x1, float y1, float z1, float x2, float y2, float z2);
/* Draws a test triangle from a vertex buffer of its own, culling and D3DRENDERSTATE_ZENABLE set off (subject to LockZBuffer) and not restored; the argument is unused: DrawPrimitiveVB's HRESULT, else the buffer's creation or lock failure; DDERR_INVALIDOBJECT while detached. */
int32_t VORNEX_CALL CreateVertexBuffer(uint32_t unused);

/* ---- Blits ---- */
/* BltFast of a texture's frame onto the render target at 0, 0 with its source colour key; the 2nd and 3rd arguments are unused: BltFast's HRESULT; DDERR_INVALIDPARAMS when the frame has no surface; GetRenderTarget's failure (DDERR_INVALIDOBJECT while detached). */
int32_t VORNEX_CALL DrawImage2(uint32_t texture, uint32_t unused2, uint32_t unused3, uint32_t frame);
/* GDI SRCCOPY from a window's client area (an HWND, 0 the screen) at sourceX, sourceY into frame 0 of an image at x, y: what BitBlt returned (non-zero done), 0 when the image has no surface or a DC is refused; attached or not. */
int32_t VORNEX_CALL BitBlitHWND2Image(void* window, uint32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY);
/* GDI copy with raster operation rop between two frames, each of a texture or (its flag non-zero) an image: what BitBlt returned (non-zero); 999 a handle or rop is 0; 2 no source surface or DC; 4 no destination surface or DC; 5 BitBlt returned 0. */
int32_t VORNEX_CALL BitBlit(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame, uint32_t rop, uint32_t sourceIsImage, uint32_t destinationIsImage);
/* Blt between two textures' frames with the caller's RECTs (4 int32 left, top, right, bottom; 0 the whole surface; sizes that differ stretch), DDBLT_KEYSRC | DDBLT_ASYNC | DDBLT_ALPHASRC: Blt's HRESULT, 1 when either has no surface. */
int32_t VORNEX_CALL Blit(uint32_t source, uint32_t destination, void* sourceRect, void* destinationRect, uint32_t sourceFrame, uint32_t destinationFrame);
/* BltFast of the source frame's rectangle sourceX, sourceY, width, height (32-bit sums, unclipped) to x, y of the destination frame with the caller's DDBLTFAST_* flags: BltFast's HRESULT, 1 when either has no surface. */
int32_t VORNEX_CALL BlitFast(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame, uint32_t flags);
/* As BlitFast, onto the device's current render target; the 8th argument is unused: BltFast's HRESULT; 10 when the source has no surface; GetRenderTarget's failure (DDERR_INVALIDOBJECT while detached). */
int32_t VORNEX_CALL BackbufferBlitFast(uint32_t source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t unused8, uint32_t sourceFrame, uint32_t flags);
/* As BlitFast, from mip level sourceLevel of the source to destinationLevel of the destination (a level equal to its mip count: the smallest): BltFast's HRESULT; 1 when either has no surface; -1 when a level exceeds its mip count. */
int32_t VORNEX_CALL BlitFastMip(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame, uint32_t sourceLevel, uint32_t destinationLevel, uint32_t flags);
/* As BlitFastMip, stepping down the destination's chain with DDSCAPS2_MIPMAPSUBLEVEL added: the same results. */
int32_t VORNEX_CALL BlitFastMip2(uint32_t source, uint32_t destination, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t sourceFrame, uint32_t destinationFrame, uint32_t sourceLevel, uint32_t destinationLevel, uint32_t flags);

/* ---- Surface copies and clearing ---- */
/* Copies a rectangle of frame 0 of source to x, y of frame 0 of destination (a negative source x or y is taken off the size and made 0; the size is cut where it passes the smaller surface's size from x, y), onto every level of a mip-mapped one, halved: 1 no source, 2 no destination surface; the blit's HRESULT (mip-mapped: 0, or the first failure, DDERR_NOTFOUND for a count of 1); attached or not. */
int32_t VORNEX_CALL CopySurface(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t source, uint32_t destination);
/* As CopySurface, from a surface of the caller's into frame 0 of a texture: the same results. */
int32_t VORNEX_CALL CopySurfaceDXtoZiv(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, struct IDirectDrawSurface7* source, uint32_t destination);
/* As CopySurface, from frame 0 of a texture into a surface of the caller's: the same results. */
int32_t VORNEX_CALL CopySurfaceZivtoDX(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t source, struct IDirectDrawSurface7* destination);
/* As CopySurface, every blit a Blt with DDBLT_DDFX and an effects record of dwDDFX = effects (DDBLTFX_* bits) and dwROP = rop: the same results. */
int32_t VORNEX_CALL CopySurfaceFX(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t source, uint32_t destination, uint32_t effects, uint32_t rop);
/* Fills frame 0's top level with fill, a raw pixel value in the texture's format (Blt, DDBLT_COLORFILL): Blt's HRESULT, 1 when frame 0 has no surface. */
int32_t VORNEX_CALL ClearTexture(uint32_t texture, uint32_t fill);

/* ---- DXTC census and conversion ---- */

/* The compressed formats the device enumerates: bit k set for DXT<k+1> (DXT1 = 1, DXT3 = 4, DXT5 = 16); 0 when the enumeration fails or while detached. */
int32_t VORNEX_CALL EnumDXTC(void);
/* 1 when the device enumerates DXT1, else 0 (also on a failed enumeration and while detached). */
int32_t VORNEX_CALL SupportsDXT1(void);
/* 1 when the device enumerates DXT3, else 0 (also on a failed enumeration and while detached). */
int32_t VORNEX_CALL SupportsDXT3(void);
/* 1 when the device enumerates DXT5, else 0 (also on a failed enumeration and while detached). */
int32_t VORNEX_CALL SupportsDXT5(void);
/* Replaces frame 0 of texture by a DXT<compression> copy (1 to 5), mip levels included: 1 when refused (bad compression, handle 0, no surface, already compressed), a failing call's HRESULT (DDERR_INVALIDOBJECT while detached, and for a CreateSurface that reports success without a surface), else what the replaced surface's last Release returned (0 or more). */
int32_t VORNEX_CALL ConvertToDXTC(uint32_t texture, int32_t compression);

/* ---- DDS loading ---- */

/* Replaces frame 0 of texture by the DXT1/DXT3/DXT5 texture or cube map of the DDS file fileName (ANSI path), mip levels included: 0 on success; 1 when refused (handle 0, no frame 0, detached, null name) or the file cannot be loaded, the texture then as it was. */
int32_t VORNEX_CALL LoadDDS(uint32_t texture, const char* fileName);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VORNEX_H */
