// The interceptors and the exports that drive them, on the recording double.
// Calls go through the double's method tables exactly as the host runtime's
// calls go through the real ones, so "the host calls X" below is
// `device()->X(...)`; the call log shows what reached the device's own method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "core/attach.h"
#include "core/device_control.h"
#include "core/interceptors.h"
#include "testing/attached_double.h"
#include "testing/stage_hooks.h"
#include "testing/stdcall_probe.h"

namespace {

using namespace dx;
using vx::state;
using vx::testing::AttachedDouble;
using vx::testing::DeviceDouble;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;
using vx::testing::SurfaceDouble;
using vx::testing::Word;
using Args = std::vector<uint32_t>;

// Base of the fixtures below, which all run with the library attached to the double. Logged
// arguments leave out the object pointer, so a stage call reads {stage, type, value}, and
// comparing whole lists checks the order of the calls as well as their values.
class Interception : public AttachedDouble {
protected:
    std::vector<Args> StageCalls() const { return dx->log.ArgsOf("SetTextureStageState"); }
    // Counts only calls made on the device object itself, so 0 means that the interceptor kept the
    // call and 1 that it forwarded it once.
    int DeviceCalls(const char* method) const { return dx->log.Count(method, dx->device->object()); }
};

// ---------------------------------------------------------------- render-state locks

struct LockCase {
    const char* name;
    void(VX_STDCALL* lock)();
    void(VX_STDCALL* unlock)();
    // The states whose calls the lock must swallow; for each other state probed, the call has to
    // reach the device.
    std::set<DWORD> shielded;
};

// Five lock pairs cover six states, because the blend pair shields the source and the destination
// factor together.
const LockCase kLocks[] = {
    {"ZBuffer", LockZBuffer, UnlockZBuffer, {D3DRENDERSTATE_ZENABLE}},
    {"ZWrites", LockZWrites, UnlockZWrites, {D3DRENDERSTATE_ZWRITEENABLE}},
    {"Blend", LockBlend, UnlockBlend, {D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND}},
    {"AlphaBlending", LockAlphaBlending, UnlockAlphaBlending, {D3DRENDERSTATE_ALPHABLENDENABLE}},
    {"Lights", LockLights, UnlockLights, {D3DRENDERSTATE_LIGHTING}},
};

// The six lockable states, their neighbours and a few far ones; the states 32
// and 256 above each (39 = 7 + 32, 393 = 137 + 256, ...), which a lookup that
// keeps only the low bits of the state number would take for it; the ends of
// a 32-entry table; and numbers that are negative as signed integers, which
// a signed bound test would let into the table (0x80000007 and 0x8000001B
// index the entries of ZENABLE and ALPHABLENDENABLE, 0xFFFFFFFF the word
// before the table).
const DWORD kProbeStates[] = {
    6,  7,  8,  13, 14, 15,  18,  19,  20,  21,  26,  27,  28,  136, 137, 138, 139, 0, 255, 0xFFFF,
    39, 46, 51, 52, 59, 169, 263, 270, 275, 276, 283, 393, 31, 32,  105,
    0x80000007, 0x8000001B, 0xFFFFFFFF,
};

// Each state is written twice under each lock. The first write, on a failing device, shows who
// answered; the second, on a working one, shows which value the device ends with. With the Z
// buffer locked, state 7 gives D3D_OK, no call and 0x55, while state 39 gives E_FAIL, one call and
// then 0x66.
TEST_F(Interception, EachLockSwallowsExactlyItsStatesAndReportsSuccess) {
    for (const LockCase& c : kLocks) {
        SCOPED_TRACE(c.name);
        c.lock();
        for (DWORD s : kProbeStates) {
            // Planted in the double directly, not through the method table, so that the lock under
            // test cannot stop it. 0x55 differs from the 0x66 written below, which tells a
            // swallowed write from one that arrived.
            dx->device->renderStates[s] = 0x55;
            dx->log.Clear();
            // A failing device shows whether the call got through: a swallowed
            // call cannot report the device's failure.
            dx->device->Fail("SetRenderState", E_FAIL);
            HRESULT hr = device()->SetRenderState(s, 0x66);
            bool swallowed = c.shielded.count(s) != 0;
            EXPECT_EQ(hr, swallowed ? D3D_OK : E_FAIL) << "state " << s;
            EXPECT_EQ(DeviceCalls("SetRenderState"), swallowed ? 0 : 1) << "state " << s;
            // An armed failure waits for the next call that reaches the device. A swallowed call
            // leaves it unused, so it is disarmed here before the write that is meant to succeed.
            dx->device->Fail("SetRenderState", D3D_OK, 0);
            device()->SetRenderState(s, 0x66);
            EXPECT_EQ(dx->device->RenderState(s), swallowed ? 0x55u : 0x66u) << "state " << s;
        }
        c.unlock();
        // Unlocking has to free each shielded state, for the blend pair both of them. 0x77 is a
        // value not written before, so it can only come from this call.
        for (DWORD s : c.shielded) {
            EXPECT_EQ(device()->SetRenderState(s, 0x77), D3D_OK);
            EXPECT_EQ(dx->device->RenderState(s), 0x77u) << "state " << s << " still locked";
        }
    }
}

// Two independent properties of the locks: repeating one adds no count that unlocks would have to
// work off, and releasing one leaves the others in force.
TEST_F(Interception, LocksAreFlagsWithoutNestingAndMayBeCombined) {
    LockZBuffer();
    LockZBuffer();
    UnlockZBuffer();  // one unlock undoes any number of locks
    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 0), D3D_OK);
    EXPECT_EQ(DeviceCalls("SetRenderState"), 1);

    LockBlend();
    LockAlphaBlending();
    dx->log.Clear();
    // Three states under two locks. The device is not told to fail here, so the D3D_OK says little
    // by itself; the call count of 0 below is what shows that the locks held.
    for (DWORD s : {D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND, D3DRENDERSTATE_ALPHABLENDENABLE})
        EXPECT_EQ(device()->SetRenderState(s, 1), D3D_OK);
    EXPECT_EQ(DeviceCalls("SetRenderState"), 0);
    UnlockBlend();
    device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, 1);
    device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // With the blend lock gone and the alpha-blending lock still set, just the first of the two
    // writes may arrive. Comparing the whole list also rules out a late replay of the writes
    // swallowed earlier.
    EXPECT_EQ(dx->log.ArgsOf("SetRenderState"), (std::vector<Args>{{D3DRENDERSTATE_SRCBLEND, 1}}));
}

// The lights lock works on the D3DRENDERSTATE_LIGHTING state, not on the lights. Switching light 3
// on is a different device method and must arrive with its arguments unchanged.
TEST_F(Interception, LockedLightingLeavesLightEnableAlone) {
    LockLights();
    EXPECT_EQ(device()->LightEnable(3, 1), D3D_OK);
    EXPECT_EQ(dx->log.ArgsOf("LightEnable"), (std::vector<Args>{{3, 1}}));
}

// The two kinds of lock have different lifetimes. Both are set before a detachment and a new
// attachment; afterwards the write to ZWRITEENABLE is still swallowed, but the matrix call reaches
// the device. Code that clears state around an attachment has to keep this difference.
TEST_F(Interception, RenderStateLocksOutliveDetachmentButTheTransformLockDoesNot) {
    LockZWrites();
    LockMultiplyTransform();
    ASSERT_EQ(RemoveSystemProperties(), 1);
    ASSERT_EQ(Attach(), 0);
    // Drops whatever the detachment and the attachment logged, so that the counts below cover only
    // the two calls under test.
    dx->log.Clear();
    D3DMATRIX m = vx::testing::Identity();
    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0), D3D_OK);
    device()->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m);
    EXPECT_EQ(DeviceCalls("SetRenderState"), 0);
    EXPECT_EQ(DeviceCalls("MultiplyTransform"), 1);
}

// ---------------------------------------------------------------- forwarding interceptors

