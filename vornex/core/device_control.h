// Exports that steer the interceptors: render-state and transform locks, the
// stage reset, the stage-1 bump set-up and its values, surface-creation
// requests, texture recording and the counter.
//
// The lock, request and bump exports only set flags and values in
// LibraryState; they never call DirectX and work attached or not. What the
// flags do happens in the interceptors (core/interceptors.cpp).
#pragma once

#include "core/export.h"
#include "core/library_state.h"

// Render-state locks: while one is set, every SetRenderState of its state,
// by the runtime or by the library's own commands, is swallowed and reports
// D3D_OK. No nesting: Lock and Unlock are idempotent.
VX_EXPORT void LockZBuffer();          // D3DRENDERSTATE_ZENABLE
VX_EXPORT void UnlockZBuffer();
VX_EXPORT void LockZWrites();          // D3DRENDERSTATE_ZWRITEENABLE
VX_EXPORT void UnlockZWrites();
VX_EXPORT void LockBlend();            // D3DRENDERSTATE_SRCBLEND and D3DRENDERSTATE_DESTBLEND
VX_EXPORT void UnlockBlend();
VX_EXPORT void LockAlphaBlending();    // D3DRENDERSTATE_ALPHABLENDENABLE
VX_EXPORT void UnlockAlphaBlending();
VX_EXPORT void LockLights();           // D3DRENDERSTATE_LIGHTING
VX_EXPORT void UnlockLights();

// While locked, IDirect3DDevice7::MultiplyTransform is swallowed. Detaching
// unlocks it.
VX_EXPORT void LockMultiplyTransform();
VX_EXPORT void UnLockMultiplyTransform();

// The next SetTextureStageState (anyone's, any stage) is followed by a reset
// of stages 0 to 7: colour operation disabled, second colour argument current.
VX_EXPORT void RenderBlack();

// While on, every SetTextureStageState on stage 1 is followed by the bump
// environment set-up from SetBumpInfo's values.
VX_EXPORT void EnableRenderBumpTexture();
VX_EXPORT void DisableRenderBumpTexture();

// Arms the next surface creation to become a render texture: video memory,
// the saved render target's pixel format. Used up by that creation.
VX_EXPORT void UserRenderTexture();
// Arms the bump-texture request until detachment: creations keep the
// caller's description and nothing is recorded while it is armed.
VX_EXPORT void UserBumpTexture();

// The bump matrix column by column (m00, m10, then m01, m11), the luminance
// scale and offset, and in the low byte of `luminance` whether the set-up
// uses the luminance bump operation. The floats are kept as bit patterns.
VX_EXPORT void SetBumpInfo(float m00, float m10, float m01, float m11, float lScale, float lOffset,
                           uint32_t luminance);

// Starts a recording of complex surfaces (mip-mapped textures, for one) with
// an empty table. Returns the surface of the texture's frame 0, or 0.
VX_EXPORT dx::IDirectDrawSurface7* BSPRecord(uint32_t texture);
VX_EXPORT void BSPStopRecord();
// Entries of the last recording (at most 32); each is the address at which
// the creator received its new surface pointer, and for a surface the library
// creates and installs in a frame record (ConvertToDXTC, LoadDDS) the address
// of the record's word 12 that holds it.
VX_EXPORT int32_t BSPCountTextures();
// Entry `position`, counted from 1; 0 outside 1 to BSPCountTextures().
VX_EXPORT uint32_t BSPGetTexture(int32_t position);

// A counter nothing advances: always 0.
VX_EXPORT int32_t GetGCounter();

namespace vx {

// A surface the library creates for a host texture passes the CreateSurface
// interceptor, which records, while a recording is on, where the creator
// received the new pointer: for the library a variable of its own, gone once
// the export returns. Made before such a creation, a RecordedCreation turns
// what that creation recorded into the address of the frame record's word
// that ends up holding the surface (where the runtime finds it), or takes it
// back when the surface is not installed.
class RecordedCreation {
public:
    RecordedCreation() : mark_(state.recordCount) {}
    ~RecordedCreation() {
        if (!installed_) Forget();
    }
    RecordedCreation(const RecordedCreation&) = delete;
    RecordedCreation& operator=(const RecordedCreation&) = delete;

    // The surface now lives in `word` of a frame record.
    void InstalledAt(uint32_t& word);

private:
    void Forget();

    int32_t mark_;
    bool installed_ = false;
};

}  // namespace vx
