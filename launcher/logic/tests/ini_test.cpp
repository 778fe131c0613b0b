// ReadINI's rules, over real files. Natively this is our own reader; in the
// Windows build ReadINI is the system's GetPrivateProfileStringA, so the same
// table checks that the rules are the system's.
#include <gtest/gtest.h>

#include "iniMod.h"
#include "test_support.h"

namespace launcher {
namespace {

using iniMod::ReadINI;
using iniMod::ReadList;
using test::TempDir;

// The content and the expected value are std::string because rows hold zero bytes or are built
// from repeated letters; the names and the default are short enough for literals.
struct ReadCase {
  const char* what;
  std::string file;  // content of the INI file
  const char* section;
  const char* key;
  const char* def;
  std::string expected;
};

// It has no members of its own; it only ties the rows below to the TEST_P body.
class ReadINITest : public ::testing::TestWithParam<ReadCase> {};

// Each row writes its file into a TempDir of its own, so no row can see what another one left
// behind.
TEST_P(ReadINITest, DeliversTheValueByTheProfileRules) {
  const ReadCase& c = GetParam();
  TempDir dir;
  dir.Write("Launcher.INI", c.file);
  EXPECT_EQ(ReadINI(dir.Path("Launcher.INI"), c.section, c.key, c.def), c.expected) << c.what;
}

// 89 characters more than the 511 that a value may keep.
const std::string k600(600, 'v');

// Two rules are easy to miss. A key line without '=' still counts as the first occurrence, so a
// later k=1 is not reached and the default is returned. The default is trimmed as well, at its end
// only: " \tx  " becomes " \tx", and three blanks become one. The UTF-16 rows state their length
// because of the zero bytes: 2 for the mark and 2 for each of 8 characters make 18. The
// descriptions contain blanks, which test names may not, so rows are named by number.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadINITest,
    ::testing::Values(
        ReadCase{"plain CR LF file", "[Settings]\r\nOption = 0\r\nResIndex = 3\r\n", "Settings", "ResIndex", "9", "3"},
        ReadCase{"section and key in another case", "[settings]\r\nOPTION=1\r\n", "SETTINGS", "option", "9", "1"},
        ReadCase{"blanks and tabs around key and value", "[s]\r\n  \t Option \t =  \t 2 \t \r\n", "s", "Option", "9", "2"},
        ReadCase{"blanks inside the value stay", "[s]\r\nName = Big  Game X \r\n", "s", "Name", "", "Big  Game X"},
        ReadCase{"blanks around the section header", "  [s]  \r\nk=1\r\n", "s", "k", "", "1"},
        ReadCase{"double quotes removed", "[s]\r\nk=\"Hello World\"\r\n", "s", "k", "", "Hello World"},
        ReadCase{"blanks inside quotes kept", "[s]\r\nk = \"  x  \" \r\n", "s", "k", "", "  x  "},
        ReadCase{"single quotes removed", "[s]\r\nk='abc'\r\n", "s", "k", "", "abc"},
        ReadCase{"opening quote alone stays", "[s]\r\nk=\"abc\r\n", "s", "k", "", "\"abc"},
        ReadCase{"mismatched quotes stay", "[s]\r\nk=\"abc'\r\n", "s", "k", "", "\"abc'"},
        ReadCase{"inner quotes stay", "[s]\r\nk=a \"b\"\r\n", "s", "k", "", "a \"b\""},
        ReadCase{"first occurrence counts", "[s]\r\nk=first\r\nK=second\r\n", "s", "k", "", "first"},
        ReadCase{"empty value is not the default", "[s]\r\nk=\r\n", "s", "k", "dflt", ""},
        ReadCase{"blank value is not the default", "[s]\r\nk =   \r\n", "s", "k", "dflt", ""},
        ReadCase{"missing key yields the default", "[s]\r\nother=1\r\n", "s", "k", "dflt", "dflt"},
        ReadCase{"missing section yields the default", "[t]\r\nk=1\r\n", "s", "k", "dflt", "dflt"},
        ReadCase{"key of another section is not seen", "[t]\r\nk=1\r\n[s]\r\nj=2\r\n", "s", "k", "d", "d"},
        ReadCase{"key before any section is not seen", "k=1\r\n[s]\r\n", "s", "k", "d", "d"},
        ReadCase{"LF-only lines", "[s]\nk=1\nj=2\n", "s", "j", "", "2"},
        ReadCase{"lone CR ends a line", "[s]\rk=1\rj=2", "s", "j", "", "2"},
        ReadCase{"blanks inside the section brackets", "[ s ]\r\nk=1\r\n", "s", "k", "", "1"},
        ReadCase{"no-break space is text", "[s]\r\nk=\xA0v\xA0\r\n", "s", "k", "", "\xA0v\xA0"},
        ReadCase{"line without '=' hides later lines of the key", "[s]\r\nk\r\nk=1\r\n", "s", "k", "d", "d"},
        ReadCase{"only the first section of a name is searched", "[s]\r\nj=1\r\n[s]\r\nk=2\r\n", "s", "k", "d",
                 "d"},
        ReadCase{"last line without line end", "[s]\r\nk=last", "s", "k", "", "last"},
        ReadCase{"value holds an equals sign", "[s]\r\nk = a=b\r\n", "s", "k", "", "a=b"},
        ReadCase{"value of 600 characters is cut to 511", "[s]\r\nk=" + k600 + "\r\n", "s", "k", "",
                 std::string(511, 'v')},
        ReadCase{"value of exactly 511 characters is whole", "[s]\r\nk=" + std::string(511, 'w') + "\r\n", "s", "k",
                 "", std::string(511, 'w')},
        ReadCase{"commented-out key is not read", "[s]\r\n;k=5\r\n", "s", "k", "d", "d"},
        ReadCase{"8-bit text passes unchanged", "[s]\r\nk=Caf\xE9 \xC0 la carte\r\n", "s", "k", "",
                 "Caf\xE9 \xC0 la carte"},
        ReadCase{"empty file", "", "s", "k", "dflt", "dflt"},
        ReadCase{"key before any section, empty section name", "k=1\r\n[s]\r\nk=2\r\n", "", "k", "d", "1"},
        ReadCase{"blank section name is the empty one", "k = 1\r\n[s]\r\n", " ", "K", "d", "1"},
        ReadCase{"empty section name without keys before the first header", "[s]\r\nk=2\r\n[]\r\nk=3\r\n", "",
                 "k", "d", "d"},
        ReadCase{"default of blanks keeps one", "[s]\r\n", "s", "k", "   ", " "},
        ReadCase{"default loses its trailing blanks only", "[s]\r\n", "s", "k", " \tx  ", " \tx"},
        ReadCase{"UTF-16 little-endian file", std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0v\0", 18), "s", "k", "d", "v"},
        ReadCase{"UTF-16 big-endian file", std::string("\xFE\xFF\0[\0s\0]\0\r\0\n\0k\0=\0v", 18), "s", "k", "d", "v"},
        ReadCase{"UTF-16 byte-order mark only", "\xFF\xFE", "s", "k", "d", "d"},
        ReadCase{"UTF-8 byte-order mark before plain text", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "d", "v"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return "case" + std::to_string(info.index); });

// A file with a UTF-8 byte-order mark is read as UTF-8 and its values are
// handed over in the Western code page: what it lacks becomes '?', each half
// of a character beyond 16 bits too, and so does each broken sequence.
TEST(ReadINI, UnicodeFilesAreHandedOverInTheCodePage) {
#ifdef _WIN32
  // The expected bytes below belong to code page 1252. Under another one the system would deliver
  // different bytes for the same characters.
  if (GetACP() != 1252) GTEST_SKIP() << "needs the Western code page";
#endif
  // The value brings together the kinds of character that matter: the euro sign and the capital Y
  // with two dots become 0x80 and 0x9F, the Chinese character becomes one '?', the one beyond 16
  // bits becomes two, and the last letter is 0xE9.
  const std::u16string wide = u"[Sch\u00E9ma]\r\nk=\u20AC \u0178 \u4E2D \U0001F600 \u00E9\r\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Going through 16-bit units keeps U+1F600 as two surrogates, as UTF-16 files store it. Both
  // byte orders come from the same text, so they must give the same answer.
  for (char16_t c : wide) {
    le += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    be += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  }
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    const char* expected;
  };
  // In the broken UTF-8 row the number of '?' depends on the fault. The lone FF gives one, and so
  // does E4 B8, a sequence cut short. C0 AF gives two, ED A0 80 two and F4 90 80 80 three. The odd
  // UTF-16 rows have 17 bytes: 2 for the mark, 14 for seven characters and one left over, which
  // turns into the '?' after v.
  const Case cases[] = {
      {"UTF-8", "\xEF\xBB\xBF[Sch\xC3\xA9ma]\r\nk=\xE2\x82\xAC \xC5\xB8 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC3\xA9\r\n",
       "Sch\xE9ma", "\x80 \x9F ? ?? \xE9"},
      {"UTF-16 little-endian", le, "Sch\xE9ma", "\x80 \x9F ? ?? \xE9"},
      {"UTF-16 big-endian", be, "SCH\xE9MA", "\x80 \x9F ? ?? \xE9"},
      {"broken UTF-8", "\xEF\xBB\xBF[s]\r\nk=a\xFF" "b\xC3(c\xE4\xB8" "d\xC0\xAF" "e\xED\xA0\x80" "f\xF4\x90\x80\x80g\r\n", "s",
       "a?b?(c?d??e??f???g"},
      {"UTF-8 without a byte-order mark is 8-bit text", "[s]\r\nk=\xC3\xA9\r\n", "s", "\xC3\xA9"},
#ifndef _WIN32
      // The system reads a byte past the file's end for the half character,
      // so it can give any character there; ours is a broken one. (Found by
      // the INI fuzzer's corpus replayed under Wine.)
      {"UTF-16 of odd length: the half character", std::string("\xFF\xFE[\0s\0]\0\r\0k\0=\0v\0\xFF", 17), "s", "v?"},
      {"UTF-16 of odd length: a NUL half", std::string("\xFF\xFE[\0s\0]\0\r\0k\0=\0v\0\0", 17), "s", "v?"},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("Launcher.INI", c.file);
    EXPECT_EQ(ReadINI(dir.Path("Launcher.INI"), c.section, "k", "d"), c.expected) << c.what;
  }
  TempDir dir;
  // 600 letters of two bytes each. The limit applies after conversion, so 511 whole letters of one
  // byte remain; cutting the file's bytes at 511 would leave 255 letters and a half.
  std::string longValue;
  for (int i = 0; i < 600; ++i) longValue += "\xC3\xA9";
  dir.Write("Launcher.INI", "\xEF\xBB\xBF[s]\r\nk=" + longValue + "\r\n");
  EXPECT_EQ(ReadINI(dir.Path("Launcher.INI"), "s", "k", ""), std::string(511, '\xE9')) << "cut in characters";
}

// A file that is not there is no error for the caller. The default comes back, its inner blank
// kept, and an empty default gives an empty string.
TEST(ReadINI, MissingFileYieldsTheDefault) {
  TempDir dir;
  EXPECT_EQ(ReadINI(dir.Path("Launcher.INI"), "Details", "Program Name", "Ziv Program"), "Ziv Program");
  EXPECT_EQ(ReadINI(dir.Path("Launcher.INI"), "Details", "About", ""), "");
}

// Both writes go to the same path, so a reader that kept the first content would answer "1" again.
// Callers may therefore change a file and read it back at once.
TEST(ReadINI, ReadsTheFileAfreshOnEveryCall) {
  TempDir dir;
  dir.Write("Settings.INI", "[Settings]\r\nOption = 1\r\n");
  // Asserted rather than expected: if the first value was never read, the second read would prove
  // nothing about freshness.
  ASSERT_EQ(ReadINI(dir.Path("Settings.INI"), "Settings", "Option", "0"), "1");
  dir.Write("Settings.INI", "[Settings]\r\nOption = 2\r\n");
  EXPECT_EQ(ReadINI(dir.Path("Settings.INI"), "Settings", "Option", "0"), "2");
}

struct ListCase {
  const char* what;
  const char* file;
  std::vector<std::string> expected;
};

class ReadListTest : public ::testing::TestWithParam<ListCase> {};

// The caller passes the key only up to the opening bracket; the index and the closing bracket are
// added for each read. An empty value ends the list just as a missing key does, so with Res[0]=
// the list is empty even though Res[1] has a value.
TEST_P(ReadListTest, EndsAtTheFirstMissingOrEmptyIndex) {
  const ListCase& c = GetParam();
  TempDir dir;
  dir.Write("Launcher.INI", c.file);
  EXPECT_EQ(ReadList(dir.Path("Launcher.INI"), "Resolutions", "Res["), c.expected) << c.what;
}

// The index is written without leading zeros, so after Res[0] the next key sought is Res[1].
// Res[01] does not match it and the list ends with one entry. After a gap nothing more is taken:
// Res[3] is not reached when Res[2] is missing.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReadListTest,
    ::testing::Values(
        ListCase{"no section", "[Details]\r\n", {}},
        ListCase{"index 0 missing", "[Resolutions]\r\nRes[1]=800x600\r\nRes[2]=1024x768\r\n", {}},
        ListCase{"index 0 empty", "[Resolutions]\r\nRes[0]=\r\nRes[1]=800x600\r\n", {}},
        ListCase{"gap after 0", "[Resolutions]\r\nRes[0]=640x480\r\nRes[2]=1024x768\r\n", {"640x480"}},
        ListCase{"gap at 2", "[Resolutions]\r\nRes[0]=a\r\nRes[1]=b\r\nRes[3]=d\r\n", {"a", "b"}},
        ListCase{"order of the indices, not of the lines",
                 "[Resolutions]\r\nRes[1]=second\r\nRes[0]=first\r\n", {"first", "second"}},
        ListCase{"keys in another case", "[RESOLUTIONS]\r\nres[0]=a\r\nRES[1]=b\r\n", {"a", "b"}},
        ListCase{"leading zero is another key", "[Resolutions]\r\nRes[0]=a\r\nRes[01]=b\r\n", {"a"}},
        ListCase{"entry text kept as written", "[Resolutions]\r\nRes[0] = 800 x 600 \r\n", {"800 x 600"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return "case" + std::to_string(info.index); });

// Twelve entries take the index to two digits, BPP[10] and BPP[11]. The values run from 8 to 19
// and are all different, so an entry lost or out of order would show.
TEST(ReadList, RunsPastIndexTen) {
  TempDir dir;
  std::string file = "[BitsPerPixel]\r\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    file += "BPP[" + std::to_string(i) + "]=" + std::to_string(8 + i) + "\r\n";
    expected.push_back(std::to_string(8 + i));
  }
  dir.Write("Launcher.INI", file);
  EXPECT_EQ(ReadList(dir.Path("Launcher.INI"), "BitsPerPixel", "BPP["), expected);
}

TEST(ReadList, StopsAtTheLastSixteenBitIndex) {
  // Every index a 16-bit counter can reach holds a value: the list takes all
  // 32768 and stops instead of counting on.
  std::vector<std::string> keys;
  // ReadEntries takes the reading as a function, so no file of 32768 lines is needed. The function
  // never returns an empty string, which leaves the index limit as the only thing that can end the
  // list.
  auto entries = iniMod::ReadEntries(
      [&](const std::string& key) {
        // Recording the keys shows what was asked for, not only how much was returned: a read
        // beyond the last index would appear here even if its value were dropped.
        keys.push_back(key);
        return std::string("e");
      },
      "Res[");
  EXPECT_EQ(entries.size(), 32768u);
  // Indices 0 to 32767 make 32768 reads, one for each entry. This is an assertion because front()
  // and back() below must not be called on an empty vector.
  ASSERT_EQ(keys.size(), 32768u);
  EXPECT_EQ(keys.front(), "Res[0]");
  EXPECT_EQ(keys.back(), "Res[32767]");
}

}  // namespace
}  // namespace launcher
