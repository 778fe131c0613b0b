// Attachment and detachment on the recording double: the state table of
// SetSystemProperties / RemoveSystemProperties, the failure paths, the
// preparation of the cached device description, what detachment keeps, and a
// slot that another program patched after us.
#include "core/attach.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/device_control.h"
#include "core/interceptors.h"
#include "core/slot_write.h"
#include "state/caps.h"
#include "state/render_state.h"
#include "surfaces/render_target.h"
#include "testing/attached_double.h"
#include "testing/empty_handout.h"

namespace {

using namespace dx;
using ::testing::ElementsAre;
using vx::state;
using vx::testing::AttachedDouble;
using vx::testing::DeviceDouble;
using vx::testing::DoubleTest;
using vx::testing::Dx7Double;

// The seven slots by interface and number, in the order of vx::Slot.
struct SlotInfo {
    vx::Slot slot;
    bool onDirectDraw;
    int number;
    const char* method;
};

const SlotInfo kSlots[] = {
    {vx::kSlotBeginScene, false, 5, "BeginScene"},
    {vx::kSlotEndScene, false, 6, "EndScene"},
    {vx::kSlotMultiplyTransform, false, 14, "MultiplyTransform"},
    {vx::kSlotSetRenderState, false, 20, "SetRenderState"},
    {vx::kSlotDrawIndexedPrimitiveVB, false, 32, "DrawIndexedPrimitiveVB"},
    {vx::kSlotSetTextureStageState, false, 37, "SetTextureStageState"},
    {vx::kSlotCreateSurface, true, 6, "CreateSurface"},
};

void* SavedEntry(vx::Slot slot) { return reinterpret_cast<void**>(&state.saved)[slot]; }

class Attachment : public DoubleTest {
protected:
    void SetUp() override {
        DoubleTest::SetUp();
        ownDevice = dx->device->table();
        ownDirectDraw = dx->directDraw->table();
    }

    void*& Slot(const SlotInfo& s) {
        return s.onDirectDraw ? reinterpret_cast<void**>(&dx->directDraw->table())[s.number]
                              : reinterpret_cast<void**>(&dx->device->table())[s.number];
    }
    void* Own(const SlotInfo& s) const {
        return s.onDirectDraw ? reinterpret_cast<void* const*>(&ownDirectDraw)[s.number]
                              : reinterpret_cast<void* const*>(&ownDevice)[s.number];
    }

    // Every slot of both tables holds the double's own method.
    void ExpectOwnTables() {
        EXPECT_EQ(std::memcmp(&dx->device->table(), &ownDevice, sizeof ownDevice), 0) << "device table changed";
        EXPECT_EQ(std::memcmp(&dx->directDraw->table(), &ownDirectDraw, sizeof ownDirectDraw), 0)
            << "DirectDraw table changed";
    }

    // No saved entry point holds anything but the object's own method.
    void ExpectSavedOwnOrEmpty() {
        for (const SlotInfo& s : kSlots) {
            void* saved = SavedEntry(s.slot);
            EXPECT_TRUE(saved == nullptr || saved == Own(s)) << s.method << " saved " << saved;
        }
    }

    void ExpectAttachedTo(Dx7Double& d) {
        EXPECT_EQ(state.attached, 1u);
        EXPECT_EQ(state.device, d.device->iface());
        EXPECT_EQ(state.directDraw, d.directDraw->iface());
        EXPECT_EQ(state.direct3D, d.direct3D->iface());
        EXPECT_EQ(state.savedRenderTarget, d.renderTarget->iface());
        for (const SlotInfo& s : kSlots) {
            EXPECT_EQ(Slot(s), vx::InterceptorFor(s.slot)) << s.method;
            EXPECT_EQ(SavedEntry(s.slot), Own(s)) << s.method;
        }
    }

    // A clean attachment and detachment: every slot patched with the own
    // method saved, and every slot given back.
    void ExpectAttachAndDetachAsUsual() {
        ASSERT_EQ(Attach(), 0);
        ExpectAttachedTo(*dx);
        ASSERT_EQ(RemoveSystemProperties(), 1);
        ExpectOwnTables();
    }

    // A device call that must pass one interceptor and reach the device once.
    void ExpectOneInterceptorOnSetRenderState() {
        dx->log.Clear();
        EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x123456), D3D_OK);
        EXPECT_EQ(dx->log.Count("SetRenderState"), 1);
        EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_FOGCOLOR), 0x123456u);
    }

    // A creation through DirectDraw's table that reaches its own method once.
    void ExpectCreateSurfaceReachesDirectDraw() {
        dx->log.Clear();
        DDSURFACEDESC2 desc;
        vx::InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE);
        desc.dwWidth = desc.dwHeight = 8;
        IDirectDrawSurface7* surface = nullptr;
        ASSERT_EQ(directDraw()->CreateSurface(&desc, &surface, nullptr), DD_OK);
        EXPECT_EQ(dx->log.Count("CreateSurface"), 1);
        EXPECT_EQ(surface->Release(), 0u);
    }

    dx::IDirect3DDevice7Vtbl ownDevice;
    dx::IDirectDraw7Vtbl ownDirectDraw;
};

// ---------------------------------------------------------------- Detached, all arguments, device calls succeed

TEST_F(Attachment, AttachStoresObjectsInstallsSevenInterceptorsAndKeepsTheRenderTarget) {
    const uint32_t targetRefs = dx->renderTarget->refs();
    ASSERT_EQ(SetSystemProperties(direct3D(), device(), directDraw(), 0x44, 0x55), 0);
    ExpectAttachedTo(*dx);
    EXPECT_EQ(state.hostValue4, 0x44u);
    EXPECT_EQ(state.hostValue5, 0x55u);
    EXPECT_EQ(dx->renderTarget->refs(), targetRefs + 1);
    EXPECT_EQ(std::memcmp(&state.deviceDesc, &dx->device->caps, sizeof state.deviceDesc), 0);
    // Only the seven slots changed.
    for (int i = 0; i < 49; ++i) {
        bool patched = false;
        for (const SlotInfo& s : kSlots) patched = patched || (!s.onDirectDraw && s.number == i);
        if (!patched) {
            EXPECT_EQ(reinterpret_cast<void**>(&dx->device->table())[i], reinterpret_cast<void**>(&ownDevice)[i])
                << "device slot " << i;
        }
    }
    for (int i = 0; i < 30; ++i) {
        if (i == 6) continue;
        EXPECT_EQ(reinterpret_cast<void**>(&dx->directDraw->table())[i], reinterpret_cast<void**>(&ownDirectDraw)[i])
            << "DirectDraw slot " << i;
    }
    // The host's own calls still work through the patched tables.
    ExpectOneInterceptorOnSetRenderState();
}

