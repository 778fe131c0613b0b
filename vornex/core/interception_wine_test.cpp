// The interceptors against Wine's real device, with vornex.dll loaded and
// bound by decorated name as the host runtime does. The "host's own calls"
// here are calls through the device's and DirectDraw's method tables, which
// is how the runtime reaches them; what the device holds afterwards is read
// back through its own getters, which no interceptor touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "handmade.h"
#include "hostsim.h"
#include "testing/stage_hooks.h"
#include "testing/stdcall_probe.h"

namespace {

using namespace hostsim;

// A command without arguments or result, as LockZBuffer is.
using Command = HOST_EXPORT_TYPE(LockZBuffer);

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A fresh vornex.dll (so every test starts from a zeroed library state),
// attached to a fresh real device.
class Interception : public ::testing::Test {
protected:
    void SetUp() override {
        library = std::make_unique<Library>(Library::BesideProgram("vornex.dll"));
        vornex = std::make_unique<Vornex>(*library);
        host = std::make_unique<HostDevice>();
        ASSERT_EQ(vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1), 0);
    }

    void TearDown() override {
        if (!host) return;
        EXPECT_EQ(vornex->RemoveSystemProperties(), 1);
        std::vector<std::string> leaks = host->Release();
        for (const std::string& leak : leaks) ADD_FAILURE() << leak;
        vornex.reset();
        library.reset();
    }

    void Call(const Command& command) { library->Bind(command)(); }

    DWORD RenderState(DWORD renderState) {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), &value), D3D_OK);
        return value;
    }
    HRESULT HostSetRenderState(DWORD renderState, DWORD value) {
        return host->device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), value);
    }
    DWORD StageState(DWORD stage, DWORD type) {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(host->device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value),
                  D3D_OK);
        return value;
    }
    HRESULT HostSetStageState(DWORD stage, DWORD type, DWORD value) {
        return host->device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value);
    }

    std::unique_ptr<Library> library;
    std::unique_ptr<Vornex> vornex;
    std::unique_ptr<HostDevice> host;
};

// Each lock, the states it shields with two values the device accepts, and a
// neighbouring state it must leave alone.
struct LockCase {
    Command lock;
    Command unlock;
    std::vector<DWORD> shielded;
    DWORD before, attempted;
    DWORD neighbour;
    DWORD neighbourValue;
};

