// The texture-stage, transform, light, clip-plane and clear commands against
// Wine's real device, through vornex.dll bound by decorated name as the host
// runtime binds it. Each test checks what the device itself now holds, read
// through its own methods.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "attached_host.h"

namespace {

using vx_wine::AttachedHost;
using vx_wine::Bits;

// Direct3D 7 numbers its texture stages 0 to 7. The helpers loop up to this count and the expected
// vectors are built to the same length, so comparing whole vectors also catches a write to a stage
// that should have been left alone.
constexpr int kStages = 8;

// State is set up and read back on the device itself, not through the exports under test. An
// export setter and getter that shared one mistake would agree with each other, but not with what
// these helpers read.
class StageCommands : public AttachedHost {
protected:
    // What the device holds for `type` on `stage`, asked directly.
    DWORD DeviceStage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
        // The odd starting value makes a read that writes nothing stand out, where a zero could
        // pass for a real state. The check below is an EXPECT because ASSERT needs a function that
        // returns void.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetTextureStageState(stage, type, &value), D3D_OK);
        return value;
    }
    // The position in the result is the stage number, so a failed vector comparison shows which
    // stage differs.
    std::vector<DWORD> AllStages(D3DTEXTURESTAGESTATETYPE type) {
        std::vector<DWORD> values;
        for (DWORD s = 0; s < kStages; ++s) values.push_back(DeviceStage(s, type));
        return values;
    }
    // Puts a known value on every stage through the device's own method.
    void Preset(D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        // A failed ASSERT leaves Preset only. The calling test runs on with the failure recorded,
        // and its later comparisons may then fail as a consequence.
        for (DWORD s = 0; s < kStages; ++s) ASSERT_EQ(host->device->SetTextureStageState(s, type, value), D3D_OK);
    }
};

TEST_F(StageCommands, StageStatesRoundTripThroughTheExportsOnOneStage) {
    auto set = Bind(HOST_EXPORT(SetTextureStageState));
    auto get = Bind(HOST_EXPORT(GetTextureStageState));
    // Direct3D's default for stage 0 is to modulate, not to disable. Presetting all the stages
    // gives the expected vector one base value, whatever the device held before.
    Preset(D3DTSS_COLOROP, D3DTOP_DISABLE);

    EXPECT_EQ(set(3, D3DTSS_COLOROP, D3DTOP_MODULATE), 0);

    std::vector<DWORD> expected(kStages, D3DTOP_DISABLE);
    expected[3] = D3DTOP_MODULATE;
    EXPECT_EQ(AllStages(D3DTSS_COLOROP), expected);
    // The getter takes the state first, the stage second.
    EXPECT_EQ(get(D3DTSS_COLOROP, 3), D3DTOP_MODULATE);
    // Stage 2 must still read as disabled. Together with the read of stage 3 this shows that the
    // getter uses its stage argument.
    EXPECT_EQ(get(D3DTSS_COLOROP, 2), D3DTOP_DISABLE);
}

TEST_F(StageCommands, FloatStatesRoundTripAsBitPatterns) {
    auto setF = Bind(HOST_EXPORT(SetTextureStageStateF));
    auto getF = Bind(HOST_EXPORT(GetTextureStageStateF));
    auto setBias = Bind(HOST_EXPORT(SetMipmapLODBias));
    auto getBias = Bind(HOST_EXPORT(GetMipmapLODBias));
    Preset(D3DTSS_MIPMAPLODBIAS, Bits(0.0f));

    // The state's DWORD carries the float's bits, not a converted number: -1.75f is stored as
    // 0xBFE00000, where a conversion to integer would give -1. The value is exact in binary, so
    // the plain equality checks on floats are fair.
    EXPECT_EQ(setF(D3DTSS_BUMPENVMAT01, 2, -1.75f), 0);
    EXPECT_EQ(DeviceStage(2, D3DTSS_BUMPENVMAT01), Bits(-1.75f));
    EXPECT_EQ(getF(D3DTSS_BUMPENVMAT01, 2), -1.75f);

    // The bias setter takes the value first and the stage second, while the general float setter
    // above takes the state, the stage and then the value.
    EXPECT_EQ(setBias(-0.5f, 2), 0);
    EXPECT_EQ(DeviceStage(2, D3DTSS_MIPMAPLODBIAS), Bits(-0.5f));
    EXPECT_EQ(getBias(2), -0.5f);
    EXPECT_EQ(getBias(1), 0.0f) << "only stage 2 was set";
}

