// LibraryState: vornex's one process-wide state record.
//
// Zero at load, never allocated, never freed. The DirectX objects it stores
// are borrowed from the host runtime; the only reference it owns is
// savedRenderTarget. Not thread-safe: every export and every interceptor runs
// on the host runtime's rendering thread.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/dx7.h"

namespace vx {

// The seven method-table slots that carry interceptors.
enum Slot : int {
    kSlotBeginScene,              // IDirect3DDevice7, slot 5
    kSlotEndScene,                // IDirect3DDevice7, slot 6
    kSlotMultiplyTransform,       // IDirect3DDevice7, slot 14
    kSlotSetRenderState,          // IDirect3DDevice7, slot 20
    kSlotDrawIndexedPrimitiveVB,  // IDirect3DDevice7, slot 32
    kSlotSetTextureStageState,    // IDirect3DDevice7, slot 37
    kSlotCreateSurface,           // IDirectDraw7, slot 6
    kSlotCount
};

// The objects' own entry points, called by the interceptors (never through the
// patched table, so an interceptor cannot re-enter itself).
struct SavedEntryPoints {
    decltype(dx::IDirect3DDevice7Vtbl::BeginScene) BeginScene;
    decltype(dx::IDirect3DDevice7Vtbl::EndScene) EndScene;
    decltype(dx::IDirect3DDevice7Vtbl::MultiplyTransform) MultiplyTransform;
    decltype(dx::IDirect3DDevice7Vtbl::SetRenderState) SetRenderState;
    decltype(dx::IDirect3DDevice7Vtbl::DrawIndexedPrimitiveVB) DrawIndexedPrimitiveVB;
    decltype(dx::IDirect3DDevice7Vtbl::SetTextureStageState) SetTextureStageState;
    decltype(dx::IDirectDraw7Vtbl::CreateSurface) CreateSurface;
};

constexpr int kRecordTableSize = 32;

// A method-table slot left holding (or leading to) our interceptor after
// detachment, and the method it held before the interceptor.
struct StrandedSlot {
    void** address;
    void* original;
};
// Method tables of one interface that can be stranded at once; Wine has two
// per interface at most (see attach.cpp for what happens beyond).
constexpr int kStrandedTables = 4;

inline void UpdateInterceptionGate();

// A field that the interception gate sums up (see interceptionGate). It reads
// as its value; each assignment stores the value and recomputes the gate, so
// no writer can leave the gate stale. Assigning one such field from another
// is refused, since a copy would bypass the recomputation. The value is the
// object's only member: the interceptors' assembly reads it at the field's
// own offset.
template <class T>
class GateInput {
public:
    operator T() const { return value_; }
    void operator=(T value) {
        value_ = value;
        UpdateInterceptionGate();
    }
    GateInput& operator=(const GateInput&) = delete;

private:
    T value_;
};

// Render-state numbers that the SetRenderState interceptor looks up in one
// table: every lockable state is below it.
constexpr uint32_t kLockTableSize = 256;

// The gate word, and the lock table: for each render-state number below
// kLockTableSize, whether a lock set shields it. Only UpdateInterceptionGate
// writes them.
class InterceptionGate {
public:
    operator uint32_t() const { return word_; }
    bool Shields(uint32_t renderState) const { return renderState < kLockTableSize && shields_[renderState]; }

private:
    friend void UpdateInterceptionGate();
    friend struct InterceptionGateLayout;
    uint32_t word_;
    uint8_t shields_[kLockTableSize];
};

// Where the interceptors' assembly finds the two.
struct InterceptionGateLayout {
    static constexpr size_t kWord = offsetof(InterceptionGate, word_);
    static constexpr size_t kShields = offsetof(InterceptionGate, shields_);
};

struct LibraryState {
    dx::IDirect3D7* direct3D;
    dx::IDirect3DDevice7* device;
    dx::IDirectDraw7* directDraw;
    uint32_t hostValue4;
    uint32_t hostValue5;
    dx::D3DDEVICEDESC7 deviceDesc;           // read once at attachment
    dx::IDirectDrawSurface7* savedRenderTarget;  // owns one reference while attached
    GateInput<uint32_t> attached;
    SavedEntryPoints saved;
    // What the SetRenderState and SetTextureStageState interceptors have to
    // do beyond forwarding, summed up in one word (kGate*) so that each
    // interceptor tests it once, and the states the locks shield in one
    // table: from attached, the six render-state locks, renderBlackPending
    // and renderBumpTexture, each a GateInput that recomputes them whenever
    // it is written.
    InterceptionGate interceptionGate;

    // Where each interceptor sits while attached: the slot's address in the
    // method table the object has, or null.
    void** slotAddress[kSlotCount];
    // A slot that another program patched after us cannot be given back at
    // detachment; its interceptor stays in that program's chain and keeps
    // forwarding to `saved`. Each such stranded slot, one per method table
    // (devices can have different tables), with the method it held before our
    // interceptor (see attach.cpp). Unused entries are null.
    StrandedSlot stranded[kSlotCount][kStrandedTables];
    // 1 once the library has pinned itself in memory, which it does when the
    // first slot is stranded: the other program's chain leads into our code
    // for as long as its hook stays, and that may outlive a FreeLibrary of
    // the library. It stays pinned until the process ends.
    uint32_t pinned;

