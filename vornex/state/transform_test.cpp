// The transform, light, clip-plane and clear commands on the DirectX 7
// double: what each passes to the device, whose result it returns, the
// transform and lighting locks, and the two index bases of the clip planes.
#include "state/transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/device_control.h"
#include "testing/attached_double.h"

namespace {

using namespace dx;
using vx::testing::AttachedDouble;
using vx::testing::DoubleTest;
using vx::testing::Word;
using Args = std::vector<uint32_t>;

using DeviceCommands = AttachedDouble;

// The offsets sit in the fourth row, as Direct3D's row vectors need. With the rest left as
// identity, multiplying two such matrices simply adds their offsets.
D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = vx::testing::Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// A bitwise comparison: the commands pass matrices through, so even the sign of a zero must
// survive.
bool Same(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(DeviceCommands, TransformsPassTheStateAndTheCallersMatrix) {
    D3DMATRIX world = Translation(1, 2, 3);
    EXPECT_EQ(SetTransform(D3DTRANSFORMSTATE_WORLD, &world), 0);
    // The log holds one argument list per call, so this equality proves both that there was
    // exactly one call and that the device got the caller's own pointer, not that of a copy.
    EXPECT_EQ(dx->log.ArgsOf("SetTransform"), (std::vector<Args>{{D3DTRANSFORMSTATE_WORLD, Word(&world)}}));
    EXPECT_TRUE(Same(dx->device->Transform(D3DTRANSFORMSTATE_WORLD), world));

    D3DMATRIX read = {};
    EXPECT_EQ(GetTransform(D3DTRANSFORMSTATE_WORLD, &read), 0);
    EXPECT_EQ(dx->log.ArgsOf("GetTransform"), (std::vector<Args>{{D3DTRANSFORMSTATE_WORLD, Word(&read)}}));
    EXPECT_TRUE(Same(read, world));

    D3DMATRIX step = Translation(10, 0, 0);
    EXPECT_EQ(MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &step), 0);
    EXPECT_EQ(dx->log.ArgsOf("MultiplyTransform"), (std::vector<Args>{{D3DTRANSFORMSTATE_WORLD, Word(&step)}}));
    // The world transform set above moves x by 1 and the step adds 10, giving 11. The result
    // therefore depends on the earlier SetTransform.
    EXPECT_EQ(dx->device->Transform(D3DTRANSFORMSTATE_WORLD)._41, 11.0f);
}

TEST_F(DeviceCommands, MultiplyTransformIsSwallowedWhileLocked) {
    D3DMATRIX step = Translation(5, 0, 0);
    LockMultiplyTransform();
    // The failure is armed while the lock holds, so a call that slipped through would return
    // E_FAIL. It stays armed, and the same command returns it once unlocked.
    dx->device->FailAlways("MultiplyTransform", E_FAIL);
    EXPECT_EQ(MultiplyTransform(D3DTRANSFORMSTATE_VIEW, &step), 0);
    EXPECT_EQ(dx->log.Count("MultiplyTransform"), 0);

    UnLockMultiplyTransform();
    EXPECT_EQ(MultiplyTransform(D3DTRANSFORMSTATE_VIEW, &step), E_FAIL) << "unlocked, the device's result";
    // The log counts calls that the device refuses as well, so one entry is expected despite the
    // failure.
    EXPECT_EQ(dx->log.Count("MultiplyTransform"), 1);
}

// Each command returns the HRESULT of the one device call it ends in.
TEST_F(DeviceCommands, CommandsReturnTheDevicesRefusal) {
    D3DMATRIX m = vx::testing::Identity();
    D3DRECT rect = {0, 0, 4, 4};
    // Each row names the device method whose result the command must return. For the lights that
    // is LightEnable, not the SetRenderState before it.
    const struct {
        const char* method;
        std::function<int32_t()> run;
    } cases[] = {
        {"GetTransform", [&] { return GetTransform(D3DTRANSFORMSTATE_PROJECTION, &m); }},
        {"SetTransform", [&] { return SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m); }},
        {"MultiplyTransform", [&] { return MultiplyTransform(D3DTRANSFORMSTATE_PROJECTION, &m); }},
        {"Clear", [] { return DeviceClear(D3DCLEAR_TARGET, 0, 1.0f, 0); }},
        {"Clear", [&] { return DeviceClearRect(&rect, D3DCLEAR_TARGET, 0, 1.0f, 0); }},
        {"LightEnable", [] { return EnableLights(); }},
        {"LightEnable", [] { return DisableLights(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Fail refuses only the next call of the method, unlike FailAlways above, which is why the
        // second run of the same command succeeds. The code used also differs from the one for a
        // missing device, so the two failures cannot be confused.
        dx->device->Fail(c.method, DDERR_INVALIDPARAMS);
        EXPECT_EQ(c.run(), DDERR_INVALIDPARAMS);
        EXPECT_EQ(c.run(), D3D_OK) << "the next call goes through";
    }
}

TEST_F(DeviceCommands, ClearPassesNoRectangleOrTheCallersOne) {
    EXPECT_EQ(DeviceClear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 0.75f, 9), 0);
    D3DRECT rect = {-4, 8, 100, 200};
    EXPECT_EQ(DeviceClearRect(&rect, D3DCLEAR_STENCIL, 0x80, 0.25f, 3), 0);
    // The two forms differ in the first two arguments: a count of 0 with a null pointer, or 1 with
    // the caller's rectangle. The depth value is logged as its bit pattern, hence Word. The
    // rectangle's negative corner goes through as given, since the command does no clipping.
    EXPECT_EQ(dx->log.ArgsOf("Clear"),
              (std::vector<Args>{{0, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, Word(0.75f), 9},
                                 {1, Word(&rect), D3DCLEAR_STENCIL, 0x80, Word(0.25f), 3}}));
}

TEST_F(DeviceCommands, LightsSwitchLightingThenLightZeroOnly) {
    EXPECT_EQ(EnableLights(), 0);
    EXPECT_EQ(DisableLights(), 0);
    // The order matters as well as the set of calls: each command changes the lighting state first
    // and then switches the light, whose result it returns.
    EXPECT_EQ(dx->log.Methods(device()),
              (std::vector<std::string>{"SetRenderState", "LightEnable", "SetRenderState", "LightEnable"}));
    EXPECT_EQ(dx->log.ArgsOf("SetRenderState"),
              (std::vector<Args>{{D3DRENDERSTATE_LIGHTING, 1}, {D3DRENDERSTATE_LIGHTING, 0}}));
    EXPECT_EQ(dx->log.ArgsOf("LightEnable"), (std::vector<Args>{{0, 1}, {0, 0}}));
}

TEST_F(DeviceCommands, LockedLightingStaysWhileLightZeroIsSwitched) {
    // The state is written straight into the double, so it leaves no SetRenderState in the log and
    // the count of 0 below refers to the command alone.
    dx->device->renderStates[D3DRENDERSTATE_LIGHTING] = 0;
    LockLights();
    EXPECT_EQ(EnableLights(), 0);
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_LIGHTING), 0u);
    EXPECT_EQ(dx->log.Count("SetRenderState"), 0) << "swallowed by the lock";
    EXPECT_EQ(dx->device->lightEnabled.at(0), 1);

