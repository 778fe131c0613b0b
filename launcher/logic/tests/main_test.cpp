// frmMain's load sequence, start sequence and ExitProg against doubles of the
// window and the platform, with real INI files in a scratch folder.
#include <gtest/gtest.h>

#include "frmMainLogic.h"
#include "test_support.h"

namespace launcher {
namespace {

using C = MainControl;
using test::FakeMainWindow;
using test::FakePlatform;
using test::TempDir;

// Runs frmMainLogic through load, launch and exit, and checks what it leaves behind: control
// states in a fake window, calls recorded by a fake platform, and the INI files in a scratch
// folder. A test writes its INI files first, then calls Form_Load, changes controls as a user
// would, and ends with Command4_Click or ExitProg. The fixture's folder, window, platform and
// logic serve a single run of the launcher. Tests that loop over cases build a new set for each
// case, because ExitProg acts only once per logic object and leftover files would change the next
// case.
class MainTest : public ::testing::Test {
 protected:
  // An empty launcherIni writes no Launcher.INI at all, and settingsIni left out writes no
  // Settings.INI. To test a file that exists but is empty, pass an empty string as settingsIni;
  // launcherIni has no such form. launcher.exe itself is not created, as its path only has to name
  // the folder.
  void Load(const std::string& launcherIni, const std::optional<std::string>& settingsIni = {}) {
    if (!launcherIni.empty()) dir.Write("Launcher.INI", launcherIni);
    if (settingsIni) dir.Write("Settings.INI", *settingsIni);
    logic.Form_Load(dir.Path("launcher.exe"));
  }
  // Gives one digit per control in argument order, so a single comparison covers a group: "011"
  // means the first is disabled and the other two are enabled.
  std::string Enabled(C a, C b, C c) {
    std::string s;
    for (C x : {a, b, c}) s += w.Enabled(x) ? '1' : '0';
    return s;
  }

