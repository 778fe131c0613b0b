// Matrix and geometry helpers.
//
// InvertMatrix and checkedges touch no DirectX object and may run on any
// thread. CreateVertexBuffer draws on the stored device, on the host
// runtime's rendering thread, through the device's method table: its
// SetRenderState calls pass the interceptor, so a LockZBuffer lock keeps the
// depth test as it was.
#pragma once

#include "core/dx7.h"
#include "core/export.h"

// Inverts a Direct3D matrix in place as an affine transform (the fourth
// column is taken as 0, 0, 0, 1 whatever it holds, and written back so) and
// returns 0. The upper 3 x 3 block is inverted by cofactors over its
// determinant, the translation row from the stored elements of that inverse;
// a singular block gives infinite or NaN elements, no test is made.
//
// Products and sums are formed in double precision and each element is
// rounded to single precision as it is stored. The x87 unit is set to that
// for the call, with every exception masked, and the caller's x87
// environment (control word and exception flags) is given back as it was:
// the result is the same bit for bit whatever precision, rounding or
// exception masks the calling thread runs with.
VX_EXPORT int32_t InvertMatrix(dx::D3DMATRIX* matrix);

// 1 when the edge at `edge` (six floats: x, y, z of one end, then of the
// other) is the edge (x1, y1, z1)-(x2, y2, z2) in either direction, else 0.
// Coordinates compare exactly, with +0 equal to -0 and a NaN on either side
// equal to anything. The comparisons are made on the floats' bits, so they
// neither depend on nor disturb the x87 unit.
VX_EXPORT int32_t checkedges(const float* edge, float x1, float y1, float z1, float x2, float y2, float z2);

// Draws one test triangle on the stored device from a vertex buffer of its
// own (65535 write-only XYZ|DIFFUSE vertices, of which the first three are
// written): culling off and the depth test off (SetRenderState, so a
// LockZBuffer lock keeps the depth test), vertices transformed in place with
// ProcessVertices, then DrawPrimitiveVB as a triangle list. Neither state is
// restored. Returns DrawPrimitiveVB's HRESULT; when the buffer cannot be
// created or locked, that failure, with nothing drawn and nothing held. The
// argument is not used. DDERR_INVALIDOBJECT while detached.
VX_EXPORT int32_t CreateVertexBuffer(uint32_t unused);

namespace vx {

// The test triangle's vertex (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct TestVertex {
    float x, y, z;
    dx::DWORD diffuse;
};
static_assert(sizeof(TestVertex) == 16, "16 bytes a vertex");

}  // namespace vx