    // Render-state and transform locks.
    GateInput<uint32_t> lockZBuffer;
    GateInput<uint32_t> lockZWrites;
    GateInput<uint32_t> lockSrcBlend;
    GateInput<uint32_t> lockDestBlend;
    GateInput<uint32_t> lockAlphaBlending;
    GateInput<uint32_t> lockLights;
    uint32_t lockMultiplyTransform;

    GateInput<uint32_t> renderBlackPending;
    uint8_t renderTextureRequest;
    uint8_t bumpTextureRequest;
    GateInput<uint8_t> renderBumpTexture;
    uint8_t bumpLuminance;
    // Bump-environment values, kept as the bit patterns of their floats.
    uint32_t bumpMat00;
    uint32_t bumpMat01;
    uint32_t bumpMat10;
    uint32_t bumpMat11;
    uint32_t bumpLScale;
    uint32_t bumpLOffset;

    uint32_t recording;
    int32_t recordCount;
    uint32_t recordTable[kRecordTableSize];

    int32_t gCounter;
    int32_t lastError;
};

extern LibraryState state;

static_assert(sizeof(GateInput<uint32_t>) == 4 && sizeof(GateInput<uint8_t>) == 1 &&
                  InterceptionGateLayout::kWord == 0 && InterceptionGateLayout::kShields == 4,
              "the gate and its inputs are plain words and bytes to the assembly");

// Bits of the gate word. A stage call has nothing to follow when its low
// byte is kGateAttached, and on every stage but 1 when it is kGateAttached |
// kGateStage1BumpSetUp.
constexpr uint32_t kGateAttached = 0x1;         // attached
constexpr uint32_t kGateStageReset = 0x2;       // a stage reset pending
constexpr uint32_t kGateStage1BumpSetUp = 0x4;  // the stage-1 bump set-up on
constexpr uint32_t kGateLocksInForce = 0x100;   // attached, and a render-state lock set

// The six render-state locks and the states they shield.
struct RenderStateLock {
    uint32_t renderState;
    GateInput<uint32_t> LibraryState::*lock;
};
constexpr RenderStateLock kRenderStateLocks[] = {
    {dx::D3DRENDERSTATE_ZENABLE, &LibraryState::lockZBuffer},
    {dx::D3DRENDERSTATE_ZWRITEENABLE, &LibraryState::lockZWrites},
    {dx::D3DRENDERSTATE_SRCBLEND, &LibraryState::lockSrcBlend},
    {dx::D3DRENDERSTATE_DESTBLEND, &LibraryState::lockDestBlend},
    {dx::D3DRENDERSTATE_ALPHABLENDENABLE, &LibraryState::lockAlphaBlending},
    {dx::D3DRENDERSTATE_LIGHTING, &LibraryState::lockLights},
};
static_assert(dx::D3DRENDERSTATE_LIGHTING < kLockTableSize, "every lockable state in the lock table");

// Recomputes interceptionGate from attached, the six render-state locks,
// renderBlackPending and renderBumpTexture; each write of one of them calls it.
inline void UpdateInterceptionGate() {
    InterceptionGate& gate = state.interceptionGate;
    uint32_t word = 0;
    if (state.renderBlackPending == 1) word |= kGateStageReset;
    if (state.renderBumpTexture) word |= kGateStage1BumpSetUp;
    std::memset(gate.shields_, 0, sizeof gate.shields_);
    bool locked = false;
    for (const RenderStateLock& l : kRenderStateLocks) {
        if (state.*l.lock) {
            gate.shields_[l.renderState] = 1;
            locked = true;
        }
    }
    if (state.attached) {
        word |= kGateAttached;
        if (locked) word |= kGateLocksInForce;
    }
    gate.word_ = word;
}

// The surface description initialiser: all 124 bytes zero, dwSize 124,
// dwFlags and ddsCaps.dwCaps as given, ddpfPixelFormat.dwSize 32.
inline void InitSurfaceDesc(dx::DDSURFACEDESC2& desc, dx::DWORD flags, dx::DWORD caps) {
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof(dx::DDSURFACEDESC2);
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat.dwSize = sizeof(dx::DDPIXELFORMAT);
}

// A D3DDEVICEDESC7 ready for IDirect3DDevice7::GetCaps: zero, with the sizes
// of its two primitive-caps members set.
inline void InitDeviceDesc(dx::D3DDEVICEDESC7& desc) {
    std::memset(&desc, 0, sizeof desc);
    desc.dpcLineCaps.dwSize = sizeof(dx::D3DPRIMCAPS);
    desc.dpcTriCaps.dwSize = sizeof(dx::D3DPRIMCAPS);
}

}  // namespace vx
