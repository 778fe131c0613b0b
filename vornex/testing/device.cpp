/*
 * Implements the Direct3D device of the double: functions with the interface's signatures that
 * find the DeviceDouble behind the pointer, report the call to Enter, check the arguments and then
 * store or return plain state. Nothing is drawn; transforms, states, lights and clip planes live
 * in maps that the getters read back, with a default for most entries never set. A result other
 * than 0 from Enter is returned at once, before the arguments are checked or state changes.
 * OwnTable puts these functions into the method table. The device also holds one reference on its
 * current render target, taken at construction, moved by SetRenderTarget and dropped at the last
 * release.
 */
#include "testing/device.h"

#include "testing/dx7_double.h"
#include "testing/empty_handout.h"
#include "testing/formats.h"

namespace vx::testing {
namespace {

using namespace dx;

// The top bit is set, so as a signed HRESULT the value is negative and a test for `< 0` sees a
// failure.
constexpr HRESULT DDERR_INVALIDCAPS = static_cast<HRESULT>(0x88760064u);

// Like Wine's, the device keeps the interface's 32 clip planes, whatever
// number its caps report.
constexpr DWORD kClipPlaneSlots = 32;

DeviceDouble& D(IDirect3DDevice7* self) { return DeviceDouble::Of(self); }

// The null check comes after Enter, here and in the methods below, so a call with a bad pointer is
// still reported with its arguments. The caps are copied from the device at each call, so a change
// to them shows in the next one.
HRESULT VX_STDCALL GetCaps(IDirect3DDevice7* self, D3DDEVICEDESC7* desc) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetCaps", {Word(desc)})) return hr;
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    *desc = d.caps;
    return D3D_OK;
}

// Calls back in the list's order; a callback that cancels ends the loop, and the method still
// returns D3D_OK. The loop runs over the device's own vector, so the callback must not add or
// remove formats.
HRESULT VX_STDCALL EnumTextureFormats(IDirect3DDevice7* self, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("EnumTextureFormats", {Word(callback), Word(context)})) return hr;
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    for (const DDPIXELFORMAT& format : d.textureFormats) {
        DDPIXELFORMAT copy = format;  // the callback may write into what it is given
        if (callback(&copy, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

// The scene is a flag, not a count: a second BeginScene succeeds as well, and one EndScene then
// clears it.
HRESULT VX_STDCALL BeginScene(IDirect3DDevice7* self) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("BeginScene", {})) return hr;
    d.inScene = true;
    return D3D_OK;
}

// Succeeds without an open scene too; a test that cares about pairing has to look at `inScene` or
// at the calls.
HRESULT VX_STDCALL EndScene(IDirect3DDevice7* self) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("EndScene", {})) return hr;
    d.inScene = false;
    return D3D_OK;
}

HRESULT VX_STDCALL SetRenderTarget(IDirect3DDevice7* self, IDirectDrawSurface7* target, DWORD flags) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("SetRenderTarget", {Word(target), flags})) return hr;
    if (target == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceDouble& s = SurfaceDouble::Of(target);
    // Refusals come before any reference moves, so a rejected surface leaves the old target in
    // place and both counts as they were.
    if (!(s.desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    // The new target gains its reference before the old one loses its own, because both may be the
    // same surface. Released first, a surface held only by the device would reach its last release
    // while still in use.
    s.AddRefImpl();
    d.renderTarget->ReleaseImpl();
    d.renderTarget = &s;
    return D3D_OK;
}

// The reference added here belongs to the caller, who has to release it. The device's own stays,
// and there is no null target to handle, since the constructor takes one by reference.
HRESULT VX_STDCALL GetRenderTarget(IDirect3DDevice7* self, IDirectDrawSurface7** target) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetRenderTarget", {Word(target)})) return hr;
    if (target == nullptr) return DDERR_INVALIDPARAMS;
    d.renderTarget->AddRefImpl();
    *target = d.renderTarget->iface();
    return D3D_OK;
}

// The arguments go to Enter and no further: no pixel, depth or stencil value of the target
// changes.
HRESULT VX_STDCALL Clear(IDirect3DDevice7* self, DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                         DWORD stencil) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("Clear", {count, Word(rects), flags, color, Word(z), stencil})) return hr;
    // Like Wine's, a count without rectangles clears the whole target.
    return D3D_OK;
}

