// The render-state commands on the recording double: which state each one
// sets or reads with which value, what it returns, and how the locks of the
// SetRenderState interceptor show through them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "core/commands.h"
#include "core/device_control.h"
#include "state/render_state.h"
#include "testing/attached_double.h"

namespace {

using namespace dx;
using vx::testing::AttachedDouble;
using vx::testing::DoubleTest;
using vx::testing::Word;
using Args = std::vector<uint32_t>;

// Runs the commands against a device double that logs its calls and stores render states.
// Setters() and Getters() list the commands as tables, which the attached tests walk to check
// calls, values and results, and which the detached test walks again to check that nothing is
// called. Tests that compare logged calls clear the log first, so that only the command under test
// shows in it. The setters pass the SetRenderState interceptor on their way, so a write held back
// by a lock is missing from the log.
class RenderStateCommands : public AttachedDouble {
protected:
    // One entry for each call that reached the double, holding the state and then the value.
    std::vector<Args> SetCalls() const { return dx->log.ArgsOf("SetRenderState"); }
};

// Each setter with the argument it is given, the state it must set and the
// value that must reach the device.
struct SetterCase {
    const char* name;
    // A std::function, so that exports without arguments can stand in the table beside lambdas
    // that supply one.
    std::function<int32_t()> call;
    DWORD renderState;
    // The word after conversion: a float appears as its bit pattern, and the alpha reference 0.5
    // as 127, since 0.5 x 255 = 127.5 is truncated.
    DWORD value;
};

// Commands that set neighbouring states mostly get different values, so a mix-up of two states
// shows in the value as well as in the state number.
std::vector<SetterCase> Setters() {
    return {
        {"SetRenderState", [] { return SetRenderState(161, 0xABCD1234); }, 161, 0xABCD1234},
        {"SetRenderStateF", [] { return SetRenderStateF(D3DRENDERSTATE_FOGSTART, -2.5f); }, D3DRENDERSTATE_FOGSTART,
         Word(-2.5f)},
        {"SetFillMode", [] { return SetFillMode(2); }, D3DRENDERSTATE_FILLMODE, 2},
        {"SetShadeMode", [] { return SetShadeMode(3); }, D3DRENDERSTATE_SHADEMODE, 3},
        {"SetCullMode", [] { return SetCullMode(1); }, D3DRENDERSTATE_CULLMODE, 1},
        {"SetSrcBlendMode", [] { return SetSrcBlendMode(5); }, D3DRENDERSTATE_SRCBLEND, 5},
        {"SetDestBlendMode", [] { return SetDestBlendMode(6); }, D3DRENDERSTATE_DESTBLEND, 6},
        {"EnableAlphaBlending", EnableAlphaBlending, D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {"DisableAlphaBlending", DisableAlphaBlending, D3DRENDERSTATE_ALPHABLENDENABLE, 0},
        {"EnableAlphaTesting", EnableAlphaTesting, D3DRENDERSTATE_ALPHATESTENABLE, 1},
        {"DisableAlphaTesting", DisableAlphaTesting, D3DRENDERSTATE_ALPHATESTENABLE, 0},
        {"SetAlphaTestRef", [] { return SetAlphaTestRef(0.5f); }, D3DRENDERSTATE_ALPHAREF, 127},
        {"SetAlphaTestFunc", [] { return SetAlphaTestFunc(7); }, D3DRENDERSTATE_ALPHAFUNC, 7},
        {"EnableFog", EnableFog, D3DRENDERSTATE_FOGENABLE, 1},
        {"DisableFog", DisableFog, D3DRENDERSTATE_FOGENABLE, 0},
        {"EnableRangeFog", EnableRangeFog, D3DRENDERSTATE_RANGEFOGENABLE, 1},
        {"DisableRangeFog", DisableRangeFog, D3DRENDERSTATE_RANGEFOGENABLE, 0},
        {"SetFogMode", [] { return SetFogMode(3); }, D3DRENDERSTATE_FOGTABLEMODE, 3},
        {"SetFogVertexMode", [] { return SetFogVertexMode(1); }, D3DRENDERSTATE_FOGVERTEXMODE, 1},
        {"SetFogStart", [] { return SetFogStart(10.5f); }, D3DRENDERSTATE_FOGSTART, Word(10.5f)},
        {"SetFogEnd", [] { return SetFogEnd(100.0f); }, D3DRENDERSTATE_FOGEND, Word(100.0f)},
        {"SetFogDensity", [] { return SetFogDensity(0.015625f); }, D3DRENDERSTATE_FOGDENSITY, Word(0.015625f)},
        {"SetZFunc", [] { return SetZFunc(4); }, D3DRENDERSTATE_ZFUNC, 4},
        {"EnableZBuffer", EnableZBuffer, D3DRENDERSTATE_ZENABLE, 1},
        {"DisableZBuffer", DisableZBuffer, D3DRENDERSTATE_ZENABLE, 0},
        {"EnableZWrites", EnableZWrites, D3DRENDERSTATE_ZWRITEENABLE, 1},
        {"DisableZWrites", DisableZWrites, D3DRENDERSTATE_ZWRITEENABLE, 0},
        {"EnableStencil", EnableStencil, D3DRENDERSTATE_STENCILENABLE, 1},
        {"DisableStencil", DisableStencil, D3DRENDERSTATE_STENCILENABLE, 0},
        {"SetStencilFail", [] { return SetStencilFail(2); }, D3DRENDERSTATE_STENCILFAIL, 2},
        {"SetStencilZFail", [] { return SetStencilZFail(3); }, D3DRENDERSTATE_STENCILZFAIL, 3},
        {"SetStencilPass", [] { return SetStencilPass(4); }, D3DRENDERSTATE_STENCILPASS, 4},
        {"SetStencilFunc", [] { return SetStencilFunc(8); }, D3DRENDERSTATE_STENCILFUNC, 8},
        {"SetStencilRef", [] { return SetStencilRef(0x80); }, D3DRENDERSTATE_STENCILREF, 0x80},
        {"SetStencilMask", [] { return SetStencilMask(0xF0F0F0F0); }, D3DRENDERSTATE_STENCILMASK, 0xF0F0F0F0},
        {"SetStencilWriteMask", [] { return SetStencilWriteMask(0x0F); }, D3DRENDERSTATE_STENCILWRITEMASK, 0x0F},
    };
}

TEST_F(RenderStateCommands, EachSetterMakesOneCallWithItsStateAndValueAndReturnsItsResult) {
    for (const SetterCase& c : Setters()) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, because the comparison below expects exactly one call in the log.
        dx->log.Clear();
        EXPECT_EQ(c.call(), D3D_OK);
        EXPECT_EQ(SetCalls(), (std::vector<Args>{{c.renderState, c.value}}));
        EXPECT_EQ(dx->device->RenderState(c.renderState), c.value);

        // A failure, and a success code other than D3D_OK, come back unchanged.
        for (HRESULT answer : {E_INVALIDARG, static_cast<HRESULT>(1)}) {
            // The answer set here serves one call only: the next row expects D3D_OK again without
            // resetting anything.
            dx->device->Fail("SetRenderState", answer);
            EXPECT_EQ(c.call(), answer);
        }
    }
}

// Each getter with the state it must read.
struct GetterCase {
    const char* name;
    // Results are compared as raw 32-bit words, so the float getter goes through Word and the
    // signed blend getters through a cast.
    std::function<uint32_t()> call;
    DWORD renderState;
};

std::vector<GetterCase> Getters() {
    return {
        {"GetRenderState", [] { return GetRenderState(161); }, 161},
        {"GetRenderStateF", [] { return Word(GetRenderStateF(D3DRENDERSTATE_FOGDENSITY)); }, D3DRENDERSTATE_FOGDENSITY},
        {"GetSrcBlendMode", [] { return static_cast<uint32_t>(GetSrcBlendMode()); }, D3DRENDERSTATE_SRCBLEND},
        {"GetDestBlendMode", [] { return static_cast<uint32_t>(GetDestBlendMode()); }, D3DRENDERSTATE_DESTBLEND},
        {"GetAlphaBlendingState", GetAlphaBlendingState, D3DRENDERSTATE_ALPHABLENDENABLE},
        {"GetZBuffer", GetZBuffer, D3DRENDERSTATE_ZENABLE},
        {"GetZWrites", GetZWrites, D3DRENDERSTATE_ZWRITEENABLE},
        {"GetStencilFail", GetStencilFail, D3DRENDERSTATE_STENCILFAIL},
        {"GetStencilZFail", GetStencilZFail, D3DRENDERSTATE_STENCILZFAIL},
        {"GetStencilPass", GetStencilPass, D3DRENDERSTATE_STENCILPASS},
        {"GetStencilFunc", GetStencilFunc, D3DRENDERSTATE_STENCILFUNC},
        {"GetStencilRef", GetStencilRef, D3DRENDERSTATE_STENCILREF},
        {"GetStencilMask", GetStencilMask, D3DRENDERSTATE_STENCILMASK},
        {"GetStencilWriteMask", GetStencilWriteMask, D3DRENDERSTATE_STENCILWRITEMASK},
    };
}

TEST_F(RenderStateCommands, EachGetterAsksTheDeviceForItsState) {
    for (const GetterCase& c : Getters()) {
        SCOPED_TRACE(c.name);
        // The state number is part of the value, so reading the wrong state gives a different
        // word: state 161 holds 0x3C0000A1. The sign bit is clear, so the blend getters' result
        // cannot be mistaken for a failure code.
        dx->device->renderStates[c.renderState] = 0x3C000000 + c.renderState;  // also a plain float
        dx->log.Clear();
        EXPECT_EQ(c.call(), 0x3C000000 + c.renderState);
        // Fatal, because the next line indexes the first logged call.
        ASSERT_EQ(dx->log.Count("GetRenderState"), 1);
        EXPECT_EQ(dx->log.ArgsOf("GetRenderState")[0][0], c.renderState);
    }
}

TEST_F(RenderStateCommands, ARefusedReadGivesTheFailureOnlyFromTheBlendGetters) {
    for (const GetterCase& c : Getters()) {
        SCOPED_TRACE(c.name);
        // Not 0, so a getter that returned the stored state in spite of the failure would be
        // noticed.
        dx->device->renderStates[c.renderState] = 9;
        // The double leaves the caller's variable alone when it fails a call.
        dx->device->Fail("GetRenderState", DDERR_GENERIC);
        // Chosen by state, which picks out just the two blend getters, as no other row reads these
        // states.
        bool blend = c.renderState == D3DRENDERSTATE_SRCBLEND || c.renderState == D3DRENDERSTATE_DESTBLEND;
        EXPECT_EQ(c.call(), blend ? static_cast<uint32_t>(DDERR_GENERIC) : 0u);
    }
}

// A read that reports a success code other than D3D_OK has still read the
// state, the blend getters included.
TEST_F(RenderStateCommands, ASuccessCodeOtherThanOkIsASuccessfulRead) {
    // Fail makes the double leave the caller's variable alone, so this hook writes 12 through the
    // second argument, the pointer to the value.
    dx->device->OnCall("GetRenderState", [](const vx::testing::Call& call) {
        *reinterpret_cast<DWORD*>(static_cast<uintptr_t>(call.args[1])) = 12;
    });
    for (const GetterCase& c : Getters()) {
        SCOPED_TRACE(c.name);
        // The answer 1 is not negative, so it counts as success. A blend getter that tested for
        // D3D_OK instead of the sign would return 1 here, not 12.
        dx->device->Fail("GetRenderState", static_cast<HRESULT>(1));
        EXPECT_EQ(c.call(), 12u);
    }
}

TEST_F(RenderStateCommands, FloatStatesRoundTripAsBitPatterns) {
    EXPECT_EQ(SetFogEnd(100.0f), D3D_OK);
    EXPECT_EQ(GetRenderStateF(D3DRENDERSTATE_FOGEND), 100.0f);
    const uint32_t patterns[] = {0x80000000, 0x00000001, 0x7F7FFFFF, 0xFF800000};  // -0, denormal, max, -inf
    for (uint32_t bits : patterns) {
        float value;
        // Copies the bits; a conversion from the integer would change them.
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_EQ(SetRenderStateF(D3DRENDERSTATE_FOGSTART, value), D3D_OK);
        EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_FOGSTART), bits);
        // Compared as words, because as floats -0 and 0 are equal and a lost sign would pass. The
        // patterns hold no signalling NaN, which would turn quiet on the way back in the x87
        // register.
        EXPECT_EQ(Word(GetRenderStateF(D3DRENDERSTATE_FOGSTART)), bits);
        EXPECT_EQ(GetRenderState(D3DRENDERSTATE_FOGSTART), bits);
    }
}

