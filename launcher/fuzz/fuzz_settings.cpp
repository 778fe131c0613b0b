// The remembered choice written and read back: the save step writes
// Settings.INI from the window's controls, the next start reads it; every
// choice the controls can hold comes back as it was, and the five lines are
// what the save step promises for any numbers.
#include <cstdint>
#include <string>

#include "../logic/tests/test_support.h"
#include "frmMainLogic.h"
#include "fuzz_support.h"
#include "iniMod.h"

using namespace launcher;
using launcher::fuzz::Fields;
using launcher::test::FakeMainWindow;
using launcher::test::FakePlatform;
using launcher::test::TempDir;
using C = MainControl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fields fields(data, size);
  const std::uint32_t a = fields.Word(), b = fields.Word();
  const int resCount = static_cast<int>(a & 0xF), bppCount = static_cast<int>(a >> 4 & 0xF);
  const int mode = static_cast<int>(a >> 8 & 3);  // 0: no mode selected
  const int addit = static_cast<int>(a >> 10 & 3) % 3;
  const int resIndex = resCount ? static_cast<int>(b & 0xFF) % (resCount + 1) - 1 : -1;
  const int bppIndex = bppCount ? static_cast<int>(b >> 8 & 0xFF) % (bppCount + 1) - 1 : -1;

  // Any four numbers: the text and what reading it gives.
  const auto option = static_cast<std::int32_t>(fields.Word()), res = static_cast<std::int32_t>(fields.Word());
  static const std::string path = fuzz::ScratchPath("Settings.INI");
  const std::string text = SettingsText(option, res, bppIndex, addit);
  FUZZ_CHECK(text == "[Settings]\r\nOption = " + std::to_string(option) + "\r\nResIndex = " + std::to_string(res) +
                         "\r\nBPPIndex = " + std::to_string(bppIndex) + "\r\nAdditional = " + std::to_string(addit) +
                         "\r\n");
  fuzz::WriteFile(path, text);
  FUZZ_CHECK(iniMod::OptionNumber(iniMod::ReadINI(path, "Settings", "Option", "0")) == option);
  const std::optional<std::int16_t> readRes = iniMod::ToInt16(iniMod::ReadINI(path, "settings", "RESINDEX", "0"));
  if (res >= -32768 && res <= 32767) FUZZ_CHECK(readRes == res);
  else FUZZ_CHECK(!readRes);

  // The whole way round, through the load and save sequences, in a game
  // folder kept for the run (each round writes both files afresh).
  static const TempDir dir;
  std::string ini = "[Resolutions]\r\n";
  for (int i = 0; i < resCount; ++i) ini += "Res[" + std::to_string(i) + "]=" + std::to_string(640 + i) + "x480\r\n";
  ini += "[BitsPerPixel]\r\n";
  for (int i = 0; i < bppCount; ++i) ini += "BPP[" + std::to_string(i) + "]=" + std::to_string(8 + i) + "\r\n";
  dir.Write("Launcher.INI", ini);
  {
    FakeMainWindow w;
    FakePlatform p;
    frmMainLogic logic{w, p};
    logic.Form_Load(dir.Path("launcher.exe"));
    if (mode) w.SetValue(mode == 1 ? C::Option1 : mode == 2 ? C::Option2 : C::Option3, 1);
    else
      for (C o : {C::Option1, C::Option2, C::Option3}) w.c(o).value = 0;
    w.SetListIndex(C::cboRes, resIndex);
    w.SetListIndex(C::cboBPP, bppIndex);
    w.SetValue(C::chkAddit, addit);
    logic.ExitProg();
    FUZZ_CHECK(p.boxes.empty());
  }
  FakeMainWindow w;
  FakePlatform p;
  frmMainLogic logic{w, p};
  logic.Form_Load(dir.Path("launcher.exe"));
  // No mode selected is saved as full screen.
  FUZZ_CHECK(w.SelectedMode() == (mode ? mode : 1));
  FUZZ_CHECK(w.ListIndex(C::cboRes) == resIndex);
  FUZZ_CHECK(w.ListIndex(C::cboBPP) == bppIndex);
  FUZZ_CHECK(w.Value(C::chkAddit) == addit);
  return 0;
}
