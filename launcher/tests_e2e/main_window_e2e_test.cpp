// launcher.exe's main window under Wine, worked from outside: what it shows
// for given INI files (MainWindow), what the game receives (GameStart), what
// Settings.INI holds after.
#include <gtest/gtest.h>

#include <algorithm>

#include "../ui/controlIds.h"
#include "harness.h"
#include "pictures.h"

namespace {

namespace ids = launcher::ids;
using e2e::GameFolder;
using e2e::Launcher;

constexpr DWORD kWait = 10000;

// INI text from lines, each ended with CR LF as the launcher's files are.
std::string Ini(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

std::string Settings(int option, int res, int bpp, int addit) {
  return "[Settings]\r\nOption = " + std::to_string(option) + "\r\nResIndex = " + std::to_string(res) +
         "\r\nBPPIndex = " + std::to_string(bpp) + "\r\nAdditional = " + std::to_string(addit) + "\r\n";
}

// The parameters the game got: its command line after the program part.
std::string Parameters(const std::vector<std::string>& recorded) {
  if (recorded.size() < 2) return "<not started>";
  const std::string& line = recorded[1];
  size_t end = line[0] == '"' ? line.find('"', 1) + 1 : line.find(' ');
  if (end == std::string::npos || end >= line.size()) return "";
  return line.substr(end + 1);
}

// Clicks "Launch Program" and returns the parameters the game received.
std::string LaunchGame(const Launcher& app, const GameFolder& game) {
  app.Click(ids::Command4);
  if (!app.WaitExit(kWait)) return "<launcher still running>";
  return Parameters(game.Recorded("game.exe", kWait));
}

const char* const kTwoLists[] = {"[Resolutions]", "Res[0]=640x480", "Res[1]=800x600", "Res[2]=1024x768",
                                  "[BitsPerPixel]", "BPP[0]=16", "BPP[1]=32"};

std::string WithLists(std::initializer_list<const char*> details) {
  std::string text = Ini(details);
  for (const char* l : kTwoLists) text += std::string(l) + "\r\n";
  return text;
}

TEST(MainWindow, BothFilesMissingShowsTheDefaultsAndQuitSavesThem) {
  GameFolder game;
  Launcher app(game);

  EXPECT_EQ(app.Text(app.Main()), "Ziv Launcher V1.00");
  EXPECT_EQ(app.Text(ids::lblProgName), "Ziv Program");
  EXPECT_EQ(app.Text(ids::lblDetails), "Version 1.00  Build #0001  Email: -");
  EXPECT_EQ(app.Text(ids::fCentre), "Program Settings");
  EXPECT_EQ(app.Text(ids::chkAddit), "Additional Option Unavailable");
  EXPECT_EQ(app.Pixel(app.Control(ids::picTop), e2e::TwipsX(5880), e2e::TwipsY(300)), RGB(128, 128, 128));
  EXPECT_TRUE(app.Items(ids::cboRes).empty());
  EXPECT_TRUE(app.Items(ids::cboBPP).empty());
  EXPECT_EQ(app.Selected(ids::cboRes), -1);
  EXPECT_EQ(app.Check(ids::Option1), BST_CHECKED);
  EXPECT_EQ(app.Check(ids::Option2), BST_UNCHECKED);
  EXPECT_EQ(app.Check(ids::Option3), BST_UNCHECKED);
  EXPECT_EQ(app.Check(ids::chkAddit), BST_UNCHECKED);
  EXPECT_EQ(app.Check(ids::chkRem), BST_CHECKED);
  for (int id : {ids::Option1, ids::Option2, ids::Option3, ids::chkAddit, ids::chkRem, ids::Command1,
                 ids::Command2, ids::Command3, ids::Command4})
    EXPECT_TRUE(app.Enabled(id)) << id;

  app.Click(ids::Command3);
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI"), Settings(0, -1, -1, 0));
}

// What a control is, judged from outside by its class and style.
enum class Kind { Radio, ThreeState, Push, DropList, Label, RightLabel, Frame, TextArea };

bool IsKind(HWND h, Kind kind) {
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  const LONG style = GetWindowLongA(h, GWL_STYLE);
  auto isClass = [&](const char* name) { return lstrcmpiA(cls, name) == 0; };
  const LONG button = style & BS_TYPEMASK;
  switch (kind) {
    case Kind::Radio:
      return isClass("Button") && (button == BS_AUTORADIOBUTTON || button == BS_RADIOBUTTON);
    case Kind::ThreeState:
      return isClass("Button") && (button == BS_3STATE || button == BS_AUTO3STATE);
    case Kind::Push:
      return isClass("Button") && (button == BS_PUSHBUTTON || button == BS_DEFPUSHBUTTON);
    case Kind::Frame:
      return isClass("Button") && button == BS_GROUPBOX;
    case Kind::DropList:  // a choice from the list only: no edit field to type in
      return isClass("ComboBox") && (style & 3) == CBS_DROPDOWNLIST;
    case Kind::Label:
      return isClass("Static") && (style & SS_TYPEMASK) == SS_LEFT;
    case Kind::RightLabel:
      return isClass("Static") && (style & SS_TYPEMASK) == SS_RIGHT;
    case Kind::TextArea:
      return isClass("Edit") && (style & ES_MULTILINE) && (style & WS_HSCROLL) && (style & WS_VSCROLL);
  }
  return false;
}

// Every control of both windows is of its kind and, where no file changes it,
// shows its design text.
TEST(MainWindow, ControlsAreOfTheirKindWithTheirDesignTexts) {
  struct Case {
    int id;
    Kind kind;
    const char* text;  // null: set from Launcher.INI at load, checked elsewhere
  };
  const Case cases[] = {
      {ids::Option1, Kind::Radio, "Full Screen Mode"},
      {ids::Option2, Kind::Radio, "Scalable Window Mode"},
      {ids::Option3, Kind::Radio, "Static Window Mode"},
      {ids::Label1, Kind::RightLabel, "Resolution:"},
      {ids::Label2, Kind::RightLabel, "Bits Per Pixel:"},
      {ids::cboRes, Kind::DropList, nullptr},
      {ids::cboBPP, Kind::DropList, nullptr},
      {ids::chkAddit, Kind::ThreeState, nullptr},
      {ids::chkRem, Kind::ThreeState, "Remember Selected Settings"},
      {ids::Command1, Kind::Push, "About"},
      {ids::Command2, Kind::Push, "About Program"},
      {ids::Command4, Kind::Push, "Launch Program"},
      {ids::Command3, Kind::Push, "Quit"},
      {ids::fCentre, Kind::Frame, nullptr},
      {ids::lblProgName, Kind::Label, nullptr},
      {ids::lblDetails, Kind::Label, nullptr},
      {ids::lblAbout, Kind::Label, nullptr},
      {ids::txtMain, Kind::TextArea, nullptr},
      {ids::cmdClose, Kind::Push, "Close About Window"},
  };
  GameFolder game;
  game.WriteAboutText();
  Launcher app(game);
  ASSERT_TRUE(app.OpenAbout(kWait));
  for (const Case& c : cases) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    HWND h = app.Control(c.id);
    ASSERT_TRUE(h);
    EXPECT_TRUE(IsKind(h, c.kind));
    if (c.text) {
      EXPECT_EQ(app.Text(h), c.text);
    }
  }
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));
}