TEST_F(Interception, MultiplyTransformIsSwallowedOnlyWhileLocked) {
    D3DMATRIX m = vx::testing::Identity();
    // A translation of 5 makes the multiplication visible: a world matrix that starts as the
    // identity shows 5 in _41 once the call arrives and 0 while it is swallowed.
    m._41 = 5.0f;
    dx->device->Fail("MultiplyTransform", E_INVALIDARG);
    EXPECT_EQ(device()->MultiplyTransform(D3DTRANSFORMSTATE_VIEW, &m), E_INVALIDARG);
    EXPECT_EQ(dx->log.ArgsOf("MultiplyTransform"), (std::vector<Args>{{D3DTRANSFORMSTATE_VIEW, Word(&m)}}));

    LockMultiplyTransform();
    dx->log.Clear();
    // Armed again so that the D3D_OK expected next can only come from the interceptor. As the
    // locked call never reaches the device, this failure stays unused and has to be disarmed
    // before the unlocked call further down.
    dx->device->Fail("MultiplyTransform", E_INVALIDARG);
    EXPECT_EQ(device()->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m), D3D_OK);
    EXPECT_EQ(DeviceCalls("MultiplyTransform"), 0);
    EXPECT_EQ(dx->device->Transform(D3DTRANSFORMSTATE_WORLD)._41, 0.0f);

    UnLockMultiplyTransform();
    dx->device->Fail("MultiplyTransform", D3D_OK, 0);
    EXPECT_EQ(device()->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m), D3D_OK);
    EXPECT_EQ(dx->device->Transform(D3DTRANSFORMSTATE_WORLD)._41, 5.0f);
}

// These methods are passed on whether they succeed or fail. Different error codes are used for the
// draw, the end of the scene and the second begin, so an interceptor that made up a result or
// returned an earlier one would be noticed. The counter has to stay 0 throughout.
TEST_F(Interception, ScenesAndDrawsPassWithTheirArgumentsAndResultsAndCountNothing) {
    EXPECT_EQ(device()->BeginScene(), D3D_OK);
    WORD indices[3] = {0, 1, 2};
    // A made-up address that serves only as a value to find again in the log. Neither the
    // interceptor nor the double may read through it.
    auto* vb = reinterpret_cast<IDirect3DVertexBuffer7*>(0x1234);
    dx->device->Fail("DrawIndexedPrimitiveVB", E_FAIL);
    EXPECT_EQ(device()->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 10, 20, indices, 3, 0x40), E_FAIL);
    EXPECT_EQ(dx->log.ArgsOf("DrawIndexedPrimitiveVB"),
              (std::vector<Args>{{D3DPT_TRIANGLELIST, 0x1234, 10, 20, Word(indices), 3, 0x40}}));
    dx->device->Fail("EndScene", DDERR_GENERIC);
    EXPECT_EQ(device()->EndScene(), DDERR_GENERIC);
    dx->device->Fail("BeginScene", E_INVALIDARG);
    EXPECT_EQ(device()->BeginScene(), E_INVALIDARG);
    EXPECT_EQ(DeviceCalls("BeginScene"), 2);
    EXPECT_EQ(GetGCounter(), 0);
}

// ---------------------------------------------------------------- SetTextureStageState

uint32_t Bits(float f) { return Word(f); }

// Any call on stage 1 while the switch is on is passed on first and then followed by nine calls of
// the library's own, in a fixed order. The luminance byte picks the colour operation: 0 gives the
// plain bump operation, any other value the one with luminance.
TEST_F(Interception, Stage1CallsAreFollowedByTheBumpSetUpInOrder) {
    struct Case {
        uint32_t luminance;
        DWORD colorOp;
    };
    // Only the low byte of the seventh argument counts.
    const Case cases[] = {{0, D3DTOP_BUMPENVMAP}, {1, D3DTOP_BUMPENVMAPLUMINANCE}, {0x100, D3DTOP_BUMPENVMAP},
                          {0xFF, D3DTOP_BUMPENVMAPLUMINANCE}};
    // Switched on once for all rows. Each row then changes only the values, which shows that new
    // bump values act at the next stage call without switching on again.
    EnableRenderBumpTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.luminance);
        // Six different numbers, so that any two swapped parameters show. The matrix comes in
        // column by column but goes out row by row: the second argument, -0.25, must arrive as
        // BUMPENVMAT10 and the third, 2.0, as BUMPENVMAT01.
        SetBumpInfo(0.5f, -0.25f, 2.0f, 1.0f / 3.0f, 8.0f, -1.0f, c.luminance);
        dx->log.Clear();
        // Any type on stage 1, here a filter.
        EXPECT_EQ(device()->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFN_LINEAR), D3D_OK);
        // m00, m10, m01, m11 in, 00, 01, 10, 11 out.
        EXPECT_EQ(StageCalls(), (std::vector<Args>{{1, D3DTSS_MINFILTER, D3DTFN_LINEAR},
                                                   {1, D3DTSS_COLOROP, c.colorOp},
                                                   {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                                   {1, D3DTSS_COLORARG2, D3DTA_CURRENT},
                                                   {1, D3DTSS_BUMPENVMAT00, Bits(0.5f)},
                                                   {1, D3DTSS_BUMPENVMAT01, Bits(2.0f)},
                                                   {1, D3DTSS_BUMPENVMAT10, Bits(-0.25f)},
                                                   {1, D3DTSS_BUMPENVMAT11, Bits(1.0f / 3.0f)},
                                                   {1, D3DTSS_BUMPENVLSCALE, Bits(8.0f)},
                                                   {1, D3DTSS_BUMPENVLOFFSET, Bits(-1.0f)}}));
    }
}

// Stage states are 32-bit words, so the floats have to travel as raw bits. A numeric conversion to
// an integer would turn the smallest denormal into 0 and lose the sign of -0.0.
TEST_F(Interception, BumpValuesKeepTheirExactBitPatterns) {
    float nan;
    const uint32_t nanBits = 0x7FC01234;  // a quiet NaN with a payload
    std::memcpy(&nan, &nanBits, sizeof nan);
    float denormal;
    const uint32_t denormalBits = 0x00000001;
    std::memcpy(&denormal, &denormalBits, sizeof denormal);
    SetBumpInfo(-0.0f, nan, denormal, 1.0f, 0.0f, 1.0f, 0);
    EnableRenderBumpTexture();
    device()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Compared as words because -0.0 equals 0.0 as a float; only the bits 0x80000000 show that the
    // sign came through.
    EXPECT_EQ(dx->device->StageState(1, D3DTSS_BUMPENVMAT00), 0x80000000u);
    EXPECT_EQ(dx->device->StageState(1, D3DTSS_BUMPENVMAT10), nanBits);
    EXPECT_EQ(dx->device->StageState(1, D3DTSS_BUMPENVMAT01), denormalBits);
}

TEST_F(Interception, BumpSetUpNeedsStage1AndTheSwitch) {
    struct Case {
        DWORD stage;
        bool on;
        size_t calls;
    };
    // Stage numbers whose low byte is 1, or that are 1 less or more in their
    // high bytes, are no stage 1.
    for (Case c : {Case{0, true, 1}, Case{2, true, 1}, Case{7, true, 1}, Case{0x101, true, 1}, Case{0x80000001, true, 1},
                   Case{0xFFFFFFFF, true, 1}, Case{1, false, 1}, Case{1, true, 10}}) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << (c.on ? " on" : " off"));
        if (c.on) EnableRenderBumpTexture();
        else DisableRenderBumpTexture();
        dx->log.Clear();
        device()->SetTextureStageState(c.stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        EXPECT_EQ(StageCalls().size(), c.calls);
        EXPECT_EQ(StageCalls().front(), (Args{c.stage, D3DTSS_COLOROP, D3DTOP_MODULATE}));
    }
}