// A float argument is four bytes on the stack; bound with a 32-bit word in its
// place, the test hands over patterns that a trip through the x87 registers
// would change (a signalling NaN comes out quiet).
TEST_F(StageCommands, FloatSettersPassTheCallersBitsUnchanged) {
    auto setF = Bind(hostsim::AsWords(HOST_EXPORT(SetTextureStageStateF)));
    auto setBias = Bind(hostsim::AsWords(HOST_EXPORT(SetMipmapLODBias)));
    // Each row is a value that float handling can spoil unnoticed. Quietened, 0x7F800001 becomes
    // 0x7FC00001; negative zero compares equal to positive zero as a float; the denormal becomes
    // zero if denormals are flushed.
    const struct {
        const char* pattern;
        DWORD bits;
    } patterns[] = {
        {"signalling NaN", 0x7F800001},
        {"negative zero", 0x80000000},
        {"smallest denormal", 0x00000001},
    };
    for (const auto& row : patterns) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(setF(D3DTSS_BUMPENVMAT11, 6, row.bits), 0u);
        // The comparison is between DWORDs because a float comparison would fail for a NaN even
        // when its bits are right, and would accept the wrong sign on a zero.
        EXPECT_EQ(DeviceStage(6, D3DTSS_BUMPENVMAT11), row.bits);
        EXPECT_EQ(setBias(row.bits, 4), 0u);
        EXPECT_EQ(DeviceStage(4, D3DTSS_MIPMAPLODBIAS), row.bits);
    }
}

