// The export sweep: every export of vornex.dll, as vornex/exports.txt lists
// and annotates it, called in a fresh process
//   1. before the library was ever attached, and again after each of three
//      attachments that failed (which must change no answer),
//   2. attached to real objects (a fresh host device for each export), with
//      texture and image handles of 0 and then handles whose frame 0 is empty,
//   3. after detachment,
// through a generic stdcall call of the export's argument count. Each call
// must return (a crash ends the program naming the export), pop exactly its
// arguments, return the annotated result, and leave every surface, reference
// count, lock and GDI or USER object of the host's objects as it found them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "census.h"
#include "export_sweep.h"
#include "hostsim.h"
#include "stdcall.h"

namespace hostsim {
namespace {

// ---------------------------------------------------------------- the table

TEST(ExportSweepTable, EveryExportOfTheListIsAnnotated) {
    std::vector<std::string> errors;
    std::vector<SweepEntry> entries = ParseSweepTable(kVornexExportLines, errors);
    for (const std::string& error : errors) ADD_FAILURE() << "vornex/exports.txt: " << error;
    EXPECT_EQ(entries.size() + errors.size(), kVornexExports.size());
}

TEST(ExportSweepTable, RefusesWhatItCannotSweep) {
    const struct {
        ExportLine line;
        const char* error;  // part of the message
    } cases[] = {
        {{"_A@4", nullptr}, "has no sweep annotation"},
        {{"_A@4", " v | 0"}, "is not <arguments> | <detached> | <attached>"},
        {{"_A@8", " v | 0 | 0"}, "gives 1 arguments, the name 2"},
        {{"_A@0", " v | 0 | 0"}, "gives 1 arguments, the name 0"},
        {{"_A@4", " x | 0 | 0"}, "argument letter 'x'"},
        {{"_A@4", " v | zero | 0"}, "'zero' is not a result"},
        {{"_A@4", " v | 0x | 0"}, "'0x' is not a result"},
        {{"_A@4", " v | 0x123456789 | 0"}, "is not a result"},
        {{"_A@4", " v | 1/2/3 | 0"}, "more than two results"},
        {{"_A@4", " v | f:0 | 0"}, "mixes float"},
        {{"_A@4", " v | f:one | f:0"}, "is not f:<bits>"},
        {{"_A@4", " v | skip | 0"}, "skip needs a reason"},
        {{"_A@4", " skip"}, "skip needs a reason"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        std::vector<SweepEntry> entries = ParseSweepTable({c.line}, errors);
        EXPECT_TRUE(entries.empty()) << (c.line.annotation ? c.line.annotation : "(none)");
        ASSERT_EQ(errors.size(), 1u) << (c.line.annotation ? c.line.annotation : "(none)");
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].rfind("_A@", 0), 0u) << "the message names the export: " << errors[0];
    }
}

TEST(ExportSweepTable, ReadsEveryFieldOfAnAnnotation) {
    std::vector<std::string> errors;
    std::vector<SweepEntry> entries = ParseSweepTable(
        {{"_Many@20", " v t i p s | -1/0x88760082 | 5/str:IID_X"},
         {"_Float@8", " tv | f:0xBF800000 | f:any"},
         {"_Quiet@0", " - | skip the sweep drives it | any"},
         {"_None@0", " skip the sweep drives it itself"}},
        errors);
    ASSERT_EQ(errors, std::vector<std::string>{});
    ASSERT_EQ(entries.size(), 4u);
    const SweepEntry& many = entries[0];
    EXPECT_EQ(many.argumentWords, 5u);
    EXPECT_EQ(many.letters, "vtips");
    EXPECT_TRUE(many.TakesHandles());
    EXPECT_FALSE(many.floatResult);
    EXPECT_EQ(many.detached.first.kind, SweepResult::Kind::kValue);
    EXPECT_EQ(many.detached.first.value, 0xFFFFFFFFu);
    EXPECT_EQ(many.detached.second.value, 0x88760082u);
    EXPECT_EQ(many.attached.first.value, 5u);
    EXPECT_EQ(many.attached.second.kind, SweepResult::Kind::kText);
    EXPECT_EQ(many.attached.second.text, "IID_X");

    const SweepEntry& real = entries[1];
    EXPECT_TRUE(real.floatResult);
    EXPECT_EQ(real.detached.first.kind, SweepResult::Kind::kFloat);
    EXPECT_EQ(real.detached.second.value, 0xBF800000u);
    EXPECT_EQ(real.attached.first.kind, SweepResult::Kind::kAny);

    EXPECT_TRUE(entries[2].detached.skip);
    EXPECT_EQ(entries[2].detached.reason, "the sweep drives it");
    EXPECT_FALSE(entries[2].attached.skip);
    EXPECT_FALSE(entries[2].TakesHandles());
    EXPECT_TRUE(entries[3].skip);
    EXPECT_TRUE(entries[3].attached.skip);
}

// ---------------------------------------------------------------- the tools of the sweep

uint32_t __stdcall AddThree(uint32_t a, uint32_t b, uint32_t c) { return a + 2 * b + 3 * c; }
float __stdcall HalfOf(uint32_t a) { return static_cast<float>(a) / 2.0f; }
uint32_t __cdecl LeavesItsArguments(uint32_t a, uint32_t) { return a; }

TEST(GenericStdcall, PassesArgumentsInOrderAndSeesHowTheCalleeReturns) {
    StdcallResult sum = CallStdcall(reinterpret_cast<const void*>(&AddThree), {1, 10, 100});
    EXPECT_EQ(sum.eax, 321u);
    EXPECT_FALSE(sum.floatReturned);
    EXPECT_EQ(sum.stackImbalance, 0);

    StdcallResult half = CallStdcall(reinterpret_cast<const void*>(&HalfOf), {5});
    EXPECT_TRUE(half.floatReturned);
    EXPECT_EQ(half.floatBits, 0x40200000u);  // 2.5f
    EXPECT_EQ(half.stackImbalance, 0);
    // The float was taken off the x87 stack: the next call sees it empty.
    EXPECT_FALSE(CallStdcall(reinterpret_cast<const void*>(&AddThree), {0, 0, 0}).floatReturned);

    StdcallResult unpopped = CallStdcall(reinterpret_cast<const void*>(&LeavesItsArguments), {7, 8});
    EXPECT_EQ(unpopped.eax, 7u);
    EXPECT_EQ(unpopped.stackImbalance, 8);
}

TEST(Census, SeesAReferenceASurfaceALockAndADeviceContextLeftBehind) {
    HostDevice host;
    const SurfaceCensus start = TakeCensus(host.directDraw, host.device);
    EXPECT_EQ(start.surfaces.size(), 2u);  // render target and depth buffer
    EXPECT_EQ(CensusDifferences(start, TakeCensus(host.directDraw, host.device)), std::vector<std::string>{});
    EXPECT_EQ(UnlockableSurfaces(host.directDraw), std::vector<std::string>{});

    host.renderTarget->AddRef();
    EXPECT_EQ(CensusDifferences(start, TakeCensus(host.directDraw, host.device)).size(), 1u);
    host.renderTarget->Release();

    host.device->AddRef();
    EXPECT_EQ(CensusDifferences(start, TakeCensus(host.directDraw, host.device)).size(), 1u);
    host.device->Release();

    IDirectDrawSurface7* extra = host.CreateSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 8, 8, 0);
    std::vector<std::string> added = CensusDifferences(start, TakeCensus(host.directDraw, host.device));
    extra->Release();
    ASSERT_FALSE(added.empty());
    EXPECT_NE(added[0].find("new surface"), std::string::npos) << added[0];

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(host.renderTarget->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(UnlockableSurfaces(host.directDraw).size(), 1u);
    host.renderTarget->Unlock(nullptr);

    HDC dc = nullptr;
    ASSERT_EQ(host.renderTarget->GetDC(&dc), DD_OK);
    const bool lockRefused = UnlockableSurfaces(host.directDraw).size() == 1;
    const bool moreGdiObjects = GdiObjects() > start.gdiObjects;
    host.renderTarget->ReleaseDC(dc);
    EXPECT_TRUE(lockRefused);
    EXPECT_TRUE(moreGdiObjects);
    EXPECT_EQ(CensusDifferences(start, TakeCensus(host.directDraw, host.device)), std::vector<std::string>{});

    HWND window = CreateWindowA("STATIC", "census", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(UserObjects(), start.userObjects + 1);
    DestroyWindow(window);
    EXPECT_EQ(host.Release(), std::vector<std::string>{});
}

// ---------------------------------------------------------------- the sweep

// What a crash report names: the call under way.
std::string g_call;

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "export sweep: exception 0x%08lX in %s\n",
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode), g_call.c_str());
    std::fflush(stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}

