// Attachment and detachment of the real vornex.dll against Wine's real
// DirectX 7 objects, driven the way the host runtime drives it: the DLL is
// loaded with LoadLibrary and its exports bound by decorated name.
//
// Wine's device and DirectDraw method tables are shared by every object of
// their kind and lie in read-only pages; a device made under
// DDSCL_FPUPRESERVE has a table of its own. The hand-made objects at the end
// put their tables in pages of a chosen protection.
#include <gtest/gtest.h>

#include <cstring>

#include "handmade.h"
#include "hostsim.h"

namespace {

using namespace hostsim;

// The DLL stays loaded for the whole program: the chained-hook test leaves an
// interceptor in a table for a while, which must never point into an
// unloaded image.
Library& Dll() {
    static Library* library = new Library(Library::BesideProgram("vornex.dll"));
    return *library;
}
Vornex& Api() {
    static Vornex* api = new Vornex(Dll());
    return *api;
}

int32_t Attach(HostDevice& h) {
    return Api().SetSystemProperties(h.direct3D, h.device, h.directDraw, 1, 2);
}

std::vector<DWORD> Protections(const std::vector<void**>& slots) {
    std::vector<DWORD> result;
    for (void** slot : slots) result.push_back(PageProtection(slot));
    return result;
}

class Attachment : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<HostDevice>();
        slots = InterceptedSlotAddresses(host->device, host->directDraw);
        originals = SlotValues(slots);
        protections = Protections(slots);
    }

    void TearDown() override {
        // A failing test must not leave the library attached to objects that
        // are about to go.
        Api().RemoveSystemProperties();
        EXPECT_EQ(host->Release(), std::vector<std::string>{});
    }

    // Every slot holds an interceptor of vornex.dll, not what it held before.
    void ExpectPatched(const std::vector<void**>& patched, const std::vector<void*>& before) {
        for (size_t i = 0; i < patched.size(); ++i) {
            SCOPED_TRACE(kInterceptedSlots[i].method);
            EXPECT_NE(*patched[i], before[i]);
            EXPECT_TRUE(Dll().Contains(*patched[i]));
        }
    }

    std::unique_ptr<HostDevice> host;
    std::vector<void**> slots;
    std::vector<void*> originals;
    std::vector<DWORD> protections;
};

TEST_F(Attachment, AllSevenSlotsHoldInterceptorsWhileAttachedAndTheirMethodsAfter) {
    for (void* original : originals) EXPECT_FALSE(Dll().Contains(original));

    ASSERT_EQ(Attach(*host), 0);
    ExpectPatched(slots, originals);
    EXPECT_EQ(Protections(slots), protections) << "page protection put back after patching";
    EXPECT_EQ(Api().MyLastError(), 0);

    EXPECT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(slots), originals);
    EXPECT_EQ(Protections(slots), protections) << "page protection put back after restoring";
    EXPECT_EQ(Api().RemoveSystemProperties(), 0);
    EXPECT_EQ(Api().MyLastError(), 0);
}

TEST_F(Attachment, DeviceAndDirectDrawWorkThroughThePatchedTables) {
    ASSERT_EQ(Attach(*host), 0);
    ExerciseInterceptedMethods(*host);
}

TEST_F(Attachment, ARefusedAttachmentChangesNothing) {
    struct Case {
        const char* zero;
        int argument;
    } cases[] = {{"direct3D", 0}, {"device", 1}, {"directDraw", 2}, {"value 4", 3}, {"value 5", 4}};
    ULONG references = RefCount(host->renderTarget);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zero);
        IDirect3D7* d3d = c.argument == 0 ? nullptr : host->direct3D;
        IDirect3DDevice7* device = c.argument == 1 ? nullptr : host->device;
        IDirectDraw7* dd = c.argument == 2 ? nullptr : host->directDraw;
        uint32_t v4 = c.argument == 3 ? 0 : 1, v5 = c.argument == 4 ? 0 : 1;
        EXPECT_EQ(Api().SetSystemProperties(d3d, device, dd, v4, v5), 0);
        EXPECT_EQ(SlotValues(slots), originals);
        EXPECT_EQ(RefCount(host->renderTarget), references);
        EXPECT_EQ(Api().RemoveSystemProperties(), 0) << "a refused attachment leaves the library detached";
    }
}

