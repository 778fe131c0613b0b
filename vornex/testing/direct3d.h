// IDirect3D7 and IDirect3DVertexBuffer7 of the DirectX 7 double.
//
// IDirect3D7 implements AddRef, Release, CreateVertexBuffer and
// EnumZBufferFormats (Wine's four depth formats by default, whatever the
// device GUID). A vertex buffer implements AddRef, Release, Lock, Unlock,
// GetVertexBufferDesc and ProcessVertices (logged; it transforms nothing).
// Every other slot traps.
#pragma once

#include <vector>

#include "testing/object.h"

namespace vx::testing {

class Direct3DDouble : public DoubleObject<Direct3DDouble, dx::IDirect3D7, dx::IDirect3D7Vtbl, Interface::kDirect3D7> {
public:
    explicit Direct3DDouble(Dx7Double& world);

    static const Vtbl& OwnTable();

    // What EnumZBufferFormats lists, in order.
    std::vector<dx::DDPIXELFORMAT> zBufferFormats;
};

class VertexBufferDouble : public DoubleObject<VertexBufferDouble, dx::IDirect3DVertexBuffer7,
                                               dx::IDirect3DVertexBuffer7Vtbl, Interface::kDirect3DVertexBuffer7> {
public:
    VertexBufferDouble(Dx7Double& world, const dx::D3DVERTEXBUFFERDESC& desc);

    static const Vtbl& OwnTable();

    dx::D3DVERTEXBUFFERDESC desc;
    std::vector<uint8_t> memory;  // dwNumVertices × the FVF's vertex size
    bool locked = false;
};

// Bytes per vertex of a flexible vertex format (positions, normal, colours,
// 2D texture coordinates).
dx::DWORD VertexSize(dx::DWORD fvf);

}  // namespace vx::testing
