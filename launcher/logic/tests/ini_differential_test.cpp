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

// Supplies the reference answer. The string is built from the returned count, which leaves out the
// terminating zero, so the comparison covers the exact length delivered.
std::string System(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def) {
  // Room for 511 characters and the terminating zero. This size sets the point at which the system
  // cuts long values, so changing it would shift every comparison of a value longer than that.
  char buffer[512];
  // The function looks for a bare file name in the Windows directory, so callers hand over a path
  // made by TempDir.
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer,
                                     file.c_str());
  return std::string(buffer, n);
}

// Carries no expected value: the system's answer to the same three strings is what ours is
// measured against.
struct Query {
  std::string section, key, def;
};

// The content is a std::string because some files hold zero bytes, which a plain C string could
// not carry.
struct FileCase {
  const char* what;
  std::string bytes;
  std::vector<Query> queries;
};

std::string Rep(char c, std::size_t n) { return std::string(n, c); }

// Text in UTF-16 with its byte-order mark, little- or big-endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  // The byte-order mark goes through the same split as the text, so it comes out as FF FE or FE FF
  // without a special case. The loop runs over 16-bit units: U+1F600 is written as its two
  // surrogates, each in the chosen byte order.
  for (char16_t c : u"\xFEFF" + text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

// This constant and the query lists are used while kFiles is initialised. Objects at namespace
// scope are initialised in the order of their definitions, so they must stay above that table.
const std::string kBom8 = "\xEF\xBB\xBF";
// Accents, a letter of no Western code page (U+03A9), a Chinese character, a
// character beyond 16 bits (U+1F600).
const std::u16string kWideText =
    u"[Sch\u00E9ma]\r\nCl\u00E9 = Caf\u00E9 \u03A9 \u4E2D \U0001F600 \u00FF\r\n[s]\r\nk = v\r\nj=\"w\"\r\n";
// The names are asked for in 8-bit Western bytes although the files are Unicode, so a match needs
// the file's text converted first. The second query changes only the case of ASCII letters; the
// last also asks for the accented letter as a capital, 0xC9. "x" is absent and brings the default
// into play.
const std::vector<Query> kWideQueries = {{"Sch\xE9ma", "Cl\xE9", ""}, {"SCH\xE9MA", "cl\xE9", "d"}, {"s", "k", "d"},
                                         {"s", "j", "d"}, {"s", "x", "d"}, {"Sch\xC9ma", "Cl\xE9", "d"}};

// One set for most files: the names as written, both in the other case, a second key, names with
// blanks around them, and an absent section. The defaults differ, so an empty answer from the file
// can be told from "dflt" or "d".
const std::vector<Query> kCommon = {{"s", "k", "dflt"}, {"S", "K", ""}, {"s", "j", "dflt"},
                                    {" s ", " k ", "d"}, {"t", "k", "d"}};

// The long values lie around the 511-character limit. With quotes the lengths 509, 510 and 511
// become 511, 512 and 513 in the file, which shows whether cutting or removing quotes comes first.
// Rows with a zero byte give their length explicitly, since a string made from the bare literal
// would end at that byte. Literals such as "a\xFF" "b" are split so that a following letter from a
// to f is not read as part of the escape.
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
    {"keys before any section, empty section name", "k=top\r\n j = w \r\n[s]\r\nk=v\r\n",
     {{"", "k", "d"}, {" ", "j", "d"}, {"", "x", "d"}, {"s", "k", "d"}, {"", "K", "d"}}},
    {"keys before any section, then an empty header", "k=top\r\n[]\r\nj=w\r\n",
     {{"", "k", "d"}, {"", "j", "d"}}},
    {"nothing before the first header, empty section name", "[s]\r\nk=v\r\n[]\r\nj=w\r\n",
     {{"", "k", "d"}, {"", "j", "d"}, {"s", "k", "d"}}},
    {"UTF-8 byte-order mark and 8-bit text",
     kBom8 + "[Sch\xC3\xA9ma]\r\nCl\xC3\xA9 = Caf\xC3\xA9 \xCE\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC3\xBF\r\n"
             "[s]\r\nk = v\r\nj=\"w\"\r\n",
     kWideQueries},
    {"UTF-8 byte-order mark and broken sequences",
     kBom8 + "[s]\r\nk=a\xFF" "b\xC3(c\xE4\xB8" "d\xC0\xAF" "e\xED\xA0\x80" "f\xF4\x90\x80\x80g\r\nj=\xE9t\xE9\r\n",
     kCommon},
    {"UTF-8 byte-order mark, long value of two-byte characters",
     kBom8 + "[s]\r\nk=" + [] {
       // 600 letters of two bytes each make 1200 bytes in the file but 600 in the Western code
       // page, so a limit counted in bytes and one counted in characters cut at different places.
       std::string v;
       for (int i = 0; i < 600; ++i) v += "\xC3\xA9";
       return v;
     }() + "\r\n",
     kCommon},
    {"UTF-8 byte-order mark only", kBom8, kCommon},
    {"UTF-16 little-endian", Utf16(kWideText, false), kWideQueries},
    {"UTF-16 big-endian", Utf16(kWideText, true), kWideQueries},
    {"UTF-16 little-endian, CR only and a lone surrogate", Utf16(u"[s]\rk=a\xD800z\rj=w", false), kCommon},
    {"UTF-16 byte-order mark only", Utf16(u"", false), kCommon},
    {"UTF-16 with a NUL character", Utf16(std::u16string(u"[s]\r\nk=ab\0cd\r\nj=w\r\n", 19), false), kCommon},
    {"defaults made of blanks", "[s]\r\n",
     {{"s", "k", " "}, {"s", "k", "   "}, {"s", "k", "\t "}, {"s", "k", " \t"}, {"s", "k", " x  "}, {"s", "k", "\"  \""}}},
    {"empty file", "", kCommon},
};