TEST_F(RenderStateCommands, AlphaTestRefIsClampedTo255ThenScaledBy255) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, DWORD>> cases = {
        {-3.0f, 0},   {-0.0f, 0}, {0.0f, 0},    {0.25f, 63},    {0.5f, 127},  {1.0f, 255},
        {2.0f, 510},  {1e-9f, 0}, {255.0f, 65025}, {1000.0f, 65025}, {inf, 65025}, {-inf, 0}, {nan, 0},
        // Clamped from just above 255 too, not only from 256 on.
        {255.5f, 65025}, {vx::BitsFloat(0x437F0001), 65025},
        // 256.99999982...: a product rounded to float precision would give 257.
        {vx::BitsFloat(0x3F810101), 256},
        // Below 1/255 the product truncates to 0, however small the value:
        // the largest float below 1/255 (1/255 as a float lies just above),
        // then values whose product would need a shift right by 64 bits or
        // more (1e-20 came out as 47, 2^-47 as 33423360 and 1.5e-33 as
        // 130158008 where the shift count wrapped), down to the smallest
        // normal float.
        {vx::BitsFloat(0x3B808080), 0}, {1.0f / 255.0f, 1},
        {vx::BitsFloat(0x2B800000), 0},  // 2^-40, a shift of 63
        {vx::BitsFloat(0x2B000000), 0},  // 2^-41, a shift of 64
        {1e-20f, 0}, {vx::BitsFloat(0x28000000), 0} /* 2^-47 */, {1.5e-33f, 0},
        {vx::BitsFloat(0x00800000), 0},  // 2^-126
    };
    // The host's rendering thread usually has the x87 unit at single
    // precision (Direct3D 7 sets it so); the result must not depend on it.
    for (uint16_t precision : {0x0300, 0x0000}) {
        uint16_t saved = 0;
        __asm__ volatile("fnstcw %0" : "=m"(saved));
        const uint16_t wanted = uint16_t((saved & ~0x0300) | precision);
        __asm__ volatile("fldcw %0" : : "m"(wanted));
        for (auto [ref, passed] : cases) {
            dx->log.Clear();
            EXPECT_EQ(SetAlphaTestRef(ref), D3D_OK);
            EXPECT_EQ(SetCalls(), (std::vector<Args>{{D3DRENDERSTATE_ALPHAREF, passed}}))
                << "ref " << ref << ", precision control " << (precision >> 8);
        }
        __asm__ volatile("fldcw %0" : : "m"(saved));
    }
}