const LockCase kLockCases[] = {
    {HOST_EXPORT(LockZBuffer), HOST_EXPORT(UnlockZBuffer), {D3DRENDERSTATE_ZENABLE}, D3DZB_TRUE, D3DZB_FALSE,
     D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER},
    {HOST_EXPORT(LockZWrites), HOST_EXPORT(UnlockZWrites), {D3DRENDERSTATE_ZWRITEENABLE}, TRUE, FALSE,
     D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
    {HOST_EXPORT(LockBlend), HOST_EXPORT(UnlockBlend), {D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND},
     D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
    {HOST_EXPORT(LockAlphaBlending), HOST_EXPORT(UnlockAlphaBlending), {D3DRENDERSTATE_ALPHABLENDENABLE}, FALSE, TRUE,
     D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA},
    {HOST_EXPORT(LockLights), HOST_EXPORT(UnlockLights), {D3DRENDERSTATE_LIGHTING}, TRUE, FALSE, D3DRENDERSTATE_AMBIENT,
     0xFF336699},
};

TEST_F(Interception, LocksHoldAgainstTheHostsOwnCallsAndTheLibrarysCommands) {
    auto setRenderState = library->Bind(HOST_EXPORT(SetRenderState));
    for (const LockCase& c : kLockCases) {
        SCOPED_TRACE(c.lock);
        for (DWORD s : c.shielded) ASSERT_EQ(HostSetRenderState(s, c.before), D3D_OK);
        Call(c.lock);
        for (DWORD s : c.shielded) {
            EXPECT_EQ(HostSetRenderState(s, c.attempted), D3D_OK);
            EXPECT_EQ(setRenderState(s, c.attempted), 0);
            EXPECT_EQ(RenderState(s), c.before) << "state " << s;
        }
        EXPECT_EQ(HostSetRenderState(c.neighbour, c.neighbourValue), D3D_OK);
        EXPECT_EQ(RenderState(c.neighbour), c.neighbourValue) << "a neighbour state was shielded too";
        Call(c.unlock);
        for (DWORD s : c.shielded) {
            EXPECT_EQ(HostSetRenderState(s, c.attempted), D3D_OK);
            EXPECT_EQ(RenderState(s), c.attempted) << "state " << s << " still locked after " << c.unlock;
        }
    }
}

// State numbers that are negative as signed integers are no lockable states:
// under every lock, and under all of them at once, each reaches the device's
// own method with its value, from the host's call of the slot and from the
// library's SetRenderState. The interceptor's bound test of the table of
// states below 32 must be unsigned: a signed one takes 0x80000007 and
// 0x8000001B for the entries of ZENABLE and ALPHABLENDENABLE and reads the
// word before the table for 0xFFFFFFFF. The hand-made device records every
// call whatever the number (Wine's own keeps to its states); one shielded
// state per lock shows the lock in force.
TEST(InterceptionOfHandmadeObjects, StateNumbersNegativeAsSignedReachTheDeviceUnderEveryLock) {
    Library library(Library::BesideProgram("vornex.dll"));
    Vornex vornex(library);
    Handmade made(PAGE_READONLY);
    ASSERT_EQ(vornex.SetSystemProperties(made.direct3D(), made.device(), made.directDraw(), 1, 1), 0);
    auto setRenderState = library.Bind(HOST_WORDS(SetRenderState));
    // One lock at a time (each case of kLockCases, its first shielded state
    // showing it in force), then all of them at once.
    struct Case {
        std::vector<const LockCase*> locks;
        DWORD shielded;
    };
    std::vector<Case> cases;
    std::vector<const LockCase*> all;
    for (const LockCase& lock : kLockCases) {
        cases.push_back({{&lock}, lock.shielded.back()});
        all.push_back(&lock);
    }
    cases.push_back({all, D3DRENDERSTATE_SRCBLEND});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locks.size() == 1 ? c.locks[0]->lock.Decorated() : "all locks");
        for (const LockCase* lock : c.locks) library.Bind(lock->lock)();
        int calls = made.deviceCalls[20];
        EXPECT_EQ(made.device()->SetRenderState(static_cast<D3DRENDERSTATETYPE>(c.shielded), 1), D3D_OK);
        EXPECT_EQ(made.deviceCalls[20], calls) << "the lock is not in force";
        DWORD value = 0x1000;
        for (DWORD renderState : {0x80000007u, 0x8000001Bu, 0xFFFFFFFFu}) {
            for (bool host : {true, false}) {
                SCOPED_TRACE(host ? "the host's call" : "SetRenderState");
                calls = made.deviceCalls[20];
                ++value;
                EXPECT_EQ(host ? made.device()->SetRenderState(static_cast<D3DRENDERSTATETYPE>(renderState), value)
                               : setRenderState(renderState, value),
                          D3D_OK);
                EXPECT_EQ(made.deviceCalls[20], calls + 1) << "state " << Hex(renderState) << " swallowed";
                EXPECT_EQ(made.lastRenderState, renderState);
                EXPECT_EQ(made.lastRenderStateValue, value);
            }
        }
        for (const LockCase* lock : c.locks) library.Bind(lock->unlock)();
    }
    EXPECT_EQ(vornex.RemoveSystemProperties(), 1);
}

// While a lock is in force every render state goes through the lookup of
// its lock. Probed under each lock: the six lockable states and their
// neighbours, 31 and 32 at the end of the lookup's table, the states 32 above
// the lockable ones below 32 (which a lookup keeping the low five bits would
// take for them) and SHADEMODE (9), LIGHTING's low five bits. Each reaches
// the device unless that lock shields it. Every value is the one the state
// held, with its low bit flipped.
TEST_F(Interception, UnderEachLockEveryOtherStateReachesTheDevice) {
    const DWORD probes[] = {
        D3DRENDERSTATE_ZENABLE,        D3DRENDERSTATE_FILLMODE,      D3DRENDERSTATE_SHADEMODE,
        D3DRENDERSTATE_ZWRITEENABLE,   D3DRENDERSTATE_ALPHATESTENABLE, D3DRENDERSTATE_SRCBLEND,
        D3DRENDERSTATE_DESTBLEND,      D3DRENDERSTATE_CULLMODE,      D3DRENDERSTATE_DITHERENABLE,
        D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_FOGENABLE,   D3DRENDERSTATE_SUBPIXEL,
        D3DRENDERSTATE_SUBPIXELX,      D3DRENDERSTATE_STIPPLEENABLE,  D3DRENDERSTATE_MIPMAPLODBIAS,
        D3DRENDERSTATE_TRANSLUCENTSORTINDEPENDENT, D3DRENDERSTATE_STENCILENABLE,
        D3DRENDERSTATE_STENCILWRITEMASK, D3DRENDERSTATE_CLIPPING,    D3DRENDERSTATE_LIGHTING,
        D3DRENDERSTATE_EXTENTS,        D3DRENDERSTATE_AMBIENT,
    };
    for (const LockCase& c : kLockCases) {
        SCOPED_TRACE(c.lock);
        Call(c.lock);
        for (DWORD s : probes) {
            const DWORD before = RenderState(s);
            EXPECT_EQ(HostSetRenderState(s, before ^ 1), D3D_OK) << "state " << s;
            const bool shielded = std::find(c.shielded.begin(), c.shielded.end(), s) != c.shielded.end();
            EXPECT_EQ(RenderState(s), shielded ? before : before ^ 1) << "state " << s;
        }
        Call(c.unlock);
    }
}