// The plain call and the calls with follow-ups take different ways through
// the interceptor; each reports D3D_OK, whatever the device answered (a
// failure or a success code other than D3D_OK) to any of its calls.
TEST_F(Interception, StageCallsReportSuccessWhateverTheDeviceSaid) {
    struct Case {
        const char* name;
        // Puts the library into the state of the row. It runs just before the log is cleared, so
        // only calls caused by the stage call itself are counted.
        std::function<void()> arm;
        DWORD stage;
        // Calls expected on the device: the caller's own, 9 more for the bump set-up and 16 more
        // for the reset. With both armed on stage 1 that makes 26.
        int calls;
    };
    const Case cases[] = {
        {"plain", [] {}, 0, 1},
        {"bump set-up off stage 1", [] { EnableRenderBumpTexture(); }, 2, 1},
        {"bump set-up", [] { EnableRenderBumpTexture(); }, 1, 1 + 9},
        {"pending reset", [] { RenderBlack(); }, 0, 1 + 16},
        {"both", [] { EnableRenderBumpTexture(), RenderBlack(); }, 1, 1 + 9 + 16},
    };
    // One answer is a failure, negative as an HRESULT; the other is 1, a success code that is not
    // D3D_OK. An interceptor that replaced only failures would let the second one through.
    for (HRESULT answer : {E_INVALIDARG, static_cast<HRESULT>(1)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", device answers " << answer);
            // The bump switch stays on until it is turned off, so one row's setting would reach
            // into the next. The reset request needs no such step, because the stage call of its
            // own row uses it up.
            DisableRenderBumpTexture();
            c.arm();
            dx->log.Clear();
            // Fails every call until disarmed, not just the next one, so the follow-up calls fail
            // too. The full count below then shows that no failure cuts the sequence short.
            dx->device->FailAlways("SetTextureStageState", answer);
            EXPECT_EQ(device()->SetTextureStageState(c.stage, D3DTSS_COLOROP, 999), D3D_OK);
            EXPECT_EQ(DeviceCalls("SetTextureStageState"), c.calls);
            dx->device->Fail("SetTextureStageState", D3D_OK, 0);
        }
    }
}

// The 16 calls of a reset in their required order: for each of the stages 0 to 7 first the colour
// operation, then the second colour argument. Tests append this list to the calls they expect
// before it.
std::vector<Args> ResetCalls() {
    std::vector<Args> calls;
    for (DWORD s = 0; s < 8; ++s) {
        calls.push_back({s, D3DTSS_COLOROP, D3DTOP_DISABLE});
        calls.push_back({s, D3DTSS_COLORARG2, D3DTA_CURRENT});
    }
    return calls;
}

// A request only sets a flag; the work waits for the next stage call, whichever stage and type it
// has. That call goes first and the 16 reset calls follow, so the first stage call here produces
// 17 device calls and the second just one.
TEST_F(Interception, RenderBlackResetsStages0To7OnceAtTheNextStageCall) {
    RenderBlack();
    RenderBlack();  // two requests, one reset
    EXPECT_EQ(dx->log.All().size(), 0u) << "RenderBlack itself calls nothing";

    device()->SetTextureStageState(5, D3DTSS_MAGFILTER, D3DTFN_POINT);
    std::vector<Args> expected = {{5, D3DTSS_MAGFILTER, D3DTFN_POINT}};
    for (const Args& a : ResetCalls()) expected.push_back(a);
    EXPECT_EQ(StageCalls(), expected);

    dx->log.Clear();
    device()->SetTextureStageState(5, D3DTSS_MAGFILTER, D3DTFN_LINEAR);
    EXPECT_EQ(StageCalls().size(), 1u) << "the reset runs once";
}

TEST_F(Interception, BumpSetUpComesBeforeThePendingReset) {
    EnableRenderBumpTexture();
    RenderBlack();
    device()->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // With both follow-ups due, entry 0 is the caller's call, entries 1 to 9 are the bump set-up
    // and entries 10 to 25 the reset. The checks below rely on these positions.
    std::vector<Args> calls = StageCalls();
    ASSERT_EQ(calls.size(), 1u + 9u + 16u);
    EXPECT_EQ(calls[1], (Args{1, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP}));
    EXPECT_EQ(std::vector<Args>(calls.begin() + 10, calls.end()), ResetCalls());
    // The reset is last, so stage 1 ends disabled.
    EXPECT_EQ(dx->device->StageState(1, D3DTSS_COLOROP), D3DTOP_DISABLE);
}

// ---------------------------------------------------------------- a hook that calls back through the table

// Another program's hook, installed in slot 37 before the attachment, so it
// is the method the interceptor calls. On a D3DTSS_TEXCOORDINDEX call above
// stage `lowest` it first sets the stage below through the device's table
// (value + 1), entering the interceptor again, and then forwards its own
// call: a call on stage 7 with 0 sets every stage s from `lowest` up to
// 7 - s, the lowest first.
class Reentry : public Interception {
protected:
    static HRESULT VX_STDCALL Hook(IDirect3DDevice7* d, DWORD stage, DWORD type, DWORD value) {
        if (type == D3DTSS_TEXCOORDINDEX && stage > lowest) d->SetTextureStageState(stage - 1, type, value + 1);
        return DeviceDouble::OwnTable().SetTextureStageState(d, stage, type, value);
    }
    using Method = decltype(IDirect3DDevice7Vtbl::SetTextureStageState);
    void HookAndAttach(DWORD lowestStage, Method hook = Hook) {
        lowest = lowestStage;
        ASSERT_EQ(RemoveSystemProperties(), 1);
        dx->device->table().SetTextureStageState = hook;
        ASSERT_EQ(Attach(), 0);
        dx->log.Clear();
    }
    void TearDown() override {
        RemoveSystemProperties();
        dx->device->table().SetTextureStageState = DeviceDouble::OwnTable().SetTextureStageState;
        Interception::TearDown();
    }
    static inline DWORD lowest = 0;
};