TEST_F(Attachment, AttachCallsGetCapsThenGetRenderTargetAndNothingElse) {
    ASSERT_EQ(Attach(), 0);
    EXPECT_THAT(dx->log.Methods(), ElementsAre("GetCaps", "GetRenderTarget"));
    EXPECT_THAT(dx->log.ArgsOf("GetCaps"), ElementsAre(std::vector<uint32_t>{vx::testing::Word(&state.deviceDesc)}));
}

// The device's own calls during attachment already pass through the patched
// tables, with the saved entry points in place behind them.
TEST_F(Attachment, TheInterceptorsAreInPlaceWhenGetCapsAndGetRenderTargetRun) {
    for (const char* method : {"GetCaps", "GetRenderTarget"}) {
        SCOPED_TRACE(method);
        int seen = 0;
        dx->device->OnCall(method, [&](const vx::testing::Call&) {
            ++seen;
            for (const SlotInfo& s : kSlots) {
                EXPECT_EQ(Slot(s), vx::InterceptorFor(s.slot)) << s.method;
                EXPECT_EQ(SavedEntry(s.slot), Own(s)) << s.method;
            }
            EXPECT_EQ(state.device, device());
            EXPECT_EQ(state.directDraw, directDraw());
            EXPECT_EQ(state.direct3D, direct3D());
        });
        ASSERT_EQ(Attach(), 0);
        EXPECT_EQ(seen, 1);
        ASSERT_EQ(RemoveSystemProperties(), 1);
        dx->device->OnCall(method, [](const vx::testing::Call&) {});
    }
}

// ---------------------------------------------------------------- Detached, a zero argument

TEST_F(Attachment, AZeroArgumentIsRefusedWithNothingChanged) {
    struct Case {
        const char* name;
        bool direct3D, device, directDraw;
        uint32_t value4, value5;
    };
    const Case cases[] = {
        {"Direct3D", false, true, true, 1, 1},   {"device", true, false, true, 1, 1},
        {"DirectDraw", true, true, false, 1, 1}, {"fourth value", true, true, true, 0, 1},
        {"fifth value", true, true, true, 1, 0}, {"all", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of an earlier attachment that a refusal must not touch.
        std::memset(&state.deviceDesc, 0xAB, sizeof state.deviceDesc);
        state.lockZBuffer = 1;
        unsigned char before[sizeof state];  // the state's bytes
        std::memcpy(before, &state, sizeof before);
        dx->log.Clear();
        EXPECT_EQ(SetSystemProperties(c.direct3D ? direct3D() : nullptr, c.device ? device() : nullptr,
                                      c.directDraw ? directDraw() : nullptr, c.value4, c.value5),
                  0);
        EXPECT_EQ(std::memcmp(before, &state, sizeof before), 0) << "library state changed";
        EXPECT_TRUE(dx->log.All().empty()) << "a refused attachment called DirectX";
        ExpectOwnTables();
        EXPECT_EQ(RemoveSystemProperties(), 0);
    }
}

// ---------------------------------------------------------------- Detached, GetCaps or GetRenderTarget fails

TEST_F(Attachment, AFailingDeviceCallWithdrawsTheInterceptorsAndALaterAttachWorks) {
    struct Case {
        const char* method;
        HRESULT failure;
    };
    const Case cases[] = {
        {"GetCaps", DDERR_INVALIDPARAMS},
        {"GetCaps", E_FAIL},
        {"GetRenderTarget", DDERR_NOTFOUND},
        {"GetRenderTarget", E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const uint32_t targetRefs = dx->renderTarget->refs();
        dx->device->Fail(c.method, c.failure);
        EXPECT_EQ(Attach(), c.failure);
        EXPECT_EQ(state.attached, 0u);
        ExpectOwnTables();
        ExpectSavedOwnOrEmpty();
        EXPECT_EQ(state.savedRenderTarget, nullptr);
        EXPECT_EQ(dx->renderTarget->refs(), targetRefs) << "a failed attachment keeps no reference";
        EXPECT_EQ(RemoveSystemProperties(), 0) << "the failed attachment left the library detached";

        // Calls reach the device's own methods, each once.
        ExpectOneInterceptorOnSetRenderState();

        // The next attachment saves the real methods, not interceptors.
        ASSERT_EQ(Attach(), 0);
        ExpectAttachedTo(*dx);
        ExpectOneInterceptorOnSetRenderState();
        EXPECT_EQ(RemoveSystemProperties(), 1);
        ExpectOwnTables();
    }
}

TEST_F(Attachment, TwoFailedAttachmentsInARowStillLeaveTheOwnMethods) {
    dx->device->Fail("GetCaps", E_FAIL, 2);
    EXPECT_EQ(Attach(), E_FAIL);
    EXPECT_EQ(Attach(), E_FAIL);
    ExpectOwnTables();
    ExpectSavedOwnOrEmpty();
    ASSERT_EQ(Attach(), 0);
    ExpectAttachedTo(*dx);
}

// ---------------------------------------------------------------- a page that cannot be made writable

// The page of one slot refuses to become writable for writes of one value,
// as long as the object lives.
class RefusedPage {
public:
    RefusedPage(void** slot, void* value) {
        slot_ = slot;
        value_ = value;
        vx::SetSlotWriteRefusal([](void** s, void* v) { return s == slot_ && v == value_; });
    }
    ~RefusedPage() { vx::SetSlotWriteRefusal(nullptr); }
    RefusedPage(const RefusedPage&) = delete;
    RefusedPage& operator=(const RefusedPage&) = delete;

private:
    static inline void** slot_ = nullptr;
    static inline void* value_ = nullptr;
};

// Whichever slot cannot take its interceptor, the ones patched before it are
// withdrawn: the attachment fails with nothing patched and nothing saved,
// before any device call, and a later one works.
TEST_F(Attachment, APageThatCannotBeMadeWritableWithdrawsEverySlotPatchedSoFar) {
    for (const SlotInfo& s : kSlots) {
        SCOPED_TRACE(s.method);
        {
            RefusedPage page(&Slot(s), vx::InterceptorFor(s.slot));
            dx->log.Clear();
            EXPECT_EQ(Attach(), E_FAIL);
            EXPECT_EQ(state.attached, 0u);
            ExpectOwnTables();
            for (const SlotInfo& t : kSlots) EXPECT_EQ(SavedEntry(t.slot), nullptr) << t.method;
            EXPECT_TRUE(dx->log.All().empty()) << "a device call after the failed write";
            EXPECT_EQ(RemoveSystemProperties(), 0);
            // An interceptor saved as an original would call itself for ever.
            if (HasFailure()) return;
            ExpectOneInterceptorOnSetRenderState();
        }
        ExpectAttachAndDetachAsUsual();
    }
}

// A slot whose page will not become writable again at detachment keeps the
// interceptor, which then only forwards; the next attachment finds the
// method it held before us, and the one after that can give it back.
TEST_F(Attachment, ASlotThatCannotBeGivenBackAtDetachmentKeepsForwarding) {
    const SlotInfo& renderState = kSlots[vx::kSlotSetRenderState];
    ASSERT_EQ(Attach(), 0);
    {
        RefusedPage page(&Slot(renderState), Own(renderState));
        ASSERT_EQ(RemoveSystemProperties(), 1);
    }
    EXPECT_EQ(Slot(renderState), vx::InterceptorFor(vx::kSlotSetRenderState));
    EXPECT_EQ(dx->device->table().BeginScene, ownDevice.BeginScene);
    LockZBuffer();
    dx->log.Clear();
    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
    EXPECT_EQ(dx->log.Count("SetRenderState"), 1);
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_ZENABLE), 1u);
    UnlockZBuffer();

    ExpectAttachAndDetachAsUsual();
}