// What the letters stand for, kept alive for the whole sweep.
struct SweepArguments {
    SweepArguments() {
        texture.frames.AddEmptyFrame();
        image.frames.AddEmptyFrame();
    }
    std::vector<uint32_t> For(const SweepEntry& entry, bool emptyHandles) {
        std::memset(block.data(), 0, block.size());
        std::vector<uint32_t> words;
        for (char letter : entry.letters) {
            switch (letter) {
                case 't': words.push_back(emptyHandles ? texture.handle() : 0); break;
                case 'i': words.push_back(emptyHandles ? image.handle() : 0); break;
                case 'p': words.push_back(reinterpret_cast<uint32_t>(block.data())); break;
                case 's': words.push_back(reinterpret_cast<uint32_t>(missingFile.c_str())); break;
                default: words.push_back(0); break;
            }
        }
        return words;
    }
    HostTexture texture;
    HostImage image;
    std::vector<uint8_t> block = std::vector<uint8_t>(4096);
    std::string missingFile = Library::BesideProgram("no such file.dds");
};

// Empty when the call did what the annotation says.
std::string Mismatch(const SweepEntry& entry, const SweepResult& expected, const StdcallResult& got,
                     const Library& library) {
    if (got.stackImbalance != 0)
        return "pops " + std::to_string(4 * entry.argumentWords - got.stackImbalance) + " bytes of arguments, not " +
               std::to_string(4 * entry.argumentWords);
    if (entry.floatResult && !got.floatReturned) return "returns no float";
    if (!entry.floatResult && got.floatReturned) return "leaves a value on the x87 stack (a float result?)";
    switch (expected.kind) {
        case SweepResult::Kind::kAny: return "";
        case SweepResult::Kind::kFloat:
            return got.floatBits == expected.value ? "" : "returns f:" + Hex(got.floatBits) + ", not " + expected.Describe();
        case SweepResult::Kind::kValue:
            return got.eax == expected.value
                       ? ""
                       : "returns " + Hex(got.eax) + " (" + std::to_string(static_cast<int32_t>(got.eax)) + "), not " +
                             expected.Describe();
        case SweepResult::Kind::kText: {
            const char* text = reinterpret_cast<const char*>(got.eax);
            if (!library.Contains(text)) return "returns " + Hex(got.eax) + ", not the address of a text in the DLL";
            std::string value(text, strnlen(text, 256));
            return value == expected.text ? "" : "returns the text '" + value + "', not " + expected.Describe();
        }
    }
    return "unknown expectation";
}

