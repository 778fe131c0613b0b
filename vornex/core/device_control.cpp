/*
 * Stores the switches and values that exports hand to the interceptors through the shared `state`,
 * and keeps the table of recorded surface creations. A recording starts with BSPRecord, fills up
 * elsewhere while `recording` is set, and stays readable after BSPStopRecord until the next
 * BSPRecord clears it. RecordedCreation edits the tail of that table, from the count it noted when
 * constructed.
 */
#include "core/device_control.h"

#include <cstring>

#include "core/commands.h"
#include "core/host.h"

using vx::FloatBits;
using vx::state;

VX_EXPORT void LockZBuffer() { state.lockZBuffer = 1; }
VX_EXPORT void UnlockZBuffer() { state.lockZBuffer = 0; }
VX_EXPORT void LockZWrites() { state.lockZWrites = 1; }
VX_EXPORT void UnlockZWrites() { state.lockZWrites = 0; }
VX_EXPORT void LockBlend() { state.lockSrcBlend = 1; state.lockDestBlend = 1; }
VX_EXPORT void UnlockBlend() { state.lockSrcBlend = 0; state.lockDestBlend = 0; }
VX_EXPORT void LockAlphaBlending() { state.lockAlphaBlending = 1; }
VX_EXPORT void UnlockAlphaBlending() { state.lockAlphaBlending = 0; }
VX_EXPORT void LockLights() { state.lockLights = 1; }
VX_EXPORT void UnlockLights() { state.lockLights = 0; }
VX_EXPORT void LockMultiplyTransform() { state.lockMultiplyTransform = 1; }
VX_EXPORT void UnLockMultiplyTransform() { state.lockMultiplyTransform = 0; }

VX_EXPORT void RenderBlack() { state.renderBlackPending = 1; }
VX_EXPORT void EnableRenderBumpTexture() { state.renderBumpTexture = 1; }
VX_EXPORT void DisableRenderBumpTexture() { state.renderBumpTexture = 0; }
VX_EXPORT void UserRenderTexture() { state.renderTextureRequest = 1; }
VX_EXPORT void UserBumpTexture() { state.bumpTextureRequest = 1; }

VX_EXPORT void SetBumpInfo(float m00, float m10, float m01, float m11, float lScale, float lOffset,
                           uint32_t luminance) {
    state.bumpMat00 = FloatBits(m00);
    state.bumpMat10 = FloatBits(m10);
    state.bumpMat01 = FloatBits(m01);
    state.bumpMat11 = FloatBits(m11);
    state.bumpLScale = FloatBits(lScale);
    state.bumpLOffset = FloatBits(lOffset);
    // Only the low byte survives: 0x101 is stored as 1, 0x100 as 0.
    state.bumpLuminance = static_cast<uint8_t>(luminance);
}

VX_EXPORT dx::IDirectDrawSurface7* BSPRecord(uint32_t texture) {
    dx::IDirectDrawSurface7* surface = vx::ResolveTextureSurface(texture, 0);
    // Emptied even when the texture resolved to no surface; recording starts either way.
    std::memset(state.recordTable, 0, sizeof state.recordTable);
    state.recordCount = 0;
    state.recording = 1;
    return surface;
}

VX_EXPORT void BSPStopRecord() { state.recording = 0; }

VX_EXPORT int32_t BSPCountTextures() { return state.recordCount; }

VX_EXPORT uint32_t BSPGetTexture(int32_t position) {
    // Position 1 reads recordTable[0]. The table-size test keeps the index inside the array
    // whatever the count says.
    if (position < 1 || position > state.recordCount || position > vx::kRecordTableSize) return 0;
    return state.recordTable[position - 1];
}

VX_EXPORT int32_t GetGCounter() { return state.gCounter; }

// With mark_ 2 and recordCount 3, only recordTable[2] is redirected to `word`. If nothing was
// recorded the loop does nothing, but installed_ still keeps the destructor from calling Forget.
void vx::RecordedCreation::InstalledAt(uint32_t& word) {
    installed_ = true;
    for (int32_t i = mark_; i < state.recordCount && i < kRecordTableSize; ++i)
        state.recordTable[i] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&word));
}

void vx::RecordedCreation::Forget() {
    // Also covers a count that was reset below the mark, which must not be raised again.
    if (state.recordCount <= mark_) return;
    // Cleared before the count drops, because the count bounds this loop.
    for (int32_t i = mark_; i < state.recordCount && i < kRecordTableSize; ++i) state.recordTable[i] = 0;
    state.recordCount = mark_;
}
