// Where launcher.exe puts its controls, and how its keyboard behaves, under
// Wine: the design places in twips at the screen's DPI.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

// What a control's caption needs besides its text: a check box or radio
// button its box, a push button its three-dimensional frame and the gap of
// its focus rectangle on each side, a frame its indent of its caption; and
// whether the caption must fit at all (an edit control or list has none).
struct Need {
  bool caption;
  int width, height;
};

// The prefix's own message font at 96 DPI, where every caption fits its
// design box (run-at-dpi.sh sets other DPIs and fonts).
bool PlainScreen() {
  char font[8];
  return TwipsY(1440) == 96 && !GetEnvironmentVariableA("GS_EXPECT_MESSAGE_FONT_POINTS", font, sizeof font);
}

// A control's place in the main window's client area.
RECT InWindow(const Launcher& app, int id) {
  RECT rc;
  GetWindowRect(app.Control(id), &rc);
  MapWindowPoints(nullptr, app.Main(), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// A design place in pixels of the window's client area, at a scale. The
// frame's controls are placed from its corner; the banner's corner is the
// window's.
RECT Designed(const Place& p, e2e::Scale s) {
  const POINT origin = p.container == ids::fCentre ? POINT{45, 645} : POINT{0, 0};
  return e2e::ScaledPlace(p.left, p.top, p.width, p.height, s, origin);
}

Need Needs(const e2e::probe::Control& c);

// The main window keeps its design places in twips where its own captions
// fit them in the font in use. A caption that does not fit widens its box
// to its free side (a right-aligned label to the left, a check box or radio
// button to the right) where that has room; otherwise the whole layout is
// scaled, client area and all, by the least factors that let the captions
// fit, some boxes still widened after that. Nothing comes to lie on another.
TEST(Layout, MainWindowControlsSitAtTheirDesignPlaces) {
  GameFolder game;
  Launcher app(game);
  std::map<int, e2e::probe::Control> measured;
  for (const e2e::probe::Control& c : app.Measure())
    if (c.root == app.Main()) measured[c.id] = c;
  RECT client;
  GetClientRect(app.Main(), &client);
  const e2e::Scale scale = e2e::LayoutScale(app);
  const bool scaled = client.right != TwipsX(5955) || client.bottom != TwipsY(2535);
  EXPECT_GE(scale.x, 1.0);
  EXPECT_GE(scale.y, 1.0);
  const int tolerance = scaled ? 1 : 0;  // a scaled edge rounds either way
  int widened = 0;
  for (const Place& p : kMainPlaces) {
    SCOPED_TRACE("control " + std::to_string(p.id));
    const RECT want = Designed(p, scale);
    const RECT rc = InWindow(app, p.id);
    // A closed drop-down list is as high as its font makes it.
    const bool list = p.id == ids::cboRes || p.id == ids::cboBPP;
    EXPECT_NEAR(rc.top, want.top, tolerance);
    EXPECT_NEAR(rc.bottom, want.bottom, list ? TwipsY(45) : tolerance);
    if (std::abs(rc.left - want.left) <= tolerance && std::abs(rc.right - want.right) <= tolerance) continue;
    // Widened to its free side, for a caption that did not fit (or only
    // just: the launcher leaves a check box up to a digit's width more than
    // the test's measure of what Wine's control needs), and only as far as
    // the caption needs.
    ++widened;
    ASSERT_TRUE(measured.count(p.id));
    const e2e::probe::Control& c = measured[p.id];
    const int need = c.text_size.cx + Needs(c).width;
    const bool rightAligned = lstrcmpiA(c.cls, "Static") == 0 && (c.style & SS_TYPEMASK) == SS_RIGHT;
    if (rightAligned) {
      EXPECT_NEAR(rc.right, want.right, tolerance);
      EXPECT_LT(rc.left, want.left);
    } else {
      EXPECT_NEAR(rc.left, want.left, tolerance);
      EXPECT_GT(rc.right, want.right);
    }
    const int slack = c.digit_width + 2;
    EXPECT_GT(need + slack, want.right - want.left);
    EXPECT_LE(rc.right - rc.left, need + slack);
  }
  if (PlainScreen()) {
    EXPECT_FALSE(scaled);
    EXPECT_EQ(widened, 0);
  }
  // Controls of one container that do not overlap at design do not overlap.
  for (const Place& a : kMainPlaces)
    for (const Place& b : kMainPlaces) {
      RECT both;
      const RECT ra = InWindow(app, a.id), rb = InWindow(app, b.id);
      const RECT da = Designed(a, {}), db = Designed(b, {});
      if (a.id < b.id && a.container == b.container && !IntersectRect(&both, &da, &db)) {
        EXPECT_FALSE(IntersectRect(&both, &ra, &rb)) << "controls " << a.id << " and " << b.id;
      }
    }
}

TEST(Layout, MainWindowHasItsClientSizeInTheCentreOfTheScreen) {
  GameFolder game;
  Launcher app(game);
  RECT client;
  GetClientRect(app.Main(), &client);
  // The design size, or more where the captions need it.
  EXPECT_GE(client.right, TwipsX(5955));
  EXPECT_GE(client.bottom, TwipsY(2535));
  if (PlainScreen()) {
    EXPECT_EQ(client.right, TwipsX(5955));
    EXPECT_EQ(client.bottom, TwipsY(2535));
  }
  RECT window;
  GetWindowRect(app.Main(), &window);
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // A fixed dialog: no sizing border, no maximise box.
  const LONG style = GetWindowLongA(app.Main(), GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
}


// What a control's caption needs besides its text: a check box or radio
// button its box (13 pixels at 96 DPI) and the gap of half a digit and two
// pixels that Wine's controls leave before the text, a push button its three-dimensional frame
// and the gap of its focus rectangle on each side, a frame its indent.
Need Needs(const e2e::probe::Control& c) {
  const std::string cls = c.cls;
  const LONG type = c.style & BS_TYPEMASK;
  if (lstrcmpiA(c.cls, "Static") == 0) return {true, 0, 0};
  if (lstrcmpiA(c.cls, "Button") != 0) return {false, 0, 0};
  if (type == BS_GROUPBOX) return {true, 2 * 8, 0};
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
    return {true, 2 * (GetSystemMetrics(SM_CXEDGE) + 2), 2 * GetSystemMetrics(SM_CYEDGE)};
  return {true, 12 * TwipsX(1440) / 96 + 1 + c.digit_width / 2 + 2, 0};
}

// Every caption of both windows fits its control, measured inside the
// launcher with the control's own font: on one line within its width, and
// as high as its font's line. (Under run-at-dpi.sh at 120 and 144 DPI, and
// with the 9-point message font of current Windows, too.)
TEST(Layout, EveryCaptionFitsItsControl) {
  GameFolder game;
  game.WriteAboutText();
  Launcher app(game);
  ASSERT_TRUE(app.OpenAbout(kWait));
  int measured = 0;
  for (const e2e::probe::Control& c : app.Measure()) {
    const Need need = Needs(c);
    if (!need.caption || !c.text[0]) continue;
    ++measured;
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.id) + " \"" + c.text + "\" in " + c.face + " " +
                 std::to_string(c.font_height) + ": text " + std::to_string(c.text_size.cx) + " by " +
                 std::to_string(c.line_height) + ", ideal " + std::to_string(c.ideal.cx) + " by " +
                 std::to_string(c.ideal.cy) + ", client " + std::to_string(c.client.cx) + " by " +
                 std::to_string(c.client.cy));
    EXPECT_LE(c.text_size.cx + need.width, c.client.cx);
    EXPECT_LE(c.line_height + need.height, c.client.cy);
    // A check box's or radio button's own measure of what it needs.
    const LONG type = c.style & BS_TYPEMASK;
    if (lstrcmpiA(c.cls, "Button") == 0 && type != BS_GROUPBOX && type != BS_PUSHBUTTON &&
        type != BS_DEFPUSHBUTTON && c.ideal.cx > 0) {
      EXPECT_LE(c.ideal.cx, c.client.cx);
    }
  }
  // Both windows' captions: 4 buttons, 3 modes, 2 check boxes, the frame,
  // 2 labels and the banner's 2 in the main window; the About window's
  // heading and button.
  EXPECT_EQ(measured, 16);
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));
}