// ---------------------------------------------------------------- the cached device description

TEST_F(Attachment, DeviceDescIsZeroWithBothPrimCapsSizesWhenGetCapsIsCalled) {
    // Whatever an earlier attachment left must not reach GetCaps.
    std::memset(&state.deviceDesc, 0xAB, sizeof state.deviceDesc);
    int seen = 0;
    dx->device->OnCall("GetCaps", [&](const vx::testing::Call& call) {
        ++seen;
        ASSERT_EQ(call.args.size(), 1u);
        ASSERT_EQ(call.args[0], vx::testing::Word(&state.deviceDesc));
        D3DDEVICEDESC7 expected{};
        expected.dpcLineCaps.dwSize = 56;
        expected.dpcTriCaps.dwSize = 56;
        const auto* got = reinterpret_cast<const uint8_t*>(&state.deviceDesc);
        const auto* want = reinterpret_cast<const uint8_t*>(&expected);
        for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;
    });
    ASSERT_EQ(Attach(), 0);
    EXPECT_EQ(seen, 1);

    // Detaching keeps the description; attaching again prepares it afresh.
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(std::memcmp(&state.deviceDesc, &dx->device->caps, sizeof state.deviceDesc), 0);
    ASSERT_EQ(Attach(), 0);
    EXPECT_EQ(seen, 2);
}

// ---------------------------------------------------------------- Attached, SetSystemProperties again

TEST_F(Attachment, ASecondAttachIsRefusedAndChangesNoSlot) {
    ASSERT_EQ(Attach(), 0);
    Dx7Double other;
    const uint32_t targetRefs = dx->renderTarget->refs();
    struct Case {
        const char* name;
        IDirect3D7* direct3D;
        IDirect3DDevice7* device;
        IDirectDraw7* directDraw;
        uint32_t value;
    };
    const Case cases[] = {
        {"the same objects", direct3D(), device(), directDraw(), 1},
        {"other objects", other.direct3D->iface(), other.device->iface(), other.directDraw->iface(), 7},
        {"zero arguments", nullptr, nullptr, nullptr, 0},
    };
    auto otherDevice = other.device->table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char before[sizeof state];  // the state's bytes
        std::memcpy(before, &state, sizeof before);
        dx->log.Clear();
        EXPECT_EQ(SetSystemProperties(c.direct3D, c.device, c.directDraw, c.value, c.value), 0);
        EXPECT_EQ(std::memcmp(before, &state, sizeof before), 0) << "library state changed";
        EXPECT_TRUE(dx->log.All().empty());
        EXPECT_TRUE(other.log.All().empty());
        ExpectAttachedTo(*dx);
        EXPECT_EQ(dx->renderTarget->refs(), targetRefs);
        EXPECT_EQ(std::memcmp(&other.device->table(), &otherDevice, sizeof otherDevice), 0);
        ExpectOneInterceptorOnSetRenderState();
    }
    for (const std::string& leak : other.Leaks()) ADD_FAILURE() << leak;
}

// ---------------------------------------------------------------- RemoveSystemProperties

TEST_F(Attachment, RemoveRestoresSlotsReleasesTheRenderTargetOnceAndClearsTheObjects) {
    const uint32_t targetRefs = dx->renderTarget->refs();
    EXPECT_EQ(RemoveSystemProperties(), 0) << "not attached yet";
    ASSERT_EQ(Attach(), 0);
    EXPECT_EQ(dx->log.Count("GetRenderTarget"), 1);
    dx->log.Clear();
    EXPECT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(dx->log.Count("Release", dx->renderTarget->object()), 1);
    EXPECT_EQ(dx->renderTarget->refs(), targetRefs);
    ExpectOwnTables();
    for (const SlotInfo& s : kSlots) EXPECT_EQ(SavedEntry(s.slot), nullptr) << s.method;
    EXPECT_EQ(state.attached, 0u);
    EXPECT_EQ(state.device, nullptr);
    EXPECT_EQ(state.directDraw, nullptr);
    EXPECT_EQ(state.direct3D, nullptr);
    EXPECT_EQ(state.savedRenderTarget, nullptr);
    EXPECT_EQ(state.hostValue4, 0u);
    EXPECT_EQ(state.hostValue5, 0u);
    EXPECT_EQ(state.pinned, 0u) << "with every slot given back nothing leads into the library";
    EXPECT_EQ(RemoveSystemProperties(), 0) << "second detach";
    EXPECT_EQ(dx->renderTarget->refs(), targetRefs);
}

TEST_F(Attachment, AttachDetachAttachAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Attach(), 0);
        ExpectAttachedTo(*dx);
        ExpectOneInterceptorOnSetRenderState();
        ASSERT_EQ(RemoveSystemProperties(), 1);
        ExpectOwnTables();
    }
}

