// vornex.dll freed with FreeLibrary, on Wine's real DirectX 7 objects: the
// host's device and DirectDraw object must keep working through their method
// tables, whether the host detached first or not, and also when another
// program's hook still calls on into an interceptor. The DLL is loaded here
// and nowhere else in this program, so that freeing it really unloads it. A
// story in which vornex pins itself runs in a process of its own (this
// program again, for that one test): a pinned DLL stays loaded until its
// process ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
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
        if (host) {
            EXPECT_EQ(host->Release(), std::vector<std::string>{});
        }
    }

    // Frees the DLL as a host does when it is done with it; `unloaded` says
    // whether that must unmap it or must leave it pinned.
    void Free(bool unloaded) {
        vornex.reset();
        library.reset();
        if (unloaded) ASSERT_EQ(GetModuleHandleA("vornex.dll"), nullptr) << "FreeLibrary did not unload the DLL";
        else ASSERT_NE(GetModuleHandleA("vornex.dll"), nullptr) << "the DLL was unloaded under a chain into it";
    }

    int32_t Attach() { return vornex->SetSystemProperties(host->direct3D, host->device, host->directDraw, 1, 1); }

    std::unique_ptr<Library> library;
    std::unique_ptr<Vornex> vornex;
    std::unique_ptr<HostDevice> host;
    std::vector<void**> slots;
    std::vector<void*> originals;
};

// Freed while attached (the host never detached): every slot gets its method
// back and the DLL unloads. The saved render target's reference stays behind
// (it is not released under the loader lock), and since a DirectDraw 7
// surface holds its DirectDraw object, that one reference keeps the whole
// DirectDraw object alive: the host's releases leave both with references
// until the test gives that one back.
TEST_F(Unload, FreedWhileAttachedTheSlotsHoldTheOriginalsAndTheObjectsWork) {
    const ULONG references = RefCount(host->renderTarget);
    ASSERT_EQ(Attach(), 0);
    for (size_t i = 0; i < slots.size(); ++i) ASSERT_TRUE(library->Contains(*slots[i])) << kInterceptedSlots[i].method;

    Free(true);
    EXPECT_EQ(SlotValues(slots), originals);
    ExerciseInterceptedMethods(*host);
    EXPECT_EQ(RefCount(host->renderTarget), references + 1) << "the saved render target's reference";

    IDirectDrawSurface7* kept = host->renderTarget;
    EXPECT_THAT(host->Release(), ::testing::ElementsAre("render target: 1 references left",
                                                        ::testing::StartsWith("IDirectDraw7: ")));
    EXPECT_EQ(kept->Release(), 0u);
}

// ---------------------------------------------------------------- a later hook chains to vornex

// Another program that hooks EndScene after vornex attached (an overlay does),
// calling on to what it found in the slot: vornex's interceptor.
struct Overlay {
    static inline void* next = nullptr;
    static inline int calls = 0;
    static HRESULT __stdcall EndScene(IDirect3DDevice7* device) {
        ++calls;
        return reinterpret_cast<decltype(&EndScene)>(next)(device);
    }
};

constexpr int kEndScene = 1;  // in kInterceptedSlots
constexpr char kAlone[] = "VX_UNLOAD_TEST_ALONE";

// Runs the test in progress again in a process of its own, with kAlone set,
// and returns its exit code; its output is copied into this program's. The
// process writes into a pipe of ours, not into this program's output: a
// program it may start (Wine starts some) could hold on to that, and the test
// run would wait for it. Once the process has ended, what it wrote is read and
// the pipe is let go, whoever else still holds it.
DWORD RunCurrentTestAlone() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) throw HostError("GetModuleFileName failed");
    std::string command =
        std::string("\"") + program + "\" --gtest_filter=" + test->test_suite_name() + "." + test->name();

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&output, &childOutput, &inheritable, 0)) throw HostError("CreatePipe failed");
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableA(kAlone, "1");
    BOOL started = CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process);
    SetEnvironmentVariableA(kAlone, nullptr);
    CloseHandle(childOutput);
    if (!started) {
        CloseHandle(output);
        throw HostError("CreateProcess failed: error " + std::to_string(GetLastError()));
    }
    std::string written;
    for (bool ended = false; !ended;) {
        // Whether it has ended is asked before the pipe is read, so that the
        // last read has everything it wrote.
        ended = WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
        DWORD available = 0;
        while (PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(output, buffer, sizeof buffer < available ? sizeof buffer : available, &got, nullptr)) break;
            written.append(buffer, got);
        }
    }
    CloseHandle(output);
    std::fwrite(written.data(), 1, written.size(), stdout);
    std::fflush(stdout);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Each test runs alone (see RunCurrentTestAlone): in this process SetUp only