// Attachments that fail at one step on the host's real device: the device's
// method answers otherwise for that one call (all of Wine's devices share
// their table). Each leaves the library as it was, so the detached phase
// gives the answers it gave before.
HRESULT __stdcall GetCapsFailing(IDirect3DDevice7*, D3DDEVICEDESC7*) { return DDERR_GENERIC; }
HRESULT __stdcall GetRenderTargetFailing(IDirect3DDevice7*, IDirectDrawSurface7**) { return DDERR_NOTFOUND; }
HRESULT __stdcall GetRenderTargetHandingOutNothing(IDirect3DDevice7*, IDirectDrawSurface7** target) {
    *target = nullptr;
    return D3D_OK;
}

struct FailedAttachment {
    const char* phase;
    int slot;  // of IDirect3DDevice7
    void* method;
    HRESULT result;
};

const FailedAttachment kFailedAttachments[] = {
    {"after an attachment failing at GetCaps", 3, reinterpret_cast<void*>(&GetCapsFailing), DDERR_GENERIC},
    // After GetCaps filled the cached description: the cached queries must
    // still give what they gave before.
    {"after an attachment failing at GetRenderTarget", 9, reinterpret_cast<void*>(&GetRenderTargetFailing),
     DDERR_NOTFOUND},
    {"after an attachment whose GetRenderTarget handed out nothing", 9,
     reinterpret_cast<void*>(&GetRenderTargetHandingOutNothing), DDERR_INVALIDOBJECT},
};