TEST_F(Attachment, DetachKeepsLocksAndValuesButClearsRequestsRecordingAndTheTransformLock) {
    ASSERT_EQ(Attach(), 0);
    // One complex surface recorded before the detachment.
    BSPRecord(0);
    DDSURFACEDESC2 desc;
    vx::InitSurfaceDesc(desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    desc.dwWidth = desc.dwHeight = 4;
    IDirectDrawSurface7* recorded = nullptr;
    ASSERT_EQ(directDraw()->CreateSurface(&desc, &recorded, nullptr), DD_OK);
    recorded->Release();
    ASSERT_EQ(state.recordCount, 1);
    LockZBuffer();
    LockZWrites();
    LockBlend();
    LockAlphaBlending();
    LockLights();
    LockMultiplyTransform();
    RenderBlack();
    UserRenderTexture();
    UserBumpTexture();
    EnableRenderBumpTexture();
    SetBumpInfo(1.0f, 0.5f, -0.5f, 2.0f, 4.0f, 8.0f, 1);

    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(state.lockMultiplyTransform, 0u);
    EXPECT_EQ(state.renderTextureRequest, 0u);
    EXPECT_EQ(state.bumpTextureRequest, 0u);
    EXPECT_EQ(state.renderBumpTexture, 0u);
    EXPECT_EQ(state.recording, 0u);
    ASSERT_EQ(Attach(), 0);

    // Kept: the six render-state locks, the pending reset, the bump values
    // and the last recording.
    for (uint32_t lock : {state.lockZBuffer, state.lockZWrites, state.lockSrcBlend, state.lockDestBlend,
                          state.lockAlphaBlending, state.lockLights})
        EXPECT_EQ(lock, 1u);
    EXPECT_EQ(state.renderBlackPending, 1u);
    EXPECT_EQ(state.bumpLuminance, 1u);
    EXPECT_EQ(state.bumpMat10, vx::testing::Word(0.5f));
    EXPECT_EQ(state.bumpLOffset, vx::testing::Word(8.0f));
    EXPECT_EQ(state.recordCount, 1);
    EXPECT_EQ(state.recordTable[0], vx::testing::Word(&recorded));

    // And the device sees it: a locked state is swallowed, the transform lock
    // is gone, the pending reset runs without the (cleared) stage-1 bump
    // set-up, and a new complex surface is a plain one, not recorded.
    dx->log.Clear();
    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 0), D3D_OK);
    EXPECT_EQ(dx->log.Count("SetRenderState"), 0);
    D3DMATRIX m{};
    EXPECT_EQ(device()->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m), D3D_OK);
    EXPECT_EQ(dx->log.Count("MultiplyTransform"), 1);
    EXPECT_EQ(device()->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFN_LINEAR), D3D_OK);
    EXPECT_EQ(dx->log.Count("SetTextureStageState"), 1 + 16);
    IDirectDrawSurface7* plain = nullptr;
    ASSERT_EQ(directDraw()->CreateSurface(&desc, &plain, nullptr), DD_OK);
    DDSCAPS2 caps{};
    ASSERT_EQ(plain->GetCaps(&caps), DD_OK);
    EXPECT_EQ(caps.dwCaps & DDSCAPS_3DDEVICE, 0u) << "no render-texture request left";
    plain->Release();
    EXPECT_EQ(state.recordCount, 1);
}