TEST(GameStart, ShowsLauncherIniAndStartsTheGameWithTheChoice) {
  GameFolder game;
  game.Write("Launcher.INI", WithLists({"[Details]", "Program Name=Test Game \xc9" "dition", "Build=#0042", "Version=2.10",
                                         "Email=play@example.com", "Executable=game.exe",
                                         "Banner Colour=&H00204080", "Title=Test Launcher",
                                         "Frame=Display", "Additional Option Name=Shadows"}));
  game.PutRecorder("game.exe");
  Launcher app(game);

  EXPECT_EQ(app.Text(app.Main()), "Test Launcher");
  EXPECT_EQ(app.Text(ids::lblProgName), "Test Game \xc9" "dition");
  EXPECT_EQ(app.Text(ids::lblDetails), "Version 2.10  Build #0042  Email: play@example.com");
  EXPECT_EQ(app.Text(ids::fCentre), "Display");
  EXPECT_EQ(app.Text(ids::chkAddit), "Shadows");
  // &H00204080: red 0x80, green 0x40, blue 0x20.
  EXPECT_EQ(app.Pixel(app.Control(ids::picTop), e2e::TwipsX(5880), e2e::TwipsY(300)), RGB(0x80, 0x40, 0x20));
  EXPECT_EQ(app.Items(ids::cboRes), (std::vector<std::string>{"640x480", "800x600", "1024x768"}));
  EXPECT_EQ(app.Items(ids::cboBPP), (std::vector<std::string>{"16", "32"}));
  EXPECT_EQ(app.Selected(ids::cboRes), 0);
  EXPECT_EQ(app.Selected(ids::cboBPP), 0);

  app.Select(ids::cboRes, 1);
  app.Click(ids::Command4);
  ASSERT_TRUE(app.WaitExit(kWait));
  const auto recorded = game.Recorded("game.exe", kWait);
  ASSERT_EQ(recorded.size(), 5u);
  EXPECT_EQ(recorded[0], game.Path() + "game.exe");
  EXPECT_EQ(Parameters(recorded), "/TYPE0 /WIDTH800 /HEIGHT600 /BPP16 /ADDIT0");
  EXPECT_EQ(recorded[2] + "\\", game.Path());
  EXPECT_EQ(app.ProcessesStarted(), 1) << "the game and nothing else";
  EXPECT_EQ(game.Read("Settings.INI"), Settings(0, 1, 0, 0));
}