// The interceptors of vornex.dll called through their slots as the runtime
// calls them, on each way through: the result, what the device holds, and a
// stack left as the caller expects (arguments popped, back at the caller).
TEST_F(Interception, EachWayThroughTheInterceptorsReturnsToItsCallerWithTheStackPopped) {
    const uint32_t dev = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host->device));
    struct Case {
        const char* name;
        Command lock, unlock;  // held during the call, or {nullptr}
        bool stage;            // SetTextureStageState, else SetRenderState
        std::vector<uint32_t> args;
        bool reaches;  // whether the device's state changes
    };
    const Command none{nullptr};
    const Case cases[] = {
        {"render state, no lock", none, none, false, {dev, D3DRENDERSTATE_FOGENABLE, TRUE}, true},
        {"render state, another one locked", HOST_EXPORT(LockZBuffer), HOST_EXPORT(UnlockZBuffer), false,
         {dev, D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER}, true},
        {"render state, above 31, lights locked", HOST_EXPORT(LockLights), HOST_EXPORT(UnlockLights), false,
         {dev, D3DRENDERSTATE_AMBIENT, 0xFF112233}, true},
        {"render state, locked", HOST_EXPORT(LockBlend), HOST_EXPORT(UnlockBlend), false,
         {dev, D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}, false},
        {"render state, lighting locked", HOST_EXPORT(LockLights), HOST_EXPORT(UnlockLights), false,
         {dev, D3DRENDERSTATE_LIGHTING, FALSE}, false},
        {"stage state, nothing to follow", none, none, true, {dev, 0, D3DTSS_COLOROP, D3DTOP_ADD}, true},
        {"stage state, a lock held", HOST_EXPORT(LockZBuffer), HOST_EXPORT(UnlockZBuffer), true,
         {dev, 2, D3DTSS_ALPHAOP, D3DTOP_ADD}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD before = c.stage ? StageState(c.args[1], c.args[2]) : RenderState(c.args[1]);
        ASSERT_NE(before, c.args.back()) << "pick a value the state does not hold yet";
        if (c.lock.name) Call(c.lock);
        int32_t moved = -1;
        EXPECT_EQ(vx::testing::CallStdcall(TableSlot(host->device, c.stage ? 37 : 20), c.args, &moved), D3D_OK);
        EXPECT_EQ(moved, 0) << "stack pointer off by " << moved << " bytes";
        if (c.unlock.name) Call(c.unlock);
        const DWORD after = c.stage ? StageState(c.args[1], c.args[2]) : RenderState(c.args[1]);
        EXPECT_EQ(after, c.reaches ? c.args.back() : before);
    }
}

