// launcher.exe as it is shipped: a GUI program that needs only DLLs every
// Windows has, with the manifest that asks for themed controls and declares
// it DPI aware.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "harness.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return s;
}

// A program of ours (launcher.exe unless named) mapped as an image, its
// imports left unresolved.
class Image {
 public:
  explicit Image(const char* name = "launcher.exe")
      : module_(LoadLibraryExA((e2e::ProgramFolder() + name).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES)) {}
  ~Image() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE Module() const { return module_; }
  const BYTE* At(DWORD rva) const { return reinterpret_cast<const BYTE*>(module_) + rva; }
  const IMAGE_NT_HEADERS32* Headers() const {
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module_);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(At(static_cast<DWORD>(dos->e_lfanew)));
  }

 private:
  HMODULE module_;
};

TEST(Program, IsAWindowsGuiProgramThatImportsOnlySystemDlls) {
  Image image;
  ASSERT_TRUE(image.Module());
  const IMAGE_NT_HEADERS32* nt = image.Headers();
  ASSERT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);  // no console window

  const std::set<std::string> system = {"kernel32.dll", "user32.dll",   "gdi32.dll",    "shell32.dll",
                                        "comctl32.dll", "ole32.dll",    "oleaut32.dll", "msvcrt.dll",
                                        "advapi32.dll", "shlwapi.dll"};
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  std::set<std::string> imported;
  for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.At(dir.VirtualAddress)); d->Name; ++d)
    imported.insert(Lower(reinterpret_cast<const char*>(image.At(d->Name))));
  EXPECT_TRUE(imported.count("user32.dll"));
  for (const std::string& dll : imported) EXPECT_TRUE(system.count(dll)) << dll << " is not part of Windows";
}

// Functions that came after Windows NT 4.0 and what a program importing
// them needs; every other function these programs import is older.
struct Introduced {
  const char* dll;
  const char* function;
  WORD major, minor;
};
const Introduced kIntroduced[] = {
    {"kernel32.dll", "GetFileSizeEx", 5, 0},
    {"kernel32.dll", "GetModuleHandleExA", 5, 1},
    {"kernel32.dll", "GetModuleHandleExW", 5, 1},
    {"kernel32.dll", "AddVectoredExceptionHandler", 5, 1},
    {"kernel32.dll", "RemoveVectoredExceptionHandler", 5, 1},
    {"kernel32.dll", "GetTickCount64", 6, 0},
    {"kernel32.dll", "InitOnceExecuteOnce", 6, 0},
    {"user32.dll", "GetAncestor", 5, 0},
    {"user32.dll", "SetProcessDPIAware", 6, 0},
};

// Each program's header states the Windows version it needs, as its operating
// system and as its subsystem version: the newest its imports require (4.0
// when none of the newer functions is imported). docs/release.md names them.
TEST(Program, HeadersStateTheWindowsVersionTheImportsNeed) {
  const struct {
    const char* name;
    WORD major, minor;
  } programs[] = {{"launcher.exe", 6, 0}, {"vornex.dll", 5, 1}, {"pellam.dll", 4, 0}};
  for (const auto& program : programs) {
    SCOPED_TRACE(program.name);
    Image image(program.name);
    ASSERT_TRUE(image.Module());
    const IMAGE_OPTIONAL_HEADER32& opt = image.Headers()->OptionalHeader;
    WORD needMajor = 4, needMinor = 0;
    std::string newest = "(none newer than 4.0)";
    const IMAGE_DATA_DIRECTORY& dir = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.At(dir.VirtualAddress));
         dir.VirtualAddress && d->Name; ++d) {
      const std::string dll = Lower(reinterpret_cast<const char*>(image.At(d->Name)));
      for (auto t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(image.At(d->OriginalFirstThunk)); t->u1.AddressOfData;
           ++t) {
        if (IMAGE_SNAP_BY_ORDINAL32(t->u1.Ordinal)) continue;
        const char* function = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image.At(t->u1.AddressOfData))->Name;
        for (const Introduced& i : kIntroduced)
          if (dll == i.dll && std::string(function) == i.function &&
              (i.major > needMajor || (i.major == needMajor && i.minor > needMinor))) {
            needMajor = i.major, needMinor = i.minor;
            newest = function;
          }
      }
    }
    EXPECT_EQ(needMajor * 10 + needMinor, program.major * 10 + program.minor) << "newest import: " << newest;
    EXPECT_EQ(opt.MajorOperatingSystemVersion, needMajor) << newest;
    EXPECT_EQ(opt.MinorOperatingSystemVersion, needMinor) << newest;
    EXPECT_EQ(opt.MajorSubsystemVersion, needMajor) << newest;
    EXPECT_EQ(opt.MinorSubsystemVersion, needMinor) << newest;
  }
}

TEST(Program, ManifestAsksForThemedControlsAndDeclaresDpiAwareness) {
  Image image;
  ASSERT_TRUE(image.Module());
  // Resource 1 of type RT_MANIFEST is the one the loader applies to a program.
  HRSRC res = FindResourceA(image.Module(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_TRUE(res);
  const char* data = static_cast<const char*>(LockResource(LoadResource(image.Module(), res)));
  const std::string manifest(data, SizeofResource(image.Module(), res));
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
  // And the window icon is there.
  EXPECT_TRUE(FindResourceA(image.Module(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)));  // RT_GROUP_ICON
}

}  // namespace