  TempDir dir;
  FakeMainWindow w;
  FakePlatform p;
  // Members are constructed in the order they are declared, and logic is built from w and p, so it
  // has to stay below them.
  frmMainLogic logic{w, p};
};

// Valid positions are 0 to 2 for the resolutions and 0 to 1 for the colour depths. The cases with
// indices past the lists use 3 and 2, the first values out of range, so adding an entry here
// changes what they test.
const char* const kLists =
    "[Resolutions]\r\nRes[0]=640x480\r\nRes[1]=800x600\r\nRes[2]=1024x768\r\n"
    "[BitsPerPixel]\r\nBPP[0]=16\r\nBPP[1]=32\r\n";

TEST_F(MainTest, BothFilesMissingShowsTheDefaults) {
  Load("");
  EXPECT_EQ(w.c(C::frmMain).caption, "Ziv Launcher V1.00");
  EXPECT_EQ(w.c(C::lblProgName).caption, "Ziv Program");
  EXPECT_EQ(w.c(C::lblDetails).caption, "Version 1.00  Build #0001  Email: -");
  EXPECT_EQ(w.c(C::fCentre).caption, "Program Settings");
  EXPECT_EQ(w.c(C::chkAddit).caption, "Additional Option Unavailable");
  EXPECT_EQ(w.c(C::picTop).colour, 0x00808080u);
  EXPECT_TRUE(w.c(C::imgCorner).pictures.empty());
  EXPECT_TRUE(w.c(C::cboRes).items.empty());
  EXPECT_TRUE(w.c(C::cboBPP).items.empty());
  // With no entries to choose from, the selection stays at -1, while filled lists start at 0.
  EXPECT_EQ(w.ListIndex(C::cboRes), -1);
  EXPECT_EQ(w.ListIndex(C::cboBPP), -1);
  EXPECT_EQ(w.SelectedMode(), 1);
  EXPECT_EQ(Enabled(C::Option1, C::Option2, C::Option3), "111");
  EXPECT_EQ(w.Value(C::chkAddit), Unchecked);
  EXPECT_EQ(w.Value(C::chkRem), Checked);
  EXPECT_TRUE(w.Enabled(C::chkRem));
  EXPECT_TRUE(w.Enabled(C::Command2));
  EXPECT_TRUE(p.boxes.empty());
  EXPECT_EQ(logic.Run().launcherFolder, dir.win());
  // The run values keep the banner colour as its INI text, while picTop gets the number parsed
  // from it.
  EXPECT_EQ(logic.Run().bannerColour, "&H00808080");
}

TEST_F(MainTest, ReadsEveryTextAndKeepsTheRunValues) {
  // Each value here differs from the default for its key, so a key that was not read would show up
  // as a wrong caption or run value.
  Load("[Details]\r\nProgram Name=Star Hopper\r\nAbout=docs\\about.txt\r\nBuild=#0042\r\n"
       "Version=2.10\r\nEmail=help@example.com\r\nExecutable=bin\\hop.exe\r\n"
       "Banner Colour=&H000000FF\r\nTitle=Star Hopper Setup\r\nIcon=art/corner.gif\r\n"
       "Frame=Display\r\nAdditional Option Name=Enable Sound\r\n");
  EXPECT_EQ(w.c(C::frmMain).caption, "Star Hopper Setup");
  EXPECT_EQ(w.c(C::lblProgName).caption, "Star Hopper");
  EXPECT_EQ(w.c(C::lblDetails).caption, "Version 2.10  Build #0042  Email: help@example.com");
  EXPECT_EQ(w.c(C::fCentre).caption, "Display");
  EXPECT_EQ(w.c(C::chkAddit).caption, "Enable Sound");
  EXPECT_EQ(w.c(C::picTop).colour, 0x000000FFu);
  // The file name follows the launcher folder untouched, forward slash and all.
  EXPECT_EQ(w.c(C::imgCorner).pictures, std::vector<std::string>{dir.Path("art/corner.gif")});
  const varMod::RunValues& run = logic.Run();
  EXPECT_EQ(run.programName, "Star Hopper");
  EXPECT_EQ(run.about, "docs\\about.txt");
  EXPECT_EQ(run.executable, "bin\\hop.exe");
  EXPECT_EQ(run.bannerColour, "&H000000FF");
}

TEST_F(MainTest, LauncherFolderWithBlanksAndEightBitLetters) {
  // Every file is named from the launcher folder, whatever its name holds.
  const std::string folder = "Jeux Vid\xE9o [x86]";
  dir.MakeDir(folder);
  dir.Write(folder + "\\Launcher.INI", "[Details]\r\nProgram Name=Caf\xE9 Racer\r\n");
  dir.Write(folder + "\\Settings.INI", "[Settings]\r\nOption = 2\r\n");
  // The launcher's own path comes as a path (UTF-8 on Windows), the names
  // in the files as ANSI text.
  logic.Form_Load(PathFromAnsi(dir.Path(folder + "\\launcher.exe")));
  // The expected folder ends in a backslash, so file names can be appended to it directly.
  EXPECT_EQ(logic.Run().launcherFolder, PathFromAnsi(dir.Path(folder + "\\")));
  EXPECT_EQ(w.c(C::lblProgName).caption, "Caf\xE9 Racer");
  EXPECT_EQ(w.SelectedMode(), 3);
  logic.ExitProg();
  // Option = 2 selects the third radio button and is saved as 2 again. Both indices are -1 because
  // this Launcher.INI fills no lists.
  EXPECT_EQ(dir.Read(folder + "\\Settings.INI"),
            "[Settings]\r\nOption = 2\r\nResIndex = -1\r\nBPPIndex = -1\r\nAdditional = 0\r\n");
}

TEST_F(MainTest, EmptyProgramNameIsNotTheDefault) {
  // A key that is present with nothing after the equals sign gives an empty text. Only a missing
  // key falls back to "Ziv Program".
  Load("[Details]\r\nProgram Name=\r\n");
  EXPECT_EQ(w.c(C::lblProgName).caption, "");
  EXPECT_EQ(logic.Run().programName, "");
}

TEST_F(MainTest, BannerColourForms) {
  struct Case {
    const char* value;
    std::optional<std::uint32_t> colour;  // empty: the banner keeps its design grey
  };
  // Both hexadecimal with &H and plain decimal are accepted: 65280 is 255 * 256, hence 0x0000FF00.
  // Text that is no number, an empty value and &H01000000 all leave the colour unset, and none of
  // them raises a message box.
  const Case cases[] = {{"&H00FF8000", 0x00FF8000u}, {"65280", 0x0000FF00u},
                        {"&H8000000F", 0x00A0000Fu},  // a system colour, looked up
                        {"grey", {}}, {"", {}}, {"&H01000000", {}}};
  for (const Case& c : cases) {
    TempDir d;
    FakeMainWindow win;
    FakePlatform plat;
    frmMainLogic l{win, plat};
    d.Write("Launcher.INI", std::string("[Details]\r\nBanner Colour=") + c.value + "\r\n");
    l.Form_Load(d.Path("launcher.exe"));
    EXPECT_EQ(win.c(C::picTop).colour, c.colour) << c.value;
    EXPECT_TRUE(plat.boxes.empty()) << c.value;
  }
}

TEST_F(MainTest, PictureThatCannotLoadIsSilent) {
  // Has to be set before Load, because the picture is loaded within Form_Load.
  w.pictureLoads = false;
  Load("[Details]\r\nIcon=missing.bmp\r\nFrame=after the picture\r\n");
  EXPECT_EQ(w.c(C::imgCorner).pictures, std::vector<std::string>{dir.Path("missing.bmp")});
  // Shows that the load sequence goes on after the failed picture instead of stopping there.
  EXPECT_EQ(w.c(C::fCentre).caption, "after the picture");
  EXPECT_TRUE(p.boxes.empty());
}

TEST_F(MainTest, FillsTheListsInIndexOrderAndSelectsTheFirst) {
  Load(kLists);
  EXPECT_EQ(w.c(C::cboRes).items, (std::vector<std::string>{"640x480", "800x600", "1024x768"}));
  EXPECT_EQ(w.c(C::cboBPP).items, (std::vector<std::string>{"16", "32"}));
  EXPECT_EQ(w.ListIndex(C::cboRes), 0);
  EXPECT_EQ(w.ListIndex(C::cboBPP), 0);
}

// The "Disables" keys and the remembered choice, and how they meet.
struct LoadCase {
  const char* what;
  std::string disables;  // lines of section [Disables]
  std::optional<std::string> settings;  // lines of section [Settings]; empty: no Settings.INI
  int mode;              // selected radio button, 1 to 3
  const char* modesOn;   // enabled state of Option1..3
  // These defaults describe a load in which kLists filled both lists and nothing was remembered or
  // disabled, so a case states only what differs.
  int resIndex = 0, bppIndex = 0;
  int addit = Unchecked;
  // These stand for the enabled states of chkAddit, chkRem and Command2, in that order.
  bool additOn = true, remOn = true, aboutOn = true;
};

class LoadSequenceTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSequenceTest, AppliesDisablesThenTheRememberedChoice) {
  const LoadCase& c = GetParam();
  TempDir dir;
  FakeMainWindow w;
  FakePlatform p;
  frmMainLogic logic{w, p};
  // [Disables] comes last, so that the lines of the case, appended after it, fall into that
  // section. Empty disables leave the section there without keys.
  dir.Write("Launcher.INI", std::string(kLists) + "[Disables]\r\n" + c.disables);
  // A case without settings leaves the file out, which is not the same as a file holding an empty
  // section.
  if (c.settings) dir.Write("Settings.INI", "[Settings]\r\n" + *c.settings);
  logic.Form_Load(dir.Path("launcher.exe"));

