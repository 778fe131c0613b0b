// Value conversions of the launcher's files, and the path helpers.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "ansiText.h"
#include "iniMod.h"
#include "varMod.h"

namespace launcher {
namespace {

using namespace iniMod;

// The off list fixes three limits. Blanks are not trimmed, so " TRUE" and "TRUE " are false. The
// whole word must match, so "T" and "TRUEX" are false. Numbers carry no truth value, so even "1"
// and "-1" are false.
TEST(IsTrue, OnlyTrueInAnyCase) {
  for (const char* on : {"TRUE", "true", "True", "tRuE"}) EXPECT_TRUE(IsTrue(on)) << on;
  for (const char* off : {"False", "1", "Yes", "", " TRUE", "TRUE ", "TRUEX", "T", "-1", "on"})
    EXPECT_FALSE(IsTrue(off)) << '"' << off << '"';
}

TEST(ToInt16, RoundsHalvesToEvenAndKeepsTo16Bits) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> expected;
  };
  // An empty optional means the text is refused, which differs from the value 0. Outer blanks and
  // tabs are ignored, but all the rest must belong to one number, so "1x" and "1 2" fail. Hex
  // digits are read as a 32-bit pattern first: &HFFFF is 65535 and too large, whereas &HFFFFFFFF
  // is -1 and fits.
  const Case cases[] = {
      {"0", 0},          {"3", 3},           {"-1", -1},        {" 7 ", 7},       {"\t2", 2},
      {"+5", 5},         {"0.5", 0},         {"1.5", 2},        {"2.5", 2},       {"3.5", 4},
      {"-0.5", 0},       {"-1.5", -2},       {"-2.5", -2},      {"2.4", 2},       {"2.6", 3},
      {".5", 0},         {"1.", 1},          {"1e2", 100},      {"2.5E1", 25},    {"&H10", 16},
      {"&hff", 255},     {"32767", 32767},   {"-32768", -32768}, {"32767.4", 32767},
      {"32767.5", {}},   {"32768", {}},      {"-32768.5", -32768}, {"-32769", {}},
      {"&HFFFF", {}},    {"&HFFFFFFFF", -1}, {"", {}},          {"  ", {}},       {"abc", {}},
      {"1x", {}},        {"x1", {}},         {"1 2", {}},       {"1.2.3", {}},    {"-", {}},
      {".", {}},         {"e5", {}},         {"1e", {}},        {"&H", {}},       {"&H12G", {}},
      {"&H123456789", {}}, {"1e400", {}},    {"--1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt16(c.text), c.expected) << '"' << c.text << '"';
}

// Unlike ToInt16 this neither rounds nor reports failure: "0.5" stays 0.5, and "abc" and "" give
// 0, so a caller cannot tell them from a written "0".
TEST(OptionNumber, NonNumbersCountAsZero) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"1.0", 1}, {"0.5", 0.5},
                        {"abc", 0}, {"", 0}, {"-1", -1}, {" 2 ", 2}, {"&H2", 2}};
  for (const Case& c : cases) EXPECT_EQ(OptionNumber(c.text), c.expected) << '"' << c.text << '"';
}

// Decimal text has to fit a signed 32-bit integer, so 2147483648 is refused. Colours with the top
// bit set are written in hex or as a negative number: -2147483643 plus 2^32 is 2147483653, which
// is 0x80000005. More than eight hex digits are refused, and neither "#" nor "0x" counts as a hex
// prefix.
TEST(ToOleColour, DecimalOrHexThirtyTwoBitIntegers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"&H00808080", 0x00808080u}, {"&H808080", 0x00808080u}, {"8421504", 0x00808080u},
      {"&H000000FF", 0x000000FFu},  {"255", 0x000000FFu},      {"&H80000005", 0x80000005u},
      {"-2147483643", 0x80000005u}, {"0", 0u},                 {" &hFF0000 ", 0x00FF0000u},
      {"2147483647", 0x7FFFFFFFu},  {"2147483648", {}},        {"4294967295", {}},
      {"grey", {}},                 {"", {}},                  {"#808080", {}},
      {"&H", {}},                   {"&H123456789", {}},       {"0x808080", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToOleColour(c.text), c.expected) << '"' << c.text << '"';
}