TEST_F(RenderStateCommands, LockedStatesIgnoreTheCommandsWhichStillReportSuccess) {
    // Puts 1 in the device before the lock, the value GetZBuffer must still find afterwards.
    EXPECT_EQ(EnableZBuffer(), D3D_OK);
    LockZBuffer();
    dx->log.Clear();
    EXPECT_EQ(DisableZBuffer(), D3D_OK);
    EXPECT_EQ(SetRenderState(D3DRENDERSTATE_ZENABLE, 0), D3D_OK);
    // Even a write of the value already held is kept from the device while the lock is on.
    EXPECT_EQ(EnableZBuffer(), D3D_OK);
    EXPECT_TRUE(SetCalls().empty());
    EXPECT_EQ(GetZBuffer(), 1u) << "the state from before the lock";
    EXPECT_EQ(SetZFunc(3), D3D_OK);
    EXPECT_EQ(SetCalls().size(), 1u) << "ZFUNC is not shielded";
    UnlockZBuffer();

    // Both factors start at 2, unlike the 5 and 6 tried under the lock, so a write that got
    // through would show in the getters.
    SetSrcBlendMode(2);
    SetDestBlendMode(2);
    LockBlend();
    dx->log.Clear();
    EXPECT_EQ(SetSrcBlendMode(5), D3D_OK);
    EXPECT_EQ(SetDestBlendMode(6), D3D_OK);
    EXPECT_EQ(EnableAlphaBlending(), D3D_OK);
    // LockBlend covers the two factors but not ALPHABLENDENABLE, so the enable call is the only
    // one to arrive.
    EXPECT_EQ(SetCalls(), (std::vector<Args>{{D3DRENDERSTATE_ALPHABLENDENABLE, 1}}));
    EXPECT_EQ(GetSrcBlendMode(), 2);
    EXPECT_EQ(GetDestBlendMode(), 2);
    // The enable state has a lock of its own. The 1 written just before it must survive
    // DisableAlphaBlending.
    LockAlphaBlending();
    EXPECT_EQ(DisableAlphaBlending(), D3D_OK);
    EXPECT_EQ(GetAlphaBlendingState(), 1u);
    UnlockBlend();
    UnlockAlphaBlending();
}

// Never attached: no device stored, so the commands must not call through a
// null pointer.
class DetachedRenderStateCommands : public DoubleTest {};

TEST_F(DetachedRenderStateCommands, FailWithoutCalling) {
    // The same table as in the attached test, now with every setter expected to return kNoDevice.
    for (const SetterCase& c : Setters()) EXPECT_EQ(c.call(), vx::kNoDevice) << c.name;
    for (const GetterCase& c : Getters()) {
        bool blend = c.renderState == D3DRENDERSTATE_SRCBLEND || c.renderState == D3DRENDERSTATE_DESTBLEND;
        // The blend getters report the missing device; the others return 0, which cannot be told
        // apart from a state that holds 0.
        EXPECT_EQ(c.call(), blend ? static_cast<uint32_t>(vx::kNoDevice) : 0u) << c.name;
    }
    // The results alone would not show a stray call; the empty log does.
    EXPECT_TRUE(dx->log.All().empty());
}

}  // namespace