// Stores a copy, so the caller may reuse its matrix. The type is not checked; whatever number is
// passed becomes a key.
HRESULT VX_STDCALL SetTransform(IDirect3DDevice7* self, DWORD type, D3DMATRIX* matrix) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("SetTransform", {type, Word(matrix)})) return hr;
    if (matrix == nullptr) return DDERR_INVALIDPARAMS;
    d.transforms[type] = *matrix;
    return D3D_OK;
}

// Goes through Transform, so a type never set reads as the identity and the query adds no entry.
HRESULT VX_STDCALL GetTransform(IDirect3DDevice7* self, DWORD type, D3DMATRIX* matrix) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetTransform", {type, Word(matrix)})) return hr;
    if (matrix == nullptr) return DDERR_INVALIDPARAMS;
    *matrix = d.Transform(type);
    return D3D_OK;
}

// The documented order: the given matrix times the current one.
HRESULT VX_STDCALL MultiplyTransform(IDirect3DDevice7* self, DWORD type, D3DMATRIX* matrix) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("MultiplyTransform", {type, Word(matrix)})) return hr;
    if (matrix == nullptr) return DDERR_INVALIDPARAMS;
    // For a type never set the current matrix is the identity, so the result equals the given
    // matrix. Transform has to run before operator[] adds a zeroed entry for the type, an order
    // that C++17 guarantees for assignments.
    d.transforms[type] = Multiply(*matrix, d.Transform(type));
    return D3D_OK;
}

// Accepts any state number and value; what was set is what GetRenderState returns.
HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7* self, DWORD type, DWORD value) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("SetRenderState", {type, value})) return hr;
    d.renderStates[type] = value;
    return D3D_OK;
}

HRESULT VX_STDCALL GetRenderState(IDirect3DDevice7* self, DWORD type, DWORD* value) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetRenderState", {type, Word(value)})) return hr;
    if (value == nullptr) return DDERR_INVALIDPARAMS;
    *value = d.RenderState(type);
    return D3D_OK;
}

// Succeeds for any non-null buffer. The primitive type and the vertex range are not checked, and
// the vertices are not read.
HRESULT VX_STDCALL DrawPrimitiveVB(IDirect3DDevice7* self, DWORD type, IDirect3DVertexBuffer7* vb, DWORD start,
                                   DWORD count, DWORD flags) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("DrawPrimitiveVB", {type, Word(vb), start, count, flags})) return hr;
    if (vb == nullptr) return DDERR_INVALIDPARAMS;
    return D3D_OK;
}

// Only the index pointer reaches Enter, not the indices behind it. They are neither read nor
// compared with the vertex range.
HRESULT VX_STDCALL DrawIndexedPrimitiveVB(IDirect3DDevice7* self, DWORD type, IDirect3DVertexBuffer7* vb, DWORD start,
                                          DWORD count, WORD* indices, DWORD indexCount, DWORD flags) {
    DeviceDouble& d = D(self);
    if (HRESULT hr =
            d.Enter("DrawIndexedPrimitiveVB", {type, Word(vb), start, count, Word(indices), indexCount, flags}))
        return hr;
    if (vb == nullptr || indices == nullptr) return DDERR_INVALIDPARAMS;
    return D3D_OK;
}

HRESULT VX_STDCALL GetTextureStageState(IDirect3DDevice7* self, DWORD stage, DWORD type, DWORD* value) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetTextureStageState", {stage, type, Word(value)})) return hr;
    if (value == nullptr) return DDERR_INVALIDPARAMS;
    *value = d.StageState(stage, type);
    return D3D_OK;
}

HRESULT VX_STDCALL SetTextureStageState(IDirect3DDevice7* self, DWORD stage, DWORD type, DWORD value) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("SetTextureStageState", {stage, type, value})) return hr;
    // The key is the pair, so the same state on two stages makes two separate entries.
    d.stageStates[{stage, type}] = value;
    return D3D_OK;
}

HRESULT VX_STDCALL LightEnable(IDirect3DDevice7* self, DWORD index, BOOL enable) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("LightEnable", {index, Word(enable)})) return hr;
    // Creates the entry if there is none, also when the light is switched off; from then on
    // GetLightEnable succeeds for this index.
    d.lightEnabled[index] = enable;
    return D3D_OK;
}

HRESULT VX_STDCALL GetLightEnable(IDirect3DDevice7* self, DWORD index, BOOL* enable) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetLightEnable", {index, Word(enable)})) return hr;
    if (enable == nullptr) return DDERR_INVALIDPARAMS;
    // Looks up with find because operator[] would add the light, and a second query would then
    // succeed for one never set up.
    auto it = d.lightEnabled.find(index);
    if (it == d.lightEnabled.end()) return DDERR_INVALIDPARAMS;  // a light never set up
    *enable = it->second;
    return D3D_OK;
}