// The test asks only for agreement and states no expected text. When a row fails, the message
// names the file and the query, and the rule has to be worked out from the system's answer.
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

// UTF-16 files of odd length end in half a character. Our reader takes it
// as a character the code page lacks ('?'); the system completes it with
// whatever byte lies past the file's end in its memory, so its answer may
// change from run to run. What it gives must be what the file gives with its
// last character completed by some byte, before or after the one there.
struct OddCase {
  const char* what;
  std::string bytes;
  // Ours must match exactly, so the wanted text is stored with each query. The system's answer is
  // not stored, because it may vary.
  std::vector<std::pair<Query, std::string>> answers;  // ours, as documented
};

// The added "x" is half a character directly after "j=w", so our reader returns "w?". In the
// second file the lone "k" follows a line end and forms a line "?" of its own: it is no key named
// k, and the query gets its default.
const OddCase kOddFiles[] = {
    {"UTF-16 big-endian, odd length",
     Utf16(u"[s]\r\nk=v\r\nj=w", true) + "x",
     {{{"s", "k", "dflt"}, "v"}, {{"S", "K", ""}, "v"}, {{"s", "j", "dflt"}, "w?"}, {{" s ", " k ", "d"}, "v"},
      {{"t", "k", "d"}, "d"}}},
    {"UTF-16 big-endian, odd length after a line end",
     Utf16(u"[s]\r\nj=w\r\n", true) + "k",
     {{{"s", "k", "dflt"}, "dflt"}, {{"s", "j", "dflt"}, "w"}, {{"S", "K", ""}, ""}, {{"t", "k", "d"}, "d"}}},
    {"UTF-16 little-endian, odd length", Utf16(u"[s]\r\nk=v\r\nj=w", false) + "x",
     {{{"s", "k", "dflt"}, "v"}, {{"s", "j", "dflt"}, "w?"}, {{"t", "k", "d"}, "d"}}},
};