    // A refused lighting change does not change the result either.
    UnlockLights();
    // The lock has to be released first. While it held, SetRenderState would not reach the device
    // and the armed failure would never be met.
    dx->device->Fail("SetRenderState", E_FAIL);
    EXPECT_EQ(DisableLights(), 0);
    EXPECT_EQ(dx->device->lightEnabled.at(0), 0);
}

using Plane = std::array<float, 4>;

TEST_F(DeviceCommands, SetClipPlaneCountsFromOneGetClipPlaneFromZero) {
    // Each row pairs the number given to SetClipPlane with the device's own, one lower.
    // GetClipPlane is then called with the device's number: for the second row, set 2, stored as
    // 1, read with 1.
    const struct {
        uint32_t setIndex;
        uint32_t deviceIndex;
        Plane plane;
    } cases[] = {
        {1, 0, {1.0f, -2.0f, 0.5f, 8.0f}},
        {2, 1, {0.0f, 1.0f, 0.0f, -3.0f}},
        {6, 5, {-1.0f, 0.0f, 0.25f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setIndex);
        // The log is emptied for each row so that entry 0 below is this row's call, not the first
        // row's.
        dx->log.Clear();
        // The rows are const and the command takes a non-const float pointer, so it is given a
        // copy.
        Plane callers = c.plane;
        EXPECT_EQ(SetClipPlane(c.setIndex, callers.data()), 1);
        // This has to be an ASSERT: the next line indexes the list, which must not be empty.
        ASSERT_EQ(dx->log.ArgsOf("SetClipPlane").size(), 1u);
        EXPECT_EQ(dx->log.ArgsOf("SetClipPlane")[0][0], c.deviceIndex);
        EXPECT_EQ(dx->device->clipPlanes.at(c.deviceIndex), c.plane);

        Plane read = {9, 9, 9, 9};
        EXPECT_EQ(GetClipPlane(c.deviceIndex, read.data()), 1);
        EXPECT_EQ(dx->log.ArgsOf("GetClipPlane")[0][0], c.deviceIndex);
        EXPECT_EQ(read, c.plane);
    }
}

TEST_F(DeviceCommands, ClipPlaneCommandsGiveZeroWhenTheDeviceRefuses) {
    Plane set = {1, 2, 3, 4};
    Plane mine = {5, 6, 7, 8};
    ASSERT_EQ(SetClipPlane(1, set.data()), 1);

    // A device that writes part of the plane before it refuses the read.
    dx->device->OnCall("GetClipPlane", [](const vx::testing::Call& call) {
        // The call's second argument is the address of the plane, logged as a 32-bit word. The
        // partial write lands in the command's local plane, which is dropped when the read fails.
        reinterpret_cast<float*>(call.args[1])[0] = -99.0f;
    });
    dx->device->Fail("GetClipPlane", DDERR_INVALIDPARAMS);
    EXPECT_EQ(GetClipPlane(0, mine.data()), 0);
    EXPECT_EQ(mine, (Plane{5, 6, 7, 8})) << "the caller's plane is left as it was";
    dx->device->OnCall("GetClipPlane", [](const vx::testing::Call&) {});

    // The refused write offers different values from those stored earlier, so the device's plane 0
    // must still hold 1, 2, 3, 4.
    dx->device->Fail("SetClipPlane", DDERR_INVALIDPARAMS);
    EXPECT_EQ(SetClipPlane(1, mine.data()), 0);
    EXPECT_EQ(dx->device->clipPlanes.at(0), set);

    // Plane 0 of the game's count is the device's plane "-1": out of range.
    EXPECT_EQ(SetClipPlane(0, mine.data()), 0);
    // The index is unsigned, so 0 - 1 wraps to 0xFFFFFFFF. The command does not check for this
    // itself: it passes the number on and turns the device's refusal into 0.
    EXPECT_EQ(dx->log.ArgsOf("SetClipPlane").back()[0], 0xFFFFFFFFu);
}

// Both commands hand the device a plane of their own: a copy of the caller's
// to write, a zeroed one to read into.
TEST_F(DeviceCommands, ClipPlaneCommandsHandTheDeviceAPlaneOfTheirOwn) {
    Plane callers = {1, -2, 0.5f, 8};
    const struct {
        const char* method;
        std::function<int32_t()> run;
        Plane handed;  // what the device finds in the plane it is given
    } cases[] = {
        {"SetClipPlane", [&] { return SetClipPlane(1, callers.data()); }, Plane{1, -2, 0.5f, 8}},
        {"GetClipPlane", [&] { return GetClipPlane(0, callers.data()); }, Plane{0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The plane handed over is a local of the command and is gone once it returns, so it has
        // to be examined from inside the device call. The hook refers to `callers` for its address
        // but takes its own copy of the expected values.
        dx->device->OnCall(c.method, [&callers, expected = c.handed](const vx::testing::Call& call) {
            EXPECT_NE(call.args[1], Word(callers.data())) << "not the caller's record";
            Plane handed;
            std::memcpy(handed.data(), reinterpret_cast<const float*>(call.args[1]), sizeof handed);
            // For the read, zeros are expected although the caller's plane is not zero, which
            // shows that the local plane is cleared and not filled from the caller.
            EXPECT_EQ(handed, expected);
        });
        EXPECT_EQ(c.run(), 1);
    }
}

TEST_F(DoubleTest, DeviceCommandsWithoutADeviceFailWithoutACall) {
    // Everything below depends on there being no stored device, so the test stops here if one is
    // present.
    ASSERT_EQ(vx::state.device, nullptr);
    D3DMATRIX m = vx::testing::Identity();
    D3DRECT rect = {0, 0, 1, 1};
    Plane plane = {1, 2, 3, 4};
    EXPECT_EQ(GetTransform(D3DTRANSFORMSTATE_WORLD, &m), vx::kNoDevice);
    EXPECT_EQ(SetTransform(D3DTRANSFORMSTATE_WORLD, &m), vx::kNoDevice);
    EXPECT_EQ(MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m), vx::kNoDevice);
    EXPECT_EQ(EnableLights(), vx::kNoDevice);
    EXPECT_EQ(DisableLights(), vx::kNoDevice);
    // The clip-plane commands report a missing device with the same 0 as a refusal, and the
    // caller's plane keeps its values.
    EXPECT_EQ(GetClipPlane(0, plane.data()), 0);
    EXPECT_EQ(plane, (Plane{1, 2, 3, 4}));
    EXPECT_EQ(SetClipPlane(1, plane.data()), 0);
    EXPECT_EQ(DeviceClear(D3DCLEAR_TARGET, 0, 1.0f, 0), vx::kNoDevice);
    EXPECT_EQ(DeviceClearRect(&rect, D3DCLEAR_TARGET, 0, 1.0f, 0), vx::kNoDevice);
    // Checking the whole log, not single methods, shows that none of the commands above made a
    // logged call before giving up.
    EXPECT_TRUE(dx->log.All().empty());
}

}  // namespace
