// The platform's side of dx7_layout_wine_test: the mingw-w64 DirectX 7
// headers, with their C method tables (CINTERFACE) so slots can be counted.
#define CINTERFACE
#define INITGUID
#include <windows.h>
#include <ddraw.h>
#include <d3d.h>

#include <cstddef>

#include "dx7_layout.h"

namespace vx::testing {

Layout PlatformLayout() {
#define VTBL(i) i##Vtbl
#define VX_SIZE(s) VX_LAYOUT_SIZE(, s, #s)
#define VX_FIELD(s, f) VX_LAYOUT_FIELD(, s, f, #s "::" #f)
#define VX_TABLE(i) VX_LAYOUT_TABLE(VTBL, i, #i)
#define VX_SLOT(i, m) VX_LAYOUT_SLOT(VTBL, i, m, #i "::" #m)
#define VX_CONST(c) VX_LAYOUT_CONST(, c, #c)
#define VX_GUID(g) VX_LAYOUT_GUID(, g, #g)
    Layout layout;
#include "dx7_layout_list.h"
    return layout;
}

}  // namespace vx::testing
