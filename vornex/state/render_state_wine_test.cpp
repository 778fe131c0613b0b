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

using SetWordFn = int32_t(__stdcall*)(uint32_t value);
using SetFloatFn = int32_t(__stdcall*)(float value);
using FixedFn = int32_t(__stdcall*)();
using GetFn = uint32_t(__stdcall*)();
using SetStateFn = int32_t(__stdcall*)(uint32_t renderState, uint32_t value);
using SetStateFFn = int32_t(__stdcall*)(uint32_t renderState, float value);
using GetStateFn = uint32_t(__stdcall*)(uint32_t renderState);
using GetStateFFn = float(__stdcall*)(uint32_t renderState);
using FlagFn = void(__stdcall*)();

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class RenderStateCommands : public AttachedHost {
protected:
    DWORD DeviceState(DWORD renderState) {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), &value), D3D_OK);
        return value;
    }
    void Preset(DWORD renderState, DWORD value) {
        ASSERT_EQ(host->device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), value), D3D_OK);
    }
};

// A setter taking a value, its getter (when it has one) and two values the
// device accepts.
struct WordCase {
    const char* setter;
    const char* getter;
    DWORD renderState;
    DWORD first, second;
};

const WordCase kWordCases[] = {
    {"_SetFillMode@4", nullptr, D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME, D3DFILL_SOLID},
    {"_SetShadeMode@4", nullptr, D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT, D3DSHADE_GOURAUD},
    {"_SetCullMode@4", nullptr, D3DRENDERSTATE_CULLMODE, D3DCULL_CW, D3DCULL_NONE},
    {"_SetSrcBlendMode@4", "_GetSrcBlendMode@0", D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {"_SetDestBlendMode@4", "_GetDestBlendMode@0", D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO},
    {"_SetAlphaTestFunc@4", nullptr, D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL, D3DCMP_LESS},
    {"_SetFogMode@4", nullptr, D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR, D3DFOG_EXP2},
    {"_SetFogVertexMode@4", nullptr, D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR, D3DFOG_NONE},
    {"_SetZFunc@4", nullptr, D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER, D3DCMP_LESSEQUAL},
    {"_SetStencilFail@4", "_GetStencilFail@0", D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_KEEP},
    {"_SetStencilZFail@4", "_GetStencilZFail@0", D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_DECR, D3DSTENCILOP_ZERO},
    {"_SetStencilPass@4", "_GetStencilPass@0", D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE, D3DSTENCILOP_INVERT},
    {"_SetStencilFunc@4", "_GetStencilFunc@0", D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL, D3DCMP_ALWAYS},
    {"_SetStencilRef@4", "_GetStencilRef@0", D3DRENDERSTATE_STENCILREF, 0x42, 0},
    {"_SetStencilMask@4", "_GetStencilMask@0", D3DRENDERSTATE_STENCILMASK, 0x0F, 0xFFFFFFFF},
    {"_SetStencilWriteMask@4", "_GetStencilWriteMask@0", D3DRENDERSTATE_STENCILWRITEMASK, 0xF0, 0xFFFFFFFF},
};

TEST_F(RenderStateCommands, ValueSettersAndTheirGettersRoundTripOnTheRealDevice) {
    for (const WordCase& c : kWordCases) {
        SCOPED_TRACE(c.setter);
        auto set = Bind<SetWordFn>(c.setter);
        for (DWORD value : {c.first, c.second}) {
            EXPECT_EQ(set(value), 0);
            EXPECT_EQ(DeviceState(c.renderState), value);
            if (c.getter) {
                EXPECT_EQ(Bind<GetFn>(c.getter)(), value);
            }
        }
    }
}

// The fixed-value switches and the getter that reads their state back.
struct SwitchCase {
    const char* enable;
    const char* disable;
    const char* getter;
    DWORD renderState;
};

const SwitchCase kSwitchCases[] = {
    {"_EnableAlphaBlending@0", "_DisableAlphaBlending@0", "_GetAlphaBlendingState@0", D3DRENDERSTATE_ALPHABLENDENABLE},
    {"_EnableAlphaTesting@0", "_DisableAlphaTesting@0", nullptr, D3DRENDERSTATE_ALPHATESTENABLE},
    {"_EnableFog@0", "_DisableFog@0", nullptr, D3DRENDERSTATE_FOGENABLE},
    {"_EnableRangeFog@0", "_DisableRangeFog@0", nullptr, D3DRENDERSTATE_RANGEFOGENABLE},
    {"_EnableZBuffer@0", "_DisableZBuffer@0", "_GetZBuffer@0", D3DRENDERSTATE_ZENABLE},
    {"_EnableZWrites@0", "_DisableZWrites@0", "_GetZWrites@0", D3DRENDERSTATE_ZWRITEENABLE},
    {"_EnableStencil@0", "_DisableStencil@0", nullptr, D3DRENDERSTATE_STENCILENABLE},
};

TEST_F(RenderStateCommands, SwitchesSetOneAndZeroOnTheRealDevice) {
    for (const SwitchCase& c : kSwitchCases) {
        SCOPED_TRACE(c.enable);
        EXPECT_EQ(Bind<FixedFn>(c.enable)(), 0);
        EXPECT_EQ(DeviceState(c.renderState), 1u);
        if (c.getter) {
            EXPECT_EQ(Bind<GetFn>(c.getter)(), 1u);
        }
        EXPECT_EQ(Bind<FixedFn>(c.disable)(), 0);
        EXPECT_EQ(DeviceState(c.renderState), 0u);
        if (c.getter) {
            EXPECT_EQ(Bind<GetFn>(c.getter)(), 0u);
        }
    }
}

TEST_F(RenderStateCommands, FloatStatesTravelAsBitPatternsBothWays) {
    auto getF = Bind<GetStateFFn>("_GetRenderStateF@4");
    struct Case {
        const char* setter;
        DWORD renderState;
        float value;
    };
    for (Case c : {Case{"_SetFogStart@4", D3DRENDERSTATE_FOGSTART, 12.5f},
                   Case{"_SetFogEnd@4", D3DRENDERSTATE_FOGEND, 100.0f},
                   Case{"_SetFogDensity@4", D3DRENDERSTATE_FOGDENSITY, 0.03125f}}) {
        SCOPED_TRACE(c.setter);
        EXPECT_EQ(Bind<SetFloatFn>(c.setter)(c.value), 0);
        EXPECT_EQ(DeviceState(c.renderState), Bits(c.value));
        EXPECT_EQ(getF(c.renderState), c.value);
    }
    EXPECT_EQ(Bind<SetStateFFn>("_SetRenderStateF@8")(D3DRENDERSTATE_FOGEND, -0.0f), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGEND), 0x80000000u);
}