// The interceptor is entered again before its first call has finished. Anything it kept in a
// single shared place, such as a return address or the caller's arguments, would be overwritten by
// the inner call; nesting eight deep makes that show as a wrong value, a wrong return or a moved
// stack.
TEST_F(Reentry, EachCallReturnsToItsOwnCallerWithItsValueOnTheDevice) {
    struct Case {
        const char* name;
        DWORD lowest;
        bool resetPending;
    };
    const Case cases[] = {
        {"stage 6 set from the stage-7 call", 6, false},
        {"eight calls deep", 0, false},
        {"a reset pending: the inner call runs it", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookAndAttach(c.lowest);
        if (c.resetPending) RenderBlack();
        // Starts at a value that fails the check, so a probe that never reported a stack offset
        // would not pass for a balanced call.
        int32_t moved = -1;
        const void* slot = reinterpret_cast<const void*>(dx->device->table().SetTextureStageState);
        // Called by address through the probe, with the device as the first stack argument,
        // because an ordinary call would not reveal a stack pointer left in the wrong place.
        EXPECT_EQ(vx::testing::CallStdcall(slot, {Word(device()), 7, D3DTSS_TEXCOORDINDEX, 0}, &moved), D3D_OK);
        EXPECT_EQ(moved, 0) << "stack pointer off by " << moved << " bytes";

        std::vector<Args> expected;
        // The lowest stage arrives first, since each hook call sets the stage below before
        // forwarding its own. Going down one stage adds 1 to the value, hence 7 - s: starting at
        // stage 6, the device sees 6 with 1, then 7 with 0.
        for (DWORD s = c.lowest; s <= 7; ++s) {
            expected.push_back({s, D3DTSS_TEXCOORDINDEX, 7 - s});
            // The innermost call is the first to come back to the interceptor from the device, so
            // it finds the request and runs the reset. The 16 calls therefore stand between the
            // lowest stage and the next one, and the outer call must not repeat them.
            if (c.resetPending && s == c.lowest)
                for (const Args& a : ResetCalls()) expected.push_back(a);
        }
        EXPECT_EQ(StageCalls(), expected);
        // After all the nested calls have returned, the gate must show the attachment alone, with
        // no follow-up left marked as due.
        EXPECT_EQ(state.interceptionGate, vx::kGateAttached);

        // Unwound: a plain call afterwards returns as well.
        dx->log.Clear();
        EXPECT_EQ(vx::testing::CallStdcall(slot, {Word(device()), 2, D3DTSS_MAGFILTER, D3DTFN_POINT}, &moved), D3D_OK);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(StageCalls(), (std::vector<Args>{{2, D3DTSS_MAGFILTER, D3DTFN_POINT}}));
    }
}

// A layer that, whenever stage colour is switched, also switches the stage's
// alpha off through the device's table. During the reset of RenderBlack it
// enters the interceptor again from each of the reset's COLOROP calls; the
// reset is no longer pending then, so each such call sets only its own state.
// The layer stops re-entering three deep, so that a reset run again from
// within would show as calls, not as a stack overflow.
class ReentryOnColorOp : public Reentry {
protected:
    static HRESULT VX_STDCALL AlphaWithColor(IDirect3DDevice7* d, DWORD stage, DWORD type, DWORD value) {
        if (type == D3DTSS_COLOROP && depth < 3) {
            deepest = std::max(deepest, ++depth);
            d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            --depth;
        }
        return DeviceDouble::OwnTable().SetTextureStageState(d, stage, type, value);
    }
    static inline int depth = 0;
    static inline int deepest = 0;
};

TEST_F(ReentryOnColorOp, TheResetRunsOnceWhenItsOwnCallsComeBackThroughTheTable) {
    HookAndAttach(0, AlphaWithColor);
    depth = deepest = 0;
    RenderBlack();
    EXPECT_EQ(device()->SetTextureStageState(4, D3DTSS_MAGFILTER, D3DTFN_POINT), D3D_OK);

    std::vector<Args> expected = {{4, D3DTSS_MAGFILTER, D3DTFN_POINT}};
    for (const Args& a : ResetCalls()) {
        if (a[1] == D3DTSS_COLOROP) expected.push_back({a[0], D3DTSS_ALPHAOP, D3DTOP_DISABLE});
        expected.push_back(a);
    }
    EXPECT_EQ(StageCalls(), expected);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(state.interceptionGate, vx::kGateAttached);
}

// Hooks that enter the table again at exactly the stack pointer of the call
// in progress (testing/stage_hooks.h): a tail call, and a call lending the
// caller's arguments. Each splits D3DTSS_ADDRESS into its halves, on the
// device called or on a second device whose table holds the same
// interceptor, as all of Wine's devices share one table. Taken for a new
// call, such an entry overwrote the outer call's return address, and the
// outer call returned to address 0.
TEST_F(Reentry, AHookEnteringAgainAtTheStackPointerOfTheCallInProgressReturnsToItsCaller) {
    namespace hooks = vx::testing::stage_hooks;
    Dx7Double second;
    struct Case {
        const char* name;
        Method hook;
        bool onSecond;
        DWORD addressV;  // what D3DTSS_ADDRESSV holds afterwards
    };
    const Case cases[] = {
        {"tail call", reinterpret_cast<Method>(&hooks::TailCalling), false, D3DTADDRESS_CLAMP},
        {"tail call onto a second device", reinterpret_cast<Method>(&hooks::TailCalling), true, D3DTADDRESS_CLAMP},
        {"lending", reinterpret_cast<Method>(&hooks::Lending), false, 0},
        {"lending to a second device", reinterpret_cast<Method>(&hooks::Lending), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks::SetForward(reinterpret_cast<hooks::Method>(DeviceDouble::OwnTable().SetTextureStageState));
        hooks::SetReentryDevice(c.onSecond ? second.device->iface() : nullptr);
        HookAndAttach(8, c.hook);
        second.device->table().SetTextureStageState =
            reinterpret_cast<Method>(vx::InterceptorFor(vx::kSlotSetTextureStageState));
        DeviceDouble& reached = c.onSecond ? *second.device : *dx->device;
        reached.stageStates.clear();

        int32_t moved = -1;
        const void* slot = reinterpret_cast<const void*>(dx->device->table().SetTextureStageState);
        EXPECT_EQ(vx::testing::CallStdcall(slot, {Word(device()), 2, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP}, &moved),
                  D3D_OK);
        EXPECT_EQ(moved, 0) << "stack pointer off by " << moved << " bytes";
        EXPECT_EQ(reached.StageState(2, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(reached.StageState(2, D3DTSS_ADDRESSV), c.addressV);
        EXPECT_EQ(state.interceptionGate, vx::kGateAttached);

        // Unwound: a plain call afterwards reaches the device and returns.
        EXPECT_EQ(vx::testing::CallStdcall(slot, {Word(device()), 3, D3DTSS_MAGFILTER, D3DTFN_POINT}, &moved), D3D_OK);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(dx->device->StageState(3, D3DTSS_MAGFILTER), DWORD(D3DTFN_POINT));
        second.device->table().SetTextureStageState = DeviceDouble::OwnTable().SetTextureStageState;
    }
    hooks::SetReentryDevice(nullptr);
    for (const std::string& leak : second.Leaks()) ADD_FAILURE() << leak;
}

// ---------------------------------------------------------------- what the interceptors keep in step

// Each way out of the two interceptors, called as the runtime calls them:
// the result, the device calls, and a stack left as the caller expects
// (arguments popped, return address given back).
TEST_F(Interception, EachWayThroughTheInterceptorsReturnsToItsCallerWithTheStackPopped) {
    const uint32_t dev = Word(device());
    struct Case {
        const char* name;
        std::function<void()> arm;
        const char* method;
        Args args;
        HRESULT result;
        int calls;
    };
    const char* kRender = "SetRenderState";
    const char* kStage = "SetTextureStageState";
    const char* kTransform = "MultiplyTransform";
    D3DMATRIX m = vx::testing::Identity();
    // The device answers E_FAIL to every call: a result of 0 shows that the
    // interceptor answered itself.
    const Case cases[] = {
        {"render state, no lock", [] {}, kRender, {dev, D3DRENDERSTATE_FOGENABLE, 1}, E_FAIL, 1},
        {"render state, lockable, unlocked", [] {}, kRender, {dev, D3DRENDERSTATE_ZENABLE, 1}, E_FAIL, 1},
        {"render state, another one locked", [] { LockZBuffer(); }, kRender, {dev, D3DRENDERSTATE_ZFUNC, 1}, E_FAIL, 1},
        {"render state, state 200, lights locked", [] { LockLights(); }, kRender, {dev, 200, 1}, E_FAIL, 1},
        {"render state, lighting, another one locked", [] { LockZBuffer(); }, kRender,
         {dev, D3DRENDERSTATE_LIGHTING, 1}, E_FAIL, 1},
        {"render state, past the lock table, another one locked", [] { LockZBuffer(); }, kRender,
         {dev, 256 + D3DRENDERSTATE_ZENABLE, 1}, E_FAIL, 1},
        {"render state, locked", [] { LockBlend(); }, kRender, {dev, D3DRENDERSTATE_DESTBLEND, 1}, D3D_OK, 0},
        {"render state, lighting locked", [] { LockLights(); }, kRender, {dev, D3DRENDERSTATE_LIGHTING, 1}, D3D_OK, 0},
        {"stage state, nothing to follow", [] {}, kStage, {dev, 0, D3DTSS_COLOROP, D3DTOP_MODULATE}, D3D_OK, 1},
        {"stage state, bump set-up on, stage 0", [] { EnableRenderBumpTexture(); }, kStage,
         {dev, 0, D3DTSS_COLOROP, D3DTOP_MODULATE}, D3D_OK, 1},
        {"stage state, bump set-up", [] { EnableRenderBumpTexture(); }, kStage, {dev, 1, D3DTSS_COLOROP, 4}, D3D_OK, 10},
        {"stage state, reset pending", [] { RenderBlack(); }, kStage, {dev, 3, D3DTSS_COLOROP, 4}, D3D_OK, 17},
        {"stage state, bump set-up on and reset pending, stage 0", [] { EnableRenderBumpTexture(), RenderBlack(); },
         kStage, {dev, 0, D3DTSS_COLOROP, 4}, D3D_OK, 17},
        {"transform, unlocked", [] {}, kTransform, {dev, D3DTRANSFORMSTATE_WORLD, Word(&m)}, E_FAIL, 1},
        {"transform, locked", [] { LockMultiplyTransform(); }, kTransform, {dev, D3DTRANSFORMSTATE_WORLD, Word(&m)},
         D3D_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arm();
        dx->log.Clear();
        const char* method = c.method;
        dx->device->FailAlways(method, E_FAIL);
        const IDirect3DDevice7Vtbl& table = dx->device->table();
        const void* fn = method == kStage  ? reinterpret_cast<const void*>(table.SetTextureStageState)
                         : method == kRender ? reinterpret_cast<const void*>(table.SetRenderState)
                                             : reinterpret_cast<const void*>(table.MultiplyTransform);
        int32_t moved = -1;
        EXPECT_EQ(static_cast<HRESULT>(vx::testing::CallStdcall(fn, c.args, &moved)), c.result);
        EXPECT_EQ(moved, 0) << "stack pointer off by " << moved << " bytes";
        EXPECT_EQ(DeviceCalls(method), c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(dx->log.ArgsOf(method).front(), Args(c.args.begin() + 1, c.args.end()));
        }
        dx->device->Fail(method, D3D_OK, 0);
        UnlockZBuffer(), UnlockBlend(), UnlockLights(), DisableRenderBumpTexture(), UnLockMultiplyTransform();
    }
}

// The interceptors read a summary of the locks, the stage follow-ups and the
// attachment; whatever was set before an attachment, or changed while
// attached, must act at the next call.
TEST_F(Interception, FlagsSetWhileDetachedActFromTheAttachmentOn) {
    // From here to the attachment the flags change with no interceptor in place. Locking and
    // unlocking the Z writes leaves nothing behind, while the lights lock, the reset request and
    // the bump switch must all act afterwards.
    ASSERT_EQ(RemoveSystemProperties(), 1);
    LockLights();
    LockZWrites();
    UnlockZWrites();
    RenderBlack();
    EnableRenderBumpTexture();
    ASSERT_EQ(Attach(), 0);
    dx->log.Clear();

    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_LIGHTING, 1), D3D_OK);
    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1), D3D_OK);
    // Both writes reported D3D_OK, so the log decides: lighting was swallowed, and the write to
    // ZWRITEENABLE passed because its lock had been released before the attachment.
    EXPECT_EQ(dx->log.ArgsOf("SetRenderState"), (std::vector<Args>{{D3DRENDERSTATE_ZWRITEENABLE, 1}}));
    device()->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    // Caller's call, bump set-up and reset together make 26 calls, which shows that both flags set
    // while detached were seen at the first stage call.
    EXPECT_EQ(StageCalls().size(), 1u + 9u + 16u);

    // Undone while attached: the plain ways again.
    UnlockLights();
    // Only the switch needs turning off here, as the reset was used up by the stage call above.
    // Each of the next two calls must then reach the device exactly once.
    DisableRenderBumpTexture();
    dx->log.Clear();
    device()->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    device()->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFN_POINT);
    EXPECT_EQ(DeviceCalls("SetRenderState"), 1);
    EXPECT_EQ(StageCalls(), (std::vector<Args>{{1, D3DTSS_MINFILTER, D3DTFN_POINT}}));
}

