// pellam.dll's names as the host runtime binds them.
#include <windows.h>

#include <gtest/gtest.h>

HMODULE PellamModule();

namespace {

FARPROC Find(const char* name) { return GetProcAddress(PellamModule(), name); }

TEST(DllNames, SharedEntryPointsCarryBothNames) {
    ASSERT_NE(PellamModule(), nullptr) << "pellam.dll did not load";
    // Checked for null first, because two failed lookups would compare equal on the next line.
    ASSERT_NE(Find("_PokeMemInt@8"), nullptr);
    EXPECT_EQ(Find("_PokeMemFloat@8"), Find("_PokeMemInt@8"));
    ASSERT_NE(Find("_PeekMemInt@4"), nullptr);
    EXPECT_EQ(Find("_GetTextureFlags@4"), Find("_PeekMemInt@4"));
    // These two cannot share a routine: 32-bit stdcall returns a float in st(0) and an integer in
    // eax.
    EXPECT_NE(Find("_PeekMemFloat@4"), Find("_PeekMemInt@4"));
}

TEST(DllNames, OnlyTheDecoratedNamesAreExported) {
    ASSERT_NE(PellamModule(), nullptr) << "pellam.dll did not load";
    EXPECT_NE(Find("_GetCamViewortH@4"), nullptr) << "callers bind this spelling";
    // Export names match exactly, so each missing underscore, missing suffix or wrong byte count
    // must fail; MemCopy takes 12 bytes, not 8.
    for (const char* absent : {"_GetCamViewportH@4", "PeekMemInt", "PeekMemInt@4", "_PeekMemInt", "MemCopy",
                               "_MemCopy@8"})
        EXPECT_EQ(Find(absent), nullptr) << absent;
}

}  // namespace
