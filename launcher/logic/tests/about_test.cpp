// frmAbout: reading the publisher's text, the load sequence and the layout.
#include <gtest/gtest.h>

#include <tuple>

#include "frmAboutLogic.h"
#include "test_support.h"

namespace launcher {
namespace {

using A = AboutControl;
using test::FakeAboutWindow;
using test::FakePlatform;
using test::TempDir;

// Only a CR ends a line, and an LF directly after it belongs to the same break; an LF anywhere
// else is ordinary text. Each line is shown with CR LF after it, even the last one when the file
// has no final break. In "one\r\r\ntwo" the first CR ends "one" and the second CR with its LF ends
// an empty line, so two breaks stand between the words.
TEST(ReadAboutText, LinesEndAtCrLfOrLoneCrAndEachGetsCrLf) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;
  };
  // The last case gives its length, 8, because a string built from the bare literal would stop at
  // the NUL.
  const Case cases[] = {
      {"empty file", "", ""},
      {"three lines without a final break", "one\r\ntwo\r\nthree", "one\r\ntwo\r\nthree\r\n"},
      {"final CR LF adds no empty line", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"LF-only file is one line", "one\ntwo\nthree\n", "one\ntwo\nthree\n\r\n"},
      {"lone CR ends a line", "one\rtwo", "one\r\ntwo\r\n"},
      {"lone CR as the last byte ends the last line", "one\r", "one\r\n"},
      {"lone LF as the last byte stays in the last line", "one\n", "one\n\r\n"},
      {"CR then CR LF: an empty line between", "one\r\r\ntwo", "one\r\n\r\ntwo\r\n"},
      {"LF CR: the LF stays, the CR ends", "one\n\rtwo", "one\n\r\ntwo\r\n"},
      {"empty lines kept", "\r\n\r\nx\r\n", "\r\n\r\nx\r\n"},
      {"just a line break", "\r\n", "\r\n"},
      {"8-bit text and NUL bytes pass", std::string("caf\xE9\0x\r\n", 8), std::string("caf\xE9\0x\r\n", 8)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("about.txt", c.bytes);
    AboutText t = ReadAboutText(dir.Path("about.txt"));
    // Success is checked apart from the text, since an empty file and a failed read both give
    // empty text.
    EXPECT_TRUE(t.ok) << c.what;
    EXPECT_EQ(t.text, c.shown) << c.what;
  }
}

// The folder itself is tried as well because an empty file name in the settings leads to that
// path.
TEST(ReadAboutText, MissingFileAndFolderFail) {
  TempDir dir;
  dir.MakeDir("docs");
  for (const std::string& path : {dir.Path("missing.txt"), dir.win(), dir.Path("docs")}) {
    AboutText t = ReadAboutText(path);
    EXPECT_FALSE(t.ok) << path;
    EXPECT_EQ(t.text, "") << path;
  }
}

class AboutTest : public ::testing::Test {
 protected:
  // The default colour is a valid number, so tests that pass none stay off the path where the
  // banner keeps its grey.
  varMod::RunValues Run(const std::string& about, const std::string& colour = "&H00808080") {
    varMod::RunValues run;
    run.launcherFolder = dir.win();
    run.programName = "Star Hopper";
    run.about = about;
    run.bannerColour = colour;
    return run;
  }
  TempDir dir;
  FakeAboutWindow w;
  FakePlatform p;
  // Declared last: members are built in order, and the logic takes the window and the platform.
  frmAboutLogic logic{w, p};
};

TEST_F(AboutTest, LoadShowsTheFileUnderTheProgramName) {
  dir.Write("readme.txt", "Line one\r\nLine two");
  logic.Form_Load(Run("readme.txt", "&H00FF0000"));
  EXPECT_EQ(w.captions[A::frmAbout], "About: Star Hopper");
  EXPECT_EQ(w.captions[A::lblAbout], "About: Star Hopper");
  // The top byte is zero, so the number is already a COLORREF and arrives unchanged, without a
  // system colour lookup.
  EXPECT_EQ(w.colours[A::picTop], 0x00FF0000u);
  ASSERT_FALSE(w.texts[A::txtMain].empty());
  EXPECT_EQ(w.texts[A::txtMain].back(), "Line one\r\nLine two\r\n");
  EXPECT_TRUE(p.boxes.empty());
}

TEST_F(AboutTest, EmptyAboutNamesTheFolderAndFailsOnce) {
  logic.Form_Load(Run(""));
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_EQ(p.boxes[0].text, "Error Opening About Text!");
  EXPECT_EQ(p.boxes[0].caption, "Ziv Launcher");
  EXPECT_EQ(p.boxes[0].icon, IconExclamation);
  EXPECT_EQ(w.texts[A::txtMain].back(), "");
  EXPECT_EQ(w.captions[A::frmAbout], "About: Star Hopper");  // the window still opens, titled
}

// An empty file is a text of nothing, not a failure: no message.
TEST_F(AboutTest, AnEmptyFileShowsNothingWithoutAMessage) {
  dir.Write("empty.txt", "");
  logic.Form_Load(Run("empty.txt"));
  EXPECT_TRUE(p.boxes.empty());
  // Shows that the empty text was really set, and keeps back() from running on an empty list.
  ASSERT_FALSE(w.texts[A::txtMain].empty());
  EXPECT_EQ(w.texts[A::txtMain].back(), "");
  EXPECT_EQ(w.captions[A::frmAbout], "About: Star Hopper");
}

TEST_F(AboutTest, BannerColourThatIsNoNumberKeepsTheGrey) {
  dir.Write("a.txt", "x");
  logic.Form_Load(Run("a.txt", "blue"));
  // count() looks without inserting, whereas operator[] would create the entry being ruled out.
  EXPECT_EQ(w.colours.count(A::picTop), 0u);
  EXPECT_TRUE(p.boxes.empty());
  EXPECT_EQ(w.texts[A::txtMain].back(), "x\r\n");
}

TEST_F(AboutTest, OpeningAfreshReadsTheEditedFile) {
  dir.Write("a.txt", "first\r\n");
  logic.Form_Load(Run("a.txt"));
  dir.Write("a.txt", "second\r\n");
  FakeAboutWindow reopened;
  frmAboutLogic again{reopened, p};
  again.Form_Load(Run("a.txt"));
  // The first window keeps what it loaded; only the new load sees the edit.
  EXPECT_EQ(w.texts[A::txtMain].back(), "first\r\n");
  EXPECT_EQ(reopened.texts[A::txtMain].back(), "second\r\n");
}

// The text box starts at 420 and gets the client height less 835, held between 0 and 32767; the
// button sits 50 below its end and is 25 narrower than the client area, never below 0. For a
// height of 40000, 39165 is cut to 32767 and the button lands at 420 + 32767 + 50 = 33237,
// following the cut box, not the window's bottom edge.
TEST(LayoutAbout, FollowsTheClientArea) {
  struct Case {
    const char* what;
    int width, height;
    Rect txt, button;
  };
  const Case cases[] = {
      {"first showing", 7680, 5145, {0, 420, 7680, 4310}, {15, 4780, 7655, 345}},
      {"wider and taller", 12000, 9000, {0, 420, 12000, 8165}, {15, 8635, 11975, 345}},
      {"exactly no room", 7680, 835, {0, 420, 7680, 0}, {15, 470, 7655, 345}},
      {"too low: height 0", 7680, 500, {0, 420, 7680, 0}, {15, 470, 7655, 345}},
      {"minimised: nothing left", 0, 0, {0, 420, 0, 0}, {15, 470, 0, 345}},
      {"narrower than the margin", 10, 5145, {0, 420, 10, 4310}, {15, 4780, 0, 345}},
      {"taller than 16 bits", 7680, 40000, {0, 420, 7680, 32767}, {15, 33237, 7655, 345}},
  };
  for (const Case& c : cases) {
    AboutLayout l = LayoutAbout(c.width, c.height);
    for (auto [got, want, name] : {std::tuple{l.txtMain, c.txt, "txtMain"}, std::tuple{l.cmdClose, c.button, "cmdClose"}}) {
      EXPECT_EQ(got.left, want.left) << c.what << ' ' << name;
      EXPECT_EQ(got.top, want.top) << c.what << ' ' << name;
      EXPECT_EQ(got.width, want.width) << c.what << ' ' << name;
      EXPECT_EQ(got.height, want.height) << c.what << ' ' << name;
    }
  }
}

TEST_F(AboutTest, ResizeMovesBothControls) {
  logic.Form_Resize(7680, 5145);
  // Places are recorded as left, top, width, height; the numbers are those of the first layout
  // case.
  EXPECT_EQ(w.places[A::txtMain], (std::vector<int>{0, 420, 7680, 4310}));
  EXPECT_EQ(w.places[A::cmdClose], (std::vector<int>{15, 4780, 7655, 345}));
}

}  // namespace
}  // namespace launcher
