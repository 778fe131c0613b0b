// The mip walk on the double's chains: where it ends, how many steps it took,
// and that every level reference it obtains is given back.
#include "core/mip.h"

#include <gtest/gtest.h>

#include "testing/dx7_double.h"

namespace {

using namespace dx;
using vx::testing::Dx7Double;
using vx::testing::SurfaceDouble;

class MipWalk : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& leak : dx.Leaks()) ADD_FAILURE() << leak;
    }
    Dx7Double dx;
};

TEST_F(MipWalk, StepsToEachLevelAndStopsAtTheLastOne) {
    SurfaceDouble* top = dx.NewTexture(32, 32, vx::testing::format::X8R8G8B8(), 4);
    const std::vector<SurfaceDouble*> levels = Dx7Double::Levels(*top);
    ASSERT_EQ(levels.size(), 4u);
    struct Case {
        int32_t level;
        size_t index;    // the level reached
        int32_t steps;   // GetAttachedSurface calls that succeeded
        size_t calls;    // GetAttachedSurface calls made
    };
    const Case cases[] = {
        {-5, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {3, 3, 3, 3}, {4, 3, 3, 4}, {100, 3, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        dx.log.Clear();
        int32_t reached = -1;
        EXPECT_EQ(vx::WalkToLevel(top->iface(), c.level, DDSCAPS_MIPMAP, &reached), levels[c.index]->iface());
        EXPECT_EQ(reached, c.steps);
        EXPECT_EQ(dx.log.ArgsOf("GetAttachedSurface").size(), c.calls);
        for (SurfaceDouble* level : levels) EXPECT_EQ(level->refs(), level->expectedRefs());
    }
}

TEST_F(MipWalk, ATextureWithoutLevelsIsItsOnlyLevel) {
    SurfaceDouble* top = dx.NewTexture(8, 8, vx::testing::format::R5G6B5());
    EXPECT_EQ(vx::WalkToLevel(top->iface(), 2, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX), top->iface());
}

}  // namespace
