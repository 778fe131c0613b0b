// The DLL's entry point.
//
// A host that frees vornex.dll while it is still attached (without
// RemoveSystemProperties) would leave the device's and DirectDraw's method
// tables pointing into the unmapped image, and crash at its next call. So an
// unload by FreeLibrary gives the slots back first. A slot that another
// program hooked after us cannot be given back: its hook calls on into our
// interceptor. Stranding it pins the library, here during the unload as at
// any detachment (see LibraryState::pinned), so the image stays mapped and
// that chain keeps working (Wine's loader keeps a module pinned this late;
// Windows documents the pin without saying what it does to an unload already
// under way); a library pinned earlier never gets here. At
// process exit (`reserved` not null) nothing is done: nothing calls the
// device again, and other DLLs may already be gone.
//
// The saved render target's reference is not released here. This runs under
// the loader lock, and Release is a call into DirectDraw: when it drops the
// last reference it destroys the surface, which in Wine takes the lock that
// every DirectDraw and Direct3D call holds, waits for its rendering thread
// and may release the DirectDraw object itself; a thread holding that lock
// and waiting for the loader lock would deadlock with us. Whether the
// reference is the last depends on what the host has released before. The
// reference left behind is not one surface's worth: a DirectDraw 7 surface
// holds a reference on its DirectDraw object, so the render target, the depth
// buffer attached to it and the whole DirectDraw object stay alive until the
// process ends. That is the price of a host that never detached.
//
// Declared with plain types: <windows.h> does not mix with core/dx7.h.
#include "core/attach.h"

namespace {
constexpr unsigned long kProcessDetach = 0;  // DLL_PROCESS_DETACH
}

extern "C" int __stdcall DllMain(void* /*instance*/, unsigned long reason, void* reserved) {
    if (reason == kProcessDetach && reserved == nullptr) vx::GiveBackSlotsAtUnload();
    return 1;
}