// The top byte decides. 00 passes the value through, 80 asks for a system colour, and the other
// values tried are refused. With 80 the rest must be an index from 0 to 0x1E: 0x8000001F is one
// too high, and 0x80010005 has a bit set above the index.
TEST(OleToColorRef, RgbAsItStandsSystemColoursLookedUp) {
  auto sys = [](int index) { return 0x00C00000u | static_cast<std::uint32_t>(index); };
  struct Case {
    std::uint32_t ole;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {0x00808080u, 0x00808080u}, {0x00FFFFFFu, 0x00FFFFFFu}, {0x00000000u, 0u},
      {0x80000005u, 0x00C00005u}, {0x80000000u, 0x00C00000u}, {0x8000001Eu, 0x00C0001Eu},
      {0x8000001Fu, {}},          {0x800000FFu, {}},          {0x80010005u, {}},
      {0x01000010u, {}},          {0x02808080u, {}},          {0xFF000000u, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OleToColorRef(c.ole, sys), c.expected) << std::hex << c.ole;
}

// A forward slash is ordinary text here. The path part keeps its closing backslash, so the two
// parts joined give the path back whenever it holds one. Without a backslash both parts are empty:
// "game.exe" alone is not returned as a file name.
TEST(PathParts, SplitAtTheLastBackslashOnly) {
  struct Case {
    const char* path;
    const char* pathPart;
    const char* filePart;
  };
  const Case cases[] = {
      {"C:\\Games\\Run\\game.exe", "C:\\Games\\Run\\", "game.exe"},
      {"game.exe", "", ""},
      {"", "", ""},
      {"C:\\Games\\", "C:\\Games\\", ""},
      {"\\", "\\", ""},
      {"C:\\Games/Run/game.exe", "C:\\", "Games/Run/game.exe"},
      {"C:/Games/game.exe", "", ""},
      {"\\\\server\\share\\g.exe", "\\\\server\\share\\", "g.exe"},
      {"C:\\a b\\my game.exe", "C:\\a b\\", "my game.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(varMod::GetPathPart(c.path), c.pathPart) << c.path;
    EXPECT_EQ(varMod::GetFilePart(c.path), c.filePart) << c.path;
  }
}

// Lead bytes of the Japanese code page (932): a second byte may be '\\', 'X' or 'a'.
bool ShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// With no lead bytes at all, the same strings are searched byte by byte, which shows what the
// lead-byte test changes.
bool SingleByte(unsigned char) { return false; }

TEST(AnsiText, TwoByteCharactersAreNotSplit) {
  const std::string hyo = "\x95\x5C";   // one character whose second byte is a backslash
  const std::string su = "\x83\x58";    // one character whose second byte is an X
  const std::string wideA = "\x82\x61"; // one character whose second byte is an a

  // "C:\Games\" fills indices 0 to 8 and the two-byte character 9 and 10. The real separator is at
  // 8; the byte-wise search stops at 10, inside the character.
  EXPECT_EQ(ansiText::FindLast("C:\\Games\\" + hyo, '\\', ShiftJisLead), 8u);
  EXPECT_EQ(ansiText::FindLast("C:\\Games\\" + hyo, '\\', SingleByte), 10u);
  EXPECT_EQ(ansiText::FindLast(hyo + "\\g.exe", '\\', ShiftJisLead), 2u);
  EXPECT_EQ(ansiText::FindLast(hyo, '\\', ShiftJisLead), std::string::npos);

  EXPECT_EQ(ansiText::FindFirst(su + "800X600", 'X', ShiftJisLead), 5u);
  EXPECT_EQ(ansiText::FindFirst(su + "800X600", 'X', SingleByte), 1u);
  EXPECT_EQ(ansiText::FindFirst(su, 'X', ShiftJisLead), std::string::npos);

  EXPECT_EQ(ansiText::Upper(wideA + "800x600", ShiftJisLead, ansiText::AsciiUpperChar), wideA + "800X600");
  // Taken as a single byte, 0x61 is an 'a' and turns into 'A'. The literal is in two pieces
  // because 'A' is also a hex digit and would otherwise extend the \x82 escape.
  EXPECT_EQ(ansiText::Upper(wideA + "800x600", SingleByte, ansiText::AsciiUpperChar), "\x82" "A800X600");
  // A lead byte at the very end has no second byte to skip.
  EXPECT_EQ(ansiText::Upper("ab\x95", ShiftJisLead, ansiText::AsciiUpperChar), "AB\x95");
  EXPECT_EQ(ansiText::FindLast("a\\\x95", '\\', ShiftJisLead), 1u);
}

// The resolution entry is upper-cased by the system's rules for its code
// page, accented letters included; natively there is no code page and only
// ASCII letters change.
TEST(AnsiText, SystemUpperFollowsTheCodePage) {
  struct Case {
    const char* text;
    const char* upper;
  };
  // A vector rather than an array, because the Windows build appends rows that hold for one code
  // page only.
  std::vector<Case> cases = {
      {"", ""}, {"800x600", "800X600"}, {"1024x768 60hz", "1024X768 60HZ"}, {"X", "X"}, {"16 bit", "16 BIT"},
  };
#ifdef _WIN32
  // The accented rows are bytes of code page 1252, for example 0xE9 to 0xC9. Under another code
  // page the same bytes are other characters, so the rows are left out there.
  if (GetACP() == 1252) {
    const Case western[] = {
        {"768 (recommand\xe9)", "768 (RECOMMAND\xc9)"},
        {"\xe0\xe7\xf1\xf6", "\xc0\xc7\xd1\xd6"},
        {"\xff", "\x9f"},         // its upper case sits elsewhere in the code page
        {"\xdf", "\xdf"},         // no upper-case letter of its own
        {"\xb5", "\xb5"},         // upper case outside the code page: kept
        {"\xb7 \xd7 \xb2", "\xb7 \xd7 \xb2"},  // no letters
    };
    cases.insert(cases.end(), std::begin(western), std::end(western));
  }
#endif
  for (const Case& c : cases) EXPECT_EQ(ansiText::SystemUpper(c.text), c.upper) << c.text;
}

}  // namespace
}  // namespace launcher