// A float argument is four bytes on the stack; bound with a 32-bit word in its
// place, the test hands over patterns that a trip through the x87 registers
// would change (a signalling NaN comes out quiet).
TEST_F(RenderStateCommands, FloatSettersPassTheCallersBitsUnchanged) {
    using SetBitsFn = int32_t(__stdcall*)(uint32_t bits);
    using SetStateBitsFn = int32_t(__stdcall*)(uint32_t renderState, uint32_t bits);
    auto setStateF = Bind<SetStateBitsFn>("_SetRenderStateF@8");
    const struct {
        const char* setter;
        DWORD renderState;
    } setters[] = {
        {"_SetFogStart@4", D3DRENDERSTATE_FOGSTART},
        {"_SetFogEnd@4", D3DRENDERSTATE_FOGEND},
        {"_SetFogDensity@4", D3DRENDERSTATE_FOGDENSITY},
    };
    for (DWORD bits : {0x7F800001u, 0xFFC01234u, 0x80000000u, 0x00000001u}) {
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        for (const auto& c : setters) {
            EXPECT_EQ(Bind<SetBitsFn>(c.setter)(bits), 0) << c.setter;
            EXPECT_EQ(DeviceState(c.renderState), bits) << c.setter;
        }
        EXPECT_EQ(setStateF(D3DRENDERSTATE_FOGEND, bits), 0);
        EXPECT_EQ(DeviceState(D3DRENDERSTATE_FOGEND), bits) << "_SetRenderStateF@8";
    }
}

TEST_F(RenderStateCommands, GenericSetterAndGetterReachAnyRealState) {
    auto set = Bind<SetStateFn>("_SetRenderState@8");
    auto get = Bind<GetStateFn>("_GetRenderState@4");
    EXPECT_EQ(set(D3DRENDERSTATE_TEXTUREFACTOR, 0x80FF4020), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_TEXTUREFACTOR), 0x80FF4020u);
    Preset(D3DRENDERSTATE_AMBIENT, 0x00102030);
    EXPECT_EQ(get(D3DRENDERSTATE_AMBIENT), 0x00102030u);
}

TEST_F(RenderStateCommands, AlphaTestRefReachesTheDeviceScaled) {
    auto set = Bind<SetFloatFn>("_SetAlphaTestRef@4");
    float nearlyNext;  // 1.00784313...: times 255 just short of 257
    const uint32_t nearlyNextBits = 0x3F810101;
    std::memcpy(&nearlyNext, &nearlyNextBits, sizeof nearlyNext);
    // Values whose product with 255 truncates to 0 however far below 1/255
    // they lie (the shift that scales them would reach 64 bits and more).
    float twoToMinus47;
    const uint32_t twoToMinus47Bits = 0x28000000;
    std::memcpy(&twoToMinus47, &twoToMinus47Bits, sizeof twoToMinus47);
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

TEST_F(RenderStateCommands, LocksShieldTheStatesFromTheCommandsToo) {
    Preset(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Preset(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    Bind<FlagFn>("_LockZBuffer@0")();
    Bind<FlagFn>("_LockBlend@0")();
    EXPECT_EQ(Bind<FixedFn>("_DisableZBuffer@0")(), 0);
    EXPECT_EQ(Bind<SetStateFn>("_SetRenderState@8")(D3DRENDERSTATE_ZENABLE, 0), 0);
    EXPECT_EQ(Bind<SetWordFn>("_SetSrcBlendMode@4")(D3DBLEND_SRCALPHA), 0);
    EXPECT_EQ(Bind<GetFn>("_GetZBuffer@0")(), DWORD(D3DZB_TRUE));
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(Bind<FixedFn>("_EnableAlphaBlending@0")(), 0);
    EXPECT_EQ(DeviceState(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    Bind<FlagFn>("_UnlockZBuffer@0")();
    Bind<FlagFn>("_UnlockBlend@0")();
}

}  // namespace
