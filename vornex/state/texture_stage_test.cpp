// The texture-stage commands on the DirectX 7 double: which stages each
// command reaches (four different rules), argument orders, float bit
// patterns, results through the interceptor and straight from the device, and
// the failure values of the getters.
#include "state/texture_stage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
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

// The (stage, type, value) of each SetTextureStageState call on `stages`.
std::vector<Args> Calls(const std::vector<uint32_t>& stages, DWORD type, DWORD value) {
    std::vector<Args> calls;
    for (uint32_t stage : stages) calls.push_back({stage, type, value});
    return calls;
}

const std::vector<uint32_t> kEveryStage = {0, 1, 2, 3, 4, 5, 6, 7};

struct StageCase {
    const char* call;
    std::function<int32_t()> run;
    std::vector<Args> reached;  // SetTextureStageState calls the device sees
    int32_t result;
};

// Every setter with the stage numbers at the edges of its rule.
std::vector<StageCase> StageRuleCases() {
    const DWORD lodBias = Word(-0.5f);
    const DWORD scale = Word(1.25f);
    const DWORD aniso[2] = {D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC};
    return {
        // Signed: 0 to 7 is one stage, anything else every stage.
        {"SetTextureStageState(3)", [] { return SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_MODULATE); },
         Calls({3}, D3DTSS_COLOROP, D3DTOP_MODULATE), 0},
        {"SetTextureStageState(0)", [] { return SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE); },
         Calls({0}, D3DTSS_COLOROP, D3DTOP_MODULATE), 0},
        {"SetTextureStageState(7)", [] { return SetTextureStageState(7, D3DTSS_COLOROP, D3DTOP_MODULATE); },
         Calls({7}, D3DTSS_COLOROP, D3DTOP_MODULATE), 0},
        {"SetTextureStageState(8)", [] { return SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_MODULATE); },
         Calls(kEveryStage, D3DTSS_COLOROP, D3DTOP_MODULATE), 0},
        {"SetTextureStageState(-1)", [] { return SetTextureStageState(-1, D3DTSS_COLOROP, D3DTOP_DISABLE); },
         Calls(kEveryStage, D3DTSS_COLOROP, D3DTOP_DISABLE), 0},
        {"SetTextureStageState(INT_MIN)", [] { return SetTextureStageState(INT_MIN, D3DTSS_ALPHAOP, 2); },
         Calls(kEveryStage, D3DTSS_ALPHAOP, 2), 0},
        // Same rule, state first and the value's bit pattern.
        {"SetTextureStageStateF(2)", [] { return SetTextureStageStateF(D3DTSS_BUMPENVLSCALE, 2, 1.25f); },
         Calls({2}, D3DTSS_BUMPENVLSCALE, scale), 0},
        {"SetTextureStageStateF(9)", [] { return SetTextureStageStateF(D3DTSS_BUMPENVLSCALE, 9, 1.25f); },
         Calls(kEveryStage, D3DTSS_BUMPENVLSCALE, scale), 0},
        {"SetTextureStageStateF(-8)", [] { return SetTextureStageStateF(D3DTSS_BUMPENVLSCALE, -8, 1.25f); },
         Calls(kEveryStage, D3DTSS_BUMPENVLSCALE, scale), 0},
        // Unsigned, bias first: above 7, negative stages included, is every stage.
        {"SetMipmapLODBias(2)", [] { return SetMipmapLODBias(-0.5f, 2); },
         Calls({2}, D3DTSS_MIPMAPLODBIAS, lodBias), 0},
        {"SetMipmapLODBias(7)", [] { return SetMipmapLODBias(-0.5f, 7); },
         Calls({7}, D3DTSS_MIPMAPLODBIAS, lodBias), 0},
        {"SetMipmapLODBias(8)", [] { return SetMipmapLODBias(-0.5f, 8); },
         Calls(kEveryStage, D3DTSS_MIPMAPLODBIAS, lodBias), 0},
        {"SetMipmapLODBias(-1)", [] { return SetMipmapLODBias(-0.5f, uint32_t(-1)); },
         Calls(kEveryStage, D3DTSS_MIPMAPLODBIAS, lodBias), 0},
        // Only 8 exactly is every stage; anything else goes to the device as it is.
        {"SetTexMinFilterAnisotropic(8)", [] { return SetTexMinFilterAnisotropic(8); },
         Calls(kEveryStage, aniso[0], aniso[1]), 0},
        {"SetTexMinFilterAnisotropic(0)", [] { return SetTexMinFilterAnisotropic(0); },
         Calls({0}, aniso[0], aniso[1]), 0},
        {"SetTexMinFilterAnisotropic(9)", [] { return SetTexMinFilterAnisotropic(9); },
         Calls({9}, aniso[0], aniso[1]), 0},
        {"SetTexMinFilterAnisotropic(-1)", [] { return SetTexMinFilterAnisotropic(uint32_t(-1)); },
         Calls({0xFFFFFFFFu}, aniso[0], aniso[1]), 0},
        // Refused outside 0 to 7, with no call.
        {"SetTexStageTransFlags(5)", [] { return SetTexStageTransFlags(5, 2); },
         Calls({5}, D3DTSS_TEXTURETRANSFORMFLAGS, 2), 0},
        {"SetTexStageTransFlags(8)", [] { return SetTexStageTransFlags(8, 2); }, {}, -1},
        {"SetTexStageTransFlags(-1)", [] { return SetTexStageTransFlags(-1, 2); }, {}, -1},
        {"SetTexStageCoordIndex(0)", [] { return SetTexStageCoordIndex(0, 1); },
         Calls({0}, D3DTSS_TEXCOORDINDEX, 1), 0},
        {"SetTexStageCoordIndex(7)", [] { return SetTexStageCoordIndex(7, 3); },
         Calls({7}, D3DTSS_TEXCOORDINDEX, 3), 0},
        {"SetTexStageCoordIndex(8)", [] { return SetTexStageCoordIndex(8, 1); }, {}, -1},
        {"SetTexStageCoordIndex(-2)", [] { return SetTexStageCoordIndex(-2, 1); }, {}, -1},
    };
}