  EXPECT_EQ(w.SelectedMode(), c.mode) << c.what;
  std::string on;
  for (C x : {C::Option1, C::Option2, C::Option3}) on += w.Enabled(x) ? '1' : '0';
  EXPECT_EQ(on, c.modesOn) << c.what;
  EXPECT_EQ(w.ListIndex(C::cboRes), c.resIndex) << c.what;
  EXPECT_EQ(w.ListIndex(C::cboBPP), c.bppIndex) << c.what;
  EXPECT_EQ(w.Value(C::chkAddit), c.addit) << c.what;
  EXPECT_EQ(w.Enabled(C::chkAddit), c.additOn) << c.what;
  // Holds for every case, even where DisableSaveSettings turns the box off: disabling greys it out
  // but does not clear it.
  EXPECT_EQ(w.Value(C::chkRem), Checked) << c.what;
  EXPECT_EQ(w.Enabled(C::chkRem), c.remOn) << c.what;
  EXPECT_EQ(w.Enabled(C::Command2), c.aboutOn) << c.what;
  EXPECT_TRUE(p.boxes.empty()) << c.what;
}

// Sets the five values that every case needs and leaves the other fields at the defaults of
// LoadCase.
LoadCase Case(const char* what, std::string disables, std::optional<std::string> settings, int mode,
              const char* modesOn) {
  LoadCase c;
  c.what = what;
  c.disables = std::move(disables);
  c.settings = std::move(settings);
  c.mode = mode;
  c.modesOn = modesOn;
  return c;
}
// Takes the case by value and returns the changed copy, so it can wrap a call of Case inside the
// list of values. It replaces all three values, so a case that changes only one still passes the
// others.
LoadCase With(LoadCase c, int res, int bpp, int addit) {
  c.resIndex = res;
  c.bppIndex = bpp;
  c.addit = addit;
  return c;
}

// The three spellings of true differ on purpose: the value is compared without regard to case.
// Other words for yes, such as 1 or Yes, do not disable anything.
const char* const kAll3 = "DisableFullscreen=True\r\nDisableScaled=true\r\nDisableStatic=TRUE\r\n";

// Disabled modes are settled first and the remembered Option second, and a disabled mode is not
// selected by it. With full screen off the selection has moved to scalable, and Option = 0 does
// not move it back. Option has to equal 1 or 2 exactly, so 0.5 selects nothing, whereas indices
// are rounded: 1.5 gives 2 and 0.5 gives 0. ResIndex = 65537 would become the valid index 1 if it
// were cut to 16 bits; the expected 0 shows that it is rejected. An invalid Additional leaves the
// box ticked, but a missing one clears it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSequenceTest,
    ::testing::Values(
        Case("no Settings.INI: its defaults apply", "", {}, 1, "111"),
        Case("Option 1 selects the scalable mode", "", "Option = 1\r\n", 2, "111"),
        Case("Option 2 selects the static mode", "", "Option = 2\r\n", 3, "111"),
        Case("Option 3 selects nothing", "", "Option = 3\r\n", 1, "111"),
        Case("Option 1.0 is the number 1", "", "Option = 1.0\r\n", 2, "111"),
        Case("Option 0.5 selects nothing", "", "Option = 0.5\r\n", 1, "111"),
        Case("non-numeric Option acts as 0", "", "Option = fast\r\n", 1, "111"),
        Case("full screen off, Option 0 remembered: scalable stays", "DisableFullscreen=true\r\n",
             "Option = 0\r\n", 2, "011"),
        Case("full screen off, Option 2 remembered", "DisableFullscreen=true\r\n", "Option = 2\r\n", 3, "011"),
        Case("scalable off moves to full screen", "DisableScaled=TRUE\r\n", "Option = 1\r\n", 1, "101"),
        Case("static off", "DisableStatic=True\r\n", "Option = 2\r\n", 1, "110"),
        Case("full screen and scalable off: static", "DisableFullscreen=true\r\nDisableScaled=true\r\n",
             "Option = 0\r\n", 3, "001"),
        Case("full screen and static off: scalable", "DisableFullscreen=true\r\nDisableStatic=true\r\n",
             "Option = 2\r\n", 2, "010"),
        Case("scalable and static off: full screen", "DisableScaled=true\r\nDisableStatic=true\r\n",
             "Option = 1\r\n", 1, "100"),
        Case("all three off: scalable ends selected", kAll3, "Option = 0\r\n", 2, "000"),
        Case("1 and Yes do not disable", "DisableFullscreen=1\r\nDisableScaled=Yes\r\nDisableStatic=False\r\n",
             "Option = 2\r\n", 3, "111"),
        With(Case("remembered indices", "", "ResIndex = 2\r\nBPPIndex = 1\r\n", 1, "111"), 2, 1, Unchecked),
        With(Case("-1 clears the selections", "", "ResIndex = -1\r\nBPPIndex = -1\r\n", 1, "111"), -1, -1,
             Unchecked),
        With(Case("indices past the lists keep index 0", "", "ResIndex = 3\r\nBPPIndex = 2\r\n", 1, "111"), 0,
             0, Unchecked),
        With(Case("indices below -1 keep index 0", "", "ResIndex = -2\r\nBPPIndex = -32768\r\n", 1, "111"), 0,
             0, Unchecked),
        With(Case("non-numeric indices keep index 0", "", "ResIndex = big\r\nBPPIndex =\r\n", 1, "111"), 0,
             0, Unchecked),
        With(Case("indices round halves to even", "", "ResIndex = 1.5\r\nBPPIndex = 0.5\r\n", 1, "111"), 2,
             0, Unchecked),
        With(Case("indices beyond 16 bits keep index 0", "", "ResIndex = 65537\r\n", 1, "111"), 0, 0,
             Unchecked),
        With(Case("Additional 1", "", "Additional = 1\r\n", 1, "111"), 0, 0, Checked),
        With(Case("Additional 2 greys the box", "", "Additional = 2\r\n", 1, "111"), 0, 0, Grayed),
        With(Case("Additional 3 keeps the design state", "", "Additional = 3\r\n", 1, "111"), 0, 0, Checked),
        With(Case("non-numeric Additional keeps the design state", "", "Additional = on\r\n", 1, "111"), 0,
             0, Checked),
        [] {
          LoadCase c = With(Case("addition off, Additional 1 remembered", "DisableAddition=true\r\n",
                                 "Additional = 1\r\n", 1, "111"),
                            0, 0, Checked);
          // Set on the finished case because neither Case nor With takes the enabled flags. The
          // remembered tick survives although the box is disabled.
          c.additOn = false;
          return c;
        }(),
        [] {
          LoadCase c = Case("saving off: greyed out but still checked", "DisableSaveSettings=true\r\n", {}, 1,
                            "111");
          c.remOn = false;
          return c;
        }(),
        [] {
          LoadCase c = Case("About Program off", "DisableAbout=true\r\n", {}, 1, "111");
          c.aboutOn = false;
          return c;
        }(),
        Case("About Program stays on for 1", "DisableAbout=1\r\n", {}, 1, "111")),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(MainTest, RememberedIndicesOnEmptyLists) {
  Load("[Details]\r\n", "[Settings]\r\nResIndex = 0\r\nBPPIndex = -1\r\n");
  EXPECT_EQ(w.ListIndex(C::cboRes), -1);  // 0 is no position of an empty list
  EXPECT_EQ(w.ListIndex(C::cboBPP), -1);
}

// The resolution is upper-cased and then divided at its first X, so "800x600x2" gives width 800
// and height 600X2. Without an X the whole text is dropped in favour of 640 by 480, even for
// "800". The colour depth and the mode are passed as they are, so an empty one leaves a bare /BPP
// or /TYPE. Blanks are not trimmed: "800 x 600" puts a second blank before /HEIGHT and one between
// /HEIGHT and 600.
TEST(BuildParameters, SwitchesFromTheChoice) {
  struct Case {
    const char* what;
    Choice choice;
    const char* expected;
  };
  const Case cases[] = {
      {"first example", {"0", "800x600", "16", false}, "/TYPE0 /WIDTH800 /HEIGHT600 /BPP16 /ADDIT0"},
      {"empty lists", {"2", "", "", false}, "/TYPE2 /WIDTH640 /HEIGHT480 /BPP /ADDIT0"},
      {"lower-case x", {"1", "1024x768", "32", true}, "/TYPE1 /WIDTH1024 /HEIGHT768 /BPP32 /ADDIT1"},
      {"no X", {"0", "800", "16", false}, "/TYPE0 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT0"},
      {"blanks around the X kept", {"0", "800 x 600", "16", false},
       "/TYPE0 /WIDTH800  /HEIGHT 600 /BPP16 /ADDIT0"},
      {"X first: empty width", {"0", "x600", "16", false}, "/TYPE0 /WIDTH /HEIGHT600 /BPP16 /ADDIT0"},
      {"only the first X divides", {"0", "800x600x2", "16", false},
       "/TYPE0 /WIDTH800 /HEIGHT600X2 /BPP16 /ADDIT0"},
      {"resolution upper-cased, colour depth not", {"0", "800x600hz", "16bit", false},
       "/TYPE0 /WIDTH800 /HEIGHT600HZ /BPP16bit /ADDIT0"},
      {"no mode selected", {"", "640X480", "8", false}, "/TYPE /WIDTH640 /HEIGHT480 /BPP8 /ADDIT0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildParameters(c.choice), c.expected) << c.what;
}

TEST_F(MainTest, LaunchReadsTheControlsStartsTheGameThenSavesAndEnds) {
  // The launch starts nothing unless this file exists; its content does not matter, since the fake
  // platform only records the call.
  dir.Write("game.exe", "stand-in");
  Load(std::string(kLists) + "[Details]\r\nExecutable=game.exe\r\n");
  // The second radio button is mode 1 in both places, the /TYPE switch and the saved Option, as
  // the numbering starts at 0.
  w.SetValue(C::Option2, 1);
  w.SetListIndex(C::cboRes, 1);
  w.SetListIndex(C::cboBPP, 1);
  w.SetValue(C::chkAddit, Checked);
  logic.Command4_Click();

  // ASSERT leaves the test at once when nothing was started, so that runs[0] is not read from an
  // empty vector.
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].file, dir.Path("game.exe"));
  EXPECT_EQ(p.runs[0].parameters, "/TYPE1 /WIDTH800 /HEIGHT600 /BPP32 /ADDIT1");
  EXPECT_EQ(p.currentDir, dir.win());
  // The current folder has to be set before the game starts, and the launcher ends last. Saving is
  // not among the recorded events, so the file is checked separately.
  EXPECT_EQ(p.events, (std::vector<std::string>{"SetCurrentDir", "ShellRun", "EndProgram"}));
  EXPECT_EQ(dir.Read("Settings.INI"),
            "[Settings]\r\nOption = 1\r\nResIndex = 1\r\nBPPIndex = 1\r\nAdditional = 1\r\n");
}

TEST_F(MainTest, AllModesOffLaunchPassesTypeOne) {
  dir.Write("game.exe", "stand-in");
  // kAll3 holds only keys, so [Disables] has to stand right before it.
  Load(std::string("[Details]\r\nExecutable=game.exe\r\n[Disables]\r\n") + kAll3);
  logic.Command4_Click();
  ASSERT_EQ(p.runs.size(), 1u);
  // The load leaves the scalable button selected although it is disabled, and the launch reads the
  // selection without asking whether it is enabled. The lists are empty, which gives 640 by 480
  // and a bare /BPP.
  EXPECT_EQ(p.runs[0].parameters, "/TYPE1 /WIDTH640 /HEIGHT480 /BPP /ADDIT0");
}

TEST_F(MainTest, DisabledAdditionRememberedCheckedIsPassed) {
  dir.Write("game.exe", "stand-in");
  Load(std::string(kLists) + "[Details]\r\nExecutable=game.exe\r\n[Disables]\r\nDisableAddition=True\r\n",
       "[Settings]\r\nAdditional = 1\r\n");
  logic.Command4_Click();
  ASSERT_EQ(p.runs.size(), 1u);
  // The switch follows the tick alone; that the user cannot change the disabled box makes no
  // difference.
  EXPECT_EQ(p.runs[0].parameters, "/TYPE0 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT1");
}

TEST_F(MainTest, GreyedAdditionalPassesZero) {
  dir.Write("game.exe", "stand-in");
  Load("[Details]\r\nExecutable=game.exe\r\n", "[Settings]\r\nAdditional = 2\r\n");
  logic.Command4_Click();
  ASSERT_EQ(p.runs.size(), 1u);
  // Only the checked state gives /ADDIT1. The greyed state, 2, counts as off here, although saving
  // keeps it as 2.
  EXPECT_EQ(p.runs[0].parameters, "/TYPE0 /WIDTH640 /HEIGHT480 /BPP /ADDIT0");
}

TEST_F(MainTest, GameInASubFolderRunsFromThatFolder) {
  dir.MakeDir("bin");
  dir.Write("bin\\game.exe", "stand-in");
  Load("[Details]\r\nExecutable=bin\\game.exe\r\n");
  logic.Command4_Click();
  // The current folder is the game's own, not the launcher's, while the file is still passed with
  // its full path.
  EXPECT_EQ(p.currentDir, dir.Path("bin\\"));
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].file, dir.Path("bin\\game.exe"));
}