TEST_F(Attachment, MyLastErrorIsZeroInEveryState) {
    EXPECT_EQ(MyLastError(), 0) << "before attaching";
    dx->device->Fail("GetCaps", E_FAIL);
    EXPECT_EQ(Attach(), E_FAIL);
    EXPECT_EQ(MyLastError(), 0) << "after a failed attachment";
    ASSERT_EQ(Attach(), 0);
    EXPECT_EQ(MyLastError(), 0) << "attached";
    EXPECT_EQ(SetSystemProperties(nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(MyLastError(), 0) << "after a refusal";
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(MyLastError(), 0) << "after detaching";
}

// ---------------------------------------------------------------- another program patches our slots

// What an overlay does: remember the slot's current entry (our interceptor),
// put its own hook in, forward through the remembered entry. `Program` tells
// the hooks of different programs apart, each with its own remembered entries.
template <int Program>
struct ForeignHookOf {
    static inline int calls = 0;
    static inline decltype(IDirect3DDevice7Vtbl::SetRenderState) next = nullptr;
    static HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7* device, DWORD type, DWORD value) {
        ++calls;
        return next(device, type, value);
    }
    static inline int createCalls = 0;
    static inline decltype(IDirectDraw7Vtbl::CreateSurface) nextCreate = nullptr;
    static HRESULT VX_STDCALL CreateSurface(IDirectDraw7* dd, DDSURFACEDESC2* desc, IDirectDrawSurface7** out,
                                            IUnknown* outer) {
        ++createCalls;
        return nextCreate(dd, desc, out, outer);
    }

    static inline int transformCalls = 0;
    static inline decltype(IDirect3DDevice7Vtbl::MultiplyTransform) nextTransform = nullptr;
    static HRESULT VX_STDCALL MultiplyTransform(IDirect3DDevice7* device, DWORD type, D3DMATRIX* m) {
        ++transformCalls;
        return nextTransform(device, type, m);
    }

    void Install(IDirect3DDevice7Vtbl& device, IDirectDraw7Vtbl& directDraw) {
        calls = createCalls = 0;
        next = device.SetRenderState;
        device.SetRenderState = &SetRenderState;
        nextCreate = directDraw.CreateSurface;
        directDraw.CreateSurface = &CreateSurface;
    }
    void Remove(IDirect3DDevice7Vtbl& device, IDirectDraw7Vtbl& directDraw) {
        device.SetRenderState = next;
        directDraw.CreateSurface = nextCreate;
    }
};
using ForeignHook = ForeignHookOf<0>;

TEST_F(Attachment, DetachLeavesAForeignHookInPlaceAndCallsThroughItReachTheDevice) {
    ASSERT_EQ(Attach(), 0);
    ForeignHook hook;
    hook.Install(dx->device->table(), dx->directDraw->table());
    EXPECT_EQ(reinterpret_cast<void*>(ForeignHook::next), vx::InterceptorFor(vx::kSlotSetRenderState));

    EXPECT_EQ(state.pinned, 0u);
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(state.pinned, 1u) << "a chain that leads into the library pins it";
    // The foreign hooks are still in place; every other slot is ours again.
    EXPECT_EQ(dx->device->table().SetRenderState, &ForeignHook::SetRenderState);
    EXPECT_EQ(dx->directDraw->table().CreateSurface, &ForeignHook::CreateSurface);
    EXPECT_EQ(dx->device->table().SetTextureStageState, ownDevice.SetTextureStageState);
    EXPECT_EQ(dx->device->table().BeginScene, ownDevice.BeginScene);

    // The chain foreign hook -> our interceptor -> the device's method holds,
    // and the interceptor, reached while detached, only forwards: a lock set
    // earlier does not swallow the call.
    ExpectOneInterceptorOnSetRenderState();
    EXPECT_EQ(ForeignHook::calls, 1);
    LockZBuffer();
    EXPECT_EQ(device()->SetRenderState(D3DRENDERSTATE_ZENABLE, 1), D3D_OK);
    EXPECT_EQ(dx->device->RenderState(D3DRENDERSTATE_ZENABLE), 1u);
    UnlockZBuffer();
    EXPECT_EQ(ForeignHook::calls, 2);
    ExpectCreateSurfaceReachesDirectDraw();
    EXPECT_EQ(ForeignHook::createCalls, 1);

    // Attaching again with the hook still there: one interceptor per call.
    ASSERT_EQ(Attach(), 0);
    EXPECT_EQ(dx->device->table().SetRenderState, &ForeignHook::SetRenderState);
    EXPECT_EQ(reinterpret_cast<void*>(dx->device->table().SetTextureStageState),
              vx::InterceptorFor(vx::kSlotSetTextureStageState));
    EXPECT_EQ(state.saved.SetRenderState, ownDevice.SetRenderState);
    ExpectOneInterceptorOnSetRenderState();
    EXPECT_EQ(ForeignHook::calls, 3);
    ASSERT_EQ(RemoveSystemProperties(), 1);

    // The other program unhooks, putting back what it found: our interceptor,
    // which still forwards. The next attach and detach tidy up for good.
    hook.Remove(dx->device->table(), dx->directDraw->table());
    ExpectOneInterceptorOnSetRenderState();
    ASSERT_EQ(Attach(), 0);
    ExpectAttachedTo(*dx);
    ASSERT_EQ(RemoveSystemProperties(), 1);
    ExpectOwnTables();
}

// The transform lock may be set while detached (the export does not look at
// the attached state), and an interceptor in another program's chain must
// still only forward: the call reaches the device with its result.
TEST_F(Attachment, AnInterceptorLeftInAChainForwardsMultiplyTransformWhateverTheLock) {
    using Hook = ForeignHookOf<3>;
    ASSERT_EQ(Attach(), 0);
    Hook::transformCalls = 0;
    Hook::nextTransform = dx->device->table().MultiplyTransform;
    dx->device->table().MultiplyTransform = &Hook::MultiplyTransform;
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(dx->device->table().MultiplyTransform, &Hook::MultiplyTransform);

    D3DMATRIX m{};
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        if (locked) LockMultiplyTransform();
        else UnLockMultiplyTransform();
        dx->log.Clear();
        dx->device->Fail("MultiplyTransform", E_INVALIDARG);
        EXPECT_EQ(device()->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &m), E_INVALIDARG);
        EXPECT_EQ(dx->log.ArgsOf("MultiplyTransform"),
                  (std::vector<std::vector<uint32_t>>{{D3DTRANSFORMSTATE_WORLD, vx::testing::Word(&m)}}));
    }
    EXPECT_EQ(Hook::transformCalls, 2);

    dx->device->table().MultiplyTransform = Hook::nextTransform;
    ExpectAttachAndDetachAsUsual();
}

// The other program unhooks by writing back the method it took for the
// original, or by restoring the table's own method: either way the next
// attachment patches the slot like any other.
TEST_F(Attachment, AfterTheOtherProgramUnhooksTheSlotIsPatchedAndRestoredAsUsual) {
    for (bool backToOwnMethod : {false, true}) {
        SCOPED_TRACE(backToOwnMethod ? "own method written back" : "our interceptor written back");
        ASSERT_EQ(Attach(), 0);
        ForeignHook hook;
        hook.Install(dx->device->table(), dx->directDraw->table());
        ASSERT_EQ(RemoveSystemProperties(), 1);
        hook.Remove(dx->device->table(), dx->directDraw->table());
        if (backToOwnMethod) {
            dx->device->table().SetRenderState = ownDevice.SetRenderState;
            dx->directDraw->table().CreateSurface = ownDirectDraw.CreateSurface;
        }
        ExpectOneInterceptorOnSetRenderState();

        ASSERT_EQ(Attach(), 0);
        ExpectAttachedTo(*dx);
        ExpectOneInterceptorOnSetRenderState();
        ASSERT_EQ(RemoveSystemProperties(), 1);
        ExpectOwnTables();
        for (const SlotInfo& s : kSlots) EXPECT_EQ(SavedEntry(s.slot), nullptr) << s.method;
    }
}

// The host attaches to a second device whose method table is another one
// (Wine gives devices one of two tables), while the other program still sits
// in the first table's chain with our interceptor behind it. Detaching from
// the second device must not leave that interceptor with nothing to call.
TEST_F(Attachment, AnInterceptorLeftInAnotherTablesChainStillForwardsAfterTheNextDetach) {
    ASSERT_EQ(Attach(), 0);
    ForeignHook hook;
    hook.Install(dx->device->table(), dx->directDraw->table());
    ASSERT_EQ(RemoveSystemProperties(), 1);

    Dx7Double second;
    ASSERT_EQ(SetSystemProperties(second.direct3D->iface(), second.device->iface(), second.directDraw->iface(), 1, 1),
              0);
    EXPECT_EQ(reinterpret_cast<void*>(second.device->table().SetRenderState),
              vx::InterceptorFor(vx::kSlotSetRenderState));
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(second.device->table().SetRenderState, DeviceDouble::OwnTable().SetRenderState);

    // The first device, called through the other program's hook.
    ExpectOneInterceptorOnSetRenderState();
    EXPECT_EQ(ForeignHook::calls, 1);
    ExpectCreateSurfaceReachesDirectDraw();
    EXPECT_EQ(ForeignHook::createCalls, 1);

    hook.Remove(dx->device->table(), dx->directDraw->table());
    for (const std::string& leak : second.Leaks()) ADD_FAILURE() << leak;
}