// Every form that means "all eight stages", each with its own rule for which
// stage numbers mean that.
TEST_F(StageCommands, AllStageFormsReachEveryStage) {
    auto set = Bind(HOST_EXPORT(SetTextureStageState));
    auto setF = Bind(HOST_EXPORT(SetTextureStageStateF));
    auto setBias = Bind(HOST_EXPORT(SetMipmapLODBias));
    auto anisotropic = Bind(HOST_EXPORT(SetTexMinFilterAnisotropic));

    // In each row `before` and `after` differ, so a stage that the command misses keeps its old
    // value and shows up. The bias setter takes its stage unsigned, so its -1 arrives as
    // 0xFFFFFFFF and needs the cast; the -3 row shows that a negative stage other than -1 also
    // counts for the float setter.
    const struct {
        const char* form;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD before;
        DWORD after;
        std::function<int32_t()> run;
    } cases[] = {
        {"SetTextureStageState(8)", D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_SELECTARG1,
         [&] { return set(8, D3DTSS_COLOROP, D3DTOP_SELECTARG1); }},
        {"SetTextureStageState(-1)", D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_MODULATE,
         [&] { return set(-1, D3DTSS_COLOROP, D3DTOP_MODULATE); }},
        {"SetTextureStageStateF(-3)", D3DTSS_BUMPENVLSCALE, Bits(0.0f), Bits(2.5f),
         [&] { return setF(D3DTSS_BUMPENVLSCALE, -3, 2.5f); }},
        {"SetMipmapLODBias(-1)", D3DTSS_MIPMAPLODBIAS, Bits(0.0f), Bits(-0.5f),
         [&] { return setBias(-0.5f, uint32_t(-1)); }},
        {"SetMipmapLODBias(8)", D3DTSS_MIPMAPLODBIAS, Bits(0.0f), Bits(1.5f), [&] { return setBias(1.5f, 8); }},
        {"SetTexMinFilterAnisotropic(8)", D3DTSS_MINFILTER, D3DTFN_POINT, D3DTFN_ANISOTROPIC,
         [&] { return anisotropic(8); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.form);
        // Several rows write the same state, so each starts from a fresh preset. Without it,
        // stages left over from the previous row could hide a command that does nothing.
        Preset(row.type, row.before);
        EXPECT_EQ(row.run(), 0);
        EXPECT_EQ(AllStages(row.type), std::vector<DWORD>(kStages, row.after));
    }
}

// The eight calls of an all-stage form are ordinary texture-stage calls: the
// one on stage 1 is followed by the bump set-up, which leaves stage 1 bump
// mapping whatever the command set.
TEST_F(StageCommands, AllStageFormRunsTheBumpSetUpOnTheRealDevice) {
    auto set = Bind(HOST_EXPORT(SetTextureStageState));
    auto enableBump = Bind(HOST_EXPORT(EnableRenderBumpTexture));
    auto disableBump = Bind(HOST_EXPORT(DisableRenderBumpTexture));
    Preset(D3DTSS_COLOROP, D3DTOP_DISABLE);

    // Bump rendering has to be on before the all-stage call, because the set-up runs as part of
    // that call's stage 1 step. Switching it off afterwards does not undo the stage: the reads
    // below come after disableBump and still expect bump mapping there.
    enableBump();
    EXPECT_EQ(set(8, D3DTSS_COLOROP, D3DTOP_MODULATE), 0);
    disableBump();

    std::vector<DWORD> expected(kStages, D3DTOP_MODULATE);
    expected[1] = D3DTOP_BUMPENVMAP;
    EXPECT_EQ(AllStages(D3DTSS_COLOROP), expected);
    EXPECT_EQ(DeviceStage(1, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
}

// The numbers 8 and -1, which mean every stage to the setters tested above, are errors to these
// two commands. The refusal is a plain -1, and nothing may be written.
TEST_F(StageCommands, NamedSingleStageSettersRefuseStagesOutsideTheDevice) {
    auto transFlags = Bind(HOST_EXPORT(SetTexStageTransFlags));
    auto coordIndex = Bind(HOST_EXPORT(SetTexStageCoordIndex));
    Preset(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    Preset(D3DTSS_TEXCOORDINDEX, 0);

    EXPECT_EQ(transFlags(8, D3DTTFF_COUNT2), -1);
    EXPECT_EQ(transFlags(-1, D3DTTFF_COUNT2), -1);
    EXPECT_EQ(coordIndex(8, 1), -1);
    // The return value alone would not show a setter that writes first and then reports failure,
    // so all eight stages are compared with their presets.
    EXPECT_EQ(AllStages(D3DTSS_TEXTURETRANSFORMFLAGS), std::vector<DWORD>(kStages, D3DTTFF_DISABLE));
    EXPECT_EQ(AllStages(D3DTSS_TEXCOORDINDEX), std::vector<DWORD>(kStages, 0));

    // Valid stages follow the refused ones. Stage 7 is the last the device has, so with the
    // refused 8 it tests both sides of the upper limit.
    EXPECT_EQ(transFlags(5, D3DTTFF_COUNT2), 0);
    EXPECT_EQ(coordIndex(7, 1), 0);
    EXPECT_EQ(DeviceStage(5, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
    EXPECT_EQ(DeviceStage(4, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
    EXPECT_EQ(DeviceStage(7, D3DTSS_TEXCOORDINDEX), 1u);
}

TEST_F(StageCommands, ClipPlanesCountFromOneWhenSetAndFromZeroWhenRead) {
    auto setPlane = Bind(HOST_EXPORT(SetClipPlane));
    auto getPlane = Bind(HOST_EXPORT(GetClipPlane));
    float zero[4] = {0, 0, 0, 0};
    // Both device planes start at zero, so a write that lands one index off shows as a change in
    // the wrong plane.
    ASSERT_EQ(host->device->SetClipPlane(0, zero), D3D_OK);
    ASSERT_EQ(host->device->SetClipPlane(1, zero), D3D_OK);

    float p[4] = {1.0f, -2.0f, 0.5f, 8.0f};
    // The clip-plane commands return 1 for success, unlike the HRESULT commands, where success is
    // 0.
    EXPECT_EQ(setPlane(1, p), 1);

    float onDevice[4] = {};
    ASSERT_EQ(host->device->GetClipPlane(0, onDevice), D3D_OK);
    EXPECT_EQ(std::memcmp(onDevice, p, sizeof p), 0) << "SetClipPlane(1) writes the device's plane 0";
    ASSERT_EQ(host->device->GetClipPlane(1, onDevice), D3D_OK);
    EXPECT_EQ(std::memcmp(onDevice, zero, sizeof zero), 0);

    // The nines are not the plane just set, so a getter that reported success without filling the
    // array would fail the comparison.
    float q[4] = {9, 9, 9, 9};
    EXPECT_EQ(getPlane(0, q), 1);
    EXPECT_EQ(std::memcmp(q, p, sizeof p), 0) << "GetClipPlane(0) reads what SetClipPlane(1) wrote";

    float r[4] = {3.0f, 0.0f, -1.0f, 0.25f};
    // The second pair confirms the offset away from zero: index 2 writes device plane 1, which is
    // read back with index 1. Since q still holds the first plane, the read has to replace it.
    EXPECT_EQ(setPlane(2, r), 1);
    EXPECT_EQ(getPlane(1, q), 1);
    EXPECT_EQ(std::memcmp(q, r, sizeof r), 0);

    // The game's plane 0 would be the device's plane -1, which it refuses.
    EXPECT_EQ(setPlane(0, p), 0);
}

// The values go in row by row, _11 to _14 first. The list must hold exactly 16 floats: the copy
// takes sizeof m, 64 bytes, whatever the list's length.
D3DMATRIX Matrix(std::initializer_list<float> values) {
    D3DMATRIX m;
    std::memcpy(&m, values.begin(), sizeof m);
    return m;
}

// Direct3D multiplies row vectors from the left, so the offsets belong in the fourth row, _41 to
// _43.
D3DMATRIX Translation(float x, float y, float z) {
    return Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

D3DMATRIX Scale(float s) { return Matrix({s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}); }

// Bits are compared, not numbers, so 0.0f and -0.0f count as different. That suits matrices that
// should come back exactly as they were passed.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(StageCommands, TransformsSetGetAndMultiplyUnlessLocked) {
    auto setTransform = Bind(HOST_EXPORT(SetTransform));
    auto getTransform = Bind(HOST_EXPORT(GetTransform));
    auto multiply = Bind(HOST_EXPORT(MultiplyTransform));
    auto lock = Bind(HOST_EXPORT(LockMultiplyTransform));
    auto unlock = Bind(HOST_EXPORT(UnLockMultiplyTransform));

    D3DMATRIX world = Translation(1, 2, 3);
    EXPECT_EQ(setTransform(D3DTRANSFORMSTATE_WORLD, &world), 0);
    // Starting from a different matrix means that the comparison passes only if the getter really
    // filled it.
    D3DMATRIX read = Scale(7);
    EXPECT_EQ(getTransform(D3DTRANSFORMSTATE_WORLD, &read), 0);
    EXPECT_TRUE(SameMatrix(read, world));

    // MultiplyTransform(m) makes the transform m * current: a scale by 2
    // after a translation by (1, 2, 3) scales the whole matrix but the w row
    // keeps its 1.
    D3DMATRIX twice = Scale(2);
    lock();
    // A swallowed multiplication still returns 0, so the result cannot tell it from one that was
    // carried out. Only reading the transform back can.
    EXPECT_EQ(multiply(D3DTRANSFORMSTATE_WORLD, &twice), 0);
    EXPECT_EQ(getTransform(D3DTRANSFORMSTATE_WORLD, &read), 0);
    EXPECT_TRUE(SameMatrix(read, world)) << "a locked multiplication reaches nothing";

    unlock();
    EXPECT_EQ(multiply(D3DTRANSFORMSTATE_WORLD, &twice), 0);
    EXPECT_EQ(getTransform(D3DTRANSFORMSTATE_WORLD, &read), 0);
    D3DMATRIX direct;
    // The device is asked directly as well, so the values checked below are known to be its own
    // and not just what the export reports.
    ASSERT_EQ(host->device->GetTransform(D3DTRANSFORMSTATE_WORLD, &direct), D3D_OK);
    EXPECT_TRUE(SameMatrix(read, direct));
    EXPECT_FALSE(SameMatrix(read, world)) << "unlocked, the multiplication took effect";
    EXPECT_EQ(read._11, 2.0f);
    EXPECT_EQ(read._44, 1.0f);
}

TEST_F(StageCommands, LightsSwitchTheLightingStateAndLightZero) {
    auto enable = Bind(HOST_EXPORT(EnableLights));
    auto disable = Bind(HOST_EXPORT(DisableLights));
    auto lockLights = Bind(HOST_EXPORT(LockLights));
    auto unlockLights = Bind(HOST_EXPORT(UnlockLights));
    auto lighting = [&] {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetRenderState(D3DRENDERSTATE_LIGHTING, &value), D3D_OK);
        return value;
    };
    auto lightZero = [&] {
        // The start value is non-zero and would count as on, so a light reads as off only when the
        // device has written a zero.
        BOOL on = 7;
        EXPECT_EQ(host->device->GetLightEnable(0, &on), D3D_OK);
        return on != 0;
    };

    EXPECT_EQ(enable(), 0);
    EXPECT_EQ(lighting(), 1u);
    EXPECT_TRUE(lightZero());

    // Besides testing the command, this leaves both lighting and light 0 off, so that the locked
    // enable below has something to change in each.
    EXPECT_EQ(disable(), 0);
    EXPECT_EQ(lighting(), 0u);
    EXPECT_FALSE(lightZero());

    // Locked, the lighting state stays off while light 0 is still switched.
    lockLights();
    EXPECT_EQ(enable(), 0);
    EXPECT_EQ(lighting(), 0u);
    EXPECT_TRUE(lightZero());
    unlockLights();
}

TEST_F(StageCommands, DeviceClearFillsTheRenderTarget) {
    auto clear = Bind(HOST_EXPORT(DeviceClear));
    auto clearRect = Bind(HOST_EXPORT(DeviceClearRect));
    const DWORD red = 0x00FF0000;
    const DWORD blue = 0x000000FF;

    // Clearing the depth buffer along with the target needs one attached, so the expected 0 relies
    // on the host's render target having it.
    EXPECT_EQ(clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, red, 1.0f, 0), 0);
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 0, 0), red);
    // A clear is limited to the viewport, so this corner also requires the viewport to cover at
    // least 256 by 256 pixels.
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 255, 255), red);

    // The order is x1, y1, x2, y2, with the second corner outside: columns 16 to 47 and rows 32 to
    // 63 turn blue. The checks take the first and last pixel inside and one just past the left,
    // right and bottom edges, which must keep the red of the full clear.
    D3DRECT rect = {16, 32, 48, 64};
    EXPECT_EQ(clearRect(&rect, D3DCLEAR_TARGET, blue, 1.0f, 0), 0);
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 16, 32), blue);
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 47, 63), blue);
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 48, 63), red) << "right edge exclusive";
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 15, 40), red);
    EXPECT_EQ(host->ReadPixel(host->renderTarget, 20, 64), red) << "bottom edge exclusive";
}

}  // namespace