TEST_F(Interception, LockedLightingStillLetsLightsBeSwitched) {
    ASSERT_EQ(HostSetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    Call(HOST_EXPORT(LockLights));
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse.r = light.dcvDiffuse.g = light.dcvDiffuse.b = 1.0f;
    light.dvDirection.z = 1.0f;
    ASSERT_EQ(host->device->SetLight(0, &light), D3D_OK);
    EXPECT_EQ(host->device->LightEnable(0, TRUE), D3D_OK);
    BOOL enabled = FALSE;
    EXPECT_EQ(host->device->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(HostSetRenderState(D3DRENDERSTATE_LIGHTING, TRUE), D3D_OK);
    EXPECT_EQ(RenderState(D3DRENDERSTATE_LIGHTING), DWORD(FALSE));
    Call(HOST_EXPORT(UnlockLights));
}

TEST_F(Interception, LockedMultiplyTransformLeavesTheWorldMatrix) {
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 2.0f;
    ASSERT_EQ(host->device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    D3DMATRIX by{};
    by._11 = by._22 = by._33 = by._44 = 3.0f;

    Call(HOST_EXPORT(LockMultiplyTransform));
    EXPECT_EQ(host->device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &by), D3D_OK);
    D3DMATRIX now{};
    ASSERT_EQ(host->device->GetTransform(D3DTRANSFORMSTATE_WORLD, &now), D3D_OK);
    EXPECT_EQ(now._11, 2.0f);

    Call(HOST_EXPORT(UnLockMultiplyTransform));
    EXPECT_EQ(host->device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &by), D3D_OK);
    ASSERT_EQ(host->device->GetTransform(D3DTRANSFORMSTATE_WORLD, &now), D3D_OK);
    EXPECT_EQ(now._11, 6.0f);
}

TEST_F(Interception, BumpSetUpFollowsTheHostsStage1CallsOnTheRealDevice) {
    auto setBumpInfo = library->Bind(HOST_EXPORT(SetBumpInfo));
    struct Case {
        uint32_t luminance;
        DWORD colorOp;
    };
    for (Case c : {Case{0, D3DTOP_BUMPENVMAP}, Case{0x101, D3DTOP_BUMPENVMAPLUMINANCE}}) {
        SCOPED_TRACE(c.luminance);
        // m00, m10, m01, m11: the second and third go to BUMPENVMAT10 and 01.
        setBumpInfo(0.25f, -0.5f, 0.75f, 1.5f, 4.0f, 0.125f, c.luminance);
        Call(HOST_EXPORT(EnableRenderBumpTexture));
        ASSERT_EQ(HostSetStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        ASSERT_EQ(HostSetStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        ASSERT_EQ(HostSetStageState(1, D3DTSS_MINFILTER, D3DTFN_LINEAR), D3D_OK);

        EXPECT_EQ(StageState(1, D3DTSS_MINFILTER), DWORD(D3DTFN_LINEAR)) << "the host's own state";
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), c.colorOp);
        EXPECT_EQ(StageState(1, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(StageState(1, D3DTSS_COLORARG2), DWORD(D3DTA_CURRENT));
        EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT00), Bits(0.25f));
        EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT01), Bits(0.75f));
        EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT10), Bits(-0.5f));
        EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT11), Bits(1.5f));
        EXPECT_EQ(StageState(1, D3DTSS_BUMPENVLSCALE), Bits(4.0f));
        EXPECT_EQ(StageState(1, D3DTSS_BUMPENVLOFFSET), Bits(0.125f));
        EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE)) << "stage 0 is not bump-mapped";

        Call(HOST_EXPORT(DisableRenderBumpTexture));
        ASSERT_EQ(HostSetStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    }
}

// The host pushes each float as its four bytes; bound with 32-bit words in
// their place, the test hands over patterns that a trip through the x87
// registers would change (a signalling NaN comes out quiet).
TEST_F(Interception, BumpValuesReachTheRealDeviceWithTheCallersExactBits) {
    const uint32_t kSignallingNaN = 0x7F800001, kNegativeZero = 0x80000000, kDenormal = 0x00000001,
                   kNaNWithPayload = 0xFFC01234, kMax = 0x7F7FFFFF, kNegativeInfinity = 0xFF800000;
    library->Bind(AsWords(HOST_EXPORT(SetBumpInfo)))(kSignallingNaN, kNegativeZero, kDenormal, kNaNWithPayload,
                                                     kMax, kNegativeInfinity, 0);
    Call(HOST_EXPORT(EnableRenderBumpTexture));
    ASSERT_EQ(HostSetStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT00), kSignallingNaN);
    EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT10), kNegativeZero);
    EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT01), kDenormal);
    EXPECT_EQ(StageState(1, D3DTSS_BUMPENVMAT11), kNaNWithPayload);
    EXPECT_EQ(StageState(1, D3DTSS_BUMPENVLSCALE), kMax);
    EXPECT_EQ(StageState(1, D3DTSS_BUMPENVLOFFSET), kNegativeInfinity);
    Call(HOST_EXPORT(DisableRenderBumpTexture));
}