// Reads four floats from `plane`. Indices 0 to 31 are accepted, although the caps below report 8
// planes; 32 is the first one refused.
HRESULT VX_STDCALL SetClipPlane(IDirect3DDevice7* self, DWORD index, D3DVALUE* plane) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("SetClipPlane", {index, Word(plane)})) return hr;
    if (plane == nullptr || index >= kClipPlaneSlots) return DDERR_INVALIDPARAMS;
    d.clipPlanes[index] = {plane[0], plane[1], plane[2], plane[3]};
    return D3D_OK;
}

HRESULT VX_STDCALL GetClipPlane(IDirect3DDevice7* self, DWORD index, D3DVALUE* plane) {
    DeviceDouble& d = D(self);
    if (HRESULT hr = d.Enter("GetClipPlane", {index, Word(plane)})) return hr;
    if (plane == nullptr || index >= kClipPlaneSlots) return DDERR_INVALIDPARAMS;
    auto it = d.clipPlanes.find(index);
    // A plane never set reads as four zeros with success, unlike a light never set up, which is an
    // error.
    std::array<float, 4> value = it == d.clipPlanes.end() ? std::array<float, 4>{} : it->second;
    for (int i = 0; i < 4; ++i) plane[i] = value[i];
    return D3D_OK;
}

}  // namespace

// Built once, at the first call, and shared by all devices. A method added to this file takes
// effect only when it is also assigned here; slots without an assignment keep what TrapTable put
// there.
const DeviceDouble::Vtbl& DeviceDouble::OwnTable() {
    static const Vtbl table = [] {
        // Has to come first, as it fills the whole table and the assignments then replace single
        // slots.
        Vtbl t = TrapTable<Interface::kDirect3DDevice7, Vtbl>();
        t.AddRef = &AddRefMethod<DeviceDouble, IDirect3DDevice7>;
        t.Release = &ReleaseMethod<DeviceDouble, IDirect3DDevice7>;
        t.GetCaps = &GetCaps;
        t.EnumTextureFormats = &EnumTextureFormats;
        t.BeginScene = &BeginScene;
        t.EndScene = &EndScene;
        t.SetRenderTarget = &SetRenderTarget;
        t.GetRenderTarget = &GetRenderTarget;
        t.Clear = &Clear;
        t.SetTransform = &SetTransform;
        t.GetTransform = &GetTransform;
        t.MultiplyTransform = &MultiplyTransform;
        t.SetRenderState = &SetRenderState;
        t.GetRenderState = &GetRenderState;
        t.DrawPrimitiveVB = &DrawPrimitiveVB;
        t.DrawIndexedPrimitiveVB = &DrawIndexedPrimitiveVB;
        t.GetTextureStageState = &GetTextureStageState;
        t.SetTextureStageState = &SetTextureStageState;
        t.LightEnable = &LightEnable;
        t.GetLightEnable = &GetLightEnable;
        t.SetClipPlane = &SetClipPlane;
        t.GetClipPlane = &GetClipPlane;
        return t;
    }();
    return table;
}

// Takes the device's own reference on the target, in addition to whatever the caller holds.
DeviceDouble::DeviceDouble(Dx7Double& world, SurfaceDouble& target)
    : DoubleObject(world), caps(WineDeviceCaps()), textureFormats(WineTextureFormats()), renderTarget(&target) {
    target.AddRefImpl();
}

// Gives back the reference on the target that is current now, which may not be the one from the
// constructor; SetRenderTarget has released that one when it was replaced.
void DeviceDouble::OnLastRelease() { renderTarget->ReleaseImpl(); }

// A state never set reads 0, even where Direct3D starts with another value, as it does for the
// cull mode. A test that depends on such a default has to set it first.
DWORD DeviceDouble::RenderState(DWORD type) const {
    auto it = renderStates.find(type);
    return it == renderStates.end() ? 0 : it->second;
}

// Looks up without inserting, so a read leaves the map as it was; 0 stands for a state never set.
DWORD DeviceDouble::StageState(DWORD stage, DWORD type) const {
    auto it = stageStates.find({stage, type});
    return it == stageStates.end() ? 0 : it->second;
}

D3DMATRIX DeviceDouble::Transform(DWORD type) const {
    auto it = transforms.find(type);
    return it == transforms.end() ? Identity() : it->second;
}