// The reset clears its request inside the interceptor; a gate left showing
// it would send every later stage call down the slow path, with results
// unchanged.
TEST_F(Interception, OnceTheResetHasRunTheGateSaysAttachedAndNothingPending) {
    RenderBlack();
    ASSERT_EQ(state.interceptionGate, vx::kGateAttached | vx::kGateStageReset);
    device()->SetTextureStageState(4, D3DTSS_MAGFILTER, D3DTFN_LINEAR);
    ASSERT_EQ(state.renderBlackPending, 0u);
    EXPECT_EQ(state.interceptionGate, vx::kGateAttached);
}

// Every field the gate sums up, written the plain way, and the attached flag
// written around it: the gate word and its lock table follow each write.
TEST(InterceptionGate, FollowsEveryWriteOfTheFieldsItSumsUp) {
    struct Case {
        const char* name;
        std::function<void(uint32_t)> write;
        uint32_t attached, detached;  // the gate with the field set
        std::set<DWORD> shielded;     // the states its lock table shields then
    };
    const uint32_t kOnlyAttached = vx::kGateAttached;
    const uint32_t kLocked = vx::kGateAttached | vx::kGateLocksInForce;
    const uint32_t kReset = vx::kGateStageReset;
    const uint32_t kBump = vx::kGateStage1BumpSetUp;
    const Case cases[] = {
        {"lockZBuffer", [](uint32_t v) { state.lockZBuffer = v; }, kLocked, 0, {D3DRENDERSTATE_ZENABLE}},
        {"lockZWrites", [](uint32_t v) { state.lockZWrites = v; }, kLocked, 0, {D3DRENDERSTATE_ZWRITEENABLE}},
        {"lockSrcBlend", [](uint32_t v) { state.lockSrcBlend = v; }, kLocked, 0, {D3DRENDERSTATE_SRCBLEND}},
        {"lockDestBlend", [](uint32_t v) { state.lockDestBlend = v; }, kLocked, 0, {D3DRENDERSTATE_DESTBLEND}},
        {"lockAlphaBlending", [](uint32_t v) { state.lockAlphaBlending = v; }, kLocked, 0,
         {D3DRENDERSTATE_ALPHABLENDENABLE}},
        {"lockLights", [](uint32_t v) { state.lockLights = v; }, kLocked, 0, {D3DRENDERSTATE_LIGHTING}},
        {"lockMultiplyTransform (not in the gate)", [](uint32_t v) { state.lockMultiplyTransform = v; },
         kOnlyAttached, 0, {}},
        {"renderBlackPending", [](uint32_t v) { state.renderBlackPending = v; }, kOnlyAttached | kReset, kReset, {}},
        {"renderBumpTexture", [](uint32_t v) { state.renderBumpTexture = static_cast<uint8_t>(v); },
         kOnlyAttached | kBump, kBump, {}},
    };
    // Every state the table holds, and numbers past it.
    auto shields = [] {
        std::set<DWORD> shielded;
        for (DWORD s = 0; s < 1024; ++s)
            if (state.interceptionGate.Shields(s)) shielded.insert(s);
        for (DWORD s : {0x80000007u, 0xFFFFFF89u, 0xFFFFFFFFu})
            if (state.interceptionGate.Shields(s)) shielded.insert(s);
        return shielded;
    };
    const std::set<DWORD> none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::testing::ResetLibraryState();
        c.write(1);
        EXPECT_EQ(state.interceptionGate, c.detached) << "set while detached";
        EXPECT_EQ(shields(), c.shielded) << "set while detached";
        state.attached = 1;
        EXPECT_EQ(state.interceptionGate, c.attached) << "attached with the field set";
        EXPECT_EQ(shields(), c.shielded) << "attached with the field set";
        c.write(0);
        EXPECT_EQ(state.interceptionGate, kOnlyAttached) << "cleared while attached";
        EXPECT_EQ(shields(), none) << "cleared while attached";
        c.write(1);
        EXPECT_EQ(state.interceptionGate, c.attached) << "set while attached";
        EXPECT_EQ(shields(), c.shielded) << "set while attached";
        state.attached = 0;
        EXPECT_EQ(state.interceptionGate, c.detached) << "detached with the field set";
    }
    vx::testing::ResetLibraryState();
}

// ---------------------------------------------------------------- an interceptor left behind

