// The render-state commands against Wine's real device, through vornex.dll
// bound by decorated name. What a command set is read back through the
// device's own GetRenderState, and what the device holds is read back through
// the command's getter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "attached_host.h"

namespace {

using vx_wine::AttachedHost;

// Copies the float's bytes rather than converting its value, so 12.5f gives 0x41480000 and not 12;
// memcpy does this without breaking the aliasing rules.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The two helpers talk to the host's device directly, giving the tests a second path beside the
// commands: a setter is checked with DeviceState, and a getter can be checked against a value
// placed by Preset.
class RenderStateCommands : public AttachedHost {
protected:
    DWORD DeviceState(DWORD renderState) {
        // A recognisable filler: if the read fails and writes nothing, the caller's comparison
        // sees this value and not an accidental 0 or 1.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), &value), D3D_OK);
        return value;
    }
    // Returns void because ASSERT_EQ needs a function that can return without a value. A failure
    // there leaves only this helper, and the calling test runs on.
    void Preset(DWORD renderState, DWORD value) {
        ASSERT_EQ(host->device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), value), D3D_OK);
    }
};

// A setter taking a value, its getter (when it has one) and two values the
// device accepts.
struct WordCase {
    // One signature serves the whole table, so a setter can have a row only if its type matches
    // SetFillMode's; the getters are likewise tied to GetSrcBlendMode's.
    HOST_EXPORT_TYPE(SetFillMode) setter;
    HOST_WORDS_TYPE(GetSrcBlendMode) getter;  // {nullptr}: none
    DWORD renderState;
    // The two must differ. The device may already hold the first value, but writing the second
    // straight after it has to change the state, so a setter that does nothing cannot pass.
    DWORD first, second;
};

const WordCase kWordCases[] = {
    {HOST_EXPORT(SetFillMode), nullptr, D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME, D3DFILL_SOLID},
    {HOST_EXPORT(SetShadeMode), nullptr, D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT, D3DSHADE_GOURAUD},
    {HOST_EXPORT(SetCullMode), nullptr, D3DRENDERSTATE_CULLMODE, D3DCULL_CW, D3DCULL_NONE},
    {HOST_EXPORT(SetSrcBlendMode), HOST_WORDS(GetSrcBlendMode), D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA,
     D3DBLEND_ONE},
    {HOST_EXPORT(SetDestBlendMode), HOST_WORDS(GetDestBlendMode), D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA,
     D3DBLEND_ZERO},
    {HOST_EXPORT(SetAlphaTestFunc), nullptr, D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL, D3DCMP_LESS},
    {HOST_EXPORT(SetFogMode), nullptr, D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR, D3DFOG_EXP2},
    {HOST_EXPORT(SetFogVertexMode), nullptr, D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR, D3DFOG_NONE},
    {HOST_EXPORT(SetZFunc), nullptr, D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER, D3DCMP_LESSEQUAL},
    {HOST_EXPORT(SetStencilFail), HOST_WORDS(GetStencilFail), D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_INCRSAT,
     D3DSTENCILOP_KEEP},
    {HOST_EXPORT(SetStencilZFail), HOST_WORDS(GetStencilZFail), D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_DECR,
     D3DSTENCILOP_ZERO},
    {HOST_EXPORT(SetStencilPass), HOST_WORDS(GetStencilPass), D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE,
     D3DSTENCILOP_INVERT},
    {HOST_EXPORT(SetStencilFunc), HOST_WORDS(GetStencilFunc), D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL, D3DCMP_ALWAYS},
    {HOST_EXPORT(SetStencilRef), HOST_WORDS(GetStencilRef), D3DRENDERSTATE_STENCILREF, 0x42, 0},
    {HOST_EXPORT(SetStencilMask), HOST_WORDS(GetStencilMask), D3DRENDERSTATE_STENCILMASK, 0x0F, 0xFFFFFFFF},
    {HOST_EXPORT(SetStencilWriteMask), HOST_WORDS(GetStencilWriteMask), D3DRENDERSTATE_STENCILWRITEMASK, 0xF0,
     0xFFFFFFFF},
};

TEST_F(RenderStateCommands, ValueSettersAndTheirGettersRoundTripOnTheRealDevice) {
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(c.setter);
        auto set = Bind(c.setter);
        for (DWORD value : {c.first, c.second}) {
            EXPECT_EQ(set(value), 0);
            EXPECT_EQ(DeviceState(c.renderState), value);
            // Rows built with nullptr have a null name and nothing to bind, so for them only the
            // device's own reading is checked.
            if (c.getter.name) {
                EXPECT_EQ(Bind(c.getter)(), value);
            }
        }
    }
}

// The fixed-value switches and the getter that reads their state back.
struct SwitchCase {
    HOST_EXPORT_TYPE(EnableAlphaBlending) enable;
    HOST_EXPORT_TYPE(DisableAlphaBlending) disable;
    HOST_WORDS_TYPE(GetAlphaBlendingState) getter;  // {nullptr}: none
    DWORD renderState;
};