TEST_F(Interception, RenderBlackResetsAllEightStagesOnceOnTheRealDevice) {
    for (DWORD s = 0; s < 8; ++s) {
        ASSERT_EQ(HostSetStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        ASSERT_EQ(HostSetStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    }
    Call(HOST_EXPORT(RenderBlack));
    Call(HOST_EXPORT(RenderBlack));
    EXPECT_EQ(StageState(5, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE)) << "the reset waits for a stage call";

    ASSERT_EQ(HostSetStageState(3, D3DTSS_MAGFILTER, D3DTFG_LINEAR), D3D_OK);
    for (DWORD s = 0; s < 8; ++s) {
        EXPECT_EQ(StageState(s, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE)) << "stage " << s;
        EXPECT_EQ(StageState(s, D3DTSS_COLORARG2), DWORD(D3DTA_CURRENT)) << "stage " << s;
    }
    EXPECT_EQ(StageState(3, D3DTSS_MAGFILTER), DWORD(D3DTFG_LINEAR));

    // One reset for two RenderBlack calls: the next call changes only itself.
    ASSERT_EQ(HostSetStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(HostSetStageState(4, D3DTSS_MAGFILTER, D3DTFG_POINT), D3D_OK);
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
}

// ---------------------------------------------------------------- a hook installed before vornex

// Another program's hook in slot 37, installed before vornex attaches, so
// that it is the method vornex's interceptor calls. It notes where each call
// came from (its return address, which tells the interceptor's ways apart)
// and, on a D3DTSS_TEXCOORDINDEX call above stage `lowest`, first sets the
// stage below through the device's table (index + 1), entering vornex's
// interceptor again, then forwards its own call to the method it found.
struct StageHook {
    using Method = HRESULT(__stdcall*)(IDirect3DDevice7*, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD);
    static inline Method found = nullptr;
    static inline DWORD lowest = 8;
    static inline std::vector<void*> callers;
    static HRESULT __stdcall Hook(IDirect3DDevice7* device, DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                  DWORD value) {
        callers.push_back(__builtin_return_address(0));
        if (type == D3DTSS_TEXCOORDINDEX && stage > lowest) device->SetTextureStageState(stage - 1, type, value + 1);
        return found(device, stage, type, value);
    }
};

class HookedBeforeVornex : public Interception {
protected:
    void SetUp() override {
        Interception::SetUp();
        ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
        slot = MethodTable(host->device) + 37;
        StageHook::found = reinterpret_cast<StageHook::Method>(*slot);
        StageHook::lowest = 8;
        StageHook::callers.clear();
        WriteTableSlot(slot, reinterpret_cast<void*>(&StageHook::Hook));
        ASSERT_EQ(vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1), 0);
        ASSERT_NE(*slot, reinterpret_cast<void*>(&StageHook::Hook)) << "vornex in front of the hook";
    }
    void TearDown() override {
        // Detaching gives the slot the hook back; the device's method goes
        // back after that (Wine's table outlives the device).
        Interception::TearDown();
        if (slot) {
            EXPECT_EQ(*slot, reinterpret_cast<void*>(&StageHook::Hook));
            WriteTableSlot(slot, reinterpret_cast<void*>(StageHook::found));
        }
    }
    void** slot = nullptr;
};

// The interceptor keeps each caller's return address while the hook runs;
// the inner calls must not lose the outer one's, however deep they go.
TEST_F(HookedBeforeVornex, AHookThatSetsStage6FromItsStage7CallReachesTheDeviceWithBoth) {
    const uint32_t dev = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host->device));
    struct Case {
        const char* name;
        DWORD lowest;
        bool resetPending;
    };
    const Case cases[] = {
        {"stage 6 from the stage-7 call", 6, false},
        {"eight calls deep, stage 7 down to 0", 0, false},
        {"a reset pending, run once by the inner call", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (DWORD s = 0; s < 8; ++s)
            ASSERT_EQ(StageHook::found(host->device, s, D3DTSS_TEXCOORDINDEX, s), D3D_OK);  // the default
        StageHook::lowest = c.lowest;
        StageHook::callers.clear();
        if (c.resetPending) Call(HOST_EXPORT(RenderBlack));
        int32_t moved = -1;
        EXPECT_EQ(vx::testing::CallStdcall(*slot, {dev, 7, D3DTSS_TEXCOORDINDEX, 0}, &moved), D3D_OK);
        EXPECT_EQ(moved, 0) << "stack pointer off by " << moved << " bytes";
        for (DWORD s = 0; s < 8; ++s)
            EXPECT_EQ(StageState(s, D3DTSS_TEXCOORDINDEX), s >= c.lowest ? 7 - s : s) << "stage " << s;
        EXPECT_EQ(StageHook::callers.size(), 8 - c.lowest + (c.resetPending ? 16 : 0));
        if (c.resetPending) {
            EXPECT_EQ(StageState(5, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        }
    }
    StageHook::lowest = 8;
}

// Calls `call` from a frame some 256 bytes deeper in the stack.
template <class Call>
__attribute__((noinline)) auto FromDeeper(Call call) {
    volatile char below[256];
    below[0] = 0;
    auto result = call();
    below[255] = below[0];
    return result;
}

// Where a plain stage call comes from when it reaches the hook shows which
// way it took through the interceptor: the fast way while the gate says
// attached and nothing to follow, the way with follow-ups otherwise.
TEST_F(HookedBeforeVornex, StageCallsTakeTheFastWayExactlyWhileNothingIsToFollow) {
    auto plainCall = [this] {
        StageHook::callers.clear();
        EXPECT_EQ(HostSetStageState(3, D3DTSS_MAGFILTER, D3DTFG_LINEAR), D3D_OK);
        return StageHook::callers.empty() ? nullptr : StageHook::callers.front();
    };
    void* fast = plainCall();
    ASSERT_NE(fast, nullptr);
    ASSERT_TRUE(library->Contains(fast));
    EXPECT_EQ(FromDeeper(plainCall), fast) << "deeper in the stack than the call before, none in progress";

    Call(HOST_EXPORT(RenderBlack));
    void* reset = plainCall();
    EXPECT_EQ(StageHook::callers.size(), 1u + 16u) << "the call and the reset";
    EXPECT_NE(reset, fast) << "a pending reset goes the way with follow-ups";
    EXPECT_EQ(plainCall(), fast) << "the reset has run: nothing is pending any more";

    Call(HOST_EXPORT(EnableRenderBumpTexture));
    EXPECT_EQ(plainCall(), fast) << "the bump set-up is on: stage 3 has nothing to follow";
    StageHook::callers.clear();
    EXPECT_EQ(HostSetStageState(1, D3DTSS_MAGFILTER, D3DTFG_LINEAR), D3D_OK);
    ASSERT_EQ(StageHook::callers.size(), 1u + 9u) << "the call and the bump set-up";
    EXPECT_NE(StageHook::callers.front(), fast) << "stage 1 goes the way with follow-ups";
    Call(HOST_EXPORT(RenderBlack));
    EXPECT_NE(plainCall(), fast) << "the bump set-up on and a reset pending";
    Call(HOST_EXPORT(DisableRenderBumpTexture));
    EXPECT_EQ(plainCall(), fast);

    for (const LockCase& c : kLockCases) {
        Call(c.lock);
        EXPECT_EQ(plainCall(), fast) << "a render-state lock leaves stage calls alone: " << c.lock;
        Call(c.unlock);
    }
}

// Hooks in assembly that enter the table again at exactly the stack pointer
// of the call in progress (testing/stage_hooks.h): a tail call, and a call
// lending the caller's arguments, each splitting D3DTSS_ADDRESS into its
// halves on the device called or on a second device (whose table is the
// same). Taken for a new call, such an entry overwrote the outer call's
// return address, and the outer call returned to address 0.
TEST_F(Interception, AHookEnteringAgainAtTheStackPointerOfTheCallInProgressReturnsToItsCaller) {
    namespace hooks = vx::testing::stage_hooks;
    HostDevice second;
    ASSERT_EQ(MethodTable(second.device), MethodTable(host->device)) << "one table for both devices";
    void** slot = MethodTable(host->device) + 37;
    auto word = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    struct Case {
        const char* name;
        void* hook;
        bool onSecond;
        DWORD addressV;  // what D3DTSS_ADDRESSV holds afterwards
    };
    const Case cases[] = {
        {"tail call", reinterpret_cast<void*>(&hooks::TailCalling), false, D3DTADDRESS_CLAMP},
        {"tail call onto a second device", reinterpret_cast<void*>(&hooks::TailCalling), true, D3DTADDRESS_CLAMP},
        {"lending", reinterpret_cast<void*>(&hooks::Lending), false, D3DTADDRESS_WRAP},
        {"lending to a second device", reinterpret_cast<void*>(&hooks::Lending), true, D3DTADDRESS_WRAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DDevice7* reached = c.onSecond ? second.device : host->device;
        auto stageState = [&](DWORD type) {
            DWORD value = 0xDEADBEEF;
            EXPECT_EQ(reached->GetTextureStageState(2, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value), D3D_OK);
            return value;
        };
        ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
        void* own = *slot;
        hooks::SetForward(reinterpret_cast<hooks::Method>(own));
        hooks::SetReentryDevice(c.onSecond ? second.device : nullptr);
        WriteTableSlot(slot, c.hook);
        ASSERT_EQ(vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1), 0);
        ASSERT_NE(*slot, c.hook) << "vornex in front of the hook";
        for (DWORD type : {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV})
            ASSERT_EQ(reached->SetTextureStageState(2, static_cast<D3DTEXTURESTAGESTATETYPE>(type), D3DTADDRESS_WRAP),
                      D3D_OK);

        int32_t moved = -1;
        EXPECT_EQ(vx::testing::CallStdcall(*slot, {word(host->device), 2, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP}, &moved),
                  D3D_OK);
        EXPECT_EQ(moved, 0) << "stack pointer off by " << moved << " bytes";
        EXPECT_EQ(stageState(D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(stageState(D3DTSS_ADDRESSV), c.addressV);

        // Unwound: a plain call afterwards reaches the device and returns.
        EXPECT_EQ(vx::testing::CallStdcall(*slot, {word(host->device), 3, D3DTSS_MAGFILTER, D3DTFG_POINT}, &moved),
                  D3D_OK);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(StageState(3, D3DTSS_MAGFILTER), DWORD(D3DTFG_POINT));

        ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
        EXPECT_EQ(*slot, c.hook);
        WriteTableSlot(slot, own);
        ASSERT_EQ(vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1), 0);
    }
    hooks::SetReentryDevice(nullptr);
    for (const std::string& leak : second.Release()) ADD_FAILURE() << leak;
}

// A texture description as a game might give it: its own pixel format, in
// system memory, which the request replaces.
DDSURFACEDESC2 GameTextureDesc(DWORD width, DWORD height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    desc.ddpfPixelFormat.dwRBitMask = 0x0F00;
    desc.ddpfPixelFormat.dwGBitMask = 0x00F0;
    desc.ddpfPixelFormat.dwBBitMask = 0x000F;
    desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xF000;
    return desc;
}

DDSURFACEDESC2 DescOf(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    Check(surface->GetSurfaceDesc(&desc), "GetSurfaceDesc");
    return desc;
}

TEST_F(Interception, RenderTextureRequestTurnsTheNextRealCreationIntoARenderTexture) {
    Call(HOST_EXPORT(UserRenderTexture));
    Call(HOST_EXPORT(UserRenderTexture));  // arming twice still affects one creation

    DDSURFACEDESC2 desc = GameTextureDesc(64, 32);
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&desc, &texture, nullptr), DD_OK);
    EXPECT_EQ(desc.ddsCaps.dwCaps, DWORD(0x10007000)) << "the caller's description is changed in place";

    DDSURFACEDESC2 made = DescOf(texture);
    const DWORD renderTextureCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    EXPECT_EQ(made.ddsCaps.dwCaps & renderTextureCaps, renderTextureCaps);
    EXPECT_EQ(made.dwWidth, 64u);
    EXPECT_EQ(made.dwHeight, 32u);
    EXPECT_EQ(made.ddpfPixelFormat.dwRGBBitCount, host->pixelFormat.dwRGBBitCount);
    EXPECT_EQ(made.ddpfPixelFormat.dwRBitMask, host->pixelFormat.dwRBitMask);
    EXPECT_EQ(made.ddpfPixelFormat.dwGBitMask, host->pixelFormat.dwGBitMask);
    EXPECT_EQ(made.ddpfPixelFormat.dwBBitMask, host->pixelFormat.dwBBitMask);

    // The device can render into it: the point of the request.
    IDirectDrawSurface7* previous = nullptr;
    ASSERT_EQ(host->device->GetRenderTarget(&previous), D3D_OK);
    EXPECT_EQ(host->device->SetRenderTarget(texture, 0), D3D_OK);
    EXPECT_EQ(host->device->SetRenderTarget(previous, 0), D3D_OK);
    previous->Release();

    // Used up: the next creation is the game's own.
    DDSURFACEDESC2 second = GameTextureDesc(16, 16);
    IDirectDrawSurface7* plain = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&second, &plain, nullptr), DD_OK);
    DDSURFACEDESC2 plainDesc = DescOf(plain);
    EXPECT_TRUE(plainDesc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(plainDesc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(plainDesc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xF000u);

    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(Interception, RecordingSeesARealMipMappedCreation) {
    HostTexture texture;
    texture.frames.AddFrame(host->CreateSurface(DDSCAPS_TEXTURE, 32, 32, host->Color(10, 20, 30)));
    auto record = library->Bind(HOST_EXPORT(BSPRecord));
    auto count = library->Bind(HOST_EXPORT(BSPCountTextures));
    auto entry = library->Bind(HOST_EXPORT(BSPGetTexture));

    EXPECT_EQ(record(texture.handle()), texture.frames.surface(0));

    DDSURFACEDESC2 mip{};
    mip.dwSize = sizeof mip;
    mip.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT;
    mip.dwWidth = mip.dwHeight = 64;
    mip.dwMipMapCount = 4;
    mip.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    IDirectDrawSurface7* mipmapped = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&mip, &mipmapped, nullptr), DD_OK);

    DDSURFACEDESC2 flat = GameTextureDesc(8, 8);
    IDirectDrawSurface7* plain = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&flat, &plain, nullptr), DD_OK);

    EXPECT_EQ(count(), 1);
    EXPECT_EQ(entry(1), reinterpret_cast<uint32_t>(&mipmapped)) << "the entry is where the pointer was received";
    EXPECT_EQ(entry(2), 0u);

    Call(HOST_EXPORT(BSPStopRecord));
    IDirectDrawSurface7* after = nullptr;
    ASSERT_EQ(host->directDraw->CreateSurface(&mip, &after, nullptr), DD_OK);
    EXPECT_EQ(count(), 1) << "stopped recordings keep their table and add nothing";

    EXPECT_EQ(after->Release(), 0u);
    EXPECT_EQ(plain->Release(), 0u);
    EXPECT_EQ(mipmapped->Release(), 0u);
}

