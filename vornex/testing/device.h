// IDirect3DDevice7 of the DirectX 7 double.
//
// Render states and texture-stage states round-trip (any number, any stage;
// floats travel as bit patterns; a state never set reads as 0, not as
// DirectX's default, so a test sets what it reads), transforms (identity
// until set), enabled lights and clip planes (indices 0 to 31) are kept,
// GetCaps reports `caps`, and the device holds one reference to its render
// target, as DirectX does.
//
// Implemented: AddRef, Release, GetCaps, EnumTextureFormats, BeginScene,
// EndScene, SetRenderTarget, GetRenderTarget, Clear, SetTransform,
// GetTransform, MultiplyTransform, SetRenderState, GetRenderState,
// DrawPrimitiveVB, DrawIndexedPrimitiveVB, GetTextureStageState,
// SetTextureStageState, LightEnable, GetLightEnable, SetClipPlane,
// GetClipPlane. Drawing and Clear are logged and draw nothing. Every other
// slot traps.
#pragma once

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "testing/object.h"

namespace vx::testing {

class SurfaceDouble;

class DeviceDouble
    : public DoubleObject<DeviceDouble, dx::IDirect3DDevice7, dx::IDirect3DDevice7Vtbl, Interface::kDirect3DDevice7> {
public:
    // Takes a reference to `renderTarget`.
    DeviceDouble(Dx7Double& world, SurfaceDouble& renderTarget);

    // The methods every device starts with.
    static const Vtbl& OwnTable();

    // What GetCaps reports; by default what Wine's TnL HAL device reports here.
    dx::D3DDEVICEDESC7 caps;
    // What EnumTextureFormats lists, in order.
    std::vector<dx::DDPIXELFORMAT> textureFormats;

    std::map<dx::DWORD, dx::DWORD> renderStates;
    std::map<std::pair<dx::DWORD, dx::DWORD>, dx::DWORD> stageStates;  // (stage, type) -> value
    std::map<dx::DWORD, dx::D3DMATRIX> transforms;
    std::map<dx::DWORD, dx::BOOL> lightEnabled;
    std::map<dx::DWORD, std::array<float, 4>> clipPlanes;
    SurfaceDouble* renderTarget;  // holds one reference
    bool inScene = false;

    dx::DWORD RenderState(dx::DWORD type) const;
    dx::DWORD StageState(dx::DWORD stage, dx::DWORD type) const;
    dx::D3DMATRIX Transform(dx::DWORD type) const;

protected:
    void OnLastRelease() override;
};

// The device description Wine's DirectX 7 reports on these machines, word
// for word (a contract check holds it against the real device).
dx::D3DDEVICEDESC7 WineDeviceCaps();
// Wine's texture formats, in Wine's order.
std::vector<dx::DDPIXELFORMAT> WineTextureFormats();

dx::D3DMATRIX Identity();
// a × b, row vectors as in Direct3D.
dx::D3DMATRIX Multiply(const dx::D3DMATRIX& a, const dx::D3DMATRIX& b);

}  // namespace vx::testing