// "Banner Colour" in its forms, as the strip shows it (away from its labels).
TEST(MainWindow, BannerTakesTheColourInEachOfItsForms) {
  struct Case {
    const char* value;
    COLORREF shown;
  };
  const Case cases[] = {
      {"255", RGB(255, 0, 0)},                     // decimal: red is the low byte
      {"&H8000000F", GetSysColor(COLOR_BTNFACE)},  // a system colour
      {"grey-blue", RGB(128, 128, 128)},           // not a number: the design grey
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    GameFolder game;
    game.Write("Launcher.INI", "[Details]\r\nBanner Colour=" + std::string(c.value) + "\r\n");
    Launcher app(game);
    EXPECT_EQ(app.Pixel(app.Control(ids::picTop), e2e::TwipsX(5880), e2e::TwipsY(300)), c.shown);
    app.Click(ids::Command3);
    EXPECT_TRUE(app.WaitExit(kWait));
  }
}

// The parameter string for the chosen entries, as the game receives it.
TEST(GameStart, ParameterStringReachesTheGameUnchanged) {
  struct Case {
    const char* res;
    const char* bpp;
    int option;  // control ID clicked
    bool addit;
    const char* expected;
  };
  const Case cases[] = {
      {"1024x768", "32", ids::Option2, true, "/TYPE1 /WIDTH1024 /HEIGHT768 /BPP32 /ADDIT1"},
      {"800 x 600", "16 bit", ids::Option3, false, "/TYPE2 /WIDTH800  /HEIGHT 600 /BPP16 bit /ADDIT0"},
      {"800", "x16", ids::Option1, false, "/TYPE0 /WIDTH640 /HEIGHT480 /BPPx16 /ADDIT0"},
      {"x600", "16", ids::Option1, false, "/TYPE0 /WIDTH /HEIGHT600 /BPP16 /ADDIT0"},
      // 8-bit text passes through the ANSI code page unchanged.
      {"1280x1024 \xb7 60 Hz", "32 \xb2", ids::Option1, false,
       "/TYPE0 /WIDTH1280 /HEIGHT1024 \xb7 60 HZ /BPP32 \xb2 /ADDIT0"},
      // The resolution is upper-cased as the code page has it, accents too;
      // the colour depth is not.
      {"1024x768 (\xe9" "cran large)", "32 \xe9", ids::Option1, false,
       "/TYPE0 /WIDTH1024 /HEIGHT768 (\xc9" "CRAN LARGE) /BPP32 \xe9 /ADDIT0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    GameFolder game;
    game.Write("Launcher.INI", "[Details]\r\nExecutable=game.exe\r\n[Resolutions]\r\nRes[0]=" + std::string(c.res) +
                                   "\r\n[BitsPerPixel]\r\nBPP[0]=" + c.bpp + "\r\n");
    game.Write("Settings.INI", Settings(0, 0, 0, c.addit ? 1 : 0));
    game.PutRecorder("game.exe");
    Launcher app(game);
    app.Click(c.option);
    EXPECT_EQ(LaunchGame(app, game), c.expected);
  }
}

TEST(GameStart, EmptyListsAndStaticWindowGiveTheDefaultSize) {
  GameFolder game;
  game.Write("Launcher.INI", Ini({"[Details]", "Executable=game.exe"}));
  game.PutRecorder("game.exe");
  Launcher app(game);
  app.Click(ids::Option3);
  EXPECT_EQ(LaunchGame(app, game), "/TYPE2 /WIDTH640 /HEIGHT480 /BPP /ADDIT0");
  EXPECT_EQ(game.Read("Settings.INI"), Settings(2, -1, -1, 0));
}

TEST(MainWindow, RememberedChoiceIsShownAndWrittenBack) {
  GameFolder game;
  game.Write("Launcher.INI", WithLists({"[Details]"}));
  game.Write("Settings.INI", Ini({"[Settings]", "Option = 2", "ResIndex = 2", "BPPIndex = 1", "Additional = 2"}));
  Launcher app(game);
  EXPECT_EQ(app.Check(ids::Option3), BST_CHECKED);
  EXPECT_EQ(app.Check(ids::Option1), BST_UNCHECKED);
  EXPECT_EQ(app.Selected(ids::cboRes), 2);
  EXPECT_EQ(app.Selected(ids::cboBPP), 1);
  EXPECT_EQ(app.Check(ids::chkAddit), BST_INDETERMINATE);
  app.Close(app.Main());
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI"), Settings(2, 2, 1, 2));
}

// "Disables" against the remembered choice, and what launching passes.
TEST(GameStart, DisablesSwitchControlsOffAndTheStartStillPassesTheirState) {
  struct Case {
    const char* name;
    std::vector<const char*> disables;
    const char* settings;  // Option, Additional
    std::vector<int> disabled;
    int selectedMode;
    int additState;
    const char* expected;
  };
  const Case cases[] = {
      {"fullscreen off, remembered 0", {"DisableFullscreen=True"}, "Option = 0\r\nAdditional = 0",
       {ids::Option1}, ids::Option2, BST_UNCHECKED, "/TYPE1 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT0"},
      {"all modes off", {"DisableFullscreen=true", "DisableScaled=TRUE", "DisableStatic=tRuE"},
       "Option = 2\r\nAdditional = 0", {ids::Option1, ids::Option2, ids::Option3}, ids::Option2, BST_UNCHECKED,
       "/TYPE1 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT0"},
      {"addition off but remembered checked", {"DisableAddition=true", "DisableAbout=true"},
       "Option = 1\r\nAdditional = 1", {ids::chkAddit, ids::Command2}, ids::Option2, BST_CHECKED,
       "/TYPE1 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT1"},
      {"1 and Yes are not true", {"DisableAbout=1", "DisableStatic=Yes", "DisableScaled= True "},
       "Option = 2\r\nAdditional = 0", {ids::Option2}, ids::Option3, BST_UNCHECKED,
       "/TYPE2 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT0"},
  };
  const int all[] = {ids::Option1, ids::Option2, ids::Option3, ids::chkAddit, ids::chkRem, ids::Command2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    std::string ini = "[Details]\r\nExecutable=game.exe\r\n[Resolutions]\r\nRes[0]=640x480\r\n"
                      "[BitsPerPixel]\r\nBPP[0]=16\r\n[Disables]\r\n";
    for (const char* d : c.disables) ini += std::string(d) + "\r\n";
    game.Write("Launcher.INI", ini);
    game.Write("Settings.INI", "[Settings]\r\n" + std::string(c.settings) + "\r\n");
    game.PutRecorder("game.exe");
    Launcher app(game);
    for (int id : all) {
      const bool off = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
      EXPECT_EQ(app.Enabled(id), !off) << "control " << id;
    }
    for (int mode : {ids::Option1, ids::Option2, ids::Option3})
      EXPECT_EQ(app.Check(mode), mode == c.selectedMode ? BST_CHECKED : BST_UNCHECKED) << "mode " << mode;
    EXPECT_EQ(app.Check(ids::chkAddit), c.additState);
    EXPECT_EQ(LaunchGame(app, game), c.expected);
  }
}

TEST(MainWindow, SaveSettingsDisabledStillSavesOnExit) {
  GameFolder game;
  game.Write("Launcher.INI", Ini({"[Disables]", "DisableSaveSettings=TRUE"}));
  Launcher app(game);
  EXPECT_FALSE(app.Enabled(ids::chkRem));
  EXPECT_EQ(app.Check(ids::chkRem), BST_CHECKED);
  app.Click(ids::Option2);
  app.Click(ids::Command3);
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI"), Settings(1, -1, -1, 0));
}

TEST(MainWindow, UncheckedRememberLeavesSettingsIniAsItWas) {
  GameFolder game;
  const std::string before = "[Settings]\nOption=1\n; kept byte for byte\n";
  game.Write("Settings.INI", before);
  Launcher app(game);
  EXPECT_EQ(app.Check(ids::Option2), BST_CHECKED);
  app.Click(ids::chkRem);
  app.Click(ids::Option3);
  app.Click(ids::Command3);
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI"), before);
}

TEST(MainWindow, CheckBoxesToggleBetweenUncheckedAndChecked) {
  GameFolder game;
  game.Write("Settings.INI", Ini({"[Settings]", "Additional = 2"}));
  Launcher app(game);
  ASSERT_EQ(app.Check(ids::chkAddit), BST_INDETERMINATE);
  const int expected[] = {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED};
  for (int state : expected) {
    app.Click(ids::chkAddit);
    EXPECT_TRUE(e2e::WaitFor([&] { return app.Check(ids::chkAddit) == state; })) << "wanted " << state;
  }
  app.Click(ids::Command3);
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI"), Settings(0, -1, -1, 0));
}

TEST(MainWindow, FailedSaveIsReportedAndTheLauncherStillEnds) {
  GameFolder game;
  game.MakeFolder("Settings.INI");  // a folder cannot be opened for writing
  Launcher app(game);
  app.Click(ids::Command3);
  const auto box = app.WaitMessageBox(kWait);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "ZivLauncher V1.00");
  EXPECT_EQ(box->text, "Unable to save settings!");
  EXPECT_EQ(box->icon, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_FALSE(app.WaitExit(0));
  app.Dismiss(*box);
  EXPECT_TRUE(app.WaitExit(kWait));
}

TEST(MainWindow, AboutMessageShowsAndChangesNothing) {
  GameFolder game;
  Launcher app(game);
  app.Click(ids::Command1);
  const auto box = app.WaitMessageBox(kWait);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "About ZivLauncher");
  EXPECT_EQ(box->icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(box->text.substr(0, 19), "ZivLauncher V1.00\r\n");
  EXPECT_EQ(std::count(box->text.begin(), box->text.end(), '\n'), 2);
  app.Dismiss(*box);
  EXPECT_FALSE(app.WaitExit(500));
  EXPECT_FALSE(game.Read("Settings.INI"));
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));
}