class ExportSweep : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        entries = ParseSweepTable(kVornexExportLines, errors);
        // A malformed line fails EveryExportOfTheListIsAnnotated; the rest is swept.
        expectedCount = kVornexExports.size();
        TakePart();
        library = std::make_unique<Library>(Library::BesideProgram("vornex.dll"));
        setSystemProperties = library->Bind(HOST_EXPORT(SetSystemProperties));
        removeSystemProperties = library->Bind(HOST_EXPORT(RemoveSystemProperties));
        previousFilter = SetUnhandledExceptionFilter(ReportCrash);
    }
    void TearDown() override { SetUnhandledExceptionFilter(previousFilter); }

    // GS_SWEEP_PART=<n>/<parts> sweeps every parts-th export from the n-th
    // on (each part in its own fresh process, so CTest can run them side by
    // side); unset, the whole list.
    void TakePart() {
        const char* part = std::getenv("GS_SWEEP_PART");
        unsigned n = 0, parts = 0;
        if (part == nullptr || std::sscanf(part, "%u/%u", &n, &parts) != 2 || parts == 0 || n < 1 || n > parts) return;
        std::vector<SweepEntry> mine;
        size_t listed = 0;
        for (size_t i = 0; i < kVornexExports.size(); ++i) listed += i % parts == n - 1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (i % parts == n - 1) mine.push_back(entries[i]);
        entries = mine;
        expectedCount = listed;
        std::printf("export sweep: part %u of %u\n", n, parts);
    }

    // Calls `entry` once per handle case; every mismatch is a failure.
    void Call(const char* phase, const SweepEntry& entry, const SweepExpectation& expect, bool secondIsHandle) {
        const int cases = entry.TakesHandles() ? 2 : 1;
        for (int c = 0; c < cases; ++c) {
            const bool emptyHandles = c == 1;
            const SweepResult& expected = secondIsHandle && emptyHandles ? expect.second : expect.first;
            g_call = std::string(phase) + ": " + entry.name + (emptyHandles ? " with empty-frame handles" : "");
            const DWORD started = GetTickCount();
            StdcallResult got = CallStdcall(library->Address(entry.name.c_str()), arguments.For(entry, emptyHandles));
            // A call that waits on something outside the process shows here.
            if (GetTickCount() - started > 1000)
                std::printf("%s took %lu ms\n", g_call.c_str(), static_cast<unsigned long>(GetTickCount() - started));
            std::string mismatch = Mismatch(entry, expected, got, *library);
            if (!mismatch.empty()) ADD_FAILURE() << g_call << " " << mismatch;
            ++calls;
        }
    }

    // The host's objects as they must stay across one export's calls.
    void ExpectUnchanged(const char* phase, const SweepEntry& entry, const HostDevice& host,
                         const SurfaceCensus& before) {
        for (const std::string& line : CensusDifferences(before, TakeCensus(host.directDraw, host.device)))
            ADD_FAILURE() << phase << ": " << entry.name << " left behind: " << line;
        for (const std::string& line : UnlockableSurfaces(host.directDraw))
            ADD_FAILURE() << phase << ": " << entry.name << " left behind: " << line;
    }

    // Phases 1 and 3: the library detached, `observer` a device it was
    // attached to before (phase 3) or never (phase 1).
    void SweepDetached(const char* phase, bool afterDetachment, const HostDevice& observer) {
        for (const SweepEntry& entry : entries) {
            if (entry.detached.skip) continue;
            SurfaceCensus before = TakeCensus(observer.directDraw, observer.device);
            SweepExpectation expect = entry.detached;
            if (afterDetachment) expect.first = expect.second;
            Call(phase, entry, expect, false);
            ExpectUnchanged(phase, entry, observer, before);
        }
    }

    // A failed attachment to the observer's objects: its result, and nothing
    // patched, kept or left behind.
    void FailAttachment(const FailedAttachment& failed, const HostDevice& observer) {
        g_call = std::string("attaching, to fail: ") + failed.phase;
        const std::vector<void**> slots = InterceptedSlotAddresses(observer.device, observer.directDraw);
        const std::vector<void*> originals = SlotValues(slots);
        const SurfaceCensus before = TakeCensus(observer.directDraw, observer.device);
        {
            ReplacedSlot answer(MethodTable(observer.device) + failed.slot, failed.method);
            EXPECT_EQ(static_cast<uint32_t>(
                          setSystemProperties(observer.direct3D, observer.device, observer.directDraw, 1, 1)),
                      static_cast<uint32_t>(failed.result))
                << failed.phase;
        }
        EXPECT_EQ(SlotValues(slots), originals) << failed.phase << ": a slot left patched";
        for (const std::string& line : CensusDifferences(before, TakeCensus(observer.directDraw, observer.device)))
            ADD_FAILURE() << failed.phase << ": the failed attachment left behind: " << line;
    }

    void SweepAttached() {
        const char* phase = "attached";
        for (const SweepEntry& entry : entries) {
            if (entry.attached.skip) continue;
            HostDevice host;
            g_call = std::string(phase) + ": attaching for " + entry.name;
            ASSERT_EQ(setSystemProperties(host.direct3D, host.device, host.directDraw, 1, 1), 0) << entry.name;
            SurfaceCensus before = TakeCensus(host.directDraw, host.device);
            Call(phase, entry, entry.attached, true);
            ExpectUnchanged(phase, entry, host, before);
            g_call = std::string(phase) + ": detaching after " + entry.name;
            EXPECT_EQ(removeSystemProperties(), 1) << "detaching after " << entry.name;
            for (const std::string& leak : host.Release()) ADD_FAILURE() << phase << ": " << entry.name << ": " << leak;
        }
    }

    std::vector<SweepEntry> entries;
    std::unique_ptr<Library> library;
    decltype(&::SetSystemProperties) setSystemProperties = nullptr;
    decltype(&::RemoveSystemProperties) removeSystemProperties = nullptr;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
    SweepArguments arguments;
    int calls = 0;
    size_t expectedCount = 0;
};

TEST_F(ExportSweep, EveryExportBeforeWhileAndAfterAttachment) {
    EXPECT_EQ(entries.size(), expectedCount) << "exports left out for want of an annotation "
                                                        "(see EveryExportOfTheListIsAnnotated)";
    HostDevice observer;
    SweepDetached("before attachment", false, observer);
    for (const FailedAttachment& failed : kFailedAttachments) {
        FailAttachment(failed, observer);
        SweepDetached(failed.phase, false, observer);
    }

    SweepAttached();
    if (HasFatalFailure()) return;

    ASSERT_EQ(setSystemProperties(observer.direct3D, observer.device, observer.directDraw, 1, 1), 0);
    ASSERT_EQ(removeSystemProperties(), 1);
    SweepDetached("after detachment", true, observer);
    for (const std::string& leak : observer.Release()) ADD_FAILURE() << "after detachment: " << leak;
    std::printf("export sweep: %d calls of %zu exports\n", calls, entries.size());
}

}  // namespace
}  // namespace hostsim