TEST(ProfileReaderDifferential, OddLengthUtf16FilesGiveOneOfTheirCompletionsAnswers) {
  TempDir dir;
  int n = 0;
  for (const OddCase& c : kOddFiles) {
    const std::string name = "odd" + std::to_string(n++);
    dir.Write(name + ".ini", c.bytes);
    const std::string path = dir.Path(name + ".ini");
    // The file with its half character made whole, by every byte after the
    // one there and every byte before it.
    const std::string head = c.bytes.substr(0, c.bytes.size() - 1);
    // The odd byte is kept apart from the rest because a completing byte can go on either side of
    // it, making it the first or the second half of the character.
    const char last = c.bytes.back();
    std::vector<std::string> completions;
    // Every completed file gets a name of its own, numbered by the files made so far, so the
    // system cannot answer from one it read earlier.
    auto complete = [&](const std::string& bytes) {
      const std::string whole = name + "-" + std::to_string(completions.size()) + ".ini";
      dir.Write(whole, bytes);
      completions.push_back(dir.Path(whole));
    };
    // All 256 values on both sides give 512 completed files for each case. Fewer would not do: a
    // right answer built on a byte left out would look impossible.
    for (int b = 0; b < 256; ++b) {
      complete(c.bytes + static_cast<char>(b));
      complete(head + static_cast<char>(b) + last);
    }
    for (const auto& [q, ours] : c.answers) {
      SCOPED_TRACE(std::string(c.what) + ": [" + q.section + "] " + q.key + " default " + q.def);
      EXPECT_EQ(iniMod::ReadProfileString(path, q.section, q.key, q.def), ours);
      // Asked once and kept, so that every completion is compared with the same answer even if a
      // second call would give another one.
      const std::string system = System(path, q.section, q.key, q.def);
      // The loop asks the system about further completions only until one of them gives the same
      // answer, which spares many file reads.
      bool possible = false;
      for (const std::string& whole : completions)
        if (!possible) possible = System(whole, q.section, q.key, q.def) == system;
      EXPECT_TRUE(possible) << "the system's answer \"" << system << "\" is none that the file can give";
    }
  }
}

// Three ways in which nothing can be read: the file is absent, a folder bears its name, or the
// folder of the path is absent. Our reader has to match the system for each, including what it
// does with the default.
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
  // Zero is left out because the names go to the system as C strings, which would end at it.
  for (int b = 1; b < 256; ++b) {
    // A line feed would break up the very lines the byte is placed in, so nothing could be learned
    // about blanks, quotes or case. The carriage return stays in.
    if (b == '\n') continue;
    const std::string c(1, static_cast<char>(b));
    // Flipping bit 0x20 changes the case of ASCII letters and of most accented Western ones: 0x61
    // and 0x41, 0xE9 and 0xC9. For other bytes it gives an unrelated character, and the readers
    // must agree on that too.
    const std::string partner(1, static_cast<char>(b ^ 0x20));
    std::string name = "byte" + std::to_string(n++) + ".ini";
    // The byte stands on both sides of a key, of a value and of "inner", and at the end of the
    // section name and of "q". With a double quote, for example, the last line reads w="inner" and
    // tests the removal of quotes.
    dir.Write(name, "[s" + c + "]\r\n" + c + "k" + c + "=" + c + "v" + c + "\r\n" + "q" + c + "=1\r\n" +
                        "w=" + c + "inner" + c + "\r\n");
    std::string path = dir.Path(name);
    // Asking for plain "k" or plain "s" finds something only if the byte is dropped as a blank,
    // while the names that include it test it as text. The query with the partner byte in section
    // and key tests the folding of case in both.
    for (const Query& q : std::vector<Query>{{"s" + c, "k", "d"}, {"s" + c, c + "k" + c, "d"},
                                             {"s" + partner, "q" + partner, "d"}, {"s" + c, "w", "d"},
                                             {"s", "k", "d"}})
      EXPECT_EQ(iniMod::ReadProfileString(path, q.section, q.key, q.def), System(path, q.section, q.key, q.def))
          << "byte 0x" << std::hex << b << " [" << q.section << "] " << q.key;
  }
}

}  // namespace
}  // namespace launcher