TEST_F(Attachment, ASecondAttachmentWhileAttachedChangesNothing) {
    ASSERT_EQ(Attach(*host), 0);
    std::vector<void*> patched = SlotValues(slots);

    HostDevice other;
    ULONG otherReferences = RefCount(other.renderTarget);
    EXPECT_EQ(Attach(other), 0);
    EXPECT_EQ(Attach(*host), 0);
    EXPECT_EQ(SlotValues(slots), patched);
    EXPECT_EQ(RefCount(other.renderTarget), otherReferences);

    // Had the second call saved the interceptors as the objects' own methods,
    // detaching would write interceptors back.
    EXPECT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(slots), originals);
    EXPECT_EQ(other.Release(), std::vector<std::string>{});
}

TEST_F(Attachment, TheSavedRenderTargetReferenceIsTakenOnceAndGivenBack) {
    ULONG before = RefCount(host->renderTarget);
    ASSERT_EQ(Attach(*host), 0);
    EXPECT_EQ(RefCount(host->renderTarget), before + 1);
    EXPECT_EQ(Attach(*host), 0);
    EXPECT_EQ(RefCount(host->renderTarget), before + 1);
    EXPECT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(RefCount(host->renderTarget), before);
    EXPECT_EQ(Api().RemoveSystemProperties(), 0);
    EXPECT_EQ(RefCount(host->renderTarget), before);
}

// A GetRenderTarget that fails, yet hands out the render target with the
// reference it added: a hook in front of the device's method, as a faulty
// layer may answer.
struct FailingGetRenderTarget {
    static inline void* own = nullptr;
    static HRESULT __stdcall Call(IDirect3DDevice7* device, IDirectDrawSurface7** out) {
        reinterpret_cast<decltype(&Call)>(own)(device, out);
        return DDERR_GENERIC;
    }
};

TEST_F(Attachment, AFailedGetRenderTargetThatHandsOutTheTargetLeavesNoReference) {
    const ULONG before = RefCount(host->renderTarget);
    {
        ReplacedSlot failing(MethodTable(host->device) + 9, reinterpret_cast<void*>(&FailingGetRenderTarget::Call));
        FailingGetRenderTarget::own = failing.original();
        EXPECT_EQ(Attach(*host), static_cast<int32_t>(DDERR_GENERIC));
    }
    EXPECT_EQ(RefCount(host->renderTarget), before);
    EXPECT_EQ(SlotValues(slots), originals);
    EXPECT_EQ(Api().RemoveSystemProperties(), 0);
}

TEST_F(Attachment, AttachDetachAndAttachAgain) {
    std::vector<Vertex> triangle = {
        {10, 10, 0.5f, 1, 0xFFFFFFFF}, {250, 10, 0.5f, 1, 0xFFFFFFFF}, {10, 250, 0.5f, 1, 0xFFFFFFFF}};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Attach(*host), 0);
        ExpectPatched(slots, originals);
        RenderFrame(*host, 0xFF000000, triangle, {0, 1, 2});
        EXPECT_EQ(host->ReadPixel(host->renderTarget, 20, 20), 0xFFFFFFu);
        EXPECT_EQ(host->ReadPixel(host->renderTarget, 240, 240), 0x000000u);
        ASSERT_EQ(Api().RemoveSystemProperties(), 1);
        EXPECT_EQ(SlotValues(slots), originals);
    }
}

TEST_F(Attachment, AnFpuPreserveDeviceWithItsOwnTableAttachesAndDetachesCleanly) {
    HostDevice fpu(DeviceOptions{256, 256, true});
    ASSERT_NE(MethodTable(fpu.device), MethodTable(host->device)) << "Wine gives such a device another table";
    std::vector<void**> fpuSlots = InterceptedSlotAddresses(fpu.device, fpu.directDraw);
    std::vector<void*> fpuOriginals = SlotValues(fpuSlots);

    ASSERT_EQ(Attach(fpu), 0);
    ExpectPatched(fpuSlots, fpuOriginals);
    // The other device table is not touched: only the object's own is patched.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!kInterceptedSlots[i].directDraw) {
            EXPECT_EQ(*slots[i], originals[i]) << kInterceptedSlots[i].method;
        }
    }
    std::vector<Vertex> triangle = {
        {10, 10, 0.5f, 1, 0xFF0000FF}, {250, 10, 0.5f, 1, 0xFF0000FF}, {10, 250, 0.5f, 1, 0xFF0000FF}};
    RenderFrame(fpu, 0xFF000000, triangle, {0, 1, 2});
    EXPECT_EQ(fpu.ReadPixel(fpu.renderTarget, 20, 20), 0x0000FFu);

    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(fpuSlots), fpuOriginals);
    EXPECT_EQ(SlotValues(slots), originals);

    // The usual device attaches afterwards as before.
    ASSERT_EQ(Attach(*host), 0);
    ExpectPatched(slots, originals);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(fpu.Release(), std::vector<std::string>{});
}

