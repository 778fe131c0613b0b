// Hand-made DirectX 7 objects for the Wine tests: an IDirect3D7, an
// IDirect3DDevice7, an IDirectDraw7 and a render-target surface whose method
// tables lie in one VirtualAlloc'd page of a protection the test chooses
// (PAGE_READWRITE like a table in writable data, PAGE_READONLY like Wine's).
// They implement what attachment calls and what the intercepted slots are
// called with, count calls per slot, can be told to fail GetCaps or
// GetRenderTarget (or to have it hand out nothing), and keep real reference
// counts. Any other slot aborts the
// program with its slot number, so a test cannot silently pass through it.
#pragma once

#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <array>

namespace hostsim {

class Handmade {
public:
    static constexpr int kDeviceSlots = 49;
    static constexpr int kDirectDrawSlots = 30;
    static constexpr int kSurfaceSlots = 49;
    static constexpr int kDirect3DSlots = 8;

    explicit Handmade(DWORD tableProtection);
    ~Handmade();
    Handmade(const Handmade&) = delete;
    Handmade& operator=(const Handmade&) = delete;

    IDirect3D7* direct3D() { return reinterpret_cast<IDirect3D7*>(&direct3D_); }
    IDirect3DDevice7* device() { return reinterpret_cast<IDirect3DDevice7*>(&device_); }
    IDirectDraw7* directDraw() { return reinterpret_cast<IDirectDraw7*>(&directDraw_); }
    IDirectDrawSurface7* renderTarget() { return reinterpret_cast<IDirectDrawSurface7*>(&renderTarget_); }

    void** deviceTable() const { return deviceTable_; }
    void** directDrawTable() const { return directDrawTable_; }
    const void* page() const { return page_; }

    // Results GetCaps and GetRenderTarget give (D3D_OK unless a test sets them).
    HRESULT getCapsResult = D3D_OK;
    HRESULT getRenderTargetResult = D3D_OK;
    // GetRenderTarget reports success and hands out no surface.
    bool renderTargetMissing = false;

    // Calls per device slot and per DirectDraw slot.
    std::array<int, kDeviceSlots> deviceCalls{};
    std::array<int, kDirectDrawSlots> directDrawCalls{};
    // The last SetRenderState arguments, and whether the D3DDEVICEDESC7 that
    // GetCaps received was prepared (zero but for the two 56-byte sizes).
    DWORD lastRenderState = 0;
    DWORD lastRenderStateValue = 0;
    bool capsDescPrepared = false;

    ULONG renderTargetReferences() const { return renderTarget_.references; }

    struct Object {
        void** table;
        Handmade* owner;
        ULONG references;
    };

private:
    void* page_ = nullptr;
    void** deviceTable_ = nullptr;
    void** directDrawTable_ = nullptr;
    void** surfaceTable_ = nullptr;
    void** direct3DTable_ = nullptr;
    Object direct3D_{};
    Object device_{};
    Object directDraw_{};
    Object renderTarget_{};
};

}  // namespace hostsim
