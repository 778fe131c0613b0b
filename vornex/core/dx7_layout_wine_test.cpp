// Our DirectX 7 declarations against the platform's: every structure size,
// member offset and size, method slot, table length, constant and device GUID
// that dx7.h declares must agree with the mingw-w64 headers, which follow the
// public DirectX 7 documentation. dx7.h is written apart from those headers;
// this is where a slip in either shows.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/dx7.h"
#include "testing/dx7_layout.h"

namespace vx::testing {

Layout OurLayout() {
#define VTBL(i) dx::i##Vtbl
#define VX_SIZE(s) VX_LAYOUT_SIZE(dx::, s, #s)
#define VX_FIELD(s, f) VX_LAYOUT_FIELD(dx::, s, f, #s "::" #f)
#define VX_TABLE(i) VX_LAYOUT_TABLE(VTBL, i, #i)
#define VX_SLOT(i, m) VX_LAYOUT_SLOT(VTBL, i, m, #i "::" #m)
#define VX_CONST(c) VX_LAYOUT_CONST(dx::, c, #c)
#define VX_GUID(g) VX_LAYOUT_GUID(dx::, g, #g)
    Layout layout;
#include "testing/dx7_layout_list.h"
    return layout;
}

namespace {

TEST(Dx7Layout, OursMatchesThePlatformsEntryForEntry) {
    const Layout ours = OurLayout();
    const Layout platform = PlatformLayout();
    ASSERT_EQ(ours.size(), platform.size());
    ASSERT_GT(ours.size(), 500u) << "the list was not expanded";
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(ours[i].name, platform[i].name);
        EXPECT_EQ(ours[i].value, platform[i].value) << ours[i].name;
    }
}

}  // namespace
}  // namespace vx::testing