// Another program patches our slot after us and chains to our interceptor, as
// overlays do. Detaching cannot give that slot back, so our interceptor stays
// reachable and must then only forward.
class LeftBehind : public Interception {
protected:
    static HRESULT VX_STDCALL ChainSetRenderState(IDirect3DDevice7* d, DWORD s, DWORD v) { return next(d, s, v); }
    static HRESULT VX_STDCALL ChainSetStageState(IDirect3DDevice7* d, DWORD st, DWORD t, DWORD v) {
        return nextStage(d, st, t, v);
    }
    static HRESULT VX_STDCALL ChainMultiplyTransform(IDirect3DDevice7* d, DWORD t, D3DMATRIX* m) {
        return nextTransform(d, t, m);
    }
    static decltype(IDirect3DDevice7Vtbl::SetRenderState) next;
    static decltype(IDirect3DDevice7Vtbl::SetTextureStageState) nextStage;
    static inline decltype(IDirect3DDevice7Vtbl::MultiplyTransform) nextTransform = nullptr;
};
decltype(IDirect3DDevice7Vtbl::SetRenderState) LeftBehind::next;
decltype(IDirect3DDevice7Vtbl::SetTextureStageState) LeftBehind::nextStage;

TEST_F(LeftBehind, AnInterceptorReachedWhileDetachedOnlyForwards) {
    IDirect3DDevice7Vtbl& table = dx->device->table();
    next = table.SetRenderState;
    nextStage = table.SetTextureStageState;
    table.SetRenderState = ChainSetRenderState;
    table.SetTextureStageState = ChainSetStageState;
    nextTransform = table.MultiplyTransform;
    table.MultiplyTransform = ChainMultiplyTransform;

    LockZBuffer();
    RenderBlack();
    ASSERT_EQ(RemoveSystemProperties(), 1);
    LockMultiplyTransform();
    dx->log.Clear();

    D3DMATRIX m = vx::testing::Identity();
    EXPECT_EQ(device()->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m), D3D_OK);
    EXPECT_EQ(DeviceCalls("MultiplyTransform"), 1) << "the transform lock must not act while detached";

    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 0), D3D_OK);
    EXPECT_EQ(DeviceCalls("SetRenderState"), 1) << "a lock must not act while detached";
    dx->device->Fail("SetTextureStageState", E_INVALIDARG);
    EXPECT_EQ(device()->SetTextureStageState(0, D3DTSS_COLOROP, 1), E_INVALIDARG) << "the device's own result";
    EXPECT_EQ(StageCalls().size(), 1u) << "a pending reset must not run while detached";
    EXPECT_EQ(state.renderBlackPending, 1u);

    // The other program goes away: the device's own methods return.
    table.SetRenderState = DeviceDouble::OwnTable().SetRenderState;
    table.SetTextureStageState = DeviceDouble::OwnTable().SetTextureStageState;
    table.MultiplyTransform = DeviceDouble::OwnTable().MultiplyTransform;
    UnlockZBuffer();
    UnLockMultiplyTransform();
}

// ---------------------------------------------------------------- CreateSurface

DDSURFACEDESC2 TextureDesc(DWORD width, DWORD height, DWORD caps = DDSCAPS_TEXTURE) {
    DDSURFACEDESC2 desc;
    // Only the fields announced by these flags are filled in below. Adding a field in a helper
    // built on this one also needs its flag, as the mipmap description shows.
    vx::InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, caps);
    desc.dwWidth = width;
    desc.dwHeight = height;
    // A 16-bit format with alpha, unlike the double's 32-bit render target, so a test can tell
    // whether a creation kept the caller's format or was given the render target's.
    desc.ddpfPixelFormat = vx::testing::format::A4R4G4B4();
    return desc;
}

