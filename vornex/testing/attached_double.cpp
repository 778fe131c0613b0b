/*
 * Gives each test zeroed library state and a fresh DirectX 7 double, and turns whatever the double
 * still lists as leaked at teardown into test failures.
 */
#include "testing/attached_double.h"

#include <cstring>

#include "core/attach.h"

namespace vx::testing {

void ResetLibraryState() {
    // Has to come first, since the memset wipes the flag tested here.
    if (vx::state.attached) RemoveSystemProperties();
    // Its fields are plain words; the gate's wrappers only guard assignments.
    std::memset(static_cast<void*>(&vx::state), 0, sizeof vx::state);
}

void DoubleTest::SetUp() {
    ResetLibraryState();
    dx = std::make_unique<Dx7Double>(DoubleConfig());
}

void DoubleTest::TearDown() {
    ResetLibraryState();
    for (const std::string& leak : dx->Leaks()) ADD_FAILURE() << "not given back: " << leak;
}

int32_t DoubleTest::Attach() { return SetSystemProperties(direct3D(), device(), directDraw(), 1, 1); }

void AttachedDouble::SetUp() {
    DoubleTest::SetUp();
    ASSERT_EQ(Attach(), 0);
    ASSERT_EQ(vx::state.attached, 1u);
    // Drops what attaching logged, leaving the test its own calls.
    dx->log.Clear();
}

}  // namespace vx::testing