// Another program in the process (an overlay) that hooks SetRenderState after
// vornex attached, saving what it found in the slot. `Program` tells the hooks
// of different programs apart, each with what it found.
template <int Program>
struct OverlayOf {
    using SetRenderStateMethod = HRESULT(__stdcall*)(IDirect3DDevice7*, D3DRENDERSTATETYPE, DWORD);
    static inline SetRenderStateMethod found = nullptr;
    static inline int calls = 0;
    static HRESULT __stdcall SetRenderState(IDirect3DDevice7* device, D3DRENDERSTATETYPE state, DWORD value) {
        ++calls;
        return found(device, state, value);
    }
    static void Write(void** slot, void* value) { WriteTableSlot(slot, value); }
    // Hooks `slot`, remembering what it held.
    static void Hook(void** slot) {
        found = reinterpret_cast<SetRenderStateMethod>(*slot);
        calls = 0;
        Write(slot, reinterpret_cast<void*>(&SetRenderState));
    }
};
using overlay = OverlayOf<0>;

// SetRenderState and GetRenderState of FOGCOLOR on `device` agree.
void RoundTrip(IDirect3DDevice7* device, DWORD value) {
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, value), D3D_OK);
    DWORD read = 0;
    EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_FOGCOLOR, &read), D3D_OK);
    EXPECT_EQ(read, value);
}

const int kSetRenderState = 3;  // in kInterceptedSlots

TEST_F(Attachment, AProgramThatHookedASlotAfterUsIsNotCutOutAtDetachment) {
    ASSERT_STREQ(kInterceptedSlots[kSetRenderState].method, "IDirect3DDevice7::SetRenderState");
    void** slot = slots[kSetRenderState];

    ASSERT_EQ(Attach(*host), 0);
    void* interceptor = *slot;
    overlay::found = reinterpret_cast<overlay::SetRenderStateMethod>(interceptor);
    overlay::calls = 0;
    overlay::Write(slot, reinterpret_cast<void*>(&overlay::SetRenderState));

    auto roundTrip = [this](DWORD value) { RoundTrip(host->device, value); };
    roundTrip(0x00112233);
    EXPECT_EQ(overlay::calls, 1);

    EXPECT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(*slot, reinterpret_cast<void*>(&overlay::SetRenderState)) << "the overlay's hook stays in place";
    for (size_t i = 0; i < slots.size(); ++i) {
        if (static_cast<int>(i) != kSetRenderState) {
            EXPECT_EQ(*slots[i], originals[i]) << kInterceptedSlots[i].method;
        }
    }
    EXPECT_EQ(Protections(slots), protections);
    // The overlay's saved pointer leads into vornex's interceptor, which now
    // only forwards to the device's own method.
    roundTrip(0x00445566);
    EXPECT_EQ(overlay::calls, 2);

    // Attaching again while the chain is in place: calls still pass once
    // through each, and detaching leaves the chain as it is.
    ASSERT_EQ(Attach(*host), 0);
    roundTrip(0x00778899);
    EXPECT_EQ(overlay::calls, 3);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(*slot, reinterpret_cast<void*>(&overlay::SetRenderState));

    // The overlay unhooks by putting back what it found: vornex's interceptor,
    // still forwarding. The next attach and detach give the slot its own
    // method back.
    overlay::Write(slot, interceptor);
    roundTrip(0x00ABCDEF);
    EXPECT_EQ(overlay::calls, 3);
    ASSERT_EQ(Attach(*host), 0);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(slots), originals);
}