const SwitchCase kSwitchCases[] = {
    {HOST_EXPORT(EnableAlphaBlending), HOST_EXPORT(DisableAlphaBlending), HOST_WORDS(GetAlphaBlendingState),
     D3DRENDERSTATE_ALPHABLENDENABLE},
    {HOST_EXPORT(EnableAlphaTesting), HOST_EXPORT(DisableAlphaTesting), nullptr, D3DRENDERSTATE_ALPHATESTENABLE},
    {HOST_EXPORT(EnableFog), HOST_EXPORT(DisableFog), nullptr, D3DRENDERSTATE_FOGENABLE},
    {HOST_EXPORT(EnableRangeFog), HOST_EXPORT(DisableRangeFog), nullptr, D3DRENDERSTATE_RANGEFOGENABLE},
    {HOST_EXPORT(EnableZBuffer), HOST_EXPORT(DisableZBuffer), HOST_WORDS(GetZBuffer), D3DRENDERSTATE_ZENABLE},
    {HOST_EXPORT(EnableZWrites), HOST_EXPORT(DisableZWrites), HOST_WORDS(GetZWrites), D3DRENDERSTATE_ZWRITEENABLE},
    {HOST_EXPORT(EnableStencil), HOST_EXPORT(DisableStencil), nullptr, D3DRENDERSTATE_STENCILENABLE},
};

// Enabling comes first, so the 0 read at the end of each row has to come from the disable command
// and cannot be left over from before.
TEST_F(RenderStateCommands, SwitchesSetOneAndZeroOnTheRealDevice) {
    for (const SwitchCase& c : kSwitchCases) {
        SCOPED_TRACE(c.enable);
        EXPECT_EQ(Bind(c.enable)(), 0);
        // For D3DRENDERSTATE_ZENABLE this 1 is D3DZB_TRUE, so the depth-buffer row fits the same
        // one-and-zero rule as the plain boolean states.
        EXPECT_EQ(DeviceState(c.renderState), 1u);
        if (c.getter.name) {
            EXPECT_EQ(Bind(c.getter)(), 1u);
        }
        EXPECT_EQ(Bind(c.disable)(), 0);
        EXPECT_EQ(DeviceState(c.renderState), 0u);
        if (c.getter.name) {
            EXPECT_EQ(Bind(c.getter)(), 0u);
        }
    }
}

// Each value goes in through its named setter, is compared as a 32-bit word on the device, and
// comes back as a float through GetRenderStateF. All three values are exact in binary, so plain
// equality is enough and no tolerance is needed.
TEST_F(RenderStateCommands, FloatStatesTravelAsBitPatternsBothWays) {
    auto getF = Bind(HOST_EXPORT(GetRenderStateF));
    struct Case {
        HOST_EXPORT_TYPE(SetFogStart) setter;
        DWORD renderState;
        float value;
    };
    for (Case c : {Case{HOST_EXPORT(SetFogStart), D3DRENDERSTATE_FOGSTART, 12.5f},
                   Case{HOST_EXPORT(SetFogEnd), D3DRENDERSTATE_FOGEND, 100.0f},
                   Case{HOST_EXPORT(SetFogDensity), D3DRENDERSTATE_FOGDENSITY, 0.03125f}}) {
        SCOPED_TRACE(c.setter);
        EXPECT_EQ(Bind(c.setter)(c.value), 0);
        EXPECT_EQ(DeviceState(c.renderState), Bits(c.value));
        EXPECT_EQ(getF(c.renderState), c.value);
    }
    // Negative zero compares equal to 0.0f as a float, so only the word 0x80000000 shows that the
    // sign bit survived. FOGEND held 100.0f from the loop, so the change is this call's.
    EXPECT_EQ(Bind(HOST_EXPORT(SetRenderStateF))(D3DRENDERSTATE_FOGEND, -0.0f), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGEND), 0x80000000u);
}

// A float argument is four bytes on the stack; bound with a 32-bit word in its
// place, the test hands over patterns that a trip through the x87 registers
// would change (a signalling NaN comes out quiet).
TEST_F(RenderStateCommands, FloatSettersPassTheCallersBitsUnchanged) {
    auto setStateF = Bind(hostsim::AsWords(HOST_EXPORT(SetRenderStateF)));
    const struct {
        HOST_EXPORT_TYPE(SetFogStart) setter;
        DWORD renderState;
    } setters[] = {
        {HOST_EXPORT(SetFogStart), D3DRENDERSTATE_FOGSTART},
        {HOST_EXPORT(SetFogEnd), D3DRENDERSTATE_FOGEND},
        {HOST_EXPORT(SetFogDensity), D3DRENDERSTATE_FOGDENSITY},
    };
    // In order: a signalling NaN, a negative quiet NaN with payload bits, negative zero and the
    // smallest denormal. Quieting the first would give 0x7FC00001. NaNs never compare equal as
    // floats, so everything here is compared as words.
    for (DWORD bits : {0x7F800001u, 0xFFC01234u, 0x80000000u, 0x00000001u}) {
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        for (const auto& c : setters) {
            EXPECT_EQ(Bind(hostsim::AsWords(c.setter))(bits), 0u) << c.setter;
            EXPECT_EQ(DeviceState(c.renderState), bits) << c.setter;
        }
        EXPECT_EQ(setStateF(D3DRENDERSTATE_FOGEND, bits), 0u);
        EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGEND), bits) << HOST_EXPORT(SetRenderStateF);
    }
}

