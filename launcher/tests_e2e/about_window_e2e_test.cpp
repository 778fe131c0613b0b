// launcher.exe's About window under Wine: the publisher's text, its re-reading
// and its layout on resize.
#include <gtest/gtest.h>

#include <algorithm>

#include "../ui/controlIds.h"
#include "harness.h"

namespace {

namespace ids = launcher::ids;
using e2e::GameFolder;
using e2e::Launcher;
using e2e::TwipsX;
using e2e::TwipsY;

constexpr DWORD kWait = 10000;


RECT PlaceInClient(HWND control) {
  RECT rc;
  GetWindowRect(control, &rc);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void ExpectPlace(HWND control, int left, int top, int width, int height) {
  const RECT rc = PlaceInClient(control);
  EXPECT_EQ(rc.left, TwipsX(left));
  EXPECT_EQ(rc.top, TwipsY(top));
  EXPECT_EQ(rc.right - rc.left, TwipsX(width));
  EXPECT_EQ(rc.bottom - rc.top, TwipsY(height));
}

// The About window's layout for a client area of w by h twips: the text
// area fills the width down to the button, which keeps 20 twips below it
// (h - 345 - 390 - 100 for the text, never below 0).
void ExpectLayout(const Launcher& app, int w, int h) {
  const int text = std::max(0, h - (345 + 390 + 100));
  ExpectPlace(app.Control(ids::txtMain), 0, 420, w, text);
  ExpectPlace(app.Control(ids::cmdClose), 15, text + 420 + 50, w - 25, 345);
  ExpectPlace(app.Control(ids::aboutPicTop), 0, 0, w, 390);  // the banner follows the width
}

// The client area of a window in twips, as the launcher measures it.
SIZE ClientTwips(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HDC screen = GetDC(nullptr);
  const SIZE s{MulDiv(rc.right, 1440, GetDeviceCaps(screen, LOGPIXELSX)),
               MulDiv(rc.bottom, 1440, GetDeviceCaps(screen, LOGPIXELSY))};
  ReleaseDC(nullptr, screen);
  return s;
}

// Gives a window of another process a client area of w by h pixels.
void SetClientSize(HWND hwnd, int w, int h) {
  RECT rc{0, 0, w, h};
  AdjustWindowRectEx(&rc, GetWindowLongA(hwnd, GWL_STYLE), FALSE, GetWindowLongA(hwnd, GWL_EXSTYLE));
  SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(hwnd, WM_NULL, 0, 0);
}

TEST(AboutWindow, ShowsTheTextFileUnderTheBannerAndFollowsItsSize) {
  GameFolder game;
  game.Write("Launcher.INI",
             "[Details]\r\nProgram Name=Test Game\r\nAbout=readme.txt\r\nBanner Colour=&H00102030\r\n");
  // CR LF and a lone CR end lines; a lone LF stays in its line; the last
  // line has no break and gets one.
  game.Write("readme.txt", "first\r\nsecond\rthird\nstill third");
  Launcher app(game);
  HWND about = app.OpenAbout(kWait);
  ASSERT_TRUE(about);
  EXPECT_FALSE(app.WaitMessageBox(300));

  EXPECT_EQ(app.Text(about), "About: Test Game");
  EXPECT_EQ(app.Text(ids::lblAbout), "About: Test Game");
  EXPECT_EQ(app.Text(ids::txtMain), "first\r\nsecond\r\nthird\nstill third\r\n");
  EXPECT_EQ(app.Text(ids::cmdClose), "Close About Window");

  // The text area is read-only: typing, deleting and pasting leave the text.
  HWND text = app.Control(ids::txtMain);
  EXPECT_TRUE(GetWindowLongA(text, GWL_STYLE) & ES_READONLY);
  SendMessageA(text, EM_SETSEL, 0, -1);
  SendMessageA(text, WM_CHAR, 'x', 0);
  SendMessageA(text, WM_CLEAR, 0, 0);
  SendMessageA(text, WM_PASTE, 0, 0);
  EXPECT_EQ(app.Text(ids::txtMain), "first\r\nsecond\r\nthird\nstill third\r\n");
  EXPECT_EQ(app.Pixel(app.Control(ids::aboutPicTop), TwipsX(7600), TwipsY(200)), RGB(0x30, 0x20, 0x10));

  RECT client;
  GetClientRect(about, &client);
  EXPECT_EQ(client.right, TwipsX(7680));
  EXPECT_EQ(client.bottom, TwipsY(5145));
  ExpectPlace(app.Control(ids::lblAbout), 75, 15, 4500, 360);
  if (TwipsY(1440) == 96) {
    // At 96 DPI the first showing is exactly 7680 by 5145 twips: text area
    // 7680 by 4310, button 7655 wide at 4780.
    ExpectPlace(app.Control(ids::txtMain), 0, 420, 7680, 4310);
    ExpectPlace(app.Control(ids::cmdClose), 15, 4780, 7655, 345);
  }
  ExpectLayout(app, ClientTwips(about).cx, ClientTwips(about).cy);

  // Wider and higher, lower than the controls above and below the text (the
  // text area shrinks to nothing), and back.
  const SIZE sizes[] = {{6000, 4500}, {3000, 600}, {9000, 6000}, {7680, 5145}};
  for (const SIZE& s : sizes) {
    SCOPED_TRACE(std::to_string(s.cx) + "x" + std::to_string(s.cy));
    SetClientSize(about, TwipsX(s.cx), TwipsY(s.cy));
    const SIZE got = ClientTwips(about);
    EXPECT_NEAR(got.cx, s.cx, 15);
    EXPECT_NEAR(got.cy, s.cy, 15);
    ExpectLayout(app, got.cx, got.cy);
  }
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));  // the About window closes with the launcher
}

