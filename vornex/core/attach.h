// Attachment to the host runtime's DirectX 7 objects.
#pragma once

#include "core/export.h"
#include "core/library_state.h"

// Stores the runtime's objects, installs the seven interceptors, caches the
// device's capabilities and keeps a reference to its render target.
// 0 on success and on refusal (already attached, or a zero argument); the
// failing HRESULT when GetCaps or GetRenderTarget fails, and
// DDERR_INVALIDOBJECT when GetRenderTarget reports success without handing
// out a surface. E_FAIL when a method-table page cannot be made writable or
// too many tables already carry interceptors left in other programs' hook
// chains (see attach.cpp). A failed attachment leaves the library as the
// call found it: no slot patched, no object or reference kept, the cached
// device description unchanged, every export answering as detached.
VX_EXPORT int32_t SetSystemProperties(dx::IDirect3D7* direct3D, dx::IDirect3DDevice7* device,
                                      dx::IDirectDraw7* directDraw, uint32_t hostValue4, uint32_t hostValue5);

// Gives the seven slots back, releases the saved render target and detaches.
// 1 when it detached, 0 when the library was not attached.
VX_EXPORT int32_t RemoveSystemProperties();

// The library's last-error value; no operation changes it, so always 0.
VX_EXPORT int32_t MyLastError();

namespace vx {

// For an unload of the library by FreeLibrary, when the slots are about to
// lead into unmapped code: every slot that holds an interceptor gets back the
// method it held before, as at detachment, and so does a stranded slot whose
// chain has been unhooked back to our interceptor. A slot another program
// hooked after us stays in that program's chain; stranding it pins the
// library (see LibraryState::pinned), so its chain stays a valid call. Nothing
// else is undone: the saved render target keeps its reference (see
// dll_main.cpp).
void GiveBackSlotsAtUnload();

}  // namespace vx