TEST_F(MainTest, NothingStartsWithoutTheGameInItsFolder) {
  // Each case still saves and ends the launcher, as a launch always does.
  struct Case {
    const char* what;
    const char* executable;
  };
  const Case cases[] = {{"folder that does not exist", "nosuch\\game.exe"},
                        {"file that is not there", "game.exe"},
                        {"empty Executable", ""},
                        {"a folder, not a file", "bin"}};
  for (const Case& c : cases) {
    TempDir d;
    FakeMainWindow win;
    FakePlatform plat;
    frmMainLogic l{win, plat};
    // Needed by the last case, where the name exists but is a folder. Without it that case would
    // only repeat the missing file.
    d.MakeDir("bin");
    // The lists are filled so that both indices are saved as 0; with empty lists they would be -1.
    d.Write("Launcher.INI", std::string(kLists) + "[Details]\r\nExecutable=" + c.executable + "\r\n");
    l.Form_Load(d.Path("launcher.exe"));
    l.Command4_Click();
    EXPECT_TRUE(plat.runs.empty()) << c.what;
    EXPECT_EQ(plat.ends, 1) << c.what;
    EXPECT_TRUE(plat.boxes.empty()) << c.what;
    EXPECT_EQ(d.Read("Settings.INI"),
              "[Settings]\r\nOption = 0\r\nResIndex = 0\r\nBPPIndex = 0\r\nAdditional = 0\r\n")
        << c.what;
  }
}