using StageCommands = AttachedDouble;

TEST_F(StageCommands, EachSetterReachesTheStagesItsRuleNames) {
    for (const StageCase& c : StageRuleCases()) {
        SCOPED_TRACE(c.call);
        dx->log.Clear();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(dx->log.ArgsOf("SetTextureStageState"), c.reached);
    }
}

TEST_F(StageCommands, SettersSeeZeroFromTheInterceptorWhateverTheDeviceSays) {
    dx->device->FailAlways("SetTextureStageState", E_FAIL);
    EXPECT_EQ(SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), 0);
    EXPECT_EQ(dx->log.Count("SetTextureStageState"), 8) << "no early stop: every call looked successful";
    EXPECT_EQ(SetTexStageTransFlags(1, 0), 0);
    EXPECT_EQ(SetTexStageCoordIndex(2, 1), 0);
    EXPECT_EQ(SetMipmapLODBias(1.0f, 3), 0);
    EXPECT_EQ(SetMipmapLODBias(1.0f, 8), 0);
    EXPECT_EQ(SetTexMinFilterAnisotropic(4), 0);
    EXPECT_EQ(SetTexMinFilterAnisotropic(8), 0);
}

// With the bump set-up on and a stage reset pending, the all-stage form is
// eight ordinary calls: the first performs the reset, the one on stage 1 is
// followed by the bump set-up.
TEST_F(StageCommands, AllStageFormRunsTheResetOnceAndTheBumpSetUpAfterStageOne) {
    EnableRenderBumpTexture();
    RenderBlack();
    EXPECT_EQ(SetTextureStageState(-1, D3DTSS_MAGFILTER, D3DTFN_LINEAR), 0);

    std::vector<Args> calls = dx->log.ArgsOf("SetTextureStageState");
    ASSERT_EQ(calls.size(), 8u + 16u + 9u);
    EXPECT_EQ(calls[0], (Args{0, D3DTSS_MAGFILTER, D3DTFN_LINEAR}));
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(calls[i][0], uint32_t((i - 1) / 2)) << "reset of stages 0 to 7";
    EXPECT_EQ(calls[17], (Args{1, D3DTSS_MAGFILTER, D3DTFN_LINEAR}));
    for (int i = 18; i < 27; ++i) EXPECT_EQ(calls[i][0], 1u) << "bump set-up on stage 1";
    EXPECT_EQ(calls[18], (Args{1, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP}));
    for (uint32_t stage = 2; stage < 8; ++stage)
        EXPECT_EQ(calls[27 + stage - 2], (Args{stage, D3DTSS_MAGFILTER, D3DTFN_LINEAR}));
    EXPECT_EQ(vx::state.renderBlackPending, 0u);
}

TEST_F(StageCommands, GettersTakeTheStateFirstAndReturnWhatTheDeviceHolds) {
    dx->device->stageStates[{2, D3DTSS_MINFILTER}] = D3DTFN_ANISOTROPIC;
    dx->device->stageStates[{4, D3DTSS_MIPMAPLODBIAS}] = Word(-0.75f);
    dx->device->stageStates[{5, D3DTSS_BUMPENVMAT10}] = Word(3.5f);

    EXPECT_EQ(GetTextureStageState(D3DTSS_MINFILTER, 2), int32_t(D3DTFN_ANISOTROPIC));
    EXPECT_EQ(dx->log.ArgsOf("GetTextureStageState")[0][0], 2u) << "stage";
    EXPECT_EQ(dx->log.ArgsOf("GetTextureStageState")[0][1], D3DTSS_MINFILTER) << "type";
    EXPECT_EQ(GetTextureStageStateF(D3DTSS_BUMPENVMAT10, 5), 3.5f);
    EXPECT_EQ(GetMipmapLODBias(4), -0.75f);
    EXPECT_EQ(GetTextureStageStateF(D3DTSS_MIPMAPLODBIAS, 4), -0.75f);
}

