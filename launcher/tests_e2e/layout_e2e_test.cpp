// Where launcher.exe puts its controls, and how its keyboard behaves, under
// Wine: the design places in twips at the screen's DPI.
#include <gtest/gtest.h>

#include "../ui/controlIds.h"
#include "harness.h"

namespace {

namespace ids = launcher::ids;
using e2e::GameFolder;
using e2e::Launcher;
using e2e::TwipsX;
using e2e::TwipsY;

constexpr DWORD kWait = 10000;

struct Place {
  int id;
  int container;  // 0: the window's client area; else the ID it sits in
  int left, top, width, height;  // twips
};

// The main window's design table.
const Place kMainPlaces[] = {
    {ids::picTop, 0, 0, 0, 5955, 600},
    {ids::lblProgName, ids::picTop, 615, 15, 5190, 360},
    {ids::lblDetails, ids::picTop, 630, 360, 5190, 360},
    {ids::imgCorner, ids::picTop, 60, 60, 525, 465},
    {ids::fCentre, 0, 45, 645, 5865, 1395},
    {ids::Option1, ids::fCentre, 120, 210, 1665, 240},
    {ids::Option2, ids::fCentre, 120, 495, 2145, 240},
    {ids::Option3, ids::fCentre, 120, 780, 2145, 240},
    {ids::Label1, ids::fCentre, 2535, 285, 810, 225},
    {ids::cboRes, ids::fCentre, 3405, 240, 2340, 315},
    {ids::Label2, ids::fCentre, 2340, 660, 1005, 225},
    {ids::cboBPP, ids::fCentre, 3405, 615, 2340, 315},
    {ids::chkAddit, ids::fCentre, 120, 1080, 3105, 195},
    {ids::chkRem, ids::fCentre, 3300, 990, 2430, 195},
    {ids::Command1, 0, 60, 2115, 1380, 360},
    {ids::Command2, 0, 1515, 2115, 1425, 360},
    {ids::Command4, 0, 3015, 2115, 1410, 360},
    {ids::Command3, 0, 4500, 2115, 1395, 360},
};

// A control's rectangle relative to its container's client area (the frame
// is drawn on the window, so its controls are measured from its corner).
RECT Relative(const Launcher& app, const Place& p) {
  HWND h = app.Control(p.id);
  RECT rc;
  GetWindowRect(h, &rc);
  HWND origin = p.container == 0 || p.container == ids::fCentre ? app.Main() : app.Control(p.container);
  MapWindowPoints(nullptr, origin, reinterpret_cast<POINT*>(&rc), 2);
  if (p.container == ids::fCentre) {
    RECT frame;
    GetWindowRect(app.Control(ids::fCentre), &frame);
    MapWindowPoints(nullptr, app.Main(), reinterpret_cast<POINT*>(&frame), 2);
    OffsetRect(&rc, -frame.left, -frame.top);
  }
  return rc;
}

TEST(Layout, MainWindowControlsSitAtTheirDesignPlaces) {
  GameFolder game;
  Launcher app(game);
  for (const Place& p : kMainPlaces) {
    SCOPED_TRACE("control " + std::to_string(p.id));
    const RECT rc = Relative(app, p);
    EXPECT_EQ(rc.left, TwipsX(p.left));
    EXPECT_EQ(rc.top, TwipsY(p.top));
    EXPECT_EQ(rc.right - rc.left, TwipsX(p.width));
    // A closed drop-down list is as high as its font makes it.
    const bool list = p.id == ids::cboRes || p.id == ids::cboBPP;
    EXPECT_NEAR(rc.bottom - rc.top, TwipsY(p.height), list ? TwipsY(45) : 0);
  }
}

TEST(Layout, MainWindowHasItsClientSizeInTheCentreOfTheScreen) {
  GameFolder game;
  Launcher app(game);
  RECT client;
  GetClientRect(app.Main(), &client);
  EXPECT_EQ(client.right, TwipsX(5955));
  EXPECT_EQ(client.bottom, TwipsY(2535));
  RECT window;
  GetWindowRect(app.Main(), &window);
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // A fixed dialog: no sizing border, no maximise box.
  const LONG style = GetWindowLongA(app.Main(), GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
}

// Tab moves along the controls in reading order; Enter and Space press the
// focused button; Enter elsewhere presses "Launch Program"; Esc closes the
// window through ExitProg, which saves.
TEST(Keyboard, TabOrderAndKeysPressTheRightButton) {
  const int tabOrder[] = {ids::Option1,  ids::cboRes,   ids::cboBPP,   ids::chkAddit, ids::chkRem,
                          ids::Command1, ids::Command2, ids::Command4, ids::Command3};
  struct Case {
    int tabs;
    UINT key;
    bool gameStarts;
  };
  const Case cases[] = {
      {8, VK_RETURN, false},  // Quit focused
      {8, VK_SPACE, false},
      {7, VK_SPACE, true},    // Launch Program focused
      {7, VK_RETURN, true},
      {0, VK_RETURN, true},   // the default button
      {3, VK_ESCAPE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tabs " + std::to_string(c.tabs) + " key " + std::to_string(c.key));
    GameFolder game;
    game.Write("Launcher.INI", "[Details]\r\nExecutable=game.exe\r\n");
    game.PutRecorder("game.exe");
    Launcher app(game);
    ASSERT_TRUE(app.Activate());
    ASSERT_EQ(GetDlgCtrlID(app.Focus()), tabOrder[0]);
    for (int i = 0; i < c.tabs; ++i) {
      app.Press(VK_TAB);
      ASSERT_TRUE(e2e::WaitFor([&] { return GetDlgCtrlID(app.Focus()) == tabOrder[i + 1]; }))
          << "after " << i + 1 << " tabs the focus is on " << GetDlgCtrlID(app.Focus());
    }
    app.Press(c.key);
    ASSERT_TRUE(app.WaitExit(kWait));
    EXPECT_EQ(game.Recorded("game.exe", c.gameStarts ? kWait : 1000).empty(), !c.gameStarts);
    EXPECT_TRUE(game.Read("Settings.INI"));
  }
}

TEST(Keyboard, ArrowKeysMoveAmongTheWindowModes) {
  GameFolder game;
  Launcher app(game);
  ASSERT_TRUE(app.Activate());
  ASSERT_EQ(GetDlgCtrlID(app.Focus()), ids::Option1);
  app.Press(VK_DOWN);
  EXPECT_TRUE(e2e::WaitFor([&] { return GetDlgCtrlID(app.Focus()) == ids::Option2; }));
  EXPECT_TRUE(e2e::WaitFor([&] { return app.Check(ids::Option2) == BST_CHECKED; }));
  EXPECT_EQ(app.Check(ids::Option1), BST_UNCHECKED);
  // The three modes are one tab stop: Tab leaves the group at once.
  app.Press(VK_TAB);
  EXPECT_TRUE(e2e::WaitFor([&] { return GetDlgCtrlID(app.Focus()) == ids::cboRes; }));
  app.Close(app.Main());
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI").value_or("").substr(0, 22), "[Settings]\r\nOption = 1");
}

}  // namespace

namespace {

// Under run-at-dpi.sh the screen must really be at the DPI asked for, or the
// layout tests above would only repeat the 96 DPI run.
TEST(Dpi, ScreenIsAtTheDpiTheRunAskedFor) {
  char wanted[16] = {};
  if (!GetEnvironmentVariableA("GS_EXPECT_DPI", wanted, sizeof wanted)) GTEST_SKIP() << "no DPI asked for";
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), atoi(wanted));
  ReleaseDC(nullptr, screen);
  // And the launcher, being DPI aware, draws at it: its client area keeps its
  // physical size of 5955 by 2535 twips.
  GameFolder game;
  Launcher app(game);
  // The manifest declares the launcher DPI aware; an unaware program would
  // be drawn at 96 DPI and stretched.
  using GetContext = HANDLE(WINAPI*)(HWND);
  using GetAwareness = int(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  auto context = reinterpret_cast<GetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  auto awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  ASSERT_TRUE(context && awareness);
  EXPECT_NE(awareness(context(app.Main())), 0) << "DPI_AWARENESS_UNAWARE";
  RECT client;
  GetClientRect(app.Main(), &client);
  EXPECT_EQ(client.right, MulDiv(5955, atoi(wanted), 1440));
  EXPECT_EQ(client.bottom, MulDiv(2535, atoi(wanted), 1440));
}

}  // namespace

namespace {

// The window modes are one tab stop, and it is the selected mode; with that
// one disabled, the first enabled mode; with all three disabled, Tab skips
// the group. The first tab stop takes the focus when the window opens.
TEST(Keyboard, FirstFocusIsTheSelectedEnabledMode) {
  struct Case {
    const char* launcherIni;
    const char* settingsIni;
    int focus;
  };
  const Case cases[] = {
      {"", "", ids::Option1},
      {"", "[Settings]\r\nOption=2\r\n", ids::Option3},
      {"[Disables]\r\nDisableFullscreen=true\r\n", "", ids::Option2},
      {"[Disables]\r\nDisableFullscreen=true\r\nDisableScaled=true\r\nDisableStatic=true\r\n", "", ids::cboRes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.launcherIni) + c.settingsIni);
    GameFolder game;
    game.Write("Launcher.INI", c.launcherIni);
    game.Write("Settings.INI", c.settingsIni);
    Launcher app(game);
    ASSERT_TRUE(app.Activate());
    EXPECT_EQ(GetDlgCtrlID(app.Focus()), c.focus);
    app.Click(ids::Command3);
    EXPECT_TRUE(app.WaitExit(kWait));
  }
}

}  // namespace

namespace {

// Space on a focused check box toggles it, as a click does; what Esc then
// saves shows the new state.
TEST(Keyboard, SpaceTogglesTheFocusedCheckBox) {
  GameFolder game;
  Launcher app(game);
  ASSERT_TRUE(app.Activate());
  ASSERT_EQ(app.Check(ids::chkAddit), BST_UNCHECKED);
  for (int i = 0; i < 3; ++i) app.Press(VK_TAB);
  ASSERT_TRUE(e2e::WaitFor([&] { return GetDlgCtrlID(app.Focus()) == ids::chkAddit; }));
  app.Press(VK_SPACE);
  EXPECT_TRUE(e2e::WaitFor([&] { return app.Check(ids::chkAddit) == BST_CHECKED; }));
  app.Press(VK_ESCAPE);
  ASSERT_TRUE(app.WaitExit(kWait));
  EXPECT_EQ(game.Read("Settings.INI"),
            "[Settings]\r\nOption = 0\r\nResIndex = -1\r\nBPPIndex = -1\r\nAdditional = 1\r\n");
}

}  // namespace
