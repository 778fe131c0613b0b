// GoogleTest fixtures on the DirectX 7 double.
//
// DoubleTest gives each test a fresh Dx7Double and a zeroed vx::state, and at
// the end detaches (if the test left the library attached), zeroes vx::state
// again and fails the test for every reference, lock or DC not given back.
// AttachedDouble also attaches the library to the double's objects with
// SetSystemProperties and clears the call log, so a test's log starts with
// its own calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/dx7_double.h"

namespace vx::testing {

// Detaches if attached, then sets every field of vx::state to zero, as at load.
void ResetLibraryState();

class DoubleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The config of the double each test gets; override to change it.
    virtual Dx7Double::Config DoubleConfig() const { return {}; }

    // SetSystemProperties with the double's objects and host values 1, 1.
    int32_t Attach();

    dx::IDirect3DDevice7* device() { return dx->device->iface(); }
    dx::IDirectDraw7* directDraw() { return dx->directDraw->iface(); }
    dx::IDirect3D7* direct3D() { return dx->direct3D->iface(); }

    std::unique_ptr<Dx7Double> dx;
};

class AttachedDouble : public DoubleTest {
protected:
    void SetUp() override;
};

// A fixture whose double answers as a driver with the test's parameter as
// one setting (windows_driver.h): the tests of an export that reaches a call
// Windows drivers answer differently run under every answer with
//
//   using KeysOfX8 = UnderEvery<Blits, KeyedX8>;
//   TEST_P(KeysOfX8, ...) { ... GetParam() ... }
//   VX_UNDER_EVERY_ANSWER(KeysOfX8);
template <class Fixture, class Setting>
class UnderEvery : public Fixture, public ::testing::WithParamInterface<Setting> {
public:
    using Answer = Setting;

protected:
    Dx7Double::Config DoubleConfig() const override {
        Dx7Double::Config config = Fixture::DoubleConfig();
        SetIn(config.driver, this->GetParam());
        return config;
    }
};

// Test names end in the answer's name.
struct AnswerName {
    template <class Setting>
    std::string operator()(const ::testing::TestParamInfo<Setting>& info) const {
        return Name(info.param);
    }
};

#define VX_UNDER_EVERY_ANSWER(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(EveryAnswer, Suite, ::testing::ValuesIn(::vx::testing::AllOf<Suite::Answer>()), \
                             ::vx::testing::AnswerName())

}  // namespace vx::testing