// Two device tables (Wine's usual one and the DDSCL_FPUPRESERVE one), each
// hooked by another program while attached and so left in its chain at
// detachment. The first program unhooks, giving its slot our interceptor
// back; attaching to that table again must still reach the device's method,
// not the interceptor itself.
TEST_F(Attachment, TwoTablesLeftInOverlayChainsBothStillReachTheirDevices) {
    ASSERT_STREQ(kInterceptedSlots[kSetRenderState].method, "IDirect3DDevice7::SetRenderState");
    void** slot = slots[kSetRenderState];
    ASSERT_EQ(Attach(*host), 0);
    void* interceptor = *slot;
    overlay::Hook(slot);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);

    HostDevice fpu(DeviceOptions{256, 256, true});
    ASSERT_NE(MethodTable(fpu.device), MethodTable(host->device));
    std::vector<void**> fpuSlots = InterceptedSlotAddresses(fpu.device, fpu.directDraw);
    std::vector<void*> fpuOriginals = SlotValues(fpuSlots);
    void** fpuSlot = fpuSlots[kSetRenderState];
    ASSERT_EQ(Attach(fpu), 0);
    OverlayOf<1>::Hook(fpuSlot);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);

    overlay::Write(slot, interceptor);
    ASSERT_EQ(Attach(*host), 0);
    RoundTrip(host->device, 0x00102030);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(slots), originals);

    RoundTrip(fpu.device, 0x00405060);
    EXPECT_EQ(OverlayOf<1>::calls, 1);
    OverlayOf<1>::Write(fpuSlot, interceptor);
    ASSERT_EQ(Attach(fpu), 0);
    RoundTrip(fpu.device, 0x00708090);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(fpuSlots), fpuOriginals);
    EXPECT_EQ(fpu.Release(), std::vector<std::string>{});
}

TEST_F(Attachment, GetIDirectDrawSurfaceResolvesTheHostsTextureHandles) {
    HostTexture texture;
    IDirectDrawSurface7* first = host->CreateSurface(DDSCAPS_TEXTURE, 16, 16, 0);
    IDirectDrawSurface7* second = host->CreateSurface(DDSCAPS_TEXTURE, 8, 8, 0);
    texture.frames.AddFrame(first);
    texture.frames.AddFrame(second);
    texture.frames.AddEmptyFrame();
    ULONG references = RefCount(first);

    ASSERT_EQ(Attach(*host), 0);
    struct Case {
        uint32_t handle;
        uint32_t frame;
        IDirectDrawSurface7* surface;
    } cases[] = {{texture.handle(), 0, first}, {texture.handle(), 1, second}, {texture.handle(), 2, nullptr},
                 {0, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(Api().GetIDirectDrawSurface(c.handle, c.frame), c.surface);
    }
    EXPECT_EQ(RefCount(first), references) << "resolving takes no reference";
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
}

// ---------------------------------------------------------------- hand-made tables

class HandmadeTables : public ::testing::TestWithParam<DWORD> {
protected:
    int32_t Attach() { return Api().SetSystemProperties(made.direct3D(), made.device(), made.directDraw(), 1, 1); }
    void TearDown() override { Api().RemoveSystemProperties(); }

    Handmade made{GetParam()};
    std::vector<void**> slots = InterceptedSlotAddresses(made.device(), made.directDraw());
    std::vector<void*> originals = SlotValues(slots);
};

TEST_P(HandmadeTables, ArePatchedAndRestoredWithTheirPageProtectionKept) {
    ASSERT_EQ(PageProtection(made.page()), GetParam());
    ASSERT_EQ(Attach(), 0);
    EXPECT_TRUE(made.capsDescPrepared) << "GetCaps gets a zeroed D3DDEVICEDESC7 with both primitive-cap sizes 56";
    EXPECT_EQ(PageProtection(made.page()), GetParam());
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(kInterceptedSlots[i].method);
        EXPECT_TRUE(Dll().Contains(*slots[i]));
    }
    EXPECT_EQ(made.renderTargetReferences(), 2u);

    // Calls through the patched table arrive at the object's own methods.
    EXPECT_EQ(made.device()->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x40), D3D_OK);
    EXPECT_EQ(made.deviceCalls[20], 1);
    EXPECT_EQ(made.lastRenderState, DWORD(D3DRENDERSTATE_ALPHAREF));
    EXPECT_EQ(made.lastRenderStateValue, 0x40u);
    EXPECT_EQ(made.device()->BeginScene(), D3D_OK);
    EXPECT_EQ(made.device()->EndScene(), D3D_OK);
    EXPECT_EQ(made.deviceCalls[5], 1);
    EXPECT_EQ(made.deviceCalls[6], 1);
    DDSURFACEDESC2 desc{};
    IDirectDrawSurface7* surface = nullptr;
    EXPECT_EQ(made.directDraw()->CreateSurface(&desc, &surface, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(made.directDrawCalls[6], 1);

    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(slots), originals);
    EXPECT_EQ(PageProtection(made.page()), GetParam());
    EXPECT_EQ(made.renderTargetReferences(), 1u);
}