// A name without an extension finds <name>.exe, in the named folder only,
// never a file of the bare name; a name with an extension is taken as it
// stands.
TEST_F(MainTest, GameNamedWithoutItsExtensionFindsTheExeInItsFolder) {
  struct Case {
    const char* what;
    const char* executable;
    std::vector<const char*> files;  // beside the launcher ("dir\" makes a folder)
    const char* started;             // relative to the launcher folder; null: nothing
  };
  // Only the part after the last backslash decides whether there is an extension: "v1.2\game" has
  // none and becomes game.exe, while "game.bin" has one and is looked up unchanged. An empty name,
  // as in "" or "bin\", gets no .exe added, so a file called just ".exe" is not started.
  const Case cases[] = {
      {"bare name", "DemoGame", {"DemoGame.exe"}, "DemoGame.exe"},
      {"in a sub-folder", "bin\\DemoGame", {"bin\\", "bin\\DemoGame.exe"}, "bin\\DemoGame.exe"},
      {"a dot in the folder only", "v1.2\\game", {"v1.2\\", "v1.2\\game.exe"}, "v1.2\\game.exe"},
      {"a bare file beside the .exe is passed over", "game", {"game", "game.exe"}, "game.exe"},
      {"a bare file alone starts nothing", "game", {"game"}, nullptr},
      {"a named file with an extension comes first", "game.bin", {"game.bin", "game.bin.exe"}, "game.bin"},
      {"only in the named folder", "bin\\game", {"bin\\", "game.exe"}, nullptr},
      {"another extension gets none added", "game.bin", {"game.bin.exe"}, nullptr},
      {"only .exe is added", "game", {"game.com", "game.bat"}, nullptr},
      {"a folder named <name>.exe", "game", {"game.exe\\"}, nullptr},
      {"empty Executable and a file .exe", "", {".exe"}, nullptr},
      {"a folder path and a file .exe in it", "bin\\", {"bin\\", "bin\\.exe"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FakeMainWindow win;
    FakePlatform plat;
    frmMainLogic l{win, plat};
    // Entries are created in the order listed, so a folder such as "bin\" has to come before the
    // files inside it.
    for (const std::string f : c.files) {
      // The backslash only marks a folder and is cut off before the folder is made. back() needs a
      // text that is not empty, so no entry may be "".
      if (f.back() == '\\')
        d.MakeDir(f.substr(0, f.size() - 1));
      else
        d.Write(f, "stand-in");
    }
    d.Write("Launcher.INI", std::string("[Details]\r\nExecutable=") + c.executable + "\r\n");
    l.Form_Load(d.Path("launcher.exe"));
    l.Command4_Click();
    if (c.started) {
      // A failure here leaves the whole test, so the cases after it are not run; the trace names
      // the case that failed.
      ASSERT_EQ(plat.runs.size(), 1u);
      EXPECT_EQ(plat.runs[0].file, d.Path(c.started));
      EXPECT_EQ(plat.runs[0].parameters, "/TYPE0 /WIDTH640 /HEIGHT480 /BPP /ADDIT0");
    } else {
      EXPECT_TRUE(plat.runs.empty());
    }
    EXPECT_EQ(plat.ends, 1);
  }
}

TEST_F(MainTest, SaveWritesFiveLinesOfTheChoice) {
  struct Case {
    const char* what;
    int mode;  // radio button to select, 0 for none
    int res, bpp, addit;
    const char* expected;
  };
  const Case cases[] = {
      {"first start", 1, 0, 0, Unchecked,
       "[Settings]\r\nOption = 0\r\nResIndex = 0\r\nBPPIndex = 0\r\nAdditional = 0\r\n"},
      {"static, nothing selected, greyed", 3, -1, -1, Grayed,
       "[Settings]\r\nOption = 2\r\nResIndex = -1\r\nBPPIndex = -1\r\nAdditional = 2\r\n"},
      {"no mode selected saves 0", 0, 2, 1, Checked,
       "[Settings]\r\nOption = 0\r\nResIndex = 2\r\nBPPIndex = 1\r\nAdditional = 1\r\n"},
  };
  for (const Case& c : cases) {
    TempDir d;
    FakeMainWindow win;
    FakePlatform plat;
    frmMainLogic l{win, plat};
    d.Write("Launcher.INI", kLists);
    // Option = 1 selects the second button at load, which no case expects to be saved, so the
    // saved value must come from the controls. The Extra line shows that the old file is replaced
    // as a whole, not updated key by key.
    d.Write("Settings.INI", "[Settings]\r\nOption = 1\r\nExtra = old content that must go\r\n");
    l.Form_Load(d.Path("launcher.exe"));
    // Clears the loaded selection by writing the values directly, so that mode 0 can leave all
    // three buttons off.
    for (C o : {C::Option1, C::Option2, C::Option3}) win.c(o).value = 0;
    // Modes count from 1 here but are saved from 0, so mode 3 is written as Option = 2.
    if (c.mode) win.SetValue(c.mode == 1 ? C::Option1 : c.mode == 2 ? C::Option2 : C::Option3, 1);
    win.SetListIndex(C::cboRes, c.res);
    win.SetListIndex(C::cboBPP, c.bpp);
    win.SetValue(C::chkAddit, c.addit);
    l.ExitProg();
    EXPECT_EQ(d.Read("Settings.INI"), c.expected) << c.what;
    EXPECT_EQ(plat.ends, 1) << c.what;
  }
}

TEST_F(MainTest, SavedChoiceComesBackAtTheNextStart) {
  Load(kLists);
  w.SetValue(C::Option3, 1);
  w.SetListIndex(C::cboRes, 2);
  // An explicit -1 has to survive as well: read back as a missing or invalid index it would become
  // 0, since the list is not empty.
  w.SetListIndex(C::cboBPP, -1);
  w.SetValue(C::chkAddit, Grayed);
  logic.ExitProg();

  // A new window and new logic, so whatever comes back can only have come through Settings.INI in
  // the shared folder.
  FakeMainWindow next;
  FakePlatform plat;
  frmMainLogic again{next, plat};
  again.Form_Load(dir.Path("launcher.exe"));
  EXPECT_EQ(next.SelectedMode(), 3);
  EXPECT_EQ(next.ListIndex(C::cboRes), 2);
  EXPECT_EQ(next.ListIndex(C::cboBPP), -1);
  EXPECT_EQ(next.Value(C::chkAddit), Grayed);
}

TEST_F(MainTest, SettingsSurviveWhenRememberIsNotChecked) {
  // The bare line feeds, the missing blanks around the equals sign and the note all differ from
  // what a save writes, so any rewrite would show, even one that stored the same Option.
  const std::string before = "[Settings]\nOption=2\n; the player's own notes\n";
  // Greyed is tried as well because only the checked state saves.
  for (int state : {Unchecked, Grayed}) {
    TempDir d;
    FakeMainWindow win;
    FakePlatform plat;
    frmMainLogic l{win, plat};
    d.Write("Settings.INI", before);
    l.Form_Load(d.Path("launcher.exe"));
    // Done after Form_Load, which leaves the box checked.
    win.SetValue(C::chkRem, state);
    l.ExitProg();
    EXPECT_EQ(d.Read("Settings.INI"), before) << state;
    EXPECT_EQ(plat.ends, 1) << state;
  }
}

TEST_F(MainTest, FirstStartWithoutSavingLeavesNoFile) {
  Load(kLists);
  w.SetValue(C::chkRem, Unchecked);
  logic.ExitProg();
  // nullopt stands for a file that does not exist, so an empty Settings.INI would fail here too.
  EXPECT_EQ(dir.Read("Settings.INI"), std::nullopt);
}

TEST_F(MainTest, DisabledRememberStillSaves) {
  // The key only greys out chkRem. The box stays checked, and ExitProg goes by its value, so the
  // choice is still written.
  Load(std::string(kLists) + "[Disables]\r\nDisableSaveSettings=TRUE\r\n");
  logic.ExitProg();
  EXPECT_EQ(dir.Read("Settings.INI"),
            "[Settings]\r\nOption = 0\r\nResIndex = 0\r\nBPPIndex = 0\r\nAdditional = 0\r\n");
}

TEST_F(MainTest, SaveFailureIsReportedAndTheLauncherStillEnds) {
  dir.MakeDir("Settings.INI");  // a folder where the file should go: it cannot be opened for writing
  Load(kLists);
  logic.ExitProg();
  // Exactly one box: the load has already met the same folder in place of its settings file and
  // passed over it without a message.
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_EQ(p.boxes[0].text, "Unable to save settings!");
  EXPECT_EQ(p.boxes[0].caption, "ZivLauncher V1.00");
  EXPECT_EQ(p.boxes[0].icon, IconExclamation);
  // The message comes before the end of the program, and the failed save does not keep the
  // launcher open.
  EXPECT_EQ(p.events, (std::vector<std::string>{"MsgBox", "EndProgram"}));
}

TEST_F(MainTest, ExitProgRunsOnceWhateverReachesIt) {
  // Quit, then the close request that ending the program raises.
  Load(kLists);
  logic.ExitProg();
  // Serves as a marker: a second save would overwrite this text with the five lines of the choice.
  dir.Write("Settings.INI", "changed after the save");
  logic.ExitProg();
  // The launch button also goes through the exit, so after a finished one it may neither save nor
  // end the program again.
  logic.Command4_Click();
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(dir.Read("Settings.INI"), "changed after the save");
}

TEST_F(MainTest, AboutMessageIsThreeLinesWithTheInformationIcon) {
  Load("");
  logic.Command1_Click();
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_EQ(p.boxes[0].caption, "About ZivLauncher");
  EXPECT_EQ(p.boxes[0].icon, IconInformation);
  const std::string& text = p.boxes[0].text;
  // rfind with position 0 can match only at the very start, which makes this a test for the first
  // line.
  EXPECT_EQ(text.rfind("ZivLauncher V1.00\r\n", 0), 0u) << text;
  std::size_t breaks = 0;
  // Moves on by 2, the length of a line break. Two breaks with no line feed at the end make three
  // lines.
  for (std::size_t i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", i + 2)) ++breaks;
  EXPECT_EQ(breaks, 2u) << text;
  EXPECT_NE(text.back(), '\n');
  // Showing the message must leave the launcher running.
  EXPECT_EQ(p.ends, 0);
}

}  // namespace
}  // namespace launcher
