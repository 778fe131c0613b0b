// The binary layout of a set of DirectX 7 declarations as named values, so
// that ours and the platform's can be compared across two translation units:
// the platform headers define as macros names that ours declare.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vx::testing {

struct LayoutEntry {
    std::string name;  // "DDSURFACEDESC2::lpSurface offset", "IDirect3DDevice7::GetCaps slot", ...
    uint32_t value;
};
using Layout = std::vector<LayoutEntry>;

inline void AddGuid(Layout& layout, const char* name, const void* guid) {
    uint32_t words[4];
    std::memcpy(words, guid, sizeof words);
    for (int i = 0; i < 4; ++i) layout.push_back({std::string(name) + " word " + std::to_string(i), words[i]});
}

// Each side expands dx7_layout_list.h with VX_SIZE, VX_FIELD, ... defined as
// these, `NS` naming its namespace and `VTBL(iface)` its method-table type.
// The names are turned into text by the outer macro, before the platform's
// macros (DDSD_CAPS, E_FAIL, ...) are expanded.
#define VX_LAYOUT_SIZE(NS, s, name) layout.push_back({name " size", uint32_t(sizeof(NS s))});
#define VX_LAYOUT_FIELD(NS, s, f, name)                                          \
    layout.push_back({name " offset", uint32_t(offsetof(NS s, f))});             \
    layout.push_back({name " size", uint32_t(sizeof(static_cast<NS s*>(nullptr)->f))});
#define VX_LAYOUT_TABLE(VTBL, i, name) layout.push_back({name " methods", uint32_t(sizeof(VTBL(i)) / sizeof(void*))});
#define VX_LAYOUT_SLOT(VTBL, i, m, name) \
    layout.push_back({name " slot", uint32_t(offsetof(VTBL(i), m) / sizeof(void*))});
#define VX_LAYOUT_CONST(NS, c, name) layout.push_back({name, uint32_t(NS c)});
#define VX_LAYOUT_GUID(NS, g, name) AddGuid(layout, name, &NS g);

// Ours (dx7.h) and the platform's (the mingw-w64 headers).
Layout OurLayout();
Layout PlatformLayout();

}  // namespace vx::testing