// Texts from Launcher.INI longer than their boxes end with "..." inside
// them, on one line, the boxes at their design places: the program name,
// the details line, the frame's caption and the additional option's.
TEST(Layout, LongTextsFromLauncherIniEndWithAnEllipsisInsideTheirBoxes) {
  const std::string words = "Chronicles of the Long Winter Night Expedition Across the Frozen Northern Sea ";
  const std::string name = words + words, version = "2.10 " + words, frame = "Settings for " + words + words,
                    option = "Enable the " + words + words;
  GameFolder game;
  game.Write("Launcher.INI", "[Details]\r\nProgram Name=" + name + "\r\nVersion=" + version + "\r\nFrame=" + frame +
                                 "\r\nAdditional Option Name=" + option + "\r\n");
  Launcher app(game);
  const struct {
    int id;
    std::string text;  // as it would read whole
  } longTexts[] = {{ids::lblProgName, name},
                   {ids::lblDetails, "Version " + version + "  Build #0001  Email: -"},
                   {ids::fCentre, frame},
                   {ids::chkAddit, option}};
  std::map<int, e2e::probe::Control> measured;
  for (const e2e::probe::Control& c : app.Measure())
    if (c.root == app.Main()) measured[c.id] = c;
  const e2e::Scale scale = e2e::LayoutScale(app);
  for (const auto& t : longTexts) {
    ASSERT_TRUE(measured.count(t.id));
    const e2e::probe::Control& c = measured[t.id];
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(t.id) + " \"" + c.text + "\": text " +
                 std::to_string(c.text_size.cx) + ", client " + std::to_string(c.client.cx));
    const std::string shown = app.Text(t.id);
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(t.text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "a start of the whole text";
    // Inside the box on one line, and cut no shorter than it must be: what
    // is left over is less than two characters' worth.
    const int room = c.client.cx - Needs(c).width;
    EXPECT_LE(c.text_size.cx, room);
    EXPECT_GT(c.text_size.cx, room - 2 * c.line_height);
    EXPECT_LE(c.line_height, c.client.cy);
    for (const Place& p : kMainPlaces)
      if (p.id == t.id) {
        const RECT want = Designed(p, scale), rc = InWindow(app, p.id);
        EXPECT_NEAR(rc.left, want.left, 1);
        EXPECT_NEAR(rc.right, want.right, 1);
        EXPECT_NEAR(rc.top, want.top, 1);
        EXPECT_NEAR(rc.bottom, want.bottom, 1);
      }
  }
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));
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
  EXPECT_GE(client.right, MulDiv(5955, atoi(wanted), 1440));
  EXPECT_GE(client.bottom, MulDiv(2535, atoi(wanted), 1440));
  // A run with another message font: the system has it, and the launcher's
  // controls are drawn in it.
  char points[8] = {};
  if (GetEnvironmentVariableA("GS_EXPECT_MESSAGE_FONT_POINTS", points, sizeof points)) {
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    const LONG height = -MulDiv(atoi(points), atoi(wanted), 72);
    EXPECT_EQ(ncm.lfMessageFont.lfHeight, height);
    for (const e2e::probe::Control& c : app.Measure())
      if (c.id == ids::chkRem || c.id == ids::Label2) {
        EXPECT_EQ(c.font_height, height) << c.text;
      }
  }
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