TEST_F(StageCommands, GettersReportARefusedReadByTheirFailureValue) {
    dx->device->stageStates[{1, D3DTSS_MIPMAPLODBIAS}] = Word(2.0f);
    dx->device->FailAlways("GetTextureStageState", DDERR_INVALIDPARAMS);
    EXPECT_EQ(GetTextureStageState(D3DTSS_MIPMAPLODBIAS, 1), -1);
    EXPECT_EQ(GetTextureStageStateF(D3DTSS_MIPMAPLODBIAS, 1), -1.0f);
    EXPECT_EQ(GetMipmapLODBias(1), 0.0f);
}

// Not attached, the calls reach the device's own method and its results come
// back: the all-stage forms stop at the first failure, except the anisotropic
// filter, which reports its last call.
class StageCommandsOnTheDevice : public DoubleTest {
protected:
    void SetUp() override {
        DoubleTest::SetUp();
        vx::state.device = device();
        // Stage 3 refuses.
        dx->device->OnCall("SetTextureStageState", [this](const vx::testing::Call& call) {
            if (call.args[0] == 3) dx->device->Fail("SetTextureStageState", refusal);
        });
    }
    static constexpr HRESULT refusal = DDERR_INVALIDPARAMS;
};

TEST_F(StageCommandsOnTheDevice, AllStageFormsStopAtTheFirstRefusalOrReportTheLastCall) {
    const struct {
        const char* call;
        std::function<int32_t()> run;
        size_t calls;
        int32_t result;
    } cases[] = {
        {"SetTextureStageState(8)", [] { return SetTextureStageState(8, D3DTSS_COLOROP, 1); }, 4, refusal},
        {"SetTextureStageStateF(-1)", [] { return SetTextureStageStateF(D3DTSS_BUMPENVMAT00, -1, 1.0f); }, 4,
         refusal},
        {"SetMipmapLODBias(8)", [] { return SetMipmapLODBias(0.5f, 8); }, 4, refusal},
        {"SetTexMinFilterAnisotropic(8)", [] { return SetTexMinFilterAnisotropic(8); }, 8, D3D_OK},
        {"SetTextureStageState(3)", [] { return SetTextureStageState(3, D3DTSS_COLOROP, 1); }, 1, refusal},
        {"SetTexStageCoordIndex(3)", [] { return SetTexStageCoordIndex(3, 1); }, 1, refusal},
        {"SetTexStageTransFlags(3)", [] { return SetTexStageTransFlags(3, 0); }, 1, refusal},
        {"SetTexMinFilterAnisotropic(3)", [] { return SetTexMinFilterAnisotropic(3); }, 1, refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        dx->log.Clear();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(dx->log.ArgsOf("SetTextureStageState").size(), c.calls);
    }
    // The anisotropic form reports the last call, refused or not.
    dx->device->OnCall("SetTextureStageState", [this](const vx::testing::Call& call) {
        if (call.args[0] == 7) dx->device->Fail("SetTextureStageState", refusal);
    });
    EXPECT_EQ(SetTexMinFilterAnisotropic(8), refusal);
}

// No stored device (never attached, or detached): nothing is called and each
// command gives its failure value.
TEST_F(DoubleTest, StageCommandsWithoutADeviceFailWithoutACall) {
    ASSERT_EQ(vx::state.device, nullptr);
    EXPECT_EQ(SetTextureStageState(1, D3DTSS_COLOROP, 1), vx::kNoDevice);
    EXPECT_EQ(SetTextureStageState(8, D3DTSS_COLOROP, 1), vx::kNoDevice);
    EXPECT_EQ(SetTextureStageStateF(D3DTSS_BUMPENVMAT00, 0, 1.0f), vx::kNoDevice);
    EXPECT_EQ(SetTexStageTransFlags(0, 1), vx::kNoDevice);
    EXPECT_EQ(SetTexStageTransFlags(8, 1), -1) << "the stage is refused first";
    EXPECT_EQ(SetTexStageCoordIndex(0, 1), vx::kNoDevice);
    EXPECT_EQ(SetMipmapLODBias(1.0f, 0), vx::kNoDevice);
    EXPECT_EQ(SetTexMinFilterAnisotropic(8), vx::kNoDevice);
    EXPECT_EQ(GetTextureStageState(D3DTSS_COLOROP, 0), -1);
    EXPECT_EQ(GetTextureStageStateF(D3DTSS_COLOROP, 0), -1.0f);
    EXPECT_EQ(GetMipmapLODBias(0), 0.0f);
    EXPECT_TRUE(dx->log.All().empty());
}

}  // namespace