// A failed attachment to a table whose slot sits in another program's chain
// leaves that chain as it found it: still forwarding to the device, and still
// remembered, so that once the program unhooks the slot is ours to restore.
TEST_F(Attachment, AFailedAttachmentKeepsAForeignChainRemembered) {
    for (const char* method : {"GetCaps", "GetRenderTarget"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(Attach(), 0);
        ForeignHook hook;
        hook.Install(dx->device->table(), dx->directDraw->table());
        ASSERT_EQ(RemoveSystemProperties(), 1);

        dx->device->Fail(method, E_FAIL);
        EXPECT_EQ(Attach(), E_FAIL);
        EXPECT_EQ(dx->device->table().SetRenderState, &ForeignHook::SetRenderState);
        ExpectOneInterceptorOnSetRenderState();
        EXPECT_EQ(ForeignHook::calls, 1);

        hook.Remove(dx->device->table(), dx->directDraw->table());
        ASSERT_EQ(Attach(), 0);
        for (const SlotInfo& s : kSlots) ASSERT_EQ(SavedEntry(s.slot), Own(s)) << s.method;
        ASSERT_EQ(RemoveSystemProperties(), 1);
        ExpectOwnTables();
    }
}

// Two tables, each left with another program's hook at detachment, then the
// first program unhooks: its table holds our interceptor again, and attaching
// to that table must find the method it held before us, not the interceptor.
TEST_F(Attachment, TwoTablesLeftInForeignChainsKeepTheirOwnMethods) {
    ASSERT_EQ(Attach(), 0);
    ForeignHook first;
    first.Install(dx->device->table(), dx->directDraw->table());
    ASSERT_EQ(RemoveSystemProperties(), 1);

    Dx7Double second;
    ASSERT_EQ(SetSystemProperties(second.direct3D->iface(), second.device->iface(), second.directDraw->iface(), 1, 1),
              0);
    ForeignHookOf<1> other;
    other.Install(second.device->table(), second.directDraw->table());
    ASSERT_EQ(RemoveSystemProperties(), 1);

    first.Remove(dx->device->table(), dx->directDraw->table());
    ASSERT_EQ(Attach(), 0);
    // Checked before any call: an interceptor saved as its own original would
    // call itself for ever.
    for (const SlotInfo& s : kSlots) ASSERT_EQ(SavedEntry(s.slot), Own(s)) << s.method;
    ExpectAttachedTo(*dx);
    ExpectOneInterceptorOnSetRenderState();
    ASSERT_EQ(RemoveSystemProperties(), 1);
    ExpectOwnTables();

    // The second table's chain still ends in its device's own method, and
    // once that program unhooks, one more attachment tidies it up.
    second.log.Clear();
    EXPECT_EQ(second.device->iface()->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 7), D3D_OK);
    EXPECT_EQ(second.log.Count("SetRenderState"), 1);
    EXPECT_EQ(ForeignHookOf<1>::calls, 1);
    other.Remove(second.device->table(), second.directDraw->table());
    ASSERT_EQ(SetSystemProperties(second.direct3D->iface(), second.device->iface(), second.directDraw->iface(), 1, 1),
              0);
    for (const SlotInfo& s : kSlots) {
        const void* own = s.onDirectDraw ? reinterpret_cast<const void* const*>(&second.directDraw->OwnTable())[s.number]
                                   : reinterpret_cast<const void* const*>(&second.device->OwnTable())[s.number];
        ASSERT_EQ(SavedEntry(s.slot), own) << s.method;
    }
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(std::memcmp(&second.device->table(), &DeviceDouble::OwnTable(), sizeof ownDevice), 0);
    for (const std::string& leak : second.Leaks()) ADD_FAILURE() << leak;
}

// Each table left in a foreign chain is remembered until the slot is ours
// again. When no more can be remembered, attaching to yet another table is
// refused with nothing patched, rather than forgetting a chain's original;
// the tables already remembered can still be attached to.
TEST_F(Attachment, WhenNoMoreStrandedTablesCanBeKeptANewTableIsRefused) {
    std::vector<std::unique_ptr<Dx7Double>> hooked;
    auto attach = [](Dx7Double& d) {
        return SetSystemProperties(d.direct3D->iface(), d.device->iface(), d.directDraw->iface(), 1, 1);
    };
    for (int n = 0; n < vx::kStrandedTables; ++n) {
        hooked.push_back(std::make_unique<Dx7Double>());
        Dx7Double& d = *hooked.back();
        ASSERT_EQ(attach(d), 0) << "table " << n;
        // Another program's hook, never called here.
        d.device->table().SetRenderState = &ForeignHookOf<2>::SetRenderState;
        ASSERT_EQ(RemoveSystemProperties(), 1);
    }

    Dx7Double fresh;
    const auto freshDevice = fresh.device->table();
    EXPECT_EQ(attach(fresh), E_FAIL);
    EXPECT_EQ(state.attached, 0u);
    EXPECT_EQ(state.device, nullptr) << "a refused table's device stored";
    EXPECT_EQ(std::memcmp(&fresh.device->table(), &freshDevice, sizeof freshDevice), 0) << "a slot was patched";
    EXPECT_EQ(RemoveSystemProperties(), 0);

    Dx7Double& first = *hooked.front();
    ASSERT_EQ(attach(first), 0);
    EXPECT_EQ(first.device->table().SetRenderState, &ForeignHookOf<2>::SetRenderState);
    EXPECT_EQ(SavedEntry(vx::kSlotSetRenderState), reinterpret_cast<void*>(DeviceDouble::OwnTable().SetRenderState));
    // Its hook taken out before detaching, the table is ours again and no
    // longer remembered, so the fresh one fits.
    first.device->table().SetRenderState =
        reinterpret_cast<decltype(first.device->table().SetRenderState)>(vx::InterceptorFor(vx::kSlotSetRenderState));
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(first.device->table().SetRenderState, DeviceDouble::OwnTable().SetRenderState);
    ASSERT_EQ(attach(fresh), 0);
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(std::memcmp(&fresh.device->table(), &freshDevice, sizeof freshDevice), 0);
    for (const std::string& leak : fresh.Leaks()) ADD_FAILURE() << leak;
}