// Whichever step fails, nothing is patched, stored or kept, and the exports
// answer as detached without reaching the objects: a hand-made slot that is
// not implemented (SetRenderTarget, which RestoreRenderTarget would call with
// a null surface) aborts the program.
TEST_P(HandmadeTables, AFailedAttachmentWithdrawsTheInterceptorsAndStaysDetached) {
    const struct {
        HOST_WORDS_TYPE(DisableZBuffer) function;
        uint32_t detached;
    } exports[] = {
        {HOST_WORDS(DisableZBuffer), 0x88760082},      {HOST_WORDS(GetSrcBlendMode), 0x88760082},
        {HOST_WORDS(RestoreRenderTarget), 0x88760082}, {HOST_WORDS(GetRenderTarget), 0},
        {HOST_WORDS(SupportsBumpMapping), 0xFFFFFFFF}, {HOST_WORDS(GetStencilBitDepth), 0xFFFFFFFF},
        {HOST_WORDS(RemoveSystemProperties), 0},
    };
    struct Case {
        const char* failing;
        HRESULT caps, renderTarget;
        bool renderTargetMissing;
        HRESULT result;
    } cases[] = {
        {"GetCaps", DDERR_GENERIC, D3D_OK, false, DDERR_GENERIC},
        {"GetRenderTarget", D3D_OK, DDERR_INVALIDOBJECT, false, DDERR_INVALIDOBJECT},
        {"GetRenderTarget handing out nothing", D3D_OK, D3D_OK, true, DDERR_INVALIDOBJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        made.getCapsResult = c.caps;
        made.getRenderTargetResult = c.renderTarget;
        made.renderTargetMissing = c.renderTargetMissing;
        EXPECT_EQ(Attach(), c.result);
        EXPECT_EQ(SlotValues(slots), originals);
        EXPECT_EQ(PageProtection(made.page()), GetParam());
        EXPECT_EQ(made.renderTargetReferences(), 1u);

        const auto deviceCalls = made.deviceCalls;
        const auto directDrawCalls = made.directDrawCalls;
        for (const auto& e : exports) EXPECT_EQ(Dll().Bind(e.function)(), e.detached) << e.function;
        EXPECT_EQ(Dll().Bind(HOST_EXPORT(SetRenderState))(D3DRENDERSTATE_ZENABLE, 0), int32_t(0x88760082));
        EXPECT_EQ(made.deviceCalls, deviceCalls) << "a detached export called the device";
        EXPECT_EQ(made.directDrawCalls, directDrawCalls) << "a detached export called DirectDraw";
    }
    // Nothing was left behind: the next attachment saves the objects' own
    // methods, so detaching gives exactly those back.
    made.getCapsResult = D3D_OK;
    made.getRenderTargetResult = D3D_OK;
    made.renderTargetMissing = false;
    ASSERT_EQ(Attach(), 0);
    ASSERT_EQ(Api().RemoveSystemProperties(), 1);
    EXPECT_EQ(SlotValues(slots), originals);
    EXPECT_EQ(made.renderTargetReferences(), 1u);
}

INSTANTIATE_TEST_SUITE_P(PageProtection, HandmadeTables,
                         ::testing::Values(DWORD(PAGE_READWRITE), DWORD(PAGE_READONLY)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return info.param == PAGE_READWRITE ? std::string("ReadWrite") : std::string("ReadOnly");
                         });

}  // namespace