// Zeroes all sixteen elements first, then sets the diagonal.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Computes a × b in that order, reading each matrix as sixteen floats in a row, row after row.
// Element _12 (i = 0, j = 1) is x[0]·y[1] + x[1]·y[5] + x[2]·y[9] + x[3]·y[13]. With Direct3D's
// row vectors the result applies a first, then b. The sum goes to a separate matrix, so a and b
// may be the same object.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    const float* x = &a._11;
    const float* y = &b._11;
    D3DMATRIX out{};
    float* r = &out._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += x[i * 4 + k] * y[k * 4 + j];
            r[i * 4 + j] = sum;
        }
    return out;
}

// Fields not assigned below stay 0 from the initialiser. Each device copies the result into its
// own `caps`, so changing one device's caps does not affect another.
D3DDEVICEDESC7 WineDeviceCaps() {
    D3DDEVICEDESC7 c{};
    c.dwDevCaps = 0x0009AFF1;
    // Lines and triangles get identical caps; a change in this loop applies to both.
    for (D3DPRIMCAPS* p : {&c.dpcLineCaps, &c.dpcTriCaps}) {
        p->dwSize = sizeof(D3DPRIMCAPS);
        p->dwMiscCaps = 0x00000072;
        p->dwRasterCaps = 0x003363B9;
        p->dwZCmpCaps = 0xFF;
        p->dwSrcBlendCaps = 0x1FFF;
        p->dwDestBlendCaps = 0x07FF;
        p->dwAlphaCmpCaps = 0xFF;
        p->dwShadeCaps = 0x000C528A;
        p->dwTextureCaps = 0x00000D9F;
        p->dwTextureFilterCaps = 0x0703073F;
        p->dwTextureBlendCaps = 0xFF;
        p->dwTextureAddressCaps = 0x1F;
        p->dwStippleWidth = 32;
        p->dwStippleHeight = 32;
    }
    c.dwDeviceRenderBitDepth = 0x00000700;
    c.dwDeviceZBufferBitDepth = 0x00000600;
    c.dwMinTextureWidth = c.dwMinTextureHeight = 1;
    // With the aspect ratio limit equally 16384, a texture of 16384 × 1 is still within these
    // limits.
    c.dwMaxTextureWidth = c.dwMaxTextureHeight = 16384;
    c.dwMaxTextureRepeat = 32768;
    c.dwMaxTextureAspectRatio = 16384;
    c.dwMaxAnisotropy = 16;
    c.dvGuardBandLeft = c.dvGuardBandTop = -32768.0f;
    c.dvGuardBandRight = c.dvGuardBandBottom = 32768.0f;
    c.dwStencilCaps = 0xFF;
    c.dwFVFCaps = 0x00100008;
    c.dwTextureOpCaps = 0x00FEF7FF;
    c.wMaxTextureBlendStages = 8;
    c.wMaxSimultaneousTextures = 8;
    c.dwMaxActiveLights = 8;
    c.dvMaxVertexW = 1e10f;
    c.deviceGUID = IID_IDirect3DTnLHalDevice;
    c.wMaxUserClipPlanes = 8;
    c.wMaxVertexBlendMatrices = 4;
    c.dwVertexProcessingCaps = 0x3F;
    return c;
}

// The order matters, as EnumTextureFormats reports the formats in it: a callback that stops at the
// first 16-bit RGB format gets X1R5G5B5, not R5G6B5.
std::vector<DDPIXELFORMAT> WineTextureFormats() {
    using namespace format;
    return {X1R5G5B5(),
            A1R5G5B5(),
            A4R4G4B4(),
            R5G6B5(),
            X8R8G8B8(),
            A8R8G8B8(),
            FourCC(MakeFourCC('D', 'X', 'T', '1')),
            FourCC(MakeFourCC('D', 'X', 'T', '2')),
            FourCC(MakeFourCC('D', 'X', 'T', '3')),
            FourCC(MakeFourCC('D', 'X', 'T', '4')),
            FourCC(MakeFourCC('D', 'X', 'T', '5')),
            V8U8(),
            L6V5U5(),
            X8L8V8U8()};
}

// Has GetRenderTarget's signature, so it can take that slot in a table: the caller gets a failure
// code and yet a surface with a reference added, which is lost unless it is released. It calls the
// function in OwnTable directly, because going through the device's table would lead back here
// once this is patched in.
HRESULT VX_STDCALL RenderTargetDespiteFailure(IDirect3DDevice7* device, IDirectDrawSurface7** out) {
    DeviceDouble::OwnTable().GetRenderTarget(device, out);
    return DDERR_GENERIC;
}

}  // namespace vx::testing