// With several tables stranded, attaching again to any one of them (its hook
// taken out) takes it off the list; every other one stays remembered with the
// method it held before us, the room it left takes one new table, and once
// every chain is tidied up nothing is remembered any more.
TEST_F(Attachment, ReattachingToAnyStrandedTableKeepsEveryOtherOneRemembered) {
    auto attach = [](Dx7Double& d) {
        return SetSystemProperties(d.direct3D->iface(), d.device->iface(), d.directDraw->iface(), 1, 1);
    };
    using SetRenderStateFn = decltype(IDirect3DDevice7Vtbl::SetRenderState);
    const auto interceptor = reinterpret_cast<SetRenderStateFn>(vx::InterceptorFor(vx::kSlotSetRenderState));
    const auto own = DeviceDouble::OwnTable().SetRenderState;
    auto strand = [&](Dx7Double& d) {
        ASSERT_EQ(attach(d), 0);
        d.device->table().SetRenderState = &ForeignHookOf<2>::SetRenderState;  // never called here
        ASSERT_EQ(RemoveSystemProperties(), 1);
    };
    // The other program unhooks, giving the slot back to our interceptor; the
    // next attachment must find the table's own method behind it.
    auto tidy = [&](Dx7Double& d) {
        d.device->table().SetRenderState = interceptor;
        ASSERT_EQ(attach(d), 0);
        ASSERT_EQ(SavedEntry(vx::kSlotSetRenderState), reinterpret_cast<void*>(own));
        ASSERT_EQ(RemoveSystemProperties(), 1);
        EXPECT_EQ(d.device->table().SetRenderState, own);
    };

    // A failure stops the test attached to no table, before the tables go.
    auto detach = [] { RemoveSystemProperties(); };

    for (int again = 0; again < vx::kStrandedTables; ++again) {
        SCOPED_TRACE("attached again to table " + std::to_string(again));
        std::vector<std::unique_ptr<Dx7Double>> tables;
        for (int n = 0; n < vx::kStrandedTables; ++n) {
            tables.push_back(std::make_unique<Dx7Double>());
            strand(*tables.back());
        }
        tidy(*tables[again]);
        if (HasFailure()) return detach();

        // One place free: a new table fits and fills the list again.
        tables.push_back(std::make_unique<Dx7Double>());
        strand(*tables.back());
        Dx7Double refused;
        EXPECT_EQ(attach(refused), E_FAIL);

        for (int n = 0; n < static_cast<int>(tables.size()); ++n)
            if (n != again) {
                SCOPED_TRACE("tidying table " + std::to_string(n));
                tidy(*tables[n]);
                if (HasFailure()) return detach();
            }
        for (int slot = 0; slot < vx::kSlotCount; ++slot)
            for (const vx::StrandedSlot& left : state.stranded[slot])
                EXPECT_EQ(left.address, nullptr) << "slot " << slot << " still remembers a table";
        for (auto& d : tables)
            for (const std::string& leak : d->Leaks()) ADD_FAILURE() << leak;
    }
}

// The library freed with three tables stranded: the two whose programs have
// unhooked (our interceptor in the slot again) get their own methods back,
// whichever their places on the list; the one still hooked stays its
// program's, and remembered.
TEST_F(Attachment, AnUnloadGivesBackEveryStrandedTableThatHoldsOurInterceptorAgain) {
    using SetRenderStateFn = decltype(IDirect3DDevice7Vtbl::SetRenderState);
    const auto interceptor = reinterpret_cast<SetRenderStateFn>(vx::InterceptorFor(vx::kSlotSetRenderState));
    const auto hook = &ForeignHookOf<2>::SetRenderState;  // never called here
    std::vector<std::unique_ptr<Dx7Double>> tables;
    for (int n = 0; n < 3; ++n) {
        tables.push_back(std::make_unique<Dx7Double>());
        Dx7Double& d = *tables.back();
        ASSERT_EQ(SetSystemProperties(d.direct3D->iface(), d.device->iface(), d.directDraw->iface(), 1, 1), 0);
        d.device->table().SetRenderState = hook;
        ASSERT_EQ(RemoveSystemProperties(), 1);
    }
    tables[0]->device->table().SetRenderState = interceptor;
    tables[1]->device->table().SetRenderState = interceptor;

    vx::GiveBackSlotsAtUnload();
    EXPECT_EQ(tables[0]->device->table().SetRenderState, DeviceDouble::OwnTable().SetRenderState);
    EXPECT_EQ(tables[1]->device->table().SetRenderState, DeviceDouble::OwnTable().SetRenderState);
    EXPECT_EQ(tables[2]->device->table().SetRenderState, hook);
    const vx::StrandedSlot* left = state.stranded[vx::kSlotSetRenderState];
    EXPECT_EQ(left[0].address, reinterpret_cast<void**>(&tables[2]->device->table().SetRenderState));
    EXPECT_EQ(left[1].address, nullptr);
    for (auto& d : tables)
        for (const std::string& leak : d->Leaks()) ADD_FAILURE() << leak;
}

// ---------------------------------------------------------------- what a failed attachment leaves

// Methods of a second double's own that are not the first's: they forward
// to the double's implementation.
struct SecondOwn {
    static HRESULT VX_STDCALL SetRenderState(IDirect3DDevice7* device, DWORD type, DWORD value) {
        return DeviceDouble::OwnTable().SetRenderState(device, type, value);
    }
    static HRESULT VX_STDCALL CreateSurface(IDirectDraw7* dd, DDSURFACEDESC2* desc, IDirectDrawSurface7** out,
                                            IUnknown* outer) {
        return vx::testing::DirectDrawDouble::OwnTable().CreateSurface(dd, desc, out, outer);
    }
};