// runs it and checks that it passed, and the test's body returns at once.
class UnloadUnderAChain : public Unload {
protected:
    void SetUp() override {
        if (GetEnvironmentVariableA(kAlone, nullptr, 0) == 0) {
            runner = true;
            EXPECT_EQ(RunCurrentTestAlone(), 0u) << "the test, in a process of its own, failed";
            return;
        }
        Unload::SetUp();
        ASSERT_STREQ(kInterceptedSlots[kEndScene].method, "IDirect3DDevice7::EndScene");
        slot = slots[kEndScene];
        ASSERT_EQ(Attach(), 0);
        interceptor = *slot;
        Overlay::next = interceptor;
        WriteTableSlot(slot, hook);
    }
    void TearDown() override {
        if (!runner) Unload::TearDown();
    }

    // The slots as they are to be once vornex let go: the device's methods,
    // EndScene's holding `endScene`.
    std::vector<void*> Expected(void* endScene) const {
        std::vector<void*> expected = originals;
        expected[kEndScene] = endScene;
        return expected;
    }

    // A frame and every other intercepted method work, EndScene through the
    // chain.
    void ExpectTheObjectsWork() {
        Overlay::calls = 0;
        ExerciseInterceptedMethods(*host);
        EXPECT_GT(Overlay::calls, 0) << "EndScene did not pass the other program's hook";
    }

    bool runner = false;
    void** slot = nullptr;
    void* interceptor = nullptr;
    void* const hook = reinterpret_cast<void*>(&Overlay::EndScene);
};

// Detached, then freed: the hook's chain leads into vornex, so vornex stays
// loaded and its interceptor, which only forwards now, takes the call on.
TEST_F(UnloadUnderAChain, DetachedAndFreedTheDllStaysForTheChain) {
    if (runner) return;
    ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
    ASSERT_EQ(*slot, hook) << "left to the other program";
    Free(false);
    EXPECT_EQ(SlotValues(slots), Expected(hook));
    ExpectTheObjectsWork();
}

// Freed while attached: the unload gives back every slot it can and stays
// loaded for the one it cannot. The saved render target's reference stays
// behind, as without a chain.
TEST_F(UnloadUnderAChain, FreedWhileAttachedTheDllStaysForTheChain) {
    if (runner) return;
    const ULONG references = RefCount(host->renderTarget);
    Free(false);
    EXPECT_EQ(SlotValues(slots), Expected(hook));
    ExpectTheObjectsWork();
    EXPECT_EQ(RefCount(host->renderTarget), references);
    host->renderTarget->Release();
}

// The other program unhooked after the detachment, putting our interceptor
// back: vornex pinned itself when the slot was left to that program, so it
// stays loaded, and the interceptor still only forwards.
TEST_F(UnloadUnderAChain, AnUnhookedChainStillForwardsInTheDllThatStays) {
    if (runner) return;
    ASSERT_EQ(vornex->RemoveSystemProperties(), 1);
    WriteTableSlot(slot, interceptor);
    Free(false);
    EXPECT_EQ(SlotValues(slots), Expected(interceptor));
    Overlay::calls = 0;
    ExerciseInterceptedMethods(*host);
    EXPECT_EQ(Overlay::calls, 0);
}

}  // namespace
