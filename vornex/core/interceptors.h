// The seven interceptors: replacements for method-table slots of the host
// runtime's IDirect3DDevice7 and IDirectDraw7. Each has exactly the signature
// of the method it replaces and calls the object's own method through
// state.saved, never through the patched table.
//
// An interceptor reached while the library is detached only forwards: that
// happens when another program patched the slot after us, so detaching left
// our interceptor in that program's chain (see attach.cpp).
#pragma once

#include "core/library_state.h"

namespace vx {

// The interceptor that belongs in `slot`, as the value written into the table.
void* InterceptorFor(Slot slot);

}  // namespace vx