// Whichever step fails, the library is left exactly as the call found it,
// leftovers of earlier calls included: nothing stored, no reference kept, the
// tables and the chains remembered from earlier detachments (two, in their
// order) untouched, and the exports answer as detached without a DirectX
// call: a device command or RestoreRenderTarget reaching the device would
// act on objects the host believes the library never took.
TEST_F(Attachment, AFailedAttachmentLeavesTheLibraryAsItFoundIt) {
    using HookOnFirst = ForeignHookOf<4>;
    using HookOnSecond = ForeignHookOf<5>;
    ASSERT_EQ(Attach(), 0);
    HookOnFirst first;
    first.Install(dx->device->table(), dx->directDraw->table());
    ASSERT_EQ(RemoveSystemProperties(), 1);
    // The second objects' own methods differ from the first's, so that an
    // entry point saved from the wrong table shows.
    Dx7Double second;
    second.device->table().SetRenderState = &SecondOwn::SetRenderState;
    second.directDraw->table().CreateSurface = &SecondOwn::CreateSurface;
    const auto secondDevice = second.device->table();
    const auto secondDirectDraw = second.directDraw->table();
    ASSERT_EQ(SetSystemProperties(second.direct3D->iface(), second.device->iface(), second.directDraw->iface(), 1, 1),
              0);
    HookOnSecond other;
    other.Install(second.device->table(), second.directDraw->table());
    ASSERT_EQ(RemoveSystemProperties(), 1);
    LockZBuffer();
    SetBumpInfo(0.5f, 0, 0, 0.5f, 1, 0, 1);
    std::memset(&state.deviceDesc, 0xAB, sizeof state.deviceDesc);

    struct Case {
        const char* step;
        std::function<std::shared_ptr<void>()> arrange;  // what stays in force for the attempt
        HRESULT result;
    };
    const Case cases[] = {
        {"GetCaps fails", [&] { dx->device->Fail("GetCaps", DDERR_INVALIDPARAMS); return nullptr; },
         DDERR_INVALIDPARAMS},
        {"GetRenderTarget fails", [&] { dx->device->Fail("GetRenderTarget", DDERR_NOTFOUND); return nullptr; },
         DDERR_NOTFOUND},
        {"GetRenderTarget reports success and hands out nothing",
         [&] {
             return std::make_shared<vx::testing::SlotReplaced<decltype(IDirect3DDevice7Vtbl::GetRenderTarget)>>(
                 dx->device->table().GetRenderTarget, &vx::testing::NoRenderTargetButSuccess);
         },
         DDERR_INVALIDOBJECT},
        {"GetRenderTarget fails and hands out the render target all the same",
         [&] {
             return std::make_shared<vx::testing::SlotReplaced<decltype(IDirect3DDevice7Vtbl::GetRenderTarget)>>(
                 dx->device->table().GetRenderTarget, &vx::testing::RenderTargetDespiteFailure);
         },
         DDERR_GENERIC},
        {"a page that cannot be made writable",
         [&] {
             return std::make_shared<RefusedPage>(&Slot(kSlots[vx::kSlotBeginScene]),
                                                  vx::InterceptorFor(vx::kSlotBeginScene));
         },
         E_FAIL},
    };
    const auto deviceTable = dx->device->table();
    const auto directDrawTable = dx->directDraw->table();
    const uint32_t targetRefs = dx->renderTarget->refs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        vx::LibraryState before;
        // Byte for byte, padding included, as the comparison below reads it.
        std::memcpy(static_cast<void*>(&before), &state, sizeof before);
        {
            std::shared_ptr<void> inForce = c.arrange();
            EXPECT_EQ(Attach(), c.result);
        }
        EXPECT_EQ(std::memcmp(&before, &state, sizeof before), 0) << "library state changed";
        EXPECT_EQ(std::memcmp(&dx->device->table(), &deviceTable, sizeof deviceTable), 0) << "device table changed";
        EXPECT_EQ(std::memcmp(&dx->directDraw->table(), &directDrawTable, sizeof directDrawTable), 0)
            << "DirectDraw table changed";
        EXPECT_EQ(dx->renderTarget->refs(), targetRefs) << "a reference kept";

        const struct {
            const char* name;
            std::function<int32_t()> call;
            int32_t detached;
        } exports[] = {
            {"SetRenderState", [] { return SetRenderState(D3DRENDERSTATE_FOGCOLOR, 1); }, vx::kNoDevice},
            {"DisableZBuffer", [] { return DisableZBuffer(); }, vx::kNoDevice},
            {"GetSrcBlendMode", [] { return GetSrcBlendMode(); }, vx::kNoDevice},
            {"SupportsBumpMapping", [] { return SupportsBumpMapping(); }, -1},
            {"GetStencilBitDepth", [] { return GetStencilBitDepth(); }, -1},
            {"GetRenderTarget", [] { return GetRenderTarget() == nullptr ? 0 : 1; }, 0},
            {"RestoreRenderTarget", [] { return RestoreRenderTarget(); }, vx::kNoDevice},
            {"RemoveSystemProperties", [] { return RemoveSystemProperties(); }, 0},
        };
        dx->log.Clear();
        for (const auto& e : exports) EXPECT_EQ(e.call(), e.detached) << e.name;
        EXPECT_TRUE(dx->log.All().empty()) << "a detached export called DirectX";
    }

    // The chains as they were: once each program unhooks, attaching tidies
    // its table up.
    first.Remove(dx->device->table(), dx->directDraw->table());
    ExpectAttachAndDetachAsUsual();
    other.Remove(second.device->table(), second.directDraw->table());
    ASSERT_EQ(SetSystemProperties(second.direct3D->iface(), second.device->iface(), second.directDraw->iface(), 1, 1),
              0);
    ASSERT_EQ(RemoveSystemProperties(), 1);
    EXPECT_EQ(std::memcmp(&second.device->table(), &secondDevice, sizeof secondDevice), 0);
    EXPECT_EQ(std::memcmp(&second.directDraw->table(), &secondDirectDraw, sizeof secondDirectDraw), 0);
    for (const std::string& leak : second.Leaks()) ADD_FAILURE() << leak;
}

// A slot that cannot be given back when the attachment fails keeps the
// interceptor, which then only forwards; it is remembered like a slot left at
// detachment, so the next attachment saves the method it held before us.
TEST_F(Attachment, AFailedAttachmentRemembersASlotItCannotGiveBack) {
    const SlotInfo& renderState = kSlots[vx::kSlotSetRenderState];
    {
        RefusedPage page(&Slot(renderState), Own(renderState));
        dx->device->Fail("GetCaps", E_FAIL);
        EXPECT_EQ(Attach(), E_FAIL);
    }
    EXPECT_EQ(Slot(renderState), vx::InterceptorFor(vx::kSlotSetRenderState));
    EXPECT_EQ(state.device, nullptr);
    // Checked before the call: with nothing saved the interceptor has nothing
    // to forward to.
    ASSERT_EQ(SavedEntry(vx::kSlotSetRenderState), Own(renderState));
    ExpectOneInterceptorOnSetRenderState();
    ExpectAttachAndDetachAsUsual();
}

// ---------------------------------------------------------------- the fixture others build on

TEST_F(AttachedDouble, FixtureAttachesWithAnEmptyLog) {
    EXPECT_EQ(state.attached, 1u);
    EXPECT_TRUE(dx->log.All().empty());
    EXPECT_EQ(dx->renderTarget->refs(), dx->renderTarget->expectedRefs() + 1) << "the saved render target";
}

}  // namespace