// Each direction is checked against the device alone: the value set by command is read from the
// device, and the value read by command was put there by Preset. An error shared by setter and
// getter therefore cannot cancel out.
TEST_F(RenderStateCommands, GenericSetterAndGetterReachAnyRealState) {
    auto set = Bind(HOST_EXPORT(SetRenderState));
    auto get = Bind(HOST_EXPORT(GetRenderState));
    EXPECT_EQ(set(D3DRENDERSTATE_TEXTUREFACTOR, 0x80FF4020), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_TEXTUREFACTOR), 0x80FF4020u);
    Preset(D3DRENDERSTATE_AMBIENT, 0x00102030);
    EXPECT_EQ(get(D3DRENDERSTATE_AMBIENT), 0x00102030u);
}

// The expected word is the reference times 255 with the fraction dropped: 0.5 gives 127.5 and so
// 127, 0.25 gives 63.75 and so 63. Negative references give 0.
TEST_F(RenderStateCommands, AlphaTestRefReachesTheDeviceScaled) {
    auto set = Bind(HOST_EXPORT(SetAlphaTestRef));
    float nearlyNext;  // 1.00784313...: times 255 just short of 257
    // The product is about 256.9999999. Floats near 257 are about 0.00003 apart, so rounding the
    // product to a float before truncating would give 257 instead of the expected 256.
    const uint32_t nearlyNextBits = 0x3F810101;
    std::memcpy(&nearlyNext, &nearlyNextBits, sizeof nearlyNext);
    // Values whose product with 255 truncates to 0 however far below 1/255
    // they lie (the shift that scales them would reach 64 bits and more).
    float twoToMinus47;
    const uint32_t twoToMinus47Bits = 0x28000000;
    std::memcpy(&twoToMinus47, &twoToMinus47Bits, sizeof twoToMinus47);
    // 1000.0f expects 65025, which is 255 times 255, not 255000: large references are capped,
    // while 1.0 is not the upper limit. The repeated 1.0f entries put 255 back between the tiny
    // values, so each expected 0 has to be written afresh.
    const std::vector<std::pair<float, DWORD>> cases = {
        {0.5f, 127},   {1.0f, 255}, {-3.0f, 0},        {0.25f, 63}, {1000.0f, 65025}, {nearlyNext, 256},
        {1e-20f, 0},   {1.0f, 255}, {twoToMinus47, 0}, {1.0f, 255}, {1.5e-33f, 0},    {1.0f, 255},
        {1.18e-38f, 0},
    };
    for (auto [ref, value] : cases) {
        EXPECT_EQ(set(ref), 0);
        EXPECT_EQ(DeviceState(D3DRENDERSTATE_ALPHAREF), value) << "ref " << ref;
    }
}

// A locked state keeps its value while the commands still return 0, so callers cannot tell from
// the result that a write was dropped. The presets come before the locks to fix the values that
// must survive.
TEST_F(RenderStateCommands, LocksShieldTheStatesFromTheCommandsToo) {
    Preset(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Preset(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    Bind(HOST_EXPORT(LockZBuffer))();
    Bind(HOST_EXPORT(LockBlend))();
    EXPECT_EQ(Bind(HOST_EXPORT(DisableZBuffer))(), 0);
    // The generic setter is held back by the lock just as the named switch is, so it offers no way
    // round it.
    EXPECT_EQ(Bind(HOST_EXPORT(SetRenderState))(D3DRENDERSTATE_ZENABLE, 0), 0);
    EXPECT_EQ(Bind(HOST_EXPORT(SetSrcBlendMode))(D3DBLEND_SRCALPHA), 0);
    EXPECT_EQ(Bind(HOST_EXPORT(GetZBuffer))(), DWORD(D3DZB_TRUE));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ONE));
    // LockBlend holds the source blend factor but not the blending switch, which still reaches the
    // device as 1.
    EXPECT_EQ(Bind(HOST_EXPORT(EnableAlphaBlending))(), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    Bind(HOST_EXPORT(UnlockZBuffer))();
    Bind(HOST_EXPORT(UnlockBlend))();
}

}  // namespace
