// Our own profile reader against the system's GetPrivateProfileStringA, over a
// table of INI files, ordinary and odd, and every byte value in the places
// where the rules treat characters specially (blanks, quotes, case).
// Windows only: runs under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include "iniMod.h"
#include "test_support.h"

namespace launcher {
namespace {

using test::TempDir;

std::string System(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def) {
  char buffer[512];
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer,
                                     file.c_str());
  return std::string(buffer, n);
}

struct Query {
  std::string section, key, def;
};

struct FileCase {
  const char* what;
  std::string bytes;
  std::vector<Query> queries;
};

std::string Rep(char c, std::size_t n) { return std::string(n, c); }

const std::vector<Query> kCommon = {{"s", "k", "dflt"}, {"S", "K", ""}, {"s", "j", "dflt"},
                                    {" s ", " k ", "d"}, {"t", "k", "d"}};

const FileCase kFiles[] = {
    {"ordinary", "[s]\r\nk = v\r\nj=w\r\n", kCommon},
    {"no line end at all", "[s]\r\nk=v", kCommon},
    {"LF only", "[s]\nk=v\nj=w", kCommon},
    {"lone CR inside a line", "[s]\rk=v\r\nj=w\rx\r\n", kCommon},
    {"CR CR LF", "[s]\r\r\nk=v\r\r\n", kCommon},
    {"DOS end-of-file mark", "[s]\r\nk=v\x1A\r\n\x1A", kCommon},
    {"tabs and vertical blanks", "[s]\r\n\t k \t=\t v \v\f\r\n", kCommon},
    {"no-break spaces", "[s]\r\n\xA0k\xA0=\xA0v\xA0\r\n", kCommon},
    {"keys before any section", "k=top\r\n[s]\r\nj=w\r\n", kCommon},
    {"key without equals sign", "[s]\r\nk\r\nk=later\r\n", kCommon},
    {"empty key names", "[s]\r\n=a\r\n=b\r\nk=v\r\n", {{"s", "k", "d"}, {"s", " ", "d"}, {"s", "", "d"}}},
    {"section without closing bracket", "[s]\r\n[t\r\nk=v\r\n", kCommon},
    {"closing bracket inside the name", "[s]x]\r\nk=v\r\n[s]\r\nj=w\r\n",
     {{"s]x", "k", "d"}, {"s", "k", "d"}, {"s", "j", "d"}}},
    {"text after the section header", "[s] trailing\r\nk=v\r\n", kCommon},
    {"blanks inside the brackets", "[ s ]\r\nk=v\r\n", kCommon},
    {"empty section name", "[]\r\nk=v\r\n[s]\r\n", {{"", "k", "d"}, {"s", "k", "d"}}},
    {"section repeated", "[s]\r\nk=first\r\n[t]\r\n[s]\r\nj=second\r\nk=again\r\n", kCommon},
    {"key repeated", "[s]\r\nk=first\r\nK = second\r\n", kCommon},
    {"comments", "[s]\r\n;k=5\r\n#j=6\r\nk = v ; not a comment\r\n", {{"s", "k", "d"}, {"s", "#j", "d"}, {"s", ";k", "d"}}},
    {"empty and blank values", "[s]\r\nk=\r\nj =   \r\n", kCommon},
    {"equals signs in the value", "[s]\r\nk = a = b\r\n", kCommon},
    {"quotes", "[s]\r\nk=\"v\"\r\nj='w'\r\na=\"\"\r\nb=\"\r\nc=''\r\nd=\"x'\r\ne=\"a\"b\"\r\nf= \" x \" \r\n",
     {{"s", "k", ""}, {"s", "j", ""}, {"s", "a", "d"}, {"s", "b", "d"}, {"s", "c", "d"}, {"s", "d", ""},
      {"s", "e", ""}, {"s", "f", ""}}},
    {"long values", "[s]\r\na=" + Rep('a', 510) + "\r\nb=" + Rep('b', 511) + "\r\nc=" + Rep('c', 512) +
         "\r\nd=" + Rep('d', 600) + "\r\n",
     {{"s", "a", ""}, {"s", "b", ""}, {"s", "c", ""}, {"s", "d", ""}}},
    {"long quoted values", "[s]\r\na=\"" + Rep('a', 509) + "\"\r\nb=\"" + Rep('b', 510) + "\"\r\nc=\"" +
         Rep('c', 511) + "\"\r\nd=\"" + Rep('d', 600) + "\"\r\n",
     {{"s", "a", ""}, {"s", "b", ""}, {"s", "c", ""}, {"s", "d", ""}}},
    {"defaults", "[s]\r\n",
     {{"s", "k", "d  "}, {"s", "k", "  d"}, {"s", "k", "\"d\""}, {"s", "k", Rep('x', 600)}, {"s", "k", ""}}},
    {"launcher keys with blanks in their names",
     "[Details]\r\nProgram Name = Star Hopper\r\nBanner Colour=&H00FF0000\r\n[Resolutions]\r\nRes[0]=640x480\r\n",
     {{"Details", "Program Name", "Ziv Program"}, {"details", "banner colour", ""}, {"Resolutions", "Res[0]", ""},
      {"Resolutions", "Res[1]", ""}, {"Details", "ProgramName", "d"}}},
    {"8-bit names and values", "[Sch\xE9ma]\r\nCl\xE9=Valeur \xE0 lire\r\n",
     {{"Sch\xE9ma", "Cl\xE9", ""}, {"SCH\xC9MA", "CL\xC9", "d"}}},
    {"NUL byte in a value", std::string("[s]\r\nk=ab\0cd\r\nj=w\r\n", 20), kCommon},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", kCommon},
    {"empty file", "", kCommon},
};

TEST(ProfileReaderDifferential, FilesTable) {
  TempDir dir;
  int n = 0;
  for (const FileCase& c : kFiles) {
    // A new name for every file: the system may keep a file it has read.
    std::string name = "case" + std::to_string(n++) + ".ini";
    dir.Write(name, c.bytes);
    for (const Query& q : c.queries) {
      std::string path = dir.Path(name);
      EXPECT_EQ(iniMod::ReadProfileString(path, q.section, q.key, q.def), System(path, q.section, q.key, q.def))
          << c.what << ": [" << q.section << "] " << q.key << " default " << q.def;
    }
  }
}

TEST(ProfileReaderDifferential, MissingFileAndFolder) {
  TempDir dir;
  dir.MakeDir("folder.ini");
  for (const std::string& path : {dir.Path("missing.ini"), dir.Path("folder.ini"), dir.Path("nosuch\\x.ini")})
    for (const Query& q : kCommon)
      EXPECT_EQ(iniMod::ReadProfileString(path, q.section, q.key, q.def), System(path, q.section, q.key, q.def))
          << path;
}

TEST(ProfileReaderDifferential, EveryByteAsBlankQuoteAndLetter) {
  TempDir dir;
  int n = 0;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n') continue;
    const std::string c(1, static_cast<char>(b));
    const std::string partner(1, static_cast<char>(b ^ 0x20));
    std::string name = "byte" + std::to_string(n++) + ".ini";
    dir.Write(name, "[s" + c + "]\r\n" + c + "k" + c + "=" + c + "v" + c + "\r\n" + "q" + c + "=1\r\n" +
                        "w=" + c + "inner" + c + "\r\n");
    std::string path = dir.Path(name);
    for (const Query& q : std::vector<Query>{{"s" + c, "k", "d"}, {"s" + c, c + "k" + c, "d"},
                                             {"s" + partner, "q" + partner, "d"}, {"s" + c, "w", "d"},
                                             {"s", "k", "d"}})
      EXPECT_EQ(iniMod::ReadProfileString(path, q.section, q.key, q.def), System(path, q.section, q.key, q.def))
          << "byte 0x" << std::hex << b << " [" << q.section << "] " << q.key;
  }
}

}  // namespace
}  // namespace launcher