// The complex flag is what makes a creation count for a recording. Tests use this description
// where an entry is expected and the flat one where it is not.
DDSURFACEDESC2 MipDesc(DWORD levels) {
    DDSURFACEDESC2 desc = TextureDesc(64, 64, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    desc.dwFlags |= DDSD_MIPMAPCOUNT;
    desc.dwMipMapCount = levels;
    return desc;
}

// Collects the created surfaces and releases them before the base class tears down the double they
// belong to. Tests that call CreateSurface directly have to add their surface to `made`
// themselves.
class Creation : public Interception {
protected:
    void TearDown() override {
        for (IDirectDrawSurface7* s : made) s->Release();
        Interception::TearDown();
    }
    HRESULT Create(DDSURFACEDESC2 desc, IDirectDrawSurface7** out = nullptr) {
        // A recording keeps the address of the caller's pointer, not the surface, so that pointer
        // has to outlive the call. The slots belong to the fixture for this reason; a local
        // variable here would leave recorded addresses dangling.
        if (!out) out = &slots[next++ % kSlots];
        *out = nullptr;
        HRESULT hr = directDraw()->CreateSurface(&desc, out, nullptr);
        // A failed creation leaves the pointer null, as it was set before the call, and so adds
        // nothing to release.
        if (*out) made.push_back(*out);
        return hr;
    }
    static constexpr int kSlots = 64;
    IDirectDrawSurface7* slots[kSlots] = {};
    int next = 0;
    std::vector<IDirectDrawSurface7*> made;
};

TEST_F(Creation, RenderTextureRequestRewritesCapsAndFormatOfTheNextCreationOnly) {
    DDSCAPS2 asked = {};
    // The capabilities asked for are copied during the call, because the structure behind the
    // pointer need not exist once GetAttachedSurface has returned.
    dx->renderTarget->OnCall("GetAttachedSurface", [&](const vx::testing::Call& call) {
        std::memcpy(&asked, reinterpret_cast<const void*>(call.args[0]), sizeof asked);
    });
    UserRenderTexture();
    UserRenderTexture();  // armed twice: still one creation
    DDSURFACEDESC2 desc = TextureDesc(128, 32, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    IDirectDrawSurface7* surface = nullptr;
    // Called directly and not through the fixture's helper, which takes the description by value:
    // the changes made to the caller's own structure are what this test looks at.
    ASSERT_EQ(directDraw()->CreateSurface(&desc, &surface, nullptr), DD_OK);
    made.push_back(surface);

    // The first capability word is replaced, not added to: the system-memory bit the caller asked
    // for is gone. The second word, checked below, stays as the caller set it.
    EXPECT_EQ(desc.ddsCaps.dwCaps, 0x10007000u);
    // Compares the whole 32-byte pixel format with that of the render target, so that each mask is
    // covered and not just the bit count.
    EXPECT_EQ(std::memcmp(&desc.ddpfPixelFormat, &dx->renderTarget->desc.ddpfPixelFormat, 32), 0);
    EXPECT_EQ(desc.dwFlags, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT) << "flags stay the caller's";
    EXPECT_EQ(desc.dwWidth, 128u);
    EXPECT_EQ(desc.ddsCaps.dwCaps2, DDSCAPS2_TEXTUREMANAGE);
    const SurfaceDouble& made0 = SurfaceDouble::Of(surface);
    EXPECT_EQ(made0.desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(made0.desc.ddpfPixelFormat.dwRBitMask, 0xFF0000u);

    // The order of the calls: the depth-buffer probe (released at once), the
    // render target's description, then the creation.
    EXPECT_EQ(dx->log.Methods(dx->renderTarget->object()), (std::vector<std::string>{"GetAttachedSurface", "GetSurfaceDesc"}));
    EXPECT_EQ(asked.dwCaps, DDSCAPS_ZBUFFER);
    EXPECT_EQ(asked.dwCaps2 | asked.dwCaps3 | asked.dwCaps4, 0u);
    EXPECT_EQ(state.renderTextureRequest, 0u);

    DDSURFACEDESC2 second = TextureDesc(16, 16, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    DDSURFACEDESC2 asGiven = second;
    ASSERT_EQ(Create(second), DD_OK);
    // The alpha mask of the 4-4-4-4 format shows that the second creation kept the format it asked
    // for: the two requests before it were good for one creation only.
    EXPECT_EQ(SurfaceDouble::Of(made.back()).desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xF000u);
    EXPECT_EQ(std::memcmp(&second, &asGiven, sizeof second), 0);
}

// With a null description there is nothing to rewrite, so the interceptor must not write through
// it. The call still goes on to DirectDraw, whose DDERR_INVALIDPARAMS comes back, and the request
// is used up all the same.
TEST_F(Creation, RenderTextureRequestWithoutADescriptionLeavesTheVerdictToDirectDraw) {
    UserRenderTexture();
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(directDraw()->CreateSurface(nullptr, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(state.renderTextureRequest, 0u);
}

TEST_F(Creation, RenderTextureRequestPassesTheCreationsResult) {
    UserRenderTexture();
    dx->directDraw->Fail("CreateSurface", DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(Create(TextureDesc(8, 8)), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(state.renderTextureRequest, 0u) << "used up even by a failed creation";
}

class CreationWithoutDepthBuffer : public Creation {
protected:
    // A double without a depth buffer makes the probe for an attached Z surface fail, which is the
    // one thing that sets these tests apart from the other creation tests.
    vx::testing::Dx7Double::Config DoubleConfig() const override {
        vx::testing::Dx7Double::Config config;
        config.depthBuffer = false;
        return config;
    }
};

// When the probe fails, its error becomes the result of the creation and no surface is made, not
// even an ordinary one. The request is gone afterwards, so repeating the same call succeeds as a
// plain creation.
TEST_F(CreationWithoutDepthBuffer, RenderTextureRequestCreatesNothingAndIsUsedUp) {
    UserRenderTexture();
    DDSURFACEDESC2 desc = TextureDesc(32, 32);
    HRESULT hr = Create(desc);
    EXPECT_LT(hr, 0);
    EXPECT_EQ(hr, DDERR_NOTFOUND) << "the depth-buffer probe's failure";
    EXPECT_EQ(dx->log.Methods(dx->renderTarget->object()),
              (std::vector<std::string>{"GetAttachedSurface", "GetSurfaceDesc"}))
        << "the render target is read before the probe's failure ends the creation";
    EXPECT_EQ(dx->log.Count("CreateSurface"), 0) << "nothing reached DirectDraw's own CreateSurface";
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(Create(desc), DD_OK) << "the request is used up";
}

TEST_F(Creation, BumpRequestCreatesAsDescribedStaysArmedAndHidesCreationsFromARecording) {
    UserBumpTexture();
    BSPRecord(0);
    // Three rounds, because one would not show that the request stays armed. The description is
    // complex and a recording is running, so without the request these creations would be
    // recorded; the count of 0 shows them hidden.
    for (int i = 0; i < 3; ++i) {
        DDSURFACEDESC2 desc = MipDesc(3);
        DDSURFACEDESC2 asGiven = desc;
        ASSERT_EQ(Create(desc), DD_OK);
        EXPECT_EQ(std::memcmp(&desc, &asGiven, sizeof desc), 0);
    }
    EXPECT_EQ(BSPCountTextures(), 0);
    EXPECT_EQ(state.bumpTextureRequest, 1u);
}

// With both requests armed, the render texture is served and its request used up, while the bump
// request is left for later creations.
TEST_F(Creation, RenderTextureTakesPrecedenceOverAnArmedBumpRequest) {
    UserBumpTexture();
    UserRenderTexture();
    DDSURFACEDESC2 desc = TextureDesc(32, 32);
    IDirectDrawSurface7* surface = nullptr;
    ASSERT_EQ(directDraw()->CreateSurface(&desc, &surface, nullptr), DD_OK);
    made.push_back(surface);
    EXPECT_EQ(desc.ddsCaps.dwCaps, 0x10007000u);
    EXPECT_EQ(state.bumpTextureRequest, 1u);
    EXPECT_EQ(state.renderTextureRequest, 0u);
}

// Only a render texture is created with the caller's outer object; every other
// creation is made without one, whatever the caller passed. DirectDraw 7
// refuses aggregation, so the render texture's creation then fails. Each row
// starts a recording of its own, on a fresh attachment (which clears the
// requests).
TEST_F(Creation, OnlyARenderTextureIsCreatedWithTheCallersOuterObject) {
    constexpr HRESULT kNoAggregation = static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
    struct Case {
        const char* name;
        std::function<void()> arm;
        bool outerPassed;
        // Entries expected after the creation. The description is complex, so a plain creation
        // gives 1. A bump request hides its creation, and the render-texture rows give 0 because
        // DirectDraw refuses the outer object.
        int32_t recorded;
    };
    const Case cases[] = {
        {"no request", [] {}, false, 1},
        {"bump-texture request", [] { UserBumpTexture(); }, false, 0},
        {"render-texture request", [] { UserRenderTexture(); }, true, 0},
        {"both requests", [] { UserBumpTexture(), UserRenderTexture(); }, true, 0},
    };
    // Any object that is not null will do as the outer one; the DirectDraw object is simply at
    // hand.
    auto* outer = reinterpret_cast<IUnknown*>(directDraw());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RemoveSystemProperties(), 1);
        ASSERT_EQ(Attach(), 0);
        // The recording starts after the attachment and before the request is armed, so that every
        // row begins with an empty table and only its own request.
        BSPRecord(0);
        c.arm();
        dx->log.Clear();
        DDSURFACEDESC2 desc = MipDesc(2);
        IDirectDrawSurface7* surface = nullptr;
        HRESULT hr = directDraw()->CreateSurface(&desc, &surface, outer);
        if (surface) made.push_back(surface);
        EXPECT_EQ(hr, c.outerPassed ? kNoAggregation : DD_OK);
        EXPECT_EQ(dx->log.ArgsOf("CreateSurface"),
                  (std::vector<Args>{{Word(&desc), Word(&surface), c.outerPassed ? Word(outer) : 0u}}))
            << "the caller's description and pointer address, and its outer object or none";
        EXPECT_EQ(BSPCountTextures(), c.recorded);
    }
}

// A texture handle as the runtime lays it out: handle word 0 -> texture
// object, its word at byte 12 -> frame list, entry 0 -> frame record, whose
// word at byte 12 is the surface.
struct HostTexture {
    // The words link the arrays of this same object to each other, so it must stay where it was
    // built: a copy would still point into the original.
    explicit HostTexture(IDirectDrawSurface7* surface) {
        record[3] = Word(surface);
        frames[0] = Word(record);
        object[3] = Word(frames);
        handle = Word(object);
    }
    uint32_t record[32] = {};
    uint32_t frames[4] = {};
    uint32_t object[8] = {};
    uint32_t handle = 0;
    uint32_t address() { return Word(&handle); }
};

TEST_F(Creation, RecordingKeepsWhereEachSuccessfulComplexCreationWasReceived) {
    HostTexture texture(dx->renderTarget->iface());
    // Starting a recording also resolves frame 0 of the texture it is given and returns that
    // surface; a null handle starts one too but returns null.
    EXPECT_EQ(BSPRecord(texture.address()), dx->renderTarget->iface());

    // Separate variables, because the table holds the address of the pointer each creation was
    // asked to fill. Their addresses are what the lookups below must return.
    IDirectDrawSurface7* first = nullptr;
    IDirectDrawSurface7* flat = nullptr;
    IDirectDrawSurface7* second = nullptr;
    IDirectDrawSurface7* failed = nullptr;
    IDirectDrawSurface7* third = nullptr;
    ASSERT_EQ(Create(MipDesc(3), &first), DD_OK);
    ASSERT_EQ(Create(TextureDesc(8, 8), &flat), DD_OK);  // not complex: not recorded
    ASSERT_EQ(Create(MipDesc(2), &second), DD_OK);
    dx->directDraw->Fail("CreateSurface", DDERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(Create(MipDesc(2), &failed), DDERR_OUTOFVIDEOMEMORY);  // failed: not recorded
    ASSERT_EQ(Create(MipDesc(4), &third), DD_OK);

    EXPECT_EQ(BSPCountTextures(), 3);
    // Positions count from 1, and any position outside the recorded ones gives 0. The list covers
    // both sides of the valid range, one past the table's 32 entries, and the most negative
    // number, from which subtracting 1 would overflow.
    const std::vector<std::pair<int32_t, uint32_t>> positions = {
        {-1, 0}, {0, 0}, {1, Word(&first)}, {2, Word(&second)}, {3, Word(&third)}, {4, 0}, {33, 0}, {INT32_MIN, 0}};
    for (auto [position, entry] : positions) EXPECT_EQ(BSPGetTexture(position), entry) << "position " << position;

    // Stopping ends only the adding of entries. The count and the table can still be read, as the
    // checks after one more complex creation show.
    BSPStopRecord();
    IDirectDrawSurface7* after = nullptr;
    ASSERT_EQ(Create(MipDesc(2), &after), DD_OK);
    EXPECT_EQ(BSPCountTextures(), 3) << "a stopped recording keeps its table and grows no more";
    EXPECT_EQ(BSPGetTexture(3), Word(&third));
}

TEST_F(Creation, BSPRecordRestartsWithAnEmptyTable) {
    EXPECT_EQ(BSPRecord(0), nullptr);
    ASSERT_EQ(Create(MipDesc(2)), DD_OK);
    ASSERT_EQ(Create(MipDesc(2)), DD_OK);
    ASSERT_EQ(BSPCountTextures(), 2);
    // The handle is valid but leads to an empty frame, so the result is null for another reason
    // than with a null handle. The recording has to restart in this case as well.
    uint32_t frames[1] = {0};  // a texture whose frame 0 is empty
    uint32_t object[4] = {0, 0, 0, Word(frames)};
    uint32_t handle = Word(object);
    EXPECT_EQ(BSPRecord(Word(&handle)), nullptr);
    EXPECT_EQ(BSPCountTextures(), 0);
    EXPECT_EQ(BSPGetTexture(1), 0u);
    // The whole table is looked at, since the lookup answers 0 for any position above the count
    // and would hide entries left over from the earlier recording.
    for (uint32_t entry : state.recordTable) EXPECT_EQ(entry, 0u);
}

TEST_F(Creation, AFullRecordingKeepsTheFirst32AndStaysConsistent) {
    BSPRecord(0);
    IDirectDrawSurface7* out[40] = {};
    // Eight more than the table holds. The surplus creations must still succeed for the caller;
    // they are just not recorded.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(Create(MipDesc(1), &out[i]), DD_OK) << "creation " << i;
    EXPECT_EQ(BSPCountTextures(), 32);
    // Position p belongs to creation p - 1, so position 32 is the last one kept, out[31]. A table
    // that wrapped round would show creation 32 at position 1.
    for (int p = 1; p <= 32; ++p) EXPECT_EQ(BSPGetTexture(p), Word(&out[p - 1])) << "position " << p;
    EXPECT_EQ(BSPGetTexture(33), 0u);
    // The word after the table is the counter; a write past the table lands there.
    EXPECT_EQ(GetGCounter(), 0);
}

// A complex creation would be recorded if a recording were running; none has been started here, so
// the count stays 0.
TEST_F(Creation, NothingIsRecordedOutsideARecording) {
    ASSERT_EQ(Create(MipDesc(2)), DD_OK);
    EXPECT_EQ(BSPCountTextures(), 0);
}

// ---------------------------------------------------------------- the control exports themselves

TEST(ControlExports, SetOnlyTheirFlagsAndCallNothingAttachedOrNot) {
    struct Case {
        const char* name;
        void(VX_STDCALL* call)();
        // A function and not a value, because the field has to be read after the export has run.
        // It also widens the fields of different sizes to one type.
        std::function<uint32_t()> field;
        uint32_t value;
    };
    // The order of the rows matters: each unlock or disable follows its counterpart, so there is a
    // set flag for it to clear. The blend rows pack two flags into one number, source plus twice
    // destination, so 3 means that both are set.
    const Case cases[] = {
        {"LockZBuffer", LockZBuffer, [] { return state.lockZBuffer; }, 1},
        {"UnlockZBuffer", UnlockZBuffer, [] { return state.lockZBuffer; }, 0},
        {"LockZWrites", LockZWrites, [] { return state.lockZWrites; }, 1},
        {"UnlockZWrites", UnlockZWrites, [] { return state.lockZWrites; }, 0},
        {"LockBlend", LockBlend, [] { return state.lockSrcBlend + 2 * state.lockDestBlend; }, 3},
        {"UnlockBlend", UnlockBlend, [] { return state.lockSrcBlend + 2 * state.lockDestBlend; }, 0},
        {"LockAlphaBlending", LockAlphaBlending, [] { return state.lockAlphaBlending; }, 1},
        {"UnlockAlphaBlending", UnlockAlphaBlending, [] { return state.lockAlphaBlending; }, 0},
        {"LockLights", LockLights, [] { return state.lockLights; }, 1},
        {"UnlockLights", UnlockLights, [] { return state.lockLights; }, 0},
        {"LockMultiplyTransform", LockMultiplyTransform, [] { return state.lockMultiplyTransform; }, 1},
        {"UnLockMultiplyTransform", UnLockMultiplyTransform, [] { return state.lockMultiplyTransform; }, 0},
        {"RenderBlack", RenderBlack, [] { return state.renderBlackPending; }, 1},
        {"EnableRenderBumpTexture", EnableRenderBumpTexture, [] { return uint32_t(state.renderBumpTexture); }, 1},
        {"DisableRenderBumpTexture", DisableRenderBumpTexture, [] { return uint32_t(state.renderBumpTexture); }, 0},
        {"UserRenderTexture", UserRenderTexture, [] { return uint32_t(state.renderTextureRequest); }, 1},
        {"UserBumpTexture", UserBumpTexture, [] { return uint32_t(state.bumpTextureRequest); }, 1},
        {"BSPStopRecord", BSPStopRecord, [] { return state.recording; }, 0},
    };
    vx::testing::ResetLibraryState();
    // Set by hand so that the last row, which stops a recording, has something to change from 1 to
    // 0.
    state.recording = 1;
    for (const Case& c : cases) {
        // Detached: no device at all, so any DirectX call would crash here.
        c.call();
        EXPECT_EQ(c.field(), c.value) << c.name;
    }
    // The parameters run 00, 10, 01, 11, so 2.0 belongs to the field for 10. Of the luminance
    // 0x1FF only the low byte 0xFF is kept.
    SetBumpInfo(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0x1FF);
    EXPECT_EQ(state.bumpMat00, Bits(1.0f));
    EXPECT_EQ(state.bumpMat10, Bits(2.0f));
    EXPECT_EQ(state.bumpMat01, Bits(3.0f));
    EXPECT_EQ(state.bumpMat11, Bits(4.0f));
    EXPECT_EQ(state.bumpLScale, Bits(5.0f));
    EXPECT_EQ(state.bumpLOffset, Bits(6.0f));
    EXPECT_EQ(state.bumpLuminance, 0xFFu);
    vx::testing::ResetLibraryState();
}

// The counterpart of the detached test: here a device is attached, and none of these exports may
// touch it. Whatever they request has to wait until the host makes its next call.
TEST_F(Interception, ControlExportsReachNoDirectXObject) {
    for (auto call : {LockZBuffer, UnlockZBuffer, LockZWrites, UnlockZWrites, LockBlend, UnlockBlend,
                      LockAlphaBlending, UnlockAlphaBlending, LockLights, UnlockLights, LockMultiplyTransform,
                      UnLockMultiplyTransform, RenderBlack, EnableRenderBumpTexture, DisableRenderBumpTexture,
                      UserRenderTexture, UserBumpTexture, BSPStopRecord})
        call();
    SetBumpInfo(1, 2, 3, 4, 5, 6, 1);
    BSPCountTextures();
    BSPGetTexture(1);
    GetGCounter();
    EXPECT_TRUE(dx->log.All().empty());
}

}  // namespace
