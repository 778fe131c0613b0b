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

// launcher.exe mapped as an image, its imports left unresolved.
class Image {
 public:
  Image()
      : module_(LoadLibraryExA((e2e::ProgramFolder() + "launcher.exe").c_str(), nullptr,
                               DONT_RESOLVE_DLL_REFERENCES)) {}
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
