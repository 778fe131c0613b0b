/*
 * Fills the method tables of the IDirect3D7 and vertex buffer doubles with free functions that
 * find their double through Of. Each function first calls Enter, which takes the call's name and
 * arguments and may answer in its place, then checks its arguments, then acts on the double's own
 * fields. Vertex buffers are made through the Dx7Double world and have zeroed memory sized by
 * VertexSize, which Lock hands out until Unlock clears the flag.
 */
#include "testing/direct3d.h"

#include "testing/dx7_double.h"
#include "testing/formats.h"

namespace vx::testing {
namespace {

using namespace dx;

constexpr HRESULT D3DERR_VERTEXBUFFERLOCKED = static_cast<HRESULT>(0x8876080Eu);
constexpr HRESULT D3DERR_VERTEXBUFFERUNLOCKFAILED = static_cast<HRESULT>(0x8876080Fu);

Direct3DDouble& D3(IDirect3D7* self) { return Direct3DDouble::Of(self); }
VertexBufferDouble& VB(IDirect3DVertexBuffer7* self) { return VertexBufferDouble::Of(self); }

HRESULT VX_STDCALL CreateVertexBuffer(IDirect3D7* self, D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out,
                                      DWORD flags) {
    Direct3DDouble& d = D3(self);
    // A nonzero result from Enter is returned before any argument is looked at; D3D_OK is 0, so it
    // falls through.
    if (HRESULT hr = d.Enter("CreateVertexBuffer", {Word(desc), Word(out), flags})) return hr;
    // A refused description leaves *out unwritten. The size check catches a caller that did not
    // set dwSize.
    if (desc == nullptr || out == nullptr || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC) || desc->dwNumVertices == 0)
        return DDERR_INVALIDPARAMS;
    *out = d.world().AddVertexBuffer(*desc)->iface();
    return D3D_OK;
}

HRESULT VX_STDCALL EnumZBufferFormats(IDirect3D7* self, const GUID* device, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                      void* context) {
    Direct3DDouble& d = D3(self);
    if (HRESULT hr = d.Enter("EnumZBufferFormats", {Word(device), Word(callback), Word(context)})) return hr;
    if (device == nullptr || callback == nullptr) return DDERR_INVALIDPARAMS;
    for (const DDPIXELFORMAT& format : d.zBufferFormats) {
        // The callback gets a copy because it receives a writable pointer; writing through it must
        // not change what the next enumeration lists.
        DDPIXELFORMAT copy = format;
        // Cancelling ends the list early but is no failure: the result is D3D_OK either way.
        if (callback(&copy, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT VX_STDCALL VbLock(IDirect3DVertexBuffer7* self, DWORD flags, void** data, DWORD* size) {
    VertexBufferDouble& vb = VB(self);
    if (HRESULT hr = vb.Enter("Lock", {flags, Word(data), Word(size)})) return hr;
    if (data == nullptr) return DDERR_INVALIDPARAMS;
    // A second Lock before Unlock is refused, whatever the flags, and writes neither output.
    if (vb.locked) return D3DERR_VERTEXBUFFERLOCKED;
    vb.locked = true;
    *data = vb.memory.data();
    // The size is optional; the data pointer is not.
    if (size != nullptr) *size = static_cast<DWORD>(vb.memory.size());
    return D3D_OK;
}

HRESULT VX_STDCALL VbUnlock(IDirect3DVertexBuffer7* self) {
    VertexBufferDouble& vb = VB(self);
    if (HRESULT hr = vb.Enter("Unlock", {})) return hr;
    if (!vb.locked) return D3DERR_VERTEXBUFFERUNLOCKFAILED;
    vb.locked = false;
    return D3D_OK;
}

HRESULT VX_STDCALL VbProcessVertices(IDirect3DVertexBuffer7* self, DWORD op, DWORD destIndex, DWORD count,
                                     IDirect3DVertexBuffer7* src, DWORD srcIndex, IDirect3DDevice7* device,
                                     DWORD flags) {
    // Checks both vertex ranges and reports success, writing to neither buffer.
    VertexBufferDouble& vb = VB(self);
    if (HRESULT hr = vb.Enter("ProcessVertices", {op, destIndex, count, Word(src), srcIndex, Word(device), flags}))
        return hr;
    if (src == nullptr || device == nullptr) return DDERR_INVALIDPARAMS;
    VertexBufferDouble& from = VB(src);
    if (destIndex + count > vb.desc.dwNumVertices || srcIndex + count > from.desc.dwNumVertices)
        return DDERR_INVALIDPARAMS;
    return D3D_OK;
}

HRESULT VX_STDCALL VbGetVertexBufferDesc(IDirect3DVertexBuffer7* self, D3DVERTEXBUFFERDESC* desc) {
    VertexBufferDouble& vb = VB(self);
    if (HRESULT hr = vb.Enter("GetVertexBufferDesc", {Word(desc)})) return hr;
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    *desc = vb.desc;
    return D3D_OK;
}

}  // namespace

const Direct3DDouble::Vtbl& Direct3DDouble::OwnTable() {
    // Built once, on first use, and shared by every double of the class. Starting from TrapTable
    // means that a slot not assigned below keeps its trap.
    static const Vtbl table = [] {
        Vtbl t = TrapTable<Interface::kDirect3D7, Vtbl>();
        t.AddRef = &AddRefMethod<Direct3DDouble, IDirect3D7>;
        t.Release = &ReleaseMethod<Direct3DDouble, IDirect3D7>;
        t.CreateVertexBuffer = &CreateVertexBuffer;
        t.EnumZBufferFormats = &EnumZBufferFormats;
        return t;
    }();
    return table;
}

// The order of these four is the order EnumZBufferFormats lists them in, which a contract check
// compares.
Direct3DDouble::Direct3DDouble(Dx7Double& world)
    : DoubleObject(world), zBufferFormats{format::D16(), format::D32(), format::D24S8(), format::D24()} {}

const VertexBufferDouble::Vtbl& VertexBufferDouble::OwnTable() {
    static const Vtbl table = [] {
        Vtbl t = TrapTable<Interface::kDirect3DVertexBuffer7, Vtbl>();
        t.AddRef = &AddRefMethod<VertexBufferDouble, IDirect3DVertexBuffer7>;
        t.Release = &ReleaseMethod<VertexBufferDouble, IDirect3DVertexBuffer7>;
        t.Lock = &VbLock;
        t.Unlock = &VbUnlock;
        t.ProcessVertices = &VbProcessVertices;
        t.GetVertexBufferDesc = &VbGetVertexBufferDesc;
        return t;
    }();
    return table;
}

// Memory is sized from the stored description: 65535 vertices of position and diffuse colour take
// 65535 × 16 = 1048560 zeroed bytes.
VertexBufferDouble::VertexBufferDouble(Dx7Double& world, const D3DVERTEXBUFFERDESC& d) : DoubleObject(world), desc(d) {
    memory.assign(static_cast<size_t>(VertexSize(desc.dwFVF)) * desc.dwNumVertices, 0);
}

DWORD VertexSize(DWORD fvf) {
    constexpr DWORD kPositionMask = 0x00E;
    constexpr DWORD kNormal = 0x010, kDiffuse = 0x040, kSpecular = 0x080;
    DWORD size = 0;
    switch (fvf & kPositionMask) {
        case 0: size = 0; break;
        case D3DFVF_XYZ: size = 12; break;
        case D3DFVF_XYZRHW: size = 16; break;
        // Blend weights add 4 bytes each to the 12 of the position: 0x006 has one weight and gives
        // 16, 0x00E has five and gives 32.
        default: size = 12 + 4 * (((fvf & kPositionMask) - 0x006) / 2 + 1); break;  // XYZB1..XYZB5
    }
    if (fvf & kNormal) size += 12;
    if (fvf & kDiffuse) size += 4;
    if (fvf & kSpecular) size += 4;
    // Bits 8 to 11 count the texture coordinate sets, taken as two floats each. Position, normal
    // and one set make 12 + 12 + 8 = 32 bytes.
    size += 8 * ((fvf >> 8) & 0xF);
    return size;
}

}  // namespace vx::testing