// The release's sample folder: its About text fits the window it opens in,
// at its first size, without scrolling sideways (measured inside the
// launcher with the text area's font against its formatting rectangle).
TEST(AboutWindow, TheSampleTextFitsTheWindowItOpensIn) {
  GameFolder game;
  for (const char* file : {"Launcher.INI", "About.txt", "banner.bmp"}) {
    const auto bytes = e2e::ReadFileAt(e2e::ProgramFolder() + "sample\\" + file);
    ASSERT_TRUE(bytes) << file;
    game.Write(file, *bytes);
  }
  Launcher app(game);
  HWND about = app.OpenAbout(kWait);
  ASSERT_TRUE(about);
  EXPECT_FALSE(app.WaitMessageBox(300));
  EXPECT_EQ(app.Text(about), "About: Demo Game");
  bool found = false;
  for (const e2e::probe::Control& c : app.Measure()) {
    if (c.root != about || c.id != ids::txtMain) continue;
    found = true;
    EXPECT_EQ(std::string(c.text).substr(0, 11), "Demo Game\r\n");
    EXPECT_GT(c.widest_line, 0);
    EXPECT_LE(c.widest_line, c.format.right - c.format.left)
        << "the widest line in " << c.face << " " << c.font_height;
  }
  EXPECT_TRUE(found);
  app.Click(ids::Command3);
  EXPECT_TRUE(app.WaitExit(kWait));
}

TEST(AboutWindow, OpenedAfreshItReadsTheFileAgainButNotWhileOpen) {
  GameFolder game;
  game.Write("Launcher.INI", "[Details]\r\nAbout=readme.txt\r\n");
  game.Write("readme.txt", "version one\r\n");
  Launcher app(game);
  HWND about = app.OpenAbout(kWait);
  ASSERT_TRUE(about);
  EXPECT_EQ(app.Text(ids::txtMain), "version one\r\n");

  // "About Program" again brings the open window forward, unchanged.
  game.Write("readme.txt", "version two\r\n");
  app.Click(ids::Command2);
  Sleep(500);  // time to (wrongly) open a second window or read the file again
  EXPECT_EQ(app.WaitAbout(kWait), about);
  EXPECT_EQ(app.Text(ids::txtMain), "version one\r\n");

  const struct {
    const char* how;
    void (*close)(const Launcher&, HWND);
  } closers[] = {
      {"close button", [](const Launcher& a, HWND) { a.Click(ids::cmdClose); }},
      {"close box", [](const Launcher& a, HWND w) { a.Close(w); }},
      {"Esc",
       [](const Launcher& a, HWND w) {
         a.Activate(w);
         a.Press(VK_ESCAPE);
       }},
  };
  int version = 2;
  for (const auto& closer : closers) {
    SCOPED_TRACE(closer.how);
    closer.close(app, about);
    ASSERT_TRUE(e2e::WaitFor([&] { return !IsWindow(about); }, kWait));
    EXPECT_FALSE(app.WaitExit(0));  // only the About window closed

    const std::string text = "version " + std::to_string(++version) + "\r\n";
    game.Write("readme.txt", text);
    about = app.OpenAbout(kWait);
    ASSERT_TRUE(about);
    EXPECT_EQ(app.Text(ids::txtMain), text);
  }
  app.Close(app.Main());
  EXPECT_TRUE(app.WaitExit(kWait));
}

// An empty text file is no error: the window opens at once, empty. (The load
// sequence runs before the window is shown, so a message box would keep it
// hidden until dismissed.)
TEST(AboutWindow, AnEmptyTextFileOpensWithoutAMessage) {
  GameFolder game;
  game.Write("Launcher.INI", "[Details]\r\nAbout=empty.txt\r\n");
  game.Write("empty.txt", "");
  Launcher app(game);
  HWND about = app.OpenAbout(kWait);
  ASSERT_TRUE(about);
  EXPECT_TRUE(e2e::WaitFor([&] { return IsWindowVisible(about) != 0; }, kWait));
  EXPECT_FALSE(app.WaitMessageBox(0));
  EXPECT_EQ(app.Text(ids::txtMain), "");
  app.Close(app.Main());
  EXPECT_TRUE(app.WaitExit(kWait));
}

TEST(AboutWindow, MissingTextIsReportedAndTheWindowOpensEmpty) {
  const char* const aboutValues[] = {"", "absent.txt"};
  for (const char* value : aboutValues) {
    SCOPED_TRACE(value);
    GameFolder game;
    game.Write("Launcher.INI", "[Details]\r\nAbout=" + std::string(value) + "\r\n");
    Launcher app(game);
    app.Click(ids::Command2);
    const auto box = app.WaitMessageBox(kWait);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Ziv Launcher");
    EXPECT_EQ(box->text, "Error Opening About Text!");
    EXPECT_EQ(box->icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    app.Dismiss(*box);
    HWND about = app.WaitAbout(kWait);
    ASSERT_TRUE(about);
    EXPECT_EQ(app.Text(about), "About: Ziv Program");
    EXPECT_EQ(app.Text(ids::txtMain), "");
    EXPECT_FALSE(app.WaitMessageBox(300));  // once per opening
    app.Close(app.Main());
    EXPECT_TRUE(app.WaitExit(kWait));
  }
}

}  // namespace