// Real DirectDraw refuses an outer object. A render texture is created with
// the caller's, so the refusal shows; every other creation is made without
// one and succeeds. Each row on a fresh attachment, which clears the requests.
TEST_F(Interception, OnlyARenderTextureIsCreatedWithTheCallersOuterObjectOnRealDirectDraw) {
    constexpr HRESULT kNoAggregation = static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
    const struct {
        const char* name;
        std::vector<Command> arm;
        HRESULT result;
    } cases[] = {
        {"no request", {}, DD_OK},
        {"bump-texture request", {HOST_EXPORT(UserBumpTexture)}, DD_OK},
        {"render-texture request", {HOST_EXPORT(UserRenderTexture)}, kNoAggregation},
        {"both requests", {HOST_EXPORT(UserBumpTexture), HOST_EXPORT(UserRenderTexture)}, kNoAggregation},
    };
    auto* outer = reinterpret_cast<IUnknown*>(host->directDraw);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
        ASSERT_EQ(vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1), 0);
        for (const Command& arm : c.arm) Call(arm);
        DDSURFACEDESC2 desc = GameTextureDesc(16, 16);
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(host->directDraw->CreateSurface(&desc, &surface, outer), c.result);
        EXPECT_EQ(surface != nullptr, c.result == DD_OK);
        if (surface) {
            EXPECT_EQ(surface->Release(), 0u);
        }
    }
}

TEST_F(Interception, BumpTextureRequestKeepsRealCreationsAsDescribedAndUnrecorded) {
    auto count = library->Bind(HOST_EXPORT(BSPCountTextures));
    library->Bind(HOST_EXPORT(BSPRecord))(0);
    Call(HOST_EXPORT(UserBumpTexture));
    for (int i = 0; i < 2; ++i) {
        DDSURFACEDESC2 desc = GameTextureDesc(32, 32);
        desc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        const DDSURFACEDESC2 asGiven = desc;
        IDirectDrawSurface7* surface = nullptr;
        ASSERT_EQ(host->directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        EXPECT_EQ(std::memcmp(&desc, &asGiven, sizeof desc), 0);
        DDSURFACEDESC2 made = DescOf(surface);
        EXPECT_EQ(made.ddpfPixelFormat.dwRGBAlphaBitMask, 0xF000u) << "the caller's own format";
        EXPECT_TRUE(made.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
        EXPECT_EQ(surface->Release(), 0u);
    }
    EXPECT_EQ(count(), 0) << "nothing is recorded while the bump request is armed";
}

}  // namespace
