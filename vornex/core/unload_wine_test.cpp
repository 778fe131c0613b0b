// vornex.dll freed with FreeLibrary while slots still hold its interceptors,
// on Wine's real DirectX 7 objects: the host's device and DirectDraw object
// must keep working through their method tables. The DLL is loaded here and
// nowhere else in this program, so that freeing it really unloads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostsim.h"

namespace {

using namespace hostsim;

class Unload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetModuleHandleA("vornex.dll"), nullptr) << "loaded elsewhere: freeing it would not unload it";
        library = std::make_unique<Library>(Library::BesideProgram("vornex.dll"));
        vornex = std::make_unique<Vornex>(*library);
        host = std::make_unique<HostDevice>();
        slots = InterceptedSlotAddresses(host->device, host->directDraw);
        originals = SlotValues(slots);
    }
    void TearDown() override {
        vornex.reset();
        library.reset();
        EXPECT_EQ(host->Release(), std::vector<std::string>{});
    }

    // Frees the DLL without detaching, as a host that forgets to.
    void FreeWithoutDetaching() {
        vornex.reset();
        library.reset();
        ASSERT_EQ(GetModuleHandleA("vornex.dll"), nullptr) << "FreeLibrary did not unload the DLL";
    }

    int32_t Attach() { return vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1); }

    std::unique_ptr<Library> library;
    std::unique_ptr<Vornex> vornex;
    std::unique_ptr<HostDevice> host;
    std::vector<void**> slots;
    std::vector<void*> originals;
};

// The saved render target's reference stays behind (it is not released under
// the loader lock); the test gives it back.
TEST_F(Unload, FreedWhileAttachedTheSlotsHoldTheOriginalsAndTheObjectsWork) {
    const ULONG references = RefCount(host->renderTarget);
    ASSERT_EQ(Attach(), 0);
    for (size_t i = 0; i < slots.size(); ++i) ASSERT_TRUE(library->Contains(*slots[i])) << kInterceptedSlots[i].method;

    FreeWithoutDetaching();
    EXPECT_EQ(SlotValues(slots), originals);
    ExerciseInterceptedMethods(*host);
    EXPECT_EQ(RefCount(host->renderTarget), references + 1) << "the saved render target's reference";
    host->renderTarget->Release();
}

// Another program that hooks SetRenderState after vornex attached, calling on
// to what it found in the slot: vornex's interceptor, so detaching leaves the
// slot to it.
struct Overlay {
    static inline void* next = nullptr;
    static HRESULT __stdcall SetRenderState(IDirect3DDevice7* device, D3DRENDERSTATETYPE state, DWORD value) {
        return reinterpret_cast<decltype(&SetRenderState)>(next)(device, state, value);
    }
};

constexpr int kSetRenderState = 3;  // in kInterceptedSlots

class UnloadWithAnOverlay : public Unload {
protected:
    void SetUp() override {
        Unload::SetUp();
        ASSERT_STREQ(kInterceptedSlots[kSetRenderState].method, "IDirect3DDevice7::SetRenderState");
        slot = slots[kSetRenderState];
        ASSERT_EQ(Attach(), 0);
        interceptor = *slot;
        Overlay::next = interceptor;
        WriteTableSlot(slot, hook);
        ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
        ASSERT_EQ(*slot, hook) << "left to the other program";
    }
    void** slot = nullptr;
    void* interceptor = nullptr;
    void* const hook = reinterpret_cast<void*>(&Overlay::SetRenderState);
};

// The other program unhooked, putting our interceptor back: the unload gives
// the slot the device's method.
TEST_F(UnloadWithAnOverlay, AnUnhookedChainIsGivenBack) {
    WriteTableSlot(slot, interceptor);
    FreeWithoutDetaching();
    EXPECT_EQ(SlotValues(slots), originals);
    ExerciseInterceptedMethods(*host);
}

// Its hook still there: the slot stays its own, every other slot holds its
// method. The hook leads into the unloaded image, which nothing here can mend
// (the other program has to go too), so the test puts the method back.
TEST_F(UnloadWithAnOverlay, AChainStillHookedStaysTheOtherProgramsOwn) {
    FreeWithoutDetaching();
    std::vector<void*> expected = originals;
    expected[kSetRenderState] = hook;
    EXPECT_EQ(SlotValues(slots), expected);
    WriteTableSlot(slot, originals[kSetRenderState]);
    ExerciseInterceptedMethods(*host);
}

}  // namespace