// The game's folder becomes the current directory, whatever its name.
TEST(GameStart, GameInASubFolderStartsWithThatFolderCurrent) {
  const char* const folders[] = {"Bin", "Game Files", "Spi\xe9l"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    GameFolder game;
    game.MakeFolder(folder);
    const std::string exe = std::string(folder) + "\\game.exe";
    game.Write("Launcher.INI", "[Details]\r\nExecutable=" + exe + "\r\n");
    game.PutRecorder(exe);
    Launcher app(game);
    app.Click(ids::Command4);
    ASSERT_TRUE(app.WaitExit(kWait));
    const auto recorded = game.Recorded(exe, kWait);
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[0], game.Path() + exe);
    EXPECT_EQ(recorded[2], game.Path() + folder);
    EXPECT_EQ(Parameters(recorded), "/TYPE0 /WIDTH640 /HEIGHT480 /BPP /ADDIT0");
  }
}

// Every way of closing the main window runs ExitProg: the choice is saved
// and the launcher ends, the About window with it.
TEST(MainWindow, EveryWayOfClosingSavesTheChoice) {
  struct Case {
    const char* how;
    void (*close)(const Launcher&);
  };
  const Case cases[] = {
      {"Quit", [](const Launcher& a) { a.Click(ids::Command3); }},
      {"close box", [](const Launcher& a) { a.Close(a.Main()); }},
      {"system menu", [](const Launcher& a) { PostMessageA(a.Main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Esc",  // the first closes the About window, which has the focus
       [](const Launcher& a) {
         a.Activate(a.About());
         a.Press(VK_ESCAPE);
         e2e::WaitFor([&] { return !a.About(); });
         a.Activate();
         a.Press(VK_ESCAPE);
       }},
      {"end of session",
       [](const Launcher& a) {
         if (SendMessageA(a.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF))
           SendMessageA(a.Main(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    GameFolder game;
    game.Write("Launcher.INI", WithLists({"[Details]", "About=readme.txt"}));
    game.Write("readme.txt", "text\r\n");
    Launcher app(game);
    app.Click(ids::Command2);
    ASSERT_TRUE(app.WaitAbout(kWait));
    app.Select(ids::cboBPP, 1);
    app.Click(ids::Option2);
    // A sent message overtakes posted ones: let the click land first.
    ASSERT_TRUE(e2e::WaitFor([&] { return app.Check(ids::Option2) == BST_CHECKED; }));
    c.close(app);
    ASSERT_TRUE(app.WaitExit(kWait));
    EXPECT_EQ(game.Read("Settings.INI"), Settings(1, 0, 1, 0));
  }
}

// A bare name handed to the shell would find a same-named program along the
// search path (the launcher's own folder first); the launcher starts only the
// named file in the game's folder, or nothing. A folder, even one named like
// the game, is not handed to the shell, which would open a window on it.
TEST(GameStart, StartsNothingWhenTheGameIsNotWhereItIsNamed) {
  // Names without an extension too: Bin\\game.exe is not there (the decoy
  // beside the launcher is the one a search would find), Bin\\Play.exe is a
  // folder, and a name with an extension gets no ".exe" added.
  const char* const executables[] = {"Missing\\game.exe", "Bin\\game.exe", "Bin\\", "", "Bin\\Play.exe",
                                     "Bin\\game", "Bin\\Play", "game.old"};
  for (const char* exe : executables) {
    SCOPED_TRACE(exe);
    GameFolder game;
    game.MakeFolder("Bin");
    game.MakeFolder("Bin\\Play.exe");
    game.PutRecorder("game.exe");  // the decoy beside the launcher
    game.PutRecorder("game.old.exe");
    game.Write("Launcher.INI", "[Details]\r\nExecutable=" + std::string(exe) + "\r\n");
    Launcher app(game);
    app.Click(ids::Command4);
    ASSERT_TRUE(app.WaitExit(kWait));
    EXPECT_EQ(app.ProcessesStarted(), 0);
    EXPECT_TRUE(game.Recorded("game.exe", 1500).empty());
    EXPECT_TRUE(game.Recorded("game.old.exe", 0).empty());
    EXPECT_EQ(game.Read("Settings.INI"), Settings(0, -1, -1, 0));
  }
}

// Players' INI files name the game as the system's start would take it,
// without ".exe": that name with ".exe" starts, from its own folder.
TEST(GameStart, GameNamedWithoutItsExtensionStartsItsExe) {
  struct Case {
    const char* executable;
    const char* file;  // the game's file, relative to the launcher
    const char* folder;
  };
  const Case cases[] = {{"DemoGame", "DemoGame.exe", ""}, {"Bin\\game", "Bin\\game.exe", "Bin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    GameFolder game;
    if (*c.folder) game.MakeFolder(c.folder);
    game.PutRecorder(c.file);
    // A file of the bare name beside it, which the shell cannot run.
    game.Write(c.executable, "MZ not a program the shell runs");
    game.Write("Launcher.INI", WithLists({"[Details]", ("Executable=" + std::string(c.executable)).c_str()}));
    Launcher app(game);
    app.Click(ids::Command4);
    ASSERT_TRUE(app.WaitExit(kWait));
    const auto recorded = game.Recorded(c.file, kWait);
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[0], game.Path() + c.file);
    EXPECT_EQ(Parameters(recorded), "/TYPE0 /WIDTH640 /HEIGHT480 /BPP16 /ADDIT0");
    EXPECT_EQ(recorded[2] + "\\", game.Path() + (*c.folder ? std::string(c.folder) + "\\" : ""));
    EXPECT_EQ(app.ProcessesStarted(), 1) << "the game and nothing else";
    EXPECT_EQ(game.Read("Settings.INI"), Settings(0, 0, 0, 0));
  }
}

// A player's folder may have a name the ANSI code page cannot spell
// (Cyrillic and Chinese on a Western system): the launcher still reads both
// INI files, the About text and the corner picture, starts the game from its
// folder and writes the choice.
TEST(GameStart, WorksInAFolderTheAnsiCodePageCannotSpell) {
  const std::wstring name = L" \x0418\x0433\x0440\x0430 \x6E38\x620F";
  BOOL lossy = FALSE;
  char spelt[64];
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, spelt, sizeof spelt, nullptr, &lossy);
  ASSERT_TRUE(lossy) << "this system's ANSI code page spells the name; the case shows nothing here";
  GameFolder game(name);
  game.PutRecorder("game.exe");
  game.Write("Launcher.INI", WithLists({"[Details]", "Program Name=Star Hopper", "Executable=game",
                                        "About=readme.txt", "Icon=corner.bmp"}));
  game.Write("Settings.INI", Settings(1, 2, 1, 1));
  game.Write("readme.txt", "first line\r\nsecond\r\n");
  game.Write("corner.bmp", e2e::SolidBitmap(24, 20, RGB(255, 0, 0)));
  Launcher app(game);
  EXPECT_EQ(app.Text(ids::lblProgName), "Star Hopper");
  EXPECT_EQ(app.Items(ids::cboRes).size(), 3u);
  EXPECT_EQ(app.Check(ids::Option2), 1);
  EXPECT_EQ(app.Selected(ids::cboRes), 2);
  EXPECT_EQ(app.Selected(ids::cboBPP), 1);
  EXPECT_EQ(app.Check(ids::chkAddit), 1);
  const RECT corner = app.PlaceInParent(app.Control(ids::imgCorner));
  EXPECT_EQ(corner.right - corner.left, 24);
  EXPECT_EQ(corner.bottom - corner.top, 20);
  ASSERT_TRUE(app.OpenAbout(kWait));
  EXPECT_EQ(app.Text(ids::txtMain), "first line\r\nsecond\r\n");

  app.Select(ids::cboRes, 1);
  app.Click(ids::Command4);
  ASSERT_TRUE(app.WaitExit(kWait));
  const auto recorded = game.Recorded("game.exe", kWait);
  ASSERT_EQ(recorded.size(), 5u);
  EXPECT_EQ(recorded[3], e2e::Narrow(game.In("game.exe"), CP_UTF8));
  EXPECT_EQ(recorded[4] + "\\", e2e::Narrow(game.WidePath(), CP_UTF8));
  EXPECT_EQ(Parameters(recorded), "/TYPE1 /WIDTH800 /HEIGHT600 /BPP32 /ADDIT1");
  EXPECT_EQ(app.ProcessesStarted(), 1);
  EXPECT_EQ(game.Read("Settings.INI"), Settings(1, 1, 1, 1));
}

// The banner's labels have no background of their own: a corner picture
// larger than its design box shows around their text, and their text over it.
TEST(MainWindow, HeadingLabelsShowTheCornerPictureAroundTheirText) {
  const COLORREF picture = RGB(0, 160, 80), banner = RGB(0x20, 0x40, 0x80);
  GameFolder game;
  // Wider than the heading's text, down to the details line's text.
  const int w = e2e::TwipsX(4500), h = e2e::TwipsY(510);
  game.Write("Launcher.INI", "[Details]\r\nIcon=wide.bmp\r\nBanner Colour=&H00804020\r\n");
  game.Write("wide.bmp", e2e::SolidBitmap(w, h, picture));
  Launcher app(game);
  const RECT image = app.PlaceInParent(app.Control(ids::imgCorner));
  ASSERT_EQ(image.right - image.left, w);
  ASSERT_EQ(image.bottom - image.top, h);
  for (int id : {ids::lblProgName, ids::lblDetails}) {
    SCOPED_TRACE("label " + std::to_string(id));
    HWND label = app.Control(id);
    const RECT place = app.PlaceInParent(label);
    const Launcher::Picture shown = app.Pixels(label);
    ASSERT_GT(shown.width, 0);
    int overPicture = 0, overBanner = 0, bannerOverPicture = 0, pictureOverBanner = 0, text = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const POINT onBanner{place.left + x, place.top + y};
        const bool inPicture = PtInRect(&image, onBanner) != 0;
        const COLORREF c = shown.At(x, y);
        if (inPicture && c == picture) ++overPicture;
        if (!inPicture && c == banner) ++overBanner;
        if (inPicture && c == banner) ++bannerOverPicture;
        if (!inPicture && c == picture) ++pictureOverBanner;
        if (inPicture && GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200) ++text;
      }
    EXPECT_GT(overPicture, 0) << "the picture beneath the label";
    EXPECT_EQ(bannerOverPicture, 0) << "the label's own background over the picture";
    EXPECT_GT(text, 0) << "white text over the picture";
    EXPECT_GT(overBanner, 0) << "the banner beyond the picture";
    EXPECT_EQ(pictureOverBanner, 0);
  }
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));
}

// A bitmap's pixels said to start past the file's end.
std::string PixelsPastTheEnd(std::string bitmap) {
  const DWORD at = static_cast<DWORD>(bitmap.size() + 1);
  bitmap.replace(10, 4, reinterpret_cast<const char*>(&at), 4);
  return bitmap;
}

// 8 bytes in front of a picture: "lt\0\0" (a saved picture's header) or any
// other four, and the length of what follows.
std::string Behind(const char* magic, size_t length, const std::string& picture) {
  const DWORD n = static_cast<DWORD>(length);
  return std::string(magic, 4) + std::string(reinterpret_cast<const char*>(&n), 4) + picture;
}

// A 1 by 1 16-bit bitmap with colour masks and a 44-byte header, its one row
// in its own first bytes: the masks, read from header bytes 40 to 51, run 8
// bytes past the file's end. (Wine's loader refuses a header of that size by
// itself; Windows' reads it, and the masks past the end with it.)
std::string MasksPastTheEnd() {
  std::string bitmap = e2e::BitmapFile(1, 1, 16, "", "");
  DWORD header = 44, bitFields = BI_BITFIELDS, pixelsAt = 0;
  bitmap.replace(14, 4, reinterpret_cast<const char*>(&header), 4);
  bitmap.replace(14 + 16, 4, reinterpret_cast<const char*>(&bitFields), 4);
  bitmap.replace(10, 4, reinterpret_cast<const char*>(&pixelsAt), 4);
  return bitmap + std::string(4, '\0');
}

TEST(MainWindow, CornerPictureShowsAtItsOwnSize) {
  struct Case {
    const char* file;
    std::string bytes;
    bool shown;
    int width, height;  // pixels of the picture
    COLORREF centre;
  };
  const std::string red = e2e::SolidBitmap(40, 30, RGB(255, 0, 0));
  const std::string palette = e2e::PaletteBitmap(40, 30, RGB(0, 0, 255));
  const std::string big = e2e::SolidBitmap(64, 64, RGB(0, 255, 0));
  const Case cases[] = {
      {"corner.bmp", e2e::SolidBitmap(24, 20, RGB(255, 0, 0)), true, 24, 20, RGB(255, 0, 0)},
      {"corner.ico", e2e::SolidIcon(16, RGB(255, 0, 255)), true, 16, 16, RGB(255, 0, 255)},
      {"corner.gif", e2e::kBlueGif8x6, true, 8, 6, RGB(0, 0, 255)},
      {"corner.jpg", e2e::kGreenJpeg8x8, true, 8, 8, RGB(0, 255, 0)},
      {"corner.bmp", "not a picture", false, 0, 0, RGB(128, 128, 128)},
      {"absent.bmp", "", false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", palette, true, 40, 30, RGB(0, 0, 255)},
      // Bitmaps shorter than their headers say leave the corner empty: cut in
      // the pixel rows, in the palette, in the bitmap header, after the file
      // header; and pixels said to start past the end.
      {"corner.bmp", red.substr(0, red.size() - 100), false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", red.substr(0, red.size() / 2), false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", palette.substr(0, 14 + 40 + 512), false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", red.substr(0, 30), false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", red.substr(0, 14), false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", PixelsPastTheEnd(red), false, 0, 0, RGB(128, 128, 128)},
      // Behind a header the loader skips: shown whole, refused when cut short
      // or when the header's length takes less than the bitmap.
      {"corner.bmp", Behind("lt\0\0", red.size(), red), true, 40, 30, RGB(255, 0, 0)},
      {"corner.bmp", Behind("lt\0\0", red.size() - 100, red.substr(0, red.size() - 100)), false, 0, 0,
       RGB(128, 128, 128)},
      {"corner.bmp", Behind("lt\0\0", red.size() - 1, red), false, 0, 0, RGB(128, 128, 128)},
      {"corner.bmp", Behind("\x01\x02\x03\x04", big.size() - 1000, big.substr(0, big.size() - 1000)), false, 0, 0,
       RGB(128, 128, 128)},
      {"corner.bmp", MasksPastTheEnd(), false, 0, 0, RGB(128, 128, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (" " + std::to_string(c.bytes.size())));
    GameFolder game;
    game.Write("Launcher.INI", "[Details]\r\nIcon=" + std::string(c.file) + "\r\n");
    if (!c.bytes.empty()) game.Write(c.file, c.bytes);
    Launcher app(game);
    HWND img = app.Control(ids::imgCorner);
    const RECT place = app.PlaceInParent(img);
    // (where the layout is scaled for the captions, the corner's place is too)
    const RECT design = e2e::ScaledPlace(60, 60, 525, 465, e2e::LayoutScale(app));
    EXPECT_EQ(place.left, design.left);
    EXPECT_EQ(place.top, design.top);
    if (c.shown) {
      EXPECT_EQ(place.right - place.left, c.width);
      EXPECT_EQ(place.bottom - place.top, c.height);
    } else {
      // An empty corner keeps its design size and shows the banner alone.
      EXPECT_EQ(place.right - place.left, design.right - design.left);
      EXPECT_EQ(place.bottom - place.top, design.bottom - design.top);
      const Launcher::Picture shown = app.Pixels(img);
      const size_t banner = static_cast<size_t>(std::count(shown.pixels.begin(), shown.pixels.end(), c.centre));
      EXPECT_EQ(banner, shown.pixels.size()) << "pixels of another colour in the empty corner";
    }
    const COLORREF centre = app.Pixel(img, (place.right - place.left) / 2, (place.bottom - place.top) / 2);
    // JPEG is lossy: allow a little around the pure colour.
    EXPECT_NEAR(GetRValue(centre), GetRValue(c.centre), 8);
    EXPECT_NEAR(GetGValue(centre), GetGValue(c.centre), 8);
    EXPECT_NEAR(GetBValue(centre), GetBValue(c.centre), 8);
  }
}

}  // namespace
